/*
 * Turns the strokes and boxes a page says it paints into a cairo region of whole window pixels.
 * The JSON readers at the end check the page's input, and rasterize then measures the shapes,
 * draws them into a one-bit mask just large enough for the part inside the window, and hands the
 * mask to region_of_mask, which collects runs of set pixels. Coordinates stay in window space
 * throughout: the mask's device offset subtracts its corner while drawing, and region_of_mask adds
 * the same corner back. The region helpers return new regions that the caller owns and leave their
 * arguments as they were.
 */
#include "linux/app/painted_region.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vortixa::linux_app {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Starts inside out, so the first point added replaces all four sides.
struct Bounds {
    double left = INFINITY;
    double top = INFINITY;
    double right = -INFINITY;
    double bottom = -INFINITY;

    void add(double x, double y, double margin) {
        left = std::min(left, x - margin);
        top = std::min(top, y - margin);
        right = std::max(right, x + margin);
        bottom = std::max(bottom, y + margin);
    }
};

// Needs a box with positive width and height, which rasterize checks first: std::clamp requires an
// upper limit that is not below the lower one.
void rounded_rectangle_path(cairo_t* context, const PaintedBox& box) {
    // The radius is held to half the shorter side so that opposite corners cannot overlap: a 100 ×
    // 20 box asking for 50 gets 10.
    const double radius = std::clamp(box.radius, 0.0, std::min(box.width, box.height) / 2);
    const double right = box.x + box.width;
    const double bottom = box.y + box.height;
    constexpr double quarter = std::numbers::pi / 2;
    // Without a new sub-path, the first arc would be joined by a line to whatever point the
    // context was left at.
    cairo_new_sub_path(context);
    // Angles grow clockwise because y points down, so the arcs run top right, bottom right, bottom
    // left, top left. cairo joins one arc to the next with a straight line, which makes the sides.
    cairo_arc(context, right - radius, box.y + radius, radius, -quarter, 0);
    cairo_arc(context, right - radius, bottom - radius, radius, 0, quarter);
    cairo_arc(context, box.x + radius, bottom - radius, radius, quarter, 2 * quarter);
    cairo_arc(context, box.x + radius, box.y + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(context);
}

/// The set pixels of an A1 mask as a region, moved by (`left`, `top`). The runs of each row are collected first
/// and the region built from all of them at once: adding them one by one costs time in the square of their number.
CairoRegion region_of_mask(cairo_surface_t* mask, int left, int top) {
    const int width = cairo_image_surface_get_width(mask);
    const int height = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    // An A1 row is a series of 32-bit words in native byte order, with the leftmost pixel in the
    // lowest bit on little-endian machines and in the highest on big-endian ones. Pixel 35 is in
    // word 1, at bit 3 or bit 28 respectively.
    const auto set = [](const unsigned char* row, int x) {
        const unsigned word = reinterpret_cast<const uint32_t*>(row)[x / 32];
        const unsigned bit = G_BYTE_ORDER == G_LITTLE_ENDIAN ? unsigned(x % 32) : unsigned(31 - x % 32);
        return (word >> bit & 1u) != 0;
    };
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        // The loop header has no increment: an unset pixel moves x by one, and a run moves it past
        // its own end.
        for (int x = 0; x < width;) {
            if (!set(row, x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && set(row, x))
                ++x;
            // With the mask's corner at (10, 20), pixels 3 to 5 set in row 2 become the rectangle
            // x 13, y 22, width 3, height 1.
            runs.push_back({left + start, top + y, x - start, 1});
        }
    }
    return CairoRegion(cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size())));
}

}  // namespace

CairoRegion empty_region() { return CairoRegion(cairo_region_create()); }

CairoRegion copy_region(const cairo_region_t* region) { return CairoRegion(cairo_region_copy(region)); }

CairoRegion intersect_regions(const cairo_region_t* a, const cairo_region_t* b) {
    // cairo writes the result into its first argument, so the work is done on a copy and `a` stays
    // unchanged.
    auto result = copy_region(a);
    cairo_region_intersect(result.get(), b);
    return result;
}

CairoRegion unite_regions(const cairo_region_t* a, const cairo_region_t* b) {
    auto result = copy_region(a);
    cairo_region_union(result.get(), b);
    return result;
}

CairoRegion rasterize(const PaintedShapes& shapes, int width, int height) {
    // Half the width covers the band on either side of a stroke, and one more pixel leaves room
    // for rounding. A stroke of width 4 through (10, 10) reaches from 7 to 13 in both directions.
    Bounds bounds;
    for (const auto& stroke : shapes.strokes)
        for (size_t i = 0; i + 1 < stroke.points.size(); i += 2)
            bounds.add(stroke.points[i], stroke.points[i + 1], stroke.width / 2 + 1);
    for (const auto& box : shapes.boxes) {
        if (box.width > 0 && box.height > 0) {
            bounds.add(box.x, box.y, 1);
            bounds.add(box.x + box.width, box.y + box.height, 1);
        }
    }
    // Only the window's own pixels matter, and the clip keeps the surface small whatever the page sends.
    const int left = std::max(0, static_cast<int>(std::floor(bounds.left)));
    const int top = std::max(0, static_cast<int>(std::floor(bounds.top)));
    const int right = std::min(width, static_cast<int>(std::ceil(bounds.right)));
    const int bottom = std::min(height, static_cast<int>(std::ceil(bounds.bottom)));
    // Shapes wholly outside the window end here, before a surface is made: in a window 400 wide, a
    // box from x 500 to 550 gives left 499 and right 400.
    if (right <= left || bottom <= top)
        return empty_region();

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_A1, right - left, bottom - top));
    // Lets the drawing below use window coordinates: with left at 7, window column 7 lands in mask
    // column 0. region_of_mask must be given the same left and top to undo this.
    cairo_surface_set_device_offset(surface.get(), -left, -top);
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Round caps and joins stay within half the width of the line. Mitred joins could reach beyond
    // the bounds measured above and be cut off.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const auto& stroke : shapes.strokes) {
        if (stroke.points.size() < 2 || stroke.width <= 0)
            continue;
        cairo_set_line_width(cr, stroke.width);
        cairo_move_to(cr, stroke.points[0], stroke.points[1]);
        // A single point still paints a dot: round caps on a segment of length zero draw nothing in cairo.
        if (stroke.points.size() < 4) {
            // The arc is preceded by a line from the centre, set by the move above, to its start;
            // this does not alter the filled disc.
            cairo_arc(cr, stroke.points[0], stroke.points[1], stroke.width / 2, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            continue;
        }
        for (size_t i = 2; i + 1 < stroke.points.size(); i += 2)
            cairo_line_to(cr, stroke.points[i], stroke.points[i + 1]);
        cairo_stroke(cr);
    }
    for (const auto& box : shapes.boxes) {
        if (box.width <= 0 || box.height <= 0)
            continue;
        // Filling clears the path, so shapes are painted one at a time and overlapping ones simply
        // unite in the mask.
        rounded_rectangle_path(cr, box);
        cairo_fill(cr);
    }
    // cairo may still hold pending drawing, and region_of_mask reads the pixel memory directly, so
    // the flush has to come first.
    cairo_surface_flush(surface.get());
    return region_of_mask(surface.get(), left, top);
}

CairoRegion rounded_rectangle_region(int width, int height, double radius) {
    PaintedShapes shapes;
    shapes.boxes.push_back({0, 0, static_cast<double>(width), static_cast<double>(height), radius});
    return rasterize(shapes, width, height);
}

}  // namespace vortixa::linux_app

namespace vortixa::json {

Result<linux_app::PaintedStroke> Reader<linux_app::PaintedStroke>::read(const Json& value, const std::string& path) {
    const auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    linux_app::PaintedStroke stroke;
    stroke.points = VORTIXA_TRY(object.required<std::vector<double>>("points"));
    // An odd count would leave an x without its y. An empty list passes, and rasterize skips it.
    if (stroke.points.size() % 2 != 0)
        return make_error(object.path_of("points") + ": expected pairs of coordinates");
    stroke.width = VORTIXA_TRY(object.required<double>("width"));
    return stroke;
}

Result<linux_app::PaintedBox> Reader<linux_app::PaintedBox>::read(const Json& value, const std::string& path) {
    const auto object = VORTIXA_TRY(ObjectReader::open(value, path));
    linux_app::PaintedBox box;
    box.x = VORTIXA_TRY(object.required<double>("x"));
    box.y = VORTIXA_TRY(object.required<double>("y"));
    box.width = VORTIXA_TRY(object.required<double>("width"));
    box.height = VORTIXA_TRY(object.required<double>("height"));
    // A box without a radius gets square corners. The value is not checked here;
    // rounded_rectangle_path limits it when drawing.
    box.radius = VORTIXA_TRY(object.optional<double>("radius", 0));
    return box;
}

}  // namespace vortixa::json
