#!/usr/bin/env python3
"""Times the evdev pass-through in the Wayland test bed (as root, no compositor needed): a frame written on a
uinput "physical" mouse until a reader has it, read from the mouse itself (the floor: no pass-through) and from
its virtual twin with the pass-through driver running. Prints median, p90 and p99 of each and what the
pass-through adds. Inside the test bed's software-emulated machine the figures are slower than on hardware;
their difference is the pass-through's share.

    pass_through_latency.py DRIVER [ROUNDS]
"""
import os
import select
import statistics
import sys
import time

from evdev import InputDevice, UInput, ecodes as e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pass_through_check  # noqa: E402
from pass_through_check import CAPS, Driver, TWIN_PREFIX, node_of, wait_until  # noqa: E402

ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 400


def time_frames(mouse, reader, frames):
    """Milliseconds from each frame's write to its SYN_REPORT at the reader."""
    samples = []
    for i in range(ROUNDS):
        frame = frames[i % len(frames)]
        start = time.perf_counter_ns()
        for event_type, code, value in frame:
            mouse.write(event_type, code, value)
        mouse.syn()
        done = False
        while not done:
            select.select([reader.fd], [], [], 2.0)
            for event in reader.read():
                if event.type == e.EV_SYN and event.code == e.SYN_REPORT:
                    done = True
        samples.append((time.perf_counter_ns() - start) / 1e6)
        time.sleep(0.002)
    return samples


def summary(samples):
    ordered = sorted(samples)
    pick = lambda q: ordered[min(len(ordered) - 1, int(q * len(ordered)))]  # noqa: E731
    return statistics.median(ordered), pick(0.9), pick(0.99)


def main():
    pass_through_check.DRIVER = sys.argv[1]
    mouse = UInput(CAPS, name="Testbed Mouse", phys="testbed/mouse0")
    physical = InputDevice(wait_until(lambda: node_of("Testbed Mouse"), 10))
    workloads = {
        "motion": [[(e.EV_REL, e.REL_X, 3), (e.EV_REL, e.REL_Y, -1)], [(e.EV_REL, e.REL_X, -3), (e.EV_REL, e.REL_Y, 1)]],
        "left click": [[(e.EV_KEY, e.BTN_LEFT, 1)], [(e.EV_KEY, e.BTN_LEFT, 0)]],
    }
    floor = {name: time_frames(mouse, physical, frames) for name, frames in workloads.items()}
    physical.close()

    driver = Driver()
    twin = InputDevice(wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 10))
    through = {name: time_frames(mouse, twin, frames) for name, frames in workloads.items()}
    driver.stop()

    print("%d rounds each, ms (median / p90 / p99)" % ROUNDS)
    for name in workloads:
        f = summary(floor[name])
        t = summary(through[name])
        print("%-10s floor %.3f / %.3f / %.3f   through %.3f / %.3f / %.3f   added %.3f / %.3f / %.3f"
              % (name, *f, *t, *(t[i] - f[i] for i in range(3))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
