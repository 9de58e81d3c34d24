#include "linux/evdev/crash_release.h"

#include "common/signal_chain.h"

#include <linux/input.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace vortixa::evdev {

namespace {

// The OS calls the handler without context: what it needs is global, fixed in size and built beforehand.
constexpr std::size_t kMaxDevices = 64;
// Each slot holds a descriptor plus one, so that the zero it starts with means empty.
std::array<std::atomic<int>, kMaxDevices> g_slots{};
// Releases of every key code up to BTN_TASK (buttons and the keys a mouse or keyboard has) and a SYN_REPORT; the
// kernel drops those a device does not have or does not hold.
constexpr std::size_t kReleaseCount = BTN_TASK + 1;
std::array<input_event, kReleaseCount + 1> g_releases{};

constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> g_previous{};

void release_all_devices() {
    for (auto& slot : g_slots) {
        const int fd = slot.load() - 1;
        if (fd >= 0) [[maybe_unused]]
            auto written = ::write(fd, g_releases.data(), sizeof(g_releases));
    }
}

void on_fatal_signal(int signal, siginfo_t* info, void* context) {
    release_all_devices();
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i] != signal)
            continue;
        pass_to_previous_handler(signal, info, context, g_previous[i]);
    }
}

}  // namespace

void install_crash_release() {
    for (std::size_t code = 0; code < kReleaseCount; ++code) {
        g_releases[code].type = EV_KEY;
        g_releases[code].code = static_cast<std::uint16_t>(code);
        g_releases[code].value = 0;
    }
    g_releases[kReleaseCount].type = EV_SYN;
    g_releases[kReleaseCount].code = SYN_REPORT;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
}

void register_for_crash_release(int fd) {
    for (auto& slot : g_slots) {
        int empty = 0;
        if (slot.compare_exchange_strong(empty, fd + 1))
            return;
    }
}

void unregister_from_crash_release(int fd) {
    for (auto& slot : g_slots) {
        int expected = fd + 1;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

}  // namespace vortixa::evdev
