#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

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
    FileError,     // a file could not be read or written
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
// failure kind, a detail for people ("no reply within 10000 ms", "cannot
// load http://...: net::ERR_CONNECTION_REFUSED") and, when a failure of a
// step made the operation fail, that step's Status as its cause. A default
// Status is a success. Cheap to copy: a success holds an empty text.
class Status {
public:
    Status() = default;
    // A failure of `kind`; a bare kind converts, for the callers that have
    // nothing to add.
    Status(Failure kind, QString detail = {})  // NOLINT(google-explicit-constructor)
        : kind_(kind), detail_(std::move(detail)) {}
    // A failure of `kind` that `cause` (a failure) brought about.
    Status(Failure kind, QString detail, Status cause)
        : kind_(kind),
          detail_(std::move(detail)),
          cause_(std::make_shared<const Status>(std::move(cause))) {}

    // This failure as the cause of a failure of the same kind that says what
    // was being done: status.withContext("page set-up failed") reads
    // "page set-up failed: <this failure's message>". A success stays one.
    [[nodiscard]] Status withContext(QString context) const {
        if (ok()) return *this;
        return Status(*kind_, std::move(context), *this);
    }

    [[nodiscard]] bool ok() const { return !kind_.has_value(); }
    // True when ok(): `if (!session.navigate(...))` reads as "did not load".
    explicit operator bool() const { return ok(); }

    // The failure's kind; nothing for a success.
    [[nodiscard]] std::optional<Failure> kind() const { return kind_; }
    [[nodiscard]] bool is(Failure kind) const { return kind_ == kind; }
    // See automation::isFatal; a success is not fatal.
    [[nodiscard]] bool isFatal() const { return kind_ && automation::isFatal(*kind_); }
    // This failure's own words, without its cause's.
    [[nodiscard]] const QString& detail() const { return detail_; }
    // The failure that brought this one about; null for a first cause.
    [[nodiscard]] const Status* cause() const { return cause_.get(); }
    // The detail followed by every cause's, each after ": ", empty details
    // left out: "page set-up failed: Page.enable: no reply within 200 ms".
    [[nodiscard]] QString message() const;

    // "OK", or the kind and the message: "TimedOut: no reply within 200 ms".
    [[nodiscard]] QString toString() const;

private:
    std::optional<Failure> kind_;
    QString detail_;
    std::shared_ptr<const Status> cause_;
};

// A value, or the Status that says why there is none: the one result form of
// the library's operations that can fail for a reason. It is a variant of the
// two, so std::get_if and std::visit work on it as well.
template <typename T>
class Result : public std::variant<T, Status> {
public:
    using Base = std::variant<T, Status>;
    using Base::Base;
    // A failure of `kind` with nothing to add.
    Result(Failure kind) : Base(Status(kind)) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool ok() const { return this->index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    [[nodiscard]] T& value() { return std::get<0>(*this); }
    [[nodiscard]] const T& value() const { return std::get<0>(*this); }
    // The value, or `fallback` when there is none.
    [[nodiscard]] T valueOr(T fallback) && {
        return ok() ? std::move(std::get<0>(*this)) : std::move(fallback);
    }

    // Why there is no value; a success when there is one.
    [[nodiscard]] Status status() const { return ok() ? Status() : std::get<1>(*this); }
    // The failure's kind; nothing when there is a value.
    [[nodiscard]] std::optional<Failure> failure() const {
        return ok() ? std::nullopt : std::get<1>(*this).kind();
    }
};

// Whether `result` holds a failure, and its kind (only when it does).
template <typename T>
[[nodiscard]] bool isFailure(const Result<T>& result) {
    return !result.ok();
}
template <typename T>
[[nodiscard]] Failure failureIn(const Result<T>& result) {
    return *result.failure();
}

}  // namespace automation
