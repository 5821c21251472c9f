/*
 * Checks where the script home goes and how it is entered. scriptHomeFor picks the program's
 * directory only when a "dat" folder stands beside it, and otherwise a "scriptmaker" folder under
 * the data folder. enterScriptHome creates that home with its "dat" folder and moves the working
 * directory into it. EnvironmentVariable sets XDG_DATA_HOME for one scope, and the tests restore
 * the working directory themselves.
 */
#include "app/script_box/script_directory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct HomeCase {
    const char* name;
    // What stands at "<program>/dat": nothing, a folder or a plain file.
    enum { Nothing, Folder, File } dat;
    bool programHome;  // true: the program's directory is the home
};

class ScriptHomeTest : public testing::TestWithParam<HomeCase> {};

TEST_P(ScriptHomeTest, ChoosesTheFolderThatHoldsAWritableDat) {
    QTemporaryDir program;
    QTemporaryDir data;
    ASSERT_TRUE(program.isValid() && data.isValid());
    const QString datPath = QDir(program.path()).filePath("dat");
    if (GetParam().dat == HomeCase::Folder) {
        ASSERT_TRUE(QDir().mkdir(datPath));
    }
    if (GetParam().dat == HomeCase::File) {
        QFile file(datPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A "dat" folder picks the program directory, while nothing or a plain file of that name picks
    // <data>/scriptmaker. Both expected paths are cleaned, so the call must return cleaned paths
    // as well.
    const QString expected = GetParam().programHome
                                 ? QDir::cleanPath(program.path())
                                 : QDir::cleanPath(QDir(data.path()).filePath("scriptmaker"));
    EXPECT_EQ(app::scriptHomeFor(program.path(), data.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptHomeTest,
                         testing::Values(HomeCase{"BuiltProgramWithDat", HomeCase::Folder, true},
                                         HomeCase{"InstalledProgram", HomeCase::Nothing, false},
                                         HomeCase{"DatIsAFile", HomeCase::File, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name_, value);
    }
    ~EnvironmentVariable() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    // Copying is deleted so the restore runs exactly once.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a
    // literal.
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(UserDataHomeTest, FollowsTheDesktopConvention) {
    {
        const EnvironmentVariable set("XDG_DATA_HOME", "/somewhere/data");
        EXPECT_EQ(app::userDataHome(), "/somewhere/data");
    }
    {
        // A relative value is invalid by the convention and ignored.
        const EnvironmentVariable relative("XDG_DATA_HOME", "relative/data");
        // With the relative value ignored, the result falls back to .local/share under the home
        // folder.
        EXPECT_EQ(app::userDataHome(), QDir::home().filePath(".local/share"));
    }
}

// The test program has no "dat" beside it, as an installed program has none:
// the home is made below the data folder and entered.
TEST(EnterScriptHomeTest, CreatesDatBelowTheDataFolderForAnInstalledProgram) {
    // If a "dat" folder stood beside the test binary, the program directory would be chosen
    // instead of the data folder.
    ASSERT_FALSE(QFileInfo(QDir(QCoreApplication::applicationDirPath()).filePath("dat")).exists());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const EnvironmentVariable set("XDG_DATA_HOME", data.path().toUtf8());
    const QString before = QDir::currentPath();

    QString error;
    ASSERT_TRUE(app::enterScriptHome(&error)) << error.toStdString();
    EXPECT_EQ(QDir::currentPath(), QDir(data.path()).filePath("scriptmaker"));
    EXPECT_TRUE(QFileInfo(QStringLiteral("dat")).isDir());

    // The working directory is process-wide, so later tests in this binary would otherwise start
    // inside the new home.
    QDir::setCurrent(before);
}

TEST(EnterScriptHomeTest, ReportsAFolderThatCannotBeMade) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // A plain file where the program's folder would go.
    QFile blocker(QDir(data.path()).filePath("scriptmaker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const EnvironmentVariable set("XDG_DATA_HOME", data.path().toUtf8());
    const QString before = QDir::currentPath();

    QString error;
    EXPECT_FALSE(app::enterScriptHome(&error));
    EXPECT_TRUE(error.contains("scriptmaker")) << error.toStdString();
    EXPECT_EQ(QDir::currentPath(), before);
}

}  // namespace
