#!/usr/bin/env bash
# Builds the Debian package of Vortixa and checks it: a release build with Debian's hardening flags in
# build-release/, `cpack -G DEB`, then the package's fields, dependencies and contents, and lintian.
#   scripts/package.sh            -> build-release/vortixa_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build=build-release

npm --prefix pages run --silent build

# Debian's own compiler and linker flags (fortified, stack-protected, PIE, full RELRO and immediate binding);
# without -g, since the package is stripped anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTIXA_TESTS=OFF -DVORTIXA_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build"
rm -f "$build"/vortixa_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/vortixa_*.deb)

echo
echo "==> $deb"
dpkg-deb --field "$deb" Package Version Architecture Section Priority Maintainer Installed-Size
echo
echo "==> dependencies (dpkg-shlibdeps)"
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ */  /'
echo
echo "==> description"
dpkg-deb --field "$deb" Description
echo
echo "==> contents"
dpkg-deb --contents "$deb" | awk '{ printf "  %s %8s  %s\n", $1, $3, $6 }'

depends=$(dpkg-deb --field "$deb" Depends)
for library in libgtk-3-0 libwebkit2gtk-4.1-0 libayatana-appindicator3-1 libx11-6 libc6; do
  [[ $depends == *"$library"* ]] || { echo "package: Depends lacks $library: $depends" >&2; exit 1; }
done

# What a Wayland user needs lands: the udev rule for /dev/uinput, the notes on the input group, the GNOME Shell
# extension for GNOME Shell 42 to 44 and for 45 and later, and the postinst that applies the rule and says how to
# join the group.
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/lib/udev/rules.d/70-vortixa-uinput.rules ./usr/share/doc/vortixa/README.Debian \
  ./usr/share/gnome-shell/extensions/window-reports@vortixa.app/extension.js \
  ./usr/share/gnome-shell/extensions/window-reports-45@vortixa.app/extension.js; do
  [[ $contents == *" $path"* ]] || { echo "package: $path is missing" >&2; exit 1; }
done
[[ $(dpkg-deb --field "$deb" Description) == *"usermod -aG input"* ]] ||
  { echo "package: the description does not say how to join the input group" >&2; exit 1; }
postinst=$(dpkg-deb --info "$deb" postinst) || { echo "package: no postinst" >&2; exit 1; }
[[ $postinst == *"udevadm trigger --name-match=uinput"* && $postinst == *"usermod -aG input"* ]] ||
  { echo "package: the postinst does not apply the udev rule or name the input group" >&2; exit 1; }

echo
echo "==> lintian"
# Errors and warnings fail the package; informational tags are shown.
lintian --fail-on error,warning --display-info --info "$deb"
echo "lintian: no errors or warnings"
echo
echo "package: $deb"
