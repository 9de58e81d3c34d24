/*
 * Checks which extension uuid goes with a GNOME Shell version, and how enable_shell_extension()
 * gets a shell to turn the extension on. The fixture starts a private message bus for each test; a
 * fake shell on it answers from a table of installed extensions and records each EnableExtension
 * call. The tests pass the bus address to the function, then compare the recorded calls and the
 * returned error with what they expect. The record is shared between the bus handler and the test,
 * so both reach it under the fake's mutex.
 */
#include "linux/compositor_focus/shell_extension.h"

#include "unit/linux/bus_peer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::compositor_focus {
namespace {

using testing::BusPeer;

// The major number decides: 44.10 is still below 45, 3.38.4 counts as 3, and the pre-releases
// 45.rc and 46.alpha already belong to the module side. An empty or unreadable version takes the
// module variant too.
TEST(ShellExtensionUuid, IsTheModuleVariantFromGnomeShell45On) {
    const struct {
        const char* version;
        const char* uuid;
    } cases[] = {
        {"42.9", kShellExtensionUuid},           {"43.0", kShellExtensionUuid},
        {"44.10", kShellExtensionUuid},          {"3.38.4", kShellExtensionUuid},
        {"45.0", kModuleShellExtensionUuid},     {"45.rc", kModuleShellExtensionUuid},
        {"46.alpha", kModuleShellExtensionUuid}, {"48.2", kModuleShellExtensionUuid},
        {"50.1", kModuleShellExtensionUuid},     {"", kModuleShellExtensionUuid},
        {"unknown", kModuleShellExtensionUuid},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(shell_extension_uuid(c.version), c.uuid) << c.version;
}

// The signatures here must match what FakeShell's handler unpacks and returns: one string in, then
// (a{sv}) or (b) out.
constexpr const char* kExtensionsXml =
    "<node><interface name='org.gnome.Shell.Extensions'>"
    "<method name='GetExtensionInfo'><arg type='s' direction='in'/><arg type='a{sv}' direction='out'/></method>"
    "<method name='EnableExtension'><arg type='s' direction='in'/><arg type='b' direction='out'/></method>"
    "<property name='ShellVersion' type='s' access='read'/>"
    "</interface></node>";

/// GNOME Shell's org.gnome.Shell.Extensions as far as enabling goes: GetExtensionInfo answers the extension's
/// state (and error) as the shell serializes them, empty for an extension it does not know; EnableExtension
/// answers whether it knows the extension.
struct Installed {
    double state = 0;
    std::string error;
};

struct FakeShell {
    // With enables false the shell knows its extensions but still answers false to
    // EnableExtension. Serving starts in the constructor's body, when the mutex, table and record
    // that the handler uses already exist.
    FakeShell(const std::string& address, std::string version, std::map<std::string, Installed> installed,
              bool enables = true)
        : peer(address), extensions(std::move(installed)) {
        auto handler = [this, enables](const std::string&, const std::string& method, GVariant* parameters) {
            const gchar* uuid = nullptr;
            // Both methods take a single string, so one unpacking does for both. The & borrows the
            // text from parameters instead of copying it, so it must not be freed or kept; the
            // record below stores its own copy.
            g_variant_get(parameters, "(&s)", &uuid);
            std::lock_guard lock(mutex);
            const auto found = this->extensions.find(uuid);
            if (method == "EnableExtension") {
                // Recorded before the answer is worked out, so refused calls and calls for unknown
                // extensions show up in the list as well.
                enabled.emplace_back(uuid);
                return g_variant_new("(b)", enables && found != this->extensions.end());
            }
            GVariantBuilder info;
            g_variant_builder_init(&info, G_VARIANT_TYPE("a{sv}"));
            // An unknown uuid skips this block and gets an empty dictionary, not a D-Bus error.
            if (found != this->extensions.end()) {
                g_variant_builder_add(&info, "{sv}", "uuid", g_variant_new_string(uuid));
                g_variant_builder_add(&info, "{sv}", "state", g_variant_new_double(found->second.state));
                if (!found->second.error.empty())
                    g_variant_builder_add(&info, "{sv}", "error", g_variant_new_string(found->second.error.c_str()));
            }
            // g_variant_new() ends the builder and takes its contents, so no separate clear is
            // needed.
            return g_variant_new("(a{sv})", &info);
        };
        // ShellVersion is the only property in the XML, so the getter ignores the name it is
        // given.
        peer.serve("/org/gnome/Shell", kExtensionsXml, handler, [version = std::move(version)](const std::string&) {
            return g_variant_new_string(version.c_str());
        });
        // The name is claimed last, so whoever sees it on the bus finds the object already being
        // served.
        peer.own("org.gnome.Shell");
    }
    // Returns a copy made under the lock, so the test compares a list that the handler cannot be
    // changing meanwhile.
    std::vector<std::string> enable_calls() {
        std::lock_guard lock(mutex);
        return enabled;
    }

    BusPeer peer;
    std::mutex mutex;
    std::map<std::string, Installed> extensions;
    std::vector<std::string> enabled;
};

class EnableShellExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(m_bus);
        // The address exists only once the daemon is up; asked earlier it would be null, which a
        // std::string must not be built from.
        m_address = g_test_dbus_get_bus_address(m_bus);
    }
    void TearDown() override {
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
    }

    GTestDBus* m_bus = nullptr;
    std::string m_address;
};

// GNOME Shell's ExtensionState numbers.
constexpr double kActive = 1, kInactive = 2, kError = 3, kOutOfDate = 4, kInitialized = 6;

// The variant that fits the version decides the result, and the other is asked for afterwards. For
// 47.1 the module variant is enabled, the script one is unknown and answered with false, and the
// call still succeeds. Where the fitting variant is missing, out of date or in error, no
// EnableExtension call is made at all.
TEST_F(EnableShellExtensionTest, EnablesTheVariantTheShellRunsThenTheOther) {
    const struct {
        const char* version;
        std::map<std::string, Installed> extensions;
        std::vector<std::string> enabled;  // the EnableExtension calls, in order
        std::optional<std::string> error;  // the start of the error; none: success
    } cases[] = {
        // Debian 12's GNOME Shell: the script variant first; the module one waits for an upgrade.
        {"43.9",
         {{kShellExtensionUuid, {kInitialized, {}}}, {kModuleShellExtensionUuid, {kOutOfDate, {}}}},
         {kShellExtensionUuid, kModuleShellExtensionUuid},
         std::nullopt},
        {"46.2",
         {{kShellExtensionUuid, {kOutOfDate, {}}}, {kModuleShellExtensionUuid, {kInactive, {}}}},
         {kModuleShellExtensionUuid, kShellExtensionUuid},
         std::nullopt},
        // Already running: nothing to ask.
        {"48.0", {{kModuleShellExtensionUuid, {kActive, {}}}}, {}, std::nullopt},
        // A package that ships the module variant alone: the other is asked for, the shell says no, no harm.
        {"47.1",
         {{kModuleShellExtensionUuid, {kInitialized, {}}}},
         {kModuleShellExtensionUuid, kShellExtensionUuid},
         std::nullopt},
        // The script variant installed alone on a GNOME Shell that cannot run it.
        {"45.3",
         {{kShellExtensionUuid, {kOutOfDate, {}}}},
         {},
         "GNOME Shell does not know the Vortixa extension: install the Vortixa package, then log out and back in"},
        {"51.0",
         {{kShellExtensionUuid, {kOutOfDate, {}}}, {kModuleShellExtensionUuid, {kOutOfDate, {}}}},
         {},
         "The Vortixa extension was not made for GNOME Shell 51.0: update Vortixa"},
        {"45.3",
         {{kModuleShellExtensionUuid, {kError, "SyntaxError: unexpected token"}}},
         {},
         "GNOME Shell could not run the Vortixa extension: SyntaxError: unexpected token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // One fake per case, living for one iteration, so each case starts with an empty call
        // record while the bus stays the same.
        FakeShell shell(m_address, c.version, c.extensions);
        const auto result = enable_shell_extension(m_address);
        EXPECT_EQ(shell.enable_calls(), c.enabled);
        if (c.error) {
            // ASSERT rather than EXPECT, because error() on the next line may only be read when
            // there is one. A failure here ends the whole test, so the cases after it do not run.
            ASSERT_FALSE(result);
            // rfind() with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(result.error().message.rfind(*c.error, 0), 0u) << result.error().message;
        } else {
            EXPECT_TRUE(result) << result.error().message;
        }
    }
}

TEST_F(EnableShellExtensionTest, SaysWhenTheShellRefusesOrIsNotThere) {
    {
        // The block ends the fake shell's life before the second call, which then finds no shell
        // on the bus. Inside it, a false answer for the fitting variant is an error and stops the
        // sequence before the other variant.
        FakeShell shell(m_address, "44.1", {{kShellExtensionUuid, {kInactive, {}}}}, /*enables=*/false);
        const auto refused = enable_shell_extension(m_address);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "GNOME Shell did not enable the Vortixa extension");
        EXPECT_EQ(shell.enable_calls(), std::vector<std::string>{kShellExtensionUuid}) << "the other is left alone";
    }
    const auto absent = enable_shell_extension(m_address);
    ASSERT_FALSE(absent);
    // Only the prefix is fixed; what follows it is left open and printed on failure.
    EXPECT_EQ(absent.error().message.rfind("GNOME Shell did not answer: ", 0), 0u) << absent.error().message;
}

}  // namespace
}  // namespace vortixa::compositor_focus
