#pragma once

namespace vortixa::evdev {

/// On a fatal signal, before the process dies the way it would have (the handlers found at installation run
/// next, the crash logger's among them), every registered virtual device gets a release of every key and button,
/// so a crash mid-click leaves nothing pressed even for the moment before the kernel removes the devices.
/// Install once, after the crash logger, before threads start.
void install_crash_release();

/// A virtual device's uinput descriptor, registered for as long as it is open (at most 64 at once; more are
/// left to the kernel's own clean-up). Async-signal-safe bookkeeping: any thread.
void register_for_crash_release(int fd);
void unregister_from_crash_release(int fd);

}  // namespace vortixa::evdev
