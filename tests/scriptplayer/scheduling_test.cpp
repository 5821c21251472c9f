// The scheduling of a run of several players at once, driven with fake
// endpoints and a fake clock: which script goes to which endpoint and when,
// what a full endpoint costs, the order of a --durations run, and which
// scripts are played again. Each row names the rule it holds.
#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "player/exit_status.h"
#include "player/results.h"
#include "scriptplayer/durations.h"
#include "scriptplayer/retries.h"
#include "scriptplayer/scheduler.h"

namespace {

using scriptplayer::Place;
using scriptplayer::Scheduler;
using scriptplayer::Start;

// What a fake endpoint does with a script it is given: plays it for a while,
// or hands it back (a full queue, HTTP 429) after a while.
struct Reply {
    bool handBack = false;
    qint64 afterMs = 1000;
    int attempts = 1;  // connections the try took
};

// One endpoint of a simulated run: its capacity, and what it does with the
// n-th script it is given (from 0).
struct FakeEndpoint {
    int capacity = 1;
    std::function<Reply(int given)> reply = [](int) { return Reply{}; };
};

struct Started {
    qint64 atMs;
    std::size_t job;
    int place;
    Start start;
};

// A run played on the fake clock: every start, the most that ran at once on
// each endpoint and in all, and the scheduler's messages.
struct Simulation {
    std::vector<Started> starts;
    std::vector<int> mostRunning;
    int mostInAll = 0;
    QStringList messages;
    qint64 endMs = 0;
    bool finished = false;
};

Simulation simulate(const std::vector<FakeEndpoint>& endpoints, int scripts, int jobs,
                    double connectTimeoutSeconds = 300) {
    qint64 now = 0;
    std::vector<Place> places;
    for (std::size_t index = 0; index < endpoints.size(); ++index)
        places.push_back(Place{QStringLiteral("http://e%1").arg(index),
                               QStringLiteral("http://e%1").arg(index), endpoints[index].capacity});
    QStringList paths;
    for (int index = 0; index < scripts; ++index) paths << QStringLiteral("s%1.ini").arg(index);
    Scheduler scheduler(std::move(places), scriptplayer::dealShares(paths, std::size_t(scripts)),
                        jobs, connectTimeoutSeconds, [&now] { return now; });
    Simulation run;
    run.mostRunning.assign(endpoints.size(), 0);
    std::vector<int> running(endpoints.size(), 0);
    std::vector<int> given(endpoints.size(), 0);
    // Pending ends: when, which job, and whether it was handed back.
    std::multimap<qint64, std::pair<std::size_t, Reply>> pending;
    for (int round = 0; round < 10000 && !scheduler.finished(); ++round) {
        for (const Start& start : scheduler.startable()) {
            run.starts.push_back({now, start.job, start.place, start});
            const auto place = std::size_t(start.place);
            const Reply reply = endpoints[place].reply(given[place]++);
            ++running[place];
            run.mostRunning[place] = std::max(run.mostRunning[place], running[place]);
            run.mostInAll = std::max(run.mostInAll, scheduler.running());
            pending.emplace(now + reply.afterMs, std::make_pair(start.job, reply));
        }
        run.messages << scheduler.takeMessages();
        // The clock moves to the next end or the next paused script's turn.
        std::optional<qint64> next = scheduler.wakeAt();
        if (!pending.empty() && (!next || pending.begin()->first <= *next))
            next = pending.begin()->first;
        if (!next) break;
        now = *next;
        while (!pending.empty() && pending.begin()->first <= now) {
            const auto [job, reply] = pending.begin()->second;
            pending.erase(pending.begin());
            --running[std::size_t(scheduler.job(job).place)];
            if (reply.handBack)
                scheduler.handedBack(job, reply.attempts);
            else
                scheduler.ended(job);
        }
    }
    run.finished = scheduler.finished();
    run.endMs = now;
    return run;
}

std::vector<int> placesOf(const Simulation& run) {
    std::vector<int> places;
    for (const Started& started : run.starts) places.push_back(started.place);
    return places;
}

const auto kAlwaysFull = [](int) { return Reply{true, 10, 1}; };

TEST(Scheduling, NoEndpointRunsMoreThanItsCapacity) {
    const Simulation run = simulate({{2}, {1}}, 7, 8);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.mostRunning, (std::vector<int>{2, 1}));
    EXPECT_EQ(run.starts.size(), 7U);
}

TEST(Scheduling, NoMoreThanJobsPlayAtOnce) {
    const Simulation run = simulate({{4}, {4}}, 9, 3);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.mostInAll, 3);
}

TEST(Scheduling, AScriptGoesWhereMostRoomIsLeft) {
    // Two scripts at once: both to the endpoint with three free of three.
    const Simulation run = simulate({{1}, {3}}, 2, 4);
    EXPECT_EQ(placesOf(run), (std::vector<int>{1, 1}));
}

TEST(Scheduling, EqualRoomGoesRoundTheEndpoints) {
    // One at a time: every endpoint always has equal room, so the one given
    // fewer scripts so far takes the next.
    const Simulation run = simulate({{2}, {2}, {2}}, 6, 1);
    EXPECT_EQ(placesOf(run), (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST(Scheduling, AScriptThatAFullEndpointHandsBackMovesToAnother) {
    // The second script goes to endpoint 0 (equal room, given none yet),
    // which is full; endpoint 1 still has room for it.
    const Simulation run = simulate({{1, kAlwaysFull}, {2}}, 2, 2);
    ASSERT_TRUE(run.finished);
    // Handed back 10 ms after it started, it starts again at once on the
    // endpoint with room.
    std::vector<std::pair<qint64, int>> triesOfSecond;
    for (const Started& started : run.starts)
        if (started.job == 1) triesOfSecond.emplace_back(started.atMs, started.place);
    EXPECT_EQ(triesOfSecond, (std::vector<std::pair<qint64, int>>{{0, 0}, {10, 1}}));
    EXPECT_TRUE(run.messages.filter(QStringLiteral("moving to http://e1")).size() > 0)
        << run.messages.join('\n').toStdString();
}

TEST(Scheduling, WithNoOtherRoomAHandedBackScriptWaitsAPauseThatDoubles) {
    // Endpoint 1 is busy for a minute with the first script; endpoint 0 is
    // always full. The second script goes to 0, is handed back, and with no
    // room elsewhere waits 0.5, 1, 2, 4, 8, 8 ... s between its tries.
    const Simulation run = simulate({{1, kAlwaysFull},
                                     {1,
                                      [](int) {
                                          return Reply{false, 60000, 1};
                                      }}},
                                    2, 2);
    ASSERT_TRUE(run.finished);
    std::vector<qint64> triesOnFull;
    for (const Started& started : run.starts)
        if (started.place == 0) triesOnFull.push_back(started.atMs);
    ASSERT_GE(triesOnFull.size(), 7U);
    std::vector<qint64> pauses;
    for (std::size_t index = 1; index < 7; ++index)
        // Each try is handed back 10 ms after it starts.
        pauses.push_back(triesOnFull[index] - triesOnFull[index - 1] - 10);
    EXPECT_EQ(pauses, (std::vector<qint64>{500, 1000, 2000, 4000, 8000, 8000}));
    EXPECT_TRUE(
        run.messages.filter(QStringLiteral("no other endpoint is free; trying again in 0.5 s"))
            .size() == 1)
        << run.messages.join('\n').toStdString();
}

TEST(Scheduling, TheConnectTimeoutCountsEveryEndpointTried) {
    // Endpoint 0 takes no connection for 30 s and hands the script back
    // after 3 attempts; on endpoint 1 the script has 270 s of its 300 left.
    const Simulation run = simulate({{1,
                                      [](int) {
                                          return Reply{true, 30000, 3};
                                      }},
                                     {1}},
                                    1, 1, 300);
    ASSERT_EQ(run.starts.size(), 2U);
    const Start& second = run.starts[1].start;
    EXPECT_EQ(run.starts[1].place, 1);
    EXPECT_DOUBLE_EQ(second.earlierWaitSeconds, 30.0);
    EXPECT_EQ(second.earlierAttempts, 3);
    EXPECT_DOUBLE_EQ(second.connectTimeoutSeconds, 270.0);
    EXPECT_DOUBLE_EQ(run.starts[0].start.connectTimeoutSeconds, 300.0);
}

TEST(Scheduling, AStopDropsTheScriptsNotStarted) {
    qint64 now = 0;
    Scheduler scheduler({Place{{}, {}, 1}}, scriptplayer::dealShares({"a", "b", "c"}, 3), 1, 300,
                        [&now] { return now; });
    ASSERT_EQ(scheduler.startable().size(), 1U);
    EXPECT_EQ(scheduler.stop(), (std::vector<std::size_t>{1, 2}));
    EXPECT_FALSE(scheduler.finished());
    scheduler.ended(0);
    EXPECT_TRUE(scheduler.startable().empty());
    EXPECT_TRUE(scheduler.finished());
    EXPECT_EQ(scheduler.scriptsDone(), 3);
}

TEST(Scheduling, ADurationsRunStartsTheLongestFirstAndDealsThemInTurn) {
    // "new.ini" is not in the earlier report: it may be long too, so it
    // goes first; equal ones keep their order.
    const QStringList paths{"short.ini", "long.ini", "new.ini", "mid.ini", "mid2.ini"};
    const QHash<QString, double> seconds{
        {"short.ini", 1}, {"long.ini", 30}, {"mid.ini", 10}, {"mid2.ini", 10}};
    QStringList ordered;
    for (const std::size_t index : scriptplayer::longestFirst(paths, seconds))
        ordered << paths[qsizetype(index)];
    EXPECT_EQ(ordered, (QStringList{"new.ini", "long.ini", "mid.ini", "mid2.ini", "short.ini"}));
    // Two players: each gets some of the longest.
    const std::vector<QStringList> shares = scriptplayer::dealShares(ordered, 2);
    EXPECT_EQ(shares[0], (QStringList{"new.ini", "mid.ini", "short.ini"}));
    EXPECT_EQ(shares[1], (QStringList{"long.ini", "mid2.ini"}));
}

struct RetryCase {
    const char* rule;
    int retries;
    std::vector<int> statuses;  // what each try ends with, in turn
    int expectedTries;
};

void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.rule; }

class Retries : public testing::TestWithParam<RetryCase> {};

TEST_P(Retries, AreForFailedStepsOnlyAndAtMostAsManyAsGiven) {
    const RetryCase& c = GetParam();
    scriptplayer::Tries tries(c.retries);
    int played = 0;
    for (const int status : c.statuses) {
        ++played;
        player::ScriptResult result;
        result.exitStatus = status;
        if (!tries.again(result)) break;
    }
    EXPECT_EQ(played, c.expectedTries);
}

INSTANTIATE_TEST_SUITE_P(
    Scheduling, Retries,
    testing::Values(RetryCase{"AFailedStepIsPlayedAgainUntilItPasses", 3, {1, 1, 0, 0}, 3},
                    RetryCase{"NoMoreTriesThanGiven", 2, {1, 1, 1, 1}, 3},
                    RetryCase{"NoRetriesGivenNoneMade", 0, {1, 0}, 1},
                    RetryCase{"APassedScriptIsNotPlayedAgain", 2, {0, 0}, 1},
                    RetryCase{"ABrowserThatWentAwayDoesNotComeBack", 2, {3, 0}, 1},
                    RetryCase{"AnInterruptedScriptIsNotPlayedAgain", 2, {130, 0}, 1}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.rule; });

}  // namespace
