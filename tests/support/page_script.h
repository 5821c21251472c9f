#pragma once

#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "tests/support/event_wait.h"

namespace test_support {

// The value of a page expression in the view's main world; invalid when the
// page did not answer within `timeoutMs`. An answer that comes later goes to
// an answer of its own, not to this call's frame, which is gone by then.
inline QVariant evaluateInPage(QWebEngineView& view, const QString& expression,
                               int timeoutMs = kDefaultWaitMs) {
    struct Answer {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    view.page()->runJavaScript(expression, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    (void)waitFor([&] { return answer->done; }, timeoutMs);
    return answer->value;
}

}  // namespace test_support
