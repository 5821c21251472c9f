#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <variant>

#include "automation/status.h"

namespace cdp {

class CdpConnection;

// A DevTools endpoint that a browser of the user's opened, or a browser pool
// (the project's own browsers use a pipe, and the embedded engine's views
// have a backend of their own without any endpoint: embedded/view_binding.h).

// The body of an HTTP GET of `url`, waiting at most `timeoutMs` in a nested
// event loop that excludes user input. A failure says why: Reentered inside
// another wait, TimedOut, or Unreachable with the network's own words.
automation::Result<QByteArray> httpGet(const QUrl& url, int timeoutMs);

// Connects to a DevTools endpoint on whatever host it listens: at
// "http://host:port" (or https) the browser-level socket that its
// /json/version names, reached on the host and port given (a browser names
// the address it believes it has, which behind a forwarded port is not the
// one that reaches it); a "ws://host:port/devtools/..." (or wss) address is
// opened as it is. The whole takes at most `timeoutMs`. A failure says why
// when the address is no such endpoint
// (Failure::BadArgument), does not answer (Failure::Unreachable, the detail
// starting "cannot reach" or "cannot open the DevTools socket"), names no
// socket (Failure::BadReply) or does not answer in time (Failure::TimedOut).
automation::Result<std::shared_ptr<CdpConnection>> connectEndpoint(const QUrl& endpoint,
                                                                   int timeoutMs);

}  // namespace cdp
