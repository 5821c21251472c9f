#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <utility>
#include <variant>

#include "automation/status.h"

namespace cdp {

class CdpConnection;

// A DevTools endpoint that a browser of the user's opened, or a browser pool
// (the project's own browsers use a pipe, and the embedded engine's views
// have a backend of their own without any endpoint: embedded/view_binding.h).

// Header lines sent with every request to an endpoint, for one that wants
// its authorization in a header rather than in the address's query.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// `url` as it may be shown to people and written into reports: every value
// of its query and any password replaced by "***", since pools take their
// tokens there ("ws://pool:3000/?token=***").
QString maskedAddress(const QUrl& url);

// The body of an HTTP GET of `url` (with `headers`), waiting at most
// `timeoutMs` in a nested event loop that excludes user input. A failure says
// why: Reentered inside another wait, TimedOut, or Unreachable with the
// network's own words (for an answer other than 2xx, its status and what it
// means, as refusalText() says).
automation::Result<QByteArray> httpGet(const QUrl& url, int timeoutMs,
                                       const HttpHeaders& headers = {});

// "HTTP 429 Too Many Requests (the endpoint's queue is full)": a refusal's
// status with what it means for the user.
QString refusalText(int httpStatus, const QString& statusText = {});

// The HTTP status with which an endpoint refused a connection, when
// `failure` is such a refusal (one that connectEndpoint() or httpGet()
// returned); 0 otherwise.
int refusedHttpStatus(const automation::Status& failure);

// Connects to a DevTools endpoint on whatever host it listens: at
// "http://host:port" (or https) the browser-level socket that its
// /json/version names, reached on the host and port given (a browser names
// the address it believes it has, which behind a forwarded port is not the
// one that reaches it); a "ws://host:port/devtools/..." (or wss) address is
// opened as it is. The address's query (a pool's token) goes with every
// request: on /json/version and on the socket address it names; a socket
// address with an empty path means the endpoint's own host and port, as
// pools name it. `headers` go with every request too. The whole takes at
// most `timeoutMs`. A failure says why, without repeating the address given
// (a socket address it found is shown masked): no such endpoint
// (Failure::BadArgument), no answer or a refusal (Failure::Unreachable, the
// detail starting "cannot reach" or "cannot open the DevTools socket"; a
// refusal's status is refusedHttpStatus()), no socket named
// (Failure::BadReply) or no answer in time (Failure::TimedOut).
automation::Result<std::shared_ptr<CdpConnection>> connectEndpoint(const QUrl& endpoint,
                                                                   int timeoutMs,
                                                                   const HttpHeaders& headers = {});

}  // namespace cdp
