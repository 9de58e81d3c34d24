#!/usr/bin/env bash
# Builds the test bed's guest into DIR: rootfs.img (ext4, booted read-only with snapshot=on), vmlinuz and
# initrd.img (Debian's own kernel), packages.txt (what was installed). The root file system comes from the host's
# apt sources, so the guest runs the same Debian release as the host. Runs as root: the guest's files keep their
# owners in the image.
# Usage: tests/wayland/build-image.sh DIR [PACKAGE-LIST...]   (default: tests/wayland/guest-packages.txt)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build-image.sh DIR [PACKAGE-LIST...]}
shift
lists=("$@")
((${#lists[@]})) || lists=("$here/guest-packages.txt")
mkdir -p "$out"

suite=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -s "$file" ]] && grep -q '^[^#]' "$file" && sources+=("$file")
done
((${#sources[@]})) || { echo "build-image: the host has no apt sources to build the guest from" >&2; exit 1; }
packages=$(cat "${lists[@]}" | grep -v '^\s*\(#\|$\)' | tr -s ' \n' ',' | sed 's/,$//')

[[ $(id -u) -eq 0 ]] || { echo "build-image: run as root" >&2; exit 1; }
root=$(mktemp -d "$out/root.XXXXXX")
trap 'rm -rf "$root"' EXIT

# The test user is uid 1000 with a home; the compositors run as that user. Documentation, manual pages and
# translations are left out: nobody reads them in the guest.
mmdebstrap --mode=root --variant=apt --include="$packages" \
  --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-include=/usr/share/doc/*/copyright' \
  --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/locale/*' \
  --dpkgopt='path-exclude=/usr/share/info/*' \
  --customize-hook='chroot "$1" useradd --create-home --uid 1000 --shell /bin/bash tester' \
  --customize-hook="copy-in $here/guest-init.sh /sbin" \
  --customize-hook='mv "$1/sbin/guest-init.sh" "$1/sbin/testbed-init" && chmod 755 "$1/sbin/testbed-init"' \
  --customize-hook='chroot "$1" dpkg-query -W -f="\${Package} \${Version}\n" > "$1/root/packages.txt"' \
  "$suite" "$root" "${sources[@]}"

# For a guest booted with systemd (KWin needs a logind session): the test user logs in on tty1 by itself and its
# login shell runs what the runner puts in /run/testbed/user-session; the runner starts as a service.
if [[ -d $root/lib/systemd/system && -x $root/lib/systemd/systemd ]]; then
  mkdir -p "$root/etc/systemd/system/getty@tty1.service.d" "$root/etc/systemd/system/multi-user.target.wants"
  cat >"$root/etc/systemd/system/getty@tty1.service.d/autologin.conf" <<'UNIT'
[Service]
ExecStart=
ExecStart=-/sbin/agetty --autologin tester --noclear %I linux
UNIT
  cat >"$root/etc/systemd/system/testbed.service" <<'UNIT'
[Unit]
Description=The test bed's runner
After=systemd-logind.service systemd-udev-trigger.service
[Service]
Type=oneshot
ExecStart=/sbin/testbed-init
StandardOutput=tty
StandardError=tty
TTYPath=/dev/ttyS0
UNIT
  ln -sf ../testbed.service "$root/etc/systemd/system/multi-user.target.wants/testbed.service"
  cat >"$root/home/tester/.bash_profile" <<'PROFILE'
if [ "$(tty)" = /dev/tty1 ]; then
  # systemd mounts /run noexec: the session script is read by bash, not executed.
  while [ ! -f /run/testbed/user-session ]; do sleep 0.2; done
  exec bash /run/testbed/user-session
fi
PROFILE
  chroot "$root" chown tester:tester /home/tester/.bash_profile
fi

cp "$root"/boot/vmlinuz-* "$out/vmlinuz.new"
cp "$root"/boot/initrd.img-* "$out/initrd.img.new"
mv "$root/root/packages.txt" "$out/packages.txt"
rm -rf "${root:?}"/boot/* "${root:?}"/var/cache/apt/* "${root:?}"/var/lib/apt/lists/*

# Free room for what the tests write (the snapshot overlay keeps the image itself unchanged).
used_mb=$(du -sm "$root" | cut -f1)
size_mb=$((used_mb + used_mb / 4 + 512))
rm -f "$out/rootfs.img.new"
mkfs.ext4 -q -F -L testbed -d "$root" "$out/rootfs.img.new" "${size_mb}M"
mv "$out/vmlinuz.new" "$out/vmlinuz"
mv "$out/initrd.img.new" "$out/initrd.img"
mv "$out/rootfs.img.new" "$out/rootfs.img"
