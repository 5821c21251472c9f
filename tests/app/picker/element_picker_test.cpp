// The cross-hair picker in the real window under X: the left button is
// pressed on 图片框2, the real pointer is moved over the page in
// 超文本浏览框1 and released, as a user does (xdotool drives the X server's
// pointer, so the mouse grab, the hit test and the page's layout are all real).
// The outline is read from the picker and from the screen's pixels.
#include "app/picker/element_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/picker/page_marks.h"
#include "app/window/app_logging.h"
#include "app/window/form_controls.h"
#include "automation/late_bound.h"
#include "automation/nested_wait.h"
#include "page/lookup_rules.h"
#include "page/web_page.h"
#include "platform/window_system.h"
#include "tests/app/tool_window.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/synchronous_pick.h"

namespace {

namespace controls = app::controls;

const QPoint kCrossHairHotSpot(15, 16);
const QPoint kHandHotSpot(6, 0);

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool showsImageCursor(const QWidget& widget, QPoint hotSpot) {
    return widget.cursor().shape() == Qt::BitmapCursor && widget.cursor().hotSpot() == hotSpot;
}

// Nanoseconds that this thread has spent ready to run but waiting for a core
// (the second field of the kernel's schedstat); 0 where the kernel keeps no
// such count.
qint64 queuedNs() {
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// Fraction of equal pixels of two images of one size.
double sameness(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) same += p[col] == q[col];
    }
    return double(same) / double(qint64(x.width()) * x.height());
}

class ElementPickerTest : public tool_window::ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        if (HasFatalFailure()) return;
        picker_ = app::elementPickerOf(window());
        ASSERT_NE(picker_, nullptr);
        picture_ = qobject_cast<QLabel*>(window().control(controls::kPickerPicture));
        ASSERT_NE(picture_, nullptr);
        load("picker/elements.html");
        // The fields the picker must never touch hold texts of their own.
        window().setControlText(controls::kCodeKindField, "３");
        window().setControlText(controls::kSecondsField, "7");
        combo()->setCurrentIndex(3);
    }

    void TearDown() override {
        // A failed test must not leave the button down or the mouse grabbed.
        if (buttonDown_ || (picker_ && picker_->dragging())) xdotool({"mouseup", "1"});
        ToolWindowTest::TearDown();
    }

    QComboBox* combo() { return qobject_cast<QComboBox*>(window().control(controls::kKindList)); }

    std::string field(const char* name) { return window().controlText(name); }

    // The screen point at the middle of the page element `selector`.
    QPoint centreOf(const char* selector) {
        const QRect box = boxOf(selector);
        return box.isNull() ? QPoint() : pageToScreen(box.center());
    }

    // The page element's box in the top document's pixels; `selector` may
    // reach into same-origin frames as "frame selector >> element selector".
    QRect boxOf(const char* selector) {
        const QString expression =
            QStringLiteral(
                "(() => { let doc = document, x = 0, y = 0; const parts = '%1'.split(' >> ');"
                " for (let i = 0; i < parts.length - 1; i++) {"
                "   const f = doc.querySelector(parts[i]); const r = f.getBoundingClientRect();"
                "   const cs = getComputedStyle(f);"
                "   x += r.left + f.clientLeft + parseFloat(cs.paddingLeft);"
                "   y += r.top + f.clientTop + parseFloat(cs.paddingTop); doc = f.contentDocument; "
                "}"
                " const r = doc.querySelector(parts[parts.length - 1]).getBoundingClientRect();"
                " return JSON.stringify([x + r.left, y + r.top, r.width, r.height]); })()")
                .arg(QLatin1String(selector));
        const QJsonArray box =
            QJsonDocument::fromJson(evaluate(expression).toString().toUtf8()).array();
        if (box.size() != 4) return {};
        return QRect(int(box.at(0).toDouble()), int(box.at(1).toDouble()),
                     int(box.at(2).toDouble()), int(box.at(3).toDouble()));
    }

    QPoint pageToScreen(QPoint point) {
        const double zoom = view().zoomFactor();
        return view().mapToGlobal(QPoint(int(point.x() * zoom), int(point.y() * zoom)));
    }

    QString outerHtmlOf(const char* selector) {
        return evaluate(
                   QStringLiteral("(() => { let doc = document; const parts = '%1'.split(' >> ');"
                                  " for (let i = 0; i < parts.length - 1; i++)"
                                  "   doc = doc.querySelector(parts[i]).contentDocument;"
                                  " return doc.querySelector(parts[parts.length - 1]).outerHTML;"
                                  " })()")
                       .arg(QLatin1String(selector)))
            .toString();
    }

    // Whether the outline over the page frames the element's box (page
    // pixels), give or take a pixel of rounding.
    bool outlineFrames(const QRect& box) {
        if (!picker_->outline().isShown()) return false;
        const QRect frame = picker_->outline().screenRect();
        const QRect expected(pageToScreen(box.topLeft()), pageToScreen(box.bottomRight()));
        const auto near = [](int a, int b) { return qAbs(a - b) <= 2; };
        return near(frame.left(), expected.left()) && near(frame.top(), expected.top()) &&
               near(frame.right(), expected.right()) && near(frame.bottom(), expected.bottom());
    }

    // Whether an element of the program's is in the page right now (the
    // test button's flash puts one there while it lasts; the picker never).
    bool pageShowsMark() {
        return evaluate(
                   "!!document.documentElement.lastElementChild &&"
                   " document.documentElement.lastElementChild.localName === 'script-maker-mark'")
            .toBool();
    }

    // The colour on the screen at a point.
    static QColor screenPixel(QPoint point) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, point.x(), point.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }

    // Whether the outline's colour shows on the left edge of the page box.
    bool outlineShowsAt(const QRect& box) {
        const QColor c = screenPixel(pageToScreen(QPoint(box.left() + 1, box.center().y())));
        return qAbs(c.red() - 230) < 40 && c.green() < 60 && qAbs(c.blue() - 122) < 50;
    }

    // Qt's points are device-independent; the X server counts device pixels.
    static bool moveTo(QPoint point) {
        const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        return xdotool({"mousemove", QString::number(qRound(point.x() * ratio)),
                        QString::number(qRound(point.y() * ratio))});
    }

    void pressOnPicture() {
        ASSERT_TRUE(moveTo(picture_->mapToGlobal(picture_->rect().center())));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        buttonDown_ = true;
        ASSERT_TRUE(test_support::waitFor([&] { return picker_->dragging(); }, 5000));
    }

    void release() {
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        buttonDown_ = false;
        ASSERT_TRUE(test_support::waitFor([&] { return !picker_->dragging(); }, 5000));
    }

    // Moves the pointer over an element and waits until the outer HTML field
    // shows it.
    void dragOver(const char* selector) {
        const std::string outer = outerHtmlOf(selector).toStdString();
        ASSERT_FALSE(outer.empty()) << selector;
        ASSERT_TRUE(moveTo(centreOf(selector)));
        EXPECT_TRUE(
            test_support::waitFor([&] { return field(controls::kOuterHtmlField) == outer; }, 5000))
            << selector << " not picked; 编辑框6 shows " << field(controls::kOuterHtmlField);
    }

    // Waits until the release's pick is in and its lookups are counted.
    void waitForCounts() {
        EXPECT_TRUE(test_support::waitFor(
            [&] {
                return picker_->lastReport() &&
                       picker_->lastReport()->counting != app::Counting::NotYet;
            },
            10000))
            << "the lookups were never counted";
    }

    // Moves the pointer somewhere no pick may happen and waits until the
    // picker has looked there (and could have wrongly reacted).
    void dragOffThePage(QPoint point) {
        const int looks = picker_->stats().looks;
        ASSERT_TRUE(moveTo(point));
        EXPECT_TRUE(test_support::waitFor(
            [&] { return picker_->stats().looks > looks && QCursor::pos() == point; }, 5000))
            << "the picker never looked at the movement";
    }

    void expectDraggingLook() {
        EXPECT_TRUE(picture_->pixmap().isNull()) << "the picture is not cleared while dragging";
        EXPECT_TRUE(showsImageCursor(*picture_, kCrossHairHotSpot));
        EXPECT_EQ(QWidget::mouseGrabber(), picture_);
    }

    void expectIdleAfterDrag() {
        EXPECT_FALSE(picker_->dragging());
        EXPECT_FALSE(picture_->pixmap().isNull()) << "the cross-hair did not come back";
        EXPECT_TRUE(showsImageCursor(*picture_, kHandHotSpot));
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }

    // The wait time is never the picker's to change (the operation kind is
    // the proposal's, after the release: ProposalTest).
    void expectUntouchedFields() { EXPECT_EQ(field(controls::kSecondsField), "7"); }

    void saveScreenshot(const char* name) {
        // Once the screen shows the window's controls as Qt paints them (the
        // part above the page; windows over it, such as a tooltip, left out).
        const auto painted = [&] {
            const QRect area(0, 0, window().width(), window().control("超文本浏览框1")->y());
            const QPoint origin = window().mapToGlobal(QPoint(0, 0));
            QImage screen = QGuiApplication::primaryScreen()
                                ->grabWindow(0, origin.x(), origin.y(), area.width(), area.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
            QImage painted = window().grab(area).toImage().convertToFormat(QImage::Format_RGB32);
            for (QWidget* other : QApplication::topLevelWidgets()) {
                if (other == &window() || !other->isVisible()) continue;
                const QRect over(other->frameGeometry().topLeft() - origin,
                                 other->frameGeometry().size());
                QPainter(&screen).fillRect(over, Qt::black);
                QPainter(&painted).fillRect(over, Qt::black);
            }
            return sameness(screen, painted) > 0.98;
        };
        EXPECT_TRUE(test_support::waitFor(painted, 5000)) << "the window is not painted";
        QDir().mkpath(QStringLiteral(TEST_ARTEFACT_DIR));
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(QStringLiteral(TEST_ARTEFACT_DIR "/") + QLatin1String(name)));
    }

    app::ElementPicker* picker_ = nullptr;
    QLabel* picture_ = nullptr;
    bool buttonDown_ = false;
};

struct PickCase {
    const char* name;
    const char* selector;
    const char* id;        // 编辑框4
    const char* named;     // 编辑框3
    const char* code;      // 编辑框2: the id, else the name
    const char* codeKind;  // 编辑框9: 0 finds by id, 1 by name; untouched without a code
    const char* inner;     // 编辑框5
};

const PickCase kPickCases[] = {
    {"IdAndName", "#kw", "kw", "wd", "kw", "0", ""},
    {"NameOnly", "input[name=q]", "", "q", "q", "1", ""},
    {"Neither", "div.at:not([id])", "", "", "", "３", "无名之块"},
};

class PickTest : public ElementPickerTest, public testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, FillsTheFieldsFromTheElementUnderThePointer) {
    const PickCase& row = GetParam();
    window().setControlText(controls::kCodeField, "stale code");
    window().setControlText(controls::kIdField, "stale id");
    window().setControlText(controls::kNameField, "stale name");

    pressOnPicture();
    dragOver(row.selector);
    EXPECT_EQ(field(controls::kIdField), row.id);
    EXPECT_EQ(field(controls::kNameField), row.named);
    EXPECT_EQ(field(controls::kCodeField), row.code);
    EXPECT_EQ(field(controls::kCodeKindField), row.codeKind);
    EXPECT_EQ(field(controls::kInnerTextField), row.inner);
    release();

    // The release picks the same element again: the pointer did not move.
    EXPECT_EQ(field(controls::kCodeField), row.code);
    EXPECT_EQ(field(controls::kOuterHtmlField), outerHtmlOf(row.selector).toStdString());
    expectIdleAfterDrag();
    expectUntouchedFields();
}

INSTANTIATE_TEST_SUITE_P(Elements, PickTest, testing::ValuesIn(kPickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementPickerTest, FollowsThePointerAndKeepsTheLastPickOffThePage) {
    pressOnPicture();
    expectDraggingLook();

    dragOver("#kw");
    EXPECT_EQ(field(controls::kCodeField), "kw");
    saveScreenshot("picker_during_drag.png");

    // Every movement replaces all fields, the empty ones included.
    dragOver("div.at:not([id])");
    EXPECT_EQ(field(controls::kIdField), "");
    EXPECT_EQ(field(controls::kNameField), "");
    EXPECT_EQ(field(controls::kCodeField), "");
    EXPECT_EQ(field(controls::kInnerTextField), "无名之块");

    dragOver("#left");
    EXPECT_EQ(field(controls::kCodeField), "left");
    EXPECT_EQ(field(controls::kInnerTextField), "左块");
    const std::string outer = field(controls::kOuterHtmlField);

    // Off the page, over the program's own controls and over the bare
    // screen, nothing changes.
    QWidget* scriptBox = window().control(controls::kScriptBox);
    dragOffThePage(scriptBox->mapToGlobal(scriptBox->rect().center()));
    dragOffThePage(window().frameGeometry().bottomRight() + QPoint(40, 40));
    EXPECT_EQ(field(controls::kCodeField), "left");
    EXPECT_EQ(field(controls::kIdField), "left");
    EXPECT_EQ(field(controls::kInnerTextField), "左块");
    EXPECT_EQ(field(controls::kOuterHtmlField), outer);
    expectDraggingLook();

    release();
    expectIdleAfterDrag();
    expectUntouchedFields();
}

TEST_F(ElementPickerTest, PressAndReleaseWithoutMovingPicksNothing) {
    for (const char* name : {controls::kCodeField, controls::kNameField, controls::kIdField,
                             controls::kInnerTextField, controls::kOuterHtmlField})
        window().setControlText(name, "before");
    EXPECT_EQ(picture_->cursor().shape(), Qt::PointingHandCursor);

    pressOnPicture();
    expectDraggingLook();
    release();

    expectIdleAfterDrag();
    for (const char* name : {controls::kCodeField, controls::kNameField, controls::kIdField,
                             controls::kInnerTextField, controls::kOuterHtmlField})
        EXPECT_EQ(field(name), "before") << name;
    expectUntouchedFields();
}

TEST_F(ElementPickerTest, ReleaseWithoutPressDoesNothing) {
    const QImage crossHair = picture_->pixmap().toImage();
    ASSERT_FALSE(crossHair.isNull());
    ASSERT_TRUE(moveTo(picture_->mapToGlobal(picture_->rect().center())));
    QTest::mouseRelease(picture_, Qt::LeftButton);
    QTest::mouseMove(picture_, QPoint(3, 3));

    EXPECT_FALSE(picker_->dragging());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(picture_->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(picture_->pixmap().toImage(), crossHair);
}

// At zoom 1.5 a page pixel is one and a half screen pixels: the middle of
// "left" read without the conversion lies inside "right", and the middle of
// "low" below the page's bottom-most element in that column.
TEST_F(ElementPickerTest, ZoomedViewPicksTheElementUnderThePointer) {
    view().setZoomFactor(1.5);
    // The page's pixel ratio is the zoom times the screen's.
    const double ratio = 1.5 * QGuiApplication::primaryScreen()->devicePixelRatio();
    ASSERT_TRUE(test_support::waitFor(
        [&] { return qFuzzyCompare(evaluate("window.devicePixelRatio").toDouble(), ratio); },
        5000));

    pressOnPicture();
    dragOver("#left");
    EXPECT_EQ(field(controls::kIdField), "left");
    dragOver("#low");
    EXPECT_EQ(field(controls::kIdField), "low");
    release();
}

// The release takes the element under the point where the button went up,
// even when no movement was picked there before it.
TEST_F(ElementPickerTest, ReleasePicksWhereTheButtonWentUp) {
    pressOnPicture();
    dragOver("#kw");
    const QPoint left = centreOf("#left");
    // One command: the pointer arrives and the button goes up at once.
    ASSERT_TRUE(xdotool(
        {"mousemove", QString::number(left.x()), QString::number(left.y()), "mouseup", "1"}));
    ASSERT_TRUE(test_support::waitFor([&] { return !picker_->dragging(); }, 5000));
    EXPECT_TRUE(test_support::waitFor([&] { return field(controls::kIdField) == "left"; }, 5000))
        << "编辑框4 shows " << field(controls::kIdField);
    EXPECT_EQ(field(controls::kInnerTextField), "左块");
    expectIdleAfterDrag();
}

// A drag picks from the document it picked before; a page that navigated
// meanwhile is picked from its new document.
TEST_F(ElementPickerTest, FollowsANavigationDuringTheDrag) {
    pressOnPicture();
    dragOver("#kw");
    load("picker/login.html");
    dragOver("#user");
    EXPECT_EQ(field(controls::kIdField), "user");
    EXPECT_EQ(field(controls::kNameField), "username");
    release();
}

// Picking an input whose id and name differ and testing at once fills it:
// the code kind that the pick sets makes the lookup use the id.
TEST_F(ElementPickerTest, PickThenTestFillsTheBoxWhoseIdAndNameDiffer) {
    load("picker/login.html");
    combo()->setCurrentIndex(0);                             // 填表文本
    window().setControlText(controls::kCodeKindField, "1");  // the form's default
    pressOnPicture();
    dragOver("#user");
    release();
    ASSERT_EQ(field(controls::kCodeField), "user");
    EXPECT_EQ(field(controls::kCodeKindField), "0");

    test_support::ModalAnswers answers({test_support::ModalAnswers::ok()});
    click(controls::kTestButton);
    ASSERT_TRUE(test_support::waitFor([&] { return !answers.seen().empty(); }, 10000));
    EXPECT_EQ(answers.seen()[0].text,
              "测试结束\n已填写：代码“user”按 ID 查找（代码种类 0）找到的元素填入了“测试成功”。");
    EXPECT_EQ(evaluate("document.getElementById('user').value").toString(), "测试成功");
}

// A form whose buttons are <button> elements only: the picker counts the
// lookup by title as clickButton finds with that code, and clickButton with
// it clicks the picked button.
TEST_F(ElementPickerTest, ButtonOnlyFormCountsWhatClickButtonFinds) {
    load("picker/buttons.html");
    pressOnPicture();
    dragOver("button[name=search]");
    release();
    waitForCounts();
    ASSERT_TRUE(picker_->lastReport().has_value());
    const app::PickReport& report = *picker_->lastReport();
    EXPECT_EQ(report.code, "search");
    EXPECT_EQ(report.operation, page::lookup::Operation::ClickButton);
    EXPECT_EQ(report.counts.byTitle, 2);
    EXPECT_TRUE(window()
                    .control(controls::kCodeField)
                    ->toolTip()
                    .contains(QStringLiteral("按标题查找（代码种类 3）：2 个按钮")));

    page::WebPage page;
    ASSERT_TRUE(page.attach(nullptr, window().controlHandle(controls::kBrowser)));
    EXPECT_EQ(page::lookup::count(page.document, page::lookup::Operation::ClickButton, report.code,
                                  std::int32_t(page::ElementCodeKind::ByTitle)),
              report.counts.byTitle);
    EXPECT_TRUE(page.clickButton(report.code, std::int32_t(page::ElementCodeKind::ByTitle)));
    EXPECT_EQ(evaluate("document.getElementById('log').textContent").toString(), "search;");
}

// The app's logging categories are silent by default; switched on with
// QT_LOGGING_RULES, a pick that gives no code and a test on a missing
// element say why in them.
class LogCapture {
public:
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether a message of `category` holding `text` was seen.
    static std::string all() {
        std::string text;
        for (const auto& [category, message] : messages())
            text += (category + QStringLiteral(": ") + message + QLatin1Char('\n')).toStdString();
        return text;
    }

    static bool saw(const char* category, const char* text) {
        for (const auto& [seenCategory, message] : messages())
            if (seenCategory == category && message.contains(QLatin1String(text))) return true;
        return false;
    }

private:
    static std::vector<std::pair<QString, QString>>& messages() {
        static std::vector<std::pair<QString, QString>> seen;
        return seen;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        messages().emplace_back(QString::fromLatin1(context.category), message);
    }

    QtMessageHandler previous_ = nullptr;
};

class LoggingRules {
public:
    explicit LoggingRules(const char* rules) {
        // What the environment switches on when the program starts, switched
        // on now in this running program.
        qputenv("QT_LOGGING_RULES", rules);
        QLoggingCategory::setFilterRules(QString::fromLatin1(rules));
    }
    ~LoggingRules() {
        qunsetenv("QT_LOGGING_RULES");
        QLoggingCategory::setFilterRules(QString());
    }
    LoggingRules(const LoggingRules&) = delete;
    LoggingRules& operator=(const LoggingRules&) = delete;
};

TEST_F(ElementPickerTest, LoggingSaysWhyAPickAndATestCameBackEmpty) {
    EXPECT_FALSE(app::pickerLog().isInfoEnabled());
    EXPECT_FALSE(app::testLog().isInfoEnabled());
    const LoggingRules rules("scriptmaker.app.*=true");
    const LogCapture capture;

    pressOnPicture();
    dragOver("div.at:not([id])");
    EXPECT_TRUE(LogCapture::saw("scriptmaker.app.picker", "neither id nor name"))
        << LogCapture::all();
    release();
    waitForCounts();

    combo()->setCurrentIndex(0);  // 填表文本
    window().setControlText(controls::kCodeField, "nowhere");
    window().setControlText(controls::kCodeKindField, "1");
    test_support::ModalAnswers answers({test_support::ModalAnswers::ok()});
    click(controls::kTestButton);
    ASSERT_TRUE(test_support::waitFor([&] { return !answers.seen().empty(); }, 10000));
    EXPECT_TRUE(LogCapture::saw("scriptmaker.app.test", "no element found with the code nowhere"))
        << LogCapture::all();
}

// How a drag ends: every way takes the outline off the page.
enum class DragEnd { Release, Escape, LeaveThePage };

struct OutlineCase {
    const char* name;
    DragEnd end;
};

const OutlineCase kOutlineCases[] = {
    {"Release", DragEnd::Release},
    {"Escape", DragEnd::Escape},
    {"LeaveThePage", DragEnd::LeaveThePage},
};

class OutlineTest : public ElementPickerTest, public testing::WithParamInterface<OutlineCase> {};

// On a page whose rules restyle every outline and hide anything added under
// its root element, the element under the cross-hair is still outlined, the
// outline follows the pointer, and it goes when the drag ends or leaves the
// page; the page's own boxes and styles stay as they were.
TEST_P(OutlineTest, OutlinesTheElementUnderThePointerUntilTheDragEnds) {
    const OutlineCase& row = GetParam();
    load("picker/login.html");
    const QString layout = QStringLiteral(
        "JSON.stringify(['user', 'pass'].map(id => { const e = document.getElementById(id);"
        " const r = e.getBoundingClientRect(); const cs = getComputedStyle(e);"
        " return [r.left, r.top, r.width, r.height, cs.outlineStyle, cs.outlineColor, cs.display];"
        " }).concat([document.body.getBoundingClientRect().height,"
        " document.documentElement.scrollHeight]))");
    const QString before = evaluate(layout).toString();
    const QRect user = boxOf("#user");
    const QRect pass = boxOf("#pass");
    ASSERT_FALSE(outlineShowsAt(user));

    pressOnPicture();
    dragOver("#user");
    EXPECT_TRUE(outlineFrames(user)) << "the outline does not frame #user";
    EXPECT_FALSE(pageShowsMark()) << "the outline was put into the page";
    EXPECT_TRUE(test_support::waitFor([&] { return outlineShowsAt(user); }, 5000))
        << "no outline on the screen over #user";
    EXPECT_EQ(evaluate(layout).toString(), before) << "the outline changed the page";
    saveScreenshot("picker_outline_during_drag.png");

    dragOver("#pass");
    EXPECT_TRUE(outlineFrames(pass)) << "the outline did not follow the pointer";
    EXPECT_TRUE(
        test_support::waitFor([&] { return outlineShowsAt(pass) && !outlineShowsAt(user); }, 5000))
        << "the outline did not follow the pointer on the screen";

    switch (row.end) {
        case DragEnd::Release:
            release();
            break;
        case DragEnd::Escape:
            ASSERT_TRUE(xdotool({"key", "Escape"}));
            ASSERT_TRUE(test_support::waitFor([&] { return !picker_->dragging(); }, 5000));
            // Esc ends the drag, not the program; the release that
            // follows picks nothing.
            EXPECT_TRUE(window().isVisible());
            expectIdleAfterDrag();
            ASSERT_TRUE(xdotool({"mouseup", "1"}));
            buttonDown_ = false;
            break;
        case DragEnd::LeaveThePage: {
            QWidget* scriptBox = window().control(controls::kScriptBox);
            ASSERT_TRUE(moveTo(scriptBox->mapToGlobal(scriptBox->rect().center())));
            break;
        }
    }
    EXPECT_TRUE(test_support::waitFor([&] { return !picker_->outline().isShown(); }, 5000))
        << "the outline stayed over the page";
    EXPECT_FALSE(pageShowsMark());
    EXPECT_TRUE(test_support::waitFor([&] { return !outlineShowsAt(pass); }, 5000))
        << "the outline stayed on the screen";
    EXPECT_EQ(field(controls::kCodeField), "pass");
    EXPECT_EQ(evaluate(layout).toString(), before);
    if (buttonDown_) release();
}

INSTANTIATE_TEST_SUITE_P(Ends, OutlineTest, testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the code field's tooltip and the report tell about a pick: how many
// elements each lookup finds with the code, generated ids, repeated codes.
struct CountCase {
    const char* name;
    const char* selector;
    const char* code;
    int codeKind;
    app::LookupCounts counts;
    bool generatedId;
    const char* toolTipHas;  // a phrase the tooltip must hold
};

// The counts of kinds 0 and 1 follow the lookup's rule: by id takes a name
// where no id matches, by name takes a name or an id.
const CountCase kCountCases[] = {
    {"IdDiffersFromName",
     "#user",
     "user",
     0,
     {1, 1, -1, -1},
     false,
     "按 ID 查找（代码种类 0）：1 个元素"},
    {"RepeatedName",
     "input[value=second]",
     "q",
     1,
     {2, 2, -1, -1},
     false,
     "有 2 个元素用这个代码，按代码种类 1 查找只会找到第一个"},
    {"GeneratedId", "#ember4821937", "ember4821937", 0, {1, 1, -1, -1}, true, "像是程序生成的"},
    // The link's text holds "help" and so does its address.
    {"Link", "#help", "help", 0, {1, 1, 1, 1}, false, "按标题查找（代码种类 3）：1 个链接"},
    {"Button", "#go", "go", 0, {1, 1, 1, 0}, false, "按地址查找（代码种类 4）：0 个按钮"},
};

class CountTest : public ElementPickerTest, public testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, TellsWhatEachLookupFindsWithTheCode) {
    const CountCase& row = GetParam();
    load("picker/login.html");
    pressOnPicture();
    dragOver(row.selector);
    release();
    waitForCounts();
    ASSERT_TRUE(picker_->lastReport().has_value());
    const app::PickReport& report = *picker_->lastReport();
    EXPECT_EQ(report.code, row.code);
    EXPECT_EQ(report.codeKind, row.codeKind);
    EXPECT_EQ(report.counts.byId, row.counts.byId);
    EXPECT_EQ(report.counts.byName, row.counts.byName);
    EXPECT_EQ(report.counts.byTitle, row.counts.byTitle);
    EXPECT_EQ(report.counts.byAddress, row.counts.byAddress);
    EXPECT_EQ(report.generatedId, row.generatedId);
    EXPECT_EQ(report.frameDepth, 0);
    const QString toolTip = window().control(controls::kCodeField)->toolTip();
    EXPECT_EQ(toolTip.toStdString(), app::codeToolTip(report));
    EXPECT_TRUE(toolTip.contains(QString::fromUtf8(row.toolTipHas))) << toolTip.toStdString();
    EXPECT_EQ(toolTip.contains(QStringLiteral("程序生成")), row.generatedId);
}

INSTANTIATE_TEST_SUITE_P(Codes, CountTest, testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementPickerTest, ScreenshotOfTheCodeToolTip) {
    load("picker/login.html");
    pressOnPicture();
    dragOver("input[value=second]");
    release();
    waitForCounts();
    QWidget* code = window().control(controls::kCodeField);
    QToolTip::showText(code->mapToGlobal(QPoint(4, code->height())), code->toolTip(), code);
    ASSERT_TRUE(test_support::waitFor([] { return QToolTip::isVisible(); }, 5000));
    // The tip's own window, once the screen shows what it paints: the
    // picture must have the counts in it, not just the window below.
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits("QTipLabel")) tip = top;
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(test_support::waitForExposed(*tip));
    const auto tipOnScreen = [&] {
        const QRect area(tip->mapToGlobal(QPoint(0, 0)), tip->size());
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        return sameness(screen, tip->grab().toImage().convertToFormat(QImage::Format_RGB32)) > 0.98;
    };
    EXPECT_TRUE(test_support::waitFor(tipOnScreen, 5000)) << "the tooltip is not on the screen";
    saveScreenshot("picker_code_tooltip.png");
    QToolTip::hideText();
}

TEST(GeneratedIdTest, LongRunsOfDigitsOrHexLookGenerated) {
    for (const char* id : {"ember4821937", "x-12345", "a3f9c2e1", "item_0f1e2d3c4b"})
        EXPECT_TRUE(app::marks::looksGenerated(id)) << id;
    for (const char* id : {"user", "login2024", "deadbeef", "kw", "", "1234", "main-content"})
        EXPECT_FALSE(app::marks::looksGenerated(id)) << id;
}

// Pages in frames, served over HTTP so that one frame is of the page's own
// origin and one of another.
struct FrameCase {
    const char* name;
    const char* selector;  // where the pointer goes ("frame >> element")
    const char* id;
    int frameDepth;
    bool crossOrigin;
};

const FrameCase kFrameCases[] = {
    {"SameOrigin", "#same >> #inner", "inner", 1, false},
    {"Nested", "#same >> #nested >> #deep", "deep", 2, false},
    // Another origin's document cannot be read: the frame element it is.
    {"CrossOrigin", "#foreign", "foreign", 0, true},
};

class FrameTest : public ElementPickerTest, public testing::WithParamInterface<FrameCase> {
protected:
    static test_support::FixtureServer& server() {
        static test_support::FixtureServer fixtures(QStringLiteral(FIXTURE_DIR));
        return fixtures;
    }
};

TEST_P(FrameTest, PicksTheElementInsideReadableFrames) {
    const FrameCase& row = GetParam();
    ASSERT_NE(server().port(), 0);
    QSignalSpy finished(&view(), &QWebEngineView::loadFinished);
    view().setUrl(QUrl(server().url(QStringLiteral("/picker/frames.html"))));
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            return evaluate(
                       "document.getElementById('same').contentDocument.getElementById("
                       "'nested').contentDocument.getElementById('deep') !== null")
                .toBool();
        },
        10000));

    pressOnPicture();
    dragOver(row.selector);
    // The outline frames the element where it shows, frames and all.
    EXPECT_TRUE(outlineFrames(boxOf(row.selector)))
        << "outline at " << picker_->outline().screenRect().x() << ","
        << picker_->outline().screenRect().y();
    release();
    EXPECT_EQ(field(controls::kIdField), row.id);
    ASSERT_TRUE(picker_->lastReport().has_value());
    EXPECT_EQ(picker_->lastReport()->frameDepth, row.frameDepth);
    EXPECT_EQ(picker_->lastReport()->crossOriginFrame, row.crossOrigin);
    const QString toolTip = window().control(controls::kCodeField)->toolTip();
    EXPECT_EQ(toolTip.contains(QStringLiteral("元素在框架里")), row.frameDepth > 0)
        << toolTip.toStdString();
    EXPECT_EQ(toolTip.contains(QStringLiteral("另一个网站的框架")), row.crossOrigin)
        << toolTip.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameTest, testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After the release the operation row holds the line that the element calls
// for, with the code that the rulebook proves to find exactly that element
// through that operation; the library's own operations, run as the test
// button runs them, then act on that very element. Where no code can reach
// it, a 执行脚本 line that does.
struct ProposalCase {
    const char* name;
    const char* selector;  // where the pointer goes ("frame >> element" inside a frame)
    const char* picked;    // the element picked there (nullptr: the same)
    const char* label;     // data-label of the element that the line must act on
    const char* kind;      // 组合框1
    const char* code;      // 编辑框2 (for 执行脚本: a part of it); "@": the server's address
    const char* codeKind;  // 编辑框9
};

const ProposalCase kProposalCases[] = {
    {"TextField", "#user", nullptr, "field", "填表标题", "user", "0"},
    {"TextArea", "textarea", nullptr, "area", "填表文本", "comment", "1"},
    {"Editable", "#editor", nullptr, "editable", "填表文本", "editor", "0"},
    {"LinkWithId", "#help", nullptr, "linkWithId", "点击链接", "help", "0"},
    // The pointer is on a <span> inside the link: the link is what a click
    // there acts on, and it has no id: its text.
    {"SpanInsideLinkWithoutId", "#inner", R"(a[href="news.html"])", "linkWithoutId", "点击链接",
     "Latest news", "3"},
    {"InputButton", "input[type=button]", nullptr, "inputButton", "点击按钮", "Preview", "3"},
    {"ButtonWithoutIdOrName", "button[type=submit]", nullptr, "button", "点击按钮", "Log In", "3"},
    {"RoleButton", "[role=button]", nullptr, "roleButton", "点击按钮", "Close panel", "3"},
    {"ImageInput", "input[type=image]", nullptr, "imageInput", "点击按钮", "@/picker/go.png", "4"},
    // A made-up id loses to the button's text.
    {"GeneratedId", "#ember4821937", nullptr, "generated", "点击按钮", "Continue", "3"},
    {"FieldWithoutIdOrName", "input[data-label=anonymous]", nullptr, "anonymous", "执行脚本",
     "querySelector", "0"},
    {"FieldInAFrame", "#side >> #city", nullptr, "inFrame", "执行脚本",
     R"(document.getElementById("side").contentDocument.getElementById("city"))", "0"},
};

class ProposalTest : public ElementPickerTest, public testing::WithParamInterface<ProposalCase> {
protected:
    static test_support::FixtureServer& server() {
        static test_support::FixtureServer fixtures(QStringLiteral(FIXTURE_DIR));
        return fixtures;
    }

    // What the element of `label` holds: its value, or for an editable
    // element its text.
    QString valueOf(const char* label) {
        return evaluate(QStringLiteral("(() => { const docs = [document,"
                                       " document.getElementById('side').contentDocument];"
                                       " for (const d of docs) { const e = d.querySelector("
                                       "'[data-label=%1]'); if (e) return e.isContentEditable ?"
                                       " e.textContent : e.value; } return null; })()")
                            .arg(QLatin1String(label)))
            .toString();
    }
};

TEST_P(ProposalTest, ProposesTheLineThatActsOnThePickedElement) {
    const ProposalCase& row = GetParam();
    ASSERT_NE(server().port(), 0);
    QSignalSpy finished(&view(), &QWebEngineView::loadFinished);
    view().setUrl(QUrl(server().url(QStringLiteral("/picker/proposals.html"))));
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            return evaluate(
                       "!!document.getElementById('side').contentDocument &&"
                       " !!document.getElementById('side').contentDocument"
                       ".getElementById('city')")
                .toBool();
        },
        10000));
    // What the user typed before the pick: a script line carries it.
    evaluate(
        QStringLiteral("(() => { const docs = [document,"
                       " document.getElementById('side').contentDocument];"
                       " for (const d of docs) for (const e of d.querySelectorAll("
                       "'input:not([type]), textarea')) e.value = 'typed ' + e.dataset.label;"
                       " })()"));

    pressOnPicture();
    if (row.picked == nullptr) {
        dragOver(row.selector);
    } else {
        // The pointer is on `selector`, the pick is `picked`.
        ASSERT_EQ(evaluate(QStringLiteral("document.elementFromPoint(%1, %2) === "
                                          "document.querySelector('%3')")
                               .arg(boxOf(row.selector).center().x())
                               .arg(boxOf(row.selector).center().y())
                               .arg(QLatin1String(row.selector)))
                      .toBool(),
                  true);
        const std::string outer = outerHtmlOf(row.picked).toStdString();
        ASSERT_TRUE(moveTo(centreOf(row.selector)));
        EXPECT_TRUE(
            test_support::waitFor([&] { return field(controls::kOuterHtmlField) == outer; }, 5000))
            << "picked " << field(controls::kOuterHtmlField);
    }
    release();
    ASSERT_TRUE(test_support::waitFor(
        [&] { return picker_->lastReport() && picker_->lastReport()->proposal.has_value(); },
        10000))
        << "no proposal after the release";
    const std::string kind = combo()->currentText().toStdString();
    const std::string code = field(controls::kCodeField);
    const std::string codeKind = field(controls::kCodeKindField);
    const std::string expectedCode =
        row.code[0] == '@' ? server().url(QLatin1String(row.code + 1)).toStdString() : row.code;
    EXPECT_EQ(kind, row.kind);
    EXPECT_NE(code.find(expectedCode), std::string::npos) << code;
    EXPECT_EQ(codeKind, row.codeKind);
    const QString toolTip = window().control(controls::kCodeField)->toolTip();
    if (kind == "执行脚本") {
        EXPECT_TRUE(toolTip.contains(QStringLiteral("没有哪种代码"))) << toolTip.toStdString();
    } else {
        EXPECT_EQ(code, expectedCode);
        // Every candidate with its count; the chosen one marked.
        EXPECT_TRUE(toolTip.contains(
            QString::fromStdString("▶ 代码种类 " + codeKind + "“" + code + "”：本页 1 个（选用）")))
            << toolTip.toStdString();
    }

    // The library's operations, as the test button runs them, act on the
    // picked element and on nothing else.
    page::WebPage page;
    page.attach(nullptr, window().controlHandle(controls::kBrowser));
    ASSERT_FALSE(page.document.isEmpty());
    const std::int32_t kindNumber = std::atoi(codeKind.c_str());
    evaluate("document.getElementById('log').textContent = ''");
    if (kind == "填表标题" || kind == "填表文本") {
        const automation::AutomationObject found = page.findElement(code, kindNumber);
        EXPECT_EQ(automation::readText(found, "getAttribute", "data-label"), row.label);
    } else if (kind == "点击链接" || kind == "点击按钮") {
        EXPECT_TRUE(kind == "点击链接" ? page.clickLink(code, kindNumber)
                                       : page.clickButton(code, kindNumber));
        EXPECT_EQ(evaluate("document.getElementById('log').textContent").toString().toStdString(),
                  std::string(row.label) + ";");
    } else {
        const QString typed = QStringLiteral("typed ") + QLatin1String(row.label);
        ASSERT_EQ(valueOf(row.label), typed);
        evaluate(
            QStringLiteral("(() => { const docs = [document,"
                           " document.getElementById('side').contentDocument];"
                           " for (const d of docs) for (const e of d.querySelectorAll("
                           "'input, textarea')) e.value = ''; })()"));
        page.runScript(code, "JavaScript");
        EXPECT_EQ(valueOf(row.label), typed) << code;
    }
    page.destroy();
}

INSTANTIATE_TEST_SUITE_P(Elements, ProposalTest, testing::ValuesIn(kProposalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page whose script keeps its main thread busy for 800 ms of every 850:
// during a drag of two seconds over it the window's event loop never stalls
// for half of the page's busy time, no pick holds the window longer than
// 100 ms, and right after the release the screen shows the whole window
// painted as Qt paints it. A window that waited for the busy page would stall
// for most of 800 ms at one of the drag's picks; the bound of 400 ms keeps
// that apart from what a loaded machine's scheduling adds (gaps of up to
// 300 ms were seen with the load average at 17).
TEST_F(ElementPickerTest, BusyPageNeverFreezesTheWindow) {
    load("picker/busy.html");
    ASSERT_TRUE(
        test_support::waitFor([&] { return evaluate("window.busyRounds").toInt() >= 1; }, 10000));
    const QPoint first = centreOf("#first");
    const QPoint fourth = centreOf("#fourth");
    pressOnPicture();

    // A gap counts what this thread was kept from running by the program:
    // the time it sat ready in the kernel's run queue while other processes
    // had both cores (a loaded machine) is taken out of it, and reported.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastQueued = queuedNs();
    qint64 longestGap = 0;
    qint64 longestRawGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 queued = queuedNs();
        longestRawGap = std::max(longestRawGap, now - last);
        longestGap = std::max(longestGap, now - last - (queued - lastQueued) / 1'000'000);
        last = now;
        lastQueued = queued;
    });
    // One xdotool process moves the pointer to and fro for two seconds
    // while this thread runs its event loop.
    QStringList moves;
    for (int i = 0; i < 40; ++i) {
        const QPoint at = (i % 2 == 0 ? first : fourth) + QPoint(i % 5, 0);
        moves << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
              << "0.05";
    }
    QProcess mover;
    clock.start();
    probe.start(5);
    mover.start(QStringLiteral("xdotool"), moves);
    ASSERT_TRUE(mover.waitForStarted(5000));
    ASSERT_TRUE(
        test_support::waitFor([&] { return mover.state() == QProcess::NotRunning; }, 20000));
    const qint64 dragMs = clock.elapsed();
    probe.stop();
    release();

    std::cout << "[ measure  ] drag " << dragMs << " ms, longest event-loop gap " << longestGap
              << " ms (" << longestRawGap << " ms with the time spent waiting for a core)"
              << ", longest pick " << picker_->stats().longestPick.count() / 1000.0 << " ms, picks "
              << picker_->stats().picks << ", dropped " << picker_->stats().dropped << std::endl;
    EXPECT_GE(dragMs, 1900);
    EXPECT_LE(longestGap, 400);
    EXPECT_LE(picker_->stats().longestPick.count(), 100'000);

    // Everything above the page, as the screen shows it and as Qt paints it.
    const QRect area(0, 0, window().width(), window().control(controls::kBrowser)->y());
    const auto painted = [&] {
        const QPoint origin = window().mapToGlobal(QPoint(0, 0));
        const QImage screen =
            QGuiApplication::primaryScreen()
                ->grabWindow(0, origin.x(), origin.y(), area.width(), area.height())
                .toImage();
        return sameness(screen, window().grab(area).toImage()) > 0.98;
    };
    EXPECT_TRUE(test_support::waitFor(painted, 1000))
        << "the window is not painted after the release";
    saveScreenshot("picker_busy_page_after_release.png");
    // The outline went with the release, whatever the page was doing.
    EXPECT_FALSE(picker_->outline().isShown());
}

// ---------------------------------------------------------------------------
// Windows a real widget tree cannot make: another program's window whose class
// only looks like a browser's, and a browser document window that does not
// answer. A window system of the test's own stands under the pointer.

class PointedWindowSystem final : public platform::WindowSystem {
public:
    PointedWindowSystem(platform::WindowHandle pointed, std::string className, bool hangs)
        : pointed_(pointed),
          className_(std::move(className)),
          hangs_(hangs),
          previous_(platform::setWindowSystem(this)) {}
    ~PointedWindowSystem() override { platform::setWindowSystem(previous_); }
    PointedWindowSystem(const PointedWindowSystem&) = delete;
    PointedWindowSystem& operator=(const PointedWindowSystem&) = delete;

    int documentRequests = 0;

    platform::WindowHandle firstChild(platform::WindowHandle) override { return 0; }
    platform::WindowHandle nextSibling(platform::WindowHandle, platform::WindowHandle) override {
        return 0;
    }
    std::optional<std::string> className(platform::WindowHandle window) override {
        if (window != pointed_) return std::nullopt;
        return className_;
    }
    platform::WindowHandle windowFromPoint(platform::ScreenPoint) override { return pointed_; }
    std::optional<platform::ScreenRect> windowRect(platform::WindowHandle) override {
        return platform::ScreenRect{100, 100, 500, 400};
    }
    platform::ScreenPoint cursorPosition() override { return {150, 120}; }
    // Never answers with a document: a browser window without one answers
    // at once, a hung one not before the request's time-out.
    automation::AutomationObject requestDocument(platform::WindowHandle,
                                                 std::chrono::milliseconds timeout) override {
        ++documentRequests;
        if (hangs_) (void)automation::waitNested([] { return false; }, int(timeout.count()));
        return {};
    }

private:
    platform::WindowHandle pointed_;
    std::string className_;
    bool hangs_;
    platform::WindowSystem* previous_;
};

struct ForeignWindowCase {
    const char* name;
    platform::WindowHandle pointed;
    std::string className;
    bool hangs;  // the document request does not answer
    test_support::PickOutcome outcome;
};

const ForeignWindowCase kForeignWindows[] = {
    {"NoWindow", 0, "", false, test_support::PickOutcome::NotABrowserWindow},
    {"ClassInOtherCase", 7, "internet explorer_server", false,
     test_support::PickOutcome::NotABrowserWindow},
    {"ClassWithMore", 7, "Internet Explorer_Server2", false,
     test_support::PickOutcome::NotABrowserWindow},
    // A class name is read as a C string: it ends at the first NUL.
    {"ClassEndingAtNul", 7, std::string("Internet Explorer_Server\0tail", 29), false,
     test_support::PickOutcome::Picked},
    {"BrowserWithoutDocument", 7, "Internet Explorer_Server", false,
     test_support::PickOutcome::Picked},
    // Not answered within the pick's budget: dropped, the last pick stays.
    {"BrowserThatDoesNotAnswer", 7, "Internet Explorer_Server", true,
     test_support::PickOutcome::Dropped},
};

class ForeignWindowTest : public test_support::MainWindowFixture,
                          public testing::WithParamInterface<ForeignWindowCase> {};

TEST_P(ForeignWindowTest, PicksOnlyFromBrowserDocumentWindows) {
    const ForeignWindowCase& row = GetParam();
    const char* const fields[] = {controls::kCodeField, controls::kNameField, controls::kIdField,
                                  controls::kInnerTextField, controls::kOuterHtmlField};
    for (const char* name : fields) window().setControlText(name, "before");
    PointedWindowSystem system(row.pointed, row.className, row.hangs);

    test_support::PickOptions bounded;
    bounded.budget = app::ElementPicker::kPickBudget;
    const test_support::PickOutcome outcome =
        test_support::pickElementAt(window(), {150, 120}, bounded);
    EXPECT_EQ(outcome, row.outcome);

    // A browser window without a document leaves every field empty; any
    // other window, and a pick that was dropped, change nothing.
    const bool emptied = row.outcome == test_support::PickOutcome::Picked;
    for (const char* name : fields)
        EXPECT_EQ(window().controlText(name), emptied ? "" : "before") << name;
    EXPECT_EQ(system.documentRequests,
              row.outcome == test_support::PickOutcome::NotABrowserWindow ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, ForeignWindowTest, testing::ValuesIn(kForeignWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
