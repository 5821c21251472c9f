#pragma once

#include <QString>

#include "tests/support/fixture_server.h"

namespace test_support {

// The player's fixture pages (tests/fixtures/player), served once per test
// program on a free port of 127.0.0.1 and kept for all its tests.
inline FixtureServer& playerPages() {
    static FixtureServer pages(QStringLiteral(FIXTURE_DIR "/player"));
    return pages;
}

}  // namespace test_support
