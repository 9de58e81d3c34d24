#!/usr/bin/env bash
# Measures the desktop application at idle: the time from exec until the tray menu is exported on the session bus
# and until the pointer listener holds its grab, and the memory of every Vortixa process (the native process and
# its WebKit processes) once it is idle. Runs a private Xvfb, openbox and session bus; needs a built build/.
#   scripts/measure-desktop.sh [idle seconds, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
idle=${1:-10}
exe=$PWD/build/src/vortixa
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox --sm-disable >/dev/null 2>&1 &

dbus-run-session -- bash -s "$exe" "$idle" "$work" <<'INNER'
exe=$1 idle=$2
cd "$3"
now_ms() { date +%s%3N; }
# Prints the time in milliseconds at which another client's grab of the right button first fails, which is when
# the listener holds its own; one process polling every 5 ms, so the probe adds no start-up cost of its own.
watch_grab() {
  python3 - <<'PY' 2>/dev/null
import ctypes, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
root = ctypes.c_ulong(x.XDefaultRootWindow(d))
failed = []
HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
handler = HANDLER(lambda display, event: failed.append(1) or 0)
x.XSetErrorHandler(handler)
deadline = time.time() + 30
while time.time() < deadline:
    x.XGrabButton(d, 3, 1 << 15, root, 0, 4, 1, 1, 0, 0)
    x.XSync(d, 0)
    if failed:
        print(int(time.time() * 1000))
        break
    x.XUngrabButton(d, 3, 1 << 15, root)
    x.XSync(d, 0)
    time.sleep(0.005)
PY
}
watch_grab > grab-time &
watcher=$!
sleep 0.5  # the watcher is polling before vortixa starts
start=$(now_ms)
"$exe" --autostart >/dev/null 2>&1 &
pid=$!
tray_ms=""
for _ in $(seq 1500); do
  if gdbus call --session --dest app.vortixa.Vortixa \
      --object-path /org/ayatana/NotificationItem/main_tray/Menu \
      --method com.canonical.dbusmenu.GetLayout 0 'int32 -1' '@as []' >/dev/null 2>&1; then
    tray_ms=$(( $(now_ms) - start ))
    break
  fi
  sleep 0.01
done
wait "$watcher" || true
grab_ms=""
[[ -s grab-time ]] && grab_ms=$(( $(cat grab-time) - start ))
echo "exec to tray menu exported: ${tray_ms:-never} ms"
echo "exec to listener grab:      ${grab_ms:-never} ms"
sleep "$idle"
descendants() { for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done; }
pids="$pid $(descendants "$pid" | tr '\n' ' ')"
total_rss=0 total_pss=0
for p in $pids; do
  [[ -r /proc/$p/smaps_rollup ]] || continue
  rss=$(awk '/^Rss:/ {print $2}' "/proc/$p/smaps_rollup")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup")
  printf '  %-8s rss %7d KiB  pss %7d KiB  %s\n' "$p" "$rss" "$pss" "$(tr '\0' ' ' < /proc/$p/cmdline | cut -c1-70)"
  total_rss=$((total_rss + rss)) total_pss=$((total_pss + pss))
done
echo "all processes after ${idle}s idle: rss $((total_rss / 1024)) MiB, pss $((total_pss / 1024)) MiB"
kill -INT "$pid"; wait "$pid"
INNER
