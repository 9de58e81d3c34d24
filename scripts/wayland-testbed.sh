#!/usr/bin/env bash
# The Wayland test bed: runs a command inside a QEMU virtual machine with Debian's own kernel (uinput included)
# under a real compositor, and collects what it left in build/wayland-testbed/<run>/.
#
#   scripts/wayland-testbed.sh [options] [--] COMMAND [ARG...]   run COMMAND in the guest (from the checkout)
#   scripts/wayland-testbed.sh --suite                           run tests/wayland/suite.sh (every test case)
#   scripts/wayland-testbed.sh --build-image                     only build the guest image (or find it cached)
#
# Options:
#   --compositor sway|kwin|gnome|none  what runs before the command (default sway; kwin: KWin in a logind session,
#                            in a guest booted with systemd; gnome: GNOME Shell headless on a virtual monitor, with
#                            the package's shell extension installed; none: no compositor, devices only)
#   --root                   run the command as root (default: as the compositor's user, "tester", uid 1000)
#   --name NAME              the run's folder name under build/wayland-testbed/ (default: date and compositor)
#   --time-limit SECONDS     the command's limit (default 300); the whole machine gets 240 s more, then is killed
#   --outputs N              outputs of 1280 x 800 side by side (default 1): sway's headless ones; under KWin one
#                            virtual GPU each, whose outputs kscreen-doctor can disable and enable
#
# Inside the guest the checkout is at its host path (read-only) and the command starts there; the run's folder is
# writable at its host path too, named by $VORTIXA_TESTBED_OUT. The command finds WAYLAND_DISPLAY, DISPLAY
# (XWayland), XDG_RUNTIME_DIR, SWAYSOCK (sway) and XDG_SESSION_TYPE=wayland set, under KWin and GNOME also
# DBUS_SESSION_BUS_ADDRESS (the compositor's session bus) and under GNOME XAUTHORITY (XWayland's cookie);
# tests/wayland/guest/as-user runs a command as the compositor's user from a root command. The run's folder holds output.log (the command's standard
# output and error), status (its exit status), screen-final.png, compositor.log, console.log (the serial console),
# runner.log and dmesg.log (journal.log under KWin). This script exits with the command's status, or 1 when the
# guest gave none.
#
# Environment: VORTIXA_TESTBED_CACHE (image cache, default ~/.cache/vortixa-testbed), VORTIXA_TESTBED_ACCEL
# (auto, kvm or tcg; auto tries KVM briefly and falls back to software emulation), VORTIXA_TESTBED_CPUS (default
# up to 4), VORTIXA_TESTBED_MEMORY (MiB, default 2048), VORTIXA_TESTBED_KWIN_COMPOSE (KWin's compositing: Q, the
# default, software QPainter; O2, OpenGL through Mesa's llvmpipe, where KWin gives screenshots and the cases' pixel
# checks run, but paints too slowly in the emulated guest for every check to hold).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

compositor=sway
as=user
name=
limit=300
outputs=1
mode=run
while (($#)); do
  case $1 in
    --compositor) compositor=${2:?}; shift 2 ;;
    --root) as=root; shift ;;
    --name) name=${2:?}; shift 2 ;;
    --time-limit) limit=${2:?}; shift 2 ;;
    --outputs) outputs=${2:?}; shift 2 ;;
    --suite) mode=suite; shift ;;
    --build-image) mode=image; shift ;;
    --) shift; break ;;
    -*) echo "wayland-testbed: unknown option $1 (see the head of $0)" >&2; exit 2 ;;
    *) break ;;
  esac
done
case $compositor in sway | kwin | gnome | none) ;; *) echo "wayland-testbed: unknown compositor $compositor" >&2; exit 2 ;; esac
kwin_compose=${VORTIXA_TESTBED_KWIN_COMPOSE:-Q}
case $kwin_compose in Q | O2) ;; *) echo "wayland-testbed: VORTIXA_TESTBED_KWIN_COMPOSE takes Q or O2" >&2; exit 2 ;; esac
[[ $limit =~ ^[0-9]+$ ]] || { echo "wayland-testbed: --time-limit takes seconds" >&2; exit 2; }
[[ $outputs =~ ^[1-4]$ ]] || { echo "wayland-testbed: --outputs takes 1 to 4" >&2; exit 2; }
if [[ $mode == suite ]]; then
  as=root
  set -- tests/wayland/suite.sh
fi
if [[ $mode != image && $# -eq 0 ]]; then
  echo "wayland-testbed: no command given (see the head of $0)" >&2
  exit 2
fi

say() { echo "wayland-testbed: $*"; }
now() { date +%s.%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

for tool in qemu-system-x86_64 mmdebstrap mkfs.ext4 flock; do
  command -v "$tool" >/dev/null || { say "installing the host's packages"; scripts/bootstrap.sh; break; }
done

# --- the guest image, cached by what it is built from -----------------------------------------------------------
cache=${VORTIXA_TESTBED_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortixa-testbed}
mkdir -p "$cache"
# KWin needs a guest that boots with systemd, so it has an image of its own with more packages.
package_lists=(tests/wayland/guest-packages.txt)
[[ $compositor == kwin ]] && package_lists+=(tests/wayland/guest-packages-kwin.txt)
# GNOME Shell brings several hundred packages of its own: a third image.
[[ $compositor == gnome ]] && package_lists+=(tests/wayland/guest-packages-gnome.txt)
key_inputs=("${package_lists[@]}" tests/wayland/build-image.sh tests/wayland/guest-init.sh /etc/os-release)
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $file ]] && key_inputs+=("$file")
done
key=$(cat "${key_inputs[@]}" | sha256sum | cut -c1-16)
image=$cache/image-$key
image_seconds=
exec 9>"$cache/lock"
flock 9 # another run may be building the same image
if [[ -f $image/rootfs.img ]]; then
  say "guest image $image (cached)"
else
  say "building the guest image into $image (a few minutes, once)"
  started=$(now)
  rm -rf "$image.partial"
  # The guest's files must belong to its own users, so the image is built as root (with sudo, as the bootstrap
  # script installs packages) and then handed to whoever runs the test bed.
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  if ! "${sudo_cmd[@]}" tests/wayland/build-image.sh "$image.partial" "${package_lists[@]/#/$checkout/}" >"$cache/build-$key.log" 2>&1 ||
    ! "${sudo_cmd[@]}" chown -R "$(id -u):$(id -g)" "$image.partial"; then
    tail -n 40 "$cache/build-$key.log"
    say "the guest image could not be built (the whole log: $cache/build-$key.log)"
    exit 1
  fi
  mv "$image.partial" "$image"
  image_seconds=$(seconds_since "$started")
  say "guest image built in $image_seconds s"
  # Keep the three images used last (one of each kind); each is one or two gigabytes.
  kept=0
  mapfile -t images < <(ls -1dt -- "$cache"/image-*/)
  for old in "${images[@]}"; do
    [[ $old == *.partial/ ]] && continue
    kept=$((kept + 1))
    ((kept <= 3)) || rm -rf "$old"
  done
fi
touch "$image"
exec 9>&-
image_mb=$(du -m --apparent-size "$image/rootfs.img" | cut -f1)
image_used_mb=$(du -m "$image/rootfs.img" | cut -f1)
say "image size ${image_mb} MB (${image_used_mb} MB on disk)"
[[ $mode == image ]] && exit 0

# --- the run's folder ------------------------------------------------------------------------------------------
[[ -n $name ]] || name=$(date +%Y%m%d-%H%M%S)-$compositor
[[ $name =~ ^[A-Za-z0-9._-]+$ ]] || { say "--name takes letters, digits, dots, dashes and underscores"; exit 2; }
out=$checkout/build/wayland-testbed/$name
rm -rf "$out"
mkdir -p "$out"
chmod 1777 "$out" # the guest's user writes here through 9p, which keeps the host's owner
ln -sfn "$name" "$checkout/build/wayland-testbed/latest"
{
  printf 'TESTBED_SOURCE=%q\n' "$checkout"
  printf 'TESTBED_OUT=%q\n' "$out"
  printf 'TESTBED_COMPOSITOR=%q\nTESTBED_AS=%q\nTESTBED_LIMIT=%q\n' "$compositor" "$as" "$limit"
  printf 'TESTBED_KWIN_COMPOSE=%q\n' "$kwin_compose"
  printf 'TESTBED_OUTPUTS=%q\n' "$outputs"
} >"$out/run.env"
{
  echo '#!/usr/bin/env bash'
  printf '%q ' "$@"
  echo
} >"$out/command.sh"

# --- the machine -----------------------------------------------------------------------------------------------
cpus=${VORTIXA_TESTBED_CPUS:-$(($(nproc) < 4 ? $(nproc) : 4))}
memory=${VORTIXA_TESTBED_MEMORY:-2048}
console=$out/console.log
qemu_pid=
stop_qemu() {
  [[ -n $qemu_pid ]] || return 0
  if kill -0 "$qemu_pid" 2>/dev/null; then
    kill -TERM "$qemu_pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 "$qemu_pid" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL "$qemu_pid" 2>/dev/null || true
  fi
  wait "$qemu_pid" 2>/dev/null || true
  qemu_pid=
}
trap stop_qemu EXIT
trap 'stop_qemu; exit 130' INT TERM

init=/sbin/testbed-init
machine_args=()
if [[ $compositor == kwin ]]; then
  # systemd starts the runner as a service beside the test user's automatic login on tty1, and KWin draws on a
  # virtual GPU; the serial console is left to the runner.
  init="/lib/systemd/systemd systemd.mask=serial-getty@ttyS0.service systemd.show_status=0"
  machine_args=(-device virtio-gpu-pci)
  # QEMU's virtual GPU connects only its first head without a display window, so each further output is a GPU of
  # its own; KWin drives them all.
  for ((extra = 1; extra < outputs; extra++)); do machine_args+=(-device virtio-gpu-pci); done
fi
start_qemu() { # accel
  local accel_args=(-accel tcg -cpu max)
  [[ $1 == kvm ]] && accel_args=(-accel kvm -cpu host)
  : >"$console"
  # QEMU is this shell's own child (no `timeout` in between, which would put it into a process group of its own),
  # so the traps above always find and end it.
  qemu-system-x86_64 "${accel_args[@]}" -smp "$cpus" -m "$memory" -machine q35 \
    -nodefaults -display none -monitor none -no-reboot -serial "file:$console" \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 init=$init panic=-1 loglevel=4" \
    -drive "file=$image/rootfs.img,format=raw,if=virtio,snapshot=on" \
    -device virtio-rng-pci "${machine_args[@]}" \
    -virtfs "local,path=$checkout,mount_tag=src,security_model=none,readonly=on" \
    -virtfs "local,path=$out,mount_tag=out,security_model=none" \
    >"$out/qemu.log" 2>&1 &
  qemu_pid=$!
}

# Waits until the console holds a line matching $1, at most until the epoch second $2; false when QEMU ended first
# or time ran out. The time each marker first showed is the host's, so the figures need no guest clock.
wait_console() {
  while (($(date +%s) < $2)); do
    grep -q -- "$1" "$console" 2>/dev/null && return 0
    kill -0 "$qemu_pid" 2>/dev/null || { grep -q -- "$1" "$console" 2>/dev/null; return; }
    sleep 0.2
  done
  return 1
}
in_seconds() { echo $(($(date +%s) + $1)); }

# KVM is tried first; on these machines /dev/kvm may exist while the guest kernel hangs in its decompressor under
# it, so a guest that prints nothing within seconds falls back to software emulation (TCG). A hang is remembered
# until the host reboots.
accel=${VORTIXA_TESTBED_ACCEL:-auto}
boot_id=$(cat /proc/sys/kernel/random/boot_id 2>/dev/null || echo unknown)
kvm_hang_mark=$cache/kvm-hangs-$boot_id
if [[ $accel == auto ]]; then
  accel=tcg
  [[ -r /dev/kvm && -w /dev/kvm && ! -e $kvm_hang_mark ]] && accel=kvm
fi
boot_started=$(now)
start_qemu "$accel"
if [[ $accel == kvm ]] && ! wait_console . "$(in_seconds 8)"; then
  if kill -0 "$qemu_pid" 2>/dev/null; then
    say "the guest shows nothing under KVM within 8 s; using software emulation (TCG)"
  else
    say "QEMU ended under KVM ($(tr '\n' ' ' <"$out/qemu.log")); using software emulation (TCG)"
  fi
  stop_qemu
  touch "$kvm_hang_mark"
  accel=tcg
  boot_started=$(now)
  start_qemu tcg
fi
if ! wait_console . "$(in_seconds 60)"; then
  cat "$out/qemu.log"
  say "FAILED: the guest did not boot on this machine (nothing on its console within 60 s; QEMU's messages above)"
  exit 1
fi

# One deadline for the whole machine: the command's limit and 240 s for booting, the compositor and powering off.
deadline=$(in_seconds $((limit + 240)))
timed_out=
wait_console "testbed: guest up" "$deadline" || timed_out=1
boot_seconds=$(seconds_since "$boot_started")
session_started=$(now)
wait_console "testbed: command start\|testbed: setup failed\|testbed: power off" "$deadline" || timed_out=1
session_seconds=$(seconds_since "$session_started")
command_started=$(now)
wait_console "testbed: command end\|testbed: power off" "$deadline" || timed_out=1
command_seconds=$(seconds_since "$command_started")
poweroff_started=$(now)
while kill -0 "$qemu_pid" 2>/dev/null && (($(date +%s) < deadline)); do sleep 0.2; done
if kill -0 "$qemu_pid" 2>/dev/null; then
  timed_out=1
  say "the guest did not power off within the run's limit ($((limit + 240)) s); ending it"
fi
stop_qemu
poweroff_seconds=$(seconds_since "$poweroff_started")

if [[ -f $out/output.log ]]; then
  echo "----- output of: $* -----"
  cat "$out/output.log"
  echo "-----"
fi
if [[ -f $out/setup-error ]]; then
  say "FAILED: $(cat "$out/setup-error")"
  [[ -f $out/compositor.log ]] && tail -n 20 "$out/compositor.log"
fi
say "times: image ${image_seconds:-cached} s, boot ${boot_seconds} s ($accel, $cpus CPUs, ${memory} MiB)," \
  "$compositor up ${session_seconds} s, command ${command_seconds} s, power-off ${poweroff_seconds} s"
say "files in ${out#"$checkout"/}/"
if [[ ! -f $out/status ]]; then
  [[ -n $timed_out ]] && say "FAILED: the run's time ran out ($((limit + 240)) s for the machine)"
  say "FAILED: the guest gave no exit status; the console's end:"
  tail -n 30 "$console"
  exit 1
fi
status=$(cat "$out/status")
say "exit status $status"
exit "$status"
