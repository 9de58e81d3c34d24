#include "actions/home_path.h"

#include <gtest/gtest.h>

namespace vortixa::actions {
namespace {

TEST(HomeFolderExpansion, ALeadingTildeIsTheHomeFolderAndNothingElseChanges) {
    const struct Case {
        const char* path;
        const char* home;
        const char* expanded;
    } cases[] = {
        {"~/Documents/a b.txt", "/home/ana", "/home/ana/Documents/a b.txt"},
        {"~", "/home/ana", "/home/ana"},
        {"~/", "/home/ana", "/home/ana/"},
        {"~/x", "/home/ana/", "/home/ana/x"},
        {"~/x", "/", "/x"},
        {"~", "/", "/"},
        // Only "~" followed by a slash or nothing stands for the home folder.
        {"~bob/x", "/home/ana", "~bob/x"},
        {"~.desktop", "/home/ana", "~.desktop"},
        {"/tmp/~/x", "/home/ana", "/tmp/~/x"},
        {" ~/x", "/home/ana", " ~/x"},
        {"notes/x", "/home/ana", "notes/x"},
        {"", "/home/ana", ""},
        // Without a known home the path stays as written.
        {"~/x", "", "~/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with home " + c.home);
        EXPECT_EQ(expand_home_folder(c.path, c.home), c.expanded);
    }
}

}  // namespace
}  // namespace vortixa::actions
