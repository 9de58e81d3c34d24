#pragma once

#include "harness/x_driver.h"

#include "config/default_presets.h"

#include <vector>

namespace vortixa::integration {

/// A preset's raw points, doubled and moved so that its point (50, 60) lands on `origin`, with extra samples so
/// that consecutive points are at most 4 pixels apart (as a real mouse reports them).
std::vector<Point> preset_stroke(config::Preset preset, Point origin = {250, 150});

/// A straight stroke from `from` moving by (dx, dy) in `steps` samples.
std::vector<Point> line(Point from, int dx, int dy, int steps = 1);

}  // namespace vortixa::integration
