#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "automation/status.h"
#include "scriptplayer/console.h"
#include "scriptplayer/options.h"

namespace cdp {
class PageSession;
}

namespace scriptplayer {

// A page at the endpoint of --connect, and what it took to get it.
struct EndpointPage {
    std::unique_ptr<cdp::PageSession> session;  // null when none was had
    automation::Status failure;                 // why not, for the user
    QString endpoint;                           // the address, masked
    double waitSeconds = 0;                     // from the first try to the page
    int attempts = 0;                           // connections tried
    bool busy = false;  // handed back: the endpoint's queue is full, or it took no connection
};

// Connects to the endpoint that `options` name and opens a page there,
// within --connect-timeout in all. A pool queues a connection it cannot
// serve yet (the wait is the queue's) or refuses it when its queue is full
// (HTTP 429) or it has no browser now (502 to 504): such a refusal is tried
// again after a pause that grows as backoff.h says. Nothing listening,
// and a refusal that trying again cannot mend (401, 403, 404...), end at
// once. `interrupted` stops the waits when it turns true.
// With options.handBackWhenBusy (a --jobs child that another endpoint may
// serve), a full queue (429), or an endpoint that takes no connection
// within kHandBackAfterMs, ends the wait at once as `busy`: the parent moves
// the script or pauses it.
EndpointPage openEndpointPage(const Options& options, Console& console,
                              const std::function<bool()>& interrupted);

inline constexpr int kHandBackAfterMs = 30000;

}  // namespace scriptplayer
