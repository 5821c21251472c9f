/*
 * Orders exit statuses by how much they tell.
 */
#include "player/exit_status.h"

namespace player {

int worse(int a, int b) {
    const auto rank = [](int status) {
        return status > kBrowserError    ? 4
               : status == kBrowserError ? 3
               : status == kUsageError   ? 2
                                         : status;
    };
    // Equal ranks keep `a`: worse(130, 143) is 130, worse(1, 2) is 2.
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace player
