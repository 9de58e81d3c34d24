#!/usr/bin/env bash
# Fails when a portable module includes a GUI, GLib, X11 or WebKit header: the portable code reaches the desktop only
# through interfaces it declares, which the Linux backend (src/linux) implements.
set -euo pipefail
src=${1:-$(dirname "$0")/../../src}
forbidden='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gtk/|gdk/|gdk-pixbuf/|glib|gio/|gobject/|X11/|xcb/|webkit|libayatana|keybinder|cairo)'
status=0
for module in "$src"/*/; do
  name=$(basename "$module")
  [[ $name == linux ]] && continue
  if hits=$(grep -rnE "$forbidden" "$module" --include='*.h' --include='*.cpp'); then
    printf 'module %s includes a platform header:\n%s\n' "$name" "$hits"
    status=1
  fi
done
exit $status
