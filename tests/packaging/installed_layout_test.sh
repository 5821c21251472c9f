#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed layout:
# the programs, the desktop entry (desktop-file-validate), the icon, the
# library's CMake package; then a user without privileges starts the
# installed script maker from a program folder with a "dat" beside it, both
# of which that user cannot write (as after an installation by root), and
# saves a script: it must land in the user's data folder
# ($XDG_DATA_HOME/scriptmaker/dat) and nowhere else, the program folder
# unchanged.
#
#   installed_layout_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# The user the program runs as (tests/packaging/as_user.sh) passes through
# it, and finds there the script that drives the program (the source tree
# may be closed to that user).
chmod 755 "$work"
cp "$here/save_with_program.sh" "$work/"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/scriptmaker share/applications/scriptmaker.desktop \
    share/icons/hicolor/32x32/apps/scriptmaker.png \
    lib/cmake/PageAutomation/PageAutomationConfig.cmake \
    include/pageautomation/page/web_page.h; do
    [ -e "$prefix/$file" ] || { echo "FAILED: $file is not installed" >&2; exit 1; }
done
if [ -e "$build/scriptplayer/scriptplayer" ]; then
    [ -x "$prefix/bin/scriptplayer" ] || { echo "FAILED: bin/scriptplayer is not installed" >&2; exit 1; }
fi
[ ! -e "$prefix/bin/dat" ] || { echo "FAILED: an installed program must not carry dat" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/scriptmaker.desktop"

mkdir "$prefix/bin/dat"
chmod -R a-w "$prefix"
listing() { find "$prefix" -printf '%M %u %s %T@ %P\n' | sort; }
before=$(listing)
export XDG_DATA_HOME=$work/home/data
"$here/as_user.sh" "$work/home" \
    "$work/save_with_program.sh" "$prefix/bin/scriptmaker" "$XDG_DATA_HOME/scriptmaker/dat" installed
[ "$(listing)" = "$before" ] || {
    diff <(echo "$before") <(listing) >&2
    echo "FAILED: the program folder changed" >&2
    exit 1
}
saved=$(find "$work" -name 'installed*')
[ "$saved" = "$XDG_DATA_HOME/scriptmaker/dat/installed.ini" ] || {
    echo "FAILED: the script was saved as: ${saved:-nothing}" >&2
    exit 1
}
echo "installed layout ok"
