#pragma once

#include <QPointer>
#include <QRect>

class QWidget;

namespace app {

class OutlineFrame;

// The outline the picker draws around the element under the cross-hair: a
// frame of the window's own laid over the browser view, not an element of
// the page. No rule or script of the page can restyle, cover or remove it,
// the page's layout and styles stay exactly as they were, and the page does
// not have to lay out and paint itself anew for every movement of the
// pointer (which on a large page cost more than the pick itself).
//
// The frame takes no mouse input and is never what a point hit-test finds,
// so picks look through it at the page.
class PickOutline {
public:
    PickOutline() = default;
    ~PickOutline();
    PickOutline(const PickOutline&) = delete;
    PickOutline& operator=(const PickOutline&) = delete;

    // Shows the outline in `window` (a top-level window, above all its
    // children) around `screenBox`, cut off at `screenClip`, the document
    // window's rectangle (global coordinates, device-independent pixels).
    void show(QWidget* window, const QRect& screenBox, const QRect& screenClip);
    void hide();

    [[nodiscard]] bool isShown() const;
    // Where the outline is drawn, in global coordinates; empty when hidden.
    [[nodiscard]] QRect screenRect() const;

    // The outline's colours, for whoever checks the screen.
    static constexpr int kRed = 230;
    static constexpr int kGreen = 0;
    static constexpr int kBlue = 122;

private:
    QPointer<OutlineFrame> frame_;
};

}  // namespace app
