#!/usr/bin/env bash
# The test bed's suite, run inside the guest as root (scripts/wayland-testbed.sh --suite): every executable in
# tests/wayland/cases/, one after the other, each with its own folder in the run's folder. A case exits 0 when it
# passes, 77 when it does not apply to this compositor ($VORTIXA_TESTBED_COMPOSITOR), anything else when it fails.
set -uo pipefail
cases_dir=$(cd "$(dirname "$0")" && pwd)/cases
top=$VORTIXA_TESTBED_OUT
failed=()
ran=0
for case_file in "$cases_dir"/*; do
  [[ -f $case_file && -x $case_file ]] || continue
  name=$(basename "$case_file")
  name=${name%.*}
  mkdir -p "$top/$name"
  chmod 1777 "$top/$name"
  echo "=== $name"
  started=$SECONDS
  VORTIXA_TESTBED_OUT=$top/$name "$case_file" 2>&1 | tee "$top/$name/case.log"
  status=${PIPESTATUS[0]}
  case $status in
    0) echo "=== $name passed ($((SECONDS - started)) s)"; ran=$((ran + 1)) ;;
    77) echo "=== $name skipped under $VORTIXA_TESTBED_COMPOSITOR" ;;
    *) echo "=== $name FAILED with status $status ($((SECONDS - started)) s; files in $top/$name)"; failed+=("$name") ;;
  esac
done
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
  exit 1
fi
((ran > 0)) || { echo "no case ran"; exit 1; }
echo "all $ran cases passed"
