/*
 * Crashes child processes in death tests and checks the report on standard error and, where a path
 * was given, in panic.log. The death-test macros match the child's standard error, while the
 * parent survives to read the file the child left behind. Handlers are installed only inside the
 * children, so the test runner keeps its own signal and terminate handling.
 */
#include "shell/crash_logger.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace vortixa::shell {
namespace {

namespace fs = std::filesystem;

class CrashLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. A forked child inherits the finished path, so
        // it writes to the file the parent reads although its own id differs.
        folder = fs::temp_directory_path() / ("vortixa-crash-" + std::to_string(::getpid()));
        // Reports are appended, so leftovers from an earlier run with the same id would upset the
        // checks.
        fs::remove_all(folder);
        fs::create_directories(folder);
        panic_log = folder / "panic.log";
    }
    void TearDown() override { fs::remove_all(folder); }

    // A missing file gives an empty string, so a report that was never written shows up as a
    // failed match.
    std::string panic_log_text() const {
        std::ifstream in(panic_log, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    fs::path folder;
    fs::path panic_log;
};

void throw_past_noexcept() noexcept(false) { throw std::runtime_error("config lock holder failed"); }

[[noreturn]] void uncaught_exception_in_thread_of_its_own(const fs::path& log) {
    install_crash_logger(log);
    // The exception leaves the thread's function, which calls std::terminate in that thread, so
    // the join is not expected to return. The abort below keeps the noreturn promise; reaching it
    // would still fail the test, as the expected message would be absent.
    std::thread([] { throw_past_noexcept(); }).join();
    std::abort();
}

TEST_F(CrashLoggerTest, UncaughtExceptionWritesTheBlockToStandardErrorAndThePanicLog) {
    EXPECT_EXIT(uncaught_exception_in_thread_of_its_own(panic_log), ::testing::KilledBySignal(SIGABRT),
                R"(\[unix [0-9]+\] Vortixa panicked: uncaught exception: config lock holder failed)");

    const std::string text = panic_log_text();
    // A block is the header, at least two non-empty lines and one empty line. regex_match must
    // cover the whole file, so a second block or stray text fails.
    const std::regex block(R"(\[unix ([0-9]+)\] Vortixa panicked: uncaught exception: config lock holder failed\n)"
                           R"(([^\n]+\n){2,}\n)");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(text, match, block)) << text;
    const long long now = static_cast<long long>(::time(nullptr));
    // The clock is read after the crash, so it bounds the stamp from above. The 600 seconds below
    // leave room for a slow run.
    EXPECT_LE(std::stoll(match[1]), now);
    EXPECT_GT(std::stoll(match[1]), now - 600);
}

TEST_F(CrashLoggerTest, FatalSignalIsReportedAndEndsTheProcessWithThatSignal) {
    EXPECT_EXIT(
        {
            install_crash_logger(panic_log);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), R"(Vortixa panicked: fatal signal SIGSEGV)");
    EXPECT_NE(panic_log_text().find("Vortixa panicked: fatal signal SIGSEGV"), std::string::npos);
}

TEST_F(CrashLoggerTest, CrashesAppendBlocksAndTheLogIsOptional) {
    EXPECT_DEATH(
        {
            install_crash_logger(panic_log);
            crash("error while building Vortixa");
        },
        R"(Vortixa panicked: error while building Vortixa)");
    EXPECT_DEATH(
        {
            install_crash_logger(panic_log);
            crash("failed to spawn thread");
        },
        R"(Vortixa panicked: failed to spawn thread)");
    // Each crash ran in its own child, so finding both headers in order shows that the second
    // process appended instead of truncating.
    const std::string text = panic_log_text();
    const auto first = text.find("Vortixa panicked: error while building Vortixa\n");
    const auto second = text.find("Vortixa panicked: failed to spawn thread\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);

    // Without a known log path the block still reaches standard error.
    EXPECT_DEATH(
        {
            install_crash_logger(std::nullopt);
            crash("no folder");
        },
        R"(Vortixa panicked: no folder)");
}

TEST(PanicHeader, FormatsSecondsAndKeepsTheLineBreakWhenTruncating) {
    char buffer[64];
    std::size_t used = format_panic_header(buffer, sizeof(buffer), 1700000000, "boom");
    EXPECT_EQ(std::string(buffer, used), "[unix 1700000000] Vortixa panicked: boom\n");
    // A time before the epoch is written as 0.
    used = format_panic_header(buffer, sizeof(buffer), -5, "before the epoch");
    EXPECT_EQ(std::string(buffer, used), "[unix 0] Vortixa panicked: before the epoch\n");
    // The 200-character message cannot fit in 64 bytes. The header then fills the buffer
    // completely and its last byte is the line break, so the result must be read by its length,
    // not as a terminated string.
    used = format_panic_header(buffer, sizeof(buffer), 1, std::string(200, 'm'));
    EXPECT_EQ(used, sizeof(buffer));
    EXPECT_EQ(buffer[used - 1], '\n');
}

}  // namespace
}  // namespace vortixa::shell
