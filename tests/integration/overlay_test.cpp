// The overlay and the screen-drawing mode of the real program, on a screen split into two monitors: windows found
// and measured through the X server, what they show read back as pixels, page events from standard output.
#include "harness/environment.h"
#include "harness/run_until.h"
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
constexpr const char* kOverlayTitle = "Vortixa Gesture Overlay";
constexpr const char* kToolbarTitle = "屏幕荧光笔";
constexpr int kToolbarWidth = 56;
constexpr int kToolbarHeight = 50;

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

struct Box {
    int left = 0;
    int top = 0;
    int right = -1;  // inclusive
    int bottom = -1;

    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centre_x() const { return (left + right) / 2.0; }
    std::string describe() const {
        std::ostringstream text;
        text << width() << "x" << height() << " at " << left << "," << top;
        return text.str();
    }
};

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

std::string describe(const WindowState& state) {
    std::ostringstream text;
    if (!state.exists)
        return "no window";
    text << (state.mapped ? "mapped " : "unmapped ") << state.width << "x" << state.height << " at " << state.x << ","
         << state.y;
    return text.str();
}

bool covers(const WindowState& state, const XSession::Monitor& monitor) {
    return state.mapped && state.covers(monitor.x, monitor.y, monitor.width, monitor.height);
}

long long milliseconds_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class OverlayTest : public ::testing::Test {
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

    /// Starts vortixa with the configuration and a test client on the right monitor, waits until trigger presses
    /// are answered and until the overlay window exists.
    void start() {
        write_config(m_home, *config::write_app_config_text(m_config));
        m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home);
        m_client = std::make_unique<TestClient>(*s_session, TestClient::Options{1400, 100, 600, 300});
        m_x = std::make_unique<XConnection>(s_session->display());
        ASSERT_TRUE(wait_until_listening(*m_vortixa, *m_x, m_client->centre())) << m_vortixa->standard_error();
        ASSERT_TRUE(m_client->wait_for([](const auto& events) { return events.size() >= 2; }));
        ASSERT_TRUE(m_client->wait_for_quiet());
        m_client->clear();
        ASSERT_TRUE(run_until([&] { return window_named(kOverlayTitle, m_overlay); }, 20s, 50ms))
            << "the overlay window exists from the start\n"
            << m_vortixa->standard_error();
        wait_until_overlay_page_draws();
    }

    /// The overlay's page loads in the background after start-up and misses the progress events sent before it
    /// listens. Holds strokes on the left monitor, each cancelled with Escape, until one shows its trail; then
    /// waits until the overlay has hidden again. A probe stroke may still end as a swipe gesture (its card is
    /// counted in `m_huds_before`).
    void wait_until_overlay_page_draws() {
        const auto probe = line({200, 760}, 200, 0, 50);
        ASSERT_TRUE(run_until(
            [&] {
                m_x->press_and_move(3, probe);
                // Overlay shown before and after the capture: the settings window below it has blue parts too.
                const bool drawn = run_until(
                    [&] {
                        return covers(overlay(), kLeft) && inked_points(capture(kLeft), probe) > 0 &&
                               covers(overlay(), kLeft);
                    },
                    2s, 50ms);
                m_x->tap_key("Escape");
                m_x->button_up(3);
                return drawn;
            },
            60s, 0ms))
            << "the overlay page never drew a trail\n"
            << m_vortixa->standard_error();
        ASSERT_TRUE(run_until([&] { return !overlay().mapped; }, 10s)) << describe(overlay());
        m_huds_before = m_vortixa->events("gesture-hud").size();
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
    config::AppConfig m_config;
    std::unique_ptr<VortixaProcess> m_vortixa;
    std::unique_ptr<TestClient> m_client;
    std::unique_ptr<XConnection> m_x;
    unsigned long m_overlay = 0;
    bool m_right_removed = false;
    size_t m_huds_before = 0;
};

std::unique_ptr<XSession> OverlayTest::s_session;

TEST_F(OverlayTest, GestureOnTheSecondMonitorShowsTheTrailAndThenTheCardThereUntilItHides) {
    start();
    const auto stroke = preset_stroke(config::Preset::VGesture, {1700, 420});

    m_x->press_and_move(3, stroke);
    ASSERT_TRUE(run_until([&] { return covers(overlay(), kRight); }, 10s))
        << "the overlay takes the stroke's monitor: " << describe(overlay());
    ASSERT_TRUE(run_until([&] { return inked_points(capture(kRight), stroke) * 10 >= stroke.size() * 9; }, 10s, 50ms))
        << "the trail follows the stroke: " << inked_points(capture(kRight), stroke) << " of " << stroke.size()
        << " points inked";
    m_x->button_up(3);

    ASSERT_TRUE(run_until([&] { return !huds().empty(); }, 10s));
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
            return covers(state, kRight) && !card.empty() && std::abs(card.top - card_top) <= 2 && card.height() >= 40;
        },
        5s, 20ms))
        << "card " << card.describe() << "\n"
        << seen;
    EXPECT_NEAR(card.centre_x(), monitor_centre, 2.0) << card.describe();
    EXPECT_LE(card.height(), 80) << card.describe();
    EXPECT_GE(card.width(), 120) << "icon and the binding's name: " << card.describe();
    const auto inside = m_x->capture(card.left, card.top, card.width(), card.height());
    EXPECT_GT(std::count_if(inside.pixels.begin(), inside.pixels.end(), is_dark), 100) << "the card is not blank";

    EXPECT_FALSE(run_until([&] { return !overlay().mapped; }, 1000ms))
        << "the card stays for its 1.8 s; hidden " << milliseconds_since(card_emitted) << " ms after it";
    ASSERT_TRUE(run_until([&] { return !overlay().mapped; }, 5s)) << describe(overlay());
    const long long shown_ms = milliseconds_since(card_emitted);
    RecordProperty("card_to_overlay_unmapped_ms", std::to_string(shown_ms));
    std::cout << "card event to overlay unmapped: " << shown_ms << " ms\n";
    EXPECT_EQ(huds().size(), 1u);
}

TEST_F(OverlayTest, DrawingStrokesPaintOnTheOverlayAndTheToolbarButtonEndsTheMode) {
    m_config.tools.screen_drawing = {"right", {config::ModifierKey::Shift}};
    start();
    const auto first = line({1500, 450}, 300, 0, 75);
    const auto second = line({1500, 560}, 300, 80, 75);

    m_x->draw(3, first, {"Shift_L"});
    ASSERT_TRUE(run_until([&] { return saw_phase("draw-end"); }, 10s))
        << m_vortixa->standard_output() << read_file(m_home.vortixa_dir() / "debug.log") << m_client->describe();
    EXPECT_TRUE(covers(overlay(), kRight)) << describe(overlay());
    unsigned long toolbar = 0;
    ASSERT_TRUE(
        run_until([&] { return window_named(kToolbarTitle, toolbar) && m_x->window_state(toolbar).mapped; }, 10s));
    const int toolbar_x = kRight.x + (kRight.width - kToolbarWidth) / 2;
    const int toolbar_y = kRight.y + kRight.height - 78;
    EXPECT_TRUE(m_x->window_state(toolbar).covers(toolbar_x, toolbar_y, kToolbarWidth, kToolbarHeight))
        << "centred near the bottom of the stroke's monitor: " << describe(m_x->window_state(toolbar));
    ASSERT_TRUE(run_until([&] { return inked_points(capture(kRight), first) == first.size(); }, 10s, 50ms))
        << inked_points(capture(kRight), first) << " of " << first.size() << " points inked";

    EXPECT_FALSE(run_until([&] { return !overlay().mapped; }, 1500ms)) << "the overlay stays between strokes";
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
    EXPECT_TRUE(covers(overlay(), kRight)) << "the overlay was above the client: " << describe(overlay());
    EXPECT_FALSE(saw_phase("draw-exit"));
    const unsigned long focus = m_x->input_focus();

    // The toolbar's button; the page may still be loading on a busy machine, so the click is repeated until it
    // is answered.
    const Point button{toolbar_x + kToolbarWidth / 2, toolbar_y + kToolbarHeight / 2};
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
    EXPECT_TRUE(overlay().mapped) << "the strokes dissolve on the overlay before it hides";
    ASSERT_TRUE(run_until([&] { return !overlay().mapped; }, 5s)) << describe(overlay());
    const long long overlay_ms = milliseconds_since(exited);
    std::cout << "draw-exit to toolbar unmapped: " << toolbar_ms << " ms, to overlay unmapped: " << overlay_ms
              << " ms\n";
    RecordProperty("draw_exit_to_overlay_unmapped_ms", std::to_string(overlay_ms));
    EXPECT_EQ(m_x->input_focus(), focus) << "the toolbar took the click but not the keyboard focus";

    // The next drawing session on the other monitor: the overlay follows the stroke, the toolbar keeps its place.
    // A left click during the stroke ends the mode.
    const auto third = line({300, 450}, 300, 0, 75);
    m_x->key_down("Shift_L");
    m_x->press_and_move(3, third);
    EXPECT_TRUE(run_until([&] { return covers(overlay(), kLeft); }, 10s)) << describe(overlay());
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
    EXPECT_TRUE(run_until([&] { return !overlay().mapped; }, 5s)) << describe(overlay());
    const auto all_phases = phases();
    EXPECT_EQ(std::count(all_phases.begin(), all_phases.end(), "draw-start"), 3);
    const auto events = m_client->input_events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& event) { return event.kind == "press" || event.kind == "release"; }),
              2)
        << "only the click on the client reached it\n"
        << m_client->describe();
}

TEST_F(OverlayTest, MonitorRemovedWhileTheOverlayIsShownLeavesStrokesWorking) {
    start();
    m_x->press_and_move(3, preset_stroke(config::Preset::VGesture, {1700, 420}));
    ASSERT_TRUE(run_until([&] { return covers(overlay(), kRight); }, 10s)) << describe(overlay());
    ASSERT_TRUE(s_session->delete_monitor(kRight.name));
    m_right_removed = true;
    m_x->button_up(3);
    ASSERT_TRUE(run_until([&] { return runs(2) == 1; }, 10s)) << m_vortixa->standard_error();
    ASSERT_TRUE(run_until([&] { return huds().size() == 1; }, 10s));

    struct Case {
        const char* name;
        Point origin;
    };
    // Where the removed monitor was, no display contains the stroke: the overlay goes to the first one.
    const Case cases[] = {{"on the remaining monitor", {300, 420}}, {"where the removed monitor was", {1700, 420}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(run_until([&] { return !overlay().mapped; }, 10s)) << describe(overlay());
        m_x->press_and_move(3, preset_stroke(config::Preset::VGesture, cases[i].origin));
        EXPECT_TRUE(run_until([&] { return covers(overlay(), kLeft); }, 10s)) << describe(overlay());
        m_x->button_up(3);
        ASSERT_TRUE(run_until([&] { return runs(2) == i + 2; }, 10s)) << m_vortixa->standard_error();
    }
    ASSERT_TRUE(run_until([&] { return huds().size() == 3; }, 10s));
    EXPECT_TRUE(m_vortixa->running());
}

}  // namespace
}  // namespace vortixa::integration
