/*
 * Checks how a window is resolved to the path of a desktop entry, and how that path is shared
 * between threads. match_desktop_entry tries its rules from strongest to weakest evidence and
 * yields no path when none of them settles on an entry. Wayland windows take the same route,
 * because identity_from_app_id first turns their app id and program into a WindowIdentity.
 * FrontmostApplicationCache holds the latest path or none, and is tested both from one thread and
 * with a reader running against a writer.
 */
#include "platform/desktop_entry_matching.h"
#include "platform/frontmost_application.h"

#include <gtest/gtest.h>

#include <thread>

namespace vortixa::platform {
namespace {

// The order of this list is part of the tests. The user's Calculator entry precedes the system one
// with the same id, so the first must win. "code-insiders" comes after "code", so its exact
// StartupWMClass can only win if exact matches are sought through the whole list first. The two
// tool entries share one executable on purpose.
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
    // For the class "code", code.desktop agrees by id, by executable and by StartupWMClass
    // ignoring case, yet the later entry wins with its exact "code". For "CODE" no exact match
    // exists, both "Code" and "code" agree ignoring case, and the earlier entry is taken. The
    // executable decides only when a single entry runs it: mousepad resolves, python3.11 does not.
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

TEST(DesktopEntryMatching, ResolvesWaylandAppIdsLikeX11Windows) {
    // foot-server.desktop stands before foot.desktop and runs the same program, so matching by
    // program first could not give the expected entry. footclient.desktop merely begins with
    // "foot", so ids have to match as a whole and not by prefix.
    const std::vector<DesktopEntrySummary> entries{
        {"/usr/share/applications/footclient.desktop", "footclient.desktop", "", "/usr/bin/footclient"},
        {"/usr/share/applications/foot-server.desktop", "foot-server.desktop", "", "/usr/bin/foot"},
        {"/usr/share/applications/foot.desktop", "foot.desktop", "", "/usr/bin/foot"},
        {"/usr/share/applications/org.gnome.Calculator.desktop", "org.gnome.Calculator.desktop", "", ""},
        {"/usr/share/applications/firefox-esr.desktop", "firefox-esr.desktop", "Firefox-esr", ""},
        {"/usr/share/applications/org.kde.dolphin.desktop", "org.kde.dolphin.desktop", "", "/usr/bin/dolphin"},
        {"/usr/share/applications/xterm.desktop", "xterm.desktop", "", "/usr/bin/xterm"},
        {"/usr/share/applications/mousepad.desktop", "mousepad.desktop", "", "/usr/bin/mousepad"},
    };
    struct Case {
        const char* what;
        const char* app_id;
        std::optional<std::string> executable;
        std::optional<std::string> path;
    };
    // An app id may carry the ".desktop" suffix or not, and both forms reach the same entry. The
    // suffix alone names nothing and has to resolve to no entry, as does a window without an app
    // id. The program is a fallback: "mpad-main" fits no entry, so /usr/bin/mousepad decides.
    const Case cases[] = {
        {"the entry id, although other entries run the same program", "foot", "/usr/bin/foot",
         "/usr/share/applications/foot.desktop"},
        {"a reverse-DNS app id", "org.gnome.Calculator", std::nullopt,
         "/usr/share/applications/org.gnome.Calculator.desktop"},
        {"a desktop entry id as GNOME Shell names it", "org.gnome.Calculator.desktop", std::nullopt,
         "/usr/share/applications/org.gnome.Calculator.desktop"},
        {"StartupWMClass ignoring case", "FIREFOX-ESR", std::nullopt, "/usr/share/applications/firefox-esr.desktop"},
        {"an XWayland window's WM_CLASS", "XTerm", std::nullopt, "/usr/share/applications/xterm.desktop"},
        {"the last part of a reverse-DNS entry id", "dolphin", std::nullopt,
         "/usr/share/applications/org.kde.dolphin.desktop"},
        {"the program when the app id names no entry", "mpad-main", "/usr/bin/mousepad",
         "/usr/share/applications/mousepad.desktop"},
        {"an unknown app id", "unknown-tool", std::nullopt, std::nullopt},
        {"no app id (a window that has not set one yet)", "", std::nullopt, std::nullopt},
        {"\".desktop\" alone", ".desktop", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(match_desktop_entry(identity_from_app_id(c.app_id, c.executable), entries), c.path);
    }
}

TEST(FrontmostApplicationCache, HoldsTheLastStoredPathOrNone) {
    FrontmostApplicationCache cache;
    EXPECT_EQ(cache.load(), std::nullopt);
    cache.store("/usr/share/applications/xterm.desktop");
    EXPECT_EQ(cache.load(), "/usr/share/applications/xterm.desktop");
    // Storing no value replaces the old path, so a reader does not keep seeing an application that
    // is no longer in front.
    cache.store(std::nullopt);
    EXPECT_EQ(cache.load(), std::nullopt);
}

TEST(FrontmostApplicationCache, ReadersSeeWholeValuesWhileTheTrackerWrites) {
    FrontmostApplicationCache cache;
    // The two values differ in both length and letter, so a mixture of them, such as the size of
    // one with the characters of the other, equals neither.
    const std::string a(200, 'a');
    const std::string b(300, 'b');
    // Atomic because the writer sets it while this thread polls it; a plain bool would be a data
    // race.
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // The values cycle with i % 3: 0 stores none, 1 stores a and 2 stores b, so the cache
        // keeps switching between empty and filled as well as between lengths.
        for (int i = 0; i < 20000; ++i)
            cache.store(i % 3 == 0 ? std::nullopt : std::optional<std::string>(i % 3 == 1 ? a : b));
        done = true;
    });
    while (!done) {
        auto value = cache.load();
        ASSERT_TRUE(!value || *value == a || *value == b);
    }
    // The flag is set before the thread has ended, so the join is still needed: the lambda refers
    // to locals of this test, and destroying a joinable std::thread terminates the program.
    writer.join();
}

}  // namespace
}  // namespace vortixa::platform
