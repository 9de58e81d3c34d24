#pragma once

#include "common/display.h"
#include "linux/desktop_backend.h"
#include "linux/gobject_ptr.h"
#include "screen_corners/corner_geometry.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vortixa::linux_backend {

/// The painted screen corners as layer-shell surfaces: each corner of a display is a small surface on the overlay
/// layer of its output, anchored to that corner (over panels), painted black outside the rounded corner and
/// transparent inside it, with an empty input region so clicks reach the surface below and never taking the
/// keyboard. The compositor keeps the overlay layer above every window, so nothing needs raising. Main thread only.
class LayerShellCorners final : public CornerWindows {
public:
    LayerShellCorners() = default;
    ~LayerShellCorners() override;
    LayerShellCorners(const LayerShellCorners&) = delete;
    LayerShellCorners& operator=(const LayerShellCorners&) = delete;

    Result<screen_corners::CornerWindowId> create_corner_window(const DisplayInfo& display, unsigned index,
                                                                double radius) override;
    void close_windows(const std::vector<screen_corners::CornerWindowId>& windows) override;
    /// GDK's monitors coming, going and changing.
    void watch_display_changes(std::function<void()> changed) override;

private:
    struct Piece {
        GtkWidget* window = nullptr;
        std::unique_ptr<screen_corners::CornerPiece> shape;  // read by the window's draw handler
        double scale = 1.0;
    };

    static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data);
    static void on_monitors_changed(gpointer data);

    std::map<screen_corners::CornerWindowId, std::vector<Piece>> m_windows;
    std::uint64_t m_next_id = 1;
    std::function<void()> m_changed;
    std::vector<SignalConnection> m_monitor_signals;
};

}  // namespace vortixa::linux_backend
