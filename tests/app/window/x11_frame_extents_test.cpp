// The window manager's estimate of a window's frame, asked before the window
// is shown, against the frame the window gets once it is on the screen.
#include "app/window/x11_frame_extents.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <optional>

#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;

struct FrameCase {
    const char* name;
    Qt::WindowFlags flags;
};

class FrameExtentsTest : public testing::TestWithParam<FrameCase> {};

// The frame a shown window has: its frame geometry around its geometry.
QMargins frameOf(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

TEST_P(FrameExtentsTest, TheEstimateIsTheFrameTheWindowGets) {
    if (!test_support::underWindowManager()) GTEST_SKIP() << "the frame is the window manager's";
    QWidget window(nullptr, GetParam().flags);
    window.resize(240, 120);
    const std::optional<QMargins> estimate = app::requestFrameExtents(window, 5s);
    ASSERT_TRUE(estimate.has_value());
    window.show();
    ASSERT_TRUE(test_support::waitForExposed(window));
    ASSERT_TRUE(test_support::waitFor([&] { return frameOf(window) == *estimate; }))
        << "estimated " << estimate->left() << "," << estimate->top() << "," << estimate->right()
        << "," << estimate->bottom();
    // Asked again once the window is framed, the answer is the same.
    EXPECT_EQ(app::requestFrameExtents(window, 5s), estimate);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FrameExtentsTest,
    testing::Values(FrameCase{"Framed", Qt::Window},
                    FrameCase{"Frameless", Qt::Window | Qt::FramelessWindowHint},
                    FrameCase{"TitleAndCloseOnly", Qt::Window | Qt::CustomizeWindowHint |
                                                       Qt::WindowTitleHint |
                                                       Qt::WindowCloseButtonHint}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
