#pragma once

#include <algorithm>

namespace scriptplayer {

// The pauses between tries of a browser that is busy (a pool's full queue,
// an endpoint with no room): the first, and each next one doubled up to the
// longest, for one connection's tries and for a script that waits for room
// alike.
inline constexpr int kFirstPauseMs = 500;
inline constexpr int kLongestPauseMs = 8000;

inline int nextPauseMs(int pauseMs) { return std::min(pauseMs * 2, kLongestPauseMs); }

}  // namespace scriptplayer
