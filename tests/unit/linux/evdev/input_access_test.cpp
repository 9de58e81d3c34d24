/*
 * Checks the messages shown when input devices or uinput cannot be opened, and how InputAccess
 * joins them into one text. The error number picks the advice, and for uinput so does whether the
 * udev rule is installed.
 */
#include "linux/evdev/input_access.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vortixa::evdev {
namespace {

TEST(InputAccessProblems, SayWhatIsMissingAndTheCommandThatGivesIt) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The texts are compared whole, so a change of wording, commands included, has to be made here
    // too. EACCES on the input devices brings the usermod advice, while ENOENT gets none, as
    // joining a group would not create the path. For uinput, ENOENT leads to modprobe even with
    // the rule installed, and EACCES leads to triggering the rule or to writing it first.
    const Case cases[] = {
        {"input devices", input_devices_problem("/dev/input/event3", EACCES),
         "Vortixa cannot read the mouse (/dev/input/event3: Permission denied). Join the input group with `sudo "
         "usermod -aG input $USER`, then log out and back in."},
        {"no input devices", input_devices_problem("/dev/input", ENOENT),
         "Vortixa cannot read the mouse (/dev/input: No such file or directory)."},
        {"uinput with the package's rule", uinput_problem(EACCES, true),
         "Vortixa cannot create its virtual mouse and keyboard (/dev/uinput: Permission denied). Apply Vortixa's "
         "udev rule with `sudo udevadm trigger --name-match=uinput`."},
        {"uinput without the rule", uinput_problem(EACCES, false),
         "Vortixa cannot create its virtual mouse and keyboard (/dev/uinput: Permission denied). Give your seat "
         "access with `echo 'KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", "
         "OPTIONS+=\"static_node=uinput\"' | sudo tee /etc/udev/rules.d/70-vortixa-uinput.rules && sudo udevadm "
         "control --reload && sudo udevadm trigger --name-match=uinput`."},
        {"no uinput module", uinput_problem(ENOENT, true),
         "Vortixa cannot create its virtual mouse and keyboard (/dev/uinput: No such file or directory). Load the "
         "uinput module with `sudo modprobe uinput`."},
        {"one device refused", unreadable_device_problem("USB Keyboard", "/dev/input/event5: Permission denied"),
         "cannot read USB Keyboard (/dev/input/event5: Permission denied): its keys and buttons do not reach "
         "gestures"},
        {"one device refused, its name unknown", unreadable_device_problem("", "/dev/input/event5: Permission denied"),
         "cannot read an input device (/dev/input/event5: Permission denied): its keys and buttons do not reach "
         "gestures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(InputAccess, MessageJoinsTheProblemsAndEmptyWhenGranted) {
    InputAccess granted{true, true, {}};
    EXPECT_TRUE(granted.granted());
    EXPECT_EQ(granted.message(), "");
    // Each problem is a full sentence with its own full stop, so joining adds just one space
    // between them and none at the end.
    InputAccess missing{false, false, {"First.", "Second."}};
    EXPECT_FALSE(missing.granted());
    EXPECT_EQ(missing.message(), "First. Second.");
}

}  // namespace
}  // namespace vortixa::evdev
