#!/usr/bin/env bash
# Reads the sanitizer logs of a run made without the engine's leak
# suppression (scripts/sanitize.sh) and fails when any leak block has a frame
# of ours among its allocation frames, or when a log holds any other
# sanitizer error.
#
#   leaks_of_ours.sh LOG_DIR OUR_PREFIX...
#
# The run must print each frame's module at the end of its line as <module>
# (stack_trace_format "... <%m>"): our code is linked into the programs of
# the build, so a frame whose module lies below one of OUR_PREFIXes (the
# build folder) is ours, whatever its source file is called. The engine's
# own leaks have no such frame and are counted, not failed.
set -euo pipefail
logs=$1
shift
[ $# -gt 0 ] || { echo "usage: $0 LOG_DIR OUR_PREFIX..." >&2; exit 2; }
prefixes=$(printf '%s\n' "$@")

shopt -s nullglob
files=("$logs"/*)
[ ${#files[@]} -gt 0 ] || { echo "leaks of ours: no logs in $logs" >&2; exit 2; }

awk -v prefixes="$prefixes" '
BEGIN {
    n = split(prefixes, ours, "\n")
}
function is_ours(line,    module, i) {
    if (!match(line, /<[^<>]*>$/)) return 0
    module = substr(line, RSTART + 1, RLENGTH - 2)
    for (i = 1; i <= n; i++)
        if (ours[i] != "" && index(module, ours[i]) == 1) return 1
    return 0
}
function end_block() {
    if (in_block && block_ours) {
        ours_blocks++
        if (shown < 5) { printf "%s", block; shown++ }
    }
    in_block = 0
}
FNR == 1 { end_block(); processes++ }
/ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer)|runtime error:/ {
    other++
    print FILENAME ": " $0
}
/^(Direct|Indirect) leak of [0-9]+ byte/ {
    end_block()
    in_block = 1; block_ours = 0; frames = 0; deepest = 0
    block = FILENAME ": " $0 "\n"
    blocks++
    bytes += $4
    next
}
in_block && /^ *#[0-9]+ / {
    frames++
    if (is_ours($0)) {
        block_ours = 1
        block = block "  ours> " $0 "\n"
    } else if (frames <= 3) {
        block = block $0 "\n"
    }
    if (frames > longest) longest = frames
    next
}
in_block && /^ *$/ { end_block() }
END {
    end_block()
    printf "leaks of ours: %d leak blocks (%d bytes) in %d logs, deepest stack %d frames; %d with a frame of ours; %d other sanitizer reports\n",
        blocks, bytes, processes, longest, ours_blocks, other
    exit (ours_blocks > 0 || other > 0) ? 1 : 0
}
' "${files[@]}"
