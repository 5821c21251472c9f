#pragma once

#include <QString>
#include <optional>

namespace automation {

// What kind of failure an operation met. The public operations turn every
// failure into the empty value of their kind; the kind (with a Status's
// detail) says why, for the callers that decide on it and for the logs.
enum class Failure {
    EmptyObject,   // the holder held nothing
    NotBound,      // no member of that name and kind
    Threw,         // the member threw, or a conversion failed
    Disconnected,  // the browser is gone or the object's document died
    TimedOut,      // no answer within the call's time bound
    Reentered,     // a call was made while another one was still waiting
    BadReply,      // the browser answered something malformed
    BadArgument,   // the caller gave something unusable (an address that is no endpoint)
    Unreachable,   // a network address did not answer or refused (a load, an endpoint)
    NotStarted,    // the browser could not be started
};

// Whether a failure means that the object's model cannot answer now: a walk
// or an operation of several calls stops at the first such failure instead
// of paying the same bound again for every step that is left.
constexpr bool isFatal(Failure failure) {
    return failure == Failure::Disconnected || failure == Failure::TimedOut ||
           failure == Failure::Reentered;
}

// The name of a failure kind, for log lines ("TimedOut", "Disconnected"...).
const char* failureName(Failure failure);

// The outcome of an operation that either succeeds or fails for a reason: a
// failure kind and a detail for people ("no reply within 10000 ms", "cannot
// load http://...: net::ERR_CONNECTION_REFUSED"). A default Status is a
// success. Cheap to copy: a success holds an empty text.
class Status {
public:
    Status() = default;
    // A failure of `kind`; a bare kind converts, for the callers that have
    // nothing to add.
    Status(Failure kind, QString detail = {})  // NOLINT(google-explicit-constructor)
        : kind_(kind), detail_(std::move(detail)) {}

    [[nodiscard]] bool ok() const { return !kind_.has_value(); }
    // True when ok(): `if (!session.navigate(...))` reads as "did not load".
    explicit operator bool() const { return ok(); }

    // The failure's kind; nothing for a success.
    [[nodiscard]] std::optional<Failure> kind() const { return kind_; }
    [[nodiscard]] bool is(Failure kind) const { return kind_ == kind; }
    // See automation::isFatal; a success is not fatal.
    [[nodiscard]] bool isFatal() const { return kind_ && automation::isFatal(*kind_); }
    [[nodiscard]] const QString& detail() const { return detail_; }

    // "OK", or the kind and the detail: "TimedOut: no reply within 200 ms".
    [[nodiscard]] QString toString() const;

private:
    std::optional<Failure> kind_;
    QString detail_;
};

}  // namespace automation
