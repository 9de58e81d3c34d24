#!/usr/bin/env bash
# Checks the evdev layer's shortcut keyboard under a real compositor (run inside the Wayland test bed as root, with
# sway): for each keyboard layout, sway is switched to it, a Wayland client (wev) takes the focus, the key sender
# driver types shortcuts with the same layout in its environment, and the keys the client received must be the
# shortcuts' characters.
#   shortcut_check.sh KEY_SENDER_DRIVER
set -u
driver=$1
guest=$VORTIXA_TESTBED_SOURCE/tests/wayland/guest
out=$VORTIXA_TESTBED_OUT
failures=0

# The keysyms a wev log shows pressed, in order, one line. wev binds a second wl_keyboard when a seat's first
# keyboard appears while it runs; the keys of the first one it names are counted.
pressed() {
  awk '/wl_keyboard\] key:.*state: 1 \(pressed\)/ {
         id = $1; if (first == "") first = id; getline; if (id == first) print $2 }' "$1" | tr '\n' ' ' |
    sed 's/ $//'
}

check_layout() { # [--compositor-keymap] layout variant expected-keysyms shortcut...
  local source=environment flags=()
  if [[ $1 == --compositor-keymap ]]; then
    source="the compositor's keymap" flags=(--compositor-keymap)
    shift
  fi
  local layout=$1 variant=$2 expected=$3
  shift 3
  "$guest/as-user" swaymsg "input type:keyboard xkb_layout $layout" >/dev/null
  "$guest/as-user" swaymsg "input type:keyboard xkb_variant '${variant}'" >/dev/null
  local log=$out/wev-$layout$variant-${flags[0]:-env}.log
  "$guest/as-user" stdbuf -oL wev >"$log" 2>&1 &
  local wev=$!
  for _ in $(seq 100); do grep -q "wl_keyboard.*enter" "$log" 2>/dev/null && break; sleep 0.1; done
  if [[ ${#flags[@]} -gt 0 ]]; then
    "$driver" --settle-ms 1500 "${flags[@]}" "$@"
  else
    XKB_DEFAULT_LAYOUT=$layout XKB_DEFAULT_VARIANT=$variant "$driver" --settle-ms 1500 "$@"
  fi
  sleep 0.5
  kill "$wev" 2>/dev/null
  wait "$wev" 2>/dev/null
  local got
  got=$(pressed "$log")
  if [[ $got == "$expected" ]]; then
    echo "ok   $layout${variant:+ ($variant)} from $source: $* typed $got"
  else
    echo "FAIL $layout${variant:+ ($variant)} from $source: $* should type '$expected', the client got '$got'"
    failures=$((failures + 1))
  fi
}

check_layout us "" "Control_L t Shift_L question" "ctrl+t" "?"
check_layout de "" "z y Control_L t" z y ctrl+t
check_layout fr "" "a q m" a q m
check_layout us dvorak "t q" t q
check_layout --compositor-keymap de "" "z y" z y
check_layout --compositor-keymap fr "" "a q" a q
# An XWayland client gets the same keys: X's keymap comes from the compositor's.
check_xwayland() { # layout expected-keysyms shortcut...
  local layout=$1 expected=$2
  shift 2
  "$guest/as-user" swaymsg "input type:keyboard xkb_layout $layout" >/dev/null
  "$guest/as-user" swaymsg "input type:keyboard xkb_variant ''" >/dev/null
  local log=$out/xev-$layout.log
  "$guest/as-user" stdbuf -oL xev -event keyboard >"$log" 2>&1 &
  local xev=$!
  for _ in $(seq 100); do grep -q "FocusIn" "$log" 2>/dev/null && break; sleep 0.1; done
  XKB_DEFAULT_LAYOUT=$layout "$driver" --settle-ms 1000 "$@"
  sleep 0.5
  kill "$xev" 2>/dev/null
  wait "$xev" 2>/dev/null
  local got
  got=$(awk '/^KeyPress event/ { getline; getline; if (match($0, /keysym 0x[0-9a-f]+, [^)]+/)) {
             split(substr($0, RSTART, RLENGTH), part, ", "); print part[2] } }' "$log" | tr '\n' ' ' | sed 's/ $//')
  if [[ $got == "$expected" ]]; then
    echo "ok   XWayland, $layout: $* typed $got"
  else
    echo "FAIL XWayland, $layout: $* should type '$expected', the client got '$got'"
    failures=$((failures + 1))
  fi
}

check_xwayland de "z y Control_L t" z y ctrl+t
echo "$failures failed"
((failures == 0))
