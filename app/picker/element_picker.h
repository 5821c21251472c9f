#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "app/picker/page_marks.h"
#include "app/picker/pick_geometry.h"
#include "app/picker/pick_outline.h"
#include "app/picker/pick_presenter.h"
#include "automation/automation_object.h"
#include "platform/window_system.h"

class QEvent;
class QLabel;

namespace app {

class FormService;

// The cross-hair picker on 图片框2. The user presses the left button on the
// picture, drags over a page in a browser document window and releases; the
// element under the pointer is shown in the fields of "网页相关", its id (or
// else its name) goes into the code field 编辑框2 and the matching code kind
// into 编辑框9, and an outline over the page (PickOutline) frames the element
// while the drag lasts.
//
// A pick never holds the window: the picker sends its call to the page and
// goes on, and the page's answer fills the fields when it comes. One call
// is out at a time; movements that arrive meanwhile are coalesced, and the
// next pick, sent as soon as the answer is in, takes the pointer where it
// is by then. An answer that comes later than kPickBudget (one frame at
// 60 Hz) after the pointer has moved on is dropped, leaving the fields as
// the last good pick made them, and the newest position is picked at once;
// an answer that is late but still the newest is shown. A page that does
// not answer a pick within kUnansweredLimit is given up on, and the next
// pick is sent behind it.
//
// Only asking a window for its document waits (once per drag and window):
// that wait gets one budget, a frame's worth (kPickBudget); a window that
// does not answer within it is asked again after kRetryDelay, each time
// with twice the budget, up to kLongestPickBudget (48 ms, still far below
// the 100 ms at which a user feels the window stall).
//
// The release takes the element under the point where the button went up
// and removes the outline; when the page does not answer within
// kReleaseRetryWindow, the fields keep the last pick. Esc ends a drag
// without that last pick; leaving the page hides the outline too.
//
// What each lookup finds with the code is counted by the library's lookup
// rulebook once the release's pick is in (from a timer, like the picks),
// bounded by kCountBudget; the drag itself never waits for counts. Then the
// operation row gets the operation, code and code kind that find exactly
// the picked element (proposeCode): the drag shows the id or the name, the
// release the proven code.
//
// Why a pick came back empty is told in the "scriptmaker.app.picker"
// logging category (app/window/app_logging.h).
//
// While dragging, the picture is empty, its pointer is the cross-hair image,
// and the picture holds the mouse and the keyboard, so the movements reach it
// wherever the pointer is. After a drag the picture shows the cross-hair
// again and its pointer is the hand image.
//
// The picker lives as a child of the window; it filters the picture's mouse
// and key events, so the picks run from user input and timers, never from a
// browser callback.
class ElementPicker : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPickBudget{16};
    static constexpr std::chrono::milliseconds kLongestPickBudget{48};
    static constexpr std::chrono::milliseconds kRetryDelay{50};
    static constexpr std::chrono::milliseconds kReleaseRetryWindow{1500};
    static constexpr std::chrono::milliseconds kUnansweredLimit{1500};
    // Counting and proving the codes of a pick takes a few dozen calls.
    static constexpr std::chrono::milliseconds kCountBudget{1500};

    explicit ElementPicker(FormService& window);
    ~ElementPicker() override;

    [[nodiscard]] bool dragging() const { return dragging_; }
    // What the last pick that got an answer found; empty before the first.
    [[nodiscard]] const std::optional<PickReport>& lastReport() const { return lastReport_; }

    // How the picks went so far (for measurements and tests).
    struct Stats {
        int picks = 0;                             // picks whose answer filled the fields
        int dropped = 0;                           // picks answered too late, or not at all
        std::chrono::microseconds longestPick{0};  // the longest time a pick held the window
        int looks = 0;    // times the picker looked under the pointer, off the page too
        int counted = 0;  // releases whose lookups were counted (or not answered in time)
    };
    [[nodiscard]] const Stats& stats() const { return stats_; }
    // The outline over the page while dragging.
    [[nodiscard]] const PickOutline& outline() const { return outline_; }

    // Left button pressed on the picture.
    void beginDrag();
    // Mouse moved: asks for a pick while dragging, else nothing.
    void dragMoved();
    // Left button released at `point` (screen pixels): ends a drag with a
    // last pick there; nothing when not dragging.
    void endDrag(platform::ScreenPoint point);
    // Esc: ends a drag, keeping the fields; nothing when not dragging.
    void cancelDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pick that was sent and is not answered yet.
    struct SentPick {
        unsigned token = 0;
        bool release = false;
        std::chrono::steady_clock::time_point sent;
        bool overtaken = false;  // the pointer moved after it was sent
        automation::AutomationObject document;
        platform::WindowHandle window = 0;
        std::int32_t x = 0;  // the point in the page's CSS pixels
        std::int32_t y = 0;
        platform::ScreenRect windowRect;  // where the window was
        double scale = 1.0;               // its pixels per CSS pixel
    };

    void schedule(std::chrono::milliseconds delay);
    void runPendingPick();
    void sendPick(bool release, platform::ScreenPoint point);
    void pickAnswered(unsigned token, automation::Result<marks::ElementReading> answer);
    void giveUpSentPick();
    void show(const marks::ElementReading& reading, const SentPick& pick);
    void countLastPick();
    void finishDrag();
    void endPageDrag();
    void keepDocument(automation::AutomationObject document, platform::WindowHandle window);

    FormService& window_;
    // Compared by address only: the filter also sees the picture's events
    // while it is being destroyed, when it can no longer be used as a label.
    const QObject* pictureObject_ = nullptr;
    QPointer<QLabel> picture_;
    bool dragging_ = false;
    bool picking_ = false;
    bool movePending_ = false;
    bool clearPending_ = false;
    std::chrono::milliseconds budget_ = kPickBudget;
    std::optional<platform::ScreenPoint> releasePoint_;
    std::chrono::steady_clock::time_point releaseUntil_;
    QTimer pickTimer_;
    QTimer unansweredTimer_;
    std::optional<SentPick> sent_;
    // A pick the page could not answer in one call, to read plainly.
    std::optional<SentPick> plain_;
    // The document whose lookups the last release's pick is to be counted in.
    automation::AutomationObject countIn_;
    unsigned lastToken_ = 0;
    // The document the drag picks from, and its window.
    automation::AutomationObject dragDocument_;
    platform::WindowHandle dragWindow_ = 0;
    std::optional<PickReport> lastReport_;
    Stats stats_;
    PickOutline outline_;
};

}  // namespace app
