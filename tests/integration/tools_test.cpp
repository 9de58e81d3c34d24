// The desktop tools of the real program on a screen split into two monitors: the screen corners read back as
// pixels and found as windows through the X server, the scratchpad opened with its global shortcut and typed into
// with XTest, the clipboard read with xclip, the settings page driven through WebKit's remote inspector.
// Screenshots of the scratchpad, its card and the corners are written to ./tool-screenshots.
#include "harness/child_process.h"
#include "harness/environment.h"
#include "harness/remote_page.h"
#include "harness/reserved_port.h"
#include "harness/run_until.h"
#include "harness/screenshot_file.h"
#include "harness/test_client.h"
#include "harness/tray_menu.h"
#include "harness/vortixa_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include "config/config_json.h"
#include "config/default_presets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

const XSession::Monitor kLeft{"LEFT", 0, 0, 1280, 800};
const XSession::Monitor kRight{"RIGHT", 1280, 0, 1280, 800};
constexpr const char* kCornerTitle = "Vortixa Screen Corner";
constexpr const char* kScratchpadTitle = "Quick note (ESC or Ctrl+↵ to copy and close)";
constexpr const char* kScratchpadTitleZh = "想写点什么？ (ESC 或 Ctrl+↵ 复制并关闭)";
constexpr const char* kOverlayTitle = "Vortixa Gesture Overlay";
constexpr int kRadius = 40;

bool is_dark(unsigned pixel) { return (pixel >> 16 & 0xff) < 60 && (pixel >> 8 & 0xff) < 60 && (pixel & 0xff) < 60; }
bool is_white(unsigned pixel) { return pixel == 0xffffff; }

constexpr const char* kControls = R"JS(
const by_name = (selector, name) =>
  [...document.querySelectorAll(selector)].find((element) => element.getAttribute('aria-label') === name);
const visible_text = (element) => [...element.childNodes]
  .filter((node) => !(node.nodeType === Node.ELEMENT_NODE && node.getAttribute('aria-hidden') === 'true'))
  .map((node) => node.textContent).join('').trim();
const by_text = (selector, text) =>
  [...document.querySelectorAll(selector)].find((element) => visible_text(element) === text);
const press = (control) => {
  if (!control || control.disabled) return false;
  control.click();
  return true;
};
)JS";

/// Runs a program of the session and answers its standard output (empty when it failed).
std::string run_program(const XSession& session, const TempDir& scratch, std::vector<std::string> argv) {
    static int runs = 0;
    const fs::path output = scratch.path() / ("output-" + std::to_string(++runs));
    ChildOptions options;
    options.argv = std::move(argv);
    options.environment = session.environment();
    options.stdout_path = output;
    ChildProcess child(options);
    const auto status = child.wait_for_exit(20s);
    if (!status || describe_status(*status) != "exit 0")
        return {};
    return read_file(output);
}

class ToolsTest : public ::testing::Test {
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
        m_x = std::make_unique<XConnection>(s_session->display());
        // A white desktop, so that the black corners show against it.
        run_program(*s_session, m_scratch, {"xsetroot", "-solid", "white"});
    }

    void TearDown() override {
        m_pages.clear();
        if (m_vortixa)
            expect_clean_stop(*m_vortixa);
        m_vortixa.reset();
        if (m_right_removed) {
            EXPECT_TRUE(s_session->set_monitor(kRight)) << "the next test has both monitors again";
        }
    }

    /// Starts vortixa with the configuration and the remote inspector on a free port. It starts as at login, so
    /// the settings window stays hidden, its page unloaded, and never takes the focus from the scratchpad.
    void start() {
        write_config(m_home, *config::write_app_config_text(m_config));
        m_port = ReservedPort::take();
        ASSERT_GT(m_port.number(), 0);
        VortixaProcess::Options options;
        options.arguments = {"--autostart"};
        options.environment.emplace_back("WEBKIT_INSPECTOR_HTTP_SERVER", m_port.address());
        m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home, options);
        ASSERT_TRUE(run_until([&] { return m_vortixa->pid() > 0; }, 10s));
    }

    /// Opens the settings window as a second launch does; a login launch loads its page only then.
    void open_settings_window() {
        // A second launch only reaches the first once that one owns its bus name, which it does before it makes
        // its windows: until then the second would start as a program of its own.
        ASSERT_TRUE(run_until([&] { return !inspectable_pages(m_port.number()).empty(); }, 60s, 100ms))
            << m_vortixa->standard_error();
        ChildOptions second;
        second.argv = {vortixa_executable().string()};
        second.environment = s_session->environment();
        for (auto& entry : m_home.environment())
            second.environment.push_back(entry);
        second.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", session_bus_of(m_vortixa->pid()));
        ChildProcess launch(second);
        ASSERT_TRUE(launch.wait_for_exit(20s).has_value());
    }

    /// The page of the window `label`, once its bridge is up; null when it never comes.
    InspectorPage* page(const std::string& label) {
        run_until(
            [&] {
                if (m_pages.count(label) || !m_vortixa->running())
                    return true;
                for (const auto& path : inspectable_pages(m_port.number())) {
                    bool known = false;
                    for (const auto& [known_label, known_page] : m_pages)
                        known = known || known_page->socket_path() == path;
                    if (known)
                        continue;
                    auto candidate = InspectorPage::open(m_port.number(), path, 10s);
                    if (!candidate)
                        continue;
                    const auto found = candidate->evaluate("window.__VORTIXA_IPC__?.label ?? null", 10s);
                    if (found.ok && found.value.is_string())
                        m_pages[found.value.get<std::string>()] = std::move(candidate);
                }
                return m_pages.count(label) > 0;
            },
            90s, 250ms);
        const auto found = m_pages.find(label);
        return found == m_pages.end() ? nullptr : found->second.get();
    }

    static bool act(InspectorPage& page, const std::string& body) {
        const auto result = page.evaluate(std::string("(() => {") + kControls + body + "})()");
        return result.ok && result.value == true;
    }

    static json read(InspectorPage& page, const std::string& expression) {
        const auto result = page.evaluate(expression);
        return result.ok ? result.value : json(nullptr);
    }

    /// Calls a native command through the page's bridge, as the page's own code does; answers {ok, value} or
    /// {ok: false, error}.
    static json invoke(InspectorPage& page, const std::string& command, const json& args) {
        const std::string slot = "window.__tools_test_answer__";
        if (!act(page, slot + " = null; window.__VORTIXA_IPC__.invoke(" + json(command).dump() + ", " + args.dump() +
                           ").then((value) => { " + slot + " = { ok: true, value }; }, (error) => { " + slot +
                           " = { ok: false, error: String(error) }; }); return true;"))
            return json(nullptr);
        json answer;
        run_until(
            [&] {
                answer = read(page, slot);
                return answer.is_object();
            },
            30s, 50ms);
        return answer;
    }

    json config_file() const { return json::parse(read_file(m_home.vortixa_dir() / "config.json"), nullptr, false); }
    json config_value(const std::string& pointer) const {
        const json file = config_file();
        if (!file.is_object() || !file.contains(json::json_pointer(pointer)))
            return nullptr;
        return file.at(json::json_pointer(pointer));
    }

    std::vector<unsigned long> corner_windows() { return m_x->windows_named(kCornerTitle); }

    /// The one window titled `title`, or 0.
    unsigned long window_titled(const std::string& title) {
        const auto windows = m_x->windows_named(title);
        return windows.size() == 1 ? windows.front() : 0;
    }
    bool mapped(const std::string& title) {
        const auto window = window_titled(title);
        return window != 0 && m_x->window_state(window).mapped;
    }

    std::string clipboard() { return run_program(*s_session, m_scratch, {"xclip", "-o", "-selection", "clipboard"}); }

    /// Saves the whole screen as a PNG in the screenshot folder (build/test-screenshots) and answers its path.
    fs::path save_screenshot(const std::string& name) {
        const fs::path file = screenshot_folder() / name;
        run_program(*s_session, m_scratch, {"import", "-window", "root", file.string()});
        std::cout << "screenshot: " << file.string() << std::endl;
        return file;
    }

    /// Presses `keys` together (modifiers first) and lets them go in reverse order.
    void chord(const std::vector<std::string>& keys) {
        for (const auto& key : keys)
            m_x->key_down(key);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            m_x->key_up(*key);
        m_x->sync();
    }

    /// Types `text` into the window with the keyboard focus.
    void type(const std::string& text) {
        run_program(*s_session, m_scratch, {"xdotool", "type", "--delay", "20", text});
    }

    /// The dark/white state of the pixels that tell a painted corner from a bare one, at the four corners of
    /// `monitor`: the outermost pixel and one a few pixels along the diagonal are painted; one further along the
    /// diagonal and one on the edge near the end of the arc are not.
    std::string corner_problems(const Screenshot& shot, const XSession::Monitor& monitor, bool painted) {
        std::string problems;
        const int right = monitor.x + monitor.width - 1;
        const int bottom = monitor.y + monitor.height - 1;
        for (const auto& [x, y, dx, dy] : {std::tuple{monitor.x, monitor.y, 1, 1}, std::tuple{right, monitor.y, -1, 1},
                                           std::tuple{monitor.x, bottom, 1, -1}, std::tuple{right, bottom, -1, -1}}) {
            const struct {
                int along_x, along_y;
                bool dark;
            } probes[] = {{0, 0, true}, {6, 6, true}, {16, 16, false}, {kRadius - 2, 0, false}, {3, 0, true}};
            for (const auto& probe : probes) {
                const int px = x + dx * probe.along_x;
                const int py = y + dy * probe.along_y;
                const unsigned pixel = shot.at(px, py);
                const bool expected_dark = painted && probe.dark;
                if (expected_dark ? !is_dark(pixel) : !is_white(pixel))
                    problems += monitor.name + " " + std::to_string(px) + "," + std::to_string(py) +
                                (expected_dark ? " should be black; " : " should be white; ");
            }
        }
        return problems;
    }

    Screenshot whole_screen() { return m_x->capture(0, 0, s_session->width(), s_session->height()); }

    static std::unique_ptr<XSession> s_session;
    TempHome m_home;
    TempDir m_scratch{"vortixa-tools"};
    config::AppConfig m_config;
    std::unique_ptr<VortixaProcess> m_vortixa;
    std::unique_ptr<XConnection> m_x;
    std::map<std::string, std::unique_ptr<InspectorPage>> m_pages;
    ReservedPort m_port;
    bool m_right_removed = false;
};

std::unique_ptr<XSession> ToolsTest::s_session;

TEST_F(ToolsTest, CornersArePaintedOnEveryMonitorFollowTheSwitchAndTheMonitorsAndLetClicksThrough) {
    m_config.tools.screen_corners = {true, double(kRadius)};
    ASSERT_NO_FATAL_FAILURE(start());

    // Restored at start-up: four shaped windows per monitor.
    ASSERT_TRUE(run_until([&] { return corner_windows().size() == 8; }, 30s, 100ms))
        << corner_windows().size() << " corner windows\n"
        << m_vortixa->standard_error();
    ASSERT_TRUE(run_until(
        [&] {
            const auto shot = whole_screen();
            return corner_problems(shot, kLeft, true).empty() && corner_problems(shot, kRight, true).empty();
        },
        10s, 100ms))
        << corner_problems(whole_screen(), kLeft, true) << corner_problems(whole_screen(), kRight, true);
    save_screenshot("screen-corners.png");

    // A window opened later over a corner goes below it, and a click on a painted pixel reaches that window.
    TestClient client(*s_session, TestClient::Options{kRight.x + kRight.width - 300, kRight.height - 300, 300, 300});
    const auto area = m_x->window_state(client.window());
    const Point corner{std::min(area.x + area.width, kRight.x + kRight.width) - 2,
                       std::min(area.y + area.height, kRight.height) - 2};
    ASSERT_TRUE(corner.x >= area.x && corner.y >= area.y && corner.x >= kRight.x + kRight.width - 5 &&
                corner.y >= kRight.height - 5)
        << "the client covers the screen's bottom-right corner: " << area.width << "x" << area.height << " at "
        << area.x << "," << area.y;
    EXPECT_TRUE(run_until([&] { return is_dark(whole_screen().at(corner.x, corner.y)); }, 10s, 100ms));
    client.clear();
    m_x->move_to(corner);
    m_x->click(1);
    EXPECT_TRUE(client.wait_for([&](const auto& events) {
        for (const auto& event : events)
            if (event.kind == "press" && event.x == corner.x && event.y == corner.y)
                return true;
        return false;
    })) << client.describe();

    // Switched off on the tools page: the windows go and the file says so.
    ASSERT_NO_FATAL_FAILURE(open_settings_window());
    InspectorPage* settings = page("main");
    ASSERT_NE(settings, nullptr) << m_vortixa->standard_error();
    ASSERT_TRUE(run_until([&] { return act(*settings, "return press(by_text('button', 'Tools'));"); }, 60s, 100ms));
    const std::string press_switch = "return press(by_name('[role=\"switch\"]', 'Enable Screen Corners'));";
    ASSERT_TRUE(run_until([&] { return act(*settings, press_switch); }, 30s, 100ms));
    EXPECT_TRUE(run_until([&] { return corner_windows().empty(); }, 20s, 50ms)) << corner_windows().size();
    EXPECT_TRUE(run_until([&] { return config_value("/tools/screenCorners/enabled") == false; }, 20s, 50ms));
    EXPECT_EQ(corner_problems(whole_screen(), kLeft, false), "");

    // And on again, once the page shows the answer to the first press: a press while it still shows the switch on
    // would ask to switch it off once more.
    ASSERT_TRUE(run_until(
        [&] {
            return act(*settings,
                       "const control = by_name('[role=\"switch\"]', 'Enable Screen Corners'); "
                       "return !!control && control.getAttribute('aria-checked') === 'false';");
        },
        20s, 50ms));
    ASSERT_TRUE(act(*settings, press_switch));
    EXPECT_TRUE(run_until([&] { return corner_windows().size() == 8; }, 20s, 50ms)) << corner_windows().size();
    EXPECT_TRUE(run_until(
        [&] {
            return config_value("/tools/screenCorners") == json{{"enabled", true}, {"radius", double(kRadius)}};
        },
        20s, 50ms))
        << config_value("/tools/screenCorners");

    // A monitor unplugged: only the remaining one keeps its corners; plugged in again, both have them.
    ASSERT_TRUE(s_session->delete_monitor(kRight.name));
    m_right_removed = true;
    EXPECT_TRUE(run_until(
        [&] {
            const auto shot = whole_screen();
            return corner_windows().size() == 4 && corner_problems(shot, kLeft, true).empty() &&
                   corner_problems(shot, kRight, false).empty();
        },
        20s, 100ms))
        << corner_windows().size() << " windows; " << corner_problems(whole_screen(), kRight, false);
    ASSERT_TRUE(s_session->set_monitor(kRight));
    m_right_removed = false;
    EXPECT_TRUE(
        run_until([&] { return corner_windows().size() == 8 && corner_problems(whole_screen(), kRight, true).empty(); },
                  20s, 100ms))
        << corner_windows().size() << " windows; " << corner_problems(whole_screen(), kRight, true);
}

TEST_F(ToolsTest, ShortcutOpensTheScratchpadAndEveryWayOfDismissingCopiesTheNote) {
    m_config.tools.scratchpad.shortcut = "Cmd+Shift+K";  // Super+Shift+K
    ASSERT_NO_FATAL_FAILURE(start());
    const std::vector<std::string> shortcut = {"Super_L", "Shift_L", "k"};

    // Opened on the monitor under the pointer, at the configured size.
    m_x->move_to({kRight.x + 400, 500});
    ASSERT_TRUE(run_until(
        [&] {
            chord(shortcut);
            return run_until([&] { return mapped(kScratchpadTitle); }, 2s, 50ms);
        },
        60s, 0ms))
        << m_vortixa->standard_error();
    const auto window = window_titled(kScratchpadTitle);
    const auto state = m_x->window_state(window);
    EXPECT_EQ(state.width, 550);
    EXPECT_EQ(state.height, 200);
    EXPECT_NEAR(state.x + state.width / 2, kRight.x + kRight.width / 2, 30) << "centred on the right monitor";
    EXPECT_NEAR(state.y + state.height / 2, kRight.height / 2, 30);

    InspectorPage* note = page("scratchpad");
    ASSERT_NE(note, nullptr) << m_vortixa->standard_error();
    const auto ready = [&] {
        return run_until(
            [&] {
                return read(*note,
                            "document.hasFocus() && document.activeElement?.tagName === 'TEXTAREA' && "
                            "document.activeElement.value === ''") == true;
            },
            20s, 50ms);
    };

    struct Dismissal {
        const char* how;
        std::vector<std::string> keys;
        const char* text;
    };
    const std::vector<Dismissal> dismissals = {
        {"Escape", {"Escape"}, "first note"},
        {"Ctrl+Enter", {"Control_L", "Return"}, "second, after Ctrl+Enter"},
        {"the close button", {"Alt_L", "F4"}, "third via the window manager"},
    };
    for (size_t i = 0; i < dismissals.size(); ++i) {
        const auto& dismissal = dismissals[i];
        SCOPED_TRACE(dismissal.how);
        if (i > 0) {
            chord(shortcut);
            ASSERT_TRUE(run_until([&] { return mapped(kScratchpadTitle); }, 10s, 50ms));
        }
        ASSERT_TRUE(ready()) << "the page is empty and has the keyboard focus";
        type(dismissal.text);
        ASSERT_TRUE(run_until([&] { return read(*note, "document.activeElement.value") == dismissal.text; }, 10s, 50ms))
            << read(*note, "document.activeElement.value");
        if (i == 0)
            save_screenshot("scratchpad.png");
        if (i == 1)
            run_program(*s_session, m_scratch, {"xdotool", "windowsize", std::to_string(window), "700", "320"});
        const size_t cards = m_vortixa->events("gesture-hud").size();
        chord(dismissal.keys);
        EXPECT_TRUE(run_until([&] { return !mapped(kScratchpadTitle); }, 10s, 50ms));
        EXPECT_TRUE(run_until([&] { return clipboard() == dismissal.text; }, 10s, 100ms)) << clipboard();
        ASSERT_TRUE(run_until([&] { return m_vortixa->events("gesture-hud").size() == cards + 1; }, 10s, 50ms));
        EXPECT_EQ(m_vortixa->events("gesture-hud").back().value("title", ""), "Copied to clipboard");
        EXPECT_TRUE(run_until([&] { return mapped(kOverlayTitle); }, 10s, 50ms)) << "the card shows";
        if (i == 0)
            save_screenshot("scratchpad-copied-card.png");
        if (i == 1) {
            EXPECT_TRUE(run_until([&] { return config_value("/tools/scratchpad/width") == 700.0; }, 10s, 50ms))
                << config_value("/tools/scratchpad");
            EXPECT_EQ(config_value("/tools/scratchpad/height"), 320.0);
        }
    }

    // A new language retitles the scratchpad at once, hidden or not.
    const json saved = invoke(*note, "save_language", {{"language", "zh"}});
    ASSERT_EQ(saved.value("ok", false), true) << saved;
    EXPECT_TRUE(run_until([&] { return window_titled(kScratchpadTitleZh) == window; }, 10s, 50ms));
}

TEST_F(ToolsTest, AShortcutAnotherClientHoldsIsAClearErrorAndTheWorkingOneStays) {
    XConnection holder(s_session->display());
    ASSERT_TRUE(holder.grab_key("m", {"ctrl", "alt"}));
    const std::string taken = "The shortcut Ctrl+Alt+M is already used by another application";

    // Configured but taken: start-up says so and goes on without it.
    m_config.tools.scratchpad.shortcut = "Ctrl+Option+M";
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open_settings_window());
    InspectorPage* settings = page("main");
    ASSERT_NE(settings, nullptr) << m_vortixa->standard_error();
    EXPECT_NE(m_vortixa->standard_error().find("Vortixa could not register scratchpad shortcut: " + taken),
              std::string::npos)
        << m_vortixa->standard_error();

    // A free shortcut is taken and saved.
    json answer = invoke(*settings, "save_scratchpad_shortcut", {{"shortcut", "ctrl+alt+n"}});
    ASSERT_EQ(answer.value("ok", false), true) << answer;
    EXPECT_EQ(config_value("/tools/scratchpad/shortcut"), "Ctrl+Option+N");

    // The taken one is refused with a message that names it; nothing changes.
    answer = invoke(*settings, "save_scratchpad_shortcut", {{"shortcut", "Ctrl+Option+M"}});
    EXPECT_EQ(answer, (json{{"ok", false}, {"error", taken}}));
    EXPECT_EQ(config_value("/tools/scratchpad/shortcut"), "Ctrl+Option+N");

    // The working one still opens the scratchpad.
    chord({"Control_L", "Alt_L", "n"});
    EXPECT_TRUE(run_until([&] { return mapped(kScratchpadTitle); }, 10s, 50ms)) << m_vortixa->standard_error();
}

}  // namespace
}  // namespace vortixa::integration
