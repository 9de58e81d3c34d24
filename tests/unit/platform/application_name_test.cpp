/*
 * Checks how application_name picks a readable name from an optional desktop entry name and a
 * WindowIdentity. A non-blank entry name wins and is returned as it stands. After it come the
 * window's class, then its instance or GTK application id, and last the file name of its program,
 * with an empty string when nothing is left. Names taken from the window are reshaped into spaced,
 * capitalised words.
 */
#include "platform/application_name.h"

#include <gtest/gtest.h>

namespace vortixa::platform {
namespace {

TEST(ApplicationName, TheEntrysNameElseTheWindowsClassReadably) {
    struct Case {
        const char* what;
        std::optional<std::string> entry_name;
        WindowIdentity window;
        const char* expected;
    };
    // The instance "xterm" would come out as "Xterm", so an expected "XTerm" shows that the class
    // was used.
    const WindowIdentity xterm{std::nullopt, "xterm", "XTerm", "/usr/bin/xterm"};
    // "my_tool_GUI" splits into three words: "my" and "tool" gain a capital, while "GUI" stays.
    // "--" leaves no word at all, so the search moves on to the program.
    const Case cases[] = {
        {"the entry's Name, not its file", "XTerm", {std::nullopt, "xterm", "debian-xterm", std::nullopt}, "XTerm"},
        {"a translated Name as given", "终端", xterm, "终端"},
        {"a blank Name counts as none", "  ", xterm, "XTerm"},
        {"the class keeps its own capitals", std::nullopt, xterm, "XTerm"},
        {"dashes become spaces, lower-case words capitals",
         std::nullopt,
         {std::nullopt, "gnome-terminal-server", "gnome-terminal-server", std::nullopt},
         "Gnome Terminal Server"},
        {"underscores too, mixed-case words stay",
         std::nullopt,
         {std::nullopt, std::nullopt, "my_tool_GUI", std::nullopt},
         "My Tool GUI"},
        {"the instance when there is no class",
         std::nullopt,
         {std::nullopt, "firefox-esr", std::nullopt, std::nullopt},
         "Firefox Esr"},
        {"a reverse-DNS class by its last part",
         std::nullopt,
         {std::nullopt, std::nullopt, "org.gnome.Calculator", std::nullopt},
         "Calculator"},
        {"the GTK application id without a class",
         std::nullopt,
         {"org.gnome.TextEditor", std::nullopt, std::nullopt, std::nullopt},
         "TextEditor"},
        {"the program's file name last",
         std::nullopt,
         {std::nullopt, std::nullopt, std::nullopt, "/opt/tools/sync-daemon"},
         "Sync Daemon"},
        {"an empty class is passed over", std::nullopt, {std::nullopt, "", "--", "/usr/bin/xclock"}, "Xclock"},
        {"nothing to tell", std::nullopt, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(application_name(c.entry_name, c.window), c.expected);
    }
}

}  // namespace
}  // namespace vortixa::platform
