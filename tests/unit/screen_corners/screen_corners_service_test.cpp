/*
 * Runs ScreenCornersService against recording fakes: a window system that logs its calls, a
 * display list the tests edit in place, and a main thread that counts the work posted to it. Most
 * tests apply one setting, note the length of the log, act again, and compare only the entries
 * added since. The expected logs fix an order: displays are read, new overlays are created, and
 * only then are the old ones closed. When an action fails, the overlays, radius and display list
 * from the last success must still be there.
 */
#include "screen_corners/screen_corners_service.h"

#include "common/main_thread.h"
#include "support/fake_screen_corners.h"

#include <gtest/gtest.h>

namespace vortixa::screen_corners {
namespace {

using Calls = std::vector<std::string>;
using testing::FakeCornerWindowSystem;

// The fields are frame, scale factor, primary flag and name. The frames lie side by side: kRight
// starts at x 1280, where kLeft ends, and kThird at 1280 + 1280 = 2560.
const DisplayInfo kLeft{{0, 0, 1280, 800}, 1.0, true, "DP-1"};
const DisplayInfo kRight{{1280, 0, 1280, 800}, 1.0, false, "DP-2"};
const DisplayInfo kThird{{2560, 0, 1920, 1080}, 1.0, false, "HDMI-1"};

class ScreenCornersServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        displays.list = {kLeft, kRight};
        // Puts display queries into the same log as the window calls, as "read", so one list can
        // fix the order between the two.
        FakeCornerWindowSystem::note_reads(displays, windows, *main_thread);
    }

    // Copies the log from index start to its end while holding the state's mutex. start must not
    // be past the end, which holds for a value taken earlier from call_count because the log only
    // grows.
    Calls calls_since(size_t start) const {
        std::lock_guard lock(windows->mutex);
        return Calls(windows->calls.begin() + long(start), windows->calls.end());
    }
    size_t call_count() const {
        std::lock_guard lock(windows->mutex);
        return windows->calls.size();
    }
    std::set<CornerWindowId> on_screen() const {
        std::lock_guard lock(windows->mutex);
        return windows->on_screen;
    }

    // The order of these members matters: service is initialized from the ones above it, and since
    // members are destroyed in reverse, it is gone before they are.
    std::shared_ptr<testing::ThreadedMainThread> main_thread = std::make_shared<testing::ThreadedMainThread>();
    std::shared_ptr<FakeCornerWindowSystem::State> windows = std::make_shared<FakeCornerWindowSystem::State>();
    testing::FakeDisplays displays;
    ScreenCornersService service{main_thread, std::make_shared<FakeCornerWindowSystem>(windows, *main_thread),
                                 displays};
};

TEST_F(ScreenCornersServiceTest, EnablingPaintsEveryDisplayOnTheMainThreadAndDisablingRemovesThem) {
    ASSERT_TRUE(service.apply(true, 100.0));
    // In a "create" entry the first number is the display's index and the second the radius, so
    // the requested 100 arrives as 64.
    EXPECT_EQ(calls_since(0), (Calls{"read", "create 0 64", "create 1 64"})) << "the radius is clamped";
    // Window ids count up from 1 in order of creation and are not reused after a close, which is
    // why later sets start at 3.
    EXPECT_EQ(on_screen(), (std::set<CornerWindowId>{CornerWindowId{1}, CornerWindowId{2}}));
    EXPECT_TRUE(service.enabled());
    EXPECT_EQ(service.radius(), 64.0);
    EXPECT_EQ(service.displays(), (std::vector<DisplayInfo>{kLeft, kRight}));

    ASSERT_TRUE(service.apply(false, 18.0));
    EXPECT_TRUE(on_screen().empty());
    EXPECT_FALSE(service.enabled());
    EXPECT_TRUE(service.displays().empty());
    // Read after both applies, so it covers the closing calls as well as the creating ones.
    EXPECT_FALSE(windows->called_off_main) << "every window operation ran on the main thread";
}

TEST_F(ScreenCornersServiceTest, NewCornersAreOnScreenBeforeTheOldOnesGo) {
    ASSERT_TRUE(service.apply(true, 18.0));
    const size_t before = call_count();
    ASSERT_TRUE(service.apply(true, 30.0));
    // The close comes last, so there is no moment without corners between the two radii.
    EXPECT_EQ(calls_since(before), (Calls{"read", "create 0 30", "create 1 30", "close 1 2"}));
    EXPECT_EQ(on_screen(), (std::set<CornerWindowId>{CornerWindowId{3}, CornerWindowId{4}}));
}

TEST_F(ScreenCornersServiceTest, AFailedDisplayClosesWhatWasMadeAndLeavesThePreviousCornersOnScreen) {
    ASSERT_TRUE(service.apply(true, 18.0));
    displays.list = {kLeft, kRight, kThird};
    // An index into the list, so the second of the three displays, kRight, is the one refused.
    windows->refuse_display = 1;
    const size_t before = call_count();

    auto applied = service.apply(true, 40.0);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message, "Could not create overlay for display 1");
    // Display 0 had already received window 3 when display 1 was refused, so just 3 is closed.
    // Display 2 is not tried, and windows 1 and 2 are left alone.
    EXPECT_EQ(calls_since(before), (Calls{"read", "create 0 40", "create 1 40", "close 3"}));
    EXPECT_EQ(on_screen(), (std::set<CornerWindowId>{CornerWindowId{1}, CornerWindowId{2}}));
    // The reported state goes on describing the windows on screen: 18 rather than the 40 that
    // failed.
    EXPECT_EQ(service.radius(), 18.0);
    EXPECT_EQ(service.displays(), (std::vector<DisplayInfo>{kLeft, kRight}));
}

TEST_F(ScreenCornersServiceTest, RadiusZeroRemovesTheCornersButStaysEnabledAndNeverRebuilds) {
    ASSERT_TRUE(service.apply(true, 18.0));
    ASSERT_TRUE(service.apply(true, 0.0));
    EXPECT_TRUE(on_screen().empty());
    EXPECT_TRUE(service.enabled());
    EXPECT_EQ(service.radius(), 0.0);

    // The display list changes after this count is taken, yet the count must not move: with radius
    // 0 the rebuild returns before it asks the main thread for anything.
    const size_t posts = main_thread->posts();
    displays.list = {kLeft};
    ASSERT_TRUE(service.rebuild_if_needed());
    EXPECT_EQ(main_thread->posts(), posts);
}

TEST_F(ScreenCornersServiceTest, DisablingWithoutWindowsNeedsNoMainThread) {
    ASSERT_TRUE(service.apply(false, 18.0));
    EXPECT_EQ(main_thread->posts(), 0u);
}

TEST_F(ScreenCornersServiceTest, RebuildsOnlyWhenTheDisplaysChanged) {
    ASSERT_TRUE(service.apply(true, 18.0));
    size_t before = call_count();
    ASSERT_TRUE(service.rebuild_if_needed());
    EXPECT_EQ(calls_since(before), Calls{"read"}) << "same frames and scale factors: nothing to do";
    displays.list = {{kLeft.frame, 1.0, false, "left"}, {kRight.frame, 1.0, true, "right"}};
    before = call_count();
    ASSERT_TRUE(service.rebuild_if_needed());
    EXPECT_EQ(calls_since(before), Calls{"read"}) << "another primary display or other names change no corner";

    // A display unplugged: the remaining one gets its corners first, then the old set goes.
    displays.list = {kLeft};
    before = call_count();
    ASSERT_TRUE(service.rebuild_if_needed());
    // The first read finds the change and the second belongs to the new set. The radius 18 is
    // carried over from apply, and the one new window gets id 3, which the next step then closes.
    EXPECT_EQ(calls_since(before), (Calls{"read", "read", "create 0 18", "close 1 2"}));
    EXPECT_EQ(service.displays(), std::vector<DisplayInfo>{kLeft});

    // Only the scale factor changed.
    displays.list = {{{0, 0, 1280, 800}, 2.0, true, "DP-1"}};
    before = call_count();
    ASSERT_TRUE(service.rebuild_if_needed());
    EXPECT_EQ(calls_since(before), (Calls{"read", "read", "create 0 18", "close 3"}));
}

TEST_F(ScreenCornersServiceTest, NoDisplaysIsAnErrorThatChangesNothing) {
    ASSERT_TRUE(service.apply(true, 18.0));
    // Both passes use the same service, so the second also shows that the first failure left
    // windows 1 and 2 in place.
    for (const bool query_fails : {false, true}) {
        SCOPED_TRACE(query_fails ? "the display query fails" : "the query finds no display");
        displays.list.clear();
        displays.fail = query_fails;
        auto rebuilt = service.rebuild_if_needed();
        ASSERT_FALSE(rebuilt);
        EXPECT_EQ(rebuilt.error().message, kNoDisplaysMessage);
        EXPECT_EQ(on_screen(), (std::set<CornerWindowId>{CornerWindowId{1}, CornerWindowId{2}}));
        EXPECT_EQ(service.window_count(), 2u);
    }
}

TEST_F(ScreenCornersServiceTest, AnEndedMainLoopAnswersInsteadOfLeavingTheCallerWaiting) {
    ASSERT_TRUE(service.apply(true, 18.0));
    main_thread->close();
    // Creating and closing both need the main thread, so turning the corners off fails as well,
    // and enabled() stays true because the windows could not be removed.
    for (const bool enabled : {true, false}) {
        auto applied = service.apply(enabled, 30.0);
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error().message, kMainThreadGoneMessage);
        EXPECT_TRUE(service.enabled());
        EXPECT_EQ(service.radius(), 18.0);
        EXPECT_EQ(service.window_count(), 2u) << "windows still on screen stay owned";
    }
}

}  // namespace
}  // namespace vortixa::screen_corners
