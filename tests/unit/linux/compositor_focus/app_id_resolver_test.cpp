/*
 * Checks, without a bus or a compositor, how an app id becomes a desktop entry's path and how
 * focus answers are chosen. The resolver gets its entry list and its clock as functions, so the
 * test counts readings and moves time by hand. The focus object is driven through start, store and
 * stop, and asked after each stage whether the reporting source or the fallback answers.
 */
#include "linux/compositor_focus/app_id_resolver.h"
#include "linux/compositor_focus/compositor_application_focus.h"

#include <gtest/gtest.h>

namespace vortixa::compositor_focus {
namespace {

using namespace std::chrono_literals;

TEST(AppIdResolver, ReadsTheEntriesAgainOnAMissOnceTheirAgeAllows) {
    std::vector<platform::DesktopEntrySummary> installed{
        {"/usr/share/applications/foot.desktop", "foot.desktop", "", ""}};
    int readings = 0;
    auto now = std::chrono::steady_clock::time_point{};
    // The comma expression counts the reading, then returns a copy of the list as it stands; both
    // lambdas capture by reference, so later changes to the list and the clock reach the resolver.
    AppIdResolver resolver([&] { return ++readings, installed; }, [&] { return now; }, 5s);

    EXPECT_EQ(resolver.resolve("foot"), "/usr/share/applications/foot.desktop");
    EXPECT_EQ(resolver.resolve("foot"), "/usr/share/applications/foot.desktop");
    EXPECT_EQ(resolver.resolve("new-tool"), std::nullopt);
    EXPECT_EQ(readings, 1) << "hits and early misses read nothing";

    installed.push_back({"/home/u/.local/share/applications/new-tool.desktop", "new-tool.desktop", "", ""});
    now += 2s;
    // Two seconds after the first reading is under the 5s age, so the entry just installed stays
    // unseen.
    EXPECT_EQ(resolver.resolve("new-tool"), std::nullopt) << "a miss is remembered until the entries may be read again";
    // 2s + 4s puts the clock 6s past the first reading, beyond the 5s, so this miss causes the
    // second one.
    now += 4s;
    EXPECT_EQ(resolver.resolve("new-tool"), "/home/u/.local/share/applications/new-tool.desktop");
    EXPECT_EQ(readings, 2);
    EXPECT_EQ(resolver.resolve(""), std::nullopt);
    EXPECT_EQ(readings, 2) << "a window without an app id reads nothing";
}

// Fallback with fixed answers, distinct from the reported paths, so an expectation shows which
// side answered.
class FixedFocus final : public platform::ApplicationFocus {
public:
    platform::FrontmostApplication frontmost() const override {
        return {platform::FrontmostApplication::Knowledge::Known, "/x11/xterm.desktop"};
    }
    std::optional<platform::WindowApplication> window_application(platform::WindowId window) const override {
        if (window == 7)
            return platform::WindowApplication{"/x11/xclock.desktop", false};
        return std::nullopt;
    }
};

TEST(CompositorApplicationFocus, AnswersFromTheReportingSourceElseFromTheFallback) {
    using Knowledge = platform::FrontmostApplication::Knowledge;
    CompositorApplicationFocus focus(std::make_shared<FixedFocus>());
    EXPECT_EQ(focus.frontmost().desktop_entry, "/x11/xterm.desktop");
    EXPECT_EQ(focus.window_application(7)->desktop_entry, "/x11/xclock.desktop");

    focus.store_focused(FocusSource::KWinScript, "/ignored.desktop");  // not reporting yet
    focus.start(FocusSource::KWinScript);
    // A started source without a report yet gives Known with no entry, and the fallback's xterm no
    // longer shows through.
    EXPECT_EQ(focus.frontmost(), (platform::FrontmostApplication{Knowledge::Known, std::nullopt}));
    EXPECT_EQ(focus.window_application(7), std::nullopt) << "no pointer report yet: the focused one stands in";

    focus.store_focused(FocusSource::KWinScript, "/usr/share/applications/foot.desktop");
    focus.store_focused(FocusSource::ForeignToplevel, "/other-source.desktop");
    EXPECT_EQ(focus.frontmost().desktop_entry, "/usr/share/applications/foot.desktop");

    focus.store_pointer(FocusSource::KWinScript, platform::WindowApplication{"/dolphin.desktop", false});
    // The fallback knows nothing of window 0, so this answer comes from the pointer report,
    // whatever id is asked for.
    EXPECT_EQ(focus.window_application(0), (platform::WindowApplication{"/dolphin.desktop", false}));
    focus.store_pointer(FocusSource::KWinScript, std::nullopt);
    EXPECT_EQ(focus.window_application(0), platform::WindowApplication{}) << "over the desktop: no application";

    focus.stop(FocusSource::ForeignToplevel);  // another source's end changes nothing
    EXPECT_EQ(focus.source(), FocusSource::KWinScript);
    focus.stop(FocusSource::KWinScript);
    EXPECT_EQ(focus.source(), std::nullopt);
    EXPECT_EQ(focus.frontmost().desktop_entry, "/x11/xterm.desktop");

    CompositorApplicationFocus without_fallback(nullptr);
    EXPECT_EQ(without_fallback.frontmost().knowledge, Knowledge::Unknown);
}

}  // namespace
}  // namespace vortixa::compositor_focus
