#pragma once

// The real window with record mode at hand and the recorder's fixture pages
// served over HTTP (a search box sent with Enter, result links without ids,
// a settings page with a frame and a sign-in form), with the helpers that
// drive those pages with the real pointer and read the script box by line.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <string>
#include <vector>

#include "app/recorder/recorder.h"
#include "app/window/form_controls.h"
#include "tests/app/tool_window.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/x_input.h"

namespace recording_window {

class RecordingWindowTest : public tool_window::ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(server().port(), 0);
        server().clearRequests();
        recorder_ = app::recorderOf(window());
        ASSERT_NE(recorder_, nullptr);
        window().setControlText(app::controls::kScriptBox, "");
    }

    void TearDown() override {
        if (recorder_ != nullptr && recorder_->recording()) recorder_->stop();
        ToolWindowTest::TearDown();
    }

    static test_support::FixtureServer& server() {
        static test_support::FixtureServer fixtures(QStringLiteral(FIXTURE_DIR "/recorder"));
        return fixtures;
    }

    QString served(const char* path) { return server().url(QLatin1String(path)); }

    void loadServed(const char* path) {
        QSignalSpy finished(&view(), &QWebEngineView::loadFinished);
        view().setUrl(QUrl(served(path)));
        ASSERT_TRUE(finished.wait(20000)) << path;
    }

    // Waits until the page shown is `title` and its frames are in.
    void waitForPage(const char* title) {
        EXPECT_TRUE(test_support::waitFor(
            [&] {
                return evaluate("document.readyState === 'complete' ? document.title : ''")
                           .toString() == QLatin1String(title);
            },
            20000))
            << "never reached the page " << title;
    }

    // The screen point at the middle of a page element; `selector` may
    // reach into a same-origin frame as "frame selector >> element selector".
    QPoint centreOf(const char* selector) {
        const QString expression =
            QStringLiteral(
                "(() => { let doc = document, x = 0, y = 0; const parts = '%1'.split(' >> ');"
                " for (let i = 0; i < parts.length - 1; i++) {"
                "   const f = doc.querySelector(parts[i]); const r = f.getBoundingClientRect();"
                "   x += r.left + f.clientLeft; y += r.top + f.clientTop; doc = f.contentDocument; "
                "}"
                " const r = doc.querySelector(parts[parts.length - 1]).getBoundingClientRect();"
                " return JSON.stringify([x + r.left + r.width / 2, y + r.top + r.height / 2]);"
                " })()")
                .arg(QLatin1String(selector));
        const QJsonArray point =
            QJsonDocument::fromJson(evaluate(expression).toString().toUtf8()).array();
        if (point.size() != 2) return {};
        const double zoom = view().zoomFactor();
        return view().mapToGlobal(
            QPoint(int(point.at(0).toDouble() * zoom), int(point.at(1).toDouble() * zoom)));
    }

    // Clicks the page element until it has the focus (a page may take input
    // only once its first frame is drawn).
    void focusOnPage(const char* selector) {
        EXPECT_TRUE(test_support::waitFor(
            [&] {
                clickOnPage(selector);
                return test_support::waitFor(
                    [&] {
                        return evaluate(QStringLiteral("document.activeElement === "
                                                       "document.querySelector('%1')")
                                            .arg(QLatin1String(selector)))
                            .toBool();
                    },
                    1000);
            },
            20000))
            << selector << " never took the focus";
    }

    void clickOnPage(const char* selector) {
        const QPoint at = centreOf(selector);
        ASSERT_FALSE(at.isNull()) << selector;
        ASSERT_TRUE(test_support::clickAt(at)) << selector;
    }

    std::vector<std::string> lines() {
        std::vector<std::string> result;
        const std::string box = window().controlText(app::controls::kScriptBox);
        std::size_t start = 0;
        while (start < box.size()) {
            const std::size_t end = box.find("\r\n", start);
            if (end == std::string::npos) {
                result.push_back(box.substr(start));
                break;
            }
            result.push_back(box.substr(start, end - start));
            start = end + 2;
        }
        return result;
    }

    bool waitForLines(std::size_t count) {
        return test_support::waitFor([&] { return lines().size() >= count; }, 15000);
    }

    app::Recorder* recorder_ = nullptr;
};

}  // namespace recording_window
