#pragma once

#include <QString>
#include <optional>
#include <string>
#include <variant>

#include "automation/automation_object.h"
#include "automation/automation_value.h"
#include "automation/remote_object.h"

// The binder's answers and arguments on their way between this process and a
// page, in one form for both backends: each backend reads its own wire form
// (a protocol reply, or the view table's small array) into a Reply, and
// decodeReply() turns it into what the caller asked for; each backend writes
// arguments through an ArgumentWriter of its own, fed by writeArgument().
// Whatever a backend carries, a caller sees the same values and failures.
namespace automation::binder {

// One answer of the binder, as it left the page.
struct Reply {
    enum class Type { Undefined, Null, Boolean, Number, Text, Object };
    Type type = Type::Undefined;
    bool boolean = false;
    double number = 0;
    QString text;
    // For Type::Object: a holder of the answered object, made by the backend.
    // Dropped unused when the caller did not ask for an object, which
    // releases the object in the page.
    AutomationObject object;
};

// The value that `wanted` asks for in `reply`, or Failure::BadReply when the
// reply is not of that kind: a text for Text (cut at its first NUL), a
// number for Number (NaN and the infinities included), a truth value for
// Boolean, an object or null (an empty holder) for Object, anything for
// Value; nothing for None.
Result<AutomationValue> decodeReply(Reply reply, ResultKind wanted);

// A text from the page as the caller gets it: UTF-8, cut at its first NUL.
std::string textUpToNul(const QString& text);

// The numbers that JSON cannot carry, by the names that both wire forms give
// them: "NaN", "Infinity", "-Infinity", "-0".
std::optional<double> specialNumber(const QString& name);
std::optional<QString> specialNumberName(double number);

// What a backend writes for each kind of argument.
class ArgumentWriter {
public:
    virtual ~ArgumentWriter() = default;
    virtual void undefined() = 0;
    virtual void null() = 0;
    virtual void boolean(bool truth) = 0;
    virtual void number(double number) = 0;
    virtual void text(const QString& text) = 0;
    // An object, never an empty holder (that travels as null). False when
    // the object cannot travel to the page (one of another page or model).
    virtual bool object(const AutomationObject& object) = 0;
};

// Writes one argument of a late-bound call: texts as UTF-8 read into
// QString, whole and double numbers as numbers, an empty object as null, a
// value as what it holds. False when the writer refused an object.
bool writeArgument(const Argument& argument, ArgumentWriter& writer);

}  // namespace automation::binder
