#include "shell/window_geometry.h"

#include <gtest/gtest.h>

namespace vortixa::shell {
namespace {

const Rect kLeft{0, 0, 1920, 1080};
const Rect kRight{1920, 0, 1280, 1024};

TEST(WindowGeometry, FittedToTheDisplaysThereAreNow) {
    struct Case {
        const char* what;
        WindowGeometry saved;
        std::vector<Rect> displays;
        WindowGeometry expected;
    };
    const Case cases[] = {
        {"kept where it lies whole", {Point{300, 200}, 1000, 700}, {kLeft, kRight}, {Point{300, 200}, 1000, 700}},
        {"kept on the second display", {Point{2000, 50}, 1000, 700}, {kLeft, kRight}, {Point{2000, 50}, 1000, 700}},
        {"never below the minimum", {Point{300, 200}, 400, 300}, {kLeft}, {Point{300, 200}, 920, 620}},
        {"never above the largest display", {Point{0, 0}, 5000, 3000}, {kLeft, kRight}, {Point{0, 0}, 1920, 1080}},
        {"pulled inside the display its title bar is on",
         {Point{1700, 900}, 1000, 700},
         {kLeft},
         {Point{920, 380}, 1000, 700}},
        {"the display it was on is gone: placed anew",
         {Point{2000, 50}, 1000, 700},
         {kLeft},
         {std::nullopt, 1000, 700}},
        {"a title bar above every display: placed anew",
         {Point{300, -200}, 1000, 700},
         {kLeft, kRight},
         {std::nullopt, 1000, 700}},
        {"only a sliver of the title bar on a display: placed anew",
         {Point{-950, 100}, 1000, 700},
         {kLeft},
         {std::nullopt, 1000, 700}},
        {"size only where the desktop places windows", {std::nullopt, 1000, 700}, {kLeft}, {std::nullopt, 1000, 700}},
        {"no displays known: the minimum alone", {Point{300, 200}, 400, 700}, {}, {Point{300, 200}, 920, 700}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitted_window_geometry(c.saved, c.displays, 920, 620), c.expected);
    }
}

TEST(WindowGeometry, TextRoundTripsAndDamageMeansNone) {
    for (const auto& geometry : {WindowGeometry{Point{-10, 20.5}, 960, 680}, WindowGeometry{std::nullopt, 960, 680}})
        EXPECT_EQ(parse_window_geometry(window_geometry_text(geometry)), geometry);
    for (const char* damaged :
         {"", "{", "[]", R"({"width": 960})", R"({"width": "960", "height": 680})", R"({"width": 0, "height": 680})",
          R"({"width": 960, "height": -1})", R"({"width": 960, "height": 680, "width": 970})"})
        EXPECT_EQ(parse_window_geometry(damaged), std::nullopt) << damaged;
    // An origin needs both of its coordinates.
    EXPECT_EQ(parse_window_geometry(R"({"x": 5, "width": 960, "height": 680})"),
              (WindowGeometry{std::nullopt, 960, 680}));
}

}  // namespace
}  // namespace vortixa::shell
