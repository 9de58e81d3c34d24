// The shipped GNOME Shell extensions themselves, both variants, run by gjs against stand-ins for what GNOME Shell
// gives them (tests/gnome_shell/harness.js), on a private bus: what reaches a listener at Vortixa's bus name, and
// what Vortixa's report service makes of it.
#include "linux/compositor_focus/focus_report_service.h"
#include "linux/compositor_focus/shell_extension.h"
#include "linux/gobject_ptr.h"

#include "unit/linux/bus_peer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vortixa::compositor_focus {
namespace {

using namespace std::chrono_literals;
using linux_backend::GObjectPtr;
using testing::BusPeer;
using testing::eventually;

/// The extension under gjs, answering one JSON line per command line (see harness.js).
class ShellStandIn {
public:
    explicit ShellStandIn(const std::string& bus_address) {
        auto launcher = GObjectPtr<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(
            static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE)));
        g_subprocess_launcher_setenv(launcher.get(), "DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), TRUE);
        g_subprocess_launcher_setenv(launcher.get(), "GI_TYPELIB_PATH", VORTIXA_SHELL_STAND_INS, TRUE);
        const std::string resource = std::string(VORTIXA_SHELL_STAND_INS) + "/stand-ins.gresource";
        linux_backend::GErrorSlot error;
        m_process = GObjectPtr<GSubprocess>::adopt(g_subprocess_launcher_spawn(
            launcher.get(), error.out(), VORTIXA_GJS, "-m", VORTIXA_SHELL_HARNESS, resource.c_str(), nullptr));
        if (!m_process) {
            ADD_FAILURE() << VORTIXA_GJS << " did not start (scripts/bootstrap.sh installs gjs): " << error.message();
            return;
        }
        m_answers =
            GObjectPtr<GDataInputStream>::adopt(g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_process.get())));
        EXPECT_EQ(read_answer(), R"({"ready":true})");
    }
    ~ShellStandIn() {
        if (!m_process)
            return;
        // The end of its input ends it.
        g_output_stream_close(g_subprocess_get_stdin_pipe(m_process.get()), nullptr, nullptr);
        g_subprocess_wait(m_process.get(), nullptr, nullptr);
    }
    ShellStandIn(const ShellStandIn&) = delete;
    ShellStandIn& operator=(const ShellStandIn&) = delete;

    std::string send(const std::string& command) {
        if (!m_process)
            return "no gjs";
        // One command a line.
        std::string line = command;
        std::replace(line.begin(), line.end(), '\n', ' ');
        line += '\n';
        g_output_stream_write_all(g_subprocess_get_stdin_pipe(m_process.get()), line.data(), line.size(), nullptr,
                                  nullptr, nullptr);
        return read_answer();
    }

private:
    std::string read_answer() {
        gchar* line = g_data_input_stream_read_line_utf8(m_answers.get(), nullptr, nullptr, nullptr);
        if (!line)
            return "(gjs ended)";
        std::string answer = line;
        g_free(line);
        return answer;
    }

    GObjectPtr<GSubprocess> m_process;
    GObjectPtr<GDataInputStream> m_answers;
};

constexpr const char* kOk = R"({"ok":true})";
constexpr const char* kIdle = R"({"handlers":0,"pointerQueries":0})";

constexpr const char* kListenerXml =
    "<node>"
    "<interface name='app.vortixa.Vortixa.WindowReports1'>"
    "<method name='ActiveWindow'><arg type='s'/><arg type='s'/><arg type='s'/></method>"
    "<method name='PointerWindow'><arg type='s'/><arg type='s'/><arg type='s'/></method>"
    "</interface>"
    "<interface name='app.vortixa.Test.Markers'><method name='Marker'><arg type='u'/></method></interface>"
    "</node>";

/// Everything that reached Vortixa's bus name, in order: "ActiveWindow entry|app id|pid", "Marker n"; a call from
/// any connection but GNOME Shell's says so.
struct Received {
    void add(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return entries;
    }
    std::size_t count() { return seen().size(); }

    std::mutex mutex;
    std::vector<std::string> entries;
    std::string shell_owner;
};

/// A listener at Vortixa's bus name that takes calls the way its report service does.
std::unique_ptr<BusPeer> listen(const std::string& address, Received& received) {
    auto listener = std::make_unique<BusPeer>(address);
    listener->serve(kReportObjectPath, kListenerXml,
                    [&received](const std::string& sender, const std::string& method, GVariant* parameters) {
                        std::string entry = method;
                        if (method == "Marker") {
                            guint32 marker = 0;
                            g_variant_get(parameters, "(u)", &marker);
                            entry += " " + std::to_string(marker);
                        } else {
                            const gchar *desktop_entry = nullptr, *app_id = nullptr, *pid = nullptr;
                            g_variant_get(parameters, "(&s&s&s)", &desktop_entry, &app_id, &pid);
                            entry += std::string(" ") + desktop_entry + "|" + app_id + "|" + pid;
                        }
                        if (sender != received.shell_owner)
                            entry += " from " + sender;
                        received.add(std::move(entry));
                        return nullptr;
                    });
    listener->own(kReportBusName);
    return listener;
}

std::string name_owner(BusPeer& peer, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        peer.connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply)
        return {};
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    std::string result = owner;
    g_variant_unref(reply);
    return result;
}

// A desktop: desktop icons (a desktop-type window) under everything; a terminal; an editor over part of it; a
// second window of the terminal's process; a game no desktop entry matches; over all of them a minimized window,
// one on the second workspace and one not showing; Vortixa's settings window; topmost, Vortixa's own overlay and a
// screen corner, which let the pointer through (the shell itself would give it to them). The shell's top panel lies
// over the windows.
constexpr const char* kWindows = R"({"windows": [
    {"id": 1, "type": "desktop", "app": "org.gnome.Nautilus.desktop", "gtkAppId": "org.gnome.Nautilus",
     "pid": 50, "rect": [0, 0, 1920, 1080], "workspace": "all"},
    {"id": 2, "app": "foot.desktop", "wmClass": "foot", "pid": 100, "rect": [0, 0, 800, 600]},
    {"id": 3, "app": "org.gnome.TextEditor.desktop", "gtkAppId": "org.gnome.TextEditor",
     "wmClass": "gnome-text-editor", "pid": 200, "rect": [400, 300, 800, 600]},
    {"id": 4, "app": "foot.desktop", "wmClass": "foot", "pid": 100, "rect": [1300, 0, 600, 400]},
    {"id": 5, "app": "window:7", "wmClass": "SomeGame", "rect": [1300, 600, 600, 400]},
    {"id": 6, "app": "org.gnome.Calculator.desktop", "gtkAppId": "org.gnome.Calculator", "pid": 400,
     "rect": [0, 0, 1920, 1080], "minimized": true},
    {"id": 7, "app": "org.gnome.Settings.desktop", "gtkAppId": "org.gnome.Settings", "pid": 300,
     "rect": [0, 0, 1920, 1080], "workspace": 1},
    {"id": 8, "app": "org.gnome.Weather.desktop", "gtkAppId": "org.gnome.Weather", "pid": 500,
     "rect": [0, 0, 1920, 1080], "hidden": true},
    {"id": 9, "app": "vortixa.desktop", "wmClass": "Vortixa", "title": "Vortixa", "pid": 600,
     "rect": [1300, 1000, 400, 80]},
    {"id": 10, "wmClass": "Vortixa", "title": "Vortixa Gesture Overlay", "overrideRedirect": true, "pid": 600,
     "rect": [0, 0, 1920, 1080], "workspace": "all"},
    {"id": 11, "wmClass": "Vortixa", "title": "Vortixa Screen Corner", "overrideRedirect": true, "pid": 600,
     "rect": [0, 1056, 24, 24], "workspace": "all"}
  ]})";
constexpr const char* kTopPanel = R"({"chrome": [[0, 0, 1920, 32]]})";

constexpr const char* kEditor = "org.gnome.TextEditor.desktop|org.gnome.TextEditor|200";
constexpr const char* kTerminal = "foot.desktop|foot|100";
constexpr const char* kNoWindow = "||";

struct Variant {
    const char* uuid;
    const char* format;
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.uuid; }

std::string load_command(const Variant& variant) {
    return std::string(R"({"load": ")") + VORTIXA_SHELL_EXTENSIONS + "/" + variant.uuid + R"(", "format": ")" +
           variant.format + R"("})";
}

class ShellExtensionScriptTest : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(m_bus);
        m_address = g_test_dbus_get_bus_address(m_bus);
    }
    void TearDown() override {
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
    }

    GTestDBus* m_bus = nullptr;
    std::string m_address;
};

// Both variants go through the same steps and must send exactly the same.
TEST_P(ShellExtensionScriptTest, ReportsTheFocusedWindowAndTheOneUnderThePointerWhenTheyChange) {
    ShellStandIn shell(m_address);
    Received received;
    {
        BusPeer observer(m_address);
        received.shell_owner = name_owner(observer, "org.gnome.Shell");
    }
    ASSERT_FALSE(received.shell_owner.empty());
    ASSERT_EQ(shell.send(kWindows), kOk);
    ASSERT_EQ(shell.send(kTopPanel), kOk);
    ASSERT_EQ(shell.send(R"({"focus": 3})"), kOk);
    ASSERT_EQ(shell.send(R"({"pointer": [100, 100]})"), kOk);
    ASSERT_EQ(shell.send(load_command(GetParam())), kOk);
    ASSERT_EQ(shell.send(R"({"enable": true})"), kOk);
    // Vortixa is not on the bus: nothing runs.
    EXPECT_EQ(shell.send(R"({"quiet": true})"), kIdle);

    // Vortixa appears: the focused window and the one under the pointer at once.
    auto listener = listen(m_address, received);
    ASSERT_TRUE(eventually([&] { return received.count() >= 2; }));
    std::vector<std::string> expected{std::string("ActiveWindow ") + kEditor,
                                      std::string("PointerWindow ") + kTerminal};

    const std::string windows_again = std::string(kWindows).insert(1, R"("marker": 15, )");
    const struct {
        const char* command;
        std::vector<std::string> reports;
    } steps[] = {
        // The topmost window that would take a click there, not a minimized, hidden or other workspace's one over
        // it, nor Vortixa's own windows, which let clicks through.
        {R"({"pointer": [500, 400], "marker": 1})", {std::string("PointerWindow ") + kEditor}},
        {R"({"pointer": [510, 410], "marker": 2})", {}},
        {R"({"pointer": [100, 100], "marker": 3})", {std::string("PointerWindow ") + kTerminal}},
        // Another window of the same process is another window.
        {R"({"pointer": [1400, 100], "marker": 4})", {std::string("PointerWindow ") + kTerminal}},
        // No desktop entry: the class and no process id; the desktop counts as no window.
        {R"({"pointer": [1400, 700], "marker": 5})", {"PointerWindow |SomeGame|0"}},
        {R"({"pointer": [1000, 900], "marker": 6})", {std::string("PointerWindow ") + kNoWindow}},
        {R"({"workspace": 1, "marker": 7})", {"PointerWindow org.gnome.Settings.desktop|org.gnome.Settings|300"}},
        {R"({"workspace": 0, "marker": 8})", {std::string("PointerWindow ") + kNoWindow}},
        {R"({"pointer": [500, 400], "marker": 9})", {std::string("PointerWindow ") + kEditor}},
        // A screen corner over the desktop.
        {R"({"pointer": [10, 1070], "marker": 10})", {std::string("PointerWindow ") + kNoWindow}},
        {R"({"pointer": [500, 400], "marker": 11})", {std::string("PointerWindow ") + kEditor}},
        // The shell's panel over the terminal is no window; just below it is the terminal.
        {R"({"pointer": [600, 10], "marker": 12})", {std::string("PointerWindow ") + kNoWindow}},
        {R"({"pointer": [600, 40], "marker": 13})", {std::string("PointerWindow ") + kTerminal}},
        // Vortixa's settings window takes clicks like any other.
        {R"({"pointer": [1400, 1030], "marker": 14})", {"PointerWindow vortixa.desktop|Vortixa|600"}},
        // Vortixa maps its overlay and corner again (a stroke): new windows, let through as well; the window under
        // the pointer is a new one too.
        {windows_again.c_str(), {"PointerWindow vortixa.desktop|Vortixa|600"}},
        {R"({"pointer": [500, 400], "marker": 16})", {std::string("PointerWindow ") + kEditor}},
        {R"({"pointer": [10, 1070], "marker": 17})", {std::string("PointerWindow ") + kNoWindow}},
        {R"({"focus": 2, "marker": 18})", {std::string("ActiveWindow ") + kTerminal}},
        {R"({"focus": 2, "marker": 19})", {}},
        // The active window is told by what it is, not which one.
        {R"({"focus": 4, "marker": 20})", {}},
        {R"({"focus": 5, "marker": 21})", {"ActiveWindow |SomeGame|0"}},
        {R"({"focus": null, "marker": 22})", {std::string("ActiveWindow ") + kNoWindow}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_EQ(shell.send(step.command), kOk);
        expected.insert(expected.end(), step.reports.begin(), step.reports.end());
        expected.push_back("Marker " + std::to_string(&step - steps + 1));
        ASSERT_TRUE(eventually([&] { return received.count() >= expected.size(); }));
        ASSERT_EQ(received.seen(), expected);
    }

    // Vortixa goes away: the extension stops looking, and tells a new Vortixa everything again.
    listener.reset();
    ASSERT_EQ(shell.send(R"({"stopped": true})"), kOk);
    EXPECT_EQ(shell.send(R"({"quiet": true})"), kIdle);
    ASSERT_EQ(shell.send(R"({"focus": 3})"), kOk);
    listener = listen(m_address, received);
    expected.insert(expected.end(),
                    {std::string("ActiveWindow ") + kEditor, std::string("PointerWindow ") + kNoWindow});
    ASSERT_TRUE(eventually([&] { return received.count() >= expected.size(); }));

    // Disabled: nothing is watched, nothing sent.
    ASSERT_EQ(shell.send(R"({"disable": true})"), kOk);
    EXPECT_EQ(shell.send(R"({"quiet": true})"), kIdle);
    ASSERT_EQ(shell.send(R"({"pointer": [100, 100]})"), kOk);
    ASSERT_EQ(shell.send(R"({"focus": 2, "marker": 23})"), kOk);
    expected.push_back("Marker 23");
    ASSERT_TRUE(eventually([&] { return received.count() >= expected.size(); }));
    EXPECT_EQ(received.seen(), expected);
}

// Vortixa's own service takes the extension's reports: they come from GNOME Shell's connection.
TEST_P(ShellExtensionScriptTest, VortixasReportServiceTakesTheReports) {
    ShellStandIn shell(m_address);
    ASSERT_EQ(shell.send(kWindows), kOk);
    ASSERT_EQ(shell.send(R"({"focus": 3})"), kOk);
    ASSERT_EQ(shell.send(R"({"pointer": [100, 100]})"), kOk);
    ASSERT_EQ(shell.send(load_command(GetParam())), kOk);
    ASSERT_EQ(shell.send(R"({"enable": true})"), kOk);

    const std::vector<platform::DesktopEntrySummary> entries{
        {"/usr/share/applications/foot.desktop", "foot.desktop", "", ""},
        {"/usr/share/applications/org.gnome.TextEditor.desktop", "org.gnome.TextEditor.desktop", "", ""},
    };
    auto focus = std::make_shared<CompositorApplicationFocus>(nullptr);
    FocusReportService service(
        focus, [&] { return entries; }, shell_extension_report_peer(), m_address);
    ASSERT_TRUE(service.wait_until_ready(5s));
    ASSERT_TRUE(eventually([&] {
        return focus->frontmost().desktop_entry == "/usr/share/applications/org.gnome.TextEditor.desktop" &&
               focus->window_application(0) ==
                   platform::WindowApplication{"/usr/share/applications/foot.desktop", false};
    }));
    EXPECT_EQ(focus->source(), FocusSource::ShellExtension);
    ASSERT_EQ(shell.send(R"({"focus": 2})"), kOk);
    EXPECT_TRUE(eventually([&] { return focus->frontmost().desktop_entry == "/usr/share/applications/foot.desktop"; }));
}

// While Vortixa draws a stroke it asks the extension where GNOME Shell puts the pointer; nobody else may.
TEST_P(ShellExtensionScriptTest, ReadsThePointerForVortixaWhileItAsks) {
    ShellStandIn shell(m_address);
    ASSERT_EQ(shell.send(R"({"windows": [{"id": 1, "app": "foot.desktop", "wmClass": "foot", "pid": 100,
                                          "rect": [0, 0, 1920, 1080]}]})"),
              kOk);
    ASSERT_EQ(shell.send(R"({"pointer": [100, 100]})"), kOk);
    ASSERT_EQ(shell.send(load_command(GetParam())), kOk);
    ASSERT_EQ(shell.send(R"({"enable": true})"), kOk);
    auto focus = std::make_shared<CompositorApplicationFocus>(nullptr);
    auto service = std::make_unique<FocusReportService>(
        focus, [] { return std::vector<platform::DesktopEntrySummary>{}; }, shell_extension_report_peer(), m_address);
    ASSERT_TRUE(service->wait_until_ready(5s));
    ASSERT_TRUE(eventually([&] { return focus->source() == FocusSource::ShellExtension; }));

    // Another program on the bus is refused.
    {
        BusPeer outsider(m_address);
        linux_backend::GErrorSlot error;
        GVariant* reply =
            g_dbus_connection_call_sync(outsider.connection(), "org.gnome.Shell", kPointerObjectPath, kPointerInterface,
                                        "Start", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out());
        EXPECT_EQ(reply, nullptr);
        EXPECT_NE(std::string(error.message()).find("AccessDenied"), std::string::npos) << error.message();
        EXPECT_EQ(shell.send(R"({"reading": true})"), R"({"reading":false})");
    }

    struct Reading {
        Point at;
        std::uint32_t time;
    };
    std::mutex mutex;
    std::vector<Reading> readings;
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return readings.size();
    };
    service->read_pointer([&](Point at, std::uint32_t time) {
        std::lock_guard lock(mutex);
        readings.push_back({at, time});
    });
    ASSERT_TRUE(eventually([&] { return count() >= 1; }));
    ASSERT_EQ(shell.send(R"({"pointer": [300, 200]})"), kOk);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return readings.back().at == Point{300, 200};
    }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(readings.front().at, (Point{100, 100}));
        // Each reading comes once, in Wayland's clock.
        EXPECT_EQ(readings.size(), 2u);
        const auto now = static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
        EXPECT_LE(now - readings.back().time, 5000u);
        EXPECT_LE(readings.front().time, readings.back().time);
    }

    // Stopped: the extension no longer reads the pointer, so nothing more can come.
    service->stop_reading_pointer();
    ASSERT_TRUE(eventually([&] { return shell.send(R"({"reading": true})") == R"({"reading":false})"; }));

    // Vortixa leaves the bus in the middle of a stroke: the readings end with it.
    service->read_pointer([](Point, std::uint32_t) {});
    ASSERT_TRUE(eventually([&] { return shell.send(R"({"reading": true})") == R"({"reading":true})"; }));
    service.reset();
    EXPECT_TRUE(eventually([&] { return shell.send(R"({"reading": true})") == R"({"reading":false})"; }));
}

INSTANTIATE_TEST_SUITE_P(Variants, ShellExtensionScriptTest,
                         ::testing::Values(Variant{kModuleShellExtensionUuid, "module"},
                                           Variant{kShellExtensionUuid, "script"}),
                         [](const auto& variant) { return std::string(variant.param.format); });

}  // namespace
}  // namespace vortixa::compositor_focus
