/*
 * Checks which input devices are taken as pointers, which as keyboards and which are left alone,
 * judged from their key, axis and property codes, and from phys and name for the program's own
 * virtual devices. It also checks how the name of a pass-through device is built and cut.
 */
#include "linux/evdev/device_classification.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <algorithm>

namespace vortixa::evdev {
namespace {

DeviceCapabilities device(std::vector<std::uint16_t> keys, std::vector<std::uint16_t> rel,
                          std::vector<std::uint16_t> abs = {}, std::vector<std::uint16_t> props = {}) {
    // Goes through pointers so that the parameters themselves are sorted; a braced list of the
    // vectors would hold copies. The cases can then name their codes in any order.
    for (auto* codes : {&keys, &rel, &abs, &props})
        std::sort(codes->begin(), codes->end());
    return {"device", "usb-0000:00:14.0-1/input0", "", keys, rel, abs, props};
}

// A left button with relative axes is not enough: it takes a further button, such as right or
// middle. Pointer wins over Keyboard when a mouse also has keys, while BTN_STYLUS rules a device
// out even with BTN_RIGHT and relative axes. A power key alone does not make a keyboard.
TEST(ClassifyDevice, GrabsMiceWithATriggerButtonAndLeavesContactDevicesAlone) {
    struct Case {
        const char* name;
        DeviceCapabilities device;
        DeviceRole role;
    };
    const std::vector<std::uint16_t> keyboard_keys{KEY_ESC, KEY_A, KEY_Z, KEY_LEFTSHIFT, KEY_LEFTCTRL};
    // Its codes are those of a real mouse, so phys is all that marks it as the program's own and
    // keeps it from being classed as a Pointer.
    auto own = device({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, {REL_X, REL_Y});
    own.phys = kVirtualDevicePhys;
    auto own_keyboard = device(keyboard_keys, {});
    own_keyboard.phys = kVirtualDevicePhys;
    // A twin whose phys did not survive (set by another path, or an older Vortixa's) is still known by its name.
    auto own_by_name = device({BTN_LEFT, BTN_RIGHT}, {REL_X, REL_Y});
    own_by_name.name = pass_through_name("Logitech M705");
    const Case cases[] = {
        {"wheel mouse", device({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE}, {REL_X, REL_Y, REL_WHEEL}),
         DeviceRole::Pointer},
        {"trackball with middle only", device({BTN_LEFT, BTN_MIDDLE}, {REL_X, REL_Y}), DeviceRole::Pointer},
        {"pointing stick", device({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, {REL_X, REL_Y}, {}, {INPUT_PROP_POINTING_STICK}),
         DeviceRole::Pointer},
        {"mouse that also has keys", device({KEY_ESC, KEY_A, KEY_Z, BTN_LEFT, BTN_RIGHT}, {REL_X, REL_Y}),
         DeviceRole::Pointer},
        {"one-button pointer", device({BTN_LEFT}, {REL_X, REL_Y}), DeviceRole::Ignored},
        {"touchpad",
         device({BTN_LEFT, BTN_RIGHT, BTN_TOUCH, BTN_TOOL_FINGER}, {}, {ABS_X, ABS_Y, ABS_MT_POSITION_X},
                {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD}),
         DeviceRole::Ignored},
        {"tablet pen", device({BTN_TOOL_PEN, BTN_STYLUS, BTN_STYLUS2, BTN_TOUCH}, {}, {ABS_X, ABS_Y, ABS_PRESSURE}),
         DeviceRole::Ignored},
        {"touchscreen", device({BTN_TOUCH}, {}, {ABS_X, ABS_Y, ABS_MT_POSITION_X}, {INPUT_PROP_DIRECT}),
         DeviceRole::Ignored},
        {"tablet pad with a relative wheel", device({BTN_RIGHT, BTN_STYLUS}, {REL_X, REL_Y}), DeviceRole::Ignored},
        {"keyboard", device(keyboard_keys, {}), DeviceRole::Keyboard},
        {"power button", device({KEY_POWER}, {}), DeviceRole::Ignored},
        {"our own virtual mouse", own, DeviceRole::Ignored},
        {"our own virtual keyboard", own_keyboard, DeviceRole::Ignored},
        {"our own virtual mouse by its name", own_by_name, DeviceRole::Ignored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classify_device(c.device), c.role);
    }
}

TEST(PassThroughName, NamesThePhysicalMouseWithinTheKernelsLimit) {
    EXPECT_EQ(pass_through_name("Logitech M705"), "Vortixa pass-through: Logitech M705");
    // 'é' is two bytes; a cut through it would leave invalid text.
    const std::string long_name = std::string(56, 'x') + "é";
    // The prefix is 22 bytes, so 22 + 56 + 2 makes 80, one over the limit of 79; the two-byte
    // letter is dropped whole and 78 bytes remain. With 55 letters the sum is exactly 79 and
    // nothing is cut.
    const std::string name = pass_through_name(long_name);
    EXPECT_LE(name.size(), 79u);
    EXPECT_EQ(name, "Vortixa pass-through: " + std::string(56, 'x'));
    EXPECT_EQ(pass_through_name(std::string(55, 'x') + "é"), "Vortixa pass-through: " + std::string(55, 'x') + "é");
}

}  // namespace
}  // namespace vortixa::evdev
