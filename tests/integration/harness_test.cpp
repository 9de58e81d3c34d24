// Checks the integration harness itself: the X session, the XTest driver, the recording test client, reading
// children's output and the reserved ports.
#include "harness/child_process.h"
#include "harness/reserved_port.h"
#include "harness/run_until.h"
#include "harness/test_client.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>

namespace vortixa::integration {
namespace {

// The tests of this fixture share one X server, so whatever a test leaves held or grabbed there
// could reach the next one. Each test opens its own connections and undoes its key presses and
// grabs.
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
    // Press and release arrive as separate events, so the wait asks for both before events[0] and
    // events[1] are read.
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
    ASSERT_TRUE(client.wait_for([](const auto& events) {
        for (const auto& event : events)
            if (event.kind == "key" && event.keysym == "t")
                return true;
        return false;
    })) << client.describe();
    for (const auto& event : client.input_events()) {
        if (event.kind == "key" && event.keysym == "t") {
            // 4 is X's ControlMask. Testing the bit rather than the whole state lets other
            // modifiers be on: with Num Lock as Mod2 (16) the state is 20, and 20 & 4 is still 4.
            EXPECT_EQ(event.state & 4u, 4u) << "Control should be held";
        }
    }
}

// Button grabs conflict only between different clients, and the server counts each connection as
// one, hence two connections in a single process.
TEST_F(HarnessTest, SecondGrabOfTheRightButtonIsRefused) {
    XConnection first(s_session->display());
    XConnection second(s_session->display());
    ASSERT_TRUE(first.grab_button(3));
    EXPECT_FALSE(second.grab_button(3));
    first.ungrab_button(3);
    EXPECT_TRUE(second.grab_button(3));
    second.ungrab_button(3);
}

// The reader has to keep an unfinished line across a time-out. "press 3" alone yields nothing; the
// next write completes it and leaves "release" behind, which times out once more until " 3" and a
// newline finish it.
TEST(LineReaderTest, ALineWhoseBytesComeOnBothSidesOfATimeOutArrivesWhole) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const UniqueFd read_end(fds[0]);
    const UniqueFd write_end(fds[1]);
    const auto write_text = [&](const std::string& text) {
        // A failed ASSERT_EQ returns from the lambda only, not from the test, and needs a function
        // that returns void.
        ASSERT_EQ(::write(write_end.get(), text.data(), text.size()), ssize_t(text.size()));
    };
    LineReader reader(read_end.get());
    write_text("press 3");
    EXPECT_EQ(reader.next(std::chrono::milliseconds(50)), std::nullopt) << "not a whole line yet";
    write_text(" 400 300 0\nrelease");
    EXPECT_EQ(reader.next(std::chrono::milliseconds(50)), "press 3 400 300 0");
    EXPECT_EQ(reader.next(std::chrono::milliseconds(50)), std::nullopt);
    write_text(" 3\n");
    EXPECT_EQ(reader.next(std::chrono::milliseconds(50)), "release 3");
}

/// Whether another holder (another test process, or check_install.sh) could lock `port`'s lock file now.
bool lockable(int port) {
    // An flock lock belongs to the open file description, so this fresh open conflicts even with a
    // lock held by the same process. Without O_CREAT a missing lock file gives false. Closing the
    // descriptor on return drops the lock again, so the check itself does not keep the port.
    const UniqueFd lock(::open((kPortLockFolder / (std::to_string(port) + ".lock")).c_str(), O_RDWR | O_CLOEXEC));
    return lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

TEST(ReservedPortTest, PortsLieBelowTheEphemeralRangeAndStayLockedUntilReleased) {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int ephemeral_start = 0;
    // The file holds the first and last port of the range, such as "32768 60999"; only the first
    // is read.
    ASSERT_TRUE(range >> ephemeral_start);
    // Optional, so that this reservation can end in the middle of the test while the second one
    // lasts to its end.
    std::optional<ReservedPort> first = ReservedPort::take();
    const ReservedPort second = ReservedPort::take();
    ASSERT_GT(first->number(), 1024);
    ASSERT_GT(second.number(), 1024);
    EXPECT_LT(first->number(), ephemeral_start) << "outgoing connections could take it meanwhile";
    EXPECT_LT(second.number(), ephemeral_start);
    EXPECT_NE(first->number(), second.number());
    // Copied because the reservation is gone after the reset, when the number is needed once more.
    const int number = first->number();
    EXPECT_FALSE(lockable(number)) << "no other test may take it while it is held";
    first.reset();
    // Also shows that the lock file outlasts the reservation, since lockable does not create one.
    EXPECT_TRUE(lockable(number)) << "free for others once released";
}

}  // namespace
}  // namespace vortixa::integration
