#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "automation/status.h"

namespace page {

class WebPage;

// What an action that may navigate turned out to do.
enum class Navigation {
    None,      // the action started no navigation of the page
    Loaded,    // it did, and the new document has loaded
    Stopped,   // it did, and the navigation ended without a new document
    TimedOut,  // it did, and the new document did not load in time
    Gone,      // the browser went away
};

// A browser page that WebPage operations can be played on, whichever backend
// drives it: a page of a launched or remote Chromium, or the embedded view.
// It loads addresses, binds a WebPage to whatever document is current,
// follows the navigations that an operation starts, and waits with the event
// loop running. Script playing is written against this, so the player and
// the script maker's window play a step with the very same code.
class PageHost {
public:
    virtual ~PageHost() = default;

    // Loads `address` and waits for the new document's load event, at most
    // `timeoutMs` (< 0: the host's default). A failure says why.
    virtual automation::Status navigate(const QString& address, int timeoutMs = -1) = 0;

    // Binds `page` to the current document. False, and `page` left unbound,
    // when there is no document or the browser is gone.
    virtual bool rebind(WebPage& page) = 0;

    // Runs `action` (one or more page operations) and, when it started a
    // navigation of the page, waits for the new document's load, at most
    // `timeoutMs` (< 0: the host's default).
    virtual Navigation followNavigation(const std::function<void()>& action,
                                        int timeoutMs = -1) = 0;

    // Waits `ms` with the event loop running, ending early when the browser
    // goes away; false when it is gone.
    virtual bool idle(int ms) = 0;

    // The page as a PNG image; empty when it cannot be had.
    virtual QByteArray screenshot() = 0;

    // Whether the browser still answers.
    [[nodiscard]] virtual bool isConnected() const = 0;
};

}  // namespace page
