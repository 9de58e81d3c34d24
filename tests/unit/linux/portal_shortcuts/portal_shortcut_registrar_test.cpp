/*
 * Runs PortalShortcutRegistrar against a fake GlobalShortcuts portal on a private D-Bus daemon.
 * Registering a shortcut opens a session; the call's reply only names a request, and the outcome
 * follows as a Response signal, which the tests send themselves with respond(). After that the
 * registrar asks for the binding, unless the session's answer already lists it, and Activated
 * signals then count as presses. Signals reach the registrar only while the default main context
 * runs, so the waits pump it.
 */
#include "linux/portal_shortcuts/portal_shortcut_registrar.h"
#include "unit/linux/bus_peer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace vortixa::portal_shortcuts {
namespace {

using testing::BusPeer;
using testing::eventually;
using testing::pump_default_context;

// Only what the registrar calls or reads. Both methods take their options as the last argument,
// which the handler below relies on. The signals need no entry, as they are emitted directly.
constexpr const char* kPortalXml =
    "<node><interface name='org.freedesktop.portal.GlobalShortcuts'>"
    "<method name='CreateSession'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='BindShortcuts'><arg type='o' direction='in'/><arg type='a(sa{sv})' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

// Turns a unique bus name into the form used inside the portal's object paths: ":1.42" becomes
// "1_42".
std::string object_part(std::string sender) {
    sender.erase(0, 1);
    for (auto& c : sender)
        if (c == '.')
            c = '_';
    return sender;
}

// Gives the first shortcut as its id, a space and its preferred trigger, such as "tool-shortcut
// CTRL+SHIFT+space". The array must hold at least one entry; without a trigger the text ends after
// the space.
std::string first_trigger(GVariant* shortcuts) {
    const gchar* id = nullptr;
    GVariant* shortcut_options = nullptr;
    g_variant_get_child(shortcuts, 0, "(&s@a{sv})", &id, &shortcut_options);
    const gchar* trigger = "";
    g_variant_lookup(shortcut_options, "preferred_trigger", "&s", &trigger);
    // Copied before the options are released, since trigger points into them.
    std::string bound = std::string(id) + " " + trigger;
    g_variant_unref(shortcut_options);
    return bound;
}

/// The desktop portal's GlobalShortcuts as far as a client sees it: each request answers with its request object
/// and then a Response signal on it. `binds_with_session`: a desktop of the interface's first version (KDE 5.27),
/// which binds the shortcuts given with the session and lists them in its answer; else they are bound when asked,
/// and `accept` false answers that with "the user said no".
struct FakePortal {
    explicit FakePortal(const std::string& address, bool first_version = false)
        : binds_with_session(first_version), peer(address) {
        peer.serve(
            "/org/freedesktop/portal/desktop", kPortalXml,
            [this](const std::string& sender, const std::string& method, GVariant* parameters) -> GVariant* {
                std::lock_guard lock(mutex);
                const std::string base = "/org/freedesktop/portal/desktop/";
                // The last argument: index 0 of CreateSession's one, index 3 of BindShortcuts'
                // four.
                GVariant* options = g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
                const gchar* token = "";
                g_variant_lookup(options, "handle_token", "&s", &token);
                // The path follows from the caller's name and its own token, so a client can
                // listen for the Response before it makes the call.
                const std::string request = base + "request/" + object_part(sender) + "/" + token;
                GVariantBuilder results;
                g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
                guint32 response = 0;
                if (method == "CreateSession") {
                    const gchar* session_token = "";
                    g_variant_lookup(options, "session_handle_token", "&s", &session_token);
                    const std::string session = base + "session/" + object_part(sender) + "/" + session_token;
                    // Every opened session is added, even one whose path is already here, so the
                    // size counts CreateSession calls.
                    sessions.push_back(session);
                    g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
                    GVariant* given = g_variant_lookup_value(options, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
                    if (given && binds_with_session) {
                        // Bound at once, without a BindShortcuts call, so bind_calls stays at 0
                        // for such a desktop.
                        bound[session] = first_trigger(given);
                        g_variant_builder_add(&results, "{sv}", "shortcuts", given);
                    } else if (given) {
                        g_variant_unref(given);
                    }
                } else {
                    // Counts the question itself, whatever the answer will be.
                    ++bind_calls;
                    const gchar* session = nullptr;
                    GVariant* shortcuts = nullptr;
                    // The null pointers skip the parent window and the options. The session's path
                    // is borrowed from the parameters, while shortcuts is a reference of our own,
                    // released below.
                    g_variant_get(parameters, "(&o@a(sa{sv})&s@a{sv})", &session, &shortcuts, nullptr, nullptr);
                    if (accept)
                        bound[session] = first_trigger(shortcuts);
                    g_variant_unref(shortcuts);
                    // In a Response, 0 means success and 1 that the user cancelled.
                    response = accept ? 0 : 1;
                }
                g_variant_unref(options);
                // The answer first, then the request's response, as the portal does.
                answers.push_back({sender, request, response, g_variant_ref_sink(g_variant_builder_end(&results))});
                // The caller learns only the request's path now. The outcome waits in answers
                // until respond(), so a test can look at the time in between.
                return g_variant_new("(o)", request.c_str());
            },
            [](const std::string&) -> GVariant* { return g_variant_new_uint32(1); });
        // The name is taken last: whoever sees it on the bus finds the object already served.
        peer.own("org.freedesktop.portal.Desktop");
    }
    // Releases the results of answers that were never sent; respond() takes the ones it sends out
    // of the list.
    ~FakePortal() {
        for (auto& answer : answers)
            g_variant_unref(answer.results);
    }

    /// Sends the Response signals of the requests answered so far.
    void respond() {
        // The waiting answers are swapped out under the lock and sent after it is released, so the
        // lock is not held while emitting and no answer goes out twice.
        std::vector<Answer> pending;
        {
            std::lock_guard lock(mutex);
            pending.swap(answers);
        }
        for (auto& answer : pending) {
            peer.emit(answer.sender, answer.request, "org.freedesktop.portal.Request", "Response",
                      g_variant_new("(u@a{sv})", answer.response, answer.results));
            // The signal's tuple took a reference of its own, so the one held by the answer is
            // released here.
            g_variant_unref(answer.results);
        }
    }
    void activate(const std::string& destination, const std::string& session, const char* id) {
        // The timestamp must be passed as a 64-bit value, because the "t" in the format reads that
        // width from the variable arguments.
        peer.emit(destination, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts", "Activated",
                  g_variant_new("(ost@a{sv})", session.c_str(), id, guint64{0},
                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
    }
    // Requests whose Response is still to be sent. It falls back to 0 after respond(), so the
    // tests wait for 1 before each step.
    std::size_t answered() {
        std::lock_guard lock(mutex);
        return answers.size();
    }
    std::map<std::string, std::string> bindings() {
        std::lock_guard lock(mutex);
        return bound;
    }
    int binds_asked() {
        std::lock_guard lock(mutex);
        return bind_calls;
    }

    struct Answer {
        std::string sender;
        std::string request;
        guint32 response;
        // An owned reference, released by respond() or by the destructor.
        GVariant* results;
    };
    const bool binds_with_session;
    BusPeer peer;
    std::mutex mutex;
    std::vector<Answer> answers;
    std::vector<std::string> sessions;
    // By session path. A session opened again under the same path replaces its entry, so the size
    // counts different sessions.
    std::map<std::string, std::string> bound;
    int bind_calls = 0;
    // Read only for BindShortcuts; opening a session succeeds either way.
    bool accept = true;
};

class PortalShortcutRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A daemon of the test's own, so neither the user's session bus nor a real portal on it is
        // involved.
        m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(m_bus);
        m_address = g_test_dbus_get_bus_address(m_bus);
        GError* error = nullptr;
        // A connection to that daemon's address instead of the shared session connection. The
        // message bus flag makes it register with the daemon and get the unique name that the
        // tests send signals to.
        m_connection = g_dbus_connection_new_for_address_sync(
            m_address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_NE(m_connection, nullptr);
    }
    void TearDown() override {
        g_object_unref(m_connection);
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
    }

    /// Signals are handled in the order they come: once a sentinel sent now is, every signal before it has been.
    bool signals_handled(FakePortal& portal) {
        bool passed = false;
        const guint sentinel = g_dbus_connection_signal_subscribe(
            m_connection, nullptr, "test.Sentinel", "Passed", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
                *static_cast<bool*>(data) = true;
            },
            &passed, nullptr);
        // Sent by the same peer as the activations, which is what makes the order hold: D-Bus
        // keeps the order of messages from one sender to one receiver.
        portal.peer.emit(g_dbus_connection_get_unique_name(m_connection), "/test", "test.Sentinel", "Passed", nullptr);
        const bool handled = eventually([&] { return passed; }, std::chrono::seconds(5), pump_default_context);
        // Must come before the return, since the subscription holds the address of the local flag.
        g_dbus_connection_signal_unsubscribe(m_connection, sentinel);
        return handled;
    }

    GTestDBus* m_bus = nullptr;
    std::string m_address;
    GDBusConnection* m_connection = nullptr;
};

TEST_F(PortalShortcutRegistrarTest, OffersWhereThePortalAnswersForGlobalShortcuts) {
    // Asked before anyone owns the portal's name, so the answer must be no. Once the fake is up,
    // its version property answers.
    EXPECT_FALSE(portal_offers_global_shortcuts(m_connection, std::chrono::milliseconds(1000)));
    FakePortal portal(m_address);
    EXPECT_TRUE(portal_offers_global_shortcuts(m_connection, std::chrono::milliseconds(1000)));
}

TEST_F(PortalShortcutRegistrarTest, BindsThroughASessionAndPressesOnlyForItsOwnActivations) {
    FakePortal portal(m_address);
    const std::string us = g_dbus_connection_get_unique_name(m_connection);
    int presses = 0;
    // Declared after the portal and the counter, so it ends before the things it uses.
    PortalShortcutRegistrar registrar([&] { ++presses; }, {}, m_connection);

    // Succeeds before the portal has answered anything; the session and the binding follow step by
    // step below.
    ASSERT_TRUE(registrar.register_shortcut("Ctrl+Shift+Space"));
    ASSERT_TRUE(eventually([&] { return portal.answered() == 1; }, std::chrono::seconds(5), pump_default_context));
    portal.respond();  // the session is open: the binding is asked for
    ASSERT_TRUE(
        eventually([&] { return portal.bindings().size() == 1; }, std::chrono::seconds(5), pump_default_context));
    const std::string session = portal.sessions.at(0);
    // The portal's spelling of the shortcut: modifiers in capitals, the key by its XKB name.
    // Further down Cmd becomes LOGO and Option becomes ALT.
    EXPECT_EQ(portal.bindings().at(session), "tool-shortcut CTRL+SHIFT+space");
    portal.respond();

    // Signals are handled in the order they come: once the sentinel is, every activation before it has been.
    int sentinels = 0;
    // One subscription with a counter instead of a flag, as this test waits for a sentinel three
    // times.
    const guint sentinel = g_dbus_connection_signal_subscribe(
        m_connection, nullptr, "test.Sentinel", "Passed", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
            ++*static_cast<int*>(data);
        },
        &sentinels, nullptr);
    auto presses_once_handled = [&] {
        const int expected = sentinels + 1;
        portal.peer.emit(us, "/test", "test.Sentinel", "Passed", nullptr);
        EXPECT_TRUE(eventually([&] { return sentinels == expected; }, std::chrono::seconds(5), pump_default_context));
        return presses;
    };

    // Three activations, of which only the first has both our session and our id, so the count
    // becomes 1 and not 3.
    portal.activate(us, session, "tool-shortcut");
    portal.activate(us, "/org/freedesktop/portal/desktop/session/other/s", "tool-shortcut");
    portal.activate(us, session, "another-shortcut");
    EXPECT_EQ(presses_once_handled(), 1) << "only our session's own shortcut presses";

    // A new shortcut replaces the session: the old one's activations are no longer ours.
    ASSERT_TRUE(registrar.register_shortcut("Cmd+Option+N"));
    ASSERT_TRUE(eventually([&] { return portal.answered() == 1; }, std::chrono::seconds(5), pump_default_context));
    portal.respond();
    // The fake keeps the old session's entry. A size of 2 shows that the other trigger led to a
    // session with another path.
    ASSERT_TRUE(
        eventually([&] { return portal.bindings().size() == 2; }, std::chrono::seconds(5), pump_default_context));
    EXPECT_EQ(portal.bindings().at(portal.sessions.at(1)), "tool-shortcut LOGO+ALT+n");
    portal.respond();
    // Of these two only the second may press, which takes the count from 1 to 2.
    portal.activate(us, session, "tool-shortcut");
    portal.activate(us, portal.sessions.at(1), "tool-shortcut");
    EXPECT_EQ(presses_once_handled(), 2);

    ASSERT_TRUE(registrar.unregister_shortcut("Cmd+Option+N"));
    portal.activate(us, portal.sessions.at(1), "tool-shortcut");
    EXPECT_EQ(presses_once_handled(), 2) << "an unregistered shortcut presses nothing";
    g_dbus_connection_signal_unsubscribe(m_connection, sentinel);

    // Refused by the call itself, without waiting for a Response.
    auto refused = registrar.register_shortcut("Ctrl+F5");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Could not register shortcut Ctrl+F5: the desktop portal cannot name it");
}

// A desktop of the interface's first version binds the shortcut given with the session and is not asked again
// (KDE 5.27 would open its settings); the session's token names the trigger, so a restart finds the same binding.
TEST_F(PortalShortcutRegistrarTest, ADesktopThatBindsWithTheSessionIsNotAskedAgain) {
    FakePortal portal(m_address, true);
    const std::string us = g_dbus_connection_get_unique_name(m_connection);
    int presses = 0;
    std::vector<std::string> refusals;
    // Each round has a registrar of its own that ends with the round, which plays a program that
    // is started twice.
    for (int start = 0; start < 2; ++start) {
        PortalShortcutRegistrar registrar([&] { ++presses; }, [&](std::string m) { refusals.push_back(m); },
                                          m_connection);
        ASSERT_TRUE(registrar.register_shortcut("Ctrl+Shift+Space"));
        ASSERT_TRUE(eventually([&] { return portal.answered() == 1; }, std::chrono::seconds(5), pump_default_context));
        portal.respond();
        ASSERT_EQ(portal.sessions.size(), static_cast<std::size_t>(start + 1));
        const std::string session = portal.sessions.back();
        EXPECT_EQ(portal.bindings().at(session), "tool-shortcut CTRL+SHIFT+space");
        EXPECT_EQ(session, portal.sessions.front()) << "the same shortcut, the same session token";
        // Activations before the answer is handled press nothing; each round waits until its own is handled.
        ASSERT_TRUE(eventually(
            [&] {
                // Every try sends one activation and waits until it is handled, and the tries end
                // at the first press. The count therefore grows by exactly one per round, however
                // many came too early.
                portal.activate(us, session, "tool-shortcut");
                return signals_handled(portal) && presses == start + 1;
            },
            std::chrono::seconds(5)));
        EXPECT_EQ(portal.answered(), 0u) << "nothing more was asked";
    }
    EXPECT_EQ(portal.binds_asked(), 0);
    EXPECT_TRUE(refusals.empty());
}

// Where the desktop asks the user, the answer comes after the registration answered: a "no" reaches the caller's
// refusal handler with the registration's message, once, and nothing presses.
TEST_F(PortalShortcutRegistrarTest, ALaterRefusalReachesTheRefusalHandler) {
    FakePortal portal(m_address);
    // Set before the registration, so that the one binding asked for is declined.
    portal.accept = false;
    const std::string us = g_dbus_connection_get_unique_name(m_connection);
    int presses = 0;
    std::vector<std::string> refusals;
    PortalShortcutRegistrar registrar([&] { ++presses; }, [&](std::string m) { refusals.push_back(std::move(m)); },
                                      m_connection);

    ASSERT_TRUE(registrar.register_shortcut("Ctrl+Shift+Space")) << "the desktop has only been asked";
    ASSERT_TRUE(eventually([&] { return portal.answered() == 1; }, std::chrono::seconds(5), pump_default_context));
    // Opens the session, which succeeds; the "no" belongs to the binding that is asked for next.
    portal.respond();
    ASSERT_TRUE(eventually([&] { return portal.binds_asked() == 1; }, std::chrono::seconds(5), pump_default_context));
    EXPECT_TRUE(refusals.empty()) << "nothing is refused before the desktop answers";
    portal.respond();
    ASSERT_TRUE(eventually([&] { return !refusals.empty(); }, std::chrono::seconds(5), pump_default_context));
    // Comparing the whole list also shows that the handler ran only once.
    EXPECT_EQ(refusals,
              std::vector<std::string>{
                  "Could not register shortcut Ctrl+Shift+Space: the desktop did not bind it (it was declined)"});
    EXPECT_TRUE(portal.bindings().empty());
}

}  // namespace
}  // namespace vortixa::portal_shortcuts
