#pragma once

#include "actions/action_execution.h"
#include "linux/evdev/compositor_keymap.h"
#include "linux/evdev/evdev_devices.h"
#include "linux/evdev/held_modifiers.h"
#include "linux/evdev/keyboard_layout.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace vortixa::evdev {

/// Types shortcuts on a virtual keyboard of ours, by key codes looked up in the session's layout, so a letter lands
/// on the key that types it there: the keymap the Wayland compositor announces (followed as it changes), else the
/// layout names given. Only the shortcut's modifiers are pressed on it.
///
/// Modifiers the user still holds (the trigger's) cannot be released for the shortcut as on X11: they are down on
/// another device, and the compositor combines keyboards (a seat's key count, or a keyboard group) so that a
/// release from our keyboard of a key it never pressed changes nothing. The shortcut therefore waits, up to
/// `release_wait`, for held modifiers it does not list to come up, which they do as the hand leaves the trigger.
/// Shortcuts sent at once from several threads are typed one after the other.
class UinputKeySender final : public actions::KeySender {
public:
    struct Options {
        /// The layout where no compositor announces one (an X11 session, or none asked).
        LayoutNames layout;
        bool ask_compositor = true;
        std::shared_ptr<const HeldModifiers> held;
        std::chrono::milliseconds release_wait{500};
    };

    /// Creates the keyboard now, so the compositor has taken it in by the first shortcut; a failure is kept and
    /// creation tried again at each shortcut.
    explicit UinputKeySender(Options options);

    /// Fails with "Could not send shortcut: {reason}".
    Result<void> send_shortcut(const actions::Shortcut& shortcut) override;

private:
    Result<void> prepare_locked();
    /// The compositor's keymap when it has a new one.
    void follow_compositor_locked();

    Options m_options;
    std::optional<CompositorKeymap> m_compositor;
    std::uint64_t m_keymap_serial = 0;
    std::mutex m_mutex;
    std::optional<VirtualDevice> m_keyboard;
    std::optional<KeyboardLayout> m_layout;
};

}  // namespace vortixa::evdev
