/*
 * Feeds path strings and argument lists to the launch checks and compares the verdicts. The paths
 * are judged as text and need not exist. One test also runs the bundle guard on the test
 * executable itself.
 */
#include "shell/launch_checks.h"

#include <gtest/gtest.h>

#include <vector>

namespace vortixa::shell {
namespace {

TEST(BundlePathGuard, RefusesOnlyBundlesInsideTemporaryFolders) {
    struct Case {
        const char* path;
        bool refused;
    };
    // Two things must hold for a refusal: the path starts in a temporary root, followed by a
    // slash, and it lies inside a bundle. /tmp/tool meets only the first and the /Applications
    // path only the second, so both may run.
    const Case cases[] = {
        {"/private/tmp/X.app/Contents/MacOS/x", true},
        {"/tmp/Vortixa.app/Contents/MacOS/vortixa", true},
        {"/var/folders/ab/T/AppTranslocation/Vortixa.app/Contents/MacOS/vortixa", true},
        {"/tmp/tool", false},                           // not inside a bundle
        {"/private/tmpX.app/Contents/MacOS/x", false},  // no slash after /private/tmp
        {"/private/tmp", false},
        {"/tmp", false},
        {"/Applications/Vortixa.app/Contents/MacOS/vortixa", false},
        {"/usr/local/bin/vortixa", false},
        {"/home/u/tmp/X.app/Contents/MacOS/x", false},  // "tmp" not at the root
        {"/tmp/X.APP/Contents/MacOS/x", false},         // the marker is case-sensitive
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_temporary_bundle_path(c.path), c.refused);
        // A refusal text must exist exactly when the path is judged temporary, so the two
        // functions cannot drift apart.
        EXPECT_EQ(temporary_bundle_refusal(c.path).has_value(), c.refused);
    }
}

TEST(BundlePathGuard, RefusalNamesThePath) {
    EXPECT_EQ(temporary_bundle_refusal("/private/tmp/X.app/Contents/MacOS/x"),
              "Vortixa refuses to run from a temporary bundle path (/private/tmp/X.app/Contents/MacOS/x) with the "
              "official bundle ID to prevent Launchpad database pollution. Please install to "
              "/Applications/Vortixa.app instead.\n");
}

TEST(BundlePathGuard, GuardLetsAnOrdinaryExecutableRun) {
    // The test executable is not a temporary bundle, so the guard lets it run.
    enforce_bundle_path_guard();
    // Reaching this line is the check: the guard returned and let the process continue.
    SUCCEED();
}

TEST(AutostartLaunch, OnlyTheExactFlagCounts) {
    using Arguments = std::vector<std::string>;
    // These lists begin with the program path, and the flag may stand anywhere after it. The whole
    // argument must match, so an added value, other letter case or a leading space does not count.
    EXPECT_TRUE(is_autostart_launch(Arguments{"/usr/bin/vortixa", "--autostart"}));
    EXPECT_TRUE(is_autostart_launch(Arguments{"/usr/bin/vortixa", "--verbose", "--autostart"}));
    EXPECT_FALSE(is_autostart_launch(Arguments{"/usr/bin/vortixa"}));
    EXPECT_FALSE(is_autostart_launch(Arguments{"/usr/bin/vortixa", "--autostart=1"}));
    EXPECT_FALSE(is_autostart_launch(Arguments{"/usr/bin/vortixa", "--AUTOSTART"}));
    EXPECT_FALSE(is_autostart_launch(Arguments{"/usr/bin/vortixa", " --autostart"}));
    EXPECT_FALSE(is_autostart_launch());  // the test runner was not started with the flag
}

}  // namespace
}  // namespace vortixa::shell
