#include "page/collection_walk.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "automation/automation_value.h"
#include "automation/late_bound.h"
#include "text/text_rules.h"

namespace page::walk {

Q_LOGGING_CATEGORY(walkLog, "pageautomation.walk", QtWarningMsg)

namespace {

using automation::AutomationObject;
using automation::Failure;

// The first chunk is small so that a match near the start costs little; later
// chunks grow so that a long walk needs only a few round trips (each costs
// about a millisecond beside the reads), up to a cap that keeps each reply
// and each call's time bounded whatever length the collection claims.
constexpr std::int32_t kFirstChunk = 128;
constexpr std::int32_t kChunkGrowth = 4;
constexpr std::int32_t kLargestChunk = 32768;

bool passesGate(const Rule& rule, std::string_view text) {
    const std::string lowered = text::toLowerAscii(text);
    return std::any_of(
        rule.gateValues.begin(), rule.gateValues.end(),
        [&lowered](std::string_view value) { return text::equalBytes(lowered, value); });
}

// The text of a checked read; what fails without being fatal reads as empty.
std::optional<std::string> textOrEmpty(automation::Result<std::string>&& read,
                                       std::optional<Failure>& fatal) {
    if (auto* text = std::get_if<std::string>(&read)) return std::move(*text);
    const Failure failure = automation::failureIn(read);
    if (automation::isFatal(failure)) {
        fatal = failure;
        return std::nullopt;
    }
    return std::string();
}

}  // namespace

std::int32_t truncateToInt32(double value) {
    if (!std::isfinite(value)) return 0;
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(truncated);
}

CollectionWalk::CollectionWalk(const AutomationObject& collection)
    : collection_(collection), deadline_(std::chrono::steady_clock::now() + kDeadline) {
    auto length = automation::readNumberChecked(collection, "length");
    if (const auto* number = std::get_if<double>(&length)) {
        length_ = truncateToInt32(*number);
    } else {
        const Failure failure = automation::failureIn(length);
        status_ =
            automation::Status(failure, QStringLiteral("the collection's length cannot be read"));
        stopped_ = automation::isFatal(failure);
    }
}

AutomationObject CollectionWalk::item(std::int32_t position) const {
    return automation::callForObject(collection_, "item", {static_cast<double>(position)});
}

bool CollectionWalk::pastDeadline(std::int32_t position) {
    if (std::chrono::steady_clock::now() < deadline_) return false;
    status_ = automation::Status(Failure::TimedOut,
                                 QStringLiteral("the walk's deadline of %1 s passed at position %2")
                                     .arg(kDeadline.count() / 1000)
                                     .arg(position));
    return true;
}

void CollectionWalk::stop(Failure failure, std::int32_t position) {
    stopped_ = true;
    status_ =
        automation::Status(failure, QStringLiteral("a read failed at position %1").arg(position));
    automation::FailureScope::note(failure);
}

void CollectionWalk::endedAt(std::int32_t position) {
    qCInfo(walkLog).noquote() << "the collection ended at position" << position
                              << "(its length said" << length_ << ")";
}

// With `counted` given, every candidate that passes is counted there and the
// walk goes on to the end; without, the first one ends it.
std::optional<Found> CollectionWalk::findOneByOne(
    const Rule& rule, std::int32_t from, std::int32_t* counted,
    const std::function<bool(std::string_view)>& passes) {
    for (std::int32_t position = from; position < length_; ++position) {
        if (pastDeadline(position)) return std::nullopt;
        auto fetched =
            automation::callForObjectChecked(collection_, "item", {static_cast<double>(position)});
        auto* candidate = std::get_if<AutomationObject>(&fetched);
        if (!candidate) {
            if (automation::isFatal(automation::failureIn(fetched)))
                stop(automation::failureIn(fetched), position);
            else
                status_ =
                    automation::Status(automation::failureIn(fetched),
                                       QStringLiteral("no candidate at position %1").arg(position));
            return std::nullopt;
        }
        // No candidate at this position: the collection ends here.
        if (candidate->isEmpty()) {
            endedAt(position);
            return std::nullopt;
        }

        std::optional<Failure> fatal;
        if (!rule.gateProperty.empty()) {
            const auto gate =
                textOrEmpty(automation::readTextChecked(*candidate, rule.gateProperty), fatal);
            if (!gate) {
                stop(*fatal, position);
                return std::nullopt;
            }
            if (!passesGate(rule, *gate)) continue;
        }
        std::optional<std::string> text = std::string();
        if (!rule.property.empty() && rule.nth <= 0) {
            text = textOrEmpty(automation::readTextChecked(*candidate, rule.property), fatal);
            if (!text) {
                stop(*fatal, position);
                return std::nullopt;
            }
        }
        if (!passes(*text)) continue;
        if (counted == nullptr) return Found{position, std::move(*candidate)};
        ++*counted;
    }
    return std::nullopt;
}

std::optional<std::int32_t> CollectionWalk::countAll(const Rule& rule) {
    std::int32_t counted = 0;
    (void)search(rule, &counted);
    if (!status_.ok()) {
        qCInfo(walkLog).noquote() << "a count over" << length_
                                  << "candidates failed:" << status_.toString();
        return std::nullopt;
    }
    return counted;
}

std::optional<Found> CollectionWalk::findFirst(const Rule& rule) {
    std::optional<Found> found = search(rule, nullptr);
    if (!found) {
        const QString property =
            QString::fromUtf8(rule.property.data(), qsizetype(rule.property.size()));
        qCInfo(walkLog).noquote() << "a walk over" << length_ << "candidates, comparing"
                                  << (property.isEmpty() ? QStringLiteral("nothing") : property)
                                  << "found nothing:"
                                  << (status_.ok() ? QStringLiteral("no candidate passed")
                                                   : status_.toString());
    }
    return found;
}

std::optional<Found> CollectionWalk::search(const Rule& rule, std::int32_t* counted) {
    if (collection_.isEmpty()) {
        status_ =
            automation::Status(Failure::EmptyObject, QStringLiteral("there is no collection"));
        return std::nullopt;
    }
    if (const auto fatal = automation::FailureScope::current()) {
        status_ = automation::Status(*fatal, QStringLiteral("not walked: an earlier call of the "
                                                            "operation failed so"));
        return std::nullopt;
    }
    // The length could not be read: status_ has why.
    if (stopped_ || (length_ == 0 && !status_.ok())) return std::nullopt;
    status_ = {};
    // Candidates through the gate so far, for a walk to the nth of them.
    const bool byCount = rule.nth > 0;
    std::int32_t seen = 0;
    const std::function<bool(std::string_view)> passes =
        byCount ? std::function<bool(std::string_view)>(
                      [&seen, &rule](std::string_view) { return ++seen == rule.nth; })
                : rule.matches;
    // The nth candidate through the gate lies at position nth - 1 or later:
    // a walk to it reads at least that many whatever the chunks.
    std::int32_t chunk = byCount ? std::clamp(rule.nth, kFirstChunk, kLargestChunk) : kFirstChunk;
    for (std::int32_t first = 0; first < length_ && !stopped_;) {
        if (pastDeadline(first)) return std::nullopt;
        const std::int32_t count = std::min(chunk, length_ - first);
        automation::TextBatch batch{rule.property,     first,           count,
                                    rule.gateProperty, rule.gateValues, rule.needle};
        if (byCount) {
            batch.name = {};
            batch.needle = std::nullopt;
            // Counting, every candidate through the gate is wanted back.
            if (counted == nullptr) batch.passOver = rule.nth - 1 - seen;
        }
        auto answer = collection_.remote()->readTexts(batch);
        if (const auto failure = answer.failure()) {
            if (automation::isFatal(*failure)) {
                stop(*failure, first);
                return std::nullopt;
            }
            // A model without batch reads, or an answer that cannot be
            // trusted: go on one candidate at a time from here.
            return findOneByOne(rule, first, counted, passes);
        }
        const auto& texts = std::get<automation::TextBatchResult>(answer);
        seen += texts.passedOver;
        for (std::size_t k = 0; k < texts.positions.size(); ++k) {
            if (!passes(texts.texts[k])) continue;
            if (counted != nullptr) {
                ++*counted;
                continue;
            }
            auto kept = collection_.remote()->keptCandidate(static_cast<std::int32_t>(k));
            if (const auto failure = kept.failure()) {
                if (automation::isFatal(*failure))
                    stop(*failure, texts.positions[k]);
                else
                    status_ = automation::Status(
                        *failure, QStringLiteral("the candidate that passed at position %1 "
                                                 "cannot be had")
                                      .arg(texts.positions[k]));
                return std::nullopt;
            }
            const auto* object = std::get_if<AutomationObject>(
                &std::get<automation::AutomationValue>(kept).storage());
            if (!object || object->isEmpty()) {
                status_ = automation::Status(
                    Failure::EmptyObject,
                    QStringLiteral("the candidate that passed at position %1 is gone")
                        .arg(texts.positions[k]));
                return std::nullopt;
            }
            return Found{texts.positions[k], object->duplicate()};
        }
        if (texts.visited < count) {  // the collection ended early
            endedAt(first + texts.visited);
            return std::nullopt;
        }
        // The model may have read on past the chunk (see TextBatch).
        first += texts.visited;
        chunk = std::min(chunk * kChunkGrowth, kLargestChunk);
    }
    return std::nullopt;
}

}  // namespace page::walk
