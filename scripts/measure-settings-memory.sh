#!/usr/bin/env bash
# Measures what the settings window costs and gives back, black-box, for one or more builds of the program:
# - the PSS of Vortixa and all its child processes (native, web, network; from /proc/*/smaps_rollup) once idle
#   after a login launch, with the settings window open, and 60 s after it was closed (its page is released 30 s
#   after the window is hidden);
# - the reveal time: from the request (a second launch, as from a launcher) until the settings window is mapped.
#   A window whose page was released maps once its page has loaded again ("cold"); one reopened within 30 s finds
#   its page loaded ("warm", which is what the request itself costs). Each is taken several times: median and
#   slowest.
# PSS divides a shared library's pages among every process on the machine that maps it, so other programs using
# GTK and WebKit meanwhile lower it; compare figures within one run, and the anonymous PSS and private memory
# (which no other process shares) across runs. Each build runs in its own Xvfb, openbox and session bus with a fresh
# home, one after the other.
#   scripts/measure-settings-memory.sh [--reveals N (default 5)] [executable ...]   (default: build/src/vortixa)
set -euo pipefail
cd "$(dirname "$0")/.."
reveals=5
if [[ ${1:-} == --reveals ]]; then
  reveals=$2
  shift 2
fi
executables=("$@")
[[ ${#executables[@]} -gt 0 ]] || executables=("$PWD/build/src/vortixa")

measure() {
  local exe=$1 work display
  work=$(mktemp -d)
  display=:$((300 + RANDOM % 200))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 200); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
  local wm=$!
  sleep 0.5
  mkdir -p "$work/run" && chmod 700 "$work/run"
  DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run \
    dbus-run-session -- bash -s "$exe" "$work" "$reveals" <<'INNER' 2>/dev/null || true
exe=$1 reveals=$3
cd "$2"
now_ms() { date +%s%3N; }
settings_window() { xdotool search --onlyvisible --name '^Vortixa$' 2>/dev/null | head -1; }
descendants() { for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done; }
memory() {
  local label=$1 total=0 native=0 web=0 network=0 count=0 anon=0 private=0
  for p in $pid $(descendants "$pid"); do
    [[ -r /proc/$p/smaps_rollup ]] || continue
    read -r pss pss_anon own < <(awk '/^Pss:/ {p=$2} /^Pss_Anon:/ {a=$2} /^Private_(Clean|Dirty):/ {o+=$2}
      END {print p, a, o}' "/proc/$p/smaps_rollup")
    [[ -n $pss ]] || continue
    anon=$((anon + pss_anon)) private=$((private + own))
    case "$(tr '\0' ' ' < "/proc/$p/cmdline")" in
      *WebKitWebProcess*) web=$((web + pss)) count=$((count + 1)) ;;
      *WebKitNetworkProcess*) network=$((network + pss)) ;;
      *) native=$((native + pss)) ;;
    esac
    total=$((total + pss))
  done
  printf '%-32s pss %4d MiB (native %d, web %d in %d processes, network %d); anonymous pss %d, private %d MiB\n' \
    "$label:" $((total / 1024)) $((native / 1024)) $((web / 1024)) "$count" $((network / 1024)) $((anon / 1024)) \
    $((private / 1024))
}
# Asks for the settings window and prints the milliseconds until it is mapped.
reveal() {
  local start
  start=$(now_ms)
  "$exe" >/dev/null 2>&1
  for _ in $(seq 1000); do
    [[ -n $(settings_window) ]] && { echo $(( $(now_ms) - start )); return; }
    sleep 0.005
  done
  echo never
}
close_window() {
  local window
  window=$(settings_window)
  [[ -n $window ]] && xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
  for _ in $(seq 300); do [[ -z $(settings_window) ]] && return; sleep 0.01; done
  echo "(the settings window did not close)"
}
summary() {  # label, then the times
  local label=$1
  shift
  local sorted
  sorted=$(printf '%s\n' "$@" | sort -n)
  printf '%-32s median %s ms, slowest %s ms (of %d: %s)\n' "$label:" \
    "$(echo "$sorted" | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}')" "$(echo "$sorted" | tail -1)" "$#" "$*"
}

"$exe" --autostart >/dev/null 2>&1 &
pid=$!
sleep 10
memory "login launch, 10s idle"
cold=() warm=()
for i in $(seq "$reveals"); do
  cold+=("$(reveal)")
  if [[ $i == 1 ]]; then
    sleep 5
    memory "settings window open 5s"
  fi
  sleep 1
  close_window
  warm+=("$(reveal)")
  sleep 1
  close_window
  if [[ $i == 1 ]]; then
    sleep 60
    memory "60s after it was closed"
  else
    sleep 32  # the page is released 30 s after the window was hidden
  fi
done
summary "reveal, page released (cold)" "${cold[@]}"
summary "reveal, page loaded (warm)" "${warm[@]}"
kill -INT "$pid"
wait "$pid" || true
INNER
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}

for exe in "${executables[@]}"; do
  echo "== $exe (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  measure "$(realpath "$exe")"
done
