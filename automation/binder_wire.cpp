/*
 * Converts between the binder's backend-neutral reply and argument forms and the values callers
 * hold. decodeReply() checks the reply's type against the kind the caller asked for and fails with
 * BadReply on a mismatch. writeArgument() walks an Argument variant and hands each alternative to
 * the backend's ArgumentWriter. The text and special-number helpers are shared, so both backends
 * cut texts and name non-JSON numbers the same way.
 */
#include "automation/binder_wire.h"

#include <cmath>
#include <string>

namespace automation::binder {

namespace {

// An empty holder travels as null and always succeeds; only a real object can be refused by the
// writer.
bool writeObject(const AutomationObject& object, ArgumentWriter& writer) {
    if (object.isEmpty()) {
        writer.null();
        return true;
    }
    return writer.object(object);
}

}  // namespace

// Taken by value so that its object can be moved out; where the object is not returned, the holder
// is dropped when the function ends.
Result<AutomationValue> decodeReply(Reply reply, ResultKind wanted) {
    using Type = Reply::Type;
    switch (wanted) {
        case ResultKind::None:
            return AutomationValue();
        case ResultKind::Text:
            if (reply.type != Type::Text) return Failure::BadReply;
            return AutomationValue(textUpToNul(reply.text));
        case ResultKind::Number:
            if (reply.type != Type::Number) return Failure::BadReply;
            return AutomationValue(reply.number);
        case ResultKind::Boolean:
            if (reply.type != Type::Boolean) return Failure::BadReply;
            return AutomationValue(reply.boolean);
        case ResultKind::Object:
            if (reply.type == Type::Object) return AutomationValue(std::move(reply.object));
            // A null answer to an object request is not a failure: it gives an empty holder, so
            // callers can test for no object.
            if (reply.type == Type::Null) return AutomationValue(AutomationObject());
            return Failure::BadReply;
        // Any reply type is accepted here; only a value outside the enum reaches BadReply.
        case ResultKind::Value:
            switch (reply.type) {
                case Type::Undefined:
                    return AutomationValue();
                case Type::Null:
                    return AutomationValue(AutomationValue::Null{});
                case Type::Boolean:
                    return AutomationValue(reply.boolean);
                case Type::Number:
                    return AutomationValue(reply.number);
                case Type::Text:
                    return AutomationValue(reply.text.toStdString());
                case Type::Object:
                    return AutomationValue(std::move(reply.object));
            }
            return Failure::BadReply;
    }
    return Failure::BadReply;
}

std::string textUpToNul(const QString& text) {
    // Example: "ab\0cd" has its NUL at index 2 and gives "ab"; a text with no NUL is converted to
    // UTF-8 whole.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return (nul < 0 ? text : text.left(nul)).toStdString();
}

std::optional<double> specialNumber(const QString& name) {
    if (name == QLatin1String("NaN")) return std::nan("");
    // HUGE_VAL and its negation are the IEEE infinities, so these map back exactly to the names
    // specialNumberName() gives.
    if (name == QLatin1String("Infinity")) return HUGE_VAL;
    if (name == QLatin1String("-Infinity")) return -HUGE_VAL;
    if (name == QLatin1String("-0")) return -0.0;
    return std::nullopt;
}

std::optional<QString> specialNumberName(double number) {
    if (std::isnan(number)) return QStringLiteral("NaN");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Because 0.0 == -0.0, only the sign bit tells negative zero apart; other finite numbers have
    // no name.
    if (number == 0 && std::signbit(number)) return QStringLiteral("-0");
    return std::nullopt;
}

bool writeArgument(const Argument& argument, ArgumentWriter& writer) {
    if (const auto* text = std::get_if<std::string>(&argument)) {
        // The explicit size keeps texts with embedded NULs whole.
        writer.text(QString::fromUtf8(text->data(), qsizetype(text->size())));
        return true;
    }
    if (const auto* number = std::get_if<std::int32_t>(&argument)) {
        // Every int32 value fits a double exactly, so whole numbers lose nothing on the way.
        writer.number(*number);
        return true;
    }
    if (const auto* number = std::get_if<double>(&argument)) {
        writer.number(*number);
        return true;
    }
    if (const auto* object = std::get_if<std::reference_wrapper<const AutomationObject>>(&argument))
        return writeObject(object->get(), writer);
    // The one alternative left is a reference to an AutomationValue.
    const AutomationValue::Storage& storage =
        std::get<std::reference_wrapper<AutomationValue>>(argument).get().storage();
    if (std::holds_alternative<std::monostate>(storage)) {
        writer.undefined();
    } else if (std::holds_alternative<AutomationValue::Null>(storage)) {
        writer.null();
    } else if (const bool* truth = std::get_if<bool>(&storage)) {
        writer.boolean(*truth);
    } else if (const double* number = std::get_if<double>(&storage)) {
        writer.number(*number);
    } else if (const auto* text = std::get_if<std::string>(&storage)) {
        writer.text(QString::fromUtf8(text->data(), qsizetype(text->size())));
    } else {
        // An object held in a value follows the same rule as an object argument: an empty one
        // gives null.
        return writeObject(std::get<AutomationObject>(storage), writer);
    }
    return true;
}

}  // namespace automation::binder
