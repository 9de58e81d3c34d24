/*
 * Checks the geometry for painting rounded display corners. A requested radius is limited to a
 * usable range, and corner_pieces turns a display's logical rectangle, scale and radius into four
 * square frames in physical pixels. Each frame carries a mask of rectangles covering what lies
 * outside the quarter circle.
 */
#include "screen_corners/corner_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace vortixa::screen_corners {
namespace {

// Infinity counts as not a number here: it becomes the default of 18 and not the upper limit of
// 64, which only finite values such as 100 reach.
TEST(CornerGeometry, RadiusIsClampedToTheSliderRangeAndNonNumbersBecomeTheDefault) {
    const struct {
        double requested;
        double used;
    } cases[] = {
        {100.0, 64.0},
        {-5.0, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 18.0},
        {std::numeric_limits<double>::infinity(), 18.0},
        {-std::numeric_limits<double>::infinity(), 18.0},
        {30.5, 30.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(clamp_radius(c.requested), c.used);
    }
}

// The far corners are measured back from the scaled edges: x = (1280 + 1280) * 2 - 40 = 5080 and y
// = 800 * 2 - 40 = 1560. The order of the pieces is part of the expectation.
TEST(CornerGeometry, FourSquaresSitInTheDisplaysCornersInPhysicalPixels) {
    // The right half of a screen scaled by 2: logical (1280, 0, 1280 x 800), radius 20 points = 40 pixels.
    const auto pieces = corner_pieces({{1280, 0, 1280, 800}, 2.0}, 20.0);
    ASSERT_EQ(pieces.size(), 4u);
    const PixelRect expected[] = {{2560, 0, 40, 40}, {5080, 0, 40, 40}, {2560, 1560, 40, 40}, {5080, 1560, 40, 40}};
    const Corner corners[] = {Corner::TopLeft, Corner::TopRight, Corner::BottomLeft, Corner::BottomRight};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pieces[i].corner, corners[i]);
        EXPECT_EQ(pieces[i].frame, expected[i]);
    }
}

// The shorter side sets the limit: on 100 x 60 a radius of 64 becomes 60 / 2 = 30, while 1920 x
// 1080 keeps the full 64.
TEST(CornerGeometry, RadiusIsReducedToHalfTheDisplayForThatDisplayOnly) {
    EXPECT_EQ(corner_pieces({{0, 0, 100, 60}, 1.0}, 64.0).front().frame, (PixelRect{0, 0, 30, 30}));
    EXPECT_EQ(corner_pieces({{0, 0, 1920, 1080}, 1.0}, 64.0).front().frame, (PixelRect{0, 0, 64, 64}));
    EXPECT_TRUE(corner_pieces({{0, 0, 1920, 1080}, 1.0}, 0.0).empty());
    EXPECT_TRUE(corner_pieces({{0, 0, 1920, 1080}, 1.0}, 0.4).empty()) << "less than a pixel paints nothing";
}

// Compares the mask with a direct test of every pixel in the square, at r = 17 and r = 34. Mask
// coordinates are relative to the piece's own frame, not to the display.
TEST(CornerGeometry, MaskIsExactlyThePixelsOutsideTheQuarterCircle) {
    for (const double scale : {1.0, 2.0}) {
        const auto pieces = corner_pieces({{0, 0, 800, 600}, scale}, 17.0);
        ASSERT_EQ(pieces.size(), 4u);
        const int r = static_cast<int>(std::lround(17.0 * scale));
        for (const auto& piece : pieces) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << " corner " << int(piece.corner));
            // The circle's centre lies r pixels in from both of the corner's edges.
            const bool right = piece.corner == Corner::TopRight || piece.corner == Corner::BottomRight;
            const bool bottom = piece.corner == Corner::BottomLeft || piece.corner == Corner::BottomRight;
            const double cx = right ? 0.0 : r;
            const double cy = bottom ? 0.0 : r;
            // Collecting single pixels makes the check independent of how the mask is cut into
            // rectangles, and a failed insert reveals an overlap.
            std::set<std::pair<int, int>> painted;
            for (const auto& row : piece.mask)
                for (int x = row.x; x < row.x + row.width; ++x)
                    for (int y = row.y; y < row.y + row.height; ++y)
                        EXPECT_TRUE(painted.insert({x, y}).second) << "rows overlap at " << x << "," << y;
            for (int x = 0; x < r; ++x)
                for (int y = 0; y < r; ++y) {
                    // Distances are taken from the pixel's centre, hence the 0.5. The sum of the
                    // two squares then always ends in .5 while r * r is whole, so no pixel lies
                    // exactly on the circle.
                    const double dx = x + 0.5 - cx;
                    const double dy = y + 0.5 - cy;
                    EXPECT_EQ(painted.count({x, y}) == 1, dx * dx + dy * dy > double(r) * r) << x << "," << y;
                }
            // The outermost corner pixel is painted, the one nearest the display's inside is not.
            EXPECT_EQ(painted.count({right ? r - 1 : 0, bottom ? r - 1 : 0}), 1u);
            EXPECT_EQ(painted.count({right ? 0 : r - 1, bottom ? 0 : r - 1}), 0u);
        }
    }
}

}  // namespace
}  // namespace vortixa::screen_corners
