/*
 * Renders failure kinds and statuses as log text: a kind's name, details joined along the cause
 * chain, or OK for success.
 */
#include "automation/status.h"

namespace automation {

const char* failureName(Failure failure) {
    switch (failure) {
        case Failure::EmptyObject:
            return "EmptyObject";
        case Failure::NotBound:
            return "NotBound";
        case Failure::Threw:
            return "Threw";
        case Failure::Disconnected:
            return "Disconnected";
        case Failure::TimedOut:
            return "TimedOut";
        case Failure::Reentered:
            return "Reentered";
        case Failure::BadReply:
            return "BadReply";
        case Failure::BadArgument:
            return "BadArgument";
        case Failure::Unreachable:
            return "Unreachable";
        case Failure::NotStarted:
            return "NotStarted";
        case Failure::FileError:
            return "FileError";
    }
    // Reached only for a value outside the enum's named kinds, since every case returns.
    return "unknown";
}

QString Status::message() const {
    QString text = detail_;
    // Walks causes outermost first, skipping empty details, so the context reads before the root
    // failure.
    for (const Status* cause = cause_.get(); cause != nullptr; cause = cause->cause_.get()) {
        if (cause->detail_.isEmpty()) continue;
        // The separator goes only between two non-empty parts: details "a", "", "b" give "a: b".
        if (!text.isEmpty()) text += QStringLiteral(": ");
        text += cause->detail_;
    }
    return text;
}

QString Status::toString() const {
    if (!kind_) return QStringLiteral("OK");
    const QString name = QString::fromLatin1(failureName(*kind_));
    const QString words = message();
    return words.isEmpty() ? name : name + QStringLiteral(": ") + words;
}

}  // namespace automation
