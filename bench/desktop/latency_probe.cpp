// vortixa-latency-probe: measures, black-box, how long input takes through a running Vortixa.
//
// It maps a window of its own, keeps the focus, and drives the pointer with XTest from its own connection:
// - click: a right press and release over the window; from sending the release until the replayed release
//   arrives at the window;
// - stroke: the built-in V drawn with the right button; from sending the release until the V's Ctrl+T arrives
//   at the window as a key press.
// Times come from the monotonic clock of this process. Prints median, p90 and maximum of each measure.
//   vortixa-latency-probe [rounds, default 40]
#include "config/default_presets.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kX = 100;
constexpr int kY = 100;
constexpr int kWidth = 600;
constexpr int kHeight = 400;

struct Point {
    int x;
    int y;
};

class Probe {
public:
    Probe() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) {
            std::fprintf(stderr, "vortixa-latency-probe: cannot open the X display\n");
            std::exit(2);
        }
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor)) {
            std::fprintf(stderr, "vortixa-latency-probe: the X server has no XTest\n");
            std::exit(2);
        }
        XSetWindowAttributes attributes{};
        attributes.event_mask =
            ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
        attributes.background_pixel = WhitePixel(m_display, DefaultScreen(m_display));
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), kX, kY, kWidth, kHeight, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
        XStoreName(m_display, m_window, "vortixa-latency-probe");
        XMapRaised(m_display, m_window);
        wait_for([](const XEvent& event) { return event.type == MapNotify; }, 5s);
        // The window manager may place the window elsewhere; put it back where the strokes are drawn.
        XMoveWindow(m_display, m_window, kX, kY);
        XSync(m_display, False);
        std::this_thread::sleep_for(200ms);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        drain(300ms);
    }
    ~Probe() { XCloseDisplay(m_display); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    /// A plain right click in the middle of the window; the time from sending the release to its arrival.
    std::optional<double> click() {
        move({kX + kWidth / 2, kY + kHeight / 2});
        button(True);
        std::this_thread::sleep_for(15ms);
        const auto sent = button(False);
        const auto arrived = wait_for(
            [](const XEvent& event) { return event.type == ButtonRelease && event.xbutton.button == Button3; }, 2s);
        drain(60ms);
        return elapsed_ms(sent, arrived);
    }

    /// The built-in V; the time from sending the release to the arrival of its Ctrl+T.
    std::optional<double> stroke(const std::vector<Point>& points) {
        move(points.front());
        button(True);
        for (size_t i = 1; i < points.size(); ++i) {
            std::this_thread::sleep_for(2ms);  // a mouse reporting at about 500 Hz
            move(points[i]);
        }
        std::this_thread::sleep_for(5ms);
        const auto sent = button(False);
        const KeyCode t = XKeysymToKeycode(m_display, XK_t);
        const auto arrived = wait_for(
            [t](const XEvent& event) {
                return event.type == KeyPress && event.xkey.keycode == t && (event.xkey.state & ControlMask);
            },
            3s);
        // The success card shows for a while; the next stroke starts once the overlay has settled.
        drain(700ms);
        return elapsed_ms(sent, arrived);
    }

private:
    void move(Point point) {
        XTestFakeMotionEvent(m_display, -1, point.x, point.y, CurrentTime);
        XFlush(m_display);
    }

    Clock::time_point button(Bool press) {
        const auto now = Clock::now();
        XTestFakeButtonEvent(m_display, Button3, press, CurrentTime);
        XFlush(m_display);
        return now;
    }

    /// Reads events until one satisfies `wanted`; the time it was read, or nothing after `timeout`.
    std::optional<Clock::time_point> wait_for(const std::function<bool(const XEvent&)>& wanted,
                                              Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (true) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (wanted(event))
                    return Clock::now();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
            poll(&descriptor, 1, static_cast<int>(left.count()));
        }
    }

    void drain(Clock::duration quiet) {
        (void)wait_for([](const XEvent&) { return false; }, quiet);
    }

    static std::optional<double> elapsed_ms(Clock::time_point sent, std::optional<Clock::time_point> arrived) {
        if (!arrived)
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(*arrived - sent).count();
    }

    Display* m_display;
    Window m_window = 0;
};

/// The V preset, doubled and placed inside the window, with points at most 4 pixels apart as a mouse reports.
std::vector<Point> v_stroke() {
    const auto raw = vortixa::config::preset_raw_points(vortixa::config::Preset::VGesture);
    std::vector<Point> points;
    for (const auto& point : raw) {
        const double x = kX + 250 + (point.x - 50) * 2;
        const double y = kY + 150 + (point.y - 60) * 2;
        if (!points.empty()) {
            const Point last = points.back();
            const int steps = static_cast<int>(std::ceil(std::hypot(x - last.x, y - last.y) / 4.0));
            for (int s = 1; s < steps; ++s)
                points.push_back({static_cast<int>(std::lround(last.x + (x - last.x) * s / steps)),
                                  static_cast<int>(std::lround(last.y + (y - last.y) * s / steps))});
        }
        points.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
    }
    return points;
}

void report(const char* what, std::vector<double> samples, int rounds) {
    const int missed = rounds - static_cast<int>(samples.size());
    if (samples.empty()) {
        std::printf("%-34s no arrivals in %d rounds\n", what, rounds);
        return;
    }
    std::sort(samples.begin(), samples.end());
    auto rank = [&](double fraction) {
        const auto index = static_cast<size_t>(std::ceil(fraction * static_cast<double>(samples.size()))) - 1;
        return samples[std::min(index, samples.size() - 1)];
    };
    std::printf("%-34s median %6.2f ms  p90 %6.2f ms  max %6.2f ms  (%zu rounds%s)\n", what, rank(0.5), rank(0.9),
                samples.back(), samples.size(), missed ? ", some never arrived" : "");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    // "clicks": only the click, for a server where nothing holds the grab: the floor any listener adds to.
    const bool clicks_only = argc > 2 && std::string_view(argv[2]) == "clicks";
    Probe probe;
    const auto points = v_stroke();
    // One unmeasured round of each warms up the pages and the caches, as a user's first gesture would.
    (void)probe.click();
    if (!clicks_only)
        (void)probe.stroke(points);
    std::vector<double> clicks;
    std::vector<double> strokes;
    for (int round = 0; round < rounds; ++round) {
        if (auto ms = probe.click())
            clicks.push_back(*ms);
        if (clicks_only)
            continue;
        if (auto ms = probe.stroke(points))
            strokes.push_back(*ms);
    }
    report("click release -> click arrives:", clicks, rounds);
    if (!clicks_only)
        report("V stroke release -> Ctrl+T arrives:", strokes, rounds);
    const auto all = static_cast<size_t>(rounds);
    return clicks.size() == all && (clicks_only || strokes.size() == all) ? 0 : 1;
}
