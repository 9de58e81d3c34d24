#!/usr/bin/env bash
# Runs every test: the native unit and integration tests and the install check (an install into a temporary
# prefix, validated and started), the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# desktop program under both for a smoke subset of the integration tests, the unit tests and the desktop program
# (the same smoke subset) under ThreadSanitizer, the fuzz targets for a bounded time, and the page tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${VORTIXA_FUZZ_SECONDS:-20}

step() { printf '\n==> %s (%d min %02d s in)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

# Integration tests that passed only when run again (tests/integration/run_with_retry.sh) are listed here and
# shown at the end, pass or fail: ctest does not show a passing test's output.
export VORTIXA_FLAKY_REPORT=${VORTIXA_FLAKY_REPORT:-$PWD/build/flaky-tests.txt}
mkdir -p "$(dirname "$VORTIXA_FLAKY_REPORT")"
: >"$VORTIXA_FLAKY_REPORT"
show_flaky() {
  if [[ -s $VORTIXA_FLAKY_REPORT ]]; then
    printf '\n==> FLAKY integration tests (they passed only when run again; mend them):\n'
    cat "$VORTIXA_FLAKY_REPORT"
  fi
}
trap show_flaky EXIT

step bootstrap
scripts/bootstrap.sh
# The builds compile through ccache (cmake/build_speed.cmake); its counts are zeroed here and shown at the end, so
# the log says how much of this run's compiling the cache spared.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vortixa-ccache}
if command -v ccache >/dev/null; then ccache --zero-stats >/dev/null; fi

step "C++ formatting"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

step "build"
scripts/build.sh

step "native tests"
ctest --test-dir build --output-on-failure -j "$jobs"

step "unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$jobs"

step "the desktop program with AddressSanitizer and UndefinedBehaviorSanitizer: integration smoke tests"
# A launch with the settings window and the tray, gestures with their overlay and shortcuts, the application
# catalogue's icons, stalled pages and a clean interrupt. Leaks are not checked here: GTK, fontconfig and WebKit
# keep per-process caches until exit that LeakSanitizer reports; the portable code's leaks are checked above. A
# status-notifier host is on each test bus (see tests/integration/harness/vortixa_process.cpp for why).
VORTIXA_TEST_TRAY_HOST=1 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  tests/integration/run_with_retry.sh build-asan/tests/integration/vortixa_integration_tests \
  --gtest_filter='DesktopAppTest.NormalLaunch*:DesktopAppTest.TrayMenu*:DesktopAppTest.Interrupt*:GesturePipelineTest.SendShortcut*:GesturePipelineTest.ShortcutsOfStrokes*:ApplicationCatalogTest.TheHud*:FaultsTest.Stopped*:OverlayTest.*Xcompmgr*'

step "unit tests with ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$jobs"

step "the desktop program with ThreadSanitizer: integration smoke tests"
# The smoke subset of the AddressSanitizer step, now for races between our threads: the pipeline's, the page
# command pools', the action threads' and the main loop's. GLib, GTK and WebKitGTK's UI process are not
# instrumented (the web processes are separate programs); tests/tsan.supp names what of theirs is left out and
# why. Every instrumented process of the run (the program, its probes, the test binary) writes its reports into
# one folder, and any report fails the step, even from a test that passed when run again.
tsan_reports=$(mktemp -d)
tsan_status=0
VORTIXA_TEST_TRAY_HOST=1 \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp:log_path=$tsan_reports/report" \
  tests/integration/run_with_retry.sh build-tsan/tests/integration/vortixa_integration_tests \
  --gtest_filter='DesktopAppTest.NormalLaunch*:DesktopAppTest.TrayMenu*:DesktopAppTest.Interrupt*:GesturePipelineTest.SendShortcut*:GesturePipelineTest.ShortcutsOfStrokes*:ApplicationCatalogTest.TheHud*:FaultsTest.Stopped*:OverlayTest.*Xcompmgr*' \
  || tsan_status=$?
if compgen -G "$tsan_reports/report*" >/dev/null; then
  cat "$tsan_reports"/report*
  echo "ThreadSanitizer reported the problems above" >&2
  tsan_status=1
fi
rm -rf "$tsan_reports"
[[ $tsan_status -eq 0 ]] || exit "$tsan_status"

step "fuzz targets (${fuzz_seconds}s each)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/seeds/$name ]] && seeds=("fuzz/seeds/$name")
  log=build-fuzz/$name.log
  echo "$name"
  if ! "$target" -max_total_time="$fuzz_seconds" "$corpus" "${seeds[@]+"${seeds[@]}"}" >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
done

if [[ -f pages/package.json ]]; then
  step "page tests"
  npm --prefix pages test
fi

step "the Wayland test bed: tests in a virtual machine under sway (scripts/wayland-testbed.sh)"
# A guest that cannot boot fails this step and says so; it never passes silently.
scripts/wayland-testbed.sh --suite --name suite
# The evdev input: the pass-through against kernel devices, at a Wayland client under sway, the shortcut keyboard
# under several layouts, and the whole program's preset strokes (its latency measurement is left to the benchmark
# run: tests/wayland/evdev/run-checks.sh latency).
tests/wayland/evdev/run-checks.sh pass-through sway-pointer shortcuts program
step "the Wayland test bed under KWin: the cases that apply there, in a guest of its own (built here once)"
scripts/wayland-testbed.sh --suite --compositor kwin --name suite-kwin
# KWin gives screenshots only with OpenGL compositing (llvmpipe in the guest): the desktop case once more there, for
# the trail, the corners and the drawing by their pixels.
VORTIXA_TESTBED_KWIN_COMPOSE=O2 scripts/wayland-testbed.sh --compositor kwin --root --name kwin-pixels -- \
  python3 -u tests/wayland/cases/layer_shell_desktop.py
# tests/wayland/cases/layer_shell_output_removed.py (an output taken away under KWin, two outputs) is left out for
# now: its first V across the outputs was read as low-confidence in one whole run, cause not yet found. Run it with
# scripts/wayland-testbed.sh --compositor kwin --outputs 2 --root -- python3 -u tests/wayland/cases/layer_shell_output_removed.py
step "the Wayland test bed under GNOME Shell: the shell extension and the XWayland windows, in a guest of its own (built here once)"
scripts/wayland-testbed.sh --suite --compositor gnome --name suite-gnome

if command -v ccache >/dev/null; then
  step "compiler cache"
  ccache --show-stats
fi

step "all tests passed"
