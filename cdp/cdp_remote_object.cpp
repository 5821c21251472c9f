/*
 * Wraps one protocol object id held in a CdpSession and runs the binder's functions on it through
 * Runtime.callFunctionOn. invoke, runFunction and keptCandidate build a head of leading arguments
 * and hand it to callBinder. callBinder goes through callRaw, which appends the member arguments
 * via CallArgumentWriter, calls the session and retries once after installBinder when the document
 * answers "Unbound". callBinder then maps the protocol result to a binder Reply. readTexts instead
 * asks for the reply by value and checks the returned array's shape and ranges itself. Every
 * wrapper posts Runtime.releaseObject for its id when destroyed.
 */
#include "cdp/cdp_remote_object.h"

#include <QJsonObject>
#include <atomic>
#include <cmath>
#include <limits>

#include "automation/automation_value.h"
#include "automation/binder.h"
#include "automation/binder_wire.h"
#include "cdp/cdp_session.h"

namespace cdp {

namespace {

// Count of CdpRemoteObject instances alive: raised in the constructor, lowered in the destructor,
// read by liveCount().
std::atomic<long> liveObjects{0};

// The protocol form of the arguments of one call; nothing when an object
// argument cannot travel to this page (one of another model or page).
class CallArgumentWriter : public automation::binder::ArgumentWriter {
public:
    // Keeps the session so object() can refuse objects that belong to any other session.
    explicit CallArgumentWriter(const CdpSession& session) : session_(session) {}

    // A protocol call argument with none of its fields set stands for undefined.
    void undefined() override { last_ = QJsonObject{}; }
    void null() override { last_ = QJsonObject{{"value", QJsonValue::Null}}; }
    void boolean(bool truth) override { last_ = QJsonObject{{"value", truth}}; }
    void number(double number) override {
        // JSON has no NaN, infinities or negative zero; the protocol spells them.
        if (const auto name = automation::binder::specialNumberName(number))
            last_ = QJsonObject{{"unserializableValue", *name}};
        else
            last_ = QJsonObject{{"value", number}};
    }
    void text(const QString& text) override { last_ = QJsonObject{{"value", text}}; }
    // Accepts only a CdpRemoteObject of this very session; a false return makes callRaw fail the
    // whole call with Failure::Threw before anything is sent.
    bool object(const automation::AutomationObject& object) override {
        const auto* remote = dynamic_cast<const CdpRemoteObject*>(object.remote().get());
        if (!remote || remote->session().get() != &session_) return false;
        last_ = QJsonObject{{"objectId", remote->objectId()}};
        return true;
    }

    // Holds only the most recently written argument, so callRaw reads it right after each
    // writeArgument.
    [[nodiscard]] const QJsonObject& last() const { return last_; }

private:
    const CdpSession& session_;
    QJsonObject last_;
};

}  // namespace

CdpRemoteObject::CdpRemoteObject(std::shared_ptr<CdpSession> session, QString objectId)
    : session_(std::move(session)), objectId_(std::move(objectId)) {
    ++liveObjects;
}

// The release is posted, never awaited; the connection's post() does nothing once disconnected, so
// destroying wrappers after a crash costs nothing.
CdpRemoteObject::~CdpRemoteObject() {
    --liveObjects;
    if (session_) session_->post("Runtime.releaseObject", {{"objectId", objectId_}});
}

long CdpRemoteObject::liveCount() { return liveObjects.load(); }

automation::Result<automation::AutomationValue> CdpRemoteObject::invoke(
    const automation::Invocation& invocation) {
    // Binder call head: member name, the letters of the argument kinds, and the wanted result
    // letter, with the member arguments following in callRaw.
    const QJsonArray head{
        QJsonObject{{"value",
                     QString::fromUtf8(invocation.name.data(), qsizetype(invocation.name.size()))}},
        QJsonObject{{"value", automation::binder::kindLetters(invocation.kinds)}},
        QJsonObject{{"value", automation::binder::wantedLetter(invocation.wanted)}}};
    return callBinder(automation::binder::callFunction(), head, invocation.arguments,
                      invocation.wanted);
}

automation::Result<automation::AutomationValue> CdpRemoteObject::runFunction(
    std::string_view source, const automation::Arguments& arguments,
    automation::ResultKind wanted) {
    // An empty name marks a run of the given source rather than a member call; there is no kinds
    // entry here, unlike invoke.
    const QJsonArray head{QJsonObject{{"value", QString()}},
                          QJsonObject{{"value", automation::binder::wantedLetter(wanted)}}};
    const QString declaration =
        automation::binder::runFunction(QString::fromUtf8(source.data(), qsizetype(source.size())));
    return callBinder(declaration, head, arguments, wanted);
}

automation::Result<automation::TextBatchResult> CdpRemoteObject::readTexts(
    const automation::TextBatch& batch) {
    // Negative ranges are refused before any round trip.
    if (batch.count < 0 || batch.first < 0) return automation::Failure::Threw;
    QJsonArray gateValues;
    for (std::string_view value : batch.gateValues) {
        gateValues.append(QString::fromUtf8(value.data(), qsizetype(value.size())));
    }
    QJsonArray head{
        QJsonObject{{"value", QString::fromUtf8(batch.name.data(), qsizetype(batch.name.size()))}},
        QJsonObject{{"value", QStringLiteral("B")}},
        QJsonObject{{"value", QStringLiteral("a")}},
        QJsonObject{{"value", batch.first}},
        QJsonObject{{"value", batch.count}},
        QJsonObject{
            {"value", QString::fromUtf8(batch.gateName.data(), qsizetype(batch.gateName.size()))}},
        QJsonObject{{"value", gateValues}}};
    // When passOver is given without a needle, an undefined slot keeps passOver at the same
    // argument position it has with a needle.
    if (batch.needle) {
        head.append(QJsonObject{
            {"value", QString::fromUtf8(batch.needle->data(), qsizetype(batch.needle->size()))}});
    } else if (batch.passOver) {
        head.append(QJsonObject{});  // no needle: undefined
    }
    if (batch.passOver) {
        if (*batch.passOver < 0) return automation::Failure::Threw;
        head.append(QJsonObject{{"value", *batch.passOver}});
    }
    // Asked by value, so the answer arrives as a plain JSON array rather than an object id.
    auto reply = callRaw(automation::binder::callFunction(), head, {}, true);
    if (const auto failure = reply.failure()) return *failure;

    // [visited, position, text, position, text, ...], positions rising
    // within the visited range (which may reach past the asked count, see
    // TextBatch); with passOver, [visited, passed over, position, text, ...].
    const QJsonArray answer = std::get<QJsonObject>(reply).value("value").toArray();
    const qsizetype headSize = batch.passOver ? 2 : 1;
    // The head has 1 entry, or 2 with passOver, and pairs follow, so the size must have the head's
    // parity. For example, [3, 0, "a", 2, "b"] has size 5, which is odd like headSize 1.
    if (answer.size() < headSize || answer.size() % 2 != headSize % 2 || !answer.at(0).isDouble())
        return automation::Failure::BadReply;
    const double visited = answer.at(0).toDouble();
    // This bounds visited so that first + visited still fits an int32. For example, with first =
    // 10, visited may be at most 2147483637.
    const double largest = double(std::numeric_limits<std::int32_t>::max()) - double(batch.first);
    if (!(visited >= 0 && visited <= largest) || visited != std::trunc(visited))
        return automation::Failure::BadReply;
    automation::TextBatchResult texts;
    texts.visited = static_cast<std::int32_t>(visited);
    if (batch.passOver) {
        // A missing or non-number entry becomes -1, which the range test below rejects.
        const double passed = answer.at(1).isDouble() ? answer.at(1).toDouble() : -1;
        if (!(passed >= 0 && passed <= visited && passed <= double(*batch.passOver)) ||
            passed != std::trunc(passed))
            return automation::Failure::BadReply;
        texts.passedOver = static_cast<std::int32_t>(passed);
    }
    // The entries after the head form position and text pairs, so half of them are kept.
    const qsizetype kept = (answer.size() - headSize) / 2;
    texts.positions.reserve(std::size_t(kept));
    texts.texts.reserve(std::size_t(kept));
    // Starting at first - 1 lets the first position equal first. Positions must rise strictly and
    // stay below first + visited; with first = 5 and visited = 3, only 5, 6 and 7 are allowed.
    std::int64_t previous = std::int64_t{batch.first} - 1;
    const std::int64_t end = std::int64_t{batch.first} + texts.visited;
    for (qsizetype i = headSize; i < answer.size(); i += 2) {
        const QJsonValue position = answer.at(i);
        const QJsonValue text = answer.at(i + 1);
        if (!position.isDouble() || !text.isString()) return automation::Failure::BadReply;
        const double at = position.toDouble();
        if (!(at > double(previous) && at < double(end)) || at != std::trunc(at))
            return automation::Failure::BadReply;
        previous = static_cast<std::int64_t>(at);
        texts.positions.push_back(static_cast<std::int32_t>(at));
        texts.texts.push_back(automation::binder::textUpToNul(text.toString()));
    }
    return texts;
}

// Same head shape as invoke, with an empty name, the letter "P" in the kinds slot and the index
// appended; the result is always asked for as an object.
automation::Result<automation::AutomationValue> CdpRemoteObject::keptCandidate(std::int32_t index) {
    const QJsonArray head{
        QJsonObject{{"value", QString()}}, QJsonObject{{"value", QStringLiteral("P")}},
        QJsonObject{{"value", automation::binder::wantedLetter(automation::ResultKind::Object)}},
        QJsonObject{{"value", index}}};
    return callBinder(automation::binder::callFunction(), head, {}, automation::ResultKind::Object);
}

// Installs the binder in the current document with the binder key as its only argument. It counts
// as success only when the call got a reply and that reply has no exceptionDetails.
bool CdpRemoteObject::installBinder() {
    const automation::Result<QJsonObject> installed = session_->call(
        "Runtime.callFunctionOn",
        {{"objectId", objectId_},
         {"functionDeclaration", automation::binder::installFunction()},
         {"arguments", QJsonArray{QJsonObject{{"value", automation::binder::key()}}}},
         {"silent", true}},
        timeoutMs_);
    const auto* result = std::get_if<QJsonObject>(&installed);
    return result && !result->contains("exceptionDetails");
}

automation::Result<QJsonObject> CdpRemoteObject::callRaw(
    const QString& declaration, QJsonArray arguments, const automation::Arguments& memberArguments,
    bool byValue) {
    CallArgumentWriter writer(*session_);
    for (const automation::Argument& argument : memberArguments) {
        if (!automation::binder::writeArgument(argument, writer)) return automation::Failure::Threw;
        arguments.append(writer.last());
    }
    QJsonObject params{{"objectId", objectId_},
                       {"functionDeclaration", declaration},
                       {"arguments", arguments},
                       {"silent", true}};
    // A by-value reply is needed only by readTexts; other callers want a remote object they can
    // wrap.
    if (byValue) params.insert("returnByValue", true);
    automation::Result<QJsonObject> reply =
        session_->call("Runtime.callFunctionOn", params, timeoutMs_);
    // At most two calls are made: attempt 0 may install the binder and call once more, and a
    // second "Unbound" fails with Failure::Threw.
    for (int attempt = 0;; ++attempt) {
        // The connection logged the reason; the caller needs the kind.
        if (const auto* failure = std::get_if<automation::Status>(&reply))
            return failure->kind().value_or(automation::Failure::BadReply);
        const QJsonObject& result = std::get<QJsonObject>(reply);
        const QJsonValue exception = result.value("exceptionDetails");
        if (exception.isUndefined()) break;
        const QString thrown =
            exception.toObject().value("exception").toObject().value("value").toString();
        if (thrown == QLatin1String("NotBound")) return automation::Failure::NotBound;
        // A document created before the binder was registered for new
        // documents has none: install it there once and call again.
        if (thrown != QLatin1String("Unbound") || attempt > 0 || !installBinder())
            return automation::Failure::Threw;
        reply = session_->call("Runtime.callFunctionOn", params, timeoutMs_);
    }
    // Only the protocol's result object is returned; any exceptionDetails were handled above.
    return std::get<QJsonObject>(reply).value("result").toObject();
}

automation::Result<automation::AutomationValue> CdpRemoteObject::callBinder(
    const QString& declaration, QJsonArray arguments, const automation::Arguments& memberArguments,
    automation::ResultKind wanted) {
    auto reply = callRaw(declaration, std::move(arguments), memberArguments, false);
    if (const auto failure = reply.failure()) return *failure;
    const QJsonObject& result = std::get<QJsonObject>(reply);
    // A protocol remote object: its type, and its value, its special number
    // or its object id.
    using automation::binder::Reply;
    Reply answer;
    const QString type = result.value("type").toString();
    const QString objectId = result.value("objectId").toString();
    // An object id wins over the type. The new wrapper shares this session and releases that id
    // when its last owner drops it.
    if (!objectId.isEmpty()) {
        answer.type = Reply::Type::Object;
        answer.object =
            automation::AutomationObject(std::make_shared<CdpRemoteObject>(session_, objectId));
    } else if (type == QLatin1String("undefined")) {
        answer.type = Reply::Type::Undefined;
    } else if (type == QLatin1String("object")) {
        answer.type = Reply::Type::Null;
    } else if (type == QLatin1String("boolean")) {
        answer.type = Reply::Type::Boolean;
        answer.boolean = result.value("value").toBool();
    } else if (type == QLatin1String("string")) {
        answer.type = Reply::Type::Text;
        answer.text = result.value("value").toString();
    } else if (type == QLatin1String("number")) {
        const QJsonValue value = result.value("value");
        // NaN, infinities and negative zero come as unserializableValue instead of value.
        const auto special =
            automation::binder::specialNumber(result.value("unserializableValue").toString());
        if (!value.isDouble() && !special) return automation::Failure::BadReply;
        answer.type = Reply::Type::Number;
        answer.number = value.isDouble() ? value.toDouble() : *special;
    } else {
        return automation::Failure::BadReply;
    }
    // decodeReply turns the raw reply into the kind the caller asked for.
    return automation::binder::decodeReply(std::move(answer), wanted);
}

}  // namespace cdp
