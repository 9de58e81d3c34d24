#!/usr/bin/env bash
# Whole-process recognition speed: `vortixa-cli recognize` over 60 strokes with a 100-binding configuration
# (process start and configuration reading included) against the straightforward baseline, a program of its own
# built from the direct transcription of the matching definition, in one run. Prints median and p90 of each,
# the per-stroke cost inside the process (60 strokes minus none, divided by 60) and the ratio of the medians.
# Both programs must give the same answers on every stroke, or nothing is reported.
#
#   scripts/measure-recognition.sh [--build DIR] [--runs N] [--baseline-runs N] [--also NAME=PATH ...]
#
# --also times another build of vortixa-cli beside them (for example the one of the main branch).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
runs=40
baseline_runs=5
also=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --baseline-runs) baseline_runs="$2"; shift 2 ;;
    --also) also+=("$2"); shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

cmake --build "$build" --target vortixa-cli vortixa_recognition_fixture vortixa_reference_recognize >/dev/null
grep -E '^CMAKE_BUILD_TYPE|^CMAKE_CXX_FLAGS_(RELWITHDEBINFO|RELEASE):' "$build/CMakeCache.txt" || true

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
"$build/bench/vortixa_recognition_fixture" "$fixture"
# Copies, so that a rebuild during the measurement changes nothing.
cp "$build/tools/vortixa-cli" "$build/bench/vortixa_reference_recognize" "$fixture/"

python3 - "$fixture" "$runs" "$baseline_runs" "$fixture/vortixa-cli" "$fixture/vortixa_reference_recognize" \
  ${also[@]+"${also[@]}"} <<'PY'
import json, math, os, statistics, subprocess, sys, tempfile, time

fixture, runs, baseline_runs, cli, baseline = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
config = f"{fixture}/config.json"
strokes = f"{fixture}/strokes.jsonl"
empty = f"{fixture}/none.jsonl"
open(empty, "w").close()
programs = [("vortixa-cli", cli, runs)] + [(a.split("=", 1)[0], a.split("=", 1)[1], runs) for a in sys.argv[6:]]
programs.append(("baseline", baseline, baseline_runs))

def run(path, stdin_path):
    """Wall time, processor time (user + system) and output of one whole run."""
    with open(stdin_path, "rb") as stdin, tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        child = subprocess.Popen([path, "recognize", "--config", config], stdin=stdin, stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"{path} exited with {child.returncode}")
        out.seek(0)
        return wall, usage.ru_utime + usage.ru_stime, out.read().decode()

def same(a, b):
    if isinstance(a, float) or isinstance(b, float):
        return isinstance(a, (int, float)) and isinstance(b, (int, float)) and abs(a - b) <= 1e-9
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b

answers = {name: run(path, strokes)[2].splitlines() for name, path, _ in programs}
expected = answers["baseline"]
verdicts = {}
for name, lines in answers.items():
    if len(lines) != len(expected) or not all(same(json.loads(x), json.loads(y)) for x, y in zip(lines, expected)):
        sys.exit(f"{name} and the baseline disagree on the fixture's strokes")
for line in expected:
    reason = json.loads(line)["rejectedReason"] or "accepted"
    verdicts[reason] = verdicts.get(reason, 0) + 1
print("verdicts:", ", ".join(f"{k} {v}" for k, v in sorted(verdicts.items())))

# Interleaved, so that other work on the machine weighs on every program alike.
times = {name: {"strokes": [], "none": [], "cpu": [], "cpu none": []} for name, _, _ in programs}
for i in range(max(runs, baseline_runs)):
    for name, path, count in programs:
        if i < count:
            wall, cpu, _ = run(path, strokes)
            times[name]["strokes"].append(wall)
            times[name]["cpu"].append(cpu)
            wall, cpu, _ = run(path, empty)
            times[name]["none"].append(wall)
            times[name]["cpu none"].append(cpu)

def p90(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, math.ceil(0.9 * len(ordered)) - 1)]

ms = lambda s: f"{s * 1000:9.1f}"
print("wall time of the whole process over the 60 strokes (median, p90), of the process reading the configuration")
print("and answering no stroke (median), the difference per stroke; then the same in processor time (user + system)")
print(f"{'program':<14}{'runs':>5} {'median ms':>9} {'p90 ms':>9} {'no strokes':>10} {'per stroke us':>13}"
      f" {'cpu ms':>9} {'cpu p90':>9} {'cpu none':>9} {'cpu/stroke us':>13}")
medians = {}
cpu_medians = {}
for name, _, count in programs:
    t = times[name]
    medians[name] = statistics.median(t["strokes"])
    cpu_medians[name] = statistics.median(t["cpu"])
    per_stroke = (medians[name] - statistics.median(t["none"])) / 60
    cpu_per_stroke = (cpu_medians[name] - statistics.median(t["cpu none"])) / 60
    print(f"{name:<14}{count:>5} {ms(medians[name])} {ms(p90(t['strokes']))} {ms(statistics.median(t['none'])):>10}"
          f" {per_stroke * 1e6:13.0f} {ms(cpu_medians[name])} {ms(p90(t['cpu']))} {ms(statistics.median(t['cpu none']))}"
          f" {cpu_per_stroke * 1e6:13.0f}")
for name, _, _ in programs[:-1]:
    print(f"ratio baseline / {name}: {medians['baseline'] / medians[name]:.1f}x whole process wall time,"
          f" {cpu_medians['baseline'] / cpu_medians[name]:.1f}x processor time (medians)")
PY
