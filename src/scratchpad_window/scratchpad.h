#pragma once

#include "common/event_bus.h"
#include "common/rect.h"
#include "common/result.h"
#include "config/app_config.h"
#include "shell/app_state.h"

#include <optional>
#include <string>

namespace vortixa::scratchpad_window {

/// The scratchpad is never smaller than this, in logical points; the configuration never stores less.
inline constexpr double kMinimumWidth = 450.0;
inline constexpr double kMinimumHeight = 180.0;

inline constexpr const char* kWindowLabel = "scratchpad";
inline constexpr const char* kInitScript = "window.__VORTIXA_SCRATCHPAD__ = true;";

/// The window title, which carries the dismiss hint ("Quick note (ESC or Ctrl+↵ to copy and close)").
const char* title_for(config::AppLanguage language);
/// The HUD's title after the note was copied ("Copied to clipboard").
const char* copied_title_for(config::AppLanguage language);

/// The display frame assumed when the display under the pointer is unknown.
inline constexpr Rect kFallbackDisplay{0.0, 0.0, 1920.0, 1080.0};

/// Where an opened scratchpad goes: the configured size (at least the minimum) centred on `display`, or on
/// `kFallbackDisplay` when there is none.
Rect placement_for(double configured_width, double configured_height, const std::optional<Rect>& display);

/// What a new scratchpad window is made with.
struct WindowSpec {
    std::string title;
    Rect frame;  ///< the inner size and the position
    config::AppearancePreference appearance = config::AppearancePreference::Auto;
};

/// The scratchpad window "scratchpad" as the desktop shows it: created once, then only hidden and shown. Its
/// close button never destroys it; it announces "scratchpad-close-requested" instead. Main thread only.
class ScratchpadHost {
public:
    virtual ~ScratchpadHost() = default;
    virtual bool exists() const = 0;
    virtual bool is_visible() const = 0;
    /// Creates the window (hidden) showing the page, with `spec`'s title, size, position and theme.
    virtual Result<void> create(const WindowSpec& spec) = 0;
    virtual Result<void> move_to(double x, double y) = 0;
    /// Shows the window above the others and gives it the keyboard focus.
    virtual Result<void> show_and_focus() = 0;
    /// The window's inner size in logical points; none when it cannot be read.
    virtual std::optional<Rect> size() const = 0;
    virtual Result<void> hide() = 0;
    virtual void set_title(const std::string& title) = 0;
    /// The frame of the display under the pointer, if it can be found.
    virtual std::optional<Rect> display_under_pointer() = 0;
};

/// The system clipboard. Main thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    /// Makes `text` the clipboard's content, kept after the scratchpad hides. Fails with "Could not write to the
    /// clipboard".
    virtual Result<void> write_text(const std::string& text) = 0;
};

inline constexpr const char* kClipboardFailedMessage = "Could not write to the clipboard";
inline constexpr const char* kWindowUnavailableMessage = "Scratchpad window is unavailable";

/// Opens the scratchpad: a visible one is only brought forward and focused, keeping its place and text; a new or
/// hidden one is (created and) centred on the display under the pointer at the configured size, and its page is
/// told to empty itself ("scratchpad-reset"). Errors: the lock message, or the window's own. Main thread.
Result<void> open_from_app(shell::AppState& state, ScratchpadHost& window, EventBus& events);

/// What committing did to the window.
struct Committed {
    bool copied = false;       ///< something was copied
    std::optional<Rect> size;  ///< the window's size as it hid; none when it could not be read
};

/// Commits the note: copies `text` exactly as given unless it is only white space, reads the window's size and
/// hides the window. Errors: `kClipboardFailedMessage` (the window stays open), `kWindowUnavailableMessage`, or the
/// window's own. Main thread.
Result<Committed> commit(ScratchpadHost& window, Clipboard& clipboard, const std::string& text);

/// Remembers the size a committed window had, never below the minimum; a damaged lock or a failed save is ignored.
/// It saves the configuration: never on the main thread.
void remember_size(shell::AppState& state, const Rect& size);

/// Retitles an existing scratchpad in `language`; nothing without a window. Main thread.
void apply_localized_title(ScratchpadHost& window, config::AppLanguage language);

}  // namespace vortixa::scratchpad_window
