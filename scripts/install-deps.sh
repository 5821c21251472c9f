#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: when everything is present it changes nothing and prints nothing.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ccache lld
    qt6-base-dev qt6-webengine-dev qt6-websockets-dev libgl-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    chromium
    xvfb xauth openbox xdotool x11-utils
    desktop-file-utils dpkg-dev
    fonts-wqy-microhei
)

# The browser-pool service that the player's tests play against, from npm
# into a cache folder outside the repository. It downloads no browser of its
# own: where it looks for one (under PLAYWRIGHT_BROWSERS_PATH, which the tests
# set to $pool_dir/browsers) a link to Debian's Chromium stands.
pool_version=2.42.0
pool_dir="${XDG_CACHE_HOME:-$HOME/.cache}/scriptmaker-npm/browser-pool-$pool_version"
install_pool() {
    command -v npm >/dev/null || return 0
    if [ ! -f "$pool_dir/node_modules/@browserless.io/browserless/package.json" ]; then
        echo "Installing the browser pool service into $pool_dir"
        mkdir -p "$pool_dir"
        PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROMIUM_DOWNLOAD=1 \
            PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 \
            npm install --prefix "$pool_dir" --no-audit --no-fund --loglevel=error \
            "@browserless.io/browserless@$pool_version" >/dev/null
    fi
    local chrome
    chrome=$(cd "$pool_dir" && PLAYWRIGHT_BROWSERS_PATH="$pool_dir/browsers" node -e \
        "process.stdout.write(require('playwright-core').chromium.executablePath())")
    if [ ! -e "$chrome" ]; then
        mkdir -p "$(dirname "$chrome")"
        ln -sf /usr/bin/chromium "$chrome"
    fi
    # The service's own start, with the routes of the browsers that are not
    # here (it refuses to start with them) turned off. Run from $pool_dir.
    cat >"$pool_dir/start-pool.mjs" <<'START'
import { Browserless, BrowserlessRoutes } from '@browserless.io/browserless';
const pool = new Browserless();
pool.disableRoutes(...Object.values(BrowserlessRoutes).filter((name) =>
    /^(Chrome|Edge|Firefox|WebKit)[A-Z]/.test(name)));
pool.start();
const stop = async () => { await pool.stop(); process.exit(0); };
process.once('SIGTERM', stop).once('SIGINT', stop);
START
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    install_pool
    exit 0
fi

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
install_pool
