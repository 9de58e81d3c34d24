#include "linux/evdev/pass_through.h"

#include "input/capture_state.h"
#include "input/stroke_capture.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <memory>
#include <string>
#include <vector>

namespace vortixa::evdev {
namespace {

using input::MouseEventKind;

// The capture logic's side of the contract, as the application gives it: here every press is allowed and
// replayed clicks are recorded, so the pass-through talks to the real capture state machine.
class RecordingContext final : public input::CaptureContext {
public:
    std::vector<std::string> replays;

    input::PressInputs read_press_inputs(std::uint64_t) override { return inputs; }
    void replay_click(MouseButton button) override { replays.emplace_back(mouse_button_name(button)); }

    input::PressInputs inputs;
};

constexpr DeviceId kMouse = 3;
constexpr DeviceId kSecondMouse = 7;

InputEvent key(std::uint16_t code, std::int32_t value) { return {EV_KEY, code, value}; }
InputEvent rel(std::uint16_t code, std::int32_t value) { return {EV_REL, code, value}; }
InputEvent scan(std::int32_t value) { return {EV_MSC, MSC_SCAN, value}; }

class PassThroughTest : public ::testing::Test {
protected:
    PassThroughTest() {
        m_pass.add_device(kMouse, {true, true});
        m_pass.add_device(kSecondMouse, {false, false});
    }

    Frame forward(const Frame& frame, DeviceId device = kMouse, std::uint32_t flags = 0) {
        return m_pass.forward(device, frame, flags);
    }

    /// Moves in steps of 5 counts to the right; returns what was written.
    std::vector<Frame> move_right(int steps, DeviceId device = kMouse) {
        std::vector<Frame> written;
        for (int i = 0; i < steps; ++i)
            written.push_back(forward({rel(REL_X, 5)}, device));
        return written;
    }

    std::vector<std::string> phases() {
        std::vector<std::string> out;
        while (auto item = m_queue->try_pop()) {
            if (std::holds_alternative<input::FinishedStroke>(*item))
                out.emplace_back("stroke");
            else
                out.push_back(input::phase_text(std::get<input::GestureProgressEvent>(*item)));
        }
        return out;
    }

    std::shared_ptr<RecordingContext> m_context = std::make_shared<RecordingContext>();
    std::shared_ptr<input::CaptureQueue> m_queue = std::make_shared<input::CaptureQueue>();
    PassThrough m_pass{input::make_mouse_callback(m_context, m_queue)};
};

TEST_F(PassThroughTest, WritesWhatIsNoGestureUnchangedInItsFrame) {
    const Frame cases[] = {
        {rel(REL_X, 3), rel(REL_Y, -2)},
        {scan(0x90001), key(BTN_LEFT, 1)},
        {scan(0x90001), key(BTN_LEFT, 0)},
        {key(BTN_SIDE, 1)},
        {key(BTN_SIDE, 0)},
        {key(BTN_EXTRA, 1), rel(REL_X, 1)},
        {key(BTN_EXTRA, 0)},
        {rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)},
        {rel(REL_WHEEL_HI_RES, -30)},
        {rel(REL_HWHEEL, -1), rel(REL_HWHEEL_HI_RES, -120)},
    };
    for (const auto& frame : cases) {
        SCOPED_TRACE(testing::PrintToString(frame.size()));
        EXPECT_EQ(forward(frame), frame);
    }
    EXPECT_EQ(phases(), std::vector<std::string>{});
}

TEST_F(PassThroughTest, PressThatBecomesNoStrokeIsHeldBackAndReplayedAsAClickOnTheSameMouse) {
    EXPECT_EQ(forward({scan(0x90002), key(BTN_RIGHT, 1)}, kSecondMouse), Frame{});
    // A small wobble still moves the pointer, and stays under the stroke's minimum distance.
    EXPECT_EQ(forward({rel(REL_X, 2)}, kSecondMouse), Frame{rel(REL_X, 2)});
    EXPECT_EQ(forward({scan(0x90002), key(BTN_RIGHT, 0)}, kSecondMouse), Frame{});
    ASSERT_EQ(m_context->replays, std::vector<std::string>{"right"});

    const std::vector<PassThrough::Emission> click{{kSecondMouse, {key(BTN_RIGHT, 1)}},
                                                   {kSecondMouse, {key(BTN_RIGHT, 0)}}};
    EXPECT_EQ(m_pass.replay(BTN_RIGHT), click);
    EXPECT_EQ(phases(), std::vector<std::string>{"input-down:accepted"});
}

// With the "back" side button as the trigger, its press is held back like the right button's: a click of it is
// replayed on the same mouse (a browser still goes back), and a stroke drawn with it is a gesture.
TEST_F(PassThroughTest, ASideButtonTriggerIsHeldBackAndItsClickReplayed) {
    config::AppConfig config;
    config.trigger.mouse_button = "back";
    m_context->inputs.snapshot =
        std::make_shared<const input::InputSnapshot>(input::InputSnapshot::from_config(config));
    EXPECT_EQ(forward({key(BTN_RIGHT, 1)}), Frame{key(BTN_RIGHT, 1)}) << "the right button is no trigger now";
    EXPECT_EQ(forward({key(BTN_RIGHT, 0)}), Frame{key(BTN_RIGHT, 0)});

    EXPECT_EQ(forward({scan(0x90004), key(BTN_SIDE, 1)}, kSecondMouse), Frame{});
    EXPECT_EQ(forward({scan(0x90004), key(BTN_SIDE, 0)}, kSecondMouse), Frame{});
    ASSERT_EQ(m_context->replays, std::vector<std::string>{"back"});
    const std::vector<PassThrough::Emission> click{{kSecondMouse, {key(BTN_SIDE, 1)}},
                                                   {kSecondMouse, {key(BTN_SIDE, 0)}}};
    EXPECT_EQ(m_pass.replay(BTN_SIDE), click);
    phases();

    EXPECT_EQ(forward({key(BTN_SIDE, 1)}), Frame{});
    for (const auto& written : move_right(12))
        EXPECT_EQ(written, Frame{rel(REL_X, 5)});
    EXPECT_EQ(forward({key(BTN_SIDE, 0)}), Frame{});
    EXPECT_EQ(m_context->replays.size(), 1u);
    const auto seen = phases();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "stroke");
    // The other side button is no trigger: it passes.
    EXPECT_EQ(forward({key(BTN_EXTRA, 1)}), Frame{key(BTN_EXTRA, 1)});
    EXPECT_EQ(forward({key(BTN_EXTRA, 0)}), Frame{key(BTN_EXTRA, 0)});
}

TEST_F(PassThroughTest, StrokeMovesThePointerAndSwallowsOnlyItsButton) {
    m_pass.pointer().place({100, 100});
    // Motion and press in one frame: the motion goes out, the press is held.
    EXPECT_EQ(forward({rel(REL_X, 4), key(BTN_RIGHT, 1)}), Frame{rel(REL_X, 4)});
    // 60 points: larger than the smallest gesture, so the release ends a stroke rather than replaying a click.
    for (const auto& written : move_right(12))
        EXPECT_EQ(written, Frame{rel(REL_X, 5)});
    // Wheel and side buttons during the stroke still reach the desktop.
    EXPECT_EQ(forward({rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)}),
              (Frame{rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120)}));
    EXPECT_EQ(forward({key(BTN_RIGHT, 0), rel(REL_Y, 1)}), Frame{rel(REL_Y, 1)});
    EXPECT_EQ(m_context->replays, std::vector<std::string>{});
    EXPECT_EQ(m_pass.pointer().position(), (gesture::GesturePoint{164, 101}));
    const auto seen = phases();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "stroke");
}

TEST_F(PassThroughTest, SecondMouseNeitherEndsNorDisturbsAStrokeInProgress) {
    forward({key(BTN_RIGHT, 1)});
    move_right(4);
    EXPECT_EQ(forward({key(BTN_RIGHT, 1)}, kSecondMouse), Frame{key(BTN_RIGHT, 1)});
    EXPECT_EQ(forward({key(BTN_RIGHT, 0)}, kSecondMouse), Frame{key(BTN_RIGHT, 0)});
    EXPECT_EQ(forward({key(BTN_LEFT, 1)}, kSecondMouse), Frame{key(BTN_LEFT, 1)});
    EXPECT_EQ(forward({key(BTN_LEFT, 0)}, kSecondMouse), Frame{key(BTN_LEFT, 0)});
    EXPECT_TRUE(m_pass.capturing());
    move_right(4);
    forward({key(BTN_RIGHT, 0)});
    EXPECT_EQ(phases().back(), "stroke");
    // Then the second mouse draws a stroke of its own.
    EXPECT_EQ(forward({key(BTN_RIGHT, 1)}, kSecondMouse), Frame{});
    move_right(4, kSecondMouse);
    EXPECT_TRUE(m_pass.capturing());
}

TEST_F(PassThroughTest, CancelledStrokeSwallowsItsReleaseAndReplaysNothing) {
    struct Case {
        const char* name;
        bool escape;
    };
    for (const Case c : {Case{"escape", true}, Case{"left click", false}}) {
        SCOPED_TRACE(c.name);
        forward({key(BTN_RIGHT, 1)});
        move_right(4);
        if (c.escape) {
            m_pass.escape(0);
        } else {
            EXPECT_EQ(forward({key(BTN_LEFT, 1)}), Frame{});
            EXPECT_EQ(forward({key(BTN_LEFT, 0)}), Frame{});
        }
        EXPECT_EQ(forward({key(BTN_RIGHT, 0)}), Frame{});
        EXPECT_EQ(m_context->replays, std::vector<std::string>{});
        EXPECT_EQ(phases().back(), "cancel");
        EXPECT_FALSE(m_pass.capturing());
    }
}

TEST_F(PassThroughTest, BlockedPressPassesWithItsRelease) {
    m_context->inputs.paused = true;
    EXPECT_EQ(forward({scan(1), key(BTN_RIGHT, 1)}), (Frame{scan(1), key(BTN_RIGHT, 1)}));
    EXPECT_EQ(forward({key(BTN_RIGHT, 2)}), Frame{key(BTN_RIGHT, 2)});
    EXPECT_EQ(forward({scan(1), key(BTN_RIGHT, 0)}), (Frame{scan(1), key(BTN_RIGHT, 0)}));
    EXPECT_EQ(m_context->replays, std::vector<std::string>{});
}

TEST_F(PassThroughTest, ReleaseIsWrittenOnlyForAPressThatWas) {
    // A release whose press this process never saw (it came before the grab) is not invented on the twin.
    EXPECT_EQ(forward({key(BTN_LEFT, 0)}), Frame{});
    EXPECT_EQ(forward({key(BTN_SIDE, 0)}), Frame{});  // a side button may be a trigger: read like the others
    EXPECT_EQ(forward({key(BTN_TASK, 0)}), Frame{key(BTN_TASK, 0)});  // not read: passed as it is
    EXPECT_EQ(forward({key(BTN_LEFT, 1)}), Frame{key(BTN_LEFT, 1)});
    EXPECT_EQ(forward({key(BTN_LEFT, 0)}), Frame{key(BTN_LEFT, 0)});
}

TEST_F(PassThroughTest, RemovedMouseGivesItsReleasesAndEndsItsStroke) {
    forward({key(BTN_LEFT, 1)}, kSecondMouse);
    forward({key(BTN_SIDE, 1)}, kSecondMouse);
    EXPECT_EQ(m_pass.remove_device(kSecondMouse), (Frame{key(BTN_LEFT, 0), key(BTN_SIDE, 0)}));

    forward({key(BTN_RIGHT, 1)});
    move_right(4);
    EXPECT_EQ(m_pass.remove_device(kMouse), Frame{});
    EXPECT_FALSE(m_pass.capturing());
    EXPECT_EQ(phases().back(), "cancel");
    // With no mouse left a replay has nowhere to go.
    EXPECT_EQ(m_pass.replay(BTN_RIGHT), std::vector<PassThrough::Emission>{});
}

TEST_F(PassThroughTest, InterruptionStartsEveryDeviceOverAndEndsTheStroke) {
    forward({key(BTN_LEFT, 1)}, kSecondMouse);
    forward({key(BTN_RIGHT, 1)});
    move_right(4);
    EXPECT_EQ(m_pass.release_all(kSecondMouse), Frame{key(BTN_LEFT, 0)});
    m_pass.interrupt(kInterruptionWatchdog);
    EXPECT_FALSE(m_pass.capturing());
    EXPECT_EQ(phases().back(), "cancel");
    // After the interruption a fresh press is a fresh capture.
    EXPECT_EQ(forward({key(BTN_RIGHT, 1)}), Frame{});
    EXPECT_TRUE(m_pass.capturing());
}

TEST_F(PassThroughTest, ModifiersAtThePressChooseTheTrigger) {
    // Default drawing trigger: right button with Shift.
    forward({key(BTN_RIGHT, 1)}, kMouse, input::kModifierShift);
    move_right(4);
    forward({key(BTN_RIGHT, 0)}, kMouse, input::kModifierShift);
    const auto seen = phases();
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::string("draw-start")), seen.end());
    // A modifier no trigger names: the press is the desktop's.
    EXPECT_EQ(forward({key(BTN_RIGHT, 1)}, kMouse, input::kModifierControl), Frame{key(BTN_RIGHT, 1)});
    EXPECT_EQ(forward({key(BTN_RIGHT, 0)}, kMouse, input::kModifierControl), Frame{key(BTN_RIGHT, 0)});
}

}  // namespace
}  // namespace vortixa::evdev
