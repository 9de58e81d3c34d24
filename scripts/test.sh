#!/usr/bin/env bash
# Runs every test: the native unit and integration tests and the install check (an install into a temporary
# prefix, validated and started), the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer and
# under ThreadSanitizer, the fuzz targets for a bounded time, and the page tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${VORTIXA_FUZZ_SECONDS:-20}

step() { printf '\n==> %s\n' "$*"; }

step bootstrap
scripts/bootstrap.sh

step "C++ formatting"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

step "build"
scripts/build.sh

step "native tests"
ctest --test-dir build --output-on-failure -j "$jobs"

step "unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$jobs"

step "unit tests with ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$jobs"

step "fuzz targets (${fuzz_seconds}s each)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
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
