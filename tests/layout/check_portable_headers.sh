#!/usr/bin/env bash
# Keeps the layers apart:
# - a portable module (everything but src/linux) includes no GUI, GLib, X11 or WebKit header, and its headers speak
#   of no windowing system: no X11, XTest, XCB, root windows or event taps. It reaches the desktop only through the
#   interfaces it declares, which a desktop backend implements;
# - X11, XCB, GDK's X11 and keybinder headers are included only by the X11 backend (src/linux/x11), and the GTK
#   application (src/linux/app) includes nothing of it: it receives the backend as a `DesktopBackend`.
set -euo pipefail
src=${1:-$(dirname "$0")/../../src}
forbidden='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gtk/|gdk/|gdk-pixbuf/|glib|gio/|gobject/|X11/|xcb/|webkit|libayatana|keybinder|cairo)'
windowing_words='X11|XTest|\bXCB\b|Xlib|root[ _-]?window|event[ _-]?tap|TapNotice'
x11_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](X11/|xcb/|gdk/gdkx|keybinder)'
status=0
for module in "$src"/*/; do
  name=$(basename "$module")
  [[ $name == linux ]] && continue
  if hits=$(grep -rnE "$forbidden" "$module" --include='*.h' --include='*.cpp'); then
    printf 'module %s includes a platform header:\n%s\n' "$name" "$hits"
    status=1
  fi
  if hits=$(grep -rnEi "$windowing_words" "$module" --include='*.h'); then
    printf 'a header of module %s speaks of a windowing system:\n%s\n' "$name" "$hits"
    status=1
  fi
done
if hits=$(grep -rnE "$x11_headers" "$src" --include='*.h' --include='*.cpp' | grep -v "^$src/linux/x11/"); then
  printf 'X11 headers outside the X11 backend (src/linux/x11):\n%s\n' "$hits"
  status=1
fi
if hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*"linux/x11/' "$src/linux/app"); then
  printf 'the GTK application names the X11 backend:\n%s\n' "$hits"
  status=1
fi
exit $status
