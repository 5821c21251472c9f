#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <memory>

#include "automation/remote_object.h"

namespace cdp {

class CdpSession;

// An object of a page, held by its DevTools object id. Destroying it releases
// the id in the page (Runtime.releaseObject) without waiting for an answer;
// after the document died or the browser went away that release is simply
// not delivered or refused, which is harmless.
class CdpRemoteObject : public automation::RemoteObject {
public:
    CdpRemoteObject(std::shared_ptr<CdpSession> session, QString objectId);
    ~CdpRemoteObject() override;
    CdpRemoteObject(const CdpRemoteObject&) = delete;
    CdpRemoteObject& operator=(const CdpRemoteObject&) = delete;

    automation::Result<automation::AutomationValue> invoke(
        const automation::Invocation& invocation) override;
    automation::Result<automation::AutomationValue> runFunction(
        std::string_view source, const automation::Arguments& arguments,
        automation::ResultKind wanted) override;
    automation::Result<automation::TextBatchResult> readTexts(
        const automation::TextBatch& batch) override;
    automation::Result<automation::AutomationValue> keptCandidate(std::int32_t index) override;

    [[nodiscard]] const QString& objectId() const { return objectId_; }
    [[nodiscard]] const std::shared_ptr<CdpSession>& session() const { return session_; }

    // Per-call time bound in milliseconds; < 0 uses the connection's default.
    void setTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }

    // How many of these objects exist in this process right now.
    [[nodiscard]] static long liveCount();

private:
    // One binder call; the protocol's "result" object, or why it failed.
    automation::Result<QJsonObject> callRaw(const QString& declaration, QJsonArray arguments,
                                            const automation::Arguments& memberArguments,
                                            bool byValue);
    automation::Result<automation::AutomationValue> callBinder(
        const QString& declaration, QJsonArray arguments,
        const automation::Arguments& memberArguments, automation::ResultKind wanted);
    bool installBinder();

    std::shared_ptr<CdpSession> session_;
    QString objectId_;
    int timeoutMs_ = -1;
};

}  // namespace cdp
