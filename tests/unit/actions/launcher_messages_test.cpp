/*
 * Checks how a command line is quoted for display and placed in a launcher failure message.
 */
#include "actions/launcher_messages.h"

#include <gtest/gtest.h>

namespace vortixa::actions {
namespace {

TEST(LauncherMessages, RendersCommandLinesAsAShellReadsThem) {
    EXPECT_EQ(render_command_line({"gio", "open", "/tmp/plain-file_1.txt"}), "gio open /tmp/plain-file_1.txt");
    EXPECT_EQ(render_command_line({"gio", "open", "/tmp/a b"}), "gio open '/tmp/a b'");
    // A quote cannot stand inside single quotes, so the text is closed, an escaped quote added and
    // the text reopened: 'it' \' 's'.
    EXPECT_EQ(render_command_line({"gio", "open", "it's"}), "gio open 'it'\\''s'");
    EXPECT_EQ(render_command_line({"gio", "open", ""}), "gio open ''");
    EXPECT_EQ(launcher_failure_message("gio open x", "status 2"), "Launcher gio open x failed with status 2");
}

}  // namespace
}  // namespace vortixa::actions
