// The companion file's bytes: UTF-8 JSON with the documented members, a
// password's value only where the caller put it.
#include "script/companion_file.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

namespace {

TEST(CompanionFileTest, WritesEachLinesValueAndAlternatives) {
    // Two default lines. The second is given no value.
    std::vector<script::CompanionLine> lines(2);
    lines[0].lineNumber = 2;
    lines[0].kind = "填表标题";
    lines[0].code = "user";
    lines[0].codeKind = "0";
    lines[0].value = "阿达 ada";
    lines[0].alternatives = {{"user", 0}, {"username", 1}};
    lines[1].lineNumber = 3;
    lines[1].kind = "填表标题";
    lines[1].code = "pass";
    lines[1].codeKind = "0";
    // A password with no value set: the output marks it as a password and carries no value member.
    lines[1].password = true;  // no value: the user did not ask for it

    const QByteArray bytes = script::encodeCompanion(QStringLiteral("login.ini"), lines);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(root.value("format").toString(), "scriptmaker-companion");
    EXPECT_EQ(root.value("version").toInt(), 1);
    EXPECT_EQ(root.value("script").toString(), "login.ini");
    const QJsonArray entries = root.value("lines").toArray();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject user = entries.at(0).toObject();
    EXPECT_EQ(user.value("line").toInt(), 2);
    EXPECT_EQ(user.value("kind").toString(), QStringLiteral("填表标题"));
    EXPECT_EQ(user.value("codeKind").toString(), "0");
    EXPECT_EQ(user.value("value").toString(), QStringLiteral("阿达 ada"));
    // A non-password line has no password member at all, rather than one set to false.
    EXPECT_FALSE(user.contains("password"));
    const QJsonArray alternatives = user.value("alternatives").toArray();
    ASSERT_EQ(alternatives.size(), 2);
    EXPECT_EQ(alternatives.at(1).toObject().value("code").toString(), "username");
    // An alternative's codeKind is written as a number, while the line's own codeKind is the
    // string "0".
    EXPECT_EQ(alternatives.at(1).toObject().value("codeKind").toInt(), 1);
    const QJsonObject pass = entries.at(1).toObject();
    EXPECT_TRUE(pass.value("password").toBool());
    EXPECT_FALSE(pass.contains("value"));
    // UTF-8, not escaped.
    EXPECT_TRUE(bytes.contains(QStringLiteral("阿达").toUtf8()));
    // The companion path is the script's full path with ".json" appended, keeping ".ini".
    EXPECT_EQ(script::companionPath(QStringLiteral("/x/dat/login.ini")), "/x/dat/login.ini.json");
}

}  // namespace
