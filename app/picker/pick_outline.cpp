/*
 * Draws the picker's outline as a child widget of the window given to show, created on first show
 * and made again when the window changes. show enlarges the box to at least 4 by 4 pixels, clips
 * it to the document window's rectangle, maps it from global to window coordinates and raises the
 * frame above its siblings. hide only hides the frame. The QPointer lets isShown and screenRect
 * notice a frame that Qt deleted along with its parent.
 */
#include "app/picker/pick_outline.h"

#include <QPainter>
#include <QWidget>

namespace app {

// The frame itself: a two-pixel border with a light fill, drawn by Qt.
class OutlineFrame : public QWidget {
public:
    explicit OutlineFrame(QWidget* parent) : QWidget(parent) {
        // Mouse events pass through to the widgets beneath, so picking and hovering still reach
        // the page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("pickOutline"));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QColor colour(PickOutline::kRed, PickOutline::kGreen, PickOutline::kBlue);
        QColor fill = colour;
        fill.setAlpha(30);
        painter.fillRect(rect(), fill);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on the rectangle's edge; insetting by 1 keeps the whole
        // stroke inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

PickOutline::~PickOutline() { delete frame_.data(); }

void PickOutline::show(QWidget* window, const QRect& screenBox, const QRect& screenClip) {
    if (window == nullptr) return hide();
    // A frame belongs to one parent, so a different window gets a new frame.
    if (frame_ && frame_->parentWidget() != window) delete frame_.data();
    if (!frame_) frame_ = new OutlineFrame(window);
    // Tiny elements still get a frame that can be seen.
    QRect box(screenBox);
    if (box.width() < 4) box.setWidth(4);
    if (box.height() < 4) box.setHeight(4);
    // The clip comes after the minimum size: a 2 by 2 box at (10,10) grows to 4 by 4 and is then
    // cut back if it crosses the document window's edge.
    box &= screenClip;
    if (box.isEmpty()) return hide();
    frame_->setGeometry(QRect(window->mapFromGlobal(box.topLeft()), box.size()));
    frame_->raise();
    frame_->show();
}

void PickOutline::hide() {
    if (frame_) frame_->hide();
}

bool PickOutline::isShown() const { return frame_ && frame_->isVisible(); }

QRect PickOutline::screenRect() const {
    if (!isShown()) return {};
    return QRect(frame_->mapToGlobal(QPoint(0, 0)), frame_->size());
}

}  // namespace app
