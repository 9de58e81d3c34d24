#!/usr/bin/env bash
# Installs everything Vortixa needs to build, run and test on Debian 12. Quick when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  # build
  g++ cmake ninja-build pkg-config git ccache
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libkeybinder-3.0-dev
  libx11-dev libxi-dev libxtst-dev libxinerama-dev libxext-dev libxrandr-dev nlohmann-json3-dev uuid-dev zlib1g-dev
  # the evdev and uinput input layer (Wayland sessions): devices and virtual devices, hotplug, keyboard layouts
  libevdev-dev libudev-dev libxkbcommon-dev
  # the Wayland desktop backend: GTK windows as layer-shell surfaces (overlay, corners, toolbar, scratchpad)
  libgtk-layer-shell-dev libwayland-dev
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb openbox xcompmgr xdotool xclip x11-utils x11-xserver-utils xauth dbus dbus-x11 imagemagick
  # pages
  nodejs npm chromium fonts-noto-cjk
  # installation and the Debian package: the icon renderer, the validators, cpack's helpers and lintian
  librsvg2-bin desktop-file-utils appstream python3 file dpkg-dev lintian
  # the Wayland test bed (scripts/wayland-testbed.sh): a virtual machine with a real kernel, its root file system
  # from Debian's archive as an ext4 image, the kernel's uinput for virtual input devices
  qemu-system-x86 qemu-utils mmdebstrap e2fsprogs
)

missing=()
for package in "${debian_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

# nodejs and npm may come from outside Debian's archive on a developer machine; a working node and npm suffice.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for package in "${missing[@]}"; do
    [[ "$package" == nodejs || "$package" == npm ]] || filtered+=("$package")
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ -f pages/package-lock.json ]]; then
  stamp=pages/node_modules/.package-lock.json
  if [[ ! -f "$stamp" || pages/package-lock.json -nt "$stamp" ]]; then
    echo "bootstrap: installing page dependencies"
    (cd pages && npm ci --no-audit --no-fund)
  fi
fi
