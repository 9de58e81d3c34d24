#pragma once

#include "common/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct wl_display;

namespace vortixa::evdev {

/// The keymap a Wayland compositor announces to its clients (wl_keyboard.keymap), which is the layout its
/// keyboards type with, our virtual keyboard's included. Kept connected: a layout the user changes later arrives
/// as a new keymap, taken in without waiting at the next `current`. One thread at a time.
class CompositorKeymap {
public:
    /// Fails when there is no Wayland session (WAYLAND_DISPLAY) or it offers no keyboard.
    static Result<CompositorKeymap> connect();

    CompositorKeymap(CompositorKeymap&&) noexcept;
    CompositorKeymap& operator=(CompositorKeymap&&) = delete;
    ~CompositorKeymap();

    /// The newest keymap text and how many have arrived (a new count: a changed layout); none until the first.
    struct Keymap {
        std::string text;
        std::uint64_t serial = 0;
    };
    std::optional<Keymap> current();

    struct State;

private:
    explicit CompositorKeymap(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

}  // namespace vortixa::evdev
