// Runs the real Linux action backend in a process of its own, so that each test can give it a fresh environment
// (GLib reads the XDG folders once per process):
//   vortixa-action-probe run <type> <text>   performs one action, prints "ok" or "error <message>", exits 0
//   vortixa-action-probe track               prints "frontmost <desktop entry path>" or "frontmost none" at start
//                                            and whenever the tracked frontmost application changes; ends at
//                                            SIGTERM
#include "actions/action_execution.h"
#include "linux/action_services.h"
#include "linux/x11/x11_active_window_tracker.h"
#include "linux/x11/x11_key_sender.h"
#include "platform/frontmost_application.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void request_stop(int) { g_stop = 1; }

int run(const std::string& type, const std::string& text) {
    using vortixa::actions::ActionType;
    const std::map<std::string, ActionType> types{
        {"openApplication", ActionType::OpenApplication},
        {"openPath", ActionType::OpenPath},
        {"openUrl", ActionType::OpenUrl},
        {"sendShortcut", ActionType::SendShortcut},
        {"runShellCommand", ActionType::RunShellCommand},
    };
    auto found = types.find(type);
    if (found == types.end()) {
        std::fprintf(stderr, "unknown action type %s\n", type.c_str());
        return 2;
    }
    XInitThreads();
    vortixa::linux_backend::LinuxActionServices actions(std::make_unique<vortixa::linux_backend::X11KeySender>());
    auto outcome = vortixa::actions::execute_action({found->second, text}, *actions.services());
    if (outcome)
        std::printf("ok\n");
    else
        std::printf("error %s\n", outcome.error().message.c_str());
    return 0;
}

int track() {
    vortixa::platform::FrontmostApplicationCache cache;
    const vortixa::linux_backend::X11ActiveWindowTracker tracker(cache);
    std::optional<std::optional<std::string>> printed;
    while (!g_stop) {
        auto path = cache.load();
        if (!printed || *printed != path) {
            std::printf("frontmost %s\n", path ? path->c_str() : "none");
            std::fflush(stdout);
            printed = path;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, request_stop);
    std::signal(SIGINT, request_stop);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "run" && argc == 4)
        return run(argv[2], argv[3]);
    if (command == "track" && argc == 2)
        return track();
    std::fprintf(stderr, "usage: vortixa-action-probe run <type> <text> | track\n");
    return 2;
}
