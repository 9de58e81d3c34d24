#!/usr/bin/env bash
# Builds the pages bundle and the native tree into build/ (RelWithDebInfo). Assumes bootstrap.sh has run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -f pages/package.json ]]; then
  npm --prefix pages run --silent build
fi
cmake --preset dev >/dev/null
cmake --build --preset dev
