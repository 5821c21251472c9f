#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
# into a build directory of its own and runs every test there, under Xvfb.
#
#   scripts/sanitize.sh                 # build, then run the whole suite
#   scripts/sanitize.sh -R automation/  # extra arguments go to ctest
#   SANITIZE_CXX=clang++ scripts/sanitize.sh   # clang instead of g++
#   SANITIZE_BUILD_DIR=/tmp/asan scripts/sanitize.sh
#   scripts/sanitize.sh --build-only    # build, run nothing
#   SANITIZE_TARGETS="view_binding_test" scripts/sanitize.sh -R view_binding
#                                       # build only these targets first
#   XVFB_DISPLAY=93 scripts/sanitize.sh # a fixed X display instead of a free one
#   scripts/sanitize.sh --prove-leak-check  # a leak of ours inside an engine
#                                       # callback, built in on purpose, must be caught
#
# Any memory error, undefined behaviour or leak fails the test it happens in.
# The only leaks forgiven are those inside Qt WebEngine, D-Bus, fontconfig and
# udev (scripts/sanitize.supp says why for each).
#
# A suppression names a library (their stacks stop inside it, in functions
# without names), and it matches any frame of a leak's stack, so it would
# also forgive a leak of ours made inside one of that library's callbacks:
# the engine's, above all. The tests of our code that runs in the engine's
# callbacks therefore run a second time with no suppression at all, with
# stacks of up to 256 frames, and scripts/leaks_of_ours.sh fails the run
# when any leak then reported has a frame of ours.
#
# At the end one line sums the run up (also in <build>/sanitize-summary.txt):
# tests passed, sanitizer reports found, the leaks each suppression forgave,
# and the pass without suppressions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
cxx=${SANITIZE_CXX:-g++}
# Where our code runs inside the engine's callbacks: the view's binding
# (runJavaScript answers), the test button and the picker built on it, and
# the view's Esc watcher.
engine_tests='^(embedded/view_binding|app/(operation_test/operation_runner|picker/element_picker|window/browser_view))_test$'
mode=suite
case "${1:-}" in
    --build-only) mode=build; shift ;;
    --prove-leak-check) mode=prove; shift ;;
esac
leak_on_purpose=OFF
[ $mode = prove ] && leak_on_purpose=ON

"$root/scripts/install-deps.sh"

# Warnings are not errors here: the sanitizers' instrumentation makes g++
# report uninitialised values inside std::variant that are not there (the
# normal build keeps -Werror).
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE=Sanitize \
    -DSCRIPTMAKER_WERROR=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS_SANITIZE="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined" \
    -DSCRIPTMAKER_LEAK_IN_ENGINE_CALLBACK=$leak_on_purpose >/dev/null
targets=()
[ $mode = prove ] && targets=(--target view_binding_test)
[ $mode != prove ] && [ -n "${SANITIZE_TARGETS:-}" ] && read -ra targets <<<"--target $SANITIZE_TARGETS"
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
[ $mode = build ] && exit 0

# Errors stop the process with a report (the test then fails); leaks are
# checked at exit. Child processes (the browsers) are not instrumented.
# No strict_string_checks: with it, strndup() of a counted, unterminated
# string (libxkbcommon-x11 reads X atom names so when Qt connects) is taken
# for an overflow, and every window test stops before its first line.
# No new_delete_type_mismatch: Qt WebEngine's embedded Chromium frees some of
# its objects with a sized delete of another size when a page is torn down
# (WebContentsAdapter); that code is not ours and not rebuilt here, and the
# check cannot be limited to one library.
# Every report goes to a log of its own process (<build>/sanitizer-logs),
# where the summary counts them; the failing test's output names none.
# Each frame ends with its module, which tells ours from the libraries'.
asan_options="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:check_initialization_order=1:new_delete_type_mismatch=0"
asan_options+=":stack_trace_format='    #%n %p in %f %S <%m>'"
ubsan_options="print_stacktrace=1:halt_on_error=1"
lsan_options="print_suppressions=1"
logs=$build/sanitizer-logs
mkdir -p "$logs"

# Mesa's software GL driver is loaded by the engine's GPU thread and unloaded
# at exit, before the leak check: the memory it still holds through its own
# globals then looks unreachable, and the report has no module to name. Kept
# loaded from the start, that memory stays reachable, as it is. The driver
# does not replace malloc, so the sanitizer's runtime need not come first.
# Only ctest and what it starts get it, not the X server or window manager.
preload=()
driver=/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so
if [ -f "$driver" ]; then
    preload=(env "LD_PRELOAD=$driver${LD_PRELOAD:+:$LD_PRELOAD}")
    asan_options+=":verify_asan_link_order=0"
fi
export QTWEBENGINE_DISABLE_SANDBOX=1
display=(-a)
[ -n "${XVFB_DISPLAY:-}" ] && display=(-n "$XVFB_DISPLAY")

# Runs ctest with the given log folder, suppressions file and extra options
# for the sanitizers, its output also kept in <log folder>.ctest.
run_ctest() {
    local folder=$1 suppressions=$2 extra=$3
    shift 3
    rm -rf "$folder"
    mkdir -p "$folder"
    ASAN_OPTIONS="$asan_options:log_path=$folder/log$extra" \
        UBSAN_OPTIONS="$ubsan_options:log_path=$folder/log" \
        LSAN_OPTIONS="$lsan_options:suppressions=$suppressions" \
        xvfb-run "${display[@]}" -s "-screen 0 1280x1024x24 -nolisten tcp" \
        "$root/scripts/with-window-manager.sh" \
        "${preload[@]}" ctest --test-dir "$build" --output-on-failure --timeout 1200 "$@" \
        2>&1 | tee "$folder.ctest"
    return "${PIPESTATUS[0]}"
}

# The tests that run our code inside the engine's callbacks, without any
# suppression: the libraries' own leaks are then reported, do not fail the
# tests (exitcode=0), and are read by scripts/leaks_of_ours.sh. Stacks are
# kept to 256 frames instead of 30, so that no frame of ours lies beyond what
# is recorded.
unsuppressed_pass() {
    local folder=$logs/unsuppressed
    run_ctest "$folder" /dev/null ":exitcode=0:malloc_context_size=256" -R "$1" >/dev/null || true
    "$root/scripts/leaks_of_ours.sh" "$folder" "$build/" | tee "$folder.summary"
    return "${PIPESTATUS[0]}"
}

if [ $mode = prove ]; then
    # Caught: the checker fails, on blocks allocated in the leaking function.
    if unsuppressed_pass '^embedded/view_binding_test$' >"$logs/prove.out" ||
        ! grep -q 'ours>.*leakACopy' "$logs/prove.out"; then
        cat "$logs/prove.out"
        echo "FAILED: the leak made on purpose inside the engine's callbacks was not caught" >&2
        exit 1
    fi
    cat "$logs/prove.out"
    echo "the leak made on purpose inside the engine's callbacks was caught"
    # Back to the build without it (built again by the next run).
    cmake -S "$root" -B "$build" -DSCRIPTMAKER_LEAK_IN_ENGINE_CALLBACK=OFF >/dev/null
    exit 0
fi

suite_status=0
run_ctest "$logs/suite" "$root/scripts/sanitize.supp" "" "$@" || suite_status=$?
for log in $(grep -El 'ERROR: |runtime error:' "$logs/suite"/* 2>/dev/null); do
    echo "--- $log"
    cat "$log"
done
unsuppressed_status=0
unsuppressed_pass "$engine_tests" || unsuppressed_status=$?

# The summary: tests passed, reports (errors, and leaks not forgiven) in the
# logs, what each suppression forgave (leak blocks over all processes).
passed=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$logs/suite.ctest" |
    awk '{ print $6 - $1 "/" $6 }')
reports=$(cat "$logs/suite"/* 2>/dev/null | grep -Ec 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' || true)
used=$(cat "$logs/suite"/* 2>/dev/null | awk '
    /^Suppressions used:/ { table = 1; next }
    table && /^ *count/ { next }
    table && NF == 3 { count[$3] += $1; next }
    { table = 0 }
    END { for (t in count) printf "%s%s %d", (n++ ? ", " : ""), t, count[t] }')
line="$(date -u +%F) sanitize.sh ($cxx): ${passed:-?} tests passed; ${reports} sanitizer reports;"
line+=" suppressions used (leak blocks): ${used:-none};"
line+=" without suppressions (engine-callback tests): $(sed 's/^leaks of ours: //' "$logs/unsuppressed.summary")"
echo "$line" | tee "$build/sanitize-summary.txt"
[ $suite_status -eq 0 ] && [ $unsuppressed_status -eq 0 ]
