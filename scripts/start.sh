#!/usr/bin/env bash
# Sets up, builds and starts Vortixa. Arguments are passed on (for example --autostart).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh
exec build/src/vortixa "$@"
