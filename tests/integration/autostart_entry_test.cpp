// The login entry on disk: what it starts, for a program that runs from a build tree, runs installed, or was
// replaced while it ran.
#include "linux/app/autostart_entry.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vortixa::linux_app {
namespace {

namespace fs = std::filesystem;

// Checks AutostartEntry against a real desktop file in a temporary folder, and against the text it
// would write for the running process. The two helpers read the file back, so the tests compare
// the Exec line on disk and not the object's own account of it. One test maps a /proc/self/exe
// target to the path to start; another follows a single entry through enabling, normalizing and
// disabling, where each step needs the state left by the one before.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string exec_line(const fs::path& entry) {
    std::istringstream text(read_text(entry));
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("Exec="))
            return line;
    }
    // A missing entry reads as empty text and ends here too, so a comparison fails plainly instead
    // of the helper throwing.
    return {};
}

TEST(AutostartEntry, StartsTheFileNowAtTheRunningExecutablesPath) {
    struct Case {
        const char* running;  // the target of /proc/self/exe
        const char* started;
    };
    // Linux appends " (deleted)" to the link target once the running file is unlinked, so the
    // suffix must go for the entry to name the replacement.
    const Case cases[] = {
        {"/usr/bin/vortixa", "/usr/bin/vortixa"},
        {"/home/ada/vortixa/build/src/vortixa", "/home/ada/vortixa/build/src/vortixa"},
        {"/home/ada/vortixa/build/src/vortixa (deleted)", "/home/ada/vortixa/build/src/vortixa"},  // rebuilt
        {"/usr/bin/vortixa (deleted)", "/usr/bin/vortixa"},                                        // upgraded
        {"/opt/My Tools/vortixa", "/opt/My Tools/vortixa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        EXPECT_EQ(executable_to_start(c.running), fs::path(c.started));
    }
}

TEST(AutostartEntry, EnablingWritesAnEntryThatStartsTheExecutableAndNormalizingFollowsItsMove) {
    testing::TemporaryFolder config;
    const fs::path entry_path = config.path() / "autostart" / "app.vortixa.Vortixa.desktop";
    const AutostartEntry in_build_tree(entry_path, "/home/ada/src/vortixa/build/src/vortixa");
    EXPECT_EQ(in_build_tree.is_enabled().value(), false);
    ASSERT_TRUE(in_build_tree.set_enabled(true));
    EXPECT_EQ(in_build_tree.is_enabled().value(), true);
    EXPECT_EQ(exec_line(entry_path), "Exec=/home/ada/src/vortixa/build/src/vortixa --autostart");

    // The next start of the installed program rewrites the enabled entry for itself.
    AutostartEntry(entry_path, "/opt/My Tools/bin/vortixa").normalize();
    // The space forces quotes around the path alone, which keeps --autostart a separate argument.
    EXPECT_EQ(exec_line(entry_path), "Exec=\"/opt/My Tools/bin/vortixa\" --autostart");

    // The object built for the old path still removes the file, although its Exec line now names
    // another executable.
    ASSERT_TRUE(in_build_tree.set_enabled(false));
    EXPECT_FALSE(fs::exists(entry_path));
    // A disabled entry stays away.
    in_build_tree.normalize();
    EXPECT_FALSE(fs::exists(entry_path));
}

TEST(AutostartEntry, TheCurrentUsersEntryStartsThisProcess) {
    const auto entry = AutostartEntry::for_current_user("app.vortixa.Vortixa");
    ASSERT_TRUE(entry) << entry.error().message;
    EXPECT_EQ(entry->path().filename(), "app.vortixa.Vortixa.desktop");
    const std::string text = entry->entry_text();
    // The newline in the expected text proves that nothing follows --autostart on the line.
    EXPECT_NE(text.find("Exec=" + quote_exec_argument(fs::read_symlink("/proc/self/exe").string()) + " --autostart\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace vortixa::linux_app
