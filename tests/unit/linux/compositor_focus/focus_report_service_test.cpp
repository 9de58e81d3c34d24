#include "linux/compositor_focus/focus_report_service.h"
#include "linux/compositor_focus/kwin_script.h"
#include "linux/compositor_focus/shell_extension.h"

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

// Waits for something another thread does; fails the test when it does not happen.
bool eventually(const std::function<bool()>& happened, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!happened()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

/// One connection to the private bus whose registered objects answer on a thread of its own, as another program
/// on the session bus would (KWin, GNOME Shell, an intruder).
class BusPeer {
public:
    explicit BusPeer(const std::string& address) : m_context(g_main_context_new()) {
        m_loop = g_main_loop_new(m_context, FALSE);
        GError* error = nullptr;
        m_connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        EXPECT_NE(m_connection, nullptr) << (error ? error->message : "");
        if (error)
            g_error_free(error);
        m_thread = std::thread([this] {
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
    }
    ~BusPeer() {
        close();
        g_main_context_invoke(
            m_context,
            +[](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    /// Takes `name` on the bus (answers once the bus has given it).
    void own(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name, 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        ASSERT_EQ(result, 1u) << "primary owner of " << name;
    }

    /// Answers every method of the interfaces in `xml` at `path` with `handler`'s reply (null: an empty one).
    using Handler = std::function<GVariant*(const std::string& method, GVariant* parameters)>;
    void serve(const char* path, const char* xml, Handler handler) {
        auto node = g_dbus_node_info_new_for_xml(xml, nullptr);
        ASSERT_NE(node, nullptr);
        m_handlers.push_back(std::make_unique<Handler>(std::move(handler)));
        // Registered on the peer's own thread, whose main context then dispatches the calls.
        on_peer_thread([&] {
            for (int i = 0; node->interfaces[i]; ++i) {
                const guint id = g_dbus_connection_register_object(m_connection, path, node->interfaces[i], &kVTable,
                                                                   m_handlers.back().get(), nullptr, nullptr);
                EXPECT_NE(id, 0u);
            }
        });
        g_dbus_node_info_unref(node);
    }

    /// Calls a report method on the service; answers the error's D-Bus name, empty on success.
    std::string report(const char* method, const char* entry, const char* app_id, const std::string& pid) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(m_connection, kReportBusName, kReportObjectPath, kReportInterface,
                                                      method, g_variant_new("(sss)", entry, app_id, pid.c_str()),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (reply) {
            g_variant_unref(reply);
            return {};
        }
        gchar* remote = g_dbus_error_get_remote_error(error);
        std::string name = remote ? remote : error->message;
        g_free(remote);
        g_error_free(error);
        return name;
    }

    void close() {
        if (!m_connection)
            return;
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
        m_connection = nullptr;
    }

private:
    void on_peer_thread(const std::function<void()>& job) {
        std::promise<void> done;
        struct Call {
            const std::function<void()>* job;
            std::promise<void>* done;
        } call{&job, &done};
        g_main_context_invoke(
            m_context,
            +[](gpointer data) -> gboolean {
                auto* running = static_cast<Call*>(data);
                (*running->job)();
                running->done->set_value();
                return G_SOURCE_REMOVE;
            },
            &call);
        done.get_future().wait();
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        GVariant* reply = (*static_cast<Handler*>(data))(method, parameters);
        g_dbus_method_invocation_return_value(invocation, reply);
    }
    static constexpr GDBusInterfaceVTable kVTable{on_call, nullptr, nullptr, {}};

    GMainContext* m_context;
    GMainLoop* m_loop;
    GDBusConnection* m_connection = nullptr;
    std::vector<std::unique_ptr<Handler>> m_handlers;
    std::thread m_thread;
};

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
        auto scripting = [this](const std::string& method, GVariant* parameters) -> GVariant* {
            std::lock_guard lock(mutex);
            calls.push_back(method);
            if (method == "loadScript") {
                const gchar* file = nullptr;
                const gchar* name = nullptr;
                g_variant_get(parameters, "(&s&s)", &file, &name);
                plugin = name;
                std::ifstream in(file);
                std::stringstream text;
                text << in.rdbuf();
                script = text.str();
                return g_variant_new("(i)", 0);
            }
            if (method == "unloadScript")
                return g_variant_new("(b)", TRUE);
            return nullptr;
        };
        peer.serve("/Scripting", kKWinScriptingXml, scripting);
        peer.serve("/Scripting/Script0", kKWinScriptXml, [this](const std::string& method, GVariant*) -> GVariant* {
            std::lock_guard lock(mutex);
            calls.push_back("Script0." + method);
            return nullptr;
        });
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
    auto kwin = std::make_unique<FakeKWin>(m_address);
    {
        FocusReportService service(
            focus, [] { return kEntries; }, kwin_report_peer(m_folder.string()), m_address);
        ASSERT_TRUE(service.wait_until_ready(5s));

        // KWin is there: an earlier run's copy is unloaded, the script loaded from the runtime folder and run.
        ASSERT_TRUE(eventually([&] { return kwin->seen().size() >= 3; })) << kwin->seen().size();
        EXPECT_EQ(kwin->seen(), (std::vector<std::string>{"unloadScript", "loadScript", "Script0.run"}));
        EXPECT_EQ(kwin->plugin, kKWinScriptName);
        EXPECT_NE(kwin->script.find(kReportBusName), std::string::npos);
        EXPECT_NE(kwin->script.find("\"ActiveWindow\""), std::string::npos);
        EXPECT_NE(kwin->script.find("\"PointerWindow\""), std::string::npos);
        EXPECT_EQ(focus->source(), std::nullopt) << "the source reports from its first report on";

        // What the script sends: the active window, the one under the pointer (one of ours), then the desktop.
        EXPECT_EQ(kwin->peer.report("ActiveWindow", "", "foot", "0"), "");
        EXPECT_EQ(focus->source(), FocusSource::KWinScript);
        EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/foot.desktop");
        EXPECT_EQ(kwin->peer.report("PointerWindow", "org.kde.dolphin", "dolphin", std::to_string(::getpid())), "");
        EXPECT_EQ(focus->window_application(0),
                  (platform::WindowApplication{"/usr/share/applications/org.kde.dolphin.desktop", true}));
        EXPECT_EQ(kwin->peer.report("PointerWindow", "", "", ""), "");
        EXPECT_EQ(focus->window_application(0), platform::WindowApplication{});

        // Any other program on the bus is refused and changes nothing.
        BusPeer intruder(m_address);
        EXPECT_EQ(intruder.report("ActiveWindow", "org.kde.dolphin", "dolphin", "0"),
                  "org.freedesktop.DBus.Error.AccessDenied");
        EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/foot.desktop");

        // KWin goes away (a crash, the session's end): nothing reports any more.
        kwin.reset();
        ASSERT_TRUE(eventually([&] { return !focus->source(); }));
        EXPECT_EQ(focus->frontmost().knowledge, platform::FrontmostApplication::Knowledge::Unknown);
    }
}

TEST_F(FocusReportServiceTest, UnloadsTheScriptAtTheEnd) {
    auto focus = std::make_shared<CompositorApplicationFocus>(nullptr);
    FakeKWin kwin(m_address);
    {
        FocusReportService service(
            focus, [] { return kEntries; }, kwin_report_peer(m_folder.string()), m_address);
        ASSERT_TRUE(eventually([&] { return kwin.seen().size() >= 3; }));
        EXPECT_TRUE(std::filesystem::exists(m_folder / (std::string(kKWinScriptName) + ".js")));
    }
    EXPECT_EQ(kwin.seen().back(), "unloadScript");
    EXPECT_FALSE(std::filesystem::exists(m_folder / (std::string(kKWinScriptName) + ".js")));
}

TEST_F(FocusReportServiceTest, TakesTheShellExtensionsReportsFromGnomeShellOnly) {
    auto focus = std::make_shared<CompositorApplicationFocus>(nullptr);
    BusPeer shell(m_address);
    shell.own("org.gnome.Shell");
    FocusReportService service(
        focus, [] { return kEntries; }, shell_extension_report_peer(), m_address);
    ASSERT_TRUE(service.wait_until_ready(5s));
    // GNOME Shell names the desktop entry itself, with ".desktop".
    EXPECT_EQ(shell.report("ActiveWindow", "org.kde.dolphin.desktop", "org.kde.dolphin", "4242"), "");
    EXPECT_EQ(focus->source(), FocusSource::ShellExtension);
    EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/org.kde.dolphin.desktop");
    BusPeer kwin_pretender(m_address);
    kwin_pretender.own("org.kde.KWin");
    EXPECT_EQ(kwin_pretender.report("ActiveWindow", "", "foot", "0"), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(focus->frontmost().desktop_entry, "/usr/share/applications/org.kde.dolphin.desktop");
}

}  // namespace
}  // namespace vortixa::compositor_focus
