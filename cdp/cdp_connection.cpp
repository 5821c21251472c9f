/*
 * Sends JSON commands to the browser over a Transport and matches replies to them by id. Only one
 * blocking call waits at a time: call() records the pending id and deadline, then waits in a
 * nested loop that onMessage, onDropped and onClosed end by waking it. callAll sends every command
 * but the last ahead of time, each with an empty slot in keptReplies_ that onMessage fills, then
 * hands the last to call(). A reply that arrives after its call gave up is a late one: it is not
 * read, its remote objects are released, and its session's busy mark may end. Events go first to
 * onEvent for that busy bookkeeping, then to the registered handlers, and a shared alive_ flag
 * lets every wait notice that a handler destroyed the connection.
 */
#include "cdp/cdp_connection.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

#include "automation/nested_wait.h"
#include "cdp/protocol_log.h"

namespace cdp {

namespace {

// How many calls that ended without their reply are remembered for releasing
// the objects of their late replies.
constexpr std::size_t kAbandonedKept = 256;

// Tells whether a browser error means the context, object, target or session no longer exists, by
// case-insensitive substring match. resultOf reports such errors as Disconnected and all others as
// BadReply.
bool saysGone(const QString& message) {
    static const char* const kGone[] = {"Cannot find context",
                                        "Could not find object",
                                        "No target with given id",
                                        "Session with given id not found",
                                        "Inspected target navigated or closed",
                                        "Execution context was destroyed",
                                        "No session with given id"};
    for (const char* text : kGone)
        if (message.contains(QLatin1String(text), Qt::CaseInsensitive)) return true;
    return false;
}

// Methods that the page's own (script) thread must answer: while it is busy
// they wait, whatever their bound.
bool runsOnPageThread(const QString& method) {
    // Matching is by domain prefix only, so "Runtime.evaluate" and "DOM.getDocument" both count.
    // call and callAll refuse these methods at once while the session still owes a timed-out call.
    return method.startsWith(QLatin1String("Runtime.")) || method.startsWith(QLatin1String("DOM."));
}

// The id of a reply as the browser writes it, {"id":<digits>, first, read
// without parsing the message; nothing when the message does not start so.
std::optional<qint64> leadingReplyId(const QByteArray& message) {
    // For example, "{"id":42,"result":{}}" gives 42, while "{"id":}" or a message that ends right
    // after its digits gives nothing.
    static constexpr char kStart[] = "{\"id\":";
    constexpr qsizetype kStartLength = sizeof kStart - 1;
    if (!message.startsWith(kStart)) return std::nullopt;
    qint64 id = 0;
    qsizetype at = kStartLength;
    // At most 15 digits are read, which keeps id within qint64. A longer number stops on a digit,
    // which then fails the separator check.
    for (; at < message.size() && at < kStartLength + 15; ++at) {
        const char c = message[at];
        if (c < '0' || c > '9') break;
        id = id * 10 + (c - '0');
    }
    // Ending at the message's end counts as no id, because an oversized head handed to onDropped
    // may be cut inside the number.
    if (at == kStartLength || at >= message.size()) return std::nullopt;
    if (message[at] != ',' && message[at] != '}') return std::nullopt;
    return id;
}

// About how long reading a reply takes, from parsing it to handing its text
// to the caller: some 40 ms a MiB for a large text on a loaded 2-core
// machine. Small replies count as taking no time.
qint64 readingTimeNs(const QByteArray& message) {
    // For example, a 2 MiB reply gives 2,097,152 × 40 ns, about 84 ms, while a reply one byte
    // under 1 MiB gives 0.
    constexpr qsizetype kSmall = 1024 * 1024;
    constexpr qint64 kNanosecondsPerByte = 40;
    return message.size() < kSmall ? 0 : qint64(message.size()) * kNanosecondsPerByte;
}

// A JSON number that can be a command id (ids are counted from 1).
std::optional<qint64> commandId(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // Rejects zero, negatives and fractions, and any value above 2^53, beyond which a double no
    // longer holds every integer exactly. The negated range test also rejects NaN.
    if (!(number >= 1 && number <= 9007199254740992.0) || std::floor(number) != number)
        return std::nullopt;
    return qint64(number);
}

// Every remote object id in a reply, found without parsing it: in JSON text
// the bytes "objectId" followed by a colon can only be that key (a quote
// inside a string is always escaped), and an object id holds no quote or
// backslash.
QStringList objectIdsIn(const QByteArray& message) {
    static const QByteArray kKey = QByteArrayLiteral("\"objectId\"");
    QStringList ids;
    auto skipBlanks = [&](qsizetype at) {
        while (at < message.size() && (message[at] == ' ' || message[at] == '\t' ||
                                       message[at] == '\n' || message[at] == '\r'))
            ++at;
        return at;
    };
    // Each search resumes past the previous key or value, so a key that fails a check below is
    // skipped rather than found again.
    for (qsizetype at = message.indexOf(kKey); at >= 0; at = message.indexOf(kKey, at)) {
        at = skipBlanks(at + kKey.size());
        if (at >= message.size() || message[at] != ':') continue;
        at = skipBlanks(at + 1);
        if (at >= message.size() || message[at] != '"') continue;
        const qsizetype start = at + 1;
        qsizetype end = start;
        while (end < message.size() && message[end] != '"' && message[end] != '\\') ++end;
        // An empty value, or one longer than 256 bytes, ending at a backslash, or cut off by the
        // message's end, is not taken. For example, "objectId" : "12.3" gives 12.3.
        if (end < message.size() && message[end] == '"' && end > start && end - start <= 256)
            ids.append(QString::fromUtf8(message.mid(start, end - start)));
        at = end;
    }
    return ids;
}

// Stands for a kept reply that the transport dropped for its size (a reply
// itself is never empty and always starts with a brace).
constexpr char kDroppedReply[] = "dropped";

// Logs the failure of call `id` (0: never sent) of `method` and gives it.
automation::Status logFailure(const QString& method, qint64 id, const QString& sessionId,
                              automation::Failure kind, const QString& why) {
    automation::Status status(kind, why);
    if (id != 0)
        qCInfo(protocolLog).noquote()
            << method << id << "failed:" << status.toString() << sessionId;
    else
        qCInfo(protocolLog).noquote() << method << "failed:" << status.toString() << sessionId;
    return status;
}

// What the reply to call `id` of `method` gives its caller: the result
// object, or the failure that an error reply, or a reply without a result,
// stands for.
automation::Result<QJsonObject> resultOf(const QJsonObject& reply, const QString& method, qint64 id,
                                         const QString& sessionId) {
    // For example, an error whose message reads "Could not find object with given id" gives
    // Disconnected, and "Invalid parameters" gives BadReply.
    if (reply.contains("error")) {
        const QString message = reply.value("error").toObject().value("message").toString();
        return logFailure(
            method, id, sessionId,
            saysGone(message) ? automation::Failure::Disconnected : automation::Failure::BadReply,
            QStringLiteral("error reply: %1").arg(message));
    }
    const QJsonValue result = reply.value("result");
    // A reply with neither an error nor a result object fails as well, so callers only ever see a
    // real result.
    if (!result.isObject())
        return logFailure(method, id, sessionId, automation::Failure::BadReply,
                          QStringLiteral("no result object"));
    return result.toObject();
}

}  // namespace

// Without a transport, connected_ stays false and every call, batch or wait fails at once as
// Disconnected. The handlers capture this, so the destructor clears them.
CdpConnection::CdpConnection(std::unique_ptr<Transport> transport)
    : transport_(std::move(transport)), alive_(std::make_shared<bool>(true)) {
    connected_ = transport_ && transport_->isOpen();
    if (!transport_) return;
    transport_->setMessageHandler([this](const QByteArray& message) { onMessage(message); });
    transport_->setDropHandler([this](const QByteArray& head) { onDropped(head); });
    transport_->setCloseHandler([this] { onClosed(); });
}

// alive_ is cleared first so that a nested wait further up the stack, holding its own copy of the
// flag, sees the destruction. The handlers are cleared before close() so that closing cannot call
// back into this object through them.
CdpConnection::~CdpConnection() {
    *alive_ = false;
    if (transport_) {
        transport_->setMessageHandler({});
        transport_->setDropHandler({});
        transport_->setCloseHandler({});
        transport_->close();
    }
}

void CdpConnection::close() {
    if (transport_) transport_->close();
    // Called here whether or not the transport reports the close itself; a second run only repeats
    // the wake, since connected_ is already false.
    onClosed();
}

void CdpConnection::onClosed() {
    if (connected_) qCInfo(protocolLog) << "connection closed";
    connected_ = false;
    // Wakes a waiting call so that it re-checks its condition, finds !connected_ and fails as
    // Disconnected.
    automation::wakeWait();
}

// Ids grow by one per command, so each reply's id names exactly one command. For example,
// {"id":7,"method":"DOM.getDocument","sessionId":"S"}, where params and sessionId are left out
// when empty. Callers check connected_ first, and it is false without a transport.
qint64 CdpConnection::sendCommand(const QString& method, const QJsonObject& params,
                                  const QString& sessionId) {
    const qint64 id = nextId_++;
    QJsonObject command{{"id", id}, {"method", method}};
    if (!params.isEmpty()) command.insert("params", params);
    if (!sessionId.isEmpty()) command.insert("sessionId", sessionId);
    qCDebug(protocolLog) << "->" << id << method << sessionId;
    transport_->send(QJsonDocument(command).toJson(QJsonDocument::Compact));
    return id;
}

automation::Result<QJsonObject> CdpConnection::call(const QString& method,
                                                    const QJsonObject& params,
                                                    const QString& sessionId, int timeoutMs) {
    // Every failure goes to the log with the method and the call's id.
    const auto failed = [&](qint64 id, automation::Failure kind, const QString& why) {
        return logFailure(method, id, sessionId, kind, why);
    };
    if (!connected_)
        return failed(0, automation::Failure::Disconnected,
                      QStringLiteral("the connection is closed"));
    if (automation::isWaiting())
        return failed(0, automation::Failure::Reentered,
                      QStringLiteral("made while another call waits"));
    // A page-thread method would only queue behind the unanswered one, so it fails without being
    // sent. Methods of other domains still go through.
    if (const auto owed = busy_.value(sessionId).owed(); runsOnPageThread(method) && owed) {
        return failed(
            0, automation::Failure::TimedOut,
            QStringLiteral("at once: the page has not answered call %1 since it timed out")
                .arg(*owed));
    }
    // A negative timeoutMs selects defaultTimeoutMs_; zero or more is used as given.
    const int bound = timeoutMs < 0 ? defaultTimeoutMs_ : timeoutMs;
    // All pending state is reset before sending, because onMessage runs during the nested wait and
    // matches replies against these fields.
    pendingDeadline_ = QDeadlineTimer(bound, Qt::PreciseTimer);
    replied_ = false;
    reply_ = {};
    pendingFailure_.reset();
    pendingWhy_.clear();
    pendingSession_ = sessionId;
    pendingId_ = sendCommand(method, params, sessionId);
    // The copied shared flag outlives the object. After the wait, if it is false, no member may be
    // touched, hence the early return below.
    const auto alive = alive_;
    automation::waitNested([&] { return !*alive || replied_ || pendingFailure_ || !connected_; },
                           bound);
    if (!*alive)
        return automation::Status(automation::Failure::Disconnected,
                                  QStringLiteral("the connection was destroyed"));
    // Clearing pendingId_ makes any reply that arrives from now on go to takeLateReply instead of
    // filling reply_.
    const qint64 id = pendingId_;
    pendingId_ = 0;

    if (replied_) {
        QJsonObject reply = std::move(reply_);
        reply_ = {};
        return resultOf(reply, method, id, sessionId);
    }
    if (pendingFailure_) return failed(id, *pendingFailure_, pendingWhy_);
    if (!connected_)
        return failed(id, automation::Failure::Disconnected,
                      QStringLiteral("closed while waiting"));
    // No reply yet: it may still come, with objects that nobody will hold.
    abandon(id, sessionId);
    // A wait cut short by the application quitting does not mark the page busy.
    if (automation::lastWaitEnd() == automation::WaitEnd::Quitting)
        return failed(id, automation::Failure::TimedOut,
                      QStringLiteral("the application is quitting"));
    // From here on, page-thread calls on this session fail at once until the page answers id,
    // commits a new main document, crashes or detaches.
    if (runsOnPageThread(method)) busy_[sessionId].timedOut(id);
    return failed(id, automation::Failure::TimedOut,
                  QStringLiteral("no reply within %1 ms").arg(bound));
}

// Results come back in command order, one per command, including refused ones. For example, with
// three commands, two are sent ahead (ids n and n+1) and the third goes through call(), whose wait
// also lets the first two replies arrive.
std::vector<automation::Result<QJsonObject>> CdpConnection::callAll(
    const std::vector<Command>& commands, const QString& sessionId, int timeoutMs) {
    std::vector<automation::Result<QJsonObject>> results;
    if (commands.empty()) return results;
    const int bound = timeoutMs < 0 ? defaultTimeoutMs_ : timeoutMs;
    // One deadline covers the whole batch, and each later wait gets only what is left of it.
    const QDeadlineTimer deadline(bound, Qt::PreciseTimer);
    // What would stop call() before sending stops the whole batch, before
    // any of it is sent.
    const auto refuseAll = [&](automation::Failure kind, const QString& why) {
        for (const Command& command : commands)
            results.emplace_back(logFailure(command.method, 0, sessionId, kind, why));
        return results;
    };
    if (!connected_)
        return refuseAll(automation::Failure::Disconnected,
                         QStringLiteral("the connection is closed"));
    if (automation::isWaiting())
        return refuseAll(automation::Failure::Reentered,
                         QStringLiteral("made while another call waits"));
    const auto owed = busy_.value(sessionId).owed();
    if (owed && std::any_of(commands.begin(), commands.end(), [](const Command& command) {
            return runsOnPageThread(command.method);
        }))
        return refuseAll(
            automation::Failure::TimedOut,
            QStringLiteral("at once: the page has not answered call %1 since it timed out")
                .arg(*owed));

    std::vector<qint64> ahead;
    for (std::size_t n = 0; n + 1 < commands.size(); ++n) {
        ahead.push_back(sendCommand(commands[n].method, commands[n].params, sessionId));
        // An empty slot means a reply is awaited. A filled one is never empty, since a reply
        // starts with a brace and the drop marker is a word.
        keptReplies_.insert(ahead.back(), {});
    }
    const auto alive = alive_;
    automation::Result<QJsonObject> last =
        call(commands.back().method, commands.back().params, sessionId,
             std::max(1, automation::remainingMs(deadline)));
    const auto allKept = [&] {
        return std::all_of(ahead.begin(), ahead.end(),
                           [&](qint64 id) { return !keptReplies_.value(id).isEmpty(); });
    };
    if (*alive && connected_ && !allKept())
        waitUntil(allKept, std::max(1, automation::remainingMs(deadline)));
    if (!*alive) {
        // Destroyed during the wait (by a handler): nothing of it is left
        // to read.
        for (std::size_t n = 0; n < ahead.size(); ++n)
            results.emplace_back(logFailure(commands[n].method, ahead[n], sessionId,
                                            automation::Failure::Disconnected,
                                            QStringLiteral("the connection was destroyed")));
        results.push_back(std::move(last));
        return results;
    }
    for (std::size_t n = 0; n < ahead.size(); ++n) {
        const qint64 id = ahead[n];
        const QString& method = commands[n].method;
        // take() removes the slot, so a reply that comes after this is no longer kept and, once
        // abandoned, is handled as late.
        const QByteArray message = keptReplies_.take(id);
        if (message.isEmpty()) {
            // Unanswered: a reply that comes later is a late one.
            abandon(id, sessionId);
            results.emplace_back(
                connected_ ? logFailure(method, id, sessionId, automation::Failure::TimedOut,
                                        QStringLiteral("no reply within %1 ms").arg(bound))
                           : logFailure(method, id, sessionId, automation::Failure::Disconnected,
                                        QStringLiteral("closed while waiting")));
            continue;
        }
        if (message == kDroppedReply) {
            results.emplace_back(logFailure(
                method, id, sessionId, automation::Failure::BadReply,
                QStringLiteral("its reply was over the message size limit and dropped")));
            continue;
        }
        results.emplace_back(
            resultOf(QJsonDocument::fromJson(message).object(), method, id, sessionId));
    }
    results.push_back(std::move(last));
    return results;
}

// Nothing waits for the reply. It arrives with no pending call or kept slot, and takeLateReply
// logs it as unread.
void CdpConnection::post(const QString& method, const QJsonObject& params,
                         const QString& sessionId) {
    if (!connected_) {
        qCDebug(protocolLog) << method << "not posted: the connection is closed";
        return;
    }
    sendCommand(method, params, sessionId);
}

// Follows the same refusal rules as call() but gives only true or false, logging why a wait
// failed. done is checked first, so a condition already met succeeds even on a closed connection.
bool CdpConnection::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    if (!connected_) {
        qCInfo(protocolLog) << "wait failed: Disconnected (the connection is closed)";
        return false;
    }
    if (automation::isWaiting()) {
        qCInfo(protocolLog) << "wait failed: Reentered (asked for while another call waits)";
        return false;
    }
    const auto alive = alive_;
    const int bound = timeoutMs < 0 ? defaultTimeoutMs_ : timeoutMs;
    automation::waitNested([&] { return !*alive || !connected_ || done(); }, bound);
    if (!*alive) return false;
    if (done()) return true;
    if (!connected_)
        qCInfo(protocolLog) << "wait failed: Disconnected (closed while waiting)";
    else if (automation::lastWaitEnd() == automation::WaitEnd::Quitting)
        qCInfo(protocolLog) << "wait failed: TimedOut (the application is quitting)";
    else
        qCInfo(protocolLog) << "wait failed: TimedOut (not done within" << bound << "ms)";
    return false;
}

// Handles count up from nextHandle_ and are never reused. Removing an unknown handle does nothing.
int CdpConnection::addEventHandler(EventHandler handler) {
    const int handle = nextHandle_++;
    handlers_.emplace_back(handle, std::move(handler));
    return handle;
}

void CdpConnection::removeEventHandler(int handle) {
    std::erase_if(handlers_, [handle](const auto& entry) { return entry.first == handle; });
}

void CdpConnection::abandon(qint64 id, const QString& sessionId) {
    abandoned_.emplace_back(id, sessionId);
    // Only the 256 most recent abandoned calls are remembered. A late reply to an older one is
    // logged as unwaited, and its objects are not released.
    if (abandoned_.size() > kAbandonedKept) abandoned_.pop_front();
}

void CdpConnection::takeReply(QJsonObject reply) {
    reply_ = std::move(reply);
    replied_ = true;
    automation::wakeWait();
}

// For example, a late reply with two "objectId" keys posts two Runtime.releaseObject commands,
// both with the session of the abandoned call.
void CdpConnection::takeLateReply(qint64 id, const QByteArray& message) {
    const auto entry = std::find_if(abandoned_.begin(), abandoned_.end(),
                                    [id](const auto& abandoned) { return abandoned.first == id; });
    if (entry == abandoned_.end()) {
        qCDebug(protocolLog) << "<-" << id << "a reply nobody waits for," << message.size()
                             << "bytes, not read";
        return;
    }
    const QString sessionId = entry->second;
    abandoned_.erase(entry);
    ++lateReplies_;
    // The page answers again.
    pageAnswered(sessionId, id);
    const QStringList objectIds = objectIdsIn(message);
    qCInfo(protocolLog) << "late reply to" << id << "(" << message.size() << "bytes ) not read;"
                        << objectIds.size() << "object(s) in it released" << sessionId;
    for (const QString& objectId : objectIds)
        post("Runtime.releaseObject", {{"objectId", objectId}}, sessionId);
}

void CdpConnection::pageAnswered(const QString& sessionId, qint64 id) {
    const auto mark = busy_.find(sessionId);
    // The mark is erased only when answered(id) says it is done, so a reply to some other id can
    // leave the session busy.
    if (mark != busy_.end() && mark->answered(id)) busy_.erase(mark);
}

// Receives the head of a message the transport dropped for its size. It may belong to the waiting
// call, to a kept slot of a batch, or to an abandoned call, checked in that order.
void CdpConnection::onDropped(const QByteArray& head) {
    const std::optional<qint64> id = leadingReplyId(head);
    if (!id) {
        qCInfo(protocolLog) << "an oversized message that is no reply was dropped";
        return;
    }
    // The waiting call fails as BadReply now rather than waiting out its bound for a reply that
    // will never be read.
    if (pendingId_ != 0 && *id == pendingId_ && !replied_ && !pendingFailure_) {
        pendingFailure_ = automation::Failure::BadReply;
        pendingWhy_ = QStringLiteral("its reply was over the message size limit and dropped");
        automation::wakeWait();
        return;
    }
    if (const auto kept = keptReplies_.find(*id); kept != keptReplies_.end() && kept->isEmpty()) {
        *kept = QByteArray(kDroppedReply);
        automation::wakeWait();
        return;
    }
    // A late reply: the page answered, but the objects in it cannot be known.
    const auto entry = std::find_if(abandoned_.begin(), abandoned_.end(),
                                    [&](const auto& abandoned) { return abandoned.first == *id; });
    if (entry == abandoned_.end()) return;
    pageAnswered(entry->second, *id);
    qCInfo(protocolLog) << "late reply to" << *id << "dropped for its size" << entry->second;
    abandoned_.erase(entry);
}

// The leading id is read before parsing, so a large reply that nobody will read is never parsed.
// Kept slots come first, then late replies, then replies too late to read, and only then a full
// parse.
void CdpConnection::onMessage(const QByteArray& message) {
    const std::optional<qint64> leadingId = leadingReplyId(message);
    if (leadingId) {
        const auto kept = keptReplies_.find(*leadingId);
        if (kept != keptReplies_.end() && kept->isEmpty()) {
            qCDebug(protocolLog) << "<-" << *leadingId << message.size() << "bytes, kept";
            *kept = message;
            automation::wakeWait();
            return;
        }
    }
    // True only while call() waits with no reply or failure recorded yet.
    const bool forPending = pendingId_ != 0 && !replied_ && !pendingFailure_;
    if (leadingId && (!forPending || *leadingId != pendingId_)) {
        takeLateReply(*leadingId, message);
        return;
    }
    // For example, with 30 ms left and a 1 MiB reply, which takes about 42 ms to read, the call
    // times out instead of parsing it.
    if (forPending && leadingId &&
        (pendingDeadline_.hasExpired() ||
         pendingDeadline_.remainingTimeNSecs() < readingTimeNs(message))) {
        // It came too late to be read within the bound (or after it, before
        // the wait noticed): the call has timed out, and reading the reply
        // now would only make it later.
        pendingFailure_ = automation::Failure::TimedOut;
        pendingWhy_ = QStringLiteral("the reply came too late to be read within the bound");
        // Abandoned first so that takeLateReply finds the id and releases the reply's objects.
        abandon(*leadingId, pendingSession_);
        takeLateReply(*leadingId, message);
        automation::wakeWait();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        ++malformed_;
        qCInfo(protocolLog) << "malformed message ignored:" << error.errorString()
                            << message.left(64);
        return;
    }
    QJsonObject object = document.object();
    const QJsonValue idValue = object.value("id");
    // A reply whose id is not the first key reaches here after parsing and is routed the same way
    // as above.
    if (!idValue.isUndefined()) {
        const std::optional<qint64> id = commandId(idValue);
        if (!id) {
            ++malformed_;
            qCInfo(protocolLog) << "message with a malformed id ignored:" << message.left(64);
            return;
        }
        if (forPending && *id == pendingId_) {
            qCDebug(protocolLog) << "<-" << *id << message.size() << "bytes";
            takeReply(std::move(object));
        } else if (const auto kept = keptReplies_.find(*id);
                   kept != keptReplies_.end() && kept->isEmpty()) {
            *kept = message;
            automation::wakeWait();
        } else {
            takeLateReply(*id, message);
        }
        return;
    }
    const QJsonValue method = object.value("method");
    if (!method.isString()) {
        ++malformed_;
        qCInfo(protocolLog) << "message with neither id nor method ignored:" << message.left(64);
        return;
    }
    const QString sessionId = object.value("sessionId").toString();
    const QJsonObject params = object.value("params").toObject();
    qCDebug(protocolLog) << "<-" << method.toString() << sessionId;
    onEvent(method.toString(), params, sessionId);
    // The copy lets a handler add or remove handlers during the loop. alive_ stops the loop if a
    // handler destroyed the connection.
    const auto handlers = handlers_;  // a handler may remove itself
    const auto alive = alive_;
    for (const auto& [handle, handler] : handlers) {
        handler(method.toString(), params, sessionId);
        if (!*alive) return;
    }
    // Wakes the nested wait after every event, so conditions given to waitUntil that depend on
    // events are re-checked.
    automation::wakeWait();
}

void CdpConnection::onEvent(const QString& method, const QJsonObject& params,
                            const QString& sessionId) {
    // A page whose busy script is gone for good: a new document committed in
    // its main frame, its renderer crashed or the session went away.
    QString recovered;
    // A frame without parentId is the main frame. For Target.detachedFromTarget, the detached
    // session is the one in params, not the message's own.
    if (method == QLatin1String("Page.frameNavigated") &&
        !params.value("frame").toObject().contains("parentId"))
        recovered = sessionId;
    else if (method == QLatin1String("Inspector.targetCrashed"))
        recovered = sessionId;
    else if (method == QLatin1String("Target.detachedFromTarget"))
        recovered = params.value("sessionId").toString();
    else
        return;
    // take() removes the mark in every case; the line is logged only when newDocument() reports
    // true.
    if (busy_.take(recovered).newDocument())
        qCInfo(protocolLog) << method << "- the page is no longer taken to be busy" << recovered;
}

}  // namespace cdp
