// The page bridge of the desktop application seen from outside: the real vortixa runs with WebKit's remote
// inspector (WEBKIT_INSPECTOR_HTTP_SERVER), the tests operate the settings page's own controls through it, and
// read the outcome where a user would see it: config.json on disk, the tray menu over dbusmenu, every open page.
#include "config/config_json.h"
#include "config/default_presets.h"
#include "harness/child_process.h"
#include "harness/environment.h"
#include "harness/remote_page.h"
#include "harness/reserved_port.h"
#include "harness/run_until.h"
#include "harness/tray_menu.h"
#include "harness/vortixa_process.h"
#include "harness/x_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef VORTIXA_BRIDGE_PROBE
#error "VORTIXA_BRIDGE_PROBE must name the bridge probe program"
#endif

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kSettingsLabel = "main";
constexpr const char* kOverlayLabel = "gesture-overlay";

// Finds controls the way a user does: by the text they show (icons are aria-hidden and do not count) or by their
// accessible name. Each action below answers true only when the control was there, enabled, and acted on.
constexpr const char* kControls = R"JS(
const visible_text = (element) => [...element.childNodes]
  .filter((node) => !(node.nodeType === Node.ELEMENT_NODE && node.getAttribute('aria-hidden') === 'true'))
  .map((node) => node.textContent).join('').trim();
const by_name = (selector, name) =>
  [...document.querySelectorAll(selector)].find((element) => element.getAttribute('aria-label') === name);
const by_text = (root, selector, text) =>
  root ? [...root.querySelectorAll(selector)].find((element) => visible_text(element) === text) : undefined;
const press = (control) => {
  if (!control || control.disabled) return false;
  control.click();
  return true;
};
)JS";

/// A JavaScript string literal for `text`.
std::string js(const std::string& text) { return json(text).dump(); }

json read_config_file(const TempHome& home) {
    return json::parse(read_file(home.vortixa_dir() / "config.json"), nullptr, false);
}

class PageBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = std::make_unique<XSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    void TearDown() override {
        m_pages.clear();
        if (m_vortixa && m_vortixa->running())
            m_vortixa->stop(SIGTERM, 15s);
        m_vortixa.reset();
    }

    /// Starts vortixa in English with the remote inspector on a free port (and `environment`), connects to the
    /// settings page and the overlay's page, and opens the settings page's preferences once the page has its
    /// configuration.
    void start(std::vector<std::pair<std::string, std::string>> environment = {}) {
        auto text = config::write_app_config_text(config::default_app_config(config::AppLanguage::En));
        ASSERT_TRUE(text.has_value());
        write_config(m_home, *text);
        m_port = ReservedPort::take();
        ASSERT_GT(m_port.number(), 0);
        VortixaProcess::Options options;
        options.environment = std::move(environment);
        options.environment.emplace_back("WEBKIT_INSPECTOR_HTTP_SERVER", m_port.address());
        m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home, options);

        ASSERT_TRUE(run_until([&] { return connect_pages(); }, 90s, 250ms))
            << "pages reached: " << m_pages.size() << "\n"
            << m_vortixa->standard_error();
        ASSERT_TRUE(run_until([&] { return act(settings(), "return press(by_text(document, 'button', 'Settings'));"); },
                              60s, 100ms));
        // The trigger controls stay disabled until the page has read the configuration.
        ASSERT_TRUE(run_until(
            [&] {
                return act(settings(),
                           "const select = by_name('select', 'Trigger: Mouse Button');"
                           "return !!select && !select.disabled;");
            },
            60s, 100ms));
    }

    /// Connects to every listed page whose bridge is up, by its window label. True once both pages are reached.
    bool connect_pages() {
        if (!m_vortixa->running())
            return true;  // nothing more will come; the assertion's message shows why
        for (const auto& path : inspectable_pages(m_port.number())) {
            bool known = false;
            for (const auto& [label, page] : m_pages)
                known = known || page->socket_path() == path;
            if (known)
                continue;
            auto page = InspectorPage::open(m_port.number(), path, 10s);
            if (!page)
                continue;
            const auto label = page->evaluate("window.__VORTIXA_IPC__ ? window.__VORTIXA_IPC__.label : null", 10s);
            if (label.ok && label.value.is_string())
                m_pages[label.value.get<std::string>()] = std::move(page);
        }
        return m_pages.count(kSettingsLabel) && m_pages.count(kOverlayLabel);
    }

    InspectorPage& settings() { return *m_pages.at(kSettingsLabel); }
    InspectorPage& overlay() { return *m_pages.at(kOverlayLabel); }

    /// Runs `body` (a function body that may use the control helpers) in `page`; true when it returned true.
    static bool act(InspectorPage& page, const std::string& body) {
        const auto result = page.evaluate(std::string("(() => {") + kControls + body + "})()");
        return result.ok && result.value == true;
    }

    /// The value of `expression` in `page`, or null when it could not be read.
    static json read(InspectorPage& page, const std::string& expression) {
        const auto result = page.evaluate(expression);
        return result.ok ? result.value : json(nullptr);
    }

    bool choose(const std::string& select_name, const std::string& value) {
        return act(settings(), "const select = by_name('select', " + js(select_name) +
                                   ");"
                                   "if (!select || select.disabled) return false;"
                                   "if (![...select.options].some((option) => option.value === " +
                                   js(value) +
                                   "))"
                                   "  return false;"
                                   "select.value = " +
                                   js(value) +
                                   ";"
                                   "select.dispatchEvent(new Event('change', { bubbles: true }));"
                                   "return true;");
    }

    bool press_radio(const std::string& group, const std::string& option) {
        return act(settings(), "return press(by_text(by_name('[role=\"radiogroup\"]', " + js(group) +
                                   "), '[role=\"radio\"]', " + js(option) + "));");
    }

    json config_value(const std::string& pointer) const {
        const json config = read_config_file(m_home);
        if (!config.is_object() || !config.contains(json::json_pointer(pointer)))
            return nullptr;
        return config.at(json::json_pointer(pointer));
    }

    static std::unique_ptr<XSession> s_session;
    TempHome m_home;
    ReservedPort m_port;
    std::unique_ptr<VortixaProcess> m_vortixa;
    std::map<std::string, std::unique_ptr<InspectorPage>> m_pages;
};

std::unique_ptr<XSession> PageBridgeTest::s_session;

TEST_F(PageBridgeTest, TriggerChosenInTheSettingsPageIsWrittenToTheConfigurationFile) {
    ASSERT_NO_FATAL_FAILURE(start());
    const json initial = config_value("/trigger");
    ASSERT_EQ(initial.value("mouseButton", ""), "right") << initial;
    ASSERT_EQ(initial.value("modifiers", json()), json::array()) << initial;

    // Each choice builds on the one before, as a user would click through them.
    struct Choice {
        const char* select;
        const char* value;
        json expected_button;
        json expected_modifiers;
    };
    const std::vector<Choice> choices = {
        {"Trigger: Mouse Button", "middle", "middle", json::array()},
        {"Trigger: Modifier", "alt", "middle", {"option"}},  // stored in its canonical name
        {"Trigger: Mouse Button", "right", "right", {"option"}},
        {"Trigger: Modifier", "", "right", json::array()},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(std::string(choice.select) + " = '" + choice.value + "'");
        ASSERT_TRUE(choose(choice.select, choice.value));
        // The rest of the trigger (threshold, trail) stays as it was.
        json expected = initial;
        expected["mouseButton"] = choice.expected_button;
        expected["modifiers"] = choice.expected_modifiers;
        EXPECT_TRUE(run_until([&] { return config_value("/trigger") == expected; }, 20s, 50ms))
            << config_value("/trigger");
    }

    // Right button with Shift is the draw-only trigger: the save is refused, the page says why, the file keeps the
    // trigger it had.
    const json before = read_config_file(m_home);
    ASSERT_TRUE(choose("Trigger: Modifier", "shift"));
    EXPECT_TRUE(run_until(
        [&] {
            const json alerts = read(settings(),
                                     "[...document.querySelectorAll('[role=\"alert\"]')]"
                                     ".map((e) => e.textContent).join(' ')");
            return alerts.is_string() &&
                   alerts.get<std::string>().find("The gesture and draw-only triggers must be different.") !=
                       std::string::npos;
        },
        20s, 50ms));
    EXPECT_EQ(read_config_file(m_home), before);
}

TEST_F(PageBridgeTest, PagesOfAnotherOriginNeverGetIntoTheApplication) {
    ASSERT_NO_FATAL_FAILURE(start());

    // Frames of another origin are blocked by the pages' content-security policy before they load anything.
    ASSERT_TRUE(act(settings(), R"JS(
        window.__blocked_frames__ = [];
        document.addEventListener('securitypolicyviolation', (event) => {
          window.__blocked_frames__.push(event.violatedDirective + ' ' + event.blockedURI);
        });
        const script = '<script>window.webkit.messageHandlers.vortixa.postMessage(' +
          JSON.stringify(JSON.stringify({ command: 'save_language', args: { language: 'zh' } })) + ')</' + 'script>';
        for (const source of ['data:text/html,' + encodeURIComponent(script), 'http://example.test/']) {
          const frame = document.createElement('iframe');
          frame.src = source;
          document.body.appendChild(frame);
        }
        return true;)JS"));
    EXPECT_TRUE(run_until([&] { return read(settings(), "window.__blocked_frames__.length") == 2; }, 20s, 50ms))
        << read(settings(), "window.__blocked_frames__").dump();
    for (const auto& entry : read(settings(), "window.__blocked_frames__"))
        EXPECT_EQ(entry.get<std::string>().rfind("frame-src", 0), 0u) << entry;

    // The page itself cannot be navigated away to a page of another origin: the navigation is refused and the
    // settings page stays, bridge and all.
    ASSERT_TRUE(act(settings(), R"JS(
        const script = '<script>window.webkit.messageHandlers.vortixa.postMessage(' +
          JSON.stringify(JSON.stringify({ command: 'save_language', args: { language: 'zh' } })) + ')</' + 'script>';
        location.href = 'data:text/html,' + encodeURIComponent(script);
        return true;)JS"));
    // There is no event for a refused navigation; give an accepted one ample time to show.
    EXPECT_FALSE(run_until([&] { return read(settings(), "location.href") != "vortixa://app/index.html"; }, 6s, 100ms))
        << read(settings(), "location.href");
    EXPECT_EQ(read(settings(), "window.__VORTIXA_IPC__.label"), kSettingsLabel);
    EXPECT_EQ(config_value("/language"), "en");
    EXPECT_EQ(m_vortixa->standard_error().find("refused a command"), std::string::npos)
        << "no page of another origin ever ran:\n"
        << m_vortixa->standard_error();
}

TEST_F(PageBridgeTest, WebViewHostRefusesCommandsFromAPageOfAnotherOrigin) {
    // The second line of defence, for a page of another origin that got into a view anyway (the probe lifts the
    // navigation lock for it): its command never reaches the command layer, while the application's own page in
    // the same host does.
    TempHome home;
    ChildOptions options;
    options.argv = {VORTIXA_BRIDGE_PROBE};
    options.environment = s_session->environment();
    for (auto& entry : home.environment())
        options.environment.push_back(entry);
    options.pipe_stdout = true;
    options.stderr_path = home.home() / "probe-stderr.txt";
    ChildProcess probe(options);

    // The page's console lines come first; the whole output is read, even when the probe has already ended.
    std::optional<json> result;
    LineReader output(probe.stdout_pipe());
    while (const auto line = output.next(120s)) {
        if (line->rfind("probe-result ", 0) == 0) {
            result = json::parse(line->substr(13), nullptr, false);
            break;
        }
    }
    ASSERT_TRUE(result.has_value()) << read_file(home.home() / "probe-stderr.txt");
    const auto status = probe.wait_for_exit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(describe_status(*status), "exit 0") << result->dump();

    EXPECT_EQ(result->at("foreignUri"), "http://example.test/");
    EXPECT_EQ(result->at("foreignCommands"), json::array()) << result->dump();
    EXPECT_EQ(result->at("refused"), 1) << result->dump();
    // The page of another origin gets no bridge object and an error, not an answer.
    EXPECT_EQ(result->at("foreignTitle"), "refused bridge=undefined commands are accepted only from Vortixa pages")
        << result->dump();
    // The application's own page in the same host reached the command layer.
    EXPECT_FALSE(result->at("appCommands").empty()) << result->dump();
}

TEST_F(PageBridgeTest, LanguageChosenInTheSettingsPageRelabelsTheTrayAndEveryPage) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(run_until([&] { return tray_menu_labels(m_vortixa->pid()).size() == 4; }, 30s, 100ms));

    struct Case {
        const char* group;  ///< the language group's name in the language shown before the choice
        const char* option;
        const char* saved;
        const char* document_language;
        const char* settings_title;
        std::vector<std::string> tray;
    };
    const std::vector<Case> cases = {
        {"Language", "简体中文", "zh", "zh-CN", "设置", {"打开", "暂停手势", "设置", "退出"}},
        {"语言", "繁體中文", "zh-TW", "zh-TW", "偏好設定", {"開啟", "暫停手勢", "偏好設定", "結束"}},
        {"語言", "English", "en", "en", "Settings", {"Open", "Pause Gestures", "Settings", "Quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        ASSERT_TRUE(press_radio(c.group, c.option));
        EXPECT_TRUE(run_until([&] { return config_value("/language") == c.saved; }, 20s, 50ms))
            << read_file(m_home.vortixa_dir() / "config.json");
        EXPECT_TRUE(run_until([&] { return tray_menu_labels(m_vortixa->pid()) == c.tray; }, 20s, 50ms))
            << testing::PrintToString(tray_menu_labels(m_vortixa->pid()));
        EXPECT_TRUE(run_until(
            [&] {
                return read(settings(), "document.documentElement.lang") == c.document_language &&
                       read(settings(), "document.querySelector('.page-title')?.textContent") == c.settings_title;
            },
            20s, 50ms))
            << read(settings(), "[document.documentElement.lang, document.querySelector('.page-title')?.textContent]");
        // The overlay's page is open the whole time, hidden; it follows too.
        EXPECT_TRUE(run_until([&] { return read(overlay(), "document.documentElement.lang") == c.document_language; },
                              20s, 50ms))
            << read(overlay(), "document.documentElement.lang");
        EXPECT_TRUE(act(settings(),
                        "return [...document.querySelectorAll('[role=\"radio\"]')].some((e) => "
                        "visible_text(e) === " +
                            js(c.option) + " && e.getAttribute('aria-checked') === 'true');"));
    }
}

TEST_F(PageBridgeTest, AppearanceChosenInTheSettingsPageRethemesEveryWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto system_dark = read(settings(), "matchMedia('(prefers-color-scheme: dark)').matches");
    ASSERT_TRUE(system_dark.is_boolean());

    struct Case {
        const char* option;
        const char* saved;
        json dark;  ///< what the web views' prefers-color-scheme says, from GTK's dark-theme preference
    };
    const std::vector<Case> cases = {
        {"Dark", "dark", true},
        {"Light", "light", false},
        {"Auto", "auto", system_dark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        ASSERT_TRUE(press_radio("Appearance", c.option));
        EXPECT_TRUE(run_until([&] { return config_value("/appearance") == c.saved; }, 20s, 50ms))
            << read_file(m_home.vortixa_dir() / "config.json");
        for (auto* page : {&settings(), &overlay()}) {
            EXPECT_TRUE(run_until(
                [&] {
                    return read(*page, "document.documentElement.dataset.theme") == c.saved &&
                           read(*page, "matchMedia('(prefers-color-scheme: dark)').matches") == c.dark;
                },
                20s, 50ms))
                << page->socket_path() << ": "
                << read(*page,
                        "[document.documentElement.dataset.theme, "
                        "matchMedia('(prefers-color-scheme: dark)').matches]");
        }
    }
}

TEST_F(PageBridgeTest, WaylandSessionIsNotedOnceOnTheSettingsPage) {
    // Input through XWayland, as asked for: gestures reach only the windows of X11 programs.
    ASSERT_NO_FATAL_FAILURE(start({{"XDG_SESSION_TYPE", "wayland"}, {"VORTIXA_INPUT", "x11"}}));
    const std::string count_notes =
        "[...document.querySelectorAll('[data-testid=\"toast\"]')]"
        ".filter((toast) => toast.textContent.includes('Gestures reach only X11 (XWayland) windows')).length";
    EXPECT_TRUE(run_until([&] { return read(settings(), count_notes) == 1; }, 20s, 100ms))
        << read(settings(), "document.body.innerText");
    // Taken once: a second reader of the start-up warning gets nothing.
    ASSERT_TRUE(act(settings(),
                    "window.__VORTIXA_IPC__.invoke('take_startup_warning')"
                    ".then((warning) => { window.__later_warning = warning === null ? 'none' : warning; });"
                    "return true;"));
    EXPECT_TRUE(run_until([&] { return read(settings(), "window.__later_warning") == "none"; }, 10s, 50ms))
        << read(settings(), "window.__later_warning");
}

TEST_F(PageBridgeTest, WaylandSessionWithoutInputAccessSaysWhatIsMissing) {
    // A Wayland session takes the mouse through evdev; this machine has no input devices and no uinput.
    ASSERT_NO_FATAL_FAILURE(start({{"XDG_SESSION_TYPE", "wayland"}}));
    const std::string note =
        "[...document.querySelectorAll('[data-testid=\"toast\"]')]"
        ".map((toast) => toast.textContent).filter((text) => text.includes('Vortixa cannot read the mouse'))"
        ".join('|')";
    EXPECT_TRUE(run_until(
        [&] {
            const auto text = read(settings(), note);
            return text.is_string() && text.get<std::string>().find("/dev/uinput") != std::string::npos;
        },
        20s, 100ms))
        << read(settings(), "document.body.innerText");
}

}  // namespace
}  // namespace vortixa::integration
