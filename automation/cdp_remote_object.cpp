/*
 * Implements a remote object that lives in a page reached over a DevTools protocol session and is
 * identified there by an object id. Every operation becomes Runtime.callFunctionOn on that id with
 * one of the binder's call-site functions. callRaw() converts the member arguments, sends the
 * call, and installs the binder once when the page reports it missing. callBinder() maps the
 * protocol result onto the kind the caller asked for and wraps any returned object id in a new
 * CdpRemoteObject on the same session. Destruction releases the id in the page, and a process-wide
 * counter follows how many objects are alive.
 */
#include "automation/cdp_remote_object.h"

#include <QJsonObject>
#include <atomic>
#include <cmath>

#include "automation/automation_value.h"
#include "automation/binder.h"
#include "automation/cdp_session.h"

namespace automation {

namespace {

// Incremented by the constructor and decremented by the destructor, so liveCount() reports objects
// not yet destroyed.
std::atomic<long> liveObjects{0};

QJsonObject numberArgument(double number) {
    // JSON has no NaN, infinities or negative zero; the protocol spells them.
    if (std::isnan(number)) return {{"unserializableValue", "NaN"}};
    if (std::isinf(number)) return {{"unserializableValue", number > 0 ? "Infinity" : "-Infinity"}};
    if (number == 0 && std::signbit(number)) return {{"unserializableValue", "-0"}};
    return {{"value", number}};
}

QString textFromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The protocol form of one argument; nothing when an object argument cannot
// travel to this page (empty, or of another model or page).
std::optional<QJsonObject> toCallArgument(const Argument& argument, const CdpSession& session) {
    // An object may only be passed by id to the session that made it. An empty holder has no
    // CdpRemoteObject behind it and goes as null. A holder of another kind, or one from another
    // session, gives nothing, which callRaw() turns into Failure::Threw.
    auto objectArgument = [&](const AutomationObject& object) -> std::optional<QJsonObject> {
        const auto* remote = dynamic_cast<const CdpRemoteObject*>(object.remote().get());
        if (!remote) {
            if (object.isEmpty()) return QJsonObject{{"value", QJsonValue::Null}};
            return std::nullopt;
        }
        if (remote->session().get() != &session) return std::nullopt;
        return QJsonObject{{"objectId", remote->objectId()}};
    };
    // A named visitor holding the object lambda by reference, so object arguments and objects
    // inside values share one conversion; std::visit picks the overload for the argument's
    // alternative.
    struct Visitor {
        decltype(objectArgument)& forObject;
        std::optional<QJsonObject> operator()(const std::string& text) const {
            return QJsonObject{{"value", textFromUtf8(text)}};
        }
        // Whole numbers are always finite, so they never need an unserializable spelling.
        std::optional<QJsonObject> operator()(std::int32_t number) const {
            return QJsonObject{{"value", number}};
        }
        std::optional<QJsonObject> operator()(double number) const {
            return numberArgument(number);
        }
        std::optional<QJsonObject> operator()(
            std::reference_wrapper<const AutomationObject> object) const {
            return forObject(object.get());
        }
        std::optional<QJsonObject> operator()(std::reference_wrapper<AutomationValue> value) const {
            const AutomationValue::Storage& storage = value.get().storage();
            if (std::holds_alternative<std::monostate>(storage)) return QJsonObject{};  // undefined
            if (std::holds_alternative<AutomationValue::Null>(storage))
                return QJsonObject{{"value", QJsonValue::Null}};
            if (const bool* truth = std::get_if<bool>(&storage))
                return QJsonObject{{"value", *truth}};
            if (const double* number = std::get_if<double>(&storage))
                return numberArgument(*number);
            if (const auto* text = std::get_if<std::string>(&storage))
                return QJsonObject{{"value", textFromUtf8(*text)}};
            return forObject(std::get<AutomationObject>(storage));
        }
    };
    return std::visit(Visitor{objectArgument}, argument);
}

std::string utf8UpToNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return (nul < 0 ? text : text.left(nul)).toStdString();
}

// Reads a finite number from "value" or a spelled special from "unserializableValue". Example:
// {"unserializableValue": "-0"} gives -0.0. An unrecognised or missing spelling gives nothing,
// which callers turn into BadReply.
std::optional<double> numberOf(const QJsonObject& result) {
    const QJsonValue value = result.value("value");
    if (value.isDouble()) return value.toDouble();
    const QString special = result.value("unserializableValue").toString();
    if (special == QLatin1String("Infinity")) return HUGE_VAL;
    if (special == QLatin1String("-Infinity")) return -HUGE_VAL;
    if (special == QLatin1String("-0")) return -0.0;
    return std::nullopt;
}

}  // namespace

CdpRemoteObject::CdpRemoteObject(std::shared_ptr<CdpSession> session, QString objectId)
    : session_(std::move(session)), objectId_(std::move(objectId)) {
    ++liveObjects;
}

CdpRemoteObject::~CdpRemoteObject() {
    --liveObjects;
    // Nothing is sent without a session, and the outcome of post() is not examined here.
    if (session_) session_->post("Runtime.releaseObject", {{"objectId", objectId_}});
}

long CdpRemoteObject::liveCount() { return liveObjects.load(); }

std::variant<AutomationValue, Failure> CdpRemoteObject::invoke(const Invocation& invocation) {
    // Head values bind to the call site's n, k and w parameters: the member name, one letter per
    // member kind, and the wanted-result letter. The member arguments appended later land in its
    // rest parameter a.
    const QJsonArray head{
        QJsonObject{{"value",
                     QString::fromUtf8(invocation.name.data(), qsizetype(invocation.name.size()))}},
        QJsonObject{{"value", binder::kindLetters(invocation.kinds)}},
        QJsonObject{{"value", binder::wantedLetter(invocation.wanted)}}};
    return callBinder(binder::callFunction(), head, invocation.arguments, invocation.wanted);
}

std::variant<AutomationValue, Failure> CdpRemoteObject::runFunction(std::string_view source,
                                                                    const Arguments& arguments,
                                                                    ResultKind wanted) {
    // The run call site has no n parameter, so the empty string binds to k and the wanted letter
    // to w. The source itself is embedded in the declaration as the callee.
    const QJsonArray head{QJsonObject{{"value", QString()}},
                          QJsonObject{{"value", binder::wantedLetter(wanted)}}};
    const QString declaration =
        binder::runFunction(QString::fromUtf8(source.data(), qsizetype(source.size())));
    return callBinder(declaration, head, arguments, wanted);
}

std::variant<TextBatchResult, Failure> CdpRemoteObject::readTexts(const TextBatch& batch) {
    // Negative bounds are refused before anything is sent.
    if (batch.count < 0 || batch.first < 0) return Failure::Threw;
    QJsonArray gateValues;
    for (std::string_view value : batch.gateValues) {
        gateValues.append(QString::fromUtf8(value.data(), qsizetype(value.size())));
    }
    // Seven head values for callFunction(): the name as n, "B" as k, "a" as w, and then first,
    // count, the gate name and the gate values, which the call site gathers into a.
    const QJsonArray head{
        QJsonObject{{"value", QString::fromUtf8(batch.name.data(), qsizetype(batch.name.size()))}},
        QJsonObject{{"value", QStringLiteral("B")}},
        QJsonObject{{"value", QStringLiteral("a")}},
        QJsonObject{{"value", batch.first}},
        QJsonObject{{"value", batch.count}},
        QJsonObject{
            {"value", QString::fromUtf8(batch.gateName.data(), qsizetype(batch.gateName.size()))}},
        QJsonObject{{"value", gateValues}}};
    // Asked by value, so the whole array arrives as JSON in the result rather than as an object
    // id.
    auto reply = callRaw(binder::callFunction(), head, {}, true);
    if (const auto* failure = std::get_if<Failure>(&reply)) return *failure;

    // [visited, position, text, position, text, ...], positions rising
    // within the asked range.
    const QJsonArray answer = std::get<QJsonObject>(reply).value("value").toArray();
    // A count followed by pairs always has an odd length. Example: [2, 5, "x"] means two positions
    // visited and one text kept at position 5.
    if (answer.isEmpty() || answer.size() % 2 != 1 || !answer.at(0).isDouble())
        return Failure::BadReply;
    const double visited = answer.at(0).toDouble();
    // visited must be a whole number from 0 to batch.count; the negated form of the test also
    // rejects NaN.
    if (!(visited >= 0 && visited <= batch.count) || visited != std::trunc(visited))
        return Failure::BadReply;
    TextBatchResult texts;
    texts.visited = static_cast<std::int32_t>(visited);
    const qsizetype kept = answer.size() / 2;
    texts.positions.reserve(std::size_t(kept));
    texts.texts.reserve(std::size_t(kept));
    // Both bounds are 64-bit so that first plus visited cannot overflow. Each position must be
    // whole and lie strictly between previous and end: with first 10 and visited 3, positions must
    // rise within 10 to 12.
    std::int64_t previous = std::int64_t{batch.first} - 1;
    const std::int64_t end = std::int64_t{batch.first} + texts.visited;
    for (qsizetype i = 1; i < answer.size(); i += 2) {
        const QJsonValue position = answer.at(i);
        const QJsonValue text = answer.at(i + 1);
        if (!position.isDouble() || !text.isString()) return Failure::BadReply;
        const double at = position.toDouble();
        if (!(at > double(previous) && at < double(end)) || at != std::trunc(at))
            return Failure::BadReply;
        previous = static_cast<std::int64_t>(at);
        texts.positions.push_back(static_cast<std::int32_t>(at));
        // Texts are cut at their first NUL, like other text results.
        texts.texts.push_back(utf8UpToNul(text.toString()));
    }
    return texts;
}

std::variant<AutomationValue, Failure> CdpRemoteObject::keptCandidate(std::int32_t index) {
    // Same call site as invoke(): an empty name as n, "P" as k, the object letter as w, and the
    // index in the rest arguments; the answer is read as an object.
    const QJsonArray head{QJsonObject{{"value", QString()}},
                          QJsonObject{{"value", QStringLiteral("P")}},
                          QJsonObject{{"value", binder::wantedLetter(ResultKind::Object)}},
                          QJsonObject{{"value", index}}};
    return callBinder(binder::callFunction(), head, {}, ResultKind::Object);
}

// Runs the binder's install function against this object's document with the key as its argument.
// A protocol failure or a thrown exception both count as not installed.
bool CdpRemoteObject::installBinder() {
    const CdpResult installed =
        session_->call("Runtime.callFunctionOn",
                       {{"objectId", objectId_},
                        {"functionDeclaration", binder::installFunction()},
                        {"arguments", QJsonArray{QJsonObject{{"value", binder::key()}}}},
                        {"silent", true}},
                       timeoutMs_);
    const auto* result = std::get_if<QJsonObject>(&installed);
    return result && !result->contains("exceptionDetails");
}

std::variant<QJsonObject, Failure> CdpRemoteObject::callRaw(const QString& declaration,
                                                            QJsonArray arguments,
                                                            const Arguments& memberArguments,
                                                            bool byValue) {
    // One argument that cannot travel fails the whole call before anything is sent.
    for (const Argument& argument : memberArguments) {
        std::optional<QJsonObject> converted = toCallArgument(argument, *session_);
        if (!converted) return Failure::Threw;
        arguments.append(*converted);
    }
    QJsonObject params{{"objectId", objectId_},
                       {"functionDeclaration", declaration},
                       {"arguments", arguments},
                       {"silent", true}};
    // Without returnByValue, an object result comes back as an objectId, which callBinder() wraps.
    if (byValue) params.insert("returnByValue", true);
    CdpResult reply = session_->call("Runtime.callFunctionOn", params, timeoutMs_);
    // At most two sends: attempt 0 may install the binder and send again, and attempt 1 ends
    // either by break or by a failure.
    for (int attempt = 0;; ++attempt) {
        // The connection logged the reason; the caller needs the kind.
        if (const auto* failure = std::get_if<Status>(&reply))
            return failure->kind().value_or(Failure::BadReply);
        const QJsonObject& result = std::get<QJsonObject>(reply);
        const QJsonValue exception = result.value("exceptionDetails");
        if (exception.isUndefined()) break;
        const QString thrown =
            exception.toObject().value("exception").toObject().value("value").toString();
        // A thrown "NotBound" is passed on as its own failure and is never retried.
        if (thrown == QLatin1String("NotBound")) return Failure::NotBound;
        // A document created before the binder was registered for new
        // documents has none: install it there once and call again.
        if (thrown != QLatin1String("Unbound") || attempt > 0 || !installBinder())
            return Failure::Threw;
        reply = session_->call("Runtime.callFunctionOn", params, timeoutMs_);
    }
    // Only the "result" remote object is returned; callers read its type, value and objectId from
    // it.
    return std::get<QJsonObject>(reply).value("result").toObject();
}

std::variant<AutomationValue, Failure> CdpRemoteObject::callBinder(const QString& declaration,
                                                                   QJsonArray arguments,
                                                                   const Arguments& memberArguments,
                                                                   ResultKind wanted) {
    auto reply = callRaw(declaration, std::move(arguments), memberArguments, false);
    if (const auto* failure = std::get_if<Failure>(&reply)) return *failure;
    const QJsonObject& result = std::get<QJsonObject>(reply);
    // objectId is present only when the page kept an object for the answer. The lambda wraps it in
    // a new object on this session, whose destructor later releases it in the page.
    const QString type = result.value("type").toString();
    const QString objectId = result.value("objectId").toString();
    auto newObject = [&] {
        return objectId.isEmpty()
                   ? AutomationObject()
                   : AutomationObject(std::make_shared<CdpRemoteObject>(session_, objectId));
    };
    switch (wanted) {
        case ResultKind::None:
            return AutomationValue();
        case ResultKind::Text:
            // Example: a returned 5 has type "number", so a request for text gives BadReply.
            if (type != QLatin1String("string")) return Failure::BadReply;
            return AutomationValue(utf8UpToNul(result.value("value").toString()));
        case ResultKind::Number:
            if (const auto number = numberOf(result)) return AutomationValue(*number);
            return Failure::BadReply;
        case ResultKind::Boolean:
            if (type != QLatin1String("boolean")) return Failure::BadReply;
            return AutomationValue(result.value("value").toBool());
        case ResultKind::Object:
            // Any result is accepted here: with no objectId, as for null or a primitive, the
            // caller gets an empty holder.
            return AutomationValue(newObject());
        case ResultKind::Value:
            if (type == QLatin1String("undefined")) return AutomationValue();
            if (type == QLatin1String("boolean"))
                return AutomationValue(result.value("value").toBool());
            if (type == QLatin1String("string"))
                return AutomationValue(result.value("value").toString().toStdString());
            if (type == QLatin1String("number")) {
                if (const auto number = numberOf(result)) return AutomationValue(*number);
                return Failure::BadReply;
            }
            // Any result that carries an objectId becomes an object; an "object" type without one
            // is taken as null.
            if (!objectId.isEmpty()) return AutomationValue(newObject());
            if (type == QLatin1String("object")) return AutomationValue(AutomationValue::Null{});
            return Failure::BadReply;
    }
    return Failure::BadReply;
}

}  // namespace automation
