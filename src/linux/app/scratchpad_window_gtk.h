#pragma once

#include "common/display.h"
#include "common/event_bus.h"
#include "linux/app/web_window.h"
#include "linux/desktop_backend.h"
#include "linux/gobject_ptr.h"
#include "scratchpad_window/scratchpad.h"

#include <memory>

namespace vortixa::linux_app {

/// The scratchpad "scratchpad": an ordinary decorated window that the window manager lets the user move and
/// resize (never below 450 × 180), kept above other windows while shown. Created on first open, then only hidden
/// and shown; its close button asks the page to commit ("scratchpad-close-requested"). Main thread only.
class ScratchpadWindowGtk final : public scratchpad_window::ScratchpadHost {
public:
    ScratchpadWindowGtk(WebViewHost& host, EventBus& events, DisplayQuery& displays,
                        linux_backend::WindowServices& windows)
        : m_host(host), m_events(events), m_displays(displays), m_windows(windows) {}

    bool exists() const override { return m_window != nullptr; }
    bool is_visible() const override { return m_window && m_window->is_visible(); }
    Result<void> create(const scratchpad_window::WindowSpec& spec) override;
    Result<void> move_to(double x, double y) override;
    Result<void> show_and_focus() override;
    std::optional<Rect> size() const override;
    Result<void> hide() override;
    void set_title(const std::string& title) override;
    std::optional<Rect> display_under_pointer() override;

    /// The window, once created.
    GtkWindow* window() const { return m_window ? m_window->window() : nullptr; }

private:
    WebViewHost& m_host;
    EventBus& m_events;
    DisplayQuery& m_displays;
    linux_backend::WindowServices& m_windows;
    std::unique_ptr<WebWindow> m_window;
    linux_backend::SignalConnection m_delete_event;  ///< declared after m_window: disconnected before it goes
};

/// The CLIPBOARD selection through GtkClipboard. The text stays owned by this process while it runs (hiding the
/// scratchpad does not end the ownership) and is offered to a clipboard manager when the process ends. Main
/// thread only.
class GtkTextClipboard final : public scratchpad_window::Clipboard {
public:
    Result<void> write_text(const std::string& text) override;
};

}  // namespace vortixa::linux_app
