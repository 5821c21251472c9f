#!/usr/bin/env bash
# Runs a command on the current X display with a window manager beside it, so
# that maximising, minimising and window frames behave as on a desktop.
#
# The window manager is kept running for the whole command: if it exits it is
# started again, and its messages (with every restart) are kept in a log that
# is shown at the end when anything went wrong. The command starts once the
# window manager has taken the display, or after 30 s with a warning: on a
# loaded machine the window manager may need more than a moment to start.
set -uo pipefail
log=$(mktemp -t window-manager.XXXXXX.log)

supervise() {
    local wm
    trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; exit 0' TERM
    while :; do
        openbox --sm-disable &
        wm=$!
        wait "$wm"
        echo "window manager: openbox exited with status $?; starting it again"
        sleep 0.5
    done
}
supervise >>"$log" 2>&1 &
supervisor=$!

ready=0
for _ in $(seq 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        ready=1
        break
    fi
    sleep 0.1
done
[ $ready -eq 1 ] || echo "window manager: not running after 30 s; going on without it" >&2

"$@"
status=$?
kill "$supervisor" 2>/dev/null
wait "$supervisor" 2>/dev/null
if grep -q '^window manager:' "$log"; then
    echo "window manager messages:" >&2
    cat "$log" >&2
fi
rm -f "$log"
exit $status
