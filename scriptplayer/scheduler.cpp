/*
 * Deals script shares into jobs and decides, on each call, which waiting jobs start on which
 * place; the caller reports back when jobs end or are handed back. State lives in places_ (running
 * and given counts), jobs_, and waiting_, a queue of job indexes in start order. running_ caps the
 * total at jobsAtOnce_. A handed-back job returns to the front of the queue and avoids the place
 * it left.
 */
#include "scriptplayer/scheduler.h"

#include <utility>

#include "scriptplayer/backoff.h"

namespace scriptplayer {

// Deals round-robin by position: 5 scripts into 2 shares gives indexes 0, 2, 4 and 1, 3. children
// must be nonzero, since the modulo divides by it.
std::vector<QStringList> dealShares(const QStringList& scripts, std::size_t children) {
    std::vector<QStringList> shares(children);
    for (qsizetype index = 0; index < scripts.size(); ++index)
        shares[std::size_t(index) % children] << scripts[index];
    return shares;
}

Scheduler::Scheduler(std::vector<Place> places, std::vector<QStringList> shares, int jobs,
                     double connectTimeoutSeconds, Clock clock)
    : places_(std::move(places)),
      jobsAtOnce_(jobs),
      connectTimeoutSeconds_(connectTimeoutSeconds),
      clock_(std::move(clock)) {
    // Each share becomes one job, waiting in share order, with its first no-room pause set to
    // kFirstPauseMs.
    for (QStringList& share : shares) {
        Job job;
        job.scripts = std::move(share);
        job.pauseMs = kFirstPauseMs;
        waiting_.push_back(jobs_.size());
        jobs_.push_back(std::move(job));
    }
}

// Picks the place with the most free slots, and on a tie the one given fewer scripts. For example,
// two places of capacity 2 each running 1, given 3 and 1, yields the second. Full places and avoid
// are skipped; -1 means none has room.
int Scheduler::roomiest(int avoid) const {
    int best = -1;
    for (int index = 0; index < int(places_.size()); ++index) {
        const Place& place = places_[std::size_t(index)];
        if (index == avoid || place.running >= place.capacity) continue;
        const Place* other = best < 0 ? nullptr : &places_[std::size_t(best)];
        const int free = place.capacity - place.running;
        if (!other || free > other->capacity - other->running ||
            (free == other->capacity - other->running && place.given < other->given))
            best = index;
    }
    return best;
}

std::vector<Start> Scheduler::startable() {
    std::vector<Start> starts;
    const qint64 now = clock_();
    // The walk stops at the jobs cap. A job still paused is skipped without leaving the queue, so
    // jobs behind it may start first.
    for (auto next = waiting_.begin(); next != waiting_.end() && running_ < jobsAtOnce_;) {
        const std::size_t index = *next;
        Job& job = jobs_[index];
        if (job.notBeforeMs > now) {
            ++next;
            continue;
        }
        const int placeIndex = roomiest(job.avoid);
        if (placeIndex < 0 && job.avoid >= 0) {
            // No other endpoint has room: the job waits its pause.
            messages_ << QStringLiteral("%1: no other endpoint is free; trying again in %2 s")
                             .arg(job.scripts.join(QStringLiteral(", ")))
                             .arg(job.pauseMs / 1000.0);
            // Clearing avoid lets the job go to any place, including the one it left, once the
            // pause has passed.
            job.avoid = -1;
            job.notBeforeMs = now + job.pauseMs;
            job.pauseMs = nextPauseMs(job.pauseMs);
            ++next;
            continue;
        }
        if (placeIndex < 0) break;  // every place is full
        Place& place = places_[std::size_t(placeIndex)];
        if (job.avoid >= 0)
            messages_ << QStringLiteral("%1: moving to %2")
                             .arg(job.scripts.join(QStringLiteral(", ")), place.shown);
        job.avoid = -1;
        job.notBeforeMs = -1;
        next = waiting_.erase(next);
        job.place = placeIndex;
        ++place.running;
        ++place.given;
        ++running_;
        Start start{index, placeIndex};
        // A restarted job's connect timeout shrinks by the time since its first start, floored at
        // 1 ms. For example, a 30 s timeout restarted 12 s later leaves 18 s.
        if (job.firstTriedMs >= 0) {
            start.earlierWaitSeconds = double(now - job.firstTriedMs) / 1000.0;
            start.earlierAttempts = job.earlierAttempts;
            start.connectTimeoutSeconds =
                std::max(0.001, connectTimeoutSeconds_ - start.earlierWaitSeconds);
        } else {
            job.firstTriedMs = now;
            start.connectTimeoutSeconds = connectTimeoutSeconds_;
        }
        starts.push_back(start);
    }
    return starts;
}

QStringList Scheduler::takeMessages() { return std::exchange(messages_, {}); }

void Scheduler::finish(std::size_t index) {
    Job& job = jobs_[index];
    job.ended = true;
    ++endedJobs_;
    scriptsDone_ += job.scripts.size();
}

void Scheduler::ended(std::size_t index) {
    Job& job = jobs_[index];
    // A job already ended or dropped is ignored, so its place and the totals are never lowered
    // twice.
    if (job.ended) return;
    if (job.place >= 0) {
        --places_[std::size_t(job.place)].running;
        --running_;
    }
    finish(index);
}

void Scheduler::handedBack(std::size_t index, int attempts) {
    Job& job = jobs_[index];
    if (job.ended) return;
    // The job is queued at the front with notBeforeMs set to now, so the next startable call tries
    // it first.
    --places_[std::size_t(job.place)].running;
    --running_;
    job.earlierAttempts = attempts;
    job.avoid = job.place;
    job.notBeforeMs = clock_();
    waiting_.push_front(index);
}

std::vector<std::size_t> Scheduler::stop() {
    std::vector<std::size_t> dropped(waiting_.begin(), waiting_.end());
    waiting_.clear();
    for (const std::size_t index : dropped) finish(index);
    return dropped;
}

std::optional<qint64> Scheduler::wakeAt() const {
    std::optional<qint64> soonest;
    const qint64 now = clock_();
    for (const std::size_t index : waiting_) {
        const qint64 at = jobs_[index].notBeforeMs;
        if (at > now && (!soonest || at < *soonest)) soonest = at;
    }
    return soonest;
}

}  // namespace scriptplayer
