#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace scriptplayer {

// Where the scripts of a run play: an endpoint, or the browsers that child
// players launch (one place, address empty).
struct Place {
    QString address;  // empty: a launched browser
    QString shown;    // the address as it may be shown (a token masked)
    int capacity = 0;
    int running = 0;
    int given = 0;  // scripts started there
};

// One child player's work: a share of the scripts, played in turn.
struct Job {
    QStringList scripts;
    int place = -1;
    int avoid = -1;            // the endpoint that just handed the job back
    qint64 notBeforeMs = -1;   // paused until then, on the run's clock; -1: not paused
    qint64 firstTriedMs = -1;  // when it was first started, for --connect-timeout
    int earlierAttempts = 0;   // connections tried on endpoints that handed it back
    int pauseMs = 0;           // the pause after the next hand-back with no room elsewhere
    bool ended = false;        // its player ended (or it was dropped)
};

// A job to start now, on a place, with what its earlier tries cost.
struct Start {
    std::size_t job = 0;
    int place = 0;
    double earlierWaitSeconds = 0;     // since its first try, on endpoints that handed it back
    int earlierAttempts = 0;           // connections tried there
    double connectTimeoutSeconds = 0;  // what is left of --connect-timeout
};

// The scripts of a run dealt in turn to `children` shares, so that with
// --durations (the longest first) each share gets some of the longest.
std::vector<QStringList> dealShares(const QStringList& scripts, std::size_t children);

// Which job plays where and when, for a run of several players at once. It
// decides only: the caller starts the players it names and tells it when
// each ends or hands its job back.
//
// - A job starts on the place with the most free capacity; of places with
//   equal room, the one given fewer scripts so far, so that one at a time
//   still goes round them all. No place runs more than its capacity, and
//   no more than `jobs` run in all.
// - A job that its endpoint hands back (full: HTTP 429, or silent) moves to
//   another endpoint with room; where there is none, it waits a pause that
//   grows as backoff.h says, then goes wherever there is room.
// - Jobs start in their order, paused ones keeping their place in it.
class Scheduler {
public:
    using Clock = std::function<qint64()>;  // milliseconds since the run began

    Scheduler(std::vector<Place> places, std::vector<QStringList> shares, int jobs,
              double connectTimeoutSeconds, Clock clock);

    // The jobs to start now, each counted as running on its place from now.
    std::vector<Start> startable();
    // What the scheduler decided since the last call, for the console:
    // "a.ini: moving to http://b", "a.ini: no other endpoint is free;
    // trying again in 0.5 s".
    QStringList takeMessages();

    // The player of the job `index` ended, whatever its status.
    void ended(std::size_t index);
    // The job's endpoint handed it back after `attempts` connections in all.
    void handedBack(std::size_t index, int attempts);
    // Nothing starts any more: the jobs still waiting are dropped (ended)
    // and returned.
    std::vector<std::size_t> stop();

    // When the first paused job may go; nothing when none is paused.
    [[nodiscard]] std::optional<qint64> wakeAt() const;
    [[nodiscard]] bool finished() const { return endedJobs_ == jobs_.size(); }
    [[nodiscard]] int running() const { return running_; }
    // Scripts of the jobs that ended or were dropped.
    [[nodiscard]] qsizetype scriptsDone() const { return scriptsDone_; }
    [[nodiscard]] const Job& job(std::size_t index) const { return jobs_[index]; }
    [[nodiscard]] std::size_t jobCount() const { return jobs_.size(); }
    [[nodiscard]] const Place& place(int index) const { return places_[std::size_t(index)]; }
    // Whether a job handed back may go to another place.
    [[nodiscard]] bool mayMove() const { return places_.size() > 1; }

private:
    int roomiest(int avoid) const;
    void finish(std::size_t index);

    std::vector<Place> places_;
    std::vector<Job> jobs_;
    std::deque<std::size_t> waiting_;
    int jobsAtOnce_;
    double connectTimeoutSeconds_;
    Clock clock_;
    int running_ = 0;
    std::size_t endedJobs_ = 0;
    qsizetype scriptsDone_ = 0;
    QStringList messages_;
};

}  // namespace scriptplayer
