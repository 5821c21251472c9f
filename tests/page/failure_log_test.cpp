// Why a page operation came back empty: the library's public operations fail
// quietly, and the reason goes to its logging categories, which print nothing
// unless a rule switches them on.
#include <QLoggingCategory>
#include <QStringList>
#include <functional>
#include <vector>

#include "tests/page/page_fixture.h"

namespace {

using test_support::PageTest;

// Collects what the library's categories print while it lives, with
// `rules` in force (the syntax of QT_LOGGING_RULES); the previous handler
// and rules come back when it ends.
class LogCapture {
public:
    explicit LogCapture(const QString& rules) {
        lines().clear();
        QLoggingCategory::setFilterRules(rules);
        previous_ = qInstallMessageHandler(&LogCapture::take);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] QString text() const { return lines().join(QLatin1Char('\n')); }
    [[nodiscard]] bool isEmpty() const { return lines().isEmpty(); }

private:
    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    static void take(QtMsgType, const QMessageLogContext& context, const QString& message) {
        const QString category = QString::fromLatin1(context.category ? context.category : "");
        if (category.startsWith(QLatin1String("pageautomation.")))
            lines() << category + QStringLiteral(": ") + message;
    }

    QtMessageHandler previous_ = nullptr;
};

struct LogCase {
    const char* name;
    const char* fixture;
    std::function<bool(page::WebPage&)> operation;  // must fail
    std::vector<const char*> printed;               // each is in the log, in any order
};

void PrintTo(const LogCase& row, std::ostream* out) { *out << row.name; }

const LogCase kCases[] = {
    {"SetValueOnAMissingId",
     "elements.html",
     [](page::WebPage& page) { return page.setValue("nosuch", 0, "x"); },
     {"pageautomation.binding: getElementById(\"nosuch\") gave no object",
      "pageautomation.binding: value(\"x\") failed: EmptyObject: called on an empty holder"}},
    {"SetValueOnAMissingName",
     "elements.html",
     [](page::WebPage& page) { return page.setValue("nosuch", 1, "x"); },
     {"pageautomation.binding: item gave no object",
      "pageautomation.binding: value(\"x\") failed: EmptyObject"}},
    {"SetValueOnAnElementWithoutAValue",
     "elements.html",
     [](page::WebPage& page) { return page.setValue("label", 0, "x"); },
     {"pageautomation.binding: value(\"x\") failed: NotBound"}},
    {"ClickLinkWithNoSuchText",
     "clicks.html",
     [](page::WebPage& page) { return page.clickLink("no such link", 3); },
     {"pageautomation.walk: a walk over", "found nothing: no candidate passed"}},
};

class FailureLogTest : public PageTest, public testing::WithParamInterface<LogCase> {};

TEST_P(FailureLogTest, TheReasonIsPrintedOnlyWhenAsked) {
    const LogCase& row = GetParam();
    load(QString::fromLatin1(row.fixture));
    {
        const LogCapture log(QStringLiteral("pageautomation.*=true"));
        EXPECT_FALSE(row.operation(page));
        for (const char* part : row.printed)
            EXPECT_TRUE(log.text().contains(QString::fromUtf8(part)))
                << "missing: " << part << "\nlog:\n"
                << log.text().toStdString();
    }
    {
        const LogCapture log{QString()};
        EXPECT_FALSE(row.operation(page));
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, FailureLogTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
