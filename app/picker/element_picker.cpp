#include "app/picker/element_picker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>
#include <cstdint>

#include "app/window/app_logging.h"
#include "app/window/cursor_file.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "automation/nested_wait.h"

namespace app {
namespace {

using automation::AutomationObject;
using automation::Failure;
using platform::ScreenPoint;
using platform::WindowHandle;
using platform::windowSystem;
using Clock = std::chrono::steady_clock;

// When a pick comes due while another wait of the library runs, it waits
// this long and looks again.
constexpr std::chrono::milliseconds kBusyDelay{5};

const std::optional<CursorImage>& crossHairImage() {
    static const auto image = loadCursorFile(QStringLiteral(":/app/window/crosshair.cur"));
    return image;
}

const std::optional<CursorImage>& handImage() {
    static const auto image = loadCursorFile(QStringLiteral(":/app/window/hand.cur"));
    return image;
}

}  // namespace

ElementPicker::ElementPicker(FormService& window) : QObject(&window.formWidget()), window_(window) {
    auto* label = qobject_cast<QLabel*>(window.control(controls::kPickerPicture));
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
    countIn_.release();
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
    if (!countIn_.isEmpty() && !dragging_) {
        // After the drag: not a pick, and not timed as one.
        countLastPick();
        picking_ = false;
        return;
    }
    const Clock::time_point started = Clock::now();
    if (plain_) {
        // The page cannot run the one-call read: one call per text, bounded.
        const SentPick pick = *std::exchange(plain_, std::nullopt);
        marks::ElementReading reading;
        {
            const automation::WaitBudget budget(budget_);
            reading = marks::readPlainly(pick.document, pick.x, pick.y);
        }
        if (pick.release || dragging_) show(reading, pick);
        if (pick.release && reading.found) {
            countIn_ = pick.document.duplicate();
            schedule(std::chrono::milliseconds(0));
        }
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
        if (release) qCInfo(pickerLog) << "released over a window that shows no page: no pick";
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
            qCInfo(pickerLog) << "the window did not give its document within" << budget_.count()
                              << "ms: asked again later";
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
        qCInfo(pickerLog) << "the browser window has no document: the fields are empty";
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
    marks::pickLater(document, at->x, at->y,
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
            qCDebug(pickerLog) << "a pick answered too late after the pointer moved on: dropped";
        }
        if (pick.release && reading->found && !dragging_) countIn_ = pick.document.duplicate();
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
    } else if (const Failure failure = automation::failureIn(answer);
               marks::pageDidNotAnswer(failure)) {
        // The document went away (the page navigated): pick again from the
        // window's new one.
        qCInfo(pickerLog) << "the page did not answer the pick:"
                          << automation::failureName(failure);
        if (dragWindow_ == pick.window) {
            dragDocument_.release();
            dragWindow_ = 0;
        }
        if (!pick.release && dragging_) movePending_ = true;
    } else {
        // The page cannot run the one-call read (it broke it, or its model
        // runs no script): read it one text at a time.
        qCInfo(pickerLog) << "the page could not run the pick ("
                          << automation::failureName(automation::failureIn(answer))
                          << "): read one text at a time";
        if (pick.release) releasePoint_.reset();
        plain_ = std::move(pick);
    }
    if (plain_ || releasePoint_ || movePending_ || clearPending_ || !countIn_.isEmpty())
        schedule(std::chrono::milliseconds(0));
}

void ElementPicker::giveUpSentPick() {
    if (!sent_) return;
    // The page has not answered for too long: what it answers later is
    // ignored, and the next pick goes out behind it.
    ++stats_.dropped;
    qCInfo(pickerLog) << "the page did not answer a pick within" << kUnansweredLimit.count()
                      << "ms: given up on";
    if (sent_->release) releasePoint_.reset();
    sent_.reset();
    if (releasePoint_ || movePending_ || clearPending_) schedule(std::chrono::milliseconds(0));
}

void ElementPicker::show(const marks::ElementReading& reading, const SentPick& pick) {
    PickReport report = showReading(
        window_, reading, PagePoint{pick.window, pick.x, pick.y, pick.windowRect, pick.scale});
    ++stats_.picks;
    // The outline frames what a movement of the drag found; the release's
    // pick ends the drag, and with it the outline.
    if (dragging_ && !pick.release && report.box) {
        const platform::ScreenRect& box = *report.box;
        const platform::ScreenRect& view = pick.windowRect;
        outline_.show(&window_.formWidget(),
                      QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)),
                      QRect(QPoint(view.left, view.top), QPoint(view.right - 1, view.bottom - 1)));
    } else {
        outline_.hide();
    }
    lastReport_ = std::move(report);
}

void ElementPicker::countLastPick() {
    const AutomationObject document = std::exchange(countIn_, AutomationObject());
    if (!lastReport_) return;
    {
        // The window waits for the counts, but not for long: a page that
        // takes longer gets its counts marked as not answered.
        const automation::WaitBudget budget(kCountBudget);
        countLookups(document, *lastReport_);
    }
    ++stats_.counted;
    showProposal(window_, *lastReport_);
}

void ElementPicker::keepDocument(AutomationObject document, WindowHandle window) {
    if (dragWindow_ != window) endPageDrag();
    dragDocument_ = std::move(document);
    dragWindow_ = window;
}

void ElementPicker::endPageDrag() {
    outline_.hide();
    if (dragDocument_.isEmpty()) return;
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

}  // namespace app
