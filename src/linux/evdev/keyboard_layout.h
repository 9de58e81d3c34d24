#pragma once

#include "actions/shortcut.h"
#include "common/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct xkb_context;
struct xkb_keymap;

namespace vortixa::evdev {

/// A keyboard layout by its XKB names (rules, model, layout, variant, options); empty fields take xkbcommon's
/// defaults.
struct LayoutNames {
    std::string rules;
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;

    friend bool operator==(const LayoutNames&, const LayoutNames&) = default;
};

/// The layout names a session announces through the environment: the XKB_DEFAULT_* variables that wlroots
/// compositors (sway's `input type:keyboard xkb_layout` aside) and xkbcommon itself read.
LayoutNames layout_names_from_environment(const std::function<const char*(const char*)>& getenv);

/// Where a shortcut's key sits in a layout: the evdev key code of the key, and whether the character needs Shift.
struct KeyLocation {
    std::uint16_t code = 0;
    bool shift = false;

    friend bool operator==(const KeyLocation&, const KeyLocation&) = default;
};

/// A compiled keymap, asked which key types a character: keys sent by code land where the session's layout puts
/// them, so a shortcut's letter must be looked up in that layout (a "z" is the key labelled Y's neighbour on
/// QWERTZ, an "a" the key where QWERTY has Q on AZERTY).
class KeyboardLayout {
public:
    /// Fails with "Could not load the keyboard layout {layout}" when xkbcommon cannot compile it.
    static Result<KeyboardLayout> from_names(const LayoutNames& names);
    /// The keymap text a compositor sends its clients (wl_keyboard.keymap, XKB_KEYMAP_FORMAT_TEXT_V1).
    static Result<KeyboardLayout> from_keymap_text(std::string_view text);

    /// The key of the first layout group that types `key` with no modifier, else with Shift alone; none when the
    /// layout has no such key.
    std::optional<KeyLocation> locate(const actions::ShortcutKey& key) const;

private:
    struct ContextFree {
        void operator()(xkb_context* context) const;
    };
    struct KeymapFree {
        void operator()(xkb_keymap* keymap) const;
    };
    KeyboardLayout(std::unique_ptr<xkb_context, ContextFree> context, std::unique_ptr<xkb_keymap, KeymapFree> keymap);

    std::unique_ptr<xkb_context, ContextFree> m_context;
    std::unique_ptr<xkb_keymap, KeymapFree> m_keymap;
};

}  // namespace vortixa::evdev
