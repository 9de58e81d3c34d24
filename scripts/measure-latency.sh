#!/usr/bin/env bash
# Measures input latency through the desktop application, black-box: a plain right click through the pointer grab
# (from the XTest release until the replayed release reaches the window under the pointer) and a V stroke (from
# its release until its Ctrl+T reaches the focused window). The probe drives XTest from its own X client and times
# with the monotonic clock; median, p90 and maximum over the rounds. Runs a private Xvfb, openbox and session bus
# for each executable in turn, each with a fresh home (the default configuration and its built-in V), so figures of
# two builds come from one run under the same load.
#   scripts/measure-latency.sh [-n rounds, default 40] [--stopped-pages] [executable | none | replay-floor ...]
#   (default: build/src/vortixa)
# --stopped-pages stops Vortixa's web processes (SIGSTOP) once its pages have loaded and measures with them stopped:
# a page that hangs must hold up neither clicks nor gestures.
# The executable "none" runs no Vortixa and times only the click: what the X server and the probe take on their own.
# "replay-floor" times the click through the least a synchronous grab with a replayed click can cost
# (build/bench/vortixa_click_replay_floor: one thread, the same grab, XTest replay), beside a web view
# (vortixa_webview_floor webview) so that the session runs the same accessibility registry as with Vortixa: the floor
# under Vortixa's click.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=40
if [[ ${1:-} == -n ]]; then rounds=$2; shift 2; fi
stop_pages=no
if [[ ${1:-} == --stopped-pages ]]; then stop_pages=yes; shift; fi
executables=("$@")
[[ ${#executables[@]} -gt 0 ]] || executables=("$PWD/build/src/vortixa")
probe=$PWD/build/bench/vortixa-latency-probe
[[ -x $probe ]] || cmake --build build --target vortixa-latency-probe >/dev/null
if [[ " $* " == *" replay-floor "* ]]; then
  for target in vortixa_click_replay_floor vortixa_webview_floor; do
    [[ -x build/bench/$target ]] || cmake --build build --target $target >/dev/null
  done
fi

measure() {
  local exe=$1 work
  work=$(mktemp -d)
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
  local wm=$!
  sleep 0.3
  mkdir -p "$work/run" && chmod 700 "$work/run"
  DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run \
    dbus-run-session -- bash -c '
      if [[ $1 == none ]]; then exec "$2" "$3" clicks; fi
      if [[ $1 == replay-floor ]]; then
        build/bench/vortixa_webview_floor webview >/dev/null 2>&1 &
        view=$!
        build/bench/vortixa_click_replay_floor >/dev/null &
        replayer=$!
        sleep 3
        "$2" "$3" clicks || status=$?
        kill "$replayer" "$view"; wait "$replayer" "$view" 2>/dev/null
        exit ${status:-0}
      fi
      "$1" --autostart >/dev/null 2>&1 &
      pid=$!
      for _ in $(seq 1500); do
        gdbus call --session --dest app.vortixa.Vortixa --object-path /org/ayatana/NotificationItem/main_tray/Menu \
          --method com.canonical.dbusmenu.GetLayout 0 "int32 -1" "@as []" >/dev/null 2>&1 && break
        sleep 0.01
      done
      sleep 3  # the pages finish loading before the first round
      pages=""
      if [[ $4 == yes ]]; then
        pages=$(pgrep -f WebKitWebProcess -P "$pid,$(pgrep -d, -P "$pid")" | tr "\n" " ")
        echo "web processes stopped: ${pages:-none found}"
        [[ -n $pages ]] && kill -STOP $pages
      fi
      "$2" "$3" 2>&1 || status=$?
      [[ -n $pages ]] && kill -CONT $pages
      kill -INT "$pid"; wait "$pid" || true
      exit ${status:-0}' _ "$exe" "$probe" "$rounds" "$stop_pages" 2>/dev/null || echo "(some rounds got no answer)"
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}

for exe in "${executables[@]}"; do
  echo "== $exe ($rounds rounds, load: $(cut -d' ' -f1-3 /proc/loadavg))"
  if [[ $exe == none || $exe == replay-floor ]]; then measure "$exe"; else measure "$(realpath "$exe")"; fi
done
