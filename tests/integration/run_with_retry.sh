#!/usr/bin/env bash
# Runs the integration tests. A test that fails is run once more on its own, and the run fails only when it fails
# again: these tests drive a real X server, window manager and web processes on a shared machine, where a rare
# timing fault outside the program can fail one case. A test that passed only when run again is a flaky test, a
# fault to mend: the run still passes, but the test is named in a FLAKY line at the end of the output and, when
# VORTIXA_FLAKY_REPORT names a file, in a line appended to that file (scripts/test.sh shows it at its end, where a
# passing test's output is not shown otherwise).
set -uo pipefail
binary=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$binary" --gtest_output="json:$work/first.json" "$@" </dev/null
status=$?
[[ $status -eq 0 ]] && exit 0
# A run that ended without its report (a crash of the test program itself) is not retried.
[[ -s $work/first.json ]] || exit "$status"

failed=$(python3 - "$work/first.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
names = [f"{suite['name']}.{test['name']}" for suite in report.get("testsuites", [])
         for test in suite.get("testsuite", []) if test.get("failures")]
print(":".join(names))
PY
)
[[ -n $failed ]] || exit "$status"

printf '\n==> running the failed integration tests once more: %s\n\n' "${failed//:/ }"
# The failed tests' filter comes last, so that it replaces a filter among the arguments.
if "$binary" "$@" --gtest_filter="$failed" </dev/null; then
  line="FLAKY (failed, then passed when run again) in $(basename "$binary"): ${failed//:/ }"
  printf '\n==> %s\n' "$line"
  if [[ -n ${VORTIXA_FLAKY_REPORT:-} ]]; then
    printf '%s %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$line" >>"$VORTIXA_FLAKY_REPORT"
  fi
  exit 0
fi
exit 1
