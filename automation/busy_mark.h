#pragma once

#include <QSet>
#include <optional>

namespace automation {

// Whether a page is taken to be busy: a page that has not answered a call
// that timed out would most likely keep the next call waiting its whole
// bound too, so until it answers every such call (its script ended after
// all) or a new document replaces the busy one, later calls fail at once.
// The page's own script is left alone: one that is only slow recovers by
// itself. Both backends keep their pages' marks with this.
class BusyMark {
public:
    // The call `id` ended by its time-out without an answer.
    void timedOut(qint64 id) { unanswered_.insert(id); }
    // The page answered the call `id` after all; true when that cleared the
    // mark.
    bool answered(qint64 id) { return unanswered_.remove(id) && unanswered_.isEmpty(); }
    // A new document (or a new process) took the busy one's place; true
    // when the page was marked.
    bool newDocument() {
        const bool was = isBusy();
        unanswered_.clear();
        return was;
    }

    [[nodiscard]] bool isBusy() const { return !unanswered_.isEmpty(); }
    // One call the page still owes an answer, for the reason given to the
    // calls that fail at once.
    [[nodiscard]] std::optional<qint64> owed() const {
        if (unanswered_.isEmpty()) return std::nullopt;
        return *unanswered_.constBegin();
    }

private:
    QSet<qint64> unanswered_;
};

}  // namespace automation
