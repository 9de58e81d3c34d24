#pragma once

#include "input/mouse_event.h"
#include "linux/evdev/input_frame.h"
#include "linux/evdev/relative_pointer.h"
#include "linux/evdev/wheel_consistency.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vortixa::evdev {

/// The interruption the pass-through gives the gesture logic when the watchdog let the mice go, and when the mouse
/// that drew went away.
inline constexpr char kInterruptionWatchdog[] = "watchdog";
inline constexpr char kInterruptionDeviceRemoved[] = "device-removed";

/// Decides, frame by frame, what each grabbed mouse's virtual twin writes, asking the gesture logic (the
/// listener callback) about the buttons it reads. Everything it does not swallow is written at once, in the frame
/// it came in; pointer motion is always written, so the pointer moves during a stroke too. A right or middle press
/// the gesture logic swallows is held back, and so is its release; whether it becomes a click after all is the
/// gesture logic's call (`replay`). The first device whose trigger press is held back owns the capture until that
/// button comes up: the buttons of any other mouse meanwhile pass untouched, so a second mouse can neither end
/// nor disturb the stroke. A release is written exactly when its press was, so the virtual device is never left
/// with a button down that the physical one has let go. One thread only (the forwarding thread).
class PassThrough {
public:
    explicit PassThrough(input::MouseCallback decide);

    void add_device(DeviceId device, WheelResolution wheel);
    /// Forgets a device that went away and gives the releases for what its virtual twin still holds. A capture it
    /// owned is ended (a "device-removed" interruption), so no stroke waits for a release that cannot come.
    Frame remove_device(DeviceId device);

    /// The events to write on `device`'s virtual twin for one frame read from it (empty: write nothing).
    /// `modifier_flags` are the keyboards' modifiers at this moment (kModifier... bits).
    Frame forward(DeviceId device, const Frame& frame, std::uint32_t modifier_flags);

    struct Emission {
        DeviceId device = -1;
        Frame frame;

        friend bool operator==(const Emission&, const Emission&) = default;
    };
    /// A click of `button` (BTN_RIGHT, BTN_MIDDLE, BTN_SIDE or BTN_EXTRA) where the pointer is, for a press that became
    /// no stroke: a press frame and a release frame on the device that held the press back (another device when that
    /// one is gone; nothing when no mouse is left).
    std::vector<Emission> replay(std::uint16_t button);

    /// Escape went down on a keyboard: the gesture logic hears it while a capture is held.
    void escape(std::uint32_t modifier_flags);

    /// The stream was interrupted (the watchdog let the grabs go): the gesture logic ends what it was doing, and
    /// each device starts over with nothing held and nothing down, the caller having released everything.
    void interrupt(const std::string& notice);

    /// Releases for everything `device`'s virtual twin holds down, forgetting them (quit, or before a grab is let
    /// go).
    Frame release_all(DeviceId device);

    RelativePointer& pointer() { return m_pointer; }
    /// Whether a press of some device is held back now.
    bool capturing() const { return m_owner.has_value(); }

private:
    struct DeviceState {
        WheelResolution wheel;
        std::set<std::uint16_t> down;  ///< keys and buttons written as pressed and not yet released
        std::set<std::uint16_t> held;  ///< buttons whose press was held back
    };
    struct Owner {
        DeviceId device;
        std::uint16_t button;
    };

    bool decide(input::MouseEventKind kind, std::uint32_t flags);
    bool handle_button(DeviceId id, DeviceState& state, const InputEvent& event, std::uint32_t flags, Frame& out);

    input::MouseCallback m_decide;
    RelativePointer m_pointer;
    std::map<DeviceId, DeviceState> m_devices;
    std::optional<Owner> m_owner;
    /// Per trigger button, the device whose held-back press came up last: a replayed click goes there.
    std::map<std::uint16_t, DeviceId> m_last_held_release;
};

}  // namespace vortixa::evdev
