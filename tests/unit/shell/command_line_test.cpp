/*
 * Tests the two readings of the program's arguments. answer_command_line either writes an answer
 * and returns an exit status, or writes nothing and returns no status, which lets the program run.
 * instance_request turns the same arguments into what a launch asks of an instance that is already
 * running.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vortixa::shell {
namespace {

TEST(CommandLine, AnswersHelpVersionAndMistakesBeforeTheProgramStarts) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // No value means the program goes on; 0 goes with an answer on standard output and 2 with
        // a mistake reported on standard error.
        std::optional<int> status;
        std::string out;  // what standard output starts with
        std::string err;  // what standard error starts with
    };
    // Just the first line of the usage text; the comparison is by prefix, so whatever follows it
    // may change freely.
    const std::string usage = "Usage: vortixa [--autostart]\n";
    const Case cases[] = {
        {"no arguments run", {}, std::nullopt, "", ""},
        {"autostart runs", {"--autostart"}, std::nullopt, "", ""},
        {"a repeated autostart runs", {"--autostart", "--autostart"}, std::nullopt, "", ""},
        {"show runs", {"--show"}, std::nullopt, "", ""},
        {"quit runs (to reach the running one)", {"--quit"}, std::nullopt, "", ""},
        {"help", {"--help"}, 0, usage, ""},
        {"short help", {"-h"}, 0, usage, ""},
        {"help after autostart", {"--autostart", "--help"}, 0, usage, ""},
        {"version", {"--version"}, 0, std::string("vortixa ") + VORTIXA_VERSION + "\n", ""},
        {"unknown option", {"--verbose"}, 2, "", "vortixa: unknown option '--verbose'\n" + usage},
        {"option with a value", {"--autostart=1"}, 2, "", "vortixa: unknown option '--autostart=1'\n" + usage},
        {"the first mistake wins over a later help", {"--bogus", "--help"}, 2, "", "vortixa: unknown option"},
        {"a file name", {"notes.txt"}, 2, "", "vortixa: unexpected argument 'notes.txt'\n" + usage},
        {"an empty argument", {""}, 2, "", "vortixa: unexpected argument ''\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(answer_command_line(c.arguments, out, err), c.status);
        EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
        EXPECT_TRUE(err.str().starts_with(c.err)) << err.str();
        // Every string starts with "", so the prefix checks alone would accept stray output where
        // none is expected. Comparing emptiness catches it, for example if "--show" printed
        // something.
        EXPECT_EQ(out.str().empty(), c.out.empty());
        EXPECT_EQ(err.str().empty(), c.err.empty());
    }
}

TEST(CommandLine, TellsWhatALaunchAsksOfTheRunningInstance) {
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(instance_request(Arguments{}), InstanceRequest::Open);
    EXPECT_EQ(instance_request(Arguments{"--autostart"}), InstanceRequest::Open);
    EXPECT_EQ(instance_request(Arguments{"--show"}), InstanceRequest::Show);
    EXPECT_EQ(instance_request(Arguments{"--quit"}), InstanceRequest::Quit);
    // Quit outranks Show in either order, so the position of the arguments does not decide.
    EXPECT_EQ(instance_request(Arguments{"--quit", "--show"}), InstanceRequest::Quit);
    EXPECT_EQ(instance_request(Arguments{"--show", "--quit"}), InstanceRequest::Quit);
}

}  // namespace
}  // namespace vortixa::shell
