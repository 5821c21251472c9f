#pragma once

#include <QSet>
#include <QString>
#include <memory>

#include "automation/status.h"

namespace cdp {

class CdpConnection;
class CdpSession;

// Hands a launched browser's default context to script after script as if
// it were new, for a fraction of what a new browser context costs (a new
// context builds a whole profile in the browser; most of a short script's
// time went there).
//
// From watch() on it learns every target that the browser opens (pages,
// frames in a process of their own, workers) and every document that a
// page's frames load. sweep() then closes every page but the one kept,
// waits until they are gone (their last handlers may still write), and
// removes what they left: the cookies, the HTTP cache, and each origin's
// storage of every kind (local storage, IndexedDB, Cache Storage, service
// workers, ...). Session storage went with its pages.
class ContextSweep {
public:
    // Starts watching `connection` (the browser-level connection of a
    // launched browser). A failure says why when the browser refuses to
    // report its targets.
    static automation::Result<std::unique_ptr<ContextSweep>> watch(
        std::shared_ptr<CdpConnection> connection);
    ~ContextSweep();
    ContextSweep(const ContextSweep&) = delete;
    ContextSweep& operator=(const ContextSweep&) = delete;

    // Closes every page but `kept`'s and clears what pages left, in the
    // context of `kept`, within `timeoutMs` in all. A failure says which
    // part the browser refused; the context is then not clean.
    automation::Status sweep(const CdpSession& kept, int timeoutMs);

private:
    explicit ContextSweep(std::shared_ptr<CdpConnection> connection);
    void noteAddress(const QString& address);

    std::shared_ptr<CdpConnection> connection_;
    int handler_ = 0;
    QSet<QString> pages_;  // open page targets
    QSet<QString> origins_;  // whose storage the next sweep clears
};

}  // namespace cdp
