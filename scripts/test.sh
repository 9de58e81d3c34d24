#!/usr/bin/env bash
# Runs every test: the native unit and integration tests and the install check (an install into a temporary
# prefix, validated and started), the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets for a bounded time, and the page tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${VORTIXA_FUZZ_SECONDS:-20}

step() { printf '\n==> %s\n' "$*"; }

step bootstrap
scripts/bootstrap.sh

step "build"
scripts/build.sh

step "native tests"
ctest --test-dir build --output-on-failure -j "$jobs"

step "unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORTIXA_DESKTOP=OFF \
  -DVORTIXA_SANITIZE=address,undefined -DVORTIXA_WERROR=ON >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit

step "fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTIXA_DESKTOP=OFF \
  -DVORTIXA_FUZZ=ON -DVORTIXA_TESTS=OFF >/dev/null
cmake --build build-fuzz
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/seeds/$name ]] && seeds=("fuzz/seeds/$name")
  log=build-fuzz/$name.log
  echo "$name"
  if ! "$target" -max_total_time="$fuzz_seconds" "$corpus" "${seeds[@]+"${seeds[@]}"}" >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
done

if [[ -f pages/package.json ]]; then
  step "page tests"
  npm --prefix pages test
fi

step "all tests passed"
