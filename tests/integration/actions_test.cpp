// The Linux action backend for real: XTest shortcuts reaching a focused client, shell commands, desktop entries,
// paths and URLs opened through a fake default handler, and the frontmost-application tracker under openbox.
#include "harness/child_process.h"
#include "harness/environment.h"
#include "harness/run_until.h"
#include "harness/test_client.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include "actions/shortcut.h"
#include "linux/shell_command_runner.h"
#include "linux/x11/x11_key_sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last, and its macros undone: Xlib's None and Bool clash with GoogleTest's names.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

#ifndef VORTIXA_ACTION_PROBE
#error "VORTIXA_ACTION_PROBE must name the action probe program"
#endif
#ifndef VORTIXA_TEST_CLIENT
#error "VORTIXA_TEST_CLIENT must name the test client program"
#endif

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr unsigned kShiftMask = 1u << 0;
constexpr unsigned kControlMask = 1u << 2;
constexpr unsigned kMod1Mask = 1u << 3;  // Alt
constexpr unsigned kMod4Mask = 1u << 6;  // Super
constexpr unsigned kModifierMasks = kShiftMask | kControlMask | kMod1Mask | kMod4Mask;

class ActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = std::make_unique<XSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    static std::unique_ptr<XSession> s_session;
};

std::unique_ptr<XSession> ActionsTest::s_session;

Result<void> send_shortcut(const XSession& session, const std::string& text) {
    auto shortcut = actions::parse_shortcut(text);
    if (!shortcut)
        return shortcut.release_error();
    return linux_backend::X11KeySender(session.display()).send_shortcut(*shortcut);
}

// The session's variables with `overrides` replacing those of the same name (a child sees the first of duplicates).
std::vector<std::pair<std::string, std::string>> merged_environment(
    const XSession& session, const std::vector<std::pair<std::string, std::string>>& overrides) {
    auto environment = session.environment();
    for (const auto& [name, value] : overrides) {
        std::erase_if(environment, [&](const auto& variable) { return variable.first == name; });
        environment.emplace_back(name, value);
    }
    return environment;
}

// A home whose desktop entries are only its own (a "system-data" folder stands in for XDG_DATA_DIRS), with the
// system's MIME database so that file types are still known.
std::vector<std::pair<std::string, std::string>> hermetic_desktop(const TempHome& home) {
    const fs::path system_data = home.home() / "system-data";
    fs::create_directories(system_data);
    if (!fs::exists(system_data / "mime"))
        fs::create_directory_symlink("/usr/share/mime", system_data / "mime");
    auto environment = home.environment();
    environment.emplace_back("XDG_DATA_DIRS", system_data.string());
    environment.emplace_back("XDG_CONFIG_DIRS", system_data.string());
    return environment;
}

bool is_modifier(const std::string& keysym) {
    static const std::vector<std::string> modifiers{"Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L",
                                                    "Alt_R",   "Super_L", "Super_R",   "Meta_L",    "Meta_R"};
    return std::find(modifiers.begin(), modifiers.end(), keysym) != modifiers.end();
}

struct TypedKey {
    std::string keysym;  // the key's unshifted keysym, as the client reports it
    unsigned modifiers = 0;

    friend bool operator==(const TypedKey&, const TypedKey&) = default;
};

std::ostream& operator<<(std::ostream& out, const TypedKey& key) {
    return out << key.keysym << " with modifier state " << key.modifiers;
}

// The non-modifier keys the client saw pressed, with the modifier state each arrived with.
std::vector<TypedKey> typed_keys(const TestClient& client) {
    std::vector<TypedKey> keys;
    for (const auto& event : client.input_events()) {
        if (event.kind == "key" && !is_modifier(event.keysym))
            keys.push_back({event.keysym, event.state & kModifierMasks});
    }
    return keys;
}

bool has_key_release(const std::vector<ClientEvent>& events, const std::string& keysym) {
    return std::any_of(events.begin(), events.end(),
                       [&](const ClientEvent& event) { return event.kind == "keyup" && event.keysym == keysym; });
}

struct ShortcutCase {
    std::string text;
    TypedKey expected;
};

const ShortcutCase kShortcutCases[] = {
    {"Ctrl+T", {"t", kControlMask}},
    {"Alt+Left", {"Left", kMod1Mask}},
    {"Cmd+K", {"k", kMod4Mask}},
    {"Shift+Cmd+]", {"bracketright", kShiftMask | kMod4Mask}},
    // "?" sits on the shifted level of the slash key: Shift is added so the character arrives as written.
    {"ctrl+?", {"slash", kControlMask | kShiftMask}},
    // No key of the US layout types "é": a spare key code is mapped for it and cleared again.
    {"ctrl+\xC3\xA9", {"eacute", kControlMask}},
    {"Enter", {"Return", 0}},
    {"delete", {"BackSpace", 0}},
    {"esc", {"Escape", 0}},
    // The navigation and function keys of PC keyboards.
    {"Ctrl+PageDown", {"Next", kControlMask}},
    {"pageup", {"Prior", 0}},
    {"F5", {"F5", 0}},
    {"Alt+F12", {"F12", kMod1Mask}},
    {"Shift+Home", {"Home", kShiftMask}},
    {"END", {"End", 0}},
    {"Insert", {"Insert", 0}},
};

void expect_shortcuts_arrive_exactly(const XSession& session, TestClient& client) {
    for (const auto& c : kShortcutCases) {
        SCOPED_TRACE(c.text);
        client.clear();
        auto sent = send_shortcut(session, c.text);
        ASSERT_TRUE(sent.has_value()) << sent.error().message;
        ASSERT_TRUE(client.wait_for([&](const auto& events) { return has_key_release(events, c.expected.keysym); }))
            << client.describe();
        EXPECT_EQ(typed_keys(client), std::vector<TypedKey>{c.expected}) << client.describe();
    }
}

// Whether any key of the server's keyboard mapping carries the keysym.
bool keyboard_maps(const XSession& session, const char* keysym_name) {
    Display* display = XOpenDisplay(session.display().c_str());
    if (!display)
        return false;
    bool mapped = XKeysymToKeycode(display, XStringToKeysym(keysym_name)) != 0;
    XCloseDisplay(display);
    return mapped;
}

TEST_F(ActionsTest, ShortcutsReachTheFocusedWindowWithOnlyTheirModifiers) {
    TestClient client(*s_session);
    ASSERT_FALSE(keyboard_maps(*s_session, "eacute"));
    expect_shortcuts_arrive_exactly(*s_session, client);
    EXPECT_FALSE(keyboard_maps(*s_session, "eacute")) << "the spare key code keeps the borrowed character";
}

TEST_F(ActionsTest, ModifiersTheUserStillHoldsAreReleasedAroundTheShortcutAndRestored) {
    TestClient client(*s_session);
    XConnection x(s_session->display());
    for (const std::string held : {"Control_L", "Shift_L", "Super_L"}) {
        SCOPED_TRACE("holding " + held);
        x.key_down(held);
        x.sync();
        expect_shortcuts_arrive_exactly(*s_session, client);
        // The held key is down again afterwards: a key typed now still carries it.
        client.clear();
        x.tap_key("a");
        ASSERT_TRUE(client.wait_for([](const auto& events) { return has_key_release(events, "a"); }))
            << client.describe();
        unsigned held_mask = held == "Control_L" ? kControlMask : held == "Shift_L" ? kShiftMask : kMod4Mask;
        EXPECT_EQ(typed_keys(client), (std::vector<TypedKey>{{"a", held_mask}}));
        x.key_up(held);
        x.sync();
    }
}

TEST_F(ActionsTest, UnsupportedOrKeylessShortcutsSendNothing) {
    TestClient client(*s_session);
    for (const auto& [text, message] :
         {std::pair<std::string, std::string>{"F13", "Unsupported macOS shortcut key: f13"},
          {"Cmd+Shift", "Shortcut must include a key"}}) {
        auto sent = send_shortcut(*s_session, text);
        ASSERT_FALSE(sent.has_value());
        EXPECT_EQ(sent.error().message, message);
    }
    // A key that does arrive afterwards proves nothing was queued before it.
    ASSERT_TRUE(send_shortcut(*s_session, "Tab").has_value());
    ASSERT_TRUE(client.wait_for([](const auto& events) { return has_key_release(events, "Tab"); }));
    EXPECT_EQ(typed_keys(client), (std::vector<TypedKey>{{"Tab", 0}}));
}

// Gestures can fire actions back to back, each on its own thread: shortcuts sent at the same moment arrive one
// after the other, each with its own modifiers only (interleaved, Ctrl+T and Alt+Left would type Ctrl+Alt+T), and
// two keystrokes never borrow the same spare key code.
TEST_F(ActionsTest, ShortcutsSentAtTheSameTimeArriveWhole) {
    TestClient client(*s_session);
    const ShortcutCase concurrent[] = {
        {"Ctrl+T", {"t", kControlMask}},
        {"Alt+Left", {"Left", kMod1Mask}},
        {"Shift+Cmd+]", {"bracketright", kShiftMask | kMod4Mask}},
        {"ctrl+\xC3\xA9", {"eacute", kControlMask}},
        {"ctrl+\xC3\xBC", {"udiaeresis", kControlMask}},
    };
    ASSERT_FALSE(keyboard_maps(*s_session, "udiaeresis"));
    // One sender for all threads, as the program's action services hold one.
    linux_backend::X11KeySender sender(s_session->display());
    constexpr int kRounds = 3;
    std::mutex failures_mutex;
    std::vector<std::string> failures;
    {
        std::vector<std::jthread> senders;
        for (const auto& c : concurrent) {
            senders.emplace_back([&] {
                for (int round = 0; round < kRounds; ++round) {
                    auto sent = sender.send_shortcut(*actions::parse_shortcut(c.text));
                    if (!sent) {
                        std::lock_guard lock(failures_mutex);
                        failures.push_back(c.text + ": " + sent.error().message);
                    }
                }
            });
        }
    }
    EXPECT_EQ(failures, std::vector<std::string>{});
    const std::size_t expected_count = std::size(concurrent) * kRounds;
    ASSERT_TRUE(client.wait_for([&](const auto&) { return typed_keys(client).size() >= expected_count; }))
        << client.describe();
    const auto typed = typed_keys(client);
    EXPECT_EQ(typed.size(), expected_count) << client.describe();
    for (const auto& c : concurrent) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::count(typed.begin(), typed.end(), c.expected), kRounds) << client.describe();
    }
    for (const char* borrowed : {"eacute", "udiaeresis"})
        EXPECT_FALSE(keyboard_maps(*s_session, borrowed)) << borrowed << " stays on a spare key code";
}

TEST(ShellCommandAction, RunsTheTextInALoginShellAndWaitsForIt) {
    TempDir home("vortixa-shell");
    // A login shell reads ~/.profile: what the user set up there is available to the command.
    write_file(home.path() / ".profile", "export VORTIXA_PROFILE_MARK=from-profile\n");
    EnvGuard environment;
    environment.set("HOME", home.path().string());
    const fs::path marker = home.path() / "out.txt";
    // Quotes, expansions and several lines are the shell's business: the text is its script, unchanged.
    const std::string command =
        "sleep 0.2\nx='a \"b\" $c'; printf '%s|%s|%s\\n' \"$x\" \"$VORTIXA_PROFILE_MARK\" "
        "\"$(echo sub)\" > '" +
        marker.string() + "'";
    auto ran = linux_backend::PosixShellRunner().run_shell_command(command);
    ASSERT_TRUE(ran.has_value()) << ran.error().message;
    // Returned only after the shell ended, so the file is complete without waiting.
    EXPECT_EQ(read_file(marker), "a \"b\" $c|from-profile|sub\n");
}

TEST(ShellCommandAction, ExitStatusIsNotAFailure) {
    auto ran = linux_backend::PosixShellRunner().run_shell_command("exit 3");
    EXPECT_TRUE(ran.has_value());
}

// A hermetic desktop: one handler program registered as the default for text files, folders and web addresses,
// and a launchable application entry; both append their arguments to a log.
class LauncherTest : public ActionsTest {
protected:
    void SetUp() override {
        const fs::path data_home = m_home.data_home();
        fs::create_directories(data_home / "applications");
        fs::create_directories(m_home.config_home());
        m_log = m_home.home() / "opened.log";
        const fs::path handler = m_home.home() / "handler.sh";
        write_file(handler,
                   "#!/bin/sh\nfor arg in \"$@\"; do printf '%s\\n' \"$arg\" >> '" + m_log.string() + "'; done\n");
        fs::permissions(handler, fs::perms::owner_all);
        write_file(data_home / "applications" / "vortixa-test-opener.desktop",
                   "[Desktop Entry]\nType=Application\nName=Vortixa Test Opener\nExec=" + handler.string() +
                       " %u\nMimeType=text/plain;inode/directory;x-scheme-handler/http;x-scheme-handler/https;\n");
        write_file(m_home.config_home() / "mimeapps.list",
                   "[Default Applications]\ntext/plain=vortixa-test-opener.desktop\n"
                   "inode/directory=vortixa-test-opener.desktop\nx-scheme-handler/http=vortixa-test-opener.desktop\n"
                   "x-scheme-handler/https=vortixa-test-opener.desktop\n");
        m_app_entry = m_home.home() / "apps" / "vortixa-test-app.desktop";
        fs::create_directories(m_app_entry.parent_path());
        write_file(m_app_entry, "[Desktop Entry]\nType=Application\nName=Vortixa Test App\nExec=" + handler.string() +
                                    " launched-app\n");
    }

    // Runs one action in the probe, inside its own session bus as vortixa runs; returns its answer line.
    std::string run_action(const std::string& type, const std::string& text) {
        ChildOptions options;
        options.argv = {"dbus-run-session", "--", VORTIXA_ACTION_PROBE, "run", type, text};
        options.environment = merged_environment(*s_session, hermetic_desktop(m_home));
        options.pipe_stdout = true;
        ChildProcess probe(options);
        auto line = LineReader(probe.stdout_pipe()).next(20s);
        probe.wait_for_exit(5s);
        return line.value_or("(no answer)");
    }

    bool log_has(const std::string& line) {
        return run_until(
            [&] {
                auto lines = read_lines(m_log);
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            5s);
    }

    TempHome m_home;
    fs::path m_log;
    fs::path m_app_entry;
};

TEST_F(LauncherTest, OpensPathsAndWebAddressesWithTheDefaultHandler) {
    const fs::path file = m_home.home() / "notes file.txt";
    write_file(file, "hello\n");
    const fs::path folder = m_home.home() / "a folder";
    fs::create_directories(folder);

    EXPECT_EQ(run_action("openPath", file.string()), "ok");
    EXPECT_TRUE(log_has(file.string())) << read_file(m_log);
    EXPECT_EQ(run_action("openPath", folder.string()), "ok");
    EXPECT_TRUE(log_has(folder.string())) << read_file(m_log);
    // "~/" is the home folder of the environment, not a folder named "~" in the working directory.
    EXPECT_EQ(run_action("openPath", "~/notes file.txt"), "ok");
    EXPECT_TRUE(run_until(
        [&] {
            const auto lines = read_lines(m_log);
            return std::count(lines.begin(), lines.end(), file.string()) == 2;
        },
        5s))
        << read_file(m_log);
    // Validation tolerates white space around an address; the handler gets the address itself.
    EXPECT_EQ(run_action("openUrl", "  https://example.com/a?b=c#d \n"), "ok");
    EXPECT_TRUE(log_has("https://example.com/a?b=c#d")) << read_file(m_log);
    EXPECT_EQ(run_action("openUrl", "HTTP://Example.com"), "ok");
    EXPECT_TRUE(log_has("HTTP://Example.com")) << read_file(m_log);
}

TEST_F(LauncherTest, LaunchesADesktopEntry) {
    EXPECT_EQ(run_action("openApplication", m_app_entry.string()), "ok");
    EXPECT_TRUE(log_has("launched-app")) << read_file(m_log);
}

TEST_F(LauncherTest, ReportsWhatCouldNotBeOpened) {
    const fs::path binary = m_home.home() / "data.bin";
    write_file(binary, std::string("\x7f\x01\x02\x00\xff", 5));
    const fs::path broken_entry = m_home.home() / "apps" / "broken.desktop";
    write_file(broken_entry, "[Desktop Entry]\nType=Application\nName=Broken\n");
    // An application started over D-Bus whose service does not exist: the launch request goes nowhere. It is the
    // default handler of PNG pictures too.
    const fs::path dbus_entry = m_home.data_home() / "applications" / "org.vortixa.Missing.desktop";
    write_file(dbus_entry,
               "[Desktop Entry]\nType=Application\nName=Missing\nExec=" + (m_home.home() / "handler.sh").string() +
                   " %f\nDBusActivatable=true\nMimeType=image/png;\n");
    write_file(m_home.config_home() / "mimeapps.list",
               read_file(m_home.config_home() / "mimeapps.list") + "image/png=org.vortixa.Missing.desktop\n");
    const fs::path picture = m_home.home() / "picture.png";
    write_file(picture, "\x89PNG\r\n\x1a\n");
    struct Case {
        std::string type;
        std::string text;
        std::string answer_start;
    };
    const Case cases[] = {
        {"openPath", "/nonexistent/vortixa/file", "error Launcher gio open /nonexistent/vortixa/file failed with "},
        {"openPath", binary.string(), "error Launcher gio open " + binary.string() + " failed with "},
        {"openApplication", "/nonexistent/vortixa.desktop",
         "error Launcher gio launch /nonexistent/vortixa.desktop failed with "},
        {"openApplication", broken_entry.string(),
         "error Launcher gio launch " + broken_entry.string() + " failed with "},
        {"openApplication", "/usr/bin/true", "error Application path must end with .desktop"},
        {"openApplication", dbus_entry.string(), "error Launcher gio launch " + dbus_entry.string() + " failed with "},
        {"openPath", picture.string(), "error Launcher gio open " + picture.string() + " failed with "},
        // "http://" has no host: refused instead of handing the browser an empty address.
        {"openUrl", "http://",
         "error Launcher gio open http:// failed with an address that is not a valid http or https URL"},
        {"openUrl", "https://exa mple.com", "error Launcher gio open 'https://exa mple.com' failed with "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(run_action(c.type, c.text).starts_with(c.answer_start)) << run_action(c.type, c.text);
    }
    EXPECT_TRUE(read_lines(m_log).empty()) << read_file(m_log);
}

// The tracker in a probe process of its own, with its own desktop entries; collects what it reports.
class TrackerProbe {
public:
    TrackerProbe(const XSession& session, const TempHome& home) {
        ChildOptions options;
        options.argv = {VORTIXA_ACTION_PROBE, "track"};
        options.environment = merged_environment(session, hermetic_desktop(home));
        options.pipe_stdout = true;
        m_process = std::make_unique<ChildProcess>(options);
        m_output.emplace(m_process->stdout_pipe());
    }

    // Waits until the tracker reports `value` ("none" or a path).
    bool reports(const std::string& value) {
        const std::string wanted = "frontmost " + value;
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (m_last != wanted && std::chrono::steady_clock::now() < deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (auto line = m_output->next(left))
                m_last = *line;
        }
        return m_last == wanted;
    }
    const std::string& last() const { return m_last; }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::optional<LineReader> m_output;
    std::string m_last;
};

class TrackerTest : public ActionsTest {
protected:
    void SetUp() override { fs::create_directories(m_home.data_home() / "applications"); }
    fs::path add_entry(const std::string& file, const std::string& keys) {
        const fs::path path = m_home.data_home() / "applications" / file;
        write_file(path, "[Desktop Entry]\nType=Application\nName=" + file + "\n" + keys);
        return path;
    }

    TempHome m_home;
};

TEST_F(TrackerTest, FollowsTheActiveWindowToItsDesktopEntry) {
    const fs::path entry =
        add_entry("vortixa-tracked.desktop", "Exec=/bin/true\nStartupWMClass=VortixaTrackedClient\n");
    TrackerProbe tracker(*s_session, m_home);
    auto tracked =
        std::make_unique<TestClient>(*s_session, TestClient::Options{100, 100, 300, 200, "VortixaTrackedClient"});
    EXPECT_TRUE(tracker.reports(entry.string())) << tracker.last();
    {
        // A window without a desktop entry is no application to exclude.
        TestClient unknown(*s_session, TestClient::Options{500, 100, 300, 200, "VortixaUnknownClient"});
        EXPECT_TRUE(tracker.reports("none")) << tracker.last();
    }
    // Closing the unknown window gives the focus back to the tracked one.
    EXPECT_TRUE(tracker.reports(entry.string())) << tracker.last();
}

TEST_F(TrackerTest, RecognisesAWindowByTheProgramItsEntryRuns) {
    const fs::path entry =
        add_entry("vortixa-by-exec.desktop", std::string("Exec=") + VORTIXA_TEST_CLIENT + " --class X\n");
    TrackerProbe tracker(*s_session, m_home);
    TestClient client(*s_session, TestClient::Options{100, 100, 300, 200, "SomeOtherClass"});
    EXPECT_TRUE(tracker.reports(entry.string())) << tracker.last();
}

}  // namespace
}  // namespace vortixa::integration
