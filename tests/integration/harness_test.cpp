// Checks the integration harness itself: the X session, the XTest driver and the recording test client.
#include "harness/run_until.h"
#include "harness/test_client.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include <gtest/gtest.h>

#include <memory>

namespace vortixa::integration {
namespace {

// All tests of the suite share one session, so a grab or a held key that a test leaves behind
// would reach the next one.
class HarnessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = std::make_unique<XSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    static std::unique_ptr<XSession> s_session;
};

std::unique_ptr<XSession> HarnessTest::s_session;

TEST_F(HarnessTest, TestClientRecordsClicksAtTheirRootPosition) {
    TestClient client(*s_session);
    XConnection x(s_session->display());
    x.move_to({250, 260});
    x.click(3);
    // The client records input asynchronously. One click makes two events, and the assertion ends
    // the test before `events[1]` could be read from a shorter list.
    ASSERT_TRUE(client.wait_for([](const auto& events) { return events.size() >= 2; })) << client.describe();
    const auto events = client.input_events();
    SCOPED_TRACE(client.describe());
    EXPECT_EQ(events[0].kind, "press");
    EXPECT_EQ(events[0].button, 3);
    EXPECT_EQ(events[0].x, 250);
    EXPECT_EQ(events[0].y, 260);
    EXPECT_EQ(events[1].kind, "release");
}

TEST_F(HarnessTest, FocusedTestClientReceivesKeysWithModifierState) {
    TestClient client(*s_session);
    XConnection x(s_session->display());
    x.key_down("Control_L");
    x.tap_key("t");
    x.key_up("Control_L");
    // Waits for the "t" itself and not for a number of events, as Control may be recorded as a key
    // too.
    ASSERT_TRUE(client.wait_for([](const auto& events) {
        for (const auto& event : events)
            if (event.kind == "key" && event.keysym == "t")
                return true;
        return false;
    })) << client.describe();
    for (const auto& event : client.input_events()) {
        if (event.kind == "key" && event.keysym == "t") {
            // 4 is X's ControlMask. Masking ignores other modifiers: a state of 0x14, with Num
            // Lock on as Mod2, still gives 4.
            EXPECT_EQ(event.state & 4u, 4u) << "Control should be held";
        }
    }
}

TEST_F(HarnessTest, SecondGrabOfTheRightButtonIsRefused) {
    // Two connections are needed because the server refuses a passive grab only when a different
    // client holds a conflicting one.
    XConnection first(s_session->display());
    XConnection second(s_session->display());
    ASSERT_TRUE(first.grab_button(3));
    EXPECT_FALSE(second.grab_button(3));
    first.ungrab_button(3);
    // Succeeding now shows that the first connection's grab caused the refusal.
    EXPECT_TRUE(second.grab_button(3));
    second.ungrab_button(3);
}

}  // namespace
}  // namespace vortixa::integration
