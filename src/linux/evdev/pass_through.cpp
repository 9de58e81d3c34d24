/*
 * Filters the frames of each mouse: motion and wheel pass, while the decide callback may hold back
 * button presses. The first trigger button held back makes its device the owner of a capture,
 * which lasts until that button is released, the device goes or input is interrupted. Each device
 * keeps two sets, held for presses kept back and down for presses written out, and a release is
 * treated according to the set its press went into. The pointer position and the owner are shared
 * by all devices.
 */
#include "linux/evdev/pass_through.h"

#include <linux/input.h>

namespace vortixa::evdev {

namespace {

using input::MouseEventKind;

// BTN_SIDE and BTN_EXTRA are the "back" and "forward" side buttons.
bool is_trigger_button(std::uint16_t code) {
    return code == BTN_RIGHT || code == BTN_MIDDLE || code == BTN_SIDE || code == BTN_EXTRA;
}
bool is_read_button(std::uint16_t code) { return code == BTN_LEFT || is_trigger_button(code); }

// The default stands for BTN_LEFT, the one read button without a case.
MouseEventKind press_kind(std::uint16_t code) {
    switch (code) {
    case BTN_RIGHT: return MouseEventKind::RightDown;
    case BTN_MIDDLE: return MouseEventKind::MiddleDown;
    case BTN_SIDE: return MouseEventKind::BackDown;
    case BTN_EXTRA: return MouseEventKind::ForwardDown;
    default: return MouseEventKind::LeftDown;
    }
}

// Called only with trigger buttons, so the default is the right button; drag_kind relies on the
// same.
MouseEventKind release_kind(std::uint16_t code) {
    switch (code) {
    case BTN_MIDDLE: return MouseEventKind::MiddleUp;
    case BTN_SIDE: return MouseEventKind::BackUp;
    case BTN_EXTRA: return MouseEventKind::ForwardUp;
    default: return MouseEventKind::RightUp;
    }
}

MouseEventKind drag_kind(std::uint16_t code) {
    switch (code) {
    case BTN_MIDDLE: return MouseEventKind::MiddleDragged;
    case BTN_SIDE: return MouseEventKind::BackDragged;
    case BTN_EXTRA: return MouseEventKind::ForwardDragged;
    default: return MouseEventKind::RightDragged;
    }
}

}  // namespace

PassThrough::PassThrough(input::MouseCallback decide) : m_decide(std::move(decide)) {}

// Adding an id again replaces its state, so held and down start empty.
void PassThrough::add_device(DeviceId device, WheelResolution wheel) { m_devices[device] = DeviceState{wheel, {}, {}}; }

Frame PassThrough::remove_device(DeviceId device) {
    // Collected before the erase, which discards the down set they are built from.
    Frame releases = release_all(device);
    m_devices.erase(device);
    // Only the loss of the owning device ends a capture. The owner is cleared before the callback
    // hears of it.
    if (m_owner && m_owner->device == device) {
        m_owner.reset();
        input::MouseEvent event;
        event.kind = MouseEventKind::InputInterrupted;
        event.notice = kInterruptionDeviceRemoved;
        m_decide(event);
    }
    return releases;
}

bool PassThrough::decide(MouseEventKind kind, std::uint32_t flags) {
    input::MouseEvent event;
    event.kind = kind;
    event.x = m_pointer.position().x;
    event.y = m_pointer.position().y;
    event.flags = flags;
    return m_decide(event);
}

// Writes the event to out or keeps it back, and returns true when kept back so that forward can
// drop the scan code too.
bool PassThrough::handle_button(DeviceId id, DeviceState& state, const InputEvent& event, std::uint32_t flags,
                                Frame& out) {
    const std::uint16_t code = event.code;
    const bool owned_here = m_owner && m_owner->device == id;
    if (event.value == 2) {  // auto-repeat: follows whatever became of the press
        if (!state.held.contains(code))
            out.push_back(event);
        return state.held.contains(code);
    }
    if (event.value == 1) {
        // Another mouse's buttons pass untouched while one mouse draws; and without a capture a left press is
        // nothing to the gesture logic.
        const bool ask = m_owner ? owned_here : is_trigger_button(code);
        if (ask && decide(press_kind(code), flags)) {
            state.held.insert(code);
            // Only the first trigger button becomes the owner. If right started the capture and
            // left is then held back as well, the owner stays right.
            if (!m_owner && is_trigger_button(code))
                m_owner = Owner{id, code};
            return true;
        }
        state.down.insert(code);
        out.push_back(event);
        return false;
    }
    // A release whose press was held back is held back too, whatever the callback says, or a
    // release without a press would be written.
    if (state.held.erase(code) != 0) {
        if (is_trigger_button(code)) {
            // Stored before the callback runs, so a replay made in response to this release finds
            // the device.
            m_last_held_release[code] = id;
            if (owned_here && m_owner->button == code) {
                m_owner.reset();
                decide(release_kind(code), flags);
            }
        }
        return true;
    }
    // Reached by a trigger button on the drawing mouse whose press was not held back. The callback
    // hears of it, but its answer is ignored, since the release must follow its press.
    if (owned_here && is_trigger_button(code))
        decide(release_kind(code), flags);
    // A release with no recorded press, for instance one that arrives after interrupt, is dropped.
    if (state.down.erase(code) != 0)
        out.push_back(event);
    return false;
}

// Works in two passes: motion first, so that buttons in the same frame are decided at the new
// pointer position, then the events in their original order. Frames of an unknown device come back
// unchanged.
Frame PassThrough::forward(DeviceId id, const Frame& frame, std::uint32_t modifier_flags) {
    const auto found = m_devices.find(id);
    if (found == m_devices.end())
        return frame;
    DeviceState& state = found->second;

    int dx = 0;
    int dy = 0;
    for (const auto& event : frame) {
        if (event.type == EV_REL && event.code == REL_X)
            dx += event.value;
        else if (event.type == EV_REL && event.code == REL_Y)
            dy += event.value;
    }
    // A frame with REL_X 3 and REL_Y -2 makes one move and at most one drag event, not two.
    if (dx != 0 || dy != 0) {
        m_pointer.move(dx, dy);
        // One pointer on the screen: any mouse's motion moves the stroke being drawn.
        if (m_owner)
            decide(drag_kind(m_owner->button), modifier_flags);
    }

    Frame out;
    out.reserve(frame.size() + 1);
    bool withheld = false;
    for (const auto& event : frame) {
        if (event.type == EV_KEY && is_read_button(event.code)) {
            // handle_button stands first because || would skip it once withheld is true, and a
            // second button in the frame would be lost.
            withheld = handle_button(id, state, event, modifier_flags, out) || withheld;
        } else if (event.type == EV_KEY) {
            // Other keys and buttons are never held back, but they are tracked so that release_all
            // can let go of them.
            if (event.value == 1)
                state.down.insert(event.code);
            else if (event.value == 0)
                state.down.erase(event.code);
            out.push_back(event);
        } else {
            out.push_back(event);
        }
    }
    if (withheld) {
        // The scan code that came with a held-back button describes a press nobody will see.
        std::erase_if(out, [](const InputEvent& event) { return event.type == EV_MSC && event.code == MSC_SCAN; });
    }
    complete_hi_res_wheel(out, state.wheel);
    return out;
}

// Builds a click for a button that was held back, on the device that last released it, or on the
// first in m_devices if that one is gone. Press and release are separate emissions, so they can be
// written as two frames. Without devices the result is empty.
std::vector<PassThrough::Emission> PassThrough::replay(std::uint16_t button) {
    std::optional<DeviceId> target;
    if (const auto last = m_last_held_release.find(button);
        last != m_last_held_release.end() && m_devices.contains(last->second))
        target = last->second;
    else if (!m_devices.empty())
        target = m_devices.begin()->first;
    if (!target)
        return {};
    return {Emission{*target, {{EV_KEY, button, 1}}}, Emission{*target, {{EV_KEY, button, 0}}}};
}

// Has an effect only during a capture, and does not end it: the owner stays until its button is
// released.
void PassThrough::escape(std::uint32_t modifier_flags) {
    if (m_owner)
        decide(MouseEventKind::EscapeDown, modifier_flags);
}

// Forgets the buttons of all devices without returning releases, so a caller that needs them must
// call release_all first. The callback is told even when no capture is running.
void PassThrough::interrupt(const std::string& notice) {
    m_owner.reset();
    for (auto& [id, state] : m_devices) {
        state.held.clear();
        state.down.clear();
    }
    input::MouseEvent event;
    event.kind = MouseEventKind::InputInterrupted;
    event.notice = notice;
    m_decide(event);
}

// Covers only presses that were written out; those in held never reached the output. Clearing the
// set makes a second call return nothing.
Frame PassThrough::release_all(DeviceId device) {
    const auto found = m_devices.find(device);
    if (found == m_devices.end())
        return {};
    Frame releases;
    for (const auto code : found->second.down)
        releases.push_back({EV_KEY, code, 0});
    found->second.down.clear();
    return releases;
}

}  // namespace vortixa::evdev
