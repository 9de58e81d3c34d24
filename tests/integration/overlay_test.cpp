// The overlay and the screen-drawing mode of the real program, on a screen split into two monitors: windows found
// and measured through the X server, what they show read back as pixels, page events from standard output. Every
// test runs twice: without a compositing manager (where a transparent pixel of an alpha window shows black) and
// with xcompmgr. A plain-coloured window below everything stands in for the wallpaper. Screenshots that a test
// keeps as evidence go to build/test-screenshots.
#include "harness/environment.h"
#include "harness/remote_page.h"
#include "harness/reserved_port.h"
#include "harness/run_until.h"
#include "harness/screenshot_file.h"
#include "harness/strokes.h"
#include "harness/test_client.h"
#include "harness/vortixa_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include "config/config_json.h"
#include "config/default_presets.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const XSession::Monitor kLeft{"LEFT", 0, 0, 1280, 800};
const XSession::Monitor kRight{"RIGHT", 1280, 0, 1280, 800};
/// What the overlay covers while both monitors are there: the whole desktop, so that a trail crosses from one to
/// the other.
const XSession::Monitor kDesktop{"", 0, 0, 2560, 800};
constexpr const char* kOverlayTitle = "Vortixa Gesture Overlay";
constexpr const char* kSettingsTitle = "Vortixa";
constexpr const char* kToolbarTitle = "屏幕荧光笔";
constexpr int kToolbarWidth = 336;
constexpr int kToolbarHeight = 50;
/// The wallpaper: neither dark, nor ink, nor the card's white, so that each of them stands out against it.
constexpr unsigned kGreyDesktop = 0x9a9a9a;
constexpr unsigned kWhiteDesktop = 0xffffff;
/// The part of a monitor the overlay may darken while it shows a trail and a card: both together cover well under
/// one percent of it; a window whose transparent pixels show black covers nearly all of it.
constexpr double kMostDarkened = 0.02;

enum class Compositing { None, Xcompmgr };

std::string describe(Compositing compositing) { return compositing == Compositing::None ? "NoCompositor" : "Xcompmgr"; }

int red(unsigned pixel) { return int(pixel >> 16 & 0xff); }
int green(unsigned pixel) { return int(pixel >> 8 & 0xff); }
int blue(unsigned pixel) { return int(pixel & 0xff); }

/// The trail's and the drawn strokes' colours: saturated sky blue to violet, blue the strongest part.
bool is_ink(unsigned pixel) {
    return blue(pixel) >= 170 && blue(pixel) >= std::max(red(pixel), green(pixel)) &&
           blue(pixel) - std::min(red(pixel), green(pixel)) >= 60;
}
/// The HUD card's surface in the light appearance (white at 96 %, over the black that transparency shows as).
bool is_card_surface(unsigned pixel) { return red(pixel) >= 220 && green(pixel) >= 220 && blue(pixel) >= 220; }
bool is_dark(unsigned pixel) { return red(pixel) < 140 && green(pixel) < 140 && blue(pixel) < 140; }
/// Visibly different from `before`: not a change of anti-aliasing or a rounding of colour.
bool changed(unsigned pixel, unsigned before) {
    return std::abs(red(pixel) - red(before)) > 40 || std::abs(green(pixel) - green(before)) > 40 ||
           std::abs(blue(pixel) - blue(before)) > 40;
}

/// The fraction of the pixels of `shot` that are dark and were not in `before` (the same area, earlier).
double darkened_fraction(const Screenshot& shot, const Screenshot& before) {
    size_t darkened = 0;
    for (size_t i = 0; i < shot.pixels.size(); ++i)
        darkened += is_dark(shot.pixels[i]) && !is_dark(before.pixels[i]);
    return shot.pixels.empty() ? 0.0 : double(darkened) / double(shot.pixels.size());
}

/// Whether (x, y) lies within `reach` pixels of one of `points`.
bool near_any(const std::vector<Point>& points, int x, int y, int reach) {
    return std::any_of(points.begin(), points.end(), [&](const Point& point) {
        const int dx = point.x - x;
        const int dy = point.y - y;
        return dx * dx + dy * dy <= reach * reach;
    });
}

struct Box {
    int left = 0;
    int top = 0;
    int right = -1;  // inclusive
    int bottom = -1;

    bool empty() const { return right < left; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centre_x() const { return (left + right) / 2.0; }
    std::string describe() const {
        std::ostringstream text;
        text << width() << "x" << height() << " at " << left << "," << top;
        return text.str();
    }
};

struct Changes {
    size_t count = 0;
    Box bounds;  ///< of the changed pixels
};

/// The pixels of `shot` that differ from `before` farther than `reach` from every one of `points`, outside
/// `except`.
Changes changes_away_from(const Screenshot& shot, const Screenshot& before, const std::vector<Point>& points, int reach,
                          const Box& except = {}) {
    Changes changes;
    changes.bounds = {shot.x + shot.width, shot.y + shot.height, shot.x - 1, shot.y - 1};
    for (int row = 0; row < shot.height; ++row)
        for (int column = 0; column < shot.width; ++column) {
            const int x = shot.x + column;
            const int y = shot.y + row;
            const size_t i = size_t(row * shot.width + column);
            if (changed(shot.pixels[i], before.pixels[i]) && !except.contains(x, y) && !near_any(points, x, y, reach)) {
                ++changes.count;
                changes.bounds.left = std::min(changes.bounds.left, x);
                changes.bounds.right = std::max(changes.bounds.right, x);
                changes.bounds.top = std::min(changes.bounds.top, y);
                changes.bounds.bottom = std::max(changes.bounds.bottom, y);
            }
        }
    return changes;
}

/// The bounding box, in root coordinates, of the pixels of `shot` that satisfy `wanted`.
template <typename Predicate>
Box bounds_of(const Screenshot& shot, Predicate wanted) {
    Box box{shot.x + shot.width, shot.y + shot.height, shot.x - 1, shot.y - 1};
    for (int row = 0; row < shot.height; ++row)
        for (int column = 0; column < shot.width; ++column)
            if (wanted(shot.pixels[size_t(row * shot.width + column)])) {
                box.left = std::min(box.left, shot.x + column);
                box.right = std::max(box.right, shot.x + column);
                box.top = std::min(box.top, shot.y + row);
                box.bottom = std::max(box.bottom, shot.y + row);
            }
    return box;
}

/// How many of `points` have ink within 4 pixels.
size_t inked_points(const Screenshot& shot, const std::vector<Point>& points) {
    size_t inked = 0;
    for (const auto& point : points) {
        bool found = false;
        for (int dy = -4; dy <= 4 && !found; ++dy)
            for (int dx = -4; dx <= 4 && !found; ++dx) {
                const int x = point.x + dx;
                const int y = point.y + dy;
                found = x >= shot.x && x < shot.x + shot.width && y >= shot.y && y < shot.y + shot.height &&
                        is_ink(shot.at(x, y));
            }
        inked += found;
    }
    return inked;
}

std::string describe_shape(const WindowState& state) {
    if (!state.shape)
        return "unshaped";
    return std::to_string(state.shape->size()) + " rectangles, " + std::to_string(state.shape_area()) + " pixels";
}

std::string describe(const WindowState& state) {
    std::ostringstream text;
    if (!state.exists)
        return "no window";
    text << (state.mapped ? "mapped " : "unmapped ") << describe_shape(state) << " " << state.width << "x"
         << state.height << " at " << state.x << "," << state.y;
    return text.str();
}

/// Placed over `monitor` and showing something of itself.
bool covers(const WindowState& state, const XSession::Monitor& monitor) {
    return state.shows() && state.covers(monitor.x, monitor.y, monitor.width, monitor.height);
}

long long milliseconds_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class OverlayTest : public ::testing::TestWithParam<Compositing> {
protected:
    static void SetUpTestSuite() {
        XSession::Options options;
        options.width = kLeft.width + kRight.width;
        options.height = kLeft.height;
        options.monitors = {kLeft, kRight};
        s_session = std::make_unique<XSession>(options);
    }
    static void TearDownTestSuite() { s_session.reset(); }

    void SetUp() override {
        if (GetParam() == Compositing::Xcompmgr)
            s_session->start_compositor();
        else
            s_session->stop_compositor();
        m_config = config::default_app_config(config::AppLanguage::En);
        m_config.appearance = config::AppearancePreference::Light;
        for (size_t i = 0; i < m_config.bindings.size(); ++i)
            m_config.bindings[i].action = {actions::ActionType::RunShellCommand, marker_command(marker(i))};
    }

    void TearDown() override {
        if (m_vortixa)
            expect_clean_stop(*m_vortixa);
        m_vortixa.reset();
        m_client.reset();
        if (m_right_removed) {
            EXPECT_TRUE(s_session->set_monitor(kRight)) << "the next test has both monitors again";
        }
    }

    fs::path marker(size_t binding) const { return m_home.home() / ("marker-" + std::to_string(binding)); }
    size_t runs(size_t binding) const { return read_lines(marker(binding)).size(); }

    /// Starts vortixa with the configuration (and WebKit's remote inspector when `inspector` is set, and
    /// `environment` on top of the test's), the desktop in `m_desktop` and a test client on the right monitor below
    /// the card's place; waits until trigger presses are answered and until the overlay window exists.
    void start(bool inspector = false, std::vector<std::pair<std::string, std::string>> environment = {}) {
        write_config(m_home, *config::write_app_config_text(m_config));
        VortixaProcess::Options options;
        options.environment = std::move(environment);
        if (inspector) {
            m_port = ReservedPort::take();
            ASSERT_GT(m_port.number(), 0);
            options.environment.emplace_back("WEBKIT_INSPECTOR_HTTP_SERVER", m_port.address());
        }
        m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home, options);
        m_x = std::make_unique<XConnection>(s_session->display());
        m_x->create_backdrop(m_desktop);
        // A normal launch ends its start-up by showing the settings window with the focus, once that page has
        // loaded, which on a busy machine can be many seconds in. The client comes after it: a later reveal would
        // take the focus from the client (repainting its frame in the middle of a test's screenshots) and get the
        // keys meant for it.
        ASSERT_TRUE(run_until([&] { return settings_window_has_focus(); }, 60s, 50ms))
            << "the settings window shows with the focus\n"
            << m_vortixa->standard_error();
        m_client = std::make_unique<TestClient>(*s_session, TestClient::Options{1400, 300, 600, 300});
        ASSERT_TRUE(wait_until_listening(*m_vortixa, *m_x, *m_client, m_client->centre()))
            << m_vortixa->standard_error() << m_client->describe();
        m_client->clear();
        ASSERT_TRUE(run_until([&] { return window_named(kOverlayTitle, m_overlay); }, 20s, 50ms))
            << "the overlay window exists from the start\n"
            << m_vortixa->standard_error();
        wait_until_overlay_page_draws();
    }

    /// The overlay's page loads in the background after start-up; the progress events sent before it listens wait
    /// for it. So one stroke on the left monitor, held from the moment the listener answers, shows its whole trail
    /// once the page has loaded; Escape then cancels it, and the overlay hides again.
    void wait_until_overlay_page_draws() {
        const auto probe = line({200, 760}, 200, 0, 50);
        const size_t hides_before = hides();
        const size_t cancels_before = cancels();
        m_x->press_and_move(3, probe);
        // Overlay shown before and after the capture: the settings window below it has blue parts too.
        const bool drawn = run_until(
            [&] {
                return covers(overlay(), kDesktop) && inked_points(capture(kLeft), probe) > 0 &&
                       covers(overlay(), kDesktop);
            },
            60s, 50ms);
        m_x->tap_key("Escape");
        m_x->button_up(3);
        ASSERT_TRUE(drawn) << "the stroke held since start-up never showed its trail\n" << m_vortixa->standard_error();
        ASSERT_TRUE(run_until([&] { return cancels() > cancels_before; }, 5s))
            << "Escape cancels the held stroke\n"
            << read_file(m_home.vortixa_dir() / "debug.log");
        ASSERT_TRUE(hidden_since(hides_before)) << describe(overlay());
        m_huds_before = m_vortixa->events("gesture-hud").size();
    }

    size_t cancels() const {
        size_t count = 0;
        for (const auto& event : m_vortixa->events("gesture-progress"))
            count += event["phase"] == "cancel";
        return count;
    }

    /// How often the overlay was hidden so far: the native side tells the page of every hide ("overlay-surface").
    size_t hides() const { return m_vortixa->events("overlay-surface").size(); }

    /// Waits until the overlay has hidden since `hides_before` hides were counted. Checking the window alone is
    /// not enough: without a compositing manager a shown overlay that paints nothing has an empty shape too.
    bool hidden_since(size_t hides_before, std::chrono::milliseconds timeout = 10s) {
        return run_until([&] { return hides() > hides_before && !overlay().shows(); }, timeout);
    }

    /// The settings page through the remote inspector (`start(true)`), once its bridge is up.
    InspectorPage& settings_page() {
        if (!m_settings) {
            run_until(
                [&] {
                    for (const auto& path : inspectable_pages(m_port.number())) {
                        auto page = InspectorPage::open(m_port.number(), path, 10s);
                        if (!page)
                            continue;
                        const auto label = page->evaluate("window.__VORTIXA_IPC__ && window.__VORTIXA_IPC__.label");
                        if (label.ok && label.value == "main") {
                            m_settings = std::move(page);
                            return true;
                        }
                    }
                    return false;
                },
                60s, 250ms);
        }
        if (!m_settings)
            throw std::runtime_error("the settings page cannot be reached");
        return *m_settings;
    }

    /// Calls a native command from the settings page, as its buttons do; true when the call was made.
    bool invoke_from_settings(const std::string& command, const nlohmann::json& args) {
        const auto result = settings_page().evaluate("window.__VORTIXA_IPC__.invoke(" + nlohmann::json(command).dump() +
                                                     ", " + args.dump() + ") && true");
        return result.ok && result.value == true;
    }

    struct Sample {
        long long ms = 0;  ///< since the moment the sampling was measured from
        double darkened = 0;
        Screenshot shot;
    };

    /// Captures `monitor` every few milliseconds until the overlay has hidden since `hides_before` hides were
    /// counted and shown nothing for 300 ms (at most 8 s).
    std::vector<Sample> sample_until_hidden(const XSession::Monitor& monitor, const Screenshot& before,
                                            Clock::time_point since, size_t hides_before) {
        std::vector<Sample> samples;
        // When the overlay was last seen showing something (or not yet hidden).
        auto last_shown = Clock::now();
        const auto deadline = Clock::now() + 8s;
        while (Clock::now() < deadline) {
            Sample sample;
            sample.shot = capture(monitor);
            sample.ms = milliseconds_since(since);
            sample.darkened = darkened_fraction(sample.shot, before);
            samples.push_back(std::move(sample));
            if (overlay().shows() || hides() <= hides_before)
                last_shown = Clock::now();
            else if (Clock::now() - last_shown > 300ms)
                break;
            pace(std::chrono::microseconds(15000));
        }
        return samples;
    }

    /// The sample taken nearest to `ms`.
    static const Sample& sample_at(const std::vector<Sample>& samples, long long ms) {
        return *std::min_element(samples.begin(), samples.end(), [ms](const Sample& a, const Sample& b) {
            return std::abs(a.ms - ms) < std::abs(b.ms - ms);
        });
    }

    static const Sample& darkest(const std::vector<Sample>& samples) {
        return *std::max_element(samples.begin(), samples.end(),
                                 [](const Sample& a, const Sample& b) { return a.darkened < b.darkened; });
    }

    /// "<test>-<compositing>-<what>", a name for a kept screenshot.
    std::string evidence_name(const std::string& what) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string test = info->name();
        test = test.substr(0, test.find('/'));
        return "overlay-" + test + "-" + describe(GetParam()) + "-" + what;
    }

    /// The cards shown since the probe strokes.
    std::vector<nlohmann::json> huds() const {
        auto all = m_vortixa->events("gesture-hud");
        all.erase(all.begin(), all.begin() + long(std::min(m_huds_before, all.size())));
        return all;
    }

    bool window_named(const char* title, unsigned long& window) {
        const auto windows = m_x->windows_named(title);
        if (windows.size() != 1)
            return false;
        window = windows.front();
        return true;
    }

    WindowState overlay() { return m_x->window_state(m_overlay); }

    bool settings_window_has_focus() {
        const unsigned long active = m_x->active_window();
        const auto settings = m_x->windows_named(kSettingsTitle);
        return active != 0 && std::find(settings.begin(), settings.end(), active) != settings.end() &&
               m_x->window_state(active).mapped;
    }

    /// Placed on `monitor` and shown. Without a compositing manager an overlay that paints nothing (a trail off
    /// every display) has nothing to show, so there only its place can be seen.
    bool placed_on(const WindowState& state, const XSession::Monitor& monitor) const {
        return state.mapped && state.covers(monitor.x, monitor.y, monitor.width, monitor.height) &&
               (GetParam() == Compositing::None || state.shows());
    }

    Screenshot capture(const XSession::Monitor& monitor) {
        return m_x->capture(monitor.x, monitor.y, monitor.width, monitor.height);
    }

    /// The phases of the "gesture-progress" events traced so far.
    std::vector<std::string> phases() const {
        std::vector<std::string> list;
        for (const auto& event : m_vortixa->events("gesture-progress"))
            list.push_back(event.value("phase", ""));
        return list;
    }

    bool saw_phase(const std::string& phase) const {
        const auto list = phases();
        return std::find(list.begin(), list.end(), phase) != list.end();
    }

    static std::unique_ptr<XSession> s_session;
    TempHome m_home;
    unsigned m_desktop = kGreyDesktop;
    ReservedPort m_port;
    std::unique_ptr<InspectorPage> m_settings;
    config::AppConfig m_config;
    std::unique_ptr<VortixaProcess> m_vortixa;
    std::unique_ptr<TestClient> m_client;
    std::unique_ptr<XConnection> m_x;
    unsigned long m_overlay = 0;
    bool m_right_removed = false;
    size_t m_huds_before = 0;
};

std::unique_ptr<XSession> OverlayTest::s_session;

TEST_P(OverlayTest, GestureOnTheSecondMonitorShowsTheTrailAndThenTheCardThereUntilItHides) {
    start();
    const auto stroke = preset_stroke(config::Preset::VGesture, {1700, 420});

    m_x->press_and_move(3, stroke);
    ASSERT_TRUE(run_until([&] { return covers(overlay(), kDesktop); }, 10s))
        << "the overlay spans both monitors: " << describe(overlay());
    ASSERT_TRUE(run_until([&] { return inked_points(capture(kRight), stroke) * 10 >= stroke.size() * 9; }, 10s, 50ms))
        << "the trail follows the stroke: " << inked_points(capture(kRight), stroke) << " of " << stroke.size()
        << " points inked";
    m_x->button_up(3);

    // The card's event was printed after the last look that did not find it; its 1.8 s count from no earlier than
    // that look, however late this test reads the event on a busy machine.
    auto before_card = Clock::now();
    ASSERT_TRUE(run_until(
        [&] {
            const auto look = Clock::now();
            if (!huds().empty())
                return true;
            before_card = look;
            return false;
        },
        10s));
    const auto card_emitted = Clock::now();
    const auto hud = huds().front();
    EXPECT_EQ(hud["status"], "success");
    EXPECT_EQ(hud["title"], m_config.bindings[2].name);
    EXPECT_TRUE(run_until([&] { return runs(2) == 1; }, 10s)) << "the binding's action ran";

    // The card: centred on the right monitor, its top 14 % down, white with dark text and icon inside.
    const int card_top = kRight.y + kRight.height * 14 / 100;
    const double monitor_centre = kRight.x + kRight.width / 2.0;
    Box card;
    std::string seen;
    ASSERT_TRUE(run_until(
        [&] {
            const auto shot = m_x->capture(kRight.x, kRight.y, kRight.width, kRight.height / 3);
            card = bounds_of(shot, is_card_surface);
            const auto state = overlay();
            seen += std::to_string(milliseconds_since(card_emitted)) + " ms: " + card.describe() + ", overlay " +
                    describe(state) + "\n";
            return covers(state, kDesktop) && !card.empty() && std::abs(card.top - card_top) <= 2 &&
                   card.height() >= 40;
        },
        5s, 20ms))
        << "card " << card.describe() << "\n"
        << seen;
    EXPECT_NEAR(card.centre_x(), monitor_centre, 2.0) << card.describe();
    EXPECT_LE(card.height(), 80) << card.describe();
    EXPECT_GE(card.width(), 120) << "icon and the binding's name: " << card.describe();
    const auto inside = m_x->capture(card.left, card.top, card.width(), card.height());
    EXPECT_GT(std::count_if(inside.pixels.begin(), inside.pixels.end(), is_dark), 100) << "the card is not blank";

    // Counted from before the card's event: finding the card above may take a while on a busy machine.
    const auto until_card_time =
        std::chrono::duration_cast<std::chrono::milliseconds>(before_card + 1500ms - Clock::now());
    EXPECT_FALSE(run_until([&] { return !overlay().shows(); }, std::max(until_card_time, 0ms)))
        << "the card stays for its 1.8 s; hidden " << milliseconds_since(card_emitted) << " ms after it";
    ASSERT_TRUE(run_until([&] { return !overlay().shows(); }, 5s)) << describe(overlay());
    const long long shown_ms = milliseconds_since(card_emitted);
    RecordProperty("card_to_overlay_unmapped_ms", std::to_string(shown_ms));
    std::cout << "card event to overlay unmapped: " << shown_ms << " ms\n";
    EXPECT_EQ(huds().size(), 1u);
}

// XWayland gives a mapped window's surface the pointer whatever its input shape: in a Wayland session the overlay
// is unmapped while it shows nothing, and mapping it again still shows a stroke's trail from its first points.
TEST_P(OverlayTest, InAWaylandSessionTheIdleOverlayIsUnmappedYetStrokesShowTheirWholeTrail) {
    start(false, {{"XDG_SESSION_TYPE", "wayland"}, {"VORTIXA_INPUT", "x11"}});
    ASSERT_TRUE(run_until([&] { return !overlay().mapped; }, 10s)) << "idle after the probe: " << describe(overlay());
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round);
        const auto stroke = preset_stroke(config::Preset::VGesture, {1650 + 40 * round, 420});
        m_x->press_and_move(3, stroke);
        ASSERT_TRUE(run_until(
            [&] {
                return covers(overlay(), kDesktop) && inked_points(capture(kRight), stroke) * 10 >= stroke.size() * 9;
            },
            10s, 50ms))
            << "the whole trail shows: " << inked_points(capture(kRight), stroke) << " of " << stroke.size()
            << " points inked, overlay " << describe(overlay());
        m_x->button_up(3);
        ASSERT_TRUE(run_until([&] { return huds().size() == size_t(round); }, 10s)) << m_vortixa->standard_error();
        ASSERT_TRUE(run_until([&] { return !overlay().mapped; }, 10s)) << "after the card: " << describe(overlay());
    }
}

TEST_P(OverlayTest, AStrokeFromOneMonitorIntoTheNextIsDrawnOnBothWithItsCardWhereItBegan) {
    start();
    // A swipe to the left (Back) from the right monitor across the edge at x = 1280 well into the left one.
    const auto stroke = line({1700, 300}, -1000, 0, 125);
    std::vector<Point> on_left;
    std::vector<Point> on_right;
    for (const auto& point : stroke)
        (point.x < kRight.x ? on_left : on_right).push_back(point);
    ASSERT_GT(on_left.size(), 50u);
    ASSERT_GT(on_right.size(), 50u);

    m_x->press_and_move(3, stroke);
    const auto inked = [&] {
        return std::to_string(inked_points(capture(kRight), on_right)) + " of " + std::to_string(on_right.size()) +
               " points inked on the right monitor, " + std::to_string(inked_points(capture(kLeft), on_left)) + " of " +
               std::to_string(on_left.size()) + " on the left";
    };
    ASSERT_TRUE(run_until(
        [&] {
            return covers(overlay(), kDesktop) && inked_points(capture(kLeft), on_left) * 10 >= on_left.size() * 9 &&
                   inked_points(capture(kRight), on_right) * 10 >= on_right.size() * 9;
        },
        10s, 50ms))
        << "the trail follows the pointer onto the next monitor: " << inked() << "; " << describe(overlay());
    const size_t hides_before = hides();
    m_x->button_up(3);

    // The card is placed on the monitor where the stroke began.
    ASSERT_TRUE(run_until([&] { return !huds().empty(); }, 10s)) << m_vortixa->standard_output();
    const auto hud = huds().front();
    EXPECT_EQ(hud["title"], m_config.bindings[0].name) << "recognized as the swipe it is";
    EXPECT_EQ(hud["display"],
              (nlohmann::json{{"x", kRight.x}, {"y", kRight.y}, {"width", kRight.width}, {"height", kRight.height}}))
        << hud.dump();
    EXPECT_TRUE(hidden_since(hides_before)) << "and everything goes again: " << describe(overlay());
}

TEST_P(OverlayTest, DrawingStrokesPaintOnTheOverlayAndTheToolbarButtonEndsTheMode) {
    m_config.tools.screen_drawing = {"right", {config::ModifierKey::Shift}};
    start();
    const auto first = line({1500, 450}, 300, 0, 75);
    const auto second = line({1500, 560}, 300, 80, 75);

    const auto before = capture(kRight);
    m_x->draw(3, first, {"Shift_L"});
    ASSERT_TRUE(run_until([&] { return saw_phase("draw-end"); }, 10s))
        << m_vortixa->standard_output() << read_file(m_home.vortixa_dir() / "debug.log") << m_client->describe();
    EXPECT_TRUE(run_until([&] { return covers(overlay(), kDesktop); }, 10s)) << describe(overlay());
    unsigned long toolbar = 0;
    ASSERT_TRUE(
        run_until([&] { return window_named(kToolbarTitle, toolbar) && m_x->window_state(toolbar).mapped; }, 10s));
    const int toolbar_x = kRight.x + (kRight.width - kToolbarWidth) / 2;
    const int toolbar_y = kRight.y + kRight.height - 78;
    EXPECT_TRUE(m_x->window_state(toolbar).covers(toolbar_x, toolbar_y, kToolbarWidth, kToolbarHeight))
        << "centred near the bottom of the stroke's monitor: " << describe(m_x->window_state(toolbar));
    ASSERT_TRUE(run_until([&] { return inked_points(capture(kRight), first) == first.size(); }, 10s, 50ms))
        << inked_points(capture(kRight), first) << " of " << first.size() << " points inked";

    // The ink shows, and nothing else of the overlay: the desktop around it keeps its colour. The toolbar's
    // rounded corners show the desktop too, not a white or black square behind them.
    const auto drawn = capture(kRight);
    keep_screenshot(drawn, evidence_name("first-stroke"));
    EXPECT_LT(darkened_fraction(drawn, before), kMostDarkened);
    const Box toolbar_box{toolbar_x, toolbar_y, toolbar_x + kToolbarWidth - 1, toolbar_y + kToolbarHeight - 1};
    const auto stray = changes_away_from(drawn, before, first, 12, toolbar_box);
    EXPECT_LT(stray.count, 100u) << "pixels changed away from the ink and the toolbar, within "
                                 << stray.bounds.describe();
    EXPECT_TRUE(run_until(
        [&] {
            const auto now = m_x->capture(toolbar_x, toolbar_y, kToolbarWidth, kToolbarHeight);
            return changed(now.at(toolbar_x + kToolbarWidth / 2, toolbar_y + 3), m_desktop);
        },
        10s))
        << "the toolbar shows";
    const auto bar = m_x->capture(toolbar_x, toolbar_y, kToolbarWidth, kToolbarHeight);
    keep_screenshot(bar, evidence_name("toolbar"));
    for (const Point corner : {Point{toolbar_x, toolbar_y}, Point{toolbar_x + kToolbarWidth - 1, toolbar_y},
                               Point{toolbar_x, toolbar_y + kToolbarHeight - 1},
                               Point{toolbar_x + kToolbarWidth - 1, toolbar_y + kToolbarHeight - 1}}) {
        EXPECT_FALSE(changed(bar.at(corner.x, corner.y), m_desktop))
            << "corner " << corner.x << "," << corner.y << ": " << std::hex << bar.at(corner.x, corner.y);
    }

    EXPECT_FALSE(run_until([&] { return !overlay().shows(); }, 1500ms)) << "the overlay stays between strokes";
    m_x->draw(3, second, {"Shift_L"});
    ASSERT_TRUE(run_until(
        [&] {
            const auto shot = capture(kRight);
            return inked_points(shot, first) == first.size() && inked_points(shot, second) == second.size();
        },
        10s, 50ms))
        << "both strokes stay painted";

    // A left click on the overlay reaches the client below it; the mode goes on.
    m_x->move_to(m_client->centre());
    m_x->click(1);
    ASSERT_TRUE(m_client->wait_for([](const auto& events) {
        return std::any_of(events.begin(), events.end(),
                           [](const auto& event) { return event.kind == "release" && event.button == 1; });
    })) << m_client->describe();
    std::vector<ClientEvent> presses;
    for (const auto& event : m_client->input_events())
        if (event.kind == "press")
            presses.push_back(event);
    ASSERT_FALSE(presses.empty());
    EXPECT_EQ(presses.front().button, 1);
    EXPECT_EQ(presses.front().x, m_client->centre().x);
    EXPECT_TRUE(covers(overlay(), kDesktop)) << "the overlay was above the client: " << describe(overlay());
    EXPECT_FALSE(saw_phase("draw-exit"));
    const unsigned long focus = m_x->input_focus();

    // The toolbar's clear-and-exit button, its last; the page may still be loading on a busy machine, so the click
    // is repeated until it is answered.
    const Point button{toolbar_x + kToolbarWidth - 27, toolbar_y + kToolbarHeight / 2};
    const size_t hides_before_exit = hides();
    // Which of the two went first is read from the server's record: a look at the overlay once the toolbar has
    // gone may come after both on a busy machine.
    m_x->watch(toolbar);
    m_x->watch(m_overlay);
    m_x->take_window_changes();
    ASSERT_TRUE(run_until(
        [&] {
            m_x->move_to(button);
            m_x->click(1);
            return run_until([&] { return saw_phase("draw-exit"); }, 1s);
        },
        15s, 0ms))
        << m_vortixa->standard_error();
    const auto exited = Clock::now();
    ASSERT_TRUE(run_until([&] { return !m_x->window_state(toolbar).mapped; }, 5s)) << "the toolbar hides";
    const long long toolbar_ms = milliseconds_since(exited);
    if (GetParam() == Compositing::None) {
        EXPECT_TRUE(run_until([&] { return inked_points(capture(kRight), first) == 0; }, 2s))
            << "without a compositing manager the strokes leave at once, without particles";
    }
    ASSERT_TRUE(hidden_since(hides_before_exit, 5s)) << describe(overlay());
    const long long overlay_ms = milliseconds_since(exited);
    if (GetParam() == Compositing::Xcompmgr) {
        // With a compositing manager the overlay hides by its opacity; the last change of it is that hide.
        const auto changes = m_x->take_window_changes();
        std::string seen;
        long toolbar_unmapped = -1;
        long overlay_hidden = -1;
        for (size_t i = 0; i < changes.size(); ++i) {
            seen += std::to_string(changes[i].window) + " " + changes[i].what + "\n";
            if (changes[i].window == toolbar && changes[i].what == "unmap" && toolbar_unmapped < 0)
                toolbar_unmapped = long(i);
            if (changes[i].window == m_overlay && changes[i].what == "_NET_WM_WINDOW_OPACITY")
                overlay_hidden = long(i);
        }
        EXPECT_GE(toolbar_unmapped, 0) << seen;
        EXPECT_GT(overlay_hidden, toolbar_unmapped)
            << "the overlay hides only some 950 ms after the mode ends, after the toolbar\n"
            << "toolbar " << toolbar << ", overlay " << m_overlay << ":\n"
            << seen;
    }
    std::cout << "draw-exit to toolbar unmapped: " << toolbar_ms << " ms, to overlay unmapped: " << overlay_ms
              << " ms\n";
    RecordProperty("draw_exit_to_overlay_unmapped_ms", std::to_string(overlay_ms));
    EXPECT_EQ(m_x->input_focus(), focus) << "the toolbar took the click but not the keyboard focus";

    // The next drawing session on the other monitor: the overlay is there too, the toolbar keeps its place.
    // A left click during the stroke ends the mode.
    const auto third = line({300, 450}, 300, 0, 75);
    const size_t hides_before_third = hides();
    m_x->key_down("Shift_L");
    m_x->press_and_move(3, third);
    EXPECT_TRUE(run_until([&] { return covers(overlay(), kDesktop); }, 10s)) << describe(overlay());
    EXPECT_TRUE(run_until([&] { return m_x->window_state(toolbar).mapped; }, 10s));
    EXPECT_TRUE(m_x->window_state(toolbar).covers(toolbar_x, toolbar_y, kToolbarWidth, kToolbarHeight))
        << describe(m_x->window_state(toolbar));
    EXPECT_TRUE(run_until([&] { return inked_points(capture(kLeft), third) == third.size(); }, 10s, 50ms));
    m_x->click(1);
    m_x->button_up(3);
    m_x->key_up("Shift_L");
    ASSERT_TRUE(run_until(
        [&] {
            const auto list = phases();
            return std::count(list.begin(), list.end(), "draw-exit") == 2;
        },
        10s));
    EXPECT_TRUE(run_until([&] { return !m_x->window_state(toolbar).mapped; }, 5s)) << "the toolbar hides";
    EXPECT_TRUE(hidden_since(hides_before_third, 5s)) << describe(overlay());
    const auto all_phases = phases();
    EXPECT_EQ(std::count(all_phases.begin(), all_phases.end(), "draw-start"), 3);
    const auto events = m_client->input_events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& event) { return event.kind == "press" || event.kind == "release"; }),
              2)
        << "only the click on the client reached it\n"
        << m_client->describe();
}

// The toolbar's pen paints the next strokes and its undo takes back the last one. Between strokes Escape is
// Vortixa's while drawing mode is on: it leaves the mode and the focused window never sees it; once the mode is off
// the key is the window's again.
TEST_P(OverlayTest, ToolbarPenAndUndoAndEscapeBetweenStrokesWhichTheFocusedWindowNeverSees) {
    m_config.tools.screen_drawing = {"right", {config::ModifierKey::Shift}};
    start();
    const auto first = line({1500, 450}, 300, 0, 75);
    const auto second = line({1500, 560}, 300, 0, 75);
    m_x->draw(3, first, {"Shift_L"});
    ASSERT_TRUE(run_until([&] { return saw_phase("draw-end"); }, 10s)) << m_vortixa->standard_error();
    unsigned long toolbar = 0;
    ASSERT_TRUE(
        run_until([&] { return window_named(kToolbarTitle, toolbar) && m_x->window_state(toolbar).mapped; }, 10s));
    const int toolbar_x = kRight.x + (kRight.width - kToolbarWidth) / 2;
    const int middle_y = kRight.y + kRight.height - 78 + kToolbarHeight / 2;
    ASSERT_TRUE(run_until([&] { return inked_points(capture(kRight), first) == first.size(); }, 10s, 50ms));

    // The second swatch is yellow; the page may still be loading, so the click is repeated until it is answered.
    ASSERT_TRUE(run_until(
        [&] {
            m_x->move_to({toolbar_x + 48, middle_y});
            m_x->click(1);
            return run_until([&] { return !m_vortixa->events("drawing-pen").empty(); }, 1s);
        },
        15s, 0ms))
        << m_vortixa->standard_error();
    EXPECT_EQ(m_vortixa->events("drawing-pen").back()["colour"], "#facc15");
    auto yellow_points = [&](const std::vector<Point>& points) {
        const auto shot = capture(kRight);
        return std::count_if(points.begin(), points.end(), [&](const Point& point) {
            const unsigned pixel = shot.at(point.x, point.y);
            return red(pixel) > 200 && green(pixel) > 160 && blue(pixel) < 120;
        });
    };
    m_x->draw(3, second, {"Shift_L"});
    EXPECT_TRUE(run_until([&] { return yellow_points(second) > long(second.size()) / 2; }, 10s, 50ms))
        << "the stroke after the choice is yellow: " << yellow_points(second) << " of " << second.size();
    EXPECT_EQ(inked_points(capture(kRight), first), first.size()) << "the stroke before it keeps its ink";

    m_x->move_to({toolbar_x + kToolbarWidth - 75, middle_y});
    m_x->click(1);
    ASSERT_TRUE(run_until([&] { return saw_phase("draw-undo"); }, 5s)) << m_vortixa->standard_error();
    EXPECT_TRUE(run_until([&] { return yellow_points(second) == 0; }, 5s, 50ms)) << "undo takes the last stroke";
    EXPECT_EQ(inked_points(capture(kRight), first), first.size()) << "and only that one";

    // A left click between strokes reaches the client below the overlay, which the window manager then focuses.
    m_x->move_to(m_client->centre());
    m_x->click(1);
    ASSERT_TRUE(run_until([&] { return m_x->focus_within(m_client->window()); }, 5s));
    ASSERT_TRUE(m_client->wait_for_count(2)) << m_client->describe();
    m_client->clear();
    const size_t hides_before = hides();

    m_x->tap_key("Escape");
    ASSERT_TRUE(run_until([&] { return saw_phase("draw-exit"); }, 5s)) << m_vortixa->standard_error();
    EXPECT_TRUE(run_until([&] { return !m_x->window_state(toolbar).mapped; }, 5s)) << "the toolbar hides";
    EXPECT_TRUE(hidden_since(hides_before, 5s)) << describe(overlay());

    // The mode is off: the next Escape is the focused window's, and it is the only one that window got.
    m_x->tap_key("Escape");
    ASSERT_TRUE(m_client->wait_for([](const auto& events) {
        return std::any_of(events.begin(), events.end(),
                           [](const auto& event) { return event.kind == "keyup" && event.keysym == "Escape"; });
    })) << m_client->describe();
    const auto events = m_client->input_events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& event) { return event.kind == "key" && event.keysym == "Escape"; }),
              1)
        << m_client->describe();
    const auto all_phases = phases();
    EXPECT_EQ(std::count(all_phases.begin(), all_phases.end(), "draw-exit"), 1);
}

TEST_P(OverlayTest, MonitorRemovedWhileTheOverlayIsShownLeavesStrokesWorking) {
    start();
    m_x->press_and_move(3, preset_stroke(config::Preset::VGesture, {1700, 420}));
    ASSERT_TRUE(run_until([&] { return covers(overlay(), kDesktop); }, 10s)) << describe(overlay());
    ASSERT_TRUE(s_session->delete_monitor(kRight.name));
    m_right_removed = true;
    size_t hides_before = hides();
    m_x->button_up(3);
    ASSERT_TRUE(run_until([&] { return runs(2) == 1; }, 10s)) << m_vortixa->standard_error();
    ASSERT_TRUE(run_until([&] { return huds().size() == 1; }, 10s));

    struct Case {
        const char* name;
        Point origin;
    };
    // Where the removed monitor was, no display contains the stroke: the overlay covers the one left, which also
    // takes the card.
    const Case cases[] = {{"on the remaining monitor", {300, 420}}, {"where the removed monitor was", {1700, 420}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(hidden_since(hides_before)) << describe(overlay());
        m_x->press_and_move(3, preset_stroke(config::Preset::VGesture, cases[i].origin));
        EXPECT_TRUE(run_until([&] { return placed_on(overlay(), kLeft); }, 10s)) << describe(overlay());
        hides_before = hides();
        m_x->button_up(3);
        EXPECT_TRUE(run_until([&] { return covers(overlay(), kLeft); }, 10s)) << "the card shows there too\n"
                                                                              << describe(overlay());
        ASSERT_TRUE(run_until([&] { return runs(2) == i + 2; }, 10s)) << m_vortixa->standard_error();
    }
    ASSERT_TRUE(run_until([&] { return huds().size() == 3; }, 10s));
    EXPECT_TRUE(m_vortixa->running());
}

TEST_P(OverlayTest, GesturesAndCardsNeverDarkenTheDesktop) {
    m_desktop = kWhiteDesktop;
    start(true);
    const auto before = capture(kRight);
    const auto stroke = preset_stroke(config::Preset::VGesture, {1700, 420});
    const int card_top = kRight.y + kRight.height * 14 / 100;
    const Box card_band{kRight.x + kRight.width / 2 - 160, card_top, kRight.x + kRight.width / 2 + 160, card_top + 70};

    struct Case {
        const char* name;
        const char* evidence;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"a recognized gesture: its trail while it is drawn, then its card", "gesture",
         [&] {
             m_x->press_and_move(3, stroke);
             ASSERT_TRUE(
                 run_until([&] { return inked_points(capture(kRight), stroke) * 10 >= stroke.size() * 9; }, 10s, 20ms))
                 << "the trail shows while the button is held";
             const auto held = capture(kRight);
             keep_screenshot(held, evidence_name("gesture-held"));
             EXPECT_LT(darkened_fraction(held, before), kMostDarkened);
             m_x->button_up(3);
         }},
        {"a card of its own, as the settings page shows one after saving", "notice",
         [&] {
             m_x->move_to({kRight.x + 600, kRight.y + 700});
             ASSERT_TRUE(invoke_from_settings("show_success_hud", {{"title", "Gesture saved"}}));
         }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(run_until([&] { return !overlay().shows(); }, 10s)) << describe(overlay());
        const size_t cards_before = huds().size();
        const size_t hides_before = hides();
        ASSERT_NO_FATAL_FAILURE(item.show());
        const auto shown = Clock::now();
        const auto samples = sample_until_hidden(kRight, before, shown, hides_before);
        EXPECT_EQ(huds().size(), cards_before + 1);

        const auto& at_250 = sample_at(samples, 250);
        const auto& worst = darkest(samples);
        keep_screenshot(at_250.shot, evidence_name(std::string(item.evidence) + "-250ms"));
        keep_screenshot(worst.shot, evidence_name(std::string(item.evidence) + "-darkest"));
        std::cout << describe(GetParam()) << ", " << item.evidence << ": darkened " << at_250.darkened * 100
                  << " % of the monitor " << at_250.ms << " ms after it showed, at most " << worst.darkened * 100
                  << " % (" << worst.ms << " ms), " << samples.size() << " samples\n";
        RecordProperty(std::string(item.evidence) + "_darkened_percent_at_250ms",
                       std::to_string(at_250.darkened * 100));
        EXPECT_LT(worst.darkened, kMostDarkened) << "at " << worst.ms << " ms";
        // The card was there: its text is the only dark thing in its place on a white desktop.
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [&](const Sample& sample) {
            size_t text = 0;
            for (int y = card_band.top; y <= card_band.bottom; ++y)
                for (int x = card_band.left; x <= card_band.right; ++x)
                    text += is_dark(sample.shot.at(x, y)) && !is_dark(before.at(x, y));
            return text > 50;
        })) << "the card never showed";
    }
}

TEST_P(OverlayTest, EveryShowingStartsFromACleanFrame) {
    m_desktop = kWhiteDesktop;
    start(true);
    // A recognized V far from the second stroke and from the card's place, then a stroke nothing recognizes.
    const auto recognized = preset_stroke(config::Preset::VGesture, {1350, 150});
    // A zigzag of 8-pixel steps and 40-pixel climbs, sampled every 4 pixels or less as a mouse reports it.
    std::vector<Point> rejected{{kRight.x + 220, 690}};
    for (int i = 1; i < 40; ++i) {
        const Point corner{kRight.x + 220 + i * 8, 690 + ((i / 2) % 2) * 40};
        const Point last = rejected.back();
        const int steps = std::max(std::abs(corner.x - last.x), std::abs(corner.y - last.y)) / 4;
        for (int step = 1; step <= steps; ++step)
            rejected.push_back(
                {last.x + (corner.x - last.x) * step / steps, last.y + (corner.y - last.y) * step / steps});
    }

    struct Case {
        const char* name;
        bool show_trail;
    };
    for (const Case& item : {Case{"with the trail shown", true}, Case{"with the trail off", false}}) {
        SCOPED_TRACE(item.name);
        if (!item.show_trail) {
            ASSERT_TRUE(settings_page()
                            .evaluate("(async () => { const ipc = window.__VORTIXA_IPC__;"
                                      "  const config = await ipc.invoke('get_config');"
                                      "  await ipc.invoke('save_trigger', { trigger: { ...config.trigger, showTrail: "
                                      "false } }); })() && true")
                            .ok);
            ASSERT_TRUE(run_until(
                [&] {
                    const auto config =
                        nlohmann::json::parse(read_file(m_home.vortixa_dir() / "config.json"), nullptr, false);
                    return config.is_object() && config["trigger"].value("showTrail", true) == false;
                },
                10s));
        }
        const size_t cards_before = huds().size();
        const size_t hides_before_first = hides();
        m_x->draw(3, recognized);
        ASSERT_TRUE(run_until([&] { return huds().size() == cards_before + 1; }, 10s)) << m_vortixa->standard_error();
        ASSERT_TRUE(hidden_since(hides_before_first)) << describe(overlay());
        const auto clean = capture(kRight);

        // While the second stroke is held only its trail may show (nothing at all with the trail off); after the
        // release, its particles too. The first gesture's trail, card and shadow must not come back.
        std::vector<Sample> samples;
        const auto pressed = Clock::now();
        const std::vector<Point> opening(rejected.begin(), rejected.begin() + 4);
        m_x->press_and_move(3, opening);
        for (int i = 0; i < 4; ++i)
            samples.push_back({milliseconds_since(pressed), 0, capture(kRight)});
        for (size_t i = opening.size(); i < rejected.size(); ++i) {
            pace(std::chrono::microseconds(3000));
            m_x->move_to(rejected[i]);
        }
        for (int i = 0; i < 4; ++i)
            samples.push_back({milliseconds_since(pressed), 0, capture(kRight)});
        const size_t held = samples.size();
        const size_t hides_before_second = hides();
        m_x->button_up(3);
        for (auto& sample : sample_until_hidden(kRight, clean, pressed, hides_before_second))
            samples.push_back(std::move(sample));

        const std::vector<Point> allowed = item.show_trail ? rejected : std::vector<Point>{};
        Changes worst;
        size_t worst_index = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto stray = changes_away_from(samples[i].shot, clean, allowed, i < held ? 16 : 110);
            if (stray.count > worst.count) {
                worst = stray;
                worst_index = i;
            }
        }
        const std::string evidence = item.show_trail ? "trail" : "no-trail";
        keep_screenshot(clean, evidence_name(evidence + "-before"));
        keep_screenshot(samples[worst_index].shot, evidence_name(evidence + "-worst"));
        EXPECT_LE(worst.count, 30u) << worst.count << " pixels changed away from the second stroke, within "
                                    << worst.bounds.describe() << ", " << samples[worst_index].ms
                                    << " ms after its press";
        EXPECT_EQ(huds().size(), cards_before + 1) << "the second stroke is rejected without a card";
    }
}

TEST_P(OverlayTest, CompositingManagerThatStartsOrStopsWhileRunningIsFollowed) {
    m_desktop = kWhiteDesktop;
    start();
    const auto stroke = preset_stroke(config::Preset::VGesture, {1700, 420});
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            if (s_session->compositor_started())
                s_session->stop_compositor();
            else
                s_session->start_compositor();
        }
        const bool composited = s_session->compositor_started();
        SCOPED_TRACE(composited ? "with a compositing manager" : "without one");
        // Idle the way the current mode keeps it (composited: unshaped and transparent; else shaped to nothing):
        // the program has followed the change before the stroke begins.
        ASSERT_TRUE(run_until(
            [&] {
                const auto state = overlay();
                return !state.shows() && state.shape.has_value() != composited;
            },
            10s))
            << describe(overlay());
        const auto before = capture(kRight);
        m_x->press_and_move(3, stroke);
        EXPECT_TRUE(
            run_until([&] { return inked_points(capture(kRight), stroke) * 10 >= stroke.size() * 9; }, 10s, 20ms));
        // With one the whole window shows and blends; without one only the trail's band does.
        const long long window_area = static_cast<long long>(kRight.width) * kRight.height;
        EXPECT_TRUE(run_until(
            [&] {
                const auto state = overlay();
                return composited ? state.shows() && !state.shape
                                  : state.shows() && state.shape_area() * 50 < window_area;
            },
            10s))
            << describe(overlay());
        const auto held = capture(kRight);
        keep_screenshot(held, evidence_name(composited ? "composited" : "not-composited"));
        EXPECT_LT(darkened_fraction(held, before), kMostDarkened);
        const size_t hides_before = hides();
        m_x->button_up(3);
        EXPECT_TRUE(hidden_since(hides_before)) << describe(overlay());
    }
}

INSTANTIATE_TEST_SUITE_P(, OverlayTest, ::testing::Values(Compositing::None, Compositing::Xcompmgr),
                         [](const ::testing::TestParamInfo<Compositing>& param) { return describe(param.param); });

}  // namespace
}  // namespace vortixa::integration
