#!/usr/bin/env bash
# Builds the Debian package with CPack and checks what it declares and holds,
# then installs it, runs the installed programs (the player's help; the
# script maker as a user without privileges, saving a script) and removes
# it again. It passes only when all of that was done: without root, or with
# a scriptmaker package installed already, it installs nothing and exits
# with 77, which the test runner shows as skipped.
#
#   debian_package_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
skipped=77
work=$(mktemp -d)
# The user the program runs as (tests/packaging/as_user.sh) passes through
# it, and finds there the script that drives the program (the source tree
# may be closed to that user).
chmod 755 "$work"
cp "$here/save_with_program.sh" "$work/"
installed=
cleanup() {
    [ -n "$installed" ] && dpkg -r scriptmaker >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack did not make the package"; }
deb=$(ls "$work"/*.deb)
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
echo "$info"

grep -q '^ Package: scriptmaker$' <<<"$info" || fail "package name"
grep -Eq '^ Depends: .*libqt6webenginecore6' <<<"$info" || fail "Depends lacks the Qt WebEngine runtime"
grep -Eq '^ Depends: .*libqt6websockets6' <<<"$info" || fail "Depends lacks Qt WebSockets"
grep -Eq '^ Recommends: .*chromium' <<<"$info" || fail "Recommends lacks chromium"
for path in ./usr/bin/scriptmaker ./usr/share/applications/scriptmaker.desktop \
    ./usr/share/icons/hicolor/32x32/apps/scriptmaker.png \
    ./usr/include/pageautomation/page/web_page.h \
    ./usr/lib/cmake/PageAutomation/PageAutomationConfig.cmake; do
    grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
has_player=
if [ -e "$build/scriptplayer/scriptplayer" ]; then
    has_player=1
    grep -q ' ./usr/bin/scriptplayer$' <<<"$contents" || fail "the package lacks the player"
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: not root, so the package was checked but not installed"
    exit $skipped
fi
if dpkg-query -W -f='${Status}' scriptmaker 2>/dev/null | grep -q 'ok installed'; then
    echo "SKIPPED: a scriptmaker package is installed already: left alone, not installed over"
    exit $skipped
fi
installed=1
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
[ -x /usr/bin/scriptmaker ] || fail "/usr/bin/scriptmaker after dpkg -i"
if [ -n "$has_player" ]; then
    # The whole text first: grep -q stops reading at its match, and the
    # player's later writes would then end it with SIGPIPE under pipefail.
    help_text=$(/usr/bin/scriptplayer --help) || fail "scriptplayer --help exits $?"
    grep -qi 'usage' <<<"$help_text" || fail "scriptplayer --help"
fi
XDG_DATA_HOME=$work/home/data "$here/as_user.sh" "$work/home" "$work/save_with_program.sh" \
    /usr/bin/scriptmaker "$work/home/data/scriptmaker/dat" from-package
installed=
dpkg -r scriptmaker >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
! dpkg-query -W -f='${Status}' scriptmaker 2>/dev/null | grep -q 'ok installed' ||
    fail "still installed after dpkg -r"
[ ! -e /usr/bin/scriptmaker ] || fail "/usr/bin/scriptmaker left after dpkg -r"
echo "package ok: $(basename "$deb") installed, run and removed"
