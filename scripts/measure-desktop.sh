#!/usr/bin/env bash
# Measures the desktop application, black-box: the time from exec until the pointer listener holds its grab and
# until the tray menu is exported on the session bus; the memory of every Vortixa process (the native process and
# its WebKit processes: PSS and its anonymous part) once idle after a login launch; then the settings window is
# opened (a second launch), measured, closed (Alt+F4) and measured again after the close delay; last, the time
# from a normal launch until the settings window is mapped. Each executable runs in its own Xvfb, openbox and
# session bus with a fresh home, so two builds measured in one run see the same load.
#   scripts/measure-desktop.sh [idle seconds, default 10] [after-close seconds, default 60] [--floor] [executable ...]
#   (default executable: build/src/vortixa)
# --floor first measures the floor under those figures the same way (build/bench/vortixa_webview_floor, linked
# against what Vortixa links): exec until a grab of the same button is held right after GTK's start; a bare GTK
# window, and one with a web view set up as Vortixa's: exec until the window is mapped (with its page loaded) and
# the memory once idle.
set -euo pipefail
cd "$(dirname "$0")/.."
idle=10 after_close=60 floor=no
[[ ${1:-} =~ ^[0-9]+$ ]] && { idle=$1; shift; }
[[ ${1:-} =~ ^[0-9]+$ ]] && { after_close=$1; shift; }
[[ ${1:-} == --floor ]] && { floor=yes; shift; }
executables=("$@")
[[ ${#executables[@]} -gt 0 ]] || executables=("$PWD/build/src/vortixa")

measure() {
  local exe=$1 mode=${2:-vortixa} work display
  work=$(mktemp -d)
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
  local wm=$!
  sleep 0.3
  mkdir -p "$work/run" && chmod 700 "$work/run"
  DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run \
    dbus-run-session -- bash -s "$exe" "$idle" "$after_close" "$work" "$mode" <<'INNER' 2>/dev/null || true
exe=$1 idle=$2 after_close=$3 mode=$5
cd "$4"
now_ms() { date +%s%3N; }
# Prints the time in milliseconds at which another client's grab of the middle button with Shift+Control
# first fails, which is when the listener holds its grabs; one process polling every 5 ms, so the probe adds no
# start-up cost of its own. The listener takes that combination with all the others but does not need it: probing
# the trigger itself would, now and then, hold it at the moment the listener asks for it, and the listener would
# then wait for its next attempt. The same collision on this combination shows as "never" (the listener does not
# ask again for a combination it does not need); that run has no grab figure.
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
    x.XGrabButton(d, 2, 1 | 4, root, 0, 4, 1, 1, 0, 0)
    x.XSync(d, 0)
    if failed:
        print(int(time.time() * 1000))
        break
    x.XUngrabButton(d, 2, 1 | 4, root)
    x.XSync(d, 0)
    time.sleep(0.005)
PY
}
tray_exported() {
  gdbus call --session --dest app.vortixa.Vortixa --object-path /org/ayatana/NotificationItem/main_tray/Menu \
    --method com.canonical.dbusmenu.GetLayout 0 'int32 -1' '@as []' >/dev/null 2>&1
}
settings_window() { xdotool search --onlyvisible --name '^Vortixa$' 2>/dev/null | head -1; }
descendants() { for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done; }
memory() {
  local label=$1 total=0 anon=0 native=0 web=0 network=0
  for p in $pid $(descendants "$pid"); do
    [[ -r /proc/$p/smaps_rollup ]] || continue
    read -r pss pss_anon < <(awk '/^Pss:/ {p=$2} /^Pss_Anon:/ {a=$2} END {print p, a}' "/proc/$p/smaps_rollup")
    case "$(tr '\0' ' ' < "/proc/$p/cmdline")" in
      *WebKitWebProcess*) web=$((web + pss)) ;;
      *WebKitNetworkProcess*) network=$((network + pss)) ;;
      *) native=$((native + pss)) ;;
    esac
    total=$((total + pss)) anon=$((anon + pss_anon))
  done
  printf '%-34s pss %4d MiB (native %d, web %d, network %d), anonymous pss %d MiB\n' "$label:" \
    $((total / 1024)) $((native / 1024)) $((web / 1024)) $((network / 1024)) $((anon / 1024))
}

if [[ $mode == grab ]]; then
  watch_grab > grab-time &
  watcher=$!
  sleep 0.5
  start=$(now_ms)
  "$exe" grab >/dev/null 2>&1 &
  pid=$!
  wait "$watcher" || true
  [[ -s grab-time ]] && echo "exec to grab:                      $(( $(cat grab-time) - start )) ms"
  kill -TERM "$pid"; wait "$pid" || true
  exit 0
elif [[ $mode != vortixa ]]; then
  start=$(now_ms)
  "$exe" "$mode" >/dev/null 2>&1 &
  pid=$!
  shown_ms=""
  for _ in $(seq 1000); do
    if xdotool search --onlyvisible --name '^Vortixa floor$' >/dev/null 2>&1; then shown_ms=$(( $(now_ms) - start )); break; fi
    sleep 0.01
  done
  echo "exec to window mapped:             ${shown_ms:-never} ms"
  sleep "$idle"
  memory "${idle}s idle"
  kill -TERM "$pid"; wait "$pid" || true  # a background job ignores SIGINT, and the floor does not re-enable it
  exit 0
fi

watch_grab > grab-time &
watcher=$!
sleep 0.5  # the watcher is polling before vortixa starts
start=$(now_ms)
"$exe" --autostart >/dev/null 2>&1 &
pid=$!
tray_ms=""
for _ in $(seq 1500); do
  if tray_exported; then tray_ms=$(( $(now_ms) - start )); break; fi
  sleep 0.01
done
wait "$watcher" || true
grab_ms=""
[[ -s grab-time ]] && grab_ms=$(( $(cat grab-time) - start ))
echo "exec to listener grab:             ${grab_ms:-never} ms"
echo "exec to tray menu exported:        ${tray_ms:-never} ms"
sleep "$idle"
memory "login launch, ${idle}s idle"

"$exe" >/dev/null 2>&1  # a second launch reveals the settings window
for _ in $(seq 500); do [[ -n $(settings_window) ]] && break; sleep 0.01; done
sleep 5
memory "settings window open 5s"
window=$(settings_window)
if [[ -n $window ]]; then
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
  for _ in $(seq 300); do [[ -z $(settings_window) ]] && break; sleep 0.01; done
fi
[[ -z $(settings_window) ]] || echo "(the settings window did not close)"
sleep "$after_close"
memory "${after_close}s after it was closed"
kill -INT "$pid"; wait "$pid" || true

# A normal launch: exec until the settings window is mapped.
start=$(now_ms)
"$exe" >/dev/null 2>&1 &
pid=$!
shown_ms=""
for _ in $(seq 1000); do
  if [[ -n $(settings_window) ]]; then shown_ms=$(( $(now_ms) - start )); break; fi
  sleep 0.01
done
echo "exec to settings window mapped:    ${shown_ms:-never} ms"
kill -INT "$pid"; wait "$pid" || true
INNER
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}

if [[ $floor == yes ]]; then
  for mode in grab gtk webview; do
    echo "== floor: $mode (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    measure "$PWD/build/bench/vortixa_webview_floor" "$mode"
  done
fi
for exe in "${executables[@]}"; do
  echo "== $exe (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  measure "$(realpath "$exe")"
done
