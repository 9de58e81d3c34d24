#!/usr/bin/env bash
# Runs inside the test bed's guest, started by its init with the checkout at /mnt/src and the run's output folder
# at /mnt/out. Reads the run (run.env, command.sh) that scripts/wayland-testbed.sh wrote into the output folder,
# binds both shares at their host paths, starts devices and the chosen compositor, runs the command with a time
# limit and records its output, exit status and a final screenshot. The init powers off afterwards.
set -u
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# shellcheck source=/dev/null
source /mnt/out/run.env
mkdir -p "$TESTBED_SOURCE" "$TESTBED_OUT"
mount --bind /mnt/src "$TESTBED_SOURCE"
mount --bind /mnt/out "$TESTBED_OUT"
out=$TESTBED_OUT
guest=$TESTBED_SOURCE/tests/wayland/guest

note() { echo "testbed: $*"; echo "$(date +%T.%N | cut -c1-12) $*" >>"$out/runner.log"; }
fail_setup() {
  note "setup failed: $*"
  echo "setup failed: $*" >"$out/setup-error"
  dmesg >"$out/dmesg.log" 2>&1
  ps -eo pid,user,tty,args >"$out/processes.log" 2>&1
  [[ -f /tmp/user-session.log ]] && cp /tmp/user-session.log "$out/"
  [[ -d /run/systemd/system ]] && journalctl -b --no-pager >"$out/journal.log" 2>&1
  exit 0
}

# A guest booted with systemd has udevd running already.
if [[ ! -S /run/udev/control ]]; then
  /lib/systemd/systemd-udevd --daemon >/dev/null 2>&1 || fail_setup "udevd did not start"
fi
# Only input devices and uinput's node need udev's properties and permissions; triggering everything takes
# seconds under emulation. Devices a test makes later reach udev as they appear.
udevadm trigger --action=add --subsystem-match=input --subsystem-match=misc >/dev/null 2>&1
udevadm settle --timeout=20 >/dev/null 2>&1
modprobe uinput || fail_setup "no uinput module"
udevadm settle --timeout=5 >/dev/null 2>&1
note "devices ready"

user=tester
uid=$(id -u "$user")
runtime=/run/user/$uid
mkdir -p "$runtime" /run/testbed
chown "$user:$user" "$runtime"
chmod 700 "$runtime"

# What every command sees, as root or as the user (guest/as-user reads it).
session=/run/testbed/session.env
{
  printf 'export HOME=/home/%s USER=%s LOGNAME=%s\n' "$user" "$user" "$user"
  printf 'export PATH=%q\n' "$PATH"
  printf 'export XDG_RUNTIME_DIR=%q\n' "$runtime"
  printf 'export VORTIXA_TESTBED_OUT=%q VORTIXA_TESTBED_SOURCE=%q\n' "$out" "$TESTBED_SOURCE"
  printf 'export VORTIXA_TESTBED_COMPOSITOR=%q VORTIXA_TESTBED_USER=%q VORTIXA_TESTBED_KWIN_COMPOSE=%q\n' \
    "$TESTBED_COMPOSITOR" "$user" "${TESTBED_KWIN_COMPOSE:-Q}"
  printf 'export LANG=C.UTF-8 NO_AT_BRIDGE=1\n'
} >"$session"
as_user() { "$guest/as-user" "$@"; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# KWin takes input devices only in a real logind session: the test user's automatic login on tty1 runs
# /run/testbed/user-session (see tests/wayland/build-image.sh), which starts KWin on the virtual GPU with
# software compositing (QPainter, or OpenGL through Mesa's llvmpipe with VORTIXA_TESTBED_KWIN_COMPOSE=O2) and
# XWayland; the cases' screenshots go through its ScreenShot2 interface (no permission check for them; OpenGL
# compositing only) and their scripts' print() into compositor.log.
start_kwin() {
  cat >/run/testbed/user-session.new <<EOF
#!/bin/bash
exec >/tmp/user-session.log 2>&1
export KWIN_COMPOSE=${TESTBED_KWIN_COMPOSE:-Q} XDG_SESSION_TYPE=wayland KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
  QT_LOGGING_RULES=kwin_scripting.debug=true
exec kwin_wayland --xwayland >$(printf '%q' "$out/compositor.log") 2>&1
EOF
  mv /run/testbed/user-session.new /run/testbed/user-session
  wait_for 90 test -S "$runtime/wayland-0" || fail_setup "KWin did not start (see compositor.log)"
  note "KWin's socket is up"
  {
    printf 'export WAYLAND_DISPLAY=wayland-0 DISPLAY=:0 DBUS_SESSION_BUS_ADDRESS=unix:path=%q/bus\n' "$runtime"
    printf 'export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE\n'
  } >>"$session"
  # What a Plasma session hands to the services the bus starts (the desktop portal and its KDE backend, which
  # picks its backend by the desktop's name and draws on the compositor).
  as_user dbus-update-activation-environment --systemd WAYLAND_DISPLAY=wayland-0 DISPLAY=:0 \
    XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland >>"$out/runner.log" 2>&1 ||
    fail_setup "the session bus did not take the session's environment"
  wait_for 60 as_user xdpyinfo || fail_setup "XWayland did not come up on :0"
}

# GNOME Shell runs headless on a virtual monitor: it opens no input devices, so the cases move its pointer and
# click through Mutter's RemoteDesktop interface (tests/wayland/lib/gnome_session.py). Unsafe mode lets the cases
# use the shell's Eval and Screenshot interfaces, which otherwise answer only a few named programs. The package's
# shell extensions (one for each way the shell loads them) go where the shell finds system extensions before the
# shell starts, as the package puts them; the shell's own services want a system bus.
start_gnome() {
  mkdir -p /usr/share/gnome-shell/extensions /run/dbus
  # Mutter's XWayland wants the X socket folder as a system makes it.
  mkdir -p /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
  cp -r "$TESTBED_SOURCE"/data/gnome-shell/*@vortixa.app /usr/share/gnome-shell/extensions/ ||
    fail_setup "the shell extensions could not be installed"
  dbus-daemon --system --fork >/dev/null 2>&1 || fail_setup "the system bus did not start"
  {
    printf 'export DBUS_SESSION_BUS_ADDRESS=unix:path=%q/bus\n' "$runtime"
    printf 'export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome\n'
  } >>"$session"
  as_user dbus-daemon --session --address="unix:path=$runtime/bus" --fork --nopidfile >/dev/null 2>&1 ||
    fail_setup "the session bus did not start"
  # No animations (windows are where they go at once), no hot corner (a pointer homed to the top left corner
  # would open the overview), no banners over the windows the cases open, no blanking.
  as_user gsettings set org.gnome.desktop.interface enable-animations false &&
    as_user gsettings set org.gnome.desktop.interface enable-hot-corners false &&
    as_user gsettings set org.gnome.desktop.notifications show-banners false &&
    as_user gsettings set org.gnome.desktop.session idle-delay 0 || fail_setup "GNOME's settings could not be set"
  as_user gnome-shell --wayland --headless --virtual-monitor 1280x800 --unsafe-mode >"$out/compositor.log" 2>&1 &
  compositor_pid=$!
  shell_socket_or_end() { compgen -G "$runtime/wayland-[0-9]" || ! kill -0 "$compositor_pid"; }
  wait_for 150 shell_socket_or_end && kill -0 "$compositor_pid" 2>/dev/null ||
    fail_setup "GNOME Shell did not start (see compositor.log)"
  local socket
  socket=$(basename "$(compgen -G "$runtime/wayland-[0-9]" | head -n1)")
  note "GNOME Shell's socket $socket is up"
  printf 'export WAYLAND_DISPLAY=%q DISPLAY=:0\n' "$socket" >>"$session"
  as_user timeout 200 python3 "$TESTBED_SOURCE/tests/wayland/lib/gnome_session.py" started >>"$out/runner.log" 2>&1 ||
    fail_setup "GNOME Shell did not finish starting (see compositor.log)"
  note "GNOME Shell has started"
  # XWayland takes clients that show the cookie Mutter wrote for the session.
  wait_for 30 compgen -G "$runtime/.mutter-Xwaylandauth.*" || fail_setup "Mutter wrote no XWayland cookie"
  printf 'export XAUTHORITY=%q\n' "$(compgen -G "$runtime/.mutter-Xwaylandauth.*" | head -n1)" >>"$session"
  wait_for 60 as_user xdpyinfo || fail_setup "XWayland did not come up on :0"
}

start_sway() {
  seatd -g "$user" >"$out/seatd.log" 2>&1 &
  wait_for 20 test -S /run/seatd.sock || fail_setup "seatd did not start"
  as_user env LIBSEAT_BACKEND=seatd WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS="${TESTBED_OUTPUTS:-1}" \
    WLR_LIBINPUT_NO_DEVICES=1 sway --config "$guest/sway.config" >"$out/compositor.log" 2>&1 &
  compositor_pid=$!
  wait_for 90 test -S "$runtime/wayland-1" || fail_setup "sway did not start (see compositor.log)"
  note "sway's socket is up"
  local sock
  wait_for 30 compgen -G "$runtime/sway-ipc.*.sock" || fail_setup "sway's IPC socket did not appear"
  sock=$(compgen -G "$runtime/sway-ipc.*.sock" | head -n1)
  {
    printf 'export WAYLAND_DISPLAY=wayland-1 SWAYSOCK=%q DISPLAY=:0\n' "$sock"
    printf 'export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway\n'
  } >>"$session"
  wait_for 30 as_user swaymsg -t get_version || fail_setup "sway does not answer on its IPC socket"
  wait_for 60 as_user xdpyinfo || fail_setup "XWayland did not come up on :0"
}

compositor_pid=
case $TESTBED_COMPOSITOR in
  sway) start_sway ;;
  kwin) start_kwin ;;
  gnome) start_gnome ;;
  none) ;;
  *) fail_setup "unknown compositor $TESTBED_COMPOSITOR" ;;
esac
note "session up ($TESTBED_COMPOSITOR)"

chmod 755 "$out/command.sh"
note "command start"
cd "$TESTBED_SOURCE" || fail_setup "no checkout at $TESTBED_SOURCE"
if [[ $TESTBED_AS == root ]]; then
  # shellcheck source=/dev/null
  (source "$session" && exec timeout -k 5 "$TESTBED_LIMIT" "$out/command.sh") >"$out/output.log" 2>&1 </dev/null
else
  as_user timeout -k 5 "$TESTBED_LIMIT" "$out/command.sh" >"$out/output.log" 2>&1 </dev/null
fi
status=$?
[[ $status -eq 124 ]] && echo "the command did not end within $TESTBED_LIMIT s" >>"$out/output.log"
note "command end, status $status"
echo "$status" >"$out/status"

if [[ $TESTBED_COMPOSITOR == sway ]]; then
  as_user grim "$out/screen-final.png" >>"$out/runner.log" 2>&1
  # sway may crash on `swaymsg exit`; a signal ends it cleanly enough before the power goes.
  kill -TERM "$compositor_pid" 2>/dev/null
elif [[ $TESTBED_COMPOSITOR == gnome ]]; then
  as_user timeout 30 python3 "$TESTBED_SOURCE/tests/wayland/lib/gnome_session.py" screenshot "$out/screen-final.png" \
    >>"$out/runner.log" 2>&1
  kill -TERM "$compositor_pid" 2>/dev/null
fi
dmesg >"$out/dmesg.log" 2>&1
[[ -d /run/systemd/system ]] && journalctl -b --no-pager >"$out/journal.log" 2>&1
sync
