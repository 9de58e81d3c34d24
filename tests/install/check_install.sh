#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, as a packager would, and checks what lands there: the file layout,
# the desktop entry and the AppStream metadata against their validators, the programs' answers to --help, --version
# and a wrong option without a display, and the installed vortixa running away from the build tree: its pages come
# from inside the executable, and it points an enabled login entry at itself.
#   tests/install/check_install.sh [build folder, default build]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
app_id=app.vortixa.Vortixa
version=$(sed -n 's/^project(Vortixa VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
icon_sizes=(16 24 32 48 64 128 256 512)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]+"${pids[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/usr
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# The layout: exactly these files, nothing more.
expected=(
  bin/vortixa bin/vortixa-cli
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  share/man/man1/vortixa.1.gz share/man/man1/vortixa-cli.1.gz
  share/doc/vortixa/copyright share/doc/vortixa/changelog.gz share/doc/vortixa/README.Debian
  lib/udev/rules.d/70-vortixa-uinput.rules
  share/gnome-shell/extensions/window-reports@vortixa.app/metadata.json
  share/gnome-shell/extensions/window-reports@vortixa.app/extension.js
  share/gnome-shell/extensions/window-reports-45@vortixa.app/metadata.json
  share/gnome-shell/extensions/window-reports-45@vortixa.app/extension.js
)
for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) \
  >"$work/layout.diff" || fail "installed files differ from the expected layout (< expected, > installed):
$(cat "$work/layout.diff")"
for program in vortixa vortixa-cli; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
done

# The GNOME Shell extensions: GNOME Shell loads one only when its metadata names the folder's UUID, and runs each
# variant only on the versions it lists; no version may list both (the shell would run the wrong one there).
output=$(python3 - "$prefix/share/gnome-shell/extensions" <<'PY' 2>&1) || fail "the GNOME Shell extensions: $output"
import json, pathlib, sys
claimed = {}
for folder in sorted(pathlib.Path(sys.argv[1]).iterdir()):
    metadata = json.loads((folder / "metadata.json").read_text())
    if metadata["uuid"] != folder.name:
        sys.exit(f"{folder.name}: its metadata names {metadata['uuid']}")
    for version in metadata["shell-version"]:
        if version in claimed:
            sys.exit(f"GNOME Shell {version} is listed by {claimed[version]} and {folder.name}")
        claimed[version] = folder.name
PY

# PNG width and height from the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for size in "${icon_sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [[ -f $png ]] && [[ $(png_size "$png") == "${size}x${size}" ]] || fail "$png is not ${size}x${size}"
done

for page in vortixa vortixa-cli; do
  man_page=$prefix/share/man/man1/$page.1.gz
  [[ -f $man_page ]] || continue
  zcat "$man_page" | grep -q "^\.SH NAME" || fail "$man_page has no NAME section"
  # groff's warnings name anything it had to guess; a clean page has none.
  warnings=$(zcat "$man_page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1 || true)
  [[ -z $warnings ]] || fail "$man_page: $warnings"
done
grep -q "The Vortixa developers" "$prefix/share/doc/vortixa/copyright" || fail "the copyright file names no holder"

# The desktop entry and the metadata, each against its validator, and together (launchable, icon, binaries).
desktop=$prefix/share/applications/$app_id.desktop
if ! output=$(desktop-file-validate "$desktop" 2>&1) || [[ -n $output ]]; then
  fail "desktop-file-validate $desktop: $output"
fi
grep -qx 'Exec=vortixa' "$desktop" || fail "the desktop entry does not start vortixa"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
output=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate $metainfo: $output"
output=$(appstreamcli validate-tree --no-net "$work" 2>&1) || fail "appstreamcli validate-tree: $output"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"

# --help, --version and a wrong option answer without a display or a session bus.
run() {  # run STDOUT-FILE STDERR-FILE PROGRAM ARGUMENTS...; prints the exit status
  local out=$1 err=$2
  shift 2
  local status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" "$@") \
    >"$out" 2>"$err" </dev/null || status=$?
  echo "$status"
}
for program in vortixa vortixa-cli; do
  exe=$prefix/bin/$program
  status=$(run "$work/out" "$work/err" "$exe" --version)
  [[ $status == 0 && $(cat "$work/out") == "$program $version" && ! -s $work/err ]] ||
    fail "$program --version: status $status, output '$(cat "$work/out")', errors '$(cat "$work/err")'"
  status=$(run "$work/out" "$work/err" "$exe" --help)
  [[ $status == 0 ]] && grep -q "^Usage: $program" "$work/out" && [[ ! -s $work/err ]] ||
    fail "$program --help: status $status, output '$(cat "$work/out")', errors '$(cat "$work/err")'"
  status=$(run "$work/out" "$work/err" "$exe" --no-such-option)
  [[ $status == 2 && ! -s $work/out ]] && grep -q "Usage: $program" "$work/err" ||
    fail "$program --no-such-option: status $status, output '$(cat "$work/out")', errors '$(cat "$work/err")'"
done

# The installed program on its own X server and session bus, from a folder outside the build tree, with a login
# entry that an older copy in another place wrote: start-up rewrites it for this executable, and the settings page
# loads from the assets inside the executable (the remote inspector lists it with its title).
home=$work/home
autostart=$home/.config/autostart/$app_id.desktop
mkdir -p "$(dirname "$autostart")" "$work/run"
chmod 700 "$work/run"
printf '[Desktop Entry]\nType=Application\nName=Vortixa\nExec=/opt/old/vortixa --autostart\n' >"$autostart"
# The inspector's port, reserved as the integration tests reserve theirs (tests/integration/harness/reserved_port.h):
# below the kernel's ephemeral range, which hands a port that was free a moment ago to any outgoing connection of the
# tests running beside this one, and held with its lock file in the shared folder until this script ends.
reserve_port() {
  local folder=/tmp/vortixa-test-ports low=32768 start count first candidate lock
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range || true
  start=$((low - 10000 > 1025 ? low - 10000 : 1025))
  count=$((low - start))
  mkdir -p "$folder"
  chmod 1777 "$folder" 2>/dev/null || true # every user's tests share it; another user's folder stays theirs
  first=$(((RANDOM << 15 | RANDOM) % count))
  for ((i = 0; i < count; i++)); do
    candidate=$((start + (first + i) % count))
    exec {lock}>>"$folder/$candidate.lock" || continue
    if flock -n "$lock" && python3 - "$candidate" 2>/dev/null <<'PY'; then
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(1)
PY
      port=$candidate
      return 0
    fi
    exec {lock}>&-
  done
  return 1
}
reserve_port || { echo "FAIL: no local port for the inspector is free"; exit 1; }
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")
(cd "$work" && exec env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/run" \
  DISPLAY="$display" WEBKIT_INSPECTOR_HTTP_SERVER="127.0.0.1:$port" \
  dbus-run-session -- "$prefix/bin/vortixa" --autostart >"$work/vortixa.out" 2>"$work/vortixa.err") &
session=$!
pids+=("$session")
# The inspector's listing (an HTML page) names each web view by its document's title, "Vortixa" once index.html
# has loaded, and by its address.
page_listed() {
  python3 - "$port" >"$work/pages.html" 2>/dev/null <<'PY' || return 1
import sys, urllib.request
print(urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/", timeout=2).read().decode())
PY
  grep -q '<div class="targetname">Vortixa</div><div class="targeturl">vortixa://app/index.html' "$work/pages.html"
}
entry_rewritten=false page_loaded=false
deadline=$((SECONDS + 90))
while ((SECONDS < deadline)); do
  grep -qx "Exec=$prefix/bin/vortixa --autostart" "$autostart" && entry_rewritten=true
  $page_loaded || ! page_listed || page_loaded=true
  $entry_rewritten && $page_loaded && break
  kill -0 "$session" 2>/dev/null || break
  sleep 0.5
done
$entry_rewritten || fail "the login entry was not rewritten for the installed vortixa: $(cat "$autostart")"
$page_loaded || fail "the installed vortixa showed no settings page: $(cat "$work/pages.html" 2>/dev/null)
$(cat "$work/vortixa.err")"
# `session` is dbus-run-session itself (the subshell and env exec it); vortixa is its child.
vortixa_pid=$(pgrep -P "$session" -x vortixa || true)
if [[ -n $vortixa_pid ]]; then
  kill -TERM "$vortixa_pid"
  status=0
  wait "$session" || status=$?
  [[ $status == 0 ]] || fail "the installed vortixa ended with status $status: $(cat "$work/vortixa.err")"
else
  fail "the installed vortixa is not running: $(cat "$work/vortixa.err")"
fi

if ((failures)); then
  echo "install check: $failures failed"
  exit 1
fi
echo "install check: the installed tree is complete and valid, and the installed vortixa runs"
