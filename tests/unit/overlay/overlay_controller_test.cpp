/*
 * Drives the overlay controller with fake displays, window, toolbar, event bus and job queues, so
 * that placement, events and hiding can be checked step by step; plain tests beside it cover the
 * geometry, card times and pen checks. In the fixture, handle_progress acts during the call, while
 * show_progress and the HUD calls leave a job that main_thread.run_all must run before their
 * effects can be seen. Hides wait in delayed until fire_all, and one overtaken by a newer show
 * does nothing. Points and card displays are sent relative to the corner of what the window
 * covers.
 */
#include "overlay/overlay_controller.h"

#include "support/fake_displays.h"
#include "support/fake_overlay_services.h"

#include <gtest/gtest.h>

namespace vortixa::overlay {
namespace {

using testing::FakeOverlayWindow;
using testing::FakeToolbar;
using testing::ManualDelayedJobs;
using testing::QueuedMainThread;
using testing::RecordingEventBus;
using vortixa::testing::FakeDisplays;
using Points = std::vector<gesture::GesturePoint>;

// Two displays side by side with their tops level. kDesktop is their bounding box: 1280 + 1024 =
// 2304 wide and 800 high, the larger of the two heights. A strip below kRight, from y 768 to 800,
// therefore belongs to the desktop but to no display.
constexpr Rect kLeft{0, 0, 1280, 800};
constexpr Rect kRight{1280, 0, 1024, 768};
constexpr Rect kDesktop{0, 0, 2304, 800};

// Builds the object expected under "display" in a gesture-hud event. The caller passes the frame
// already relative to the overlay's corner.
json::Json frame_json(const Rect& frame) {
    return {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

TEST(OverlayPlacement, SpansEveryDisplayWithItsHomeOnTheDisplayOfThePoint) {
    // The second display to the left of the first and higher: the desktop starts at neither's corner.
    const Rect above_left{-1024, -200, 1024, 768};
    const std::vector<DisplayInfo> displays{{kLeft}, {above_left}};
    // The bounding box runs from x -1024 to 1280 and from y -200 to 800, hence 2304 by 1000. The
    // point (-1000, 700) lies inside it but on neither display, since above_left ends at y 568 and
    // kLeft starts at x 0.
    const Rect desktop{-1024, -200, 2304, 1000};
    struct Case {
        const char* where;
        Point point;
        Rect home;
    };
    const Case cases[] = {
        {"on the first display", {10, 10}, kLeft},
        {"on the second display", {-1000, -150}, above_left},
        {"on no display: the first", {-1000, 700}, kLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(placement_at(displays, c.point), (OverlayPlacement{desktop, c.home}));
    }
    // Without displays there is no box to compute, so the fallback frame serves as both the
    // desktop and the home.
    EXPECT_EQ(placement_at({}, {10, 10}), (OverlayPlacement{kFallbackFrame, kFallbackFrame}));
    // Moving into overlay coordinates subtracts the desktop's corner: 0 - (-1024) = 1024 and 0 -
    // (-200) = 200. The size stays the same.
    EXPECT_EQ(relative_to(kLeft, {desktop.x, desktop.y}), (Rect{1024, 200, 1280, 800}));
}

TEST(OverlayPlacement, StartsAtHomeOnThePrimaryDisplayElseTheFirst) {
    std::vector<DisplayInfo> displays{{kLeft}, {kRight, 1.0, true, "DP-2"}};
    EXPECT_EQ(initial_placement(displays), (OverlayPlacement{kDesktop, kRight}));
    // With the flag cleared no display is primary, so the home falls back to the first in the
    // list. The desktop does not depend on the flag.
    displays[1].primary = false;
    EXPECT_EQ(initial_placement(displays), (OverlayPlacement{kDesktop, kLeft}));
    EXPECT_EQ(initial_placement({}), (OverlayPlacement{kFallbackFrame, kFallbackFrame}));
}

TEST(OverlayCover, SurfacesPerOutputShowTheirPartOfOneOverlayOverTheDesktop) {
    struct Case {
        const char* what;
        std::vector<Rect> frames;
        // Pairs the covered frame with one origin per output, in the order of the input frames. An
        // origin is the output's corner minus the cover's corner, so kRight alone has origin (0,
        // 0), but next to kLeft it has (1280, 0).
        OverlayCover cover;
    };
    const std::vector<Case> cases{
        {"one output: covered alone, as one window", {kRight}, {kRight, {{0, 0}}}},
        {"side by side, in the outputs' order", {kRight, kLeft}, {kDesktop, {{1280, 0}, {0, 0}}}},
        // Above and to the left: the overlay's corner is no output's, and every origin lies inside the cover.
        {"the desktop's corner is no output's",
         {kLeft, {-1024, -200, 1024, 768}},
         {{-1024, -200, 2304, 1000}, {{1024, 200}, {0, 0}}}},
        {"nothing to cover", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overlay_cover(c.frames), c.cover) << c.what;
}

// Wires a controller to fakes that the tests steer and inspect. Members are built in the order
// they are declared: log comes before the event bus and the window, which both get its address,
// and controller comes last because it is built from the others. Keep that order when adding a
// fake. As the bus and the window write to one log, a test can check the order of window calls and
// events together.
class OverlayControllerTest : public ::testing::Test {
protected:
    OverlayControllerTest() { displays.set_frames({kLeft, kRight}); }

    // Searches from the newest event backwards. If there is none with that name, it records a test
    // failure and returns a static null value, because the function returns a reference and needs
    // something that outlives the call. The reference otherwise points into the recorded events,
    // so copy the payload if more events may follow before it is used.
    const json::Json& last_event(const std::string& name) {
        for (auto it = events.events.rbegin(); it != events.events.rend(); ++it) {
            if (it->first == name)
                return it->second;
        }
        ADD_FAILURE() << "no event " << name;
        static const json::Json none;
        return none;
    }
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& event : events.events)
            n += event.first == name;
        return n;
    }

    std::vector<std::string> log;
    QueuedMainThread main_thread;
    ManualDelayedJobs delayed;
    RecordingEventBus events{&log};
    FakeDisplays displays;
    FakeOverlayWindow window{&log};
    FakeToolbar toolbar;
    OverlayController controller{{main_thread, delayed, events, displays, window, toolbar}};
};

TEST_F(OverlayControllerTest, AStrokeFromOneDisplayOntoTheNextIsDrawnOnOneOverlayOverBoth) {
    // The stroke starts at x 1300, on kRight, which makes that display its home. The window still
    // covers the whole desktop, whose corner is (0, 0), so the points go out unchanged.
    controller.handle_progress(CapturePhase::Start, Points{{1300, 100}, {1320, 110}}, true);

    EXPECT_EQ(window.frame, kDesktop);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(log, (std::vector<std::string>{"place", "show", "emit gesture-progress"}))
        << "placed before the first progress event";
    EXPECT_EQ(controller.origin().get(), (gesture::GesturePoint{0, 0}));
    EXPECT_EQ(last_event("gesture-progress"),
              json::Json::parse(R"({"phase":"start","points":[{"x":1300.0,"y":100.0},{"x":1320.0,"y":110.0}]})"));
    EXPECT_TRUE(controller.lifecycle().stroke_active);

    // On across the edge onto the first display: the overlay is already there and stays put.
    controller.handle_progress(CapturePhase::Update, Points{{1279, 120}, {600, 130}}, true);
    EXPECT_EQ(last_event("gesture-progress")["points"],
              json::Json::parse(R"([{"x":1279.0,"y":120.0},{"x":600.0,"y":130.0}])"));
    // The update crossed to the other display, yet the window was placed once, at the start.
    // Placing it again mid-stroke would move the origin that the points already sent were measured
    // from.
    EXPECT_EQ(std::count(log.begin(), log.end(), "place"), 1);

    // The stroke's card goes on the display where it began, not where the pointer is now.
    displays.pointer = Point{600, 130};
    // The card's place comes from the home fixed at the start of the stroke. The pointer now reads
    // (600, 130), which is on kLeft, so a card that followed the pointer would fail the check
    // below.
    controller.handle_progress(CapturePhase::End, {}, true);
    controller.show_hud_in_place(success_hud("Back"), {});
    main_thread.run_all();
    EXPECT_EQ(last_event("gesture-hud")["display"], frame_json(kRight));
}

TEST_F(OverlayControllerTest, PointsAndTheCardFollowTheCornerOfWhatTheWindowCovers) {
    // A desktop whose corner is no display's: points are relative to the desktop's top-left corner.
    displays.set_frames({kLeft, {-1024, -200, 1024, 768}});
    // The desktop's corner is (-1024, -200), so the point (10, 10) becomes (10 + 1024, 10 + 200) =
    // (1034, 210). The card's display shifts by the same amount.
    controller.handle_progress(CapturePhase::Start, Points{{10, 10}}, true);
    EXPECT_EQ(window.frame, (Rect{-1024, -200, 2304, 1000}));
    EXPECT_EQ(last_event("gesture-progress")["points"], json::Json::parse(R"([{"x":1034.0,"y":210.0}])"));
    controller.handle_progress(CapturePhase::End, {}, true);
    controller.show_hud_in_place(success_hud("Back"), {});
    main_thread.run_all();
    EXPECT_EQ(last_event("gesture-hud")["display"], frame_json({1024, 200, 1280, 800}));

    // A window that can cover only one display (a surface anchored to an output) sets the origin instead.
    window.one_display = true;
    // The origin must come from the frame the window really took, not from the desktop. With the
    // window on kRight, x 1300 becomes 1300 - 1280 = 20, and the card's display starts at (0, 0).
    displays.set_frames({kLeft, kRight});
    controller.handle_progress(CapturePhase::Start, Points{{1300, 100}}, true);
    EXPECT_EQ(window.frame, kRight);
    EXPECT_EQ(last_event("gesture-progress")["points"], json::Json::parse(R"([{"x":20.0,"y":100.0}])"));
    controller.handle_progress(CapturePhase::End, {}, true);
    controller.show_hud_in_place(success_hud("Back"), {});
    main_thread.run_all();
    EXPECT_EQ(last_event("gesture-hud")["display"], frame_json({0, 0, 1024, 768}));
}

TEST_F(OverlayControllerTest, TrailOffStillShowsTheOverlayWithAnEmptyPointList) {
    // The last argument turns the trail off. The event is still sent, with its points left out,
    // and the window is shown as usual, so the overlay is there for a later card.
    controller.handle_progress(CapturePhase::Start, Points{{10, 10}, {30, 10}}, false);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(last_event("gesture-progress")["points"], json::Json::array());
}

TEST_F(OverlayControllerTest, StartWithoutPointsOrDisplaysShowsTheOverlayWhereItIs) {
    displays.list.clear();
    // A recognisable origin shows that it is left alone when there is no display to place the
    // window on. The window gets no frame, and the point is still measured from the old origin:
    // (10 - 5, 10 - 6) = (5, 4).
    controller.origin().set({5, 6});
    controller.handle_progress(CapturePhase::Start, Points{{10, 10}}, true);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.frame, std::nullopt);
    EXPECT_EQ(controller.origin().get(), (gesture::GesturePoint{5, 6}));
    EXPECT_EQ(last_event("gesture-progress")["points"], json::Json::parse(R"([{"x":5.0,"y":4.0}])"));
}

TEST_F(OverlayControllerTest, EndHidesAfterTheDelayUnlessANewStrokeBeganMeanwhile) {
    controller.handle_progress(CapturePhase::Start, Points{{10, 10}}, true);
    controller.handle_progress(CapturePhase::End, {}, true);
    EXPECT_FALSE(controller.lifecycle().stroke_active);
    // The end of a stroke only schedules the hide. ManualDelayedJobs records the delay and holds
    // the job, so the test decides whether a new stroke comes before it fires.
    ASSERT_EQ(delayed.delays, (std::vector<std::chrono::milliseconds>{kHideAfterStroke}));

    controller.handle_progress(CapturePhase::Start, Points{{10, 10}}, true);
    delayed.fire_all();
    EXPECT_TRUE(window.visible) << "a pending hide must not act after a newer show";

    // Cancel schedules a hide just as End does. No newer show follows this time, so firing it
    // takes the window away.
    controller.handle_progress(CapturePhase::Cancel, {}, true);
    delayed.fire_all();
    EXPECT_FALSE(window.visible);
}

TEST_F(OverlayControllerTest, HudIsShownUnderThePointerAndHiddenLater) {
    // x 2000 lies between 1280 and 2304, so the pointer is on kRight. No stroke has placed the
    // window yet, so this call has to place it as well as choose the card's display.
    displays.pointer = Point{2000, 300};
    GestureHudEvent hud;
    hud.status = CardStatus::Success;
    hud.title = "Back";
    hud.subtitle = "Match: 93%";
    hud.action = actions::Action{actions::ActionType::SendShortcut, "Alt+Left"};
    hud.score = 0.91;
    hud.confidence = 0.93;
    controller.show_hud_for_capture(hud, [] { return true; });
    EXPECT_EQ(count("gesture-hud"), 0u) << "the HUD is delivered by a main-thread job";

    main_thread.run_all();
    EXPECT_EQ(window.frame, kDesktop);
    EXPECT_TRUE(window.visible);
    // Comparing the dumped text instead of parsed values also fixes the order of the members and
    // how numbers are written, such as 1280.0 for a coordinate and 1800 for the duration.
    EXPECT_EQ(last_event("gesture-hud").dump(),
              R"({"status":"success","title":"Back","subtitle":"Match: 93%","action":{"type":"sendShortcut",)"
              R"("shortcut":"Alt+Left"},"score":0.91,"confidence":0.93,"durationMs":1800,)"
              R"("display":{"x":1280.0,"y":0.0,"width":1024.0,"height":768.0}})")
        << "the card goes on the display under the pointer";
    EXPECT_EQ(delayed.delays.back(), kHideAfterHud);
    delayed.fire_all();
    EXPECT_FALSE(window.visible);
}

TEST_F(OverlayControllerTest, AnErrorCardStaysLongEnoughToReadItsWholeReason) {
    GestureHudEvent error;
    error.status = CardStatus::Error;
    error.title = "Open Downloads";
    error.subtitle = "Launcher gio open /home/user/Downloads failed with exit status 2";
    // An empty callback means there is nothing to check for staleness, so the card is shown.
    controller.show_hud_for_capture(error, {});
    main_thread.run_all();
    const auto shown = last_event("gesture-hud");
    EXPECT_EQ(shown["subtitle"], *error.subtitle) << "the whole reason, as it was";
    EXPECT_EQ(shown["durationMs"], delayed.delays.back().count()) << "the page keeps the card as long";
    // The time sent to the page and the delay of the hide must both equal card_display_time. If
    // they differed, the window could vanish before the card did, or stay on empty.
    EXPECT_EQ(delayed.delays.back(), card_display_time(error));
}

// Success and info cards get a fixed time however long their text is, while an error card gets
// 3000 ms plus 60 ms a character of title and subtitle, held between 4000 and 12000. "Go" and
// "Failed" make 8 characters, so 3480 is raised to 4000. The 81-character reason with "Open" makes
// 85, so 8100. The six Chinese characters count three each, like their UTF-8 bytes: 18, so 4080.
// With 400 characters and "Open" the sum is 27240, cut to 12000.
TEST(CardDisplayTime, GrowsWithTheReasonWithinBounds) {
    const auto card = [](CardStatus status, std::string title, std::string subtitle) {
        GestureHudEvent event;
        event.status = status;
        event.title = std::move(title);
        event.subtitle = std::move(subtitle);
        return event;
    };
    using std::chrono::milliseconds;
    const std::string reason_78 = "Launcher gio open /home/user/Downloads/Reports failed with exit status 2: missing";
    const struct Case {
        const char* what;
        GestureHudEvent event;
        milliseconds expected;
    } cases[] = {
        {"a success is glanced at", card(CardStatus::Success, "Back", std::string(300, 'x')), kHideAfterHud},
        {"an info card too", card(CardStatus::Info, "Several gestures were not recognized", ""), kHideAfterHud},
        {"a short error still gets 4 s", card(CardStatus::Error, "Go", "Failed"), milliseconds(4000)},
        {"3 s and 60 ms a character", card(CardStatus::Error, "Open", reason_78),
         milliseconds(3000 + 60 * (4 + static_cast<long long>(reason_78.size())))},
        {"Chinese reads slower", card(CardStatus::Error, "打开", "无法打开"), milliseconds(3000 + 60 * 18)},
        {"a long one stops at 12 s", card(CardStatus::Error, "Open", std::string(400, 'x')), milliseconds(12000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(card_display_time(c.event), c.expected);
    }
}

TEST_F(OverlayControllerTest, StaleOrMidStrokeHudsAreDropped) {
    // The callback tells whether the HUD is still wanted. It answers false here, so the job runs
    // but sends nothing and the card is lost.
    bool current = false;
    controller.show_hud_for_capture(success_hud("old"), [&] { return current; });
    main_thread.run_all();
    EXPECT_EQ(count("gesture-hud"), 0u);

    current = true;
    controller.handle_progress(CapturePhase::Start, Points{{10, 10}}, true);
    // The callback now answers true, so the active stroke is what stops this card. It is dropped
    // and not kept for later: after the stroke ends, the count below reaches 1 and not 2.
    controller.show_hud_in_place(success_hud("during stroke"), [&] { return current; });
    main_thread.run_all();
    EXPECT_EQ(count("gesture-hud"), 0u);

    controller.handle_progress(CapturePhase::End, {}, true);
    controller.show_hud_in_place(success_hud("after"), [&] { return current; });
    main_thread.run_all();
    EXPECT_EQ(count("gesture-hud"), 1u);
    EXPECT_EQ(last_event("gesture-hud")["display"], frame_json(kLeft))
        << "the worker's HUD stays where the stroke placed the overlay";
}

TEST_F(OverlayControllerTest, HudExtendsTheVisibleTimeOfAFinishedStroke) {
    controller.handle_progress(CapturePhase::Start, Points{{10, 10}}, true);
    controller.handle_progress(CapturePhase::End, {}, true);
    controller.show_success_hud("Copied");
    // The job shows the card and schedules a second hide while the stroke's own is still waiting.
    // Showing the card makes the earlier one stale, so firing both must hide the window once. The
    // missing subtitle is sent as null.
    main_thread.run_all();
    EXPECT_EQ(last_event("gesture-hud")["subtitle"], nullptr);
    EXPECT_EQ(last_event("gesture-hud")["confidence"], 0.0);
    delayed.fire_all();  // the stroke's hide is stale, the HUD's acts
    EXPECT_EQ(window.hides, 1);
    EXPECT_FALSE(window.visible);
}

TEST_F(OverlayControllerTest, TheToolbarShowsOnTheDisplayTheDrawingBeginsOnWhateverThePointerReadingSays) {
    // Where the pointer is read from the overlay (Wayland), the last reading is from the stroke before.
    displays.pointer = Point{10, 10};
    // The first drawn point, (1500, 400), decides the display, so the toolbar goes on kRight
    // although the pointer reads (10, 10). It is centred across that display's width, with its top
    // 78 above the bottom edge: 768 - 78 = 690.
    controller.handle_progress(CapturePhase::DrawStart, Points{{1500, 400}, {1520, 400}}, true);
    EXPECT_TRUE(toolbar.visible);
    EXPECT_EQ(toolbar.origin, (gesture::GesturePoint{1280 + (1024 - overlay::kToolbarWidth) / 2.0, 768 - 78}));
}

TEST_F(OverlayControllerTest, DrawingKeepsTheOverlayBetweenStrokesUntilExit) {
    displays.pointer = Point{1500, 400};
    controller.handle_progress(CapturePhase::DrawStart, Points{{1500, 400}, {1520, 400}}, true);
    EXPECT_TRUE(toolbar.visible);
    EXPECT_EQ(toolbar.origin, (gesture::GesturePoint{1280 + (1024 - overlay::kToolbarWidth) / 2.0, 768 - 78}));
    // The end of a drawn stroke leaves drawing mode on: stroke_active stays true and firing the
    // delayed jobs does not hide the window. The ink would otherwise disappear between two
    // strokes.
    controller.handle_progress(CapturePhase::DrawEnd, Points{{1540, 400}}, true);
    delayed.fire_all();
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(controller.lifecycle().stroke_active);

    displays.pointer = Point{10, 10};
    controller.handle_progress(CapturePhase::DrawStart, Points{{10, 10}, {30, 10}}, true);
    EXPECT_EQ(toolbar.origin, (gesture::GesturePoint{1280 + (1024 - overlay::kToolbarWidth) / 2.0, 768 - 78}))
        << "an existing toolbar keeps its place";
    controller.handle_progress(CapturePhase::DrawEnd, Points{{40, 10}}, true);

    // Leaving the mode is what ends it: the toolbar goes during the call, and the overlay follows
    // when its delayed hide fires.
    controller.handle_progress(CapturePhase::DrawExit, {}, true);
    EXPECT_FALSE(toolbar.visible);
    delayed.fire_all();
    EXPECT_FALSE(window.visible);
}

TEST_F(OverlayControllerTest, ToolbarFailureDoesNotStopDrawing) {
    // Makes the fake toolbar report an error when it is asked to show. The stroke must go on
    // without it, so the window still appears and the draw-start event is still sent.
    toolbar.failure = "cannot create window";
    controller.handle_progress(CapturePhase::DrawStart, Points{{10, 10}, {30, 10}}, true);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(last_event("gesture-progress")["phase"], "draw-start");
}

TEST_F(OverlayControllerTest, StopScreenDrawingDissolvesHidesToolbarAndLaterTheOverlay) {
    controller.handle_progress(CapturePhase::DrawStart, Points{{10, 10}, {30, 10}}, true);
    controller.handle_progress(CapturePhase::DrawEnd, Points{{40, 10}}, true);

    // The work is split in three: the mode ends and draw-exit is sent during the call, the toolbar
    // is hidden by a main-thread job, and the overlay stays until the delayed hide, which leaves
    // the page time to finish with the ink.
    controller.stop_screen_drawing();
    EXPECT_FALSE(controller.lifecycle().stroke_active);
    EXPECT_EQ(last_event("gesture-progress"), json::Json::parse(R"({"phase":"draw-exit","points":[]})"));
    main_thread.run_all();
    EXPECT_FALSE(toolbar.visible);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(delayed.delays.back(), kHideAfterStroke);
    delayed.fire_all();
    EXPECT_FALSE(window.visible);
}

TEST_F(OverlayControllerTest, ClearScreenDrawingOnlyErases) {
    controller.handle_progress(CapturePhase::DrawStart, Points{{10, 10}, {30, 10}}, true);
    // Clearing sends draw-clear without points and leaves the mode on. No hide takes effect, so
    // the user can go on drawing on the same overlay.
    controller.clear_screen_drawing();
    EXPECT_EQ(last_event("gesture-progress"), json::Json::parse(R"({"phase":"draw-clear","points":[]})"));
    EXPECT_TRUE(controller.lifecycle().stroke_active);
    delayed.fire_all();
    EXPECT_TRUE(window.visible);
}

TEST_F(OverlayControllerTest, InitialPlacementIsTheDisplaysOrAFailedQuery) {
    displays.list[1].primary = true;
    EXPECT_EQ(*initial_overlay_placement(displays), (OverlayPlacement{kDesktop, kRight}));
    // An empty list is a valid answer and gives the fallback frame. A failed query is different:
    // it comes back as an error, and here it wins even though the list is still empty.
    displays.list.clear();
    EXPECT_EQ(*initial_overlay_placement(displays), (OverlayPlacement{kFallbackFrame, kFallbackFrame}));
    displays.fail = true;
    EXPECT_EQ(initial_overlay_placement(displays).error().message, "display query failed");
}

TEST(ToolbarOrigin, CentresNearTheBottomOfTheDisplay) {
    // (1920 - 336) / 2 = 792 and 1080 - 78 = 1002, where 336 is the toolbar width these results
    // imply. The second display gives (1280 - 336) / 2 = 472, with its own corner added. Without a
    // display the result is the same as for 1920 by 1080 at (0, 0).
    EXPECT_EQ(overlay::toolbar_origin(Rect{0, 0, 1920, 1080}), (gesture::GesturePoint{792, 1002}));
    EXPECT_EQ(overlay::toolbar_origin(Rect{1920, 100, 1280, 1024}),
              (gesture::GesturePoint{1920 + 472, 100 + 1024 - 78}));
    EXPECT_EQ(overlay::toolbar_origin(std::nullopt), (gesture::GesturePoint{792, 1002}));
}

// A colour is either the word gradient or # with six hex digits in either case, and it is returned
// as it was given. Both width limits are themselves allowed. NaN needs its own row because each
// comparison with it is false, so a test for "below 2 or above 24" would let it through.
TEST(DrawingPen, AcceptsTheInkOrAHexColourWithinTheWidths) {
    struct Case {
        const char* colour;
        double width;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {"gradient", 4.5, ""},
        {"#FACC15", 2.0, ""},
        {"#22c55e", 24.0, ""},
        {"red", 4.5, "Unknown pen colour"},
        {"#22c55", 4.5, "Unknown pen colour"},
        {"#22c55g", 4.5, "Unknown pen colour"},
        {"url(#x)", 4.5, "Unknown pen colour"},
        {"gradient", 1.9, "Pen width must be between 2 and 24"},
        {"gradient", 24.5, "Pen width must be between 2 and 24"},
        {"gradient", std::nan(""), "Pen width must be between 2 and 24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colour) + " " + std::to_string(c.width));
        const auto pen = overlay::checked_drawing_pen(c.colour, c.width);
        if (*c.error) {
            // ASSERT leaves the test at once, so error() is not read from a pen that was accepted.
            ASSERT_FALSE(pen);
            EXPECT_EQ(pen.error().message, c.error);
        } else {
            ASSERT_TRUE(pen);
            EXPECT_EQ(*pen, (overlay::DrawingPen{c.colour, c.width}));
        }
    }
}

TEST_F(OverlayControllerTest, UndoAndPenReachThePagesAndLeaveTheModeOn) {
    controller.handle_progress(CapturePhase::DrawStart, Points{{10, 10}, {30, 10}}, true);
    // The pen travels in an event of its own, drawing-pen, while undo is a phase of
    // gesture-progress without points. Neither ends the mode, so the delayed jobs fired below must
    // not hide the window.
    controller.set_drawing_pen({"#ef4444", 9});
    EXPECT_EQ(last_event("drawing-pen"), json::Json::parse(R"({"colour":"#ef4444","width":9.0})"));
    controller.undo_screen_drawing();
    EXPECT_EQ(last_event("gesture-progress"), json::Json::parse(R"({"phase":"draw-undo","points":[]})"));
    EXPECT_TRUE(controller.lifecycle().stroke_active);
    delayed.fire_all();
    EXPECT_TRUE(window.visible);
}

TEST_F(OverlayControllerTest, ABusyMainThreadGetsOneJobAndTheProgressCoalesced) {
    // show_progress queues the progress and posts a job only if none is waiting. While the job
    // waits, an update is added to the queued start, so one event carries 1 + 1000 = 1001 points.
    // The phase stays start, since the page has not seen that stroke yet.
    controller.show_progress(CapturePhase::Start, Points{{10, 10}}, true);
    for (int i = 1; i <= 1000; ++i)
        controller.show_progress(CapturePhase::Update, Points{{10.0 + i, 10}}, true);
    EXPECT_EQ(main_thread.pending(), 1u);
    main_thread.run_all();
    ASSERT_EQ(count("gesture-progress"), 1u) << "the updates joined the start";
    EXPECT_EQ(last_event("gesture-progress")["phase"], "start");
    EXPECT_EQ(last_event("gesture-progress")["points"].size(), 1001u);

    // The main thread stalls again mid-stroke: the end of the shown stroke stays, finished strokes after it that
    // never showed give way to the newest, whose updates join it.
    events.events.clear();
    // The start of this stroke has already been sent, so the update cannot join it and goes out as
    // its own event. The end must be kept too, or the page would be left with a stroke that never
    // finishes.
    controller.show_progress(CapturePhase::Update, Points{{5, 5}}, true);
    controller.show_progress(CapturePhase::End, {}, true);
    for (int stroke = 0; stroke < 50; ++stroke) {
        controller.show_progress(CapturePhase::Start, Points{{20, 20}}, true);
        controller.show_progress(CapturePhase::Update, Points{{21, 20}}, true);
        controller.show_progress(stroke % 2 ? CapturePhase::End : CapturePhase::Cancel, {}, true);
    }
    controller.show_progress(CapturePhase::Start, Points{{30, 30}}, true);
    controller.show_progress(CapturePhase::Update, Points{{31, 30}}, true);
    EXPECT_EQ(main_thread.pending(), 1u);
    main_thread.run_all();
    std::vector<std::string> phases;
    for (const auto& [name, payload] : events.events)
        if (name == "gesture-progress")
            phases.push_back(payload["phase"].get<std::string>() + " " + std::to_string(payload["points"].size()));
    // Of the 50 strokes that began and finished during the stall nothing is sent. The last one is
    // still open, so its update joins its start: 1 + 1 = 2 points.
    EXPECT_EQ(phases, (std::vector<std::string>{"update 1", "end 0", "start 2"}));
    EXPECT_TRUE(controller.lifecycle().stroke_active);
    EXPECT_TRUE(window.visible);

    // Drawn strokes all stay, each whole.
    events.events.clear();
    // Drawn ink stays on screen, so no finished stroke may be dropped here. The two updates join
    // their draw-start, giving 3 points, while draw-end stays separate with its own point. The
    // loop that collects the phases does not filter by name this time, so an event of another kind
    // would fail the check as well.
    for (int stroke = 0; stroke < 3; ++stroke) {
        controller.show_progress(CapturePhase::DrawStart, Points{{1, 1}}, true);
        controller.show_progress(CapturePhase::DrawUpdate, Points{{2, 2}}, true);
        controller.show_progress(CapturePhase::DrawUpdate, Points{{3, 3}}, true);
        controller.show_progress(CapturePhase::DrawEnd, Points{{4, 4}}, true);
    }
    main_thread.run_all();
    phases.clear();
    for (const auto& [name, payload] : events.events)
        phases.push_back(payload["phase"].get<std::string>() + " " + std::to_string(payload["points"].size()));
    EXPECT_EQ(phases, (std::vector<std::string>{"draw-start 3", "draw-end 1", "draw-start 3", "draw-end 1",
                                                "draw-start 3", "draw-end 1"}));
}

}  // namespace
}  // namespace vortixa::overlay
