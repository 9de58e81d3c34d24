#!/usr/bin/env bash
# Runs every fuzz target for MINUTES minutes each (CI runs them for seconds), starting from the checked-in seeds
# in fuzz/seeds/<target>/ and the corpus kept from earlier runs in build-fuzz/corpus/<target>/. A finding stops
# the run and leaves its input in build-fuzz/artifacts/.
#
# Afterwards each corpus is merged into its smallest subset with the same coverage, in build-fuzz/minimized/.
# With --update-seeds that subset replaces fuzz/seeds/<target>/, to be reviewed and committed, so that CI starts
# from what the long run reached.
#
# Usage: scripts/fuzz.sh [--update-seeds] MINUTES [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

update_seeds=false
if [[ ${1:-} == --update-seeds ]]; then
  update_seeds=true
  shift
fi
minutes=${1:-}
if ! [[ $minutes =~ ^[0-9]+$ ]] || ((minutes == 0)); then
  echo "usage: scripts/fuzz.sh [--update-seeds] MINUTES [TARGET...]" >&2
  exit 2
fi
shift

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if ((${#targets[@]} == 0)); then
  for target in build-fuzz/fuzz/fuzz_*; do
    [[ -x $target ]] && targets+=("$(basename "$target")")
  done
fi

mkdir -p build-fuzz/artifacts
for name in "${targets[@]}"; do
  target=build-fuzz/fuzz/$name
  if [[ ! -x $target ]]; then
    echo "no fuzz target $name" >&2
    exit 2
  fi
  corpus=build-fuzz/corpus/$name
  seeds=fuzz/seeds/$name
  mkdir -p "$corpus" "$seeds"
  echo "==> $name for $minutes min"
  # One fuzzing process per core, sharing the corpus.
  "$target" -max_total_time=$((minutes * 60)) -fork="$(nproc)" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" "$seeds" >"build-fuzz/$name.log" 2>&1 || {
    tail -n 60 "build-fuzz/$name.log"
    echo "$name found a fault; its input is in build-fuzz/artifacts/" >&2
    exit 1
  }
  minimized=build-fuzz/minimized/$name
  rm -rf "$minimized"
  mkdir -p "$minimized"
  "$target" -merge=1 "$minimized" "$seeds" "$corpus" >"build-fuzz/$name.merge.log" 2>&1
  echo "$name: $(find "$corpus" -type f | wc -l) inputs in the corpus, $(find "$minimized" -type f | wc -l) after merging"
  if $update_seeds; then
    rm -rf "$seeds"
    cp -r "$minimized" "$seeds"
  fi
done
