// The desktop application seen from outside: windows found through the X server, the tray menu driven through the
// indicator's com.canonical.dbusmenu interface with gdbus (as a panel would), the process's exit status.
#include "harness/child_process.h"
#include "harness/environment.h"
#include "harness/remote_page.h"
#include "harness/reserved_port.h"
#include "harness/run_until.h"
#include "harness/tray_menu.h"
#include "harness/vortixa_pages.h"
#include "harness/vortixa_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;

// Starts the real program on a private X session and judges it only by what other processes can
// see. Shell commands do the observing: xdotool finds and closes windows, while gdbus reads the
// tray menu and sends clicks to it over the program's own session bus. The tests share one X
// session but get a fresh home folder each. Since the program reacts in its own time, they poll
// for a state before acting on it, and take a window's id while it is still visible.
constexpr const char* kAppId = "app.vortixa.Vortixa";
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/main_tray";
constexpr const char* kMenuPath = "/org/ayatana/NotificationItem/main_tray/Menu";

struct CommandResult {
    // Stays -1 when the shell could not be started; otherwise it is the raw wait status from
    // pclose, not a plain exit code.
    int status = -1;
    std::string output;
};

/// Runs a shell command line and captures its standard output.
CommandResult run_command(const std::string& command) {
    CommandResult result;
    // Error text is dropped, so a failed xdotool or gdbus call shows up as empty output, which the
    // polling callers treat as "not there yet".
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    // Output is read to its end before pclose, so a command that prints more than the pipe holds
    // cannot block while its exit is awaited.
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.output.append(buffer.data(), n);
    result.status = ::pclose(pipe);
    return result;
}

// Single quotes keep characters such as the semicolon in a bus address from ending the command. A
// quote inside the text closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// One item of the tray menu as the indicator exports it.
struct MenuItem {
    int id = 0;
    std::string label;
};

class DesktopAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = std::make_unique<XSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    // Returns once the process has a pid, which says nothing about its window or tray; each test
    // waits for the one it needs. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    std::unique_ptr<VortixaProcess> start(std::vector<std::string> arguments = {}) {
        VortixaProcess::Options options;
        options.arguments = std::move(arguments);
        auto process = std::make_unique<VortixaProcess>(*s_session, m_home, options);
        EXPECT_TRUE(run_until([&] { return process->pid() > 0; }, 10s));
        return process;
    }

    std::string x_command(const std::string& command) const {
        return "DISPLAY=" + s_session->display() + " " + command;
    }

    /// Closes `window` as its title bar's close button does: the window manager asks the program
    /// (_NET_CLOSE_WINDOW, then WM_DELETE_WINDOW). Alt+F4 through XTest reached openbox's key binding only most of
    /// the time under load.
    CommandResult close_window(const std::string& window) const {
        return run_command(x_command("wmctrl -i -c " + window));
    }

    /// Visible windows titled exactly "Vortixa" (the settings window).
    std::vector<std::string> visible_settings_windows() const {
        std::istringstream ids(run_command(x_command("xdotool search --onlyvisible --name '^Vortixa$'")).output);
        std::vector<std::string> windows;
        // A window that vanishes between the search and this query gives empty geometry and is
        // left out.
        for (std::string id; ids >> id;) {
            const auto geometry = run_command(x_command("xdotool getwindowgeometry " + id)).output;
            // Either the exact size or a width beginning with 9 will do, so 920x600 also counts,
            // while a 1x1 helper window with the same title does not.
            if (geometry.find("920x620") != std::string::npos || geometry.find("Geometry: 9") != std::string::npos)
                windows.push_back(id);
        }
        return windows;
    }

    std::string gdbus(VortixaProcess& process, const std::string& method, const std::string& arguments) {
        // The address is taken from the process itself, because the test runner may be on another
        // bus or on none.
        return run_command("DBUS_SESSION_BUS_ADDRESS=" + shell_quote(session_bus_of(process.pid())) +
                           " gdbus call --session --dest " + kAppId + " --object-path " + kMenuPath +
                           " --method com.canonical.dbusmenu." + method + " " + arguments)
            .output;
    }

    /// The four items of the exported tray menu, in order; empty while the menu is not exported yet.
    std::vector<MenuItem> tray_items(VortixaProcess& process) {
        // Asks for everything below the root item, at any depth, with the label as the only
        // property; the pattern below relies on that. The int32 prefix keeps the argument from
        // starting with a minus sign, which gdbus would read as an option.
        const std::string layout = gdbus(process, "GetLayout", "0 'int32 -1' \"['label']\"");
        std::vector<MenuItem> items;
        // Matches only items without children, so the root is skipped: (3, {'label': <'Quit'>},
        // @av []) yields id 3 and label Quit.
        static const std::regex item(R"(\((\d+), \{'label': <'([^']*)'>\}, @av \[\]\))");
        for (auto it = std::sregex_iterator(layout.begin(), layout.end(), item); it != std::sregex_iterator(); ++it)
            items.push_back({std::stoi((*it)[1]), (*it)[2]});
        return items;
    }

    /// A property of the tray's StatusNotifierItem as a panel reads it, in gdbus's form ("(<'value'>,)").
    std::string tray_property(VortixaProcess& process, const std::string& name) {
        return run_command("DBUS_SESSION_BUS_ADDRESS=" + shell_quote(session_bus_of(process.pid())) +
                           " gdbus call --session --dest " + kAppId + " --object-path " + kItemPath +
                           " --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem " + name)
            .output;
    }

    bool wait_for_tray(VortixaProcess& process) {
        // Until the menu is exported gdbus prints no layout, so the count is 0 and the polling
        // goes on.
        return run_until([&] { return tray_items(process).size() == 4; }, 30s, 100ms);
    }

    void click_tray_item(VortixaProcess& process, const std::string& label) {
        // The id is looked up by label for each click, so no test depends on how the program
        // numbers its items.
        for (const auto& item : tray_items(process)) {
            if (item.label == label) {
                gdbus(process, "Event", std::to_string(item.id) + " clicked '<0>' 0");
                return;
            }
        }
        ADD_FAILURE() << "no tray item " << label;
    }

    /// Runs `vortixa arguments` as a second launch on `first`'s session bus and waits for it to end; answers its
    /// wait status (none when it did not end) and its standard error.
    std::pair<std::optional<int>, std::string> launch_again(VortixaProcess& first, std::vector<std::string> arguments,
                                                            const std::string& name) {
        ChildOptions second;
        second.argv = {vortixa_executable().string()};
        second.argv.insert(second.argv.end(), arguments.begin(), arguments.end());
        second.environment = s_session->environment();
        for (auto& entry : m_home.environment())
            second.environment.push_back(entry);
        second.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", session_bus_of(first.pid()));
        second.stderr_path = m_home.home() / (name + ".err");
        ChildProcess launch(second);
        const auto status = launch.wait_for_exit(20s);
        return {status, read_file(second.stderr_path)};
    }

    static std::unique_ptr<XSession> s_session;
    TempHome m_home;
};

std::unique_ptr<XSession> DesktopAppTest::s_session;

TEST_F(DesktopAppTest, NormalLaunchRevealsTheSettingsWindowAndASecondLaunchRevealsItAgain) {
    auto vortixa = start();
    ASSERT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 40s, 100ms))
        << vortixa->standard_error();

    // Closing only hides the window; the process keeps running.
    const std::string window = visible_settings_windows().front();
    close_window(window);
    ASSERT_TRUE(run_until([&] { return visible_settings_windows().empty(); }, 10s, 50ms));
    EXPECT_TRUE(vortixa->running());

    // A second launch on the same session bus hands over to the first and ends.
    ChildOptions second;
    second.argv = {vortixa_executable().string()};
    second.environment = s_session->environment();
    for (auto& entry : m_home.environment())
        second.environment.push_back(entry);
    second.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", session_bus_of(vortixa->pid()));
    second.stderr_path = m_home.home() / "second-launch.err";
    ChildProcess launch(second);
    const auto status = launch.wait_for_exit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    // It leaves the session bus as GLib expects, without a warning on the way out.
    EXPECT_EQ(read_file(second.stderr_path), "");
    EXPECT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 10s, 50ms));
    EXPECT_TRUE(vortixa->running());
}

TEST_F(DesktopAppTest, ShowAndQuitReachTheRunningInstanceFromTheCommandLine) {
    // A login launch on a desktop without a tray: nothing on screen, no icon.
    auto vortixa = start({"--autostart"});
    ASSERT_TRUE(wait_for_tray(*vortixa)) << vortixa->standard_error();  // on the bus, so a second launch finds it
    EXPECT_TRUE(visible_settings_windows().empty());

    const auto [shown, show_errors] = launch_again(*vortixa, {"--show"}, "show");
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(WIFEXITED(*shown) && WEXITSTATUS(*shown) == 0) << describe_status(*shown);
    EXPECT_EQ(show_errors, "");
    EXPECT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 40s, 100ms))
        << vortixa->standard_error();
    // No panel here: once a login's panel has had its time, the user is told that there is no tray.
    const bool tray_host = std::getenv("VORTIXA_TEST_TRAY_HOST") && *std::getenv("VORTIXA_TEST_TRAY_HOST");
    if (!tray_host) {
        EXPECT_TRUE(run_until(
            [&] { return vortixa->standard_error().find("Vortixa found no system tray") != std::string::npos; }, 20s,
            100ms))
            << vortixa->standard_error();
        EXPECT_EQ(vortixa->events("tray-missing").size(), 1u);
    }

    const auto [quit, quit_errors] = launch_again(*vortixa, {"--quit"}, "quit");
    ASSERT_TRUE(quit.has_value());
    EXPECT_TRUE(WIFEXITED(*quit) && WEXITSTATUS(*quit) == 0) << describe_status(*quit);
    EXPECT_EQ(quit_errors, "");
    const auto status = vortixa->stop(0, 10s);  // signal 0: only waits for the end it was asked for
    ASSERT_TRUE(status.has_value()) << "the running instance ends";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);

    // With nothing running, --quit says so and starts nothing.
    ChildOptions alone;
    alone.argv = {"dbus-run-session", "--", vortixa_executable().string(), "--quit"};
    alone.environment = s_session->environment();
    for (auto& entry : m_home.environment())
        alone.environment.push_back(entry);
    alone.stderr_path = m_home.home() / "alone.err";
    ChildProcess nothing_running(alone);
    const auto alone_status = nothing_running.wait_for_exit(20s);
    ASSERT_TRUE(alone_status.has_value());
    EXPECT_TRUE(WIFEXITED(*alone_status) && WEXITSTATUS(*alone_status) == 1) << describe_status(*alone_status);
    EXPECT_NE(read_file(alone.stderr_path).find("Vortixa is not running"), std::string::npos)
        << read_file(alone.stderr_path);
}

// The settings window opens again where and as large as the user left it: after closing it and after a restart.
TEST_F(DesktopAppTest, TheSettingsWindowComesBackWhereAndAsLargeAsItWasLeft) {
    auto vortixa = start();
    ASSERT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 40s, 100ms))
        << vortixa->standard_error();
    // Where and how large, without xdotool's first line: that names the window, and a restarted program's window
    // has its ID from whichever client slot the server gave the program this time.
    const auto geometry = [&] {
        const auto windows = visible_settings_windows();
        if (windows.size() != 1)
            return std::string("not shown");
        const std::string shown = run_command(x_command("xdotool getwindowgeometry " + windows.front())).output;
        const auto placement = shown.find("\n  Position:");
        return placement == std::string::npos ? shown : shown.substr(placement + 1);
    };
    const std::string window = visible_settings_windows().front();
    run_command(x_command("xdotool windowsize --sync " + window + " 960 680 windowmove --sync " + window + " 150 90"));
    ASSERT_TRUE(run_until([&] { return geometry().find("960x680") != std::string::npos; }, 10s, 50ms)) << geometry();
    const std::string left = geometry();
    ASSERT_EQ(left.find("Position: 0,0"), std::string::npos) << "moved away from the corner: " << left;

    const auto closing = close_window(window);
    ASSERT_TRUE(run_until([&] { return visible_settings_windows().empty(); }, 10s, 50ms))
        << "wmctrl: " << describe_status(closing.status) << ", active window now "
        << run_command(x_command("xdotool getactivewindow")).output << vortixa->standard_error();
    const auto [shown, show_errors] = launch_again(*vortixa, {"--show"}, "show");
    ASSERT_TRUE(shown.has_value()) << show_errors;
    ASSERT_TRUE(run_until([&] { return geometry() == left; }, 10s, 50ms)) << geometry() << "\nleft at\n"
                                                                          << left << vortixa->standard_error();

    // Moved once more and left open at quitting: the restart shows it there.
    const std::string shown_window = visible_settings_windows().front();
    run_command(x_command("xdotool windowmove --sync " + shown_window + " 260 40"));
    ASSERT_TRUE(run_until([&] { return !geometry().empty() && geometry() != left; }, 10s, 50ms)) << geometry();
    const std::string last = geometry();
    const auto [quit, quit_errors] = launch_again(*vortixa, {"--quit"}, "quit");
    ASSERT_TRUE(quit.has_value()) << quit_errors;
    // A clean end: in a debug build, a write of the geometry on the main thread stops the program instead.
    const auto ended = vortixa->stop(0, 10s);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << describe_status(*ended) << "\n"
                                                               << vortixa->standard_error();
    auto again = start();
    EXPECT_TRUE(run_until([&] { return geometry() == last; }, 40s, 100ms))
        << geometry() << "\nleft at\n"
        << last << read_file(m_home.vortixa_dir() / "settings-window.json") << again->standard_error();
}

TEST_F(DesktopAppTest, AutostartLaunchStaysInTheTray) {
    auto vortixa = start({"--autostart"});
    ASSERT_TRUE(wait_for_tray(*vortixa)) << vortixa->standard_error();
    // Success here is the timeout: the full six seconds must pass without a window.
    EXPECT_FALSE(run_until([&] { return !visible_settings_windows().empty(); }, 6s, 100ms));

    click_tray_item(*vortixa, "Open");
    EXPECT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 10s, 50ms));
}

// A hand edit with a missing comma, found at a login launch: the file is kept beside the repaired one, and the
// user hears of it in one desktop notification without opening the settings.
TEST_F(DesktopAppTest, ADamagedConfigurationAtALoginLaunchIsKeptAndToldInOneNotification) {
    const std::string damaged = "{\n  \"language\": \"en\"\n  \"bindings\": []\n}\n";
    write_config(m_home, damaged);
    VortixaProcess::Options options;
    options.arguments = {"--autostart"};
    options.notification_service = true;
    VortixaProcess vortixa(*s_session, m_home, options);
    ASSERT_TRUE(wait_for_tray(vortixa)) << vortixa.standard_error();
    ASSERT_TRUE(run_until([&] { return !vortixa.notifications().empty(); }, 10s, 50ms)) << vortixa.standard_error();

    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(m_home.vortixa_dir()))
        if (entry.path().filename().string().starts_with("config.json.damaged-"))
            copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), damaged);
    const auto [summary, body] = vortixa.notifications().front();
    EXPECT_EQ(summary, "Vortixa");
    EXPECT_TRUE(body.starts_with("The configuration file could not be read. Default settings were restored: ")) << body;
    EXPECT_NE(body.find(copies[0].string()), std::string::npos) << body;
    EXPECT_NE(body.find("(parse error at line 3, column 12: "), std::string::npos) << body;

    // A second launch only reveals the settings window: the user is not told twice.
    ChildOptions second;
    second.argv = {vortixa_executable().string()};
    second.environment = s_session->environment();
    for (auto& entry : m_home.environment())
        second.environment.push_back(entry);
    second.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", session_bus_of(vortixa.pid()));
    ChildProcess launch(second);
    ASSERT_TRUE(launch.wait_for_exit(20s).has_value());
    EXPECT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 40s, 100ms));
    EXPECT_EQ(vortixa.notifications().size(), 1u);
    expect_clean_stop(vortixa);
}

TEST_F(DesktopAppTest, LoginLaunchLoadsTheSettingsPageWithTheWindowAndAgainAfterReleasingIt) {
    const auto port = ReservedPort::take();
    ASSERT_GT(port.number(), 0);
    VortixaProcess::Options options;
    options.arguments = {"--autostart"};
    options.environment.emplace_back("WEBKIT_INSPECTOR_HTTP_SERVER", port.address());
    VortixaProcess vortixa(*s_session, m_home, options);
    ASSERT_TRUE(wait_for_tray(vortixa)) << vortixa.standard_error();
    const auto settings_page_loaded = [&] { return VortixaPages(port.number()).connect({"main"}); };
    ASSERT_TRUE(run_until([&] { return VortixaPages(port.number()).connect({"gesture-overlay"}); }, 30s, 250ms));
    EXPECT_FALSE(settings_page_loaded());

    // Each time the window is opened, it shows with its page; once it has been hidden for a while, the page goes.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        click_tray_item(vortixa, "Open");
        ASSERT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 10s, 50ms));
        EXPECT_TRUE(run_until(settings_page_loaded, 10s, 250ms));
        const std::string window = visible_settings_windows().front();
        close_window(window);
        ASSERT_TRUE(run_until([&] { return visible_settings_windows().empty(); }, 10s, 50ms));
        EXPECT_TRUE(run_until([&] { return !settings_page_loaded(); }, 60s, 1s));
    }
    EXPECT_TRUE(vortixa.running());
}

TEST_F(DesktopAppTest, TrayMenuPausesAndQuitsWithStatusZero) {
    auto vortixa = start({"--autostart"});
    ASSERT_TRUE(wait_for_tray(*vortixa)) << vortixa->standard_error();
    std::vector<std::string> labels;
    for (const auto& item : tray_items(*vortixa))
        labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Open", "Pause Gestures", "Settings", "Quit"}));
    // A symbolic icon, which the panel draws in its own colours, found in the folder the item names.
    EXPECT_EQ(tray_property(*vortixa, "IconName"), "(<'vortixa-tray-symbolic'>,)\n");
    EXPECT_EQ(tray_property(*vortixa, "IconAccessibleDesc"), "(<'Vortixa: gestures on'>,)\n");
    // Takes the path out of the gdbus form: (<'/tmp/icons'>,) gives /tmp/icons.
    static const std::regex theme_path(R"(\(<'([^']*)'>,\))");
    std::smatch folder;
    const std::string theme = tray_property(*vortixa, "IconThemePath");
    ASSERT_TRUE(std::regex_search(theme, folder, theme_path)) << theme;
    for (const char* icon : {"vortixa-tray-symbolic.png", "vortixa-tray-paused-symbolic.png"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder[1].str()) / icon)) << icon;

    click_tray_item(*vortixa, "Pause Gestures");
    // The item keeps its second place and only changes its label, so it is found by index.
    EXPECT_TRUE(run_until([&] { return tray_items(*vortixa).at(1).label == "Resume Gestures"; }, 5s, 50ms));
    // Read once, without polling: the icon must already have changed when the new label is seen.
    EXPECT_EQ(tray_property(*vortixa, "IconName"), "(<'vortixa-tray-paused-symbolic'>,)\n");
    EXPECT_EQ(tray_property(*vortixa, "IconAccessibleDesc"), "(<'Vortixa: gestures paused'>,)\n");

    click_tray_item(*vortixa, "Quit");
    const auto status = vortixa->stop(0, 15s);  // signal 0: only wait for the end
    ASSERT_TRUE(status.has_value()) << "Quit did not end the process";
    // WIFEXITED comes first because the exit code means something only if no signal ended the
    // process.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
}

// A login launch makes its windows a moment after the tray's menu appears; a choice made at once is kept for them.
TEST_F(DesktopAppTest, ATrayChoiceMadeAsSoonAsTheMenuAppearsIsKept) {
    auto vortixa = start({"--autostart"});
    // Polls every 5 ms instead of using wait_for_tray with its 100 ms, so the click lands as early
    // as possible, before the windows are likely to exist.
    ASSERT_TRUE(run_until([&] { return tray_items(*vortixa).size() == 4; }, 30s, 5ms)) << vortixa->standard_error();
    click_tray_item(*vortixa, "Open");
    EXPECT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 40s, 100ms))
        << vortixa->standard_error();
}

TEST_F(DesktopAppTest, InterruptEndsCleanlyWithoutGtkOrGlibWarnings) {
    auto vortixa = start();
    // Waiting for the window makes the interrupt hit a fully started interface, whose teardown is
    // what could print warnings.
    ASSERT_TRUE(run_until([&] { return visible_settings_windows().size() == 1; }, 40s, 100ms))
        << vortixa->standard_error();
    const auto status = vortixa->stop(SIGINT, 15s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    // Read after the process has ended, so messages from its shutdown are included.
    const std::string errors = vortixa->standard_error();
    // GLib-GObject-WARNING has its own marker because it does not contain the text GLib-WARNING;
    // CRITICAL matches whichever library logged it.
    for (const char* marker : {"CRITICAL", "Gtk-WARNING", "GLib-WARNING", "GLib-GObject-WARNING", "panicked"})
        EXPECT_EQ(errors.find(marker), std::string::npos) << marker << " in:\n" << errors;
}

}  // namespace
}  // namespace vortixa::integration
