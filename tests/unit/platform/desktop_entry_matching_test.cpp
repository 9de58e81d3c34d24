/*
 * Checks how a window's identity is resolved to the path of a desktop entry, and how the resulting
 * path is kept for other threads. The matching cases run against one fixed entry list, where each
 * case is built so that a particular rule, or none, decides. The cache tests cover the empty
 * state, replacing and clearing the path, and loading while another thread stores.
 */
#include "platform/desktop_entry_matching.h"
#include "platform/frontmost_application.h"

#include <gtest/gtest.h>

#include <thread>

namespace vortixa::platform {
namespace {

// The order matters: the user's Calculator precedes the system one with the same id, and "Code"
// precedes the entry whose window class is exactly "code". The two tools share one executable on
// purpose, so that it identifies neither of them.
const std::vector<DesktopEntrySummary> kEntries{
    {"/home/u/.local/share/applications/org.gnome.Calculator.desktop", "org.gnome.Calculator.desktop", "", ""},
    {"/usr/share/applications/org.gnome.Calculator.desktop", "org.gnome.Calculator.desktop", "", ""},
    {"/usr/share/applications/firefox-esr.desktop", "firefox-esr.desktop", "Firefox-esr",
     "/usr/lib/firefox-esr/firefox-esr"},
    {"/usr/share/applications/code.desktop", "code.desktop", "Code", "/usr/share/code/code"},
    {"/usr/share/applications/org.gnome.Nautilus.desktop", "org.gnome.Nautilus.desktop", "", "/usr/bin/nautilus"},
    {"/usr/share/applications/xterm.desktop", "xterm.desktop", "", "/usr/bin/xterm"},
    {"/usr/share/applications/mousepad.desktop", "mousepad.desktop", "", "/usr/bin/mousepad"},
    {"/usr/share/applications/tool-a.desktop", "tool-a.desktop", "", "/usr/bin/python3.11"},
    {"/usr/share/applications/tool-b.desktop", "tool-b.desktop", "", "/usr/bin/python3.11"},
    {"/usr/share/applications/code-insiders.desktop", "code-insiders.desktop", "code", ""},
};

TEST(DesktopEntryMatching, ResolvesWindowsByTheFirstRuleThatMatches) {
    struct Case {
        const char* what;
        WindowIdentity window;
        std::optional<std::string> path;
    };
    // The cases go from the strongest evidence to none. In the second, the window "code" also fits
    // the earlier "Code" entry by ignoring case and by its executable, yet the exact class of
    // code-insiders wins. In the python3.11 case two entries run the same program, so no path is
    // returned instead of the first of them.
    const Case cases[] = {
        {"GTK application id, user entry first",
         {"org.gnome.Calculator", "gnome-calculator", "Gnome-calculator", "/usr/bin/gnome-calculator"},
         "/home/u/.local/share/applications/org.gnome.Calculator.desktop"},
        {"StartupWMClass exact beats the case-insensitive one of an earlier entry",
         {std::nullopt, "code", "code", "/usr/share/code/code"},
         "/usr/share/applications/code-insiders.desktop"},
        {"StartupWMClass ignoring case",
         {std::nullopt, "CODE", "CODE", std::nullopt},
         "/usr/share/applications/code.desktop"},
        {"WM_CLASS against the entry id",
         {std::nullopt, "xterm", "XTerm", std::nullopt},
         "/usr/share/applications/xterm.desktop"},
        {"WM_CLASS against the last part of a reverse-DNS id",
         {std::nullopt, "org.gnome.Nautilus", "Nautilus", std::nullopt},
         "/usr/share/applications/org.gnome.Nautilus.desktop"},
        {"executable when nothing else matches",
         {std::nullopt, "mpad-main", "Mpad", "/usr/bin/mousepad"},
         "/usr/share/applications/mousepad.desktop"},
        {"an executable several entries run is no evidence",
         {std::nullopt, "script", "Script", "/usr/bin/python3.11"},
         std::nullopt},
        {"nothing known", {std::nullopt, "unknown", "Unknown", "/opt/unknown/bin"}, std::nullopt},
        {"no identity at all", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(match_desktop_entry(c.window, kEntries), c.path);
    }
}

TEST(FrontmostApplicationCache, HoldsTheLastStoredPathOrNone) {
    FrontmostApplicationCache cache;
    EXPECT_EQ(cache.load(), std::nullopt);
    cache.store("/usr/share/applications/xterm.desktop");
    EXPECT_EQ(cache.load(), "/usr/share/applications/xterm.desktop");
    // Storing no value clears the earlier path instead of leaving it in place.
    cache.store(std::nullopt);
    EXPECT_EQ(cache.load(), std::nullopt);
}

TEST(FrontmostApplicationCache, ReadersSeeWholeValuesWhileTheTrackerWrites) {
    FrontmostApplicationCache cache;
    // The two values differ in both length and letter, so a mixture of them would equal neither.
    const std::string a(200, 'a');
    const std::string b(300, 'b');
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // Cycles through none, a and b, so each store changes both the presence or the length and
        // the content of the value.
        for (int i = 0; i < 20000; ++i)
            cache.store(i % 3 == 0 ? std::nullopt : std::optional<std::string>(i % 3 == 1 ? a : b));
        done = true;
    });
    while (!done) {
        // Loaded once per round: the three checks below must look at the same value, as another
        // load could already see a later store.
        auto value = cache.load();
        ASSERT_TRUE(!value || *value == a || *value == b);
    }
    writer.join();
}

}  // namespace
}  // namespace vortixa::platform
