#pragma once

#include "common/json_reading.h"
#include "common/result.h"

#include <cairo.h>

#include <memory>
#include <vector>

namespace vortixa::linux_app {

/// A line the page paints: the points it is drawn through, as a flat list x0, y0, x1, y1, ... in window
/// coordinates (CSS pixels), and the width of the band around them that is fully opaque.
struct PaintedStroke {
    std::vector<double> points;
    double width = 0;
};

/// A rectangle with rounded corners the page paints, fully opaque inside.
struct PaintedBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 0;
};

/// Everything a page says it paints opaquely.
struct PaintedShapes {
    std::vector<PaintedStroke> strokes;
    std::vector<PaintedBox> boxes;
};

struct CairoRegionDeleter {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
/// An owned cairo region; never null once made by the functions below.
using CairoRegion = std::unique_ptr<cairo_region_t, CairoRegionDeleter>;

CairoRegion empty_region();
CairoRegion copy_region(const cairo_region_t* region);
CairoRegion intersect_regions(const cairo_region_t* a, const cairo_region_t* b);
CairoRegion unite_regions(const cairo_region_t* a, const cairo_region_t* b);

/// The pixels of a `width` × `height` window whose centres lie inside one of `shapes` (the shapes rasterized
/// without anti-aliasing, so no pixel of the region is partly covered).
CairoRegion rasterize(const PaintedShapes& shapes, int width, int height);

/// A `width` × `height` rectangle with corners of `radius`, rasterized the same way.
CairoRegion rounded_rectangle_region(int width, int height, double radius);

}  // namespace vortixa::linux_app

namespace vortixa::json {

template <>
struct Reader<linux_app::PaintedStroke> {
    static Result<linux_app::PaintedStroke> read(const Json& value, const std::string& path);
};

template <>
struct Reader<linux_app::PaintedBox> {
    static Result<linux_app::PaintedBox> read(const Json& value, const std::string& path);
};

}  // namespace vortixa::json
