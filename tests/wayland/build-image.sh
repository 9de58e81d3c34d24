#!/usr/bin/env bash
# Builds the test bed's guest into DIR: rootfs.img (ext4, booted read-only with snapshot=on), vmlinuz and
# initrd.img (Debian's own kernel), packages.txt (what was installed). The root file system comes from the host's
# apt sources, so the guest runs the same Debian release as the host. Runs as root: the guest's files keep their
# owners in the image.
# Usage: tests/wayland/build-image.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build-image.sh DIR}
mkdir -p "$out"

suite=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -s "$file" ]] && grep -q '^[^#]' "$file" && sources+=("$file")
done
((${#sources[@]})) || { echo "build-image: the host has no apt sources to build the guest from" >&2; exit 1; }
packages=$(grep -v '^\s*\(#\|$\)' "$here/guest-packages.txt" | tr -s ' \n' ',' | sed 's/,$//')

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
