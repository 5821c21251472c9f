#!/usr/bin/env bash
# Builds the script player and runs the 32-script benchmark beside
# Playwright's test runner (bench/jobs_bench.py). The test runner is
# installed from npm into ~/.cache/scriptmaker-npm/playwright-test when it
# is missing (outside the repository; no browser is downloaded: both sides
# run Debian's /usr/bin/chromium).
# Usage: bench/jobs_bench.sh [runs]
set -euo pipefail
cache=${XDG_CACHE_HOME:-$HOME/.cache}/scriptmaker-npm
runner=$cache/playwright-test
if [ ! -d "$runner/node_modules/@playwright/test" ]; then
    mkdir -p "$runner"
    (cd "$runner" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-save --no-package-lock \
        --no-audit --no-fund @playwright/test@1.66.0 >/dev/null)
fi
source "$(dirname "$0")/prepare.sh" scriptplayer
exec python3 "$root/bench/jobs_bench.py" "$build/scriptplayer/scriptplayer" "$runner" \
    "$cache/browser-pool-2.42.0" "$@"
