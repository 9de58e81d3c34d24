#include "linux/compositor_focus/focus_report_service.h"
#include "linux/compositor_focus/kwin_script.h"
#include "linux/compositor_focus/shell_extension.h"

#include "unit/linux/bus_peer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace vortixa::compositor_focus {
namespace {

using namespace std::chrono_literals;
using testing::BusPeer;
using testing::eventually;

// A call as the KWin script or the GNOME Shell extension makes it; answers the error's D-Bus name, empty on success.
std::string report(BusPeer& peer, const char* method, const char* entry, const char* app_id, const std::string& pid) {
    // The process id travels as text because all three arguments of the signature are strings.
    return peer.call(kReportBusName, kReportObjectPath, kReportInterface, method,
                     g_variant_new("(sss)", entry, app_id, pid.c_str()));
}

// GDBus checks incoming calls against this description, so the argument types have to match what
// the service sends.
constexpr const char* kKWinScriptingXml =
    "<node><interface name='org.kde.kwin.Scripting'>"
    "<method name='loadScript'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='i' direction='out'/></method>"
    "<method name='unloadScript'><arg type='s' direction='in'/><arg type='b' direction='out'/></method>"
    "<method name='start'/>"
    "</interface></node>";
constexpr const char* kKWinScriptXml =
    "<node><interface name='org.kde.kwin.Script'><method name='run'/></interface></node>";

const std::vector<platform::DesktopEntrySummary> kEntries{
    {"/usr/share/applications/foot.desktop", "foot.desktop", "", ""},
    {"/usr/share/applications/org.kde.dolphin.desktop", "org.kde.dolphin.desktop", "", ""},
};

// Gives each test a bus daemon of its own, whose address is handed to the peers and the service
// explicitly, and a script folder named after the process id, so that test processes running side
// by side don't share one.
class FocusReportServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(m_bus);
        m_address = g_test_dbus_get_bus_address(m_bus);
        m_folder = std::filesystem::temp_directory_path() / ("vortixa-kwin-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
        std::filesystem::remove_all(m_folder);
    }

    GTestDBus* m_bus = nullptr;
    std::string m_address;
    std::filesystem::path m_folder;
};

/// A KWin as far as the script's loading goes: it loads the file it is given and runs it when asked.
struct FakeKWin {
    explicit FakeKWin(const std::string& address) : peer(address) {
        auto scripting = [this](const std::string&, const std::string& method, GVariant* parameters) -> GVariant* {
            // Handlers run on the peer's thread while the test reads the calls from its own, hence
            // the lock here and in seen().
            std::lock_guard lock(mutex);
            calls.push_back(method);
            if (method == "loadScript") {
                const gchar* file = nullptr;
                const gchar* name = nullptr;
                // With "&s" the strings still belong to the parameters, which is why name and file
                // content are copied into members before returning.
                g_variant_get(parameters, "(&s&s)", &file, &name);
                plugin = name;
                std::ifstream in(file);
                std::stringstream text;
                text << in.rdbuf();
                script = text.str();
                // The id returned here is the number in the object path: 0 leads the service to
                // /Scripting/Script0, served below.
                return g_variant_new("(i)", 0);
            }
            if (method == "unloadScript")
                return g_variant_new("(b)", TRUE);
            return nullptr;
        };
        peer.serve("/Scripting", kKWinScriptingXml, scripting);
        peer.serve("/Scripting/Script0", kKWinScriptXml,
                   [this](const std::string&, const std::string& method, GVariant*) -> GVariant* {
                       std::lock_guard lock(mutex);
                       calls.push_back("Script0." + method);
                       return nullptr;
                   });
        // Taken last, so that whoever sees the name appear finds both objects already answering.
        peer.own("org.kde.KWin");
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }

    BusPeer peer;
    std::mutex mutex;
    std::vector<std::string> calls;
    std::string plugin;
    std::string script;
};

TEST_F(FocusReportServiceTest, LoadsTheKWinScriptAndTakesReportsOnlyFromKWin) {
    auto focus = std::make_shared<CompositorApplicationFocus>(nullptr);
    // Held by pointer so the test can make KWin vanish while the service is still running.
    auto kwin = std::make_unique<FakeKWin>(m_address);
    {
        FocusReportService service(
            focus, [] { return kEntries; }, kwin_report_peer(m_folder.string()), m_address);
        ASSERT_TRUE(service.wait_until_ready(5s));

        // KWin is there: an earlier run's copy is unloaded, the script loaded from the runtime folder and run.
        ASSERT_TRUE(eventually([&] { return kwin->seen().size() >= 3; })) << kwin->seen().size();
        EXPECT_EQ(kwin->seen(), (std::vector<std::string>{"unloadScript", "loadScript", "Script0.run"}));
        // The plugin name and script text were stored during loadScript, before Script0.run was
        // recorded, so after three seen calls they are complete and no longer change.
        EXPECT_EQ(kwin->plugin, kKWinScriptName);
        EXPECT_NE(kwin->script.find(kReportBusName), std::string::npos);
        EXPECT_NE(kwin->script.find("\"ActiveWindow\""), std::string::npos);
        EXPECT_NE(kwin->script.find("\"PointerWindow\""), std::string::npos);
        EXPECT_EQ(focus->source(), std::nullopt) << "the source reports from its first report on";

        // What the script sends: the active window, the one under the pointer (one of ours), then the desktop.
        EXPECT_EQ(report(kwin->peer, "ActiveWindow", "", "foot", "0"), "");
        EXPECT_EQ(focus->source(), FocusSource::KWinScript);
        EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/foot.desktop");
        // Sending the test's own process id is what turns the second field of the expected answer
        // to true; the entry name comes without ".desktop" and still resolves.
        EXPECT_EQ(report(kwin->peer, "PointerWindow", "org.kde.dolphin", "dolphin", std::to_string(::getpid())), "");
        EXPECT_EQ(focus->window_application(0),
                  (platform::WindowApplication{"/usr/share/applications/org.kde.dolphin.desktop", true}));
        EXPECT_EQ(report(kwin->peer, "PointerWindow", "", "", ""), "");
        EXPECT_EQ(focus->window_application(0), platform::WindowApplication{});

        // Any other program on the bus is refused and changes nothing.
        BusPeer intruder(m_address);
        EXPECT_EQ(report(intruder, "ActiveWindow", "org.kde.dolphin", "dolphin", "0"),
                  "org.freedesktop.DBus.Error.AccessDenied");
        EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/foot.desktop");

        // KWin goes away (a crash, the session's end): nothing reports any more.
        kwin.reset();
        ASSERT_TRUE(eventually([&] { return !focus->source(); }));
        // The focus object was made without a fallback, so with no source left the answer is
        // Unknown.
        EXPECT_EQ(focus->frontmost().knowledge, platform::FrontmostApplication::Knowledge::Unknown);
    }
}

TEST_F(FocusReportServiceTest, UnloadsTheScriptAtTheEnd) {
    auto focus = std::make_shared<CompositorApplicationFocus>(nullptr);
    FakeKWin kwin(m_address);
    {
        FocusReportService service(
            focus, [] { return kEntries; }, kwin_report_peer(m_folder.string()), m_address);
        // Waits for the whole load sequence, so the service's destructor at the end of this block
        // has a running script to unload.
        ASSERT_TRUE(eventually([&] { return kwin.seen().size() >= 3; }));
        EXPECT_TRUE(std::filesystem::exists(m_folder / (std::string(kKWinScriptName) + ".js")));
    }
    // The last call is what counts, because the list already starts with an unloadScript from
    // startup: unloadScript, loadScript, Script0.run, then this one.
    EXPECT_EQ(kwin.seen().back(), "unloadScript");
    EXPECT_FALSE(std::filesystem::exists(m_folder / (std::string(kKWinScriptName) + ".js")));
}

TEST_F(FocusReportServiceTest, TakesTheShellExtensionsReportsFromGnomeShellOnly) {
    auto focus = std::make_shared<CompositorApplicationFocus>(nullptr);
    BusPeer shell(m_address);
    // No objects are served here: for this peer the test needs just a connection that owns the
    // name and sends reports.
    shell.own("org.gnome.Shell");
    FocusReportService service(
        focus, [] { return kEntries; }, shell_extension_report_peer(), m_address);
    ASSERT_TRUE(service.wait_until_ready(5s));
    // GNOME Shell names the desktop entry itself, with ".desktop".
    EXPECT_EQ(report(shell, "ActiveWindow", "org.kde.dolphin.desktop", "org.kde.dolphin", "4242"), "");
    EXPECT_EQ(focus->source(), FocusSource::ShellExtension);
    EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/org.kde.dolphin.desktop");
    BusPeer kwin_pretender(m_address);
    // Owning KWin's name doesn't help, because this service was set up with the GNOME Shell peer;
    // the refused report also leaves the earlier answer in place.
    kwin_pretender.own("org.kde.KWin");
    EXPECT_EQ(report(kwin_pretender, "ActiveWindow", "", "foot", "0"), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/org.kde.dolphin.desktop");
}

}  // namespace
}  // namespace vortixa::compositor_focus
