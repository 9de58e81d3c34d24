#!/usr/bin/env python3
"""The memory of the web process Vortixa's overlay pages share, with one overlay surface and with two, and the
program's own resident size: a login launch under sway's layer shell over a grey window, the second output made
while Vortixa runs (`swaymsg create_output`).

Runs as root inside the Wayland test bed, in a session with one output:

    scripts/wayland-testbed.sh --root --name overlay-memory -- python3 bench/wayland/overlay_memory.py [ROUNDS]

Each of ROUNDS (default 5) draws a V, waits for the overlay to hide once its card is gone (the overlay-surface
event with the next serial), then samples every 0.25 s for 2 s: the overlay's memory between gestures, as it
settles. It prints, with one surface and with two, the median and the highest sample of the web process's RSS and
PSS and of the program's RSS, in MiB. The run's folder keeps vortixa.log, recorder-1.log and vortixa-config/.
"""
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "../../tests/wayland/lib"), os.path.join(HERE, "../../tests/wayland/cases")]
import testbed as tb  # noqa: E402
from layer_shell_desktop import events  # noqa: E402
from layer_shell_outputs import add_second_output, outputs, overlay_labels, shared_web_process, start  # noqa: E402

SAMPLE_EVERY = 0.25
SAMPLES_PER_ROUND = 8


def mib(path, key):
    """A "Key: N kB" field of a /proc file in MiB, or None when the process is gone."""
    for line in tb.read_text(path).splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1]) / 1024
    return None


def sample(vortixa):
    web, program = shared_web_process(vortixa)
    return {"web process RSS": mib(f"/proc/{web}/status", "VmRSS"),
            "web process PSS": mib(f"/proc/{web}/smaps_rollup", "Pss"),
            "program RSS": mib(f"/proc/{program}/status", "VmRSS") if program else None}


def hide_serial():
    return max((e.get("serial", 0) for e in events("overlay-surface")), default=0)


def measure(mouse, vortixa, rounds):
    samples = []
    for round_ in range(rounds):
        before = hide_serial()
        mouse.draw(tb.v_stroke((400 + 10 * round_, 250)))
        tb.wait_until(lambda: hide_serial() > before, 20, "the overlay hiding after a V")
        for _ in range(SAMPLES_PER_ROUND):
            samples.append(sample(vortixa))
            time.sleep(SAMPLE_EVERY)
    surfaces = len(overlay_labels())
    figures = []
    for key in samples[0]:
        values = sorted(s[key] for s in samples if s[key] is not None)
        tb.check(values, f"no {key} sampled")
        figures.append(f"{key} median {statistics.median(values):.1f}, max {values[-1]:.1f}")
    print(f"{surfaces} overlay surface{'s' if surfaces > 1 else ''}, {len(samples)} samples over {rounds} Vs "
          f"(MiB): " + "; ".join(figures), flush=True)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    tb.check(tb.COMPOSITOR == "sway" and len(outputs()) == 1,
             "run this in the test bed under sway with one output (scripts/wayland-testbed.sh --root -- ...)")
    executable = tb.vortixa_executable()
    mouse = tb.Mouse()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    try:
        mouse.wait_seen()
        tb.open_devices_to_the_user()
        tb.pointer_speed("flat", 0)
        vortixa = start(executable, home, mouse, processes)
        measure(mouse, vortixa, rounds)
        add_second_output()
        tb.wait_until(lambda: len(overlay_labels()) == 2, 120, "an overlay page for the second output")
        measure(mouse, vortixa, rounds)
    finally:
        tb.end_case(processes, [mouse], config_dir)


if __name__ == "__main__":
    tb.run_case("overlay_memory", main)
