#!/usr/bin/env bash
# Runs the evdev input layer's checks in the Wayland test bed (scripts/wayland-testbed.sh) against the build in
# build/: the pass-through against kernel devices (no compositor), the pass-through at a Wayland client under sway,
# the shortcut keyboard at Wayland and XWayland clients under sway, the pass-through across a suspend and what a
# resume does to devices, the whole program's preset strokes typing their shortcuts at a Wayland client, the
# pass-through, the shortcut keyboard and the program under KWin (kwin), and the
# benchmarks: the pass-through's own latency (latency), and the whole program's at a Wayland client under sway
# (latency-wayland) and at an X11 client under Xorg, evdev against the X grab (latency-x11), each against the same
# input without Vortixa. The benchmarks print figures and fail only when they could take none.
#   tests/wayland/evdev/run-checks.sh [pass-through|sway-pointer|shortcuts|suspend|program|kwin|latency|latency-wayland|latency-x11]...
#   (default: all; ROUNDS=N sets the benchmarks' rounds)
set -euo pipefail
cd "$(dirname "$0")/../../.."
testbed=scripts/wayland-testbed.sh
[[ -x $testbed ]] || { echo "run-checks: $testbed is not in this checkout" >&2; exit 2; }
bin=build/tests
[[ -x $bin/vortixa_evdev_pass_through_driver && -x $bin/vortixa_evdev_key_sender_driver ]] ||
  { echo "run-checks: build the evdev drivers first (scripts/build.sh)" >&2; exit 2; }
here=tests/wayland/evdev
checks=("$@")
((${#checks[@]})) || checks=(pass-through sway-pointer shortcuts suspend program kwin latency latency-wayland latency-x11)
rounds=${ROUNDS:-200}
status=0
for check in "${checks[@]}"; do
  case $check in
    pass-through) args=(--compositor none --root -- python3 "$here/pass_through_check.py" "$bin/vortixa_evdev_pass_through_driver") ;;
    sway-pointer) args=(--compositor sway --root -- python3 "$here/sway_pointer_check.py" "$bin/vortixa_evdev_pass_through_driver") ;;
    shortcuts) args=(--compositor sway --root -- bash "$here/shortcut_check.sh" "$bin/vortixa_evdev_key_sender_driver") ;;
    suspend) args=(--compositor none --root -- python3 "$here/suspend_check.py" "$bin/vortixa_evdev_pass_through_driver") ;;
    kwin) args=(--compositor kwin --root -- python3 "$here/kwin_check.py" "$bin/vortixa_evdev_pass_through_driver" "$bin/vortixa_evdev_key_sender_driver" build/src/vortixa) ;;
    latency) args=(--compositor none --root -- python3 "$here/pass_through_latency.py" "$bin/vortixa_evdev_pass_through_driver" 400) ;;
    latency-wayland) args=(--compositor sway --root --time-limit 900 -- python3 "$here/program_latency.py" wayland build/src/vortixa "$rounds") ;;
    latency-x11) args=(--compositor none --root --time-limit 900 -- python3 "$here/program_latency.py" x11 build/src/vortixa "$rounds") ;;
    program) args=(--compositor sway --root -- python3 "$here/app_gesture_check.py" build/src/vortixa) ;;
    *) echo "run-checks: unknown check $check" >&2; exit 2 ;;
  esac
  "$testbed" --name "evdev-$check" "${args[@]}" || status=1
done
exit "$status"
