#!/usr/bin/env bash
# Runs the evdev input layer's checks in the Wayland test bed (scripts/wayland-testbed.sh) against the build in
# build/: the pass-through against kernel devices (no compositor), the pass-through at a Wayland client under sway,
# the shortcut keyboard at Wayland and XWayland clients under sway, the pass-through's latency, and the whole
# program's preset strokes typing their shortcuts at a Wayland client.
#   tests/wayland/evdev/run-checks.sh [pass-through|sway-pointer|shortcuts|latency|program]...   (default: all)
set -euo pipefail
cd "$(dirname "$0")/../../.."
testbed=scripts/wayland-testbed.sh
[[ -x $testbed ]] || { echo "run-checks: $testbed is not in this checkout" >&2; exit 2; }
bin=build/tests
[[ -x $bin/vortixa_evdev_pass_through_driver && -x $bin/vortixa_evdev_key_sender_driver ]] ||
  { echo "run-checks: build the evdev drivers first (scripts/build.sh)" >&2; exit 2; }
here=tests/wayland/evdev
checks=("$@")
((${#checks[@]})) || checks=(pass-through sway-pointer shortcuts latency program)
status=0
for check in "${checks[@]}"; do
  case $check in
    pass-through) args=(--compositor none --root -- python3 "$here/pass_through_check.py" "$bin/vortixa_evdev_pass_through_driver") ;;
    sway-pointer) args=(--compositor sway --root -- python3 "$here/sway_pointer_check.py" "$bin/vortixa_evdev_pass_through_driver") ;;
    shortcuts) args=(--compositor sway --root -- bash "$here/shortcut_check.sh" "$bin/vortixa_evdev_key_sender_driver") ;;
    latency) args=(--compositor none --root -- python3 "$here/pass_through_latency.py" "$bin/vortixa_evdev_pass_through_driver" 400) ;;
    program) args=(--compositor sway --root -- python3 "$here/app_gesture_check.py" build/src/vortixa) ;;
    *) echo "run-checks: unknown check $check" >&2; exit 2 ;;
  esac
  "$testbed" --name "evdev-$check" "${args[@]}" || status=1
done
exit "$status"
