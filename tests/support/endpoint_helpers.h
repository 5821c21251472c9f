#pragma once

#include <QJsonArray>
#include <QString>
#include <memory>
#include <variant>

#include "automation/status.h"

namespace cdp {
class CdpConnection;
class CdpSession;
}  // namespace cdp

// What the endpoint tests need of a browser started with a debugging port on
// 127.0.0.1: its target list, a session on one of its pages, its browser
// socket.
namespace test_support {

// The targets the endpoint on 127.0.0.1:`port` lists (/json/list), waiting
// at most `timeoutMs`.
automation::Result<QJsonArray> listTargets(quint16 port, int timeoutMs);

// A session on the page target whose address is exactly `url` (the target
// keeps its id across later navigations, so the session stays on that page).
// Null when there is no such page or it does not answer in time.
std::shared_ptr<cdp::CdpSession> openPageSession(quint16 port, const QString& url, int timeoutMs);

// A session on the page target with the given id.
std::shared_ptr<cdp::CdpSession> openPageSessionById(quint16 port, const QString& targetId,
                                                     int timeoutMs);

// The browser-level connection of the endpoint on 127.0.0.1:`port`.
std::shared_ptr<cdp::CdpConnection> connectBrowser(quint16 port, int timeoutMs);

}  // namespace test_support
