/*
 * Makes late-bound calls on an AutomationObject by member name. Each public function picks the
 * member kinds to try and the result kind it wants, and run logs the attempt and hands it to the
 * object's remote invoke. FailureScope keeps a per-thread record so that, inside an operation, the
 * first fatal failure stops every later call, which then returns that failure without being tried.
 * The Checked functions return a Result that keeps the failure and treats a wrong result type as a
 * bad reply; the others fall back to an empty or zero value.
 */
#include "automation/late_bound.h"

#include <QLoggingCategory>
#include <QStringList>
#include <array>

namespace automation {

// Why a late-bound call came back empty. Silent by default, like the
// protocol category: QT_LOGGING_RULES="pageautomation.binding.info=true" shows
// each failed call with its kind and reason, and each call for an object that
// gave none (the usual first step of an operation on a missing element).
Q_LOGGING_CATEGORY(bindingLog, "pageautomation.binding", QtWarningMsg)

namespace {

// The member kinds each operation tries, in order.
constexpr std::array kReadKinds{MemberKind::PropertyGet, MemberKind::Method};
// A call looks for a method first, then for any property of that name.
constexpr std::array kCallKinds{MemberKind::Method, MemberKind::PropertyGet,
                                MemberKind::PropertyPut, MemberKind::PropertyPutRef};
constexpr std::array kWriteKinds{MemberKind::PropertyPut, MemberKind::PropertyPutRef,
                                 MemberKind::Method};

// Getter only, for readProperty: unlike with the read kinds, a method of that name is never
// called.
constexpr std::array kPropertyKinds{MemberKind::PropertyGet};

// Shared by every call that takes no arguments.
const Arguments kNoArguments;

struct ScopeState {
    // The number of FailureScopes open on this thread; 0 means no operation is running and run
    // records nothing.
    int depth = 0;
    // The first fatal failure inside the outermost open scope.
    std::optional<Failure> fatal;
};

// Per thread, so operations on different threads neither see nor clear each other's failures.
thread_local ScopeState scope;

// What a failure of a late-bound call means, for the log.
QString reason(Failure failure) {
    switch (failure) {
        case Failure::EmptyObject:
            return QStringLiteral("called on an empty holder (an earlier call found nothing)");
        case Failure::NotBound:
            return QStringLiteral("the object has no member of that name and kind");
        case Failure::Threw:
            return QStringLiteral("the member threw, or its value did not convert");
        case Failure::Disconnected:
            return QStringLiteral("the browser is gone or the object's document died");
        case Failure::TimedOut:
            return QStringLiteral("no answer within the call's bound");
        case Failure::Reentered:
            return QStringLiteral("made while another call was waiting");
        case Failure::BadReply:
            return QStringLiteral("the answer could not be read");
        // Other kinds are logged with an empty reason.
        default:
            return {};
    }
}

// The call as a log shows it: the member's name and its text or number
// arguments ("getElementById(\"user\")"); objects show as "object".
QString callText(std::string_view name, const Arguments& arguments) {
    // Example: getElementById with the text "user" and the number 2 shows as
    // getElementById("user", 2); with no arguments, just the name is shown.
    QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (arguments.empty()) return text;
    QStringList shown;
    for (const Argument& argument : arguments) {
        if (const auto* string = std::get_if<std::string>(&argument))
            shown << QLatin1Char('"') + QString::fromStdString(*string) + QLatin1Char('"');
        else if (const auto* integer = std::get_if<std::int32_t>(&argument))
            shown << QString::number(*integer);
        else if (const auto* number = std::get_if<double>(&argument))
            shown << QString::number(*number);
        else
            shown << QStringLiteral("object");
    }
    return text + QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

Result<AutomationValue> run(const AutomationObject& object, std::string_view name,
                            std::span<const MemberKind> kinds, const Arguments& arguments,
                            ResultKind wanted) {
    // An empty holder is logged and returned without invoking anything, and it does not enter the
    // scope's record.
    if (object.isEmpty()) {
        qCInfo(bindingLog).noquote()
            << callText(name, arguments)
            << "failed:" << Status(Failure::EmptyObject, reason(Failure::EmptyObject)).toString();
        return Failure::EmptyObject;
    }
    // Once an operation has had a fatal failure, later calls return it without being tried.
    if (scope.fatal) {
        qCInfo(bindingLog).noquote()
            << callText(name, arguments) << "not tried:"
            << Status(*scope.fatal, QStringLiteral("an earlier call of the operation failed so"))
                   .toString();
        return *scope.fatal;
    }
    auto outcome = object.remote()->invoke(Invocation{name, kinds, arguments, wanted});
    if (const auto failure = outcome.failure()) {
        // Only kinds that isFatal accepts are recorded, and only inside a scope. Since the check
        // above has already returned when a failure is set, the first such failure is the one
        // kept.
        if (scope.depth > 0 && isFatal(*failure)) scope.fatal = *failure;
        qCInfo(bindingLog).noquote() << callText(name, arguments)
                                     << "failed:" << Status(*failure, reason(*failure)).toString();
    } else if (wanted == ResultKind::Object && bindingLog().isInfoEnabled()) {
        const auto& storage = std::get<AutomationValue>(outcome).storage();
        const auto* result = std::get_if<AutomationObject>(&storage);
        if (!result || result->isEmpty())
            qCInfo(bindingLog).noquote()
                << callText(name, arguments) << "gave no object (null, or not an object)";
    }
    return outcome;
}

template <typename T>
Result<T> checked(Result<AutomationValue>&& outcome) {
    if (const auto failure = outcome.failure()) return *failure;
    const auto& storage = std::get<AutomationValue>(outcome).storage();
    // The storage is const, so an object comes out as a duplicate.
    if constexpr (std::is_same_v<T, AutomationObject>) {
        if (const auto* object = std::get_if<AutomationObject>(&storage))
            return object->duplicate();
        // null and primitives give an empty holder, as for callForObject.
        return AutomationObject();
    } else {
        if (const auto* result = std::get_if<T>(&storage)) return *result;
        // Example: readNumberChecked on a member that gave text returns Failure::BadReply.
        return Failure::BadReply;
    }
}

template <typename T>
T take(Result<AutomationValue>&& outcome, T fallback) {
    auto* value = std::get_if<AutomationValue>(&outcome);
    // Any failure gives the fallback: readNumber of a missing member gives 0.0, and readText an
    // empty string.
    if (!value) return fallback;
    // The storage is const; objects are moved out through a duplicate.
    if constexpr (std::is_same_v<T, AutomationObject>) {
        if (const auto* object = std::get_if<AutomationObject>(&value->storage()))
            return object->duplicate();
        return fallback;
    } else {
        if (const auto* result = std::get_if<T>(&value->storage())) return *result;
        return fallback;
    }
}

}  // namespace

// Only the outermost scope clears a leftover record, so nested scopes inside one operation share
// it.
FailureScope::FailureScope() : outermost_(scope.depth == 0) {
    if (outermost_) scope.fatal.reset();
    ++scope.depth;
}

FailureScope::~FailureScope() {
    --scope.depth;
    // Cleared on leaving the outermost scope, so the next operation starts without a failure.
    if (outermost_) scope.fatal.reset();
}

std::optional<Failure> FailureScope::current() { return scope.fatal; }

void FailureScope::note(Failure failure) {
    // Records a failure seen outside run, under the same rules as run, and keeps an earlier one if
    // set.
    if (scope.depth > 0 && isFatal(failure) && !scope.fatal) scope.fatal = failure;
}

AutomationValue readProperty(const AutomationObject& object, std::string_view name) {
    auto outcome = run(object, name, kPropertyKinds, kNoArguments, ResultKind::Value);
    if (auto* value = std::get_if<AutomationValue>(&outcome)) return std::move(*value);
    return {};
}

Result<std::string> readTextChecked(const AutomationObject& object, std::string_view name) {
    return checked<std::string>(run(object, name, kReadKinds, kNoArguments, ResultKind::Text));
}

Result<double> readNumberChecked(const AutomationObject& object, std::string_view name) {
    return checked<double>(run(object, name, kReadKinds, kNoArguments, ResultKind::Number));
}

Result<AutomationObject> callForObjectChecked(const AutomationObject& object, std::string_view name,
                                              const Arguments& arguments) {
    return checked<AutomationObject>(run(object, name, kCallKinds, arguments, ResultKind::Object));
}

std::string readText(const AutomationObject& object, std::string_view name) {
    return take<std::string>(run(object, name, kReadKinds, kNoArguments, ResultKind::Text), {});
}

std::string readText(const AutomationObject& object, std::string_view name,
                     std::string_view argument) {
    const Arguments arguments{std::string(argument)};
    return take<std::string>(run(object, name, kReadKinds, arguments, ResultKind::Text), {});
}

double readNumber(const AutomationObject& object, std::string_view name) {
    return take<double>(run(object, name, kReadKinds, kNoArguments, ResultKind::Number), 0.0);
}

AutomationObject readObject(const AutomationObject& object, std::string_view name) {
    return take<AutomationObject>(run(object, name, kReadKinds, kNoArguments, ResultKind::Object),
                                  {});
}

AutomationObject readObject(const AutomationObject& object, std::string_view name,
                            double argument) {
    const Arguments arguments{argument};
    return take<AutomationObject>(run(object, name, kReadKinds, arguments, ResultKind::Object), {});
}

AutomationValue readValue(const AutomationObject& object, std::string_view name) {
    // Like readProperty, but a method of that name may also answer.
    auto outcome = run(object, name, kReadKinds, kNoArguments, ResultKind::Value);
    if (auto* value = std::get_if<AutomationValue>(&outcome)) return std::move(*value);
    return {};
}

void callMethod(const AutomationObject& object, std::string_view name, const Arguments& arguments) {
    // The result is discarded; a failure is only logged, and inside a scope a fatal one is still
    // recorded.
    run(object, name, kCallKinds, arguments, ResultKind::None);
}

bool callForBool(const AutomationObject& object, std::string_view name,
                 const Arguments& arguments) {
    // False also when the call failed or gave no boolean.
    return take<bool>(run(object, name, kCallKinds, arguments, ResultKind::Boolean), false);
}

AutomationObject callForObject(const AutomationObject& object, std::string_view name,
                               const Arguments& arguments) {
    return take<AutomationObject>(run(object, name, kCallKinds, arguments, ResultKind::Object), {});
}

bool writeProperty(const AutomationObject& object, std::string_view name, const Argument& value) {
    const Arguments arguments{value};
    // True when the call gave no failure, whatever it returned.
    return std::holds_alternative<AutomationValue>(
        run(object, name, kWriteKinds, arguments, ResultKind::None));
}

}  // namespace automation
