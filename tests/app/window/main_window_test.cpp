// The main window as a whole: title, frame, place on the screen, the layout
// rule through maximising, minimising and restoring, the window operations,
// and screenshots for a human to look at.
#include "app/window/main_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

#include "app/window/caption_label.h"
#include "app/window/form_controls.h"
#include "app/window/help_text.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"

namespace {

namespace controls = app::controls;

using test_support::MainWindowFixture;

constexpr const char* kHelp = controls::kHelpBox;
constexpr const char* kBrowser = controls::kBrowser;

QRect geometryOf(app::MainWindow& window, const char* name) {
    return window.control(name)->geometry();
}

// The layout rule's result for the current client area.
void expectLayoutFitsClientArea(app::MainWindow& window) {
    const int width = window.clientWidth();
    const int height = window.clientHeight();
    EXPECT_EQ(geometryOf(window, kHelp), QRect(696, 32, std::max(0, width - 696), 248));
    EXPECT_EQ(geometryOf(window, kBrowser),
              QRect(16, 287, std::max(0, width - 16), std::max(0, height - 287)));
}

// A picture of the whole screen as it is now.
QImage screenImage() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// Whether the screen shows `label`'s text: inside the label some pixels are
// the window's background and some are ink well away from it (a window that
// paints nothing, or only black, has one kind and not the other).
bool showsLabelText(app::MainWindow& window, const char* label, const QImage& shot) {
    QWidget* widget = window.control(label);
    if (!widget || !widget->isVisible()) return false;
    const QColor background = widget->palette().color(QPalette::Window);
    const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    bool backgroundSeen = false, inkSeen = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (pixel.rgb() == background.rgb()) backgroundSeen = true;
            if (std::abs(qGray(pixel.rgb()) - qGray(background.rgb())) > 96) inkSeen = true;
        }
    }
    return backgroundSeen && inkSeen;
}

// Saves the window's frame as it is on the screen, once the screen shows the
// text of a caption of the window.
void saveScreenshot(app::MainWindow& window, const QString& fileName) {
    EXPECT_TRUE(test_support::waitFor([&] {
        return showsLabelText(window, "标签9", screenImage());
    })) << "the caption 标签9 is not on the screen";
    const QRect frame = window.frameGeometry();
    const QPixmap shot =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    QDir().mkpath(QStringLiteral(TEST_ARTEFACT_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(TEST_ARTEFACT_DIR "/") + fileName));
}

// Whether the browser area on the screen shows the block of
// tests/fixtures/app/painted.html, a colour no empty view has.
bool showsPaintedBlock(app::MainWindow& window) {
    const QImage shot = screenImage();
    QWidget* browser = window.control(kBrowser);
    const QRect rect =
        QRect(browser->mapToGlobal(QPoint(0, 0)), browser->size()).intersected(shot.rect());
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2)
            if (shot.pixelColor(x, y) == QColor(0x20, 0x50, 0xa0)) return true;
    return false;
}

using MainWindowTest = MainWindowFixture;

TEST_F(MainWindowTest, HasTitleAndFixedFrameWithMinimiseAndMaximise) {
    EXPECT_EQ(window().windowTitle(),
              QStringLiteral("脚本制作       最大化后可以看到脚本制作帮助"));
    const Qt::WindowFlags flags = window().windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window().isAlwaysOnTop());
    EXPECT_TRUE(window().isActiveWindow() || window().isVisible());

    // What the window manager is told: no resize handles, but the title bar
    // with its menu and the minimise and maximise boxes.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window().winId()),
                                          QStringLiteral("_MOTIF_WM_HINTS")});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    const QString hints = QString::fromUtf8(xprop.readAllStandardOutput()).section('=', 1);
    const QStringList values = hints.split(',', Qt::SkipEmptyParts);
    ASSERT_GE(values.size(), 3) << hints.toStdString();
    bool ok = false;
    const unsigned decorations = values[2].trimmed().toUInt(&ok, 16);
    ASSERT_TRUE(ok) << hints.toStdString();
    EXPECT_EQ(decorations & 0x04u, 0u) << "resize handles";
    EXPECT_EQ(decorations & (0x08u | 0x10u | 0x20u | 0x40u), 0x78u) << "title, menu, min, max";
}

TEST_F(MainWindowTest, StartsCentredAtItsOuterSizeWithTheLayoutApplied) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window().frameGeometry(),
              QRect((screen.width() - 695) / 2, (screen.height() - 587) / 2, 695, 587));
    EXPECT_EQ(window().clientWidth(), window().width());
    EXPECT_EQ(window().clientHeight(), window().height());
    EXPECT_LT(window().clientWidth(), 696);
    EXPECT_EQ(geometryOf(window(), kHelp).width(), 0);
    expectLayoutFitsClientArea(window());
}

// The embedded view's size when its window is first shown, and how often
// the view is resized after that.
class ViewSizeWatch : public QObject {
public:
    ViewSizeWatch(QWidget& window, QWidget& view) : window_(window), view_(view) {
        window.installEventFilter(this);
        view.installEventFilter(this);
    }
    QSize atShow;
    int resizesAfterShow = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && !atShow.isValid())
            atShow = view_.size();
        else if (watched == &view_ && event->type() == QEvent::Resize && atShow.isValid())
            ++resizesAfterShow;
        return false;
    }

private:
    QWidget& window_;
    QWidget& view_;
};

// The window asks the window manager for its frame before it is shown, so
// the browser, which starts its page as the window appears, gets its final
// size once and is not laid out again when the frame comes.
TEST_F(MainWindowTest, ShowsTheBrowserAtItsFinalSizeFromTheStart) {
    if (!test_support::underWindowManager()) GTEST_SKIP() << "the frame is the window manager's";
    app::MainWindow fresh;
    ViewSizeWatch watch(fresh, *fresh.browser());
    test_support::showAndSettle(fresh);
    EXPECT_EQ(watch.atShow, fresh.browser()->size());
    EXPECT_EQ(watch.resizesAfterShow, 0);
    expectLayoutFitsClientArea(fresh);
}

// Under a window manager that gives no estimate, the window is shown at
// the whole outer size and fitted once its frame is there.
TEST_F(MainWindowTest, FitsItsFrameAfterShowingWithoutAnEstimate) {
    if (!test_support::underWindowManager()) GTEST_SKIP() << "the frame is the window manager's";
    const auto bound = app::MainWindow::setFrameEstimateBound(std::chrono::milliseconds(0));
    app::MainWindow fresh;
    ViewSizeWatch watch(fresh, *fresh.browser());
    test_support::showAndSettle(fresh);  // waits for the outer size 695 x 587
    app::MainWindow::setFrameEstimateBound(bound);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(fresh.frameGeometry(),
              QRect((screen.width() - 695) / 2, (screen.height() - 587) / 2, 695, 587));
    EXPECT_GE(watch.resizesAfterShow, 1);
    expectLayoutFitsClientArea(fresh);
}

TEST_F(MainWindowTest, LayoutFollowsMaximiseRestoreAndMinimise) {
    const QRect normalFrame = window().frameGeometry();
    const QRect normalBrowser = geometryOf(window(), kBrowser);

    window().showMaximized();
    ASSERT_TRUE(
        test_support::waitFor([&] { return window().isMaximized() && window().width() > 696; }));
    // The window may get its final size in steps; the layout follows each.
    (void)test_support::waitFor([&] {
        return geometryOf(window(), kHelp).width() == window().clientWidth() - 696 &&
               geometryOf(window(), kBrowser).height() == window().clientHeight() - 287;
    });
    EXPECT_GT(geometryOf(window(), kHelp).width(), 0);
    expectLayoutFitsClientArea(window());

    window().showNormal();
    ASSERT_TRUE(test_support::waitFor([&] { return window().frameGeometry() == normalFrame; }));
    EXPECT_EQ(geometryOf(window(), kHelp).width(), 0);
    EXPECT_EQ(geometryOf(window(), kBrowser), normalBrowser);

    window().showMinimized();
    ASSERT_TRUE(test_support::waitFor([&] { return window().isMinimized(); }));
    EXPECT_EQ(window().clientWidth(), 0);
    EXPECT_EQ(window().clientHeight(), 0);
    EXPECT_EQ(geometryOf(window(), kHelp), QRect(696, 32, 0, 248));
    EXPECT_EQ(geometryOf(window(), kBrowser), QRect(16, 287, 0, 0));

    window().showNormal();
    ASSERT_TRUE(
        test_support::waitFor([&] { return !window().isMinimized() && window().isVisible(); }));
    (void)test_support::waitFor([&] {
        return window().frameGeometry() == normalFrame &&
               geometryOf(window(), kBrowser) == normalBrowser;
    });
    EXPECT_EQ(window().frameGeometry(), normalFrame);
    EXPECT_EQ(geometryOf(window(), kBrowser), normalBrowser);
    expectLayoutFitsClientArea(window());
}

TEST_F(MainWindowTest, ScreenshotsNormalAndMaximised) {
    saveScreenshot(window(), QStringLiteral("main_window_normal.png"));
    // After a load the browser area shows the page, in both sizes.
    QSignalSpy loaded(window().browser(), &QWebEngineView::loadFinished);
    window().browser()->load(QUrl::fromLocalFile(QStringLiteral(FIXTURE_DIR "/app/painted.html")));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(test_support::waitFor([&] { return showsPaintedBlock(window()); }, 10000))
        << "the browser area does not show the page";
    saveScreenshot(window(), QStringLiteral("main_window_loaded.png"));

    window().showMaximized();
    ASSERT_TRUE(
        test_support::waitFor([&] { return window().isMaximized() && window().width() > 696; }));
    EXPECT_TRUE(test_support::waitFor([&] { return showsPaintedBlock(window()); }, 10000))
        << "the maximised browser area does not show the page";
    saveScreenshot(window(), QStringLiteral("main_window_maximised.png"));
}

TEST_F(MainWindowTest, StartsWithTheInitialTexts) {
    EXPECT_EQ(
        window().comboItemText(controls::kKindList, window().comboSelection(controls::kKindList)),
        "填表文本");
    EXPECT_EQ(window().controlText(controls::kCodeKindField), "1");
    EXPECT_EQ(window().controlText(controls::kSecondsField), "10");
    EXPECT_EQ(window().focusWidget(), window().control(controls::kScriptBox));
    for (const char* empty :
         {controls::kAddressField, controls::kCodeField, controls::kNameField, controls::kIdField,
          controls::kInnerTextField, controls::kOuterHtmlField, controls::kScriptBox})
        EXPECT_EQ(window().controlText(empty), "") << empty;
    // The help box gives its text back with CR LF line ends.
    EXPECT_EQ(window().controlText(kHelp), app::helpText().toStdString());
}

TEST_F(MainWindowTest, ComboOperationsAndOutOfRangeItems) {
    EXPECT_EQ(window().comboSelection(controls::kKindList), 0);
    EXPECT_EQ(window().comboItemText(controls::kKindList, 4), "执行脚本");
    EXPECT_EQ(window().comboItemText(controls::kKindList, -1), "");
    EXPECT_EQ(window().comboItemText(controls::kKindList, 5), "");
    EXPECT_EQ(window().comboSelection(controls::kScriptBox), -1);  // not a combo box
}

TEST_F(MainWindowTest, SizeOperationsClampAndKeepTheRest) {
    struct Case {
        const char* label;
        int requested;
        int expected;
    };
    const Case cases[] = {{"negative", -5, 0},
                          {"zero", 0, 0},
                          {"ordinary", 123, 123},
                          {"limit", 32627, 32627},
                          {"above limit", 40000, 32627}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        window().setControlWidth(controls::kAddressField, c.requested);
        EXPECT_EQ(geometryOf(window(), controls::kAddressField), QRect(373, 256, c.expected, 20));
        window().setControlHeight(controls::kAddressLabel, c.requested);
        EXPECT_EQ(geometryOf(window(), controls::kAddressLabel), QRect(376, 231, 40, c.expected));
    }
    EXPECT_EQ(window().controlLeft(controls::kIdField), 65);  // relative to its group box
    EXPECT_EQ(window().controlTop(controls::kIdField), 16);
}

TEST_F(MainWindowTest, TextOperationsOnEditBoxes) {
    // Single-line boxes take long texts whole (no typing limit).
    const std::string longText(40000, 'x');
    window().setControlText(controls::kAddressField, longText);
    EXPECT_EQ(window().controlText(controls::kAddressField), longText);

    struct Case {
        const char* label;
        const char* given;
        const char* read;
    };
    const Case multiLine[] = {
        {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"lone LF becomes CR LF", "a\nb", "a\r\nb"},
        {"lone CR becomes CR LF", "a\rb", "a\r\nb"},
        {"no-break space kept", "a\u00a0b", "a\u00a0b"},
        {"empty", "", ""},
    };
    for (const Case& c : multiLine) {
        SCOPED_TRACE(c.label);
        window().setControlText(controls::kScriptBox, c.given);
        EXPECT_EQ(window().controlText(controls::kScriptBox), c.read);
    }

    // Appending continues the last line, puts the caret at the end and
    // cannot be undone.
    auto* script = qobject_cast<QPlainTextEdit*>(window().control(controls::kScriptBox));
    window().setControlText(controls::kScriptBox, "");
    script->setFocus();
    QTest::keyClicks(script, "http://a");
    window().appendControlText(controls::kScriptBox, "x|y\r\n");
    EXPECT_EQ(window().controlText(controls::kScriptBox), "http://ax|y\r\n");
    EXPECT_EQ(script->textCursor().position(), script->document()->characterCount() - 1);
    EXPECT_FALSE(script->document()->isUndoAvailable());

    window().setControlText(controls::kCodeField, "ab");
    window().appendControlText(controls::kCodeField, "c");
    EXPECT_EQ(window().controlText(controls::kCodeField), "abc");
    EXPECT_EQ(qobject_cast<QLineEdit*>(window().control(controls::kCodeField))->cursorPosition(),
              3);

    // Unknown names and other kinds give the empty result and change nothing.
    window().setControlText("没有这个", "x");
    EXPECT_EQ(window().controlText("没有这个"), "");
    EXPECT_EQ(window().controlText(controls::kSaveButton), "");
}

TEST_F(MainWindowTest, EnterInMultiLineBoxGivesCrLfAndStaysInSingleLineBox) {
    auto* script = window().control(controls::kScriptBox);
    script->setFocus();
    QTest::keyClicks(script, "ab");
    QTest::keyClick(script, Qt::Key_Return);
    QTest::keyClicks(script, "cd");
    QTest::keyClick(script, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(script, "e");
    EXPECT_EQ(window().controlText(controls::kScriptBox), "ab\r\ncd\r\ne");

    QWidget* address = window().control(controls::kAddressField);
    address->activateWindow();
    address->setFocus();
    ASSERT_TRUE(test_support::waitFor([&] { return address->hasFocus(); }));
    QTest::keyClick(address, Qt::Key_Return);
    QTest::keyClick(address, Qt::Key_F1);
    EXPECT_TRUE(address->hasFocus());
    EXPECT_TRUE(window().isVisible());
}

TEST_F(MainWindowTest, EnterInTheAddressBoxOpensThePage) {
    auto* address = qobject_cast<QLineEdit*>(window().control(controls::kAddressField));
    ASSERT_NE(address, nullptr);
    const QUrl page = QUrl::fromLocalFile(QStringLiteral(FIXTURE_DIR "/picker/elements.html"));
    address->setText(page.toString());
    address->activateWindow();
    address->setFocus();
    ASSERT_TRUE(test_support::waitFor([&] { return address->hasFocus(); }));
    auto* view = window().browser();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QTest::keyClick(address, Qt::Key_Return);
    ASSERT_TRUE(test_support::waitFor([&] { return view->url() == page; }, 10000))
        << view->url().toString().toStdString();
    EXPECT_TRUE(loaded.wait(10000) || !loaded.isEmpty());
    EXPECT_TRUE(address->hasFocus());
}

// Captions keep their ink clear of the controls around them: the operation
// row's words of the fields above them, the details group's captions of its
// frame line, and every kind of the list of the list's arrow.
TEST_F(MainWindowTest, CaptionsAreNotClippedByTheControlsAroundThem) {
    auto* caption = dynamic_cast<app::CaptionLabel*>(window().control(controls::kOperationCaption));
    ASSERT_NE(caption, nullptr);
    const QList<QRect> inks = caption->runInk();
    ASSERT_EQ(inks.size(), 5);  // 网页操作类： 代码： 代码种类： 时间： 秒
    for (const QRect& ink : inks) {
        const QRect inWindow = ink.translated(caption->pos());
        for (const char* field : {controls::kKindList, controls::kCodeField,
                                  controls::kCodeKindField, controls::kSecondsField}) {
            // Not covered, and not touching either.
            EXPECT_FALSE(inWindow.adjusted(-1, 0, 1, 0).intersects(geometryOf(window(), field)))
                << field << " meets the caption's ink at " << inWindow.x() << "+"
                << inWindow.width();
        }
    }

    auto* group = dynamic_cast<app::FrameGroupBox*>(window().control(controls::kDetailsGroup));
    ASSERT_NE(group, nullptr);
    for (const char* label : {controls::kIdLabel, controls::kDetailsLabel})
        EXPECT_LT(group->frameTop() + 1, geometryOf(window(), label).top()) << label;

    auto* kinds = dynamic_cast<app::KindComboBox*>(window().control(controls::kKindList));
    ASSERT_NE(kinds, nullptr);
    for (int i = 0; i < kinds->count(); ++i) {
        EXPECT_LE(kinds->fontMetrics().horizontalAdvance(kinds->itemText(i)),
                  kinds->textRect().width())
            << kinds->itemText(i).toStdString();
    }
    saveScreenshot(window(), QStringLiteral("main_window_captions.png"));
}

TEST_F(MainWindowTest, ControlHandlesAreStableAndDistinct) {
    const auto browser = window().controlHandle(kBrowser);
    EXPECT_NE(browser, 0u);
    EXPECT_EQ(window().controlHandle(kBrowser), browser);
    EXPECT_NE(window().controlHandle(controls::kScriptBox), browser);
    EXPECT_EQ(window().controlHandle("没有这个"), 0u);
}

TEST_F(MainWindowTest, AlwaysOnTopNeitherMovesNorResizes) {
    const QRect frame = window().frameGeometry();
    window().setAlwaysOnTop(true);
    EXPECT_TRUE(test_support::waitFor(
        [&] { return test_support::netWmState(window()).contains("_NET_WM_STATE_ABOVE"); }));
    // The window manager has answered; whatever it did to the window has
    // reached it once the window's events so far are handled.
    EXPECT_TRUE(test_support::handleWindowEventsSoFar(window()));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().frameGeometry(), frame);

    window().setAlwaysOnTop(false);
    EXPECT_TRUE(test_support::waitFor(
        [&] { return !test_support::netWmState(window()).contains("_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(window().frameGeometry(), frame);
}

}  // namespace
