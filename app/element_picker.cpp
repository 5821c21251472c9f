#include "app/element_picker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/cursor_file.h"
#include "app/form_controls.h"
#include "app/main_window.h"
#include "automation/late_bound.h"
#include "automation/nested_wait.h"

namespace app {
namespace {

using automation::AutomationObject;
using automation::Failure;
using platform::ScreenPoint;
using platform::WindowHandle;
using platform::windowSystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kPicture = controls::kPickerPicture;
constexpr const char* kCodeField = controls::kCodeField;
// When a pick comes due while another wait of the library runs, it waits
// this long and looks again.
constexpr std::chrono::milliseconds kBusyDelay{5};
// windowClassName reads into a buffer of 256 with a limit of 255 characters;
// the document lookup reads with a limit of 259.
constexpr std::size_t kClassNameLimit = 255;
constexpr std::size_t kDocumentClassNameLimit = 259;

const std::optional<CursorImage>& crossHairImage() {
    static const auto image = loadCursorFile(QStringLiteral(":/app/resources/crosshair.cur"));
    return image;
}

const std::optional<CursorImage>& handImage() {
    static const auto image = loadCursorFile(QStringLiteral(":/app/resources/hand.cur"));
    return image;
}

std::string classNameUpTo(WindowHandle window, std::size_t limit) {
    if (window == 0) return {};
    std::string name = windowSystem().className(window).value_or(std::string());
    // The name ends at its first NUL, as a C string read into a buffer would.
    if (const auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    if (name.size() > limit) name.resize(limit);
    return name;
}

// How many of the window's pixels make one CSS pixel of its page, as the
// window system tells; anything but a positive finite number counts as 1.
double pixelsPerCssPixel(WindowHandle window) {
    const double scale = windowSystem().documentScale(window);
    return scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
}

// A difference of screen coordinates in the page's pixels, truncated toward
// zero to a 32-bit integer.
std::int32_t toPagePixels(int offset, double scale) {
    const double value = std::trunc(static_cast<double>(offset) / scale);
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < low ? low : value > high ? high : value);
}

// A screen point in the page of the browser document window under it.
struct PagePoint {
    WindowHandle window = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    platform::ScreenRect rect;  // the window's, on the screen
    double scale = 1.0;         // window pixels per CSS pixel
};

// A box of the page (its top document's CSS pixels) on the screen.
platform::ScreenRect onScreen(const marks::Box& box, const platform::ScreenRect& window,
                              double scale) {
    const auto at = [scale](int origin, double offset) {
        return origin + int(std::floor(offset * scale));
    };
    const auto end = [scale](int origin, double offset) {
        return origin + int(std::ceil(offset * scale));
    };
    return {at(window.left, box.left), at(window.top, box.top),
            end(window.left, box.left + box.width), end(window.top, box.top + box.height)};
}

// The window under `point` and the point in its page's CSS pixels; nothing
// when that window is not a browser document window.
std::optional<PagePoint> pagePointAt(ScreenPoint point, WindowHandle* window) {
    const WindowHandle target = windowSystem().windowFromPoint(point);
    if (window != nullptr) *window = target;
    if (windowClassName(target) != platform::kBrowserDocumentClass) return std::nullopt;
    // A window that went away meanwhile has no rectangle; its document
    // request fails and the fields end up empty.
    const platform::ScreenRect rect =
        windowSystem().windowRect(target).value_or(platform::ScreenRect{});
    const double scale = pixelsPerCssPixel(target);
    return PagePoint{target, toPagePixels(point.x - rect.left, scale),
                     toPagePixels(point.y - rect.top, scale), rect, scale};
}

// The element at the point read with one late-bound call per text, for
// models that run no script and pages that broke the one-call read. No
// outline, no frames, no counts.
marks::ElementReading readPlainly(const AutomationObject& document, std::int32_t x,
                                  std::int32_t y) {
    marks::ElementReading reading;
    AutomationObject element = automation::callForObject(document, "elementFromPoint", {x, y});
    reading.found = !element.isEmpty();
    reading.name = automation::readText(element, "Name");
    reading.id = automation::readText(element, "ID");
    reading.innerText = automation::readText(element, "innerText");
    reading.outerHtml = automation::readText(element, "outerHTML");
    return reading;
}

// Whether a failed call means that the page did not answer (in time, or at
// all any more), rather than that it cannot run the one-call read.
bool pageDidNotAnswer(Failure failure) {
    return failure == Failure::TimedOut || failure == Failure::Reentered ||
           failure == Failure::Disconnected;
}

// Writes a reading into the fields, in the order the picker always wrote
// them, and describes it in `report` and the code field's tooltip.
void showReading(MainWindow& window, const marks::ElementReading& reading,
                 const std::optional<PagePoint>& where, PickReport& report) {
    window.setControlText(controls::kNameField, reading.name);
    window.setControlText(controls::kIdField, reading.id);
    const std::string id = window.controlText(controls::kIdField);
    const std::string code = id.empty() ? window.controlText(controls::kNameField) : id;
    window.setControlText(kCodeField, code);
    // The code kind that makes the element lookup find what was picked:
    // 0 looks up by id, 1 by name.
    report = PickReport{};
    report.code = code;
    if (!code.empty()) {
        report.codeKind = id.empty() ? 1 : 0;
        window.setControlText(controls::kCodeKindField, std::to_string(report.codeKind));
    }
    window.setControlText(controls::kInnerTextField, reading.innerText);
    window.setControlText(controls::kOuterHtmlField, reading.outerHtml);

    report.control = reading.control;
    report.counts = reading.counts;
    report.generatedId = !id.empty() && marks::looksGenerated(id);
    report.frameDepth = reading.frameDepth;
    report.crossOriginFrame = reading.crossOriginFrame;
    if (reading.box && where) report.box = onScreen(*reading.box, where->rect, where->scale);
    if (QWidget* field = window.control(kCodeField)) {
        field->setToolTip(reading.found ? QString::fromStdString(codeToolTip(report)) : QString());
    }
}

std::string countText(int count, const char* what) { return std::to_string(count) + " 个" + what; }

}  // namespace

ElementPicker::ElementPicker(MainWindow& window) : QObject(&window), window_(window) {
    auto* label = qobject_cast<QLabel*>(window.control(kPicture));
    picture_ = label;
    pictureObject_ = label;
    if (label != nullptr) label->installEventFilter(this);
    pickTimer_.setSingleShot(true);
    connect(&pickTimer_, &QTimer::timeout, this, &ElementPicker::runPendingPick);
    unansweredTimer_.setSingleShot(true);
    connect(&unansweredTimer_, &QTimer::timeout, this, &ElementPicker::giveUpSentPick);
}

ElementPicker::~ElementPicker() = default;

void ElementPicker::beginDrag() {
    QLabel* label = picture_;
    if (label == nullptr) return;
    dragging_ = true;
    // A new drag supersedes what the last one left to do, but not the
    // removal of its outline.
    releasePoint_.reset();
    movePending_ = false;
    budget_ = kPickBudget;
    if (crossHairImage()) label->setCursor(toCursor(*crossHairImage()));
    label->clear();
    // Let the cleared picture and the new pointer show before the drag.
    QCoreApplication::processEvents();
    // A release handled just now has already ended the drag: grabbing then
    // would keep the mouse with nothing left to let it go.
    if (dragging_) {
        label->grabMouse();
        label->grabKeyboard();
    }
}

void ElementPicker::dragMoved() {
    if (!dragging_) return;
    movePending_ = true;
    if (sent_) sent_->overtaken = true;
    schedule(std::chrono::milliseconds(0));
}

void ElementPicker::endDrag(ScreenPoint point) {
    if (!dragging_) return;
    finishDrag();
    releasePoint_ = point;
    releaseUntil_ = Clock::now() + kReleaseRetryWindow;
    schedule(std::chrono::milliseconds(0));
}

void ElementPicker::cancelDrag() {
    if (!dragging_) return;
    finishDrag();
    clearPending_ = true;
    schedule(std::chrono::milliseconds(0));
}

void ElementPicker::finishDrag() {
    dragging_ = false;
    movePending_ = false;
    outline_.hide();
    QLabel* label = picture_;
    if (label == nullptr) return;
    label->releaseKeyboard();
    label->releaseMouse();
    if (handImage()) label->setCursor(toCursor(*handImage()));
    if (crossHairImage()) label->setPixmap(QPixmap::fromImage(crossHairImage()->image));
}

void ElementPicker::schedule(std::chrono::milliseconds delay) {
    // An earlier run that is already due stays.
    if (pickTimer_.isActive() && pickTimer_.remainingTimeAsDuration() <= delay) return;
    pickTimer_.start(delay);
}

void ElementPicker::runPendingPick() {
    // Never inside another wait of the library (it would be refused), nor
    // inside this picker's own; and one call to the page at a time: the
    // answer of the one that is out runs the next.
    if (picking_ || automation::isWaiting()) {
        schedule(kBusyDelay);
        return;
    }
    if (sent_) return;
    picking_ = true;
    const Clock::time_point started = Clock::now();
    if (plain_) {
        // The page cannot run the one-call read: one call per text, bounded.
        const SentPick pick = *std::exchange(plain_, std::nullopt);
        marks::ElementReading reading;
        {
            const automation::WaitBudget budget(budget_);
            reading = readPlainly(pick.document, pick.x, pick.y);
        }
        if (pick.release || dragging_) show(reading, pick);
    } else if (releasePoint_) {
        if (Clock::now() < releaseUntil_) {
            sendPick(true, *releasePoint_);
        } else {
            // The page did not answer in time: the fields keep the last pick.
            releasePoint_.reset();
            endPageDrag();
        }
    } else if (dragging_ && movePending_) {
        movePending_ = false;
        sendPick(false, windowSystem().cursorPosition());
    } else if (clearPending_ && !dragging_) {
        clearPending_ = false;
        endPageDrag();
    }
    const auto held = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    stats_.longestPick = std::max(stats_.longestPick, held);
    picking_ = false;
}

void ElementPicker::sendPick(bool release, ScreenPoint point) {
    ++stats_.looks;
    WindowHandle target = 0;
    const auto at = pagePointAt(point, &target);
    if (!at) {
        // Off the page: the outline goes, the fields stay.
        if (release) releasePoint_.reset();
        endPageDrag();
        return;
    }
    AutomationObject document;
    if (dragWindow_ == target && !dragDocument_.isEmpty()) {
        document = dragDocument_.duplicate();
    } else {
        const automation::WaitBudget budget(budget_);
        document = browserDocumentOfWindow(target);
        if (document.isEmpty() && budget.expired()) {
            // The window did not answer in time: ask again a little later,
            // with more time.
            ++stats_.dropped;
            budget_ = std::min(budget_ * 2, kLongestPickBudget);
            if (!release) movePending_ = true;
            schedule(kRetryDelay);
            return;
        }
        budget_ = kPickBudget;
    }
    SentPick pick;
    pick.release = release;
    pick.window = target;
    pick.x = at->x;
    pick.y = at->y;
    pick.windowRect = at->rect;
    pick.scale = at->scale;
    if (document.isEmpty()) {
        // A browser window without a document: the fields end up empty.
        show(marks::ElementReading{}, pick);
        if (release) releasePoint_.reset();
        return;
    }
    if (!release) keepDocument(document.duplicate(), target);
    pick.token = ++lastToken_;
    pick.sent = Clock::now();
    pick.document = document.duplicate();
    sent_ = std::move(pick);
    unansweredTimer_.start(kUnansweredLimit);
    QPointer<ElementPicker> self(this);
    const unsigned token = lastToken_;
    // A model that can only answer at once still answers within the budget.
    const automation::WaitBudget budget(budget_);
    marks::pickLater(document, at->x, at->y, !release,
                     [self, token](automation::Result<marks::ElementReading> answer) {
                         if (self) self->pickAnswered(token, std::move(answer));
                     });
}

void ElementPicker::pickAnswered(unsigned token, automation::Result<marks::ElementReading> answer) {
    // The answer of a pick that was given up on comes too late to matter.
    if (!sent_ || sent_->token != token) return;
    unansweredTimer_.stop();
    SentPick pick = *std::exchange(sent_, std::nullopt);
    if (auto* reading = std::get_if<marks::ElementReading>(&answer)) {
        const bool late = Clock::now() - pick.sent > kPickBudget;
        if (pick.release || (dragging_ && !(late && pick.overtaken))) {
            show(*reading, pick);
        } else if (dragging_) {
            ++stats_.dropped;
        }
        if (pick.release) {
            releasePoint_.reset();
            // The release's pick, not dragging, already let the page's
            // copies go where it picked.
            if (dragWindow_ == pick.window) {
                dragDocument_.release();
                dragWindow_ = 0;
            }
            endPageDrag();
        }
    } else if (const Failure failure = automation::failureIn(answer); pageDidNotAnswer(failure)) {
        // The document went away (the page navigated): pick again from the
        // window's new one.
        if (dragWindow_ == pick.window) {
            dragDocument_.release();
            dragWindow_ = 0;
        }
        if (!pick.release && dragging_) movePending_ = true;
    } else {
        // The page cannot run the one-call read (it broke it, or its model
        // runs no script): read it one text at a time.
        if (pick.release) releasePoint_.reset();
        plain_ = std::move(pick);
    }
    if (plain_ || releasePoint_ || movePending_ || clearPending_)
        schedule(std::chrono::milliseconds(0));
}

void ElementPicker::giveUpSentPick() {
    if (!sent_) return;
    // The page has not answered for too long: what it answers later is
    // ignored, and the next pick goes out behind it.
    ++stats_.dropped;
    if (sent_->release) releasePoint_.reset();
    sent_.reset();
    if (releasePoint_ || movePending_ || clearPending_) schedule(std::chrono::milliseconds(0));
}

void ElementPicker::show(const marks::ElementReading& reading, const SentPick& pick) {
    PickReport report;
    showReading(window_, reading,
                PagePoint{pick.window, pick.x, pick.y, pick.windowRect, pick.scale}, report);
    ++stats_.picks;
    // The outline frames what a movement of the drag found; the release's
    // pick ends the drag, and with it the outline.
    if (dragging_ && !pick.release && report.box) {
        const platform::ScreenRect& box = *report.box;
        const platform::ScreenRect& view = pick.windowRect;
        outline_.show(&window_,
                      QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)),
                      QRect(QPoint(view.left, view.top), QPoint(view.right - 1, view.bottom - 1)));
    } else {
        outline_.hide();
    }
    lastReport_ = std::move(report);
}

void ElementPicker::keepDocument(AutomationObject document, WindowHandle window) {
    if (dragWindow_ != window) endPageDrag();
    dragDocument_ = std::move(document);
    dragWindow_ = window;
}

void ElementPicker::endPageDrag() {
    outline_.hide();
    if (dragDocument_.isEmpty()) return;
    // Sent without waiting: calls reach a page in the order they were made,
    // so this follows every pick sent before it.
    marks::endDragLater(dragDocument_);
    dragDocument_.release();
    dragWindow_ = 0;
}

bool ElementPicker::eventFilter(QObject* watched, QEvent* event) {
    // Compared as addresses only, before anything else is looked at.
    if (pictureObject_ == nullptr || watched != pictureObject_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            beginDrag();
            return true;
        case QEvent::MouseMove:
            dragMoved();
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            const QPoint at = mouse->globalPosition().toPoint();
            endDrag({at.x(), at.y()});
            return true;
        }
        case QEvent::KeyPress:
            // Esc ends a drag (and only the drag: the window stays open).
            if (dragging_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                cancelDrag();
                return true;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

WindowHandle windowUnderCursor() {
    return windowSystem().windowFromPoint(windowSystem().cursorPosition());
}

std::string windowClassName(WindowHandle window) { return classNameUpTo(window, kClassNameLimit); }

AutomationObject browserDocumentOfWindow(WindowHandle window) {
    if (classNameUpTo(window, kDocumentClassNameLimit) != platform::kBrowserDocumentClass)
        return {};
    return windowSystem().requestDocument(window, platform::kDocumentRequestTimeout);
}

PickOutcome pickElementAt(MainWindow& window, ScreenPoint point, const PickOptions& options) {
    const auto at = pagePointAt(point, options.window);
    if (!at) return PickOutcome::NotABrowserWindow;
    const WindowHandle target = at->window;
    const std::int32_t x = at->x;
    const std::int32_t y = at->y;

    std::optional<automation::WaitBudget> budget;
    if (options.budget) budget.emplace(*options.budget);
    const auto outOfTime = [&] { return budget && budget->expired(); };

    const bool reuse = options.earlierDocument != nullptr && !options.earlierDocument->isEmpty() &&
                       options.earlierWindow == target;
    AutomationObject document =
        reuse ? options.earlierDocument->duplicate() : browserDocumentOfWindow(target);
    marks::ElementReading reading;
    if (document.isEmpty()) {
        if (outOfTime()) return PickOutcome::Dropped;
    } else {
        auto answer = marks::pickAt(document, x, y, options.dragging);
        if (reuse && automation::isFailure(answer) &&
            automation::failureIn(answer) == Failure::Disconnected && !outOfTime()) {
            document = browserDocumentOfWindow(target);
            if (document.isEmpty()) {
                if (outOfTime()) return PickOutcome::Dropped;
            } else {
                answer = marks::pickAt(document, x, y, options.dragging);
            }
        }
        if (document.isEmpty()) {
            // The window has no document any more: the fields end up empty.
        } else if (auto* found = std::get_if<marks::ElementReading>(&answer)) {
            reading = std::move(*found);
        } else if (pageDidNotAnswer(automation::failureIn(answer)) || outOfTime()) {
            if (options.document != nullptr) *options.document = std::move(document);
            return PickOutcome::Dropped;
        } else {
            reading = readPlainly(document, x, y);
            if (outOfTime()) return PickOutcome::Dropped;
        }
    }

    PickReport report;
    showReading(window, reading, at, report);
    if (options.report != nullptr) *options.report = std::move(report);
    if (options.document != nullptr) *options.document = std::move(document);
    return PickOutcome::Picked;
}

void pickElementUnderCursor(MainWindow& window) {
    (void)pickElementAt(window, windowSystem().cursorPosition(), {});
}

std::string codeToolTip(const PickReport& report) {
    std::string text;
    const auto line = [&text](const std::string& content) {
        if (!text.empty()) text += "\n";
        text += content;
    };
    if (report.code.empty()) {
        line("这个元素既没有 ID 也没有名称，没有能找到它的代码。");
    } else {
        const marks::CodeCounts& c = report.counts;
        const char* items = report.control == marks::Control::Link     ? "链接"
                            : report.control == marks::Control::Button ? "按钮"
                                                                       : "元素";
        line("代码“" + report.code + "”在本页能找到：");
        if (c.byId >= 0) line("  按 ID 查找（代码种类 0）：" + countText(c.byId, "元素"));
        if (c.byName >= 0) line("  按名称查找（代码种类 1）：" + countText(c.byName, "元素"));
        if (c.byTitle >= 0) line("  按标题查找（代码种类 3）：" + countText(c.byTitle, items));
        if (c.byAddress >= 0) line("  按地址查找（代码种类 4）：" + countText(c.byAddress, items));
        if (c.byId < 0 && c.byName < 0) line("  （这个网页没有给出查找的个数）");
        const int chosen = report.codeKind == 0 ? c.byId : report.codeKind == 1 ? c.byName : -1;
        if (chosen > 1) {
            line("注意：有 " + std::to_string(chosen) + " 个元素用这个代码，按代码种类 " +
                 std::to_string(report.codeKind) + " 查找只会找到第一个。");
        }
    }
    if (report.generatedId) {
        line("注意：这个 ID 像是程序生成的（长串数字或十六进制），网页再次打开时可能会变。");
    }
    if (report.frameDepth > 0) {
        line("注意：元素在框架里（第 " + std::to_string(report.frameDepth) +
             " 层），对本页的查找找不到它。");
    }
    if (report.crossOriginFrame) {
        line("注意：这是另一个网站的框架，读不到框架里的元素，这里是框架元素本身。");
    }
    return text;
}

}  // namespace app
