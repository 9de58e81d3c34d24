// Runs the evdev pass-through with the real capture logic and no application around it, for the test bed's
// checks: every line it prints is one thing that happened ("ready", "report ...", "phase ...", "stroke N",
// "replay right"), flushed at once. Default triggers (right button; drawing with right + Shift), nothing
// excluded. Ends on SIGINT or SIGTERM, releasing what the virtual devices hold. On SIGUSR1 it revokes every input
// device descriptor it holds (EVIOCREVOKE, as logind does to a session's devices), which leaves the nodes in
// place and makes the next read fail, and says "revoked N".
//   vortixa_evdev_pass_through_driver [--retry-ms N] [--stall-ms N] [--bounds WIDTHxHEIGHT] [--crash-on-press 1]
// --stall-ms: the first trigger press holds the forwarding thread that long, as a stalled application would.
// --bounds: the desktop's size, which keeps the followed pointer inside it as the compositor keeps its own.
// --crash-on-press: the first trigger press crashes (SIGSEGV); a crash handler installed before the layer's says
// "crashed" and keeps the process for 3 s, so a reader can see what the layer released before it dies.
#include "input/mouse_listener.h"
#include "input/stroke_capture.h"
#include "linux/evdev/crash_release.h"
#include "linux/evdev/evdev_input_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

using namespace vortixa;

std::mutex print_mutex;
void print(const std::string& line) {
    std::lock_guard lock(print_mutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class DriverContext final : public input::CaptureContext {
public:
    DriverContext(evdev::EvdevInputSource& source, std::chrono::milliseconds stall, bool crash)
        : m_source(source), m_stall(stall), m_crash(crash) {}
    input::PressInputs read_press_inputs(std::uint64_t) override {
        if (m_crash)
            std::raise(SIGSEGV);
        if (m_stall.count() > 0) {
            print("stalling");
            std::this_thread::sleep_for(std::exchange(m_stall, std::chrono::milliseconds(0)));
            print("stall over");
        }
        return {};
    }
    void replay_click(MouseButton button) override {
        print("replay " + std::string(mouse_button_name(button)));
        m_source.replay_click(button);
    }

private:
    evdev::EvdevInputSource& m_source;
    std::chrono::milliseconds m_stall;
    bool m_crash;
};

// What a resume or a session switch can do to an open device: the descriptor dies while the node stays.
int revoke_input_descriptors() {
    int revoked = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return 0;
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd == own || entry->d_name[0] == '.')
            continue;
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) <= 0 ||
            std::strncmp(target, "/dev/input/event", 16) != 0)
            continue;
        if (::ioctl(fd, EVIOCREVOKE, nullptr) == 0)
            ++revoked;
    }
    ::closedir(fds);
    return revoked;
}

void on_crash(int) {
    constexpr char kLine[] = "crashed\n";
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, kLine, sizeof kLine - 1);
    ::sleep(3);
    ::_exit(70);
}

}  // namespace

int main(int argc, char** argv) {
    std::chrono::milliseconds retry{300};
    std::chrono::milliseconds stall{0};
    std::optional<evdev::RelativePointer::Bounds> bounds;
    bool crash = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--retry-ms") == 0)
            retry = std::chrono::milliseconds(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--stall-ms") == 0)
            stall = std::chrono::milliseconds(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--crash-on-press") == 0)
            crash = std::atoi(argv[i + 1]) != 0;
        else if (std::strcmp(argv[i], "--bounds") == 0) {
            int width = 0;
            int height = 0;
            if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2)
                bounds = evdev::RelativePointer::Bounds{0, 0, static_cast<double>(width), static_cast<double>(height)};
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts, so sigwait below gets them

    evdev::EvdevInputSource source(
        {std::chrono::milliseconds(200), [](const std::string& line) { print("report " + line); }, {}});
    if (crash) {
        struct sigaction action {};
        action.sa_handler = on_crash;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGSEGV, &action, nullptr);
        evdev::install_crash_release();
    }
    source.set_desktop_bounds(bounds);
    auto context = std::make_shared<DriverContext>(source, stall, crash);
    auto queue = std::make_shared<input::CaptureQueue>();

    std::jthread printer([queue] {
        while (auto item = queue->pop()) {
            if (const auto* stroke = std::get_if<input::FinishedStroke>(&*item)) {
                std::string line = "stroke " + std::to_string(stroke->points.size());
                if (!stroke->points.empty()) {
                    const auto& first = stroke->points.front();
                    const auto& last = stroke->points.back();
                    line += " from " + std::to_string(first.x) + "," + std::to_string(first.y) + " to " +
                            std::to_string(last.x) + "," + std::to_string(last.y);
                }
                print(line);
            } else {
                print("phase " + input::phase_text(std::get<input::GestureProgressEvent>(*item)));
            }
        }
    });
    std::jthread listener([&](std::stop_token stop) {
        input::run_mouse_listener(
            source, [&] { return input::make_mouse_callback(context, queue); },
            [](const Error& reason) { print("report " + input::listener_waiting_message(reason.message)); }, stop,
            retry);
    });
    print("ready");

    int signal_number = 0;
    while (sigwait(&signals, &signal_number) == 0 && signal_number == SIGUSR1)
        print("revoked " + std::to_string(revoke_input_descriptors()));
    listener.request_stop();
    listener.join();
    queue->close();
    printer.join();
    print("stopped");
    return 0;
}
