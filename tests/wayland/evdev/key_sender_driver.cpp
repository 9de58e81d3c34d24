// Types shortcuts on the evdev layer's virtual keyboard, for the test bed's checks: makes the keyboard, waits
// `--settle-ms` for the compositor to take it in, then types each argument (shortcut text such as "ctrl+t")
// and prints "sent {text}" or "failed {text}: {reason}". The layout comes from XKB_DEFAULT_LAYOUT and its
// siblings, or with --compositor-keymap from the keymap the Wayland compositor announces.
//   vortixa_evdev_key_sender_driver [--settle-ms N] [--compositor-keymap] SHORTCUT...
#include "actions/shortcut.h"
#include "linux/evdev/uinput_key_sender.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    using namespace vortixa;
    int first = 1;
    std::chrono::milliseconds settle{1500};
    bool compositor = false;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--settle-ms") == 0 && first + 1 < argc)
            settle = std::chrono::milliseconds(std::atoi(argv[++first]));
        else if (std::strcmp(argv[first], "--compositor-keymap") == 0)
            compositor = true;
    }
    evdev::UinputKeySender sender({evdev::layout_names_from_environment(std::getenv), compositor, nullptr, {}});
    std::this_thread::sleep_for(settle);
    int failures = 0;
    for (int i = first; i < argc; ++i) {
        auto shortcut = actions::parse_shortcut(argv[i]);
        auto sent = shortcut ? sender.send_shortcut(*shortcut) : Result<void>(shortcut.error());
        if (sent) {
            std::printf("sent %s\n", argv[i]);
        } else {
            std::printf("failed %s: %s\n", argv[i], sent.error().message.c_str());
            ++failures;
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return failures == 0 ? 0 : 1;
}
