#pragma once

#include "common/rect.h"
#include "overlay/overlay_geometry.h"

#include <chrono>
#include <functional>

namespace vortixa::overlay {

/// The overlay window "gesture-overlay". Main thread only; every operation ignores its failures.
class OverlayWindow {
public:
    virtual ~OverlayWindow() = default;
    virtual bool exists() const = 0;
    /// Makes the window cover at least the display `placement.home`, normally all of `placement.area` (one window
    /// over every display, or one surface per display); answers the rectangle it covers, whose top-left corner the
    /// page's coordinates start from.
    virtual Rect cover(const OverlayPlacement& placement) = 0;
    /// Shows the window above every other window without taking focus.
    virtual void show_front() = 0;
    virtual void hide() = 0;
};

/// Runs a job on the main thread after a delay. Any thread may call.
class DelayedJobs {
public:
    virtual ~DelayedJobs() = default;
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> job) = 0;
};

}  // namespace vortixa::overlay
