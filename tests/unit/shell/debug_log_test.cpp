/*
 * Writes lines with append_debug_log_line into a per-process temporary folder and reads the bytes
 * back to check line format, permissions and the size limit. One test calls debug_log instead,
 * which finds its file through XDG_CONFIG_HOME.
 */
#include "shell/debug_log.h"

#include "support/scoped_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace vortixa::shell {
namespace {

namespace fs = std::filesystem;

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vortixa-debug-log-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "debug.log";
    }
    void TearDown() override { fs::remove_all(folder); }

    // A file that cannot be opened reads as an empty string.
    std::string contents() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    // Opening truncates, so the file has exactly this size even if it already held text. The limit
    // tests depend on that.
    void fill(std::uintmax_t size) const {
        std::ofstream out(file, std::ios::binary);
        out << std::string(size, 'x');
    }

    fs::path folder;
    fs::path file;
};

TEST_F(DebugLogTest, CreatesTheFileAndWritesTimeStampedLines) {
    append_debug_log_line(file, "press swallowed");
    append_debug_log_line(file, "stroke started");
    const std::regex expected(R"(\[(\d+)\] press swallowed\n\[(\d+)\] stroke started\n)");
    std::smatch match;
    const std::string text = contents();
    ASSERT_TRUE(std::regex_match(text, match, expected)) << text;
    const auto now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Stamps are in milliseconds. The clock is read after both writes, so no stamp may exceed it,
    // and 60'000 allows one minute.
    EXPECT_LE(std::stoll(match[1]), now_ms);
    EXPECT_GT(std::stoll(match[1]), now_ms - 60'000);
}

TEST_F(DebugLogTest, FileIsPrivateWhateverTheUmaskAndWhenEmptied) {
    // A zero umask removes no permission bits, so 0600 has to come from the logger itself. The old
    // mask is restored before the checks.
    const mode_t previous = ::umask(0);
    append_debug_log_line(file, "line");
    ::umask(previous);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, static_cast<fs::perms>(0600));

    fill(kDebugLogLimitBytes + 1);
    // A creation mode has no effect on a file that exists, so ending at 0600 shows that the
    // permissions are tightened when the oversized file is emptied.
    fs::permissions(file, fs::perms(0644));
    append_debug_log_line(file, "fresh");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, static_cast<fs::perms>(0600));
}

TEST_F(DebugLogTest, FileAtTheLimitIsAppendedToAndOneByteMoreIsEmptiedFirst) {
    fill(kDebugLogLimitBytes);
    append_debug_log_line(file, "kept");
    const std::string kept = contents();
    EXPECT_EQ(kept.substr(0, kDebugLogLimitBytes), std::string(kDebugLogLimitBytes, 'x'));
    // The search starts at the limit, so it can only match text added after the old bytes.
    EXPECT_NE(kept.find("] kept\n", kDebugLogLimitBytes), std::string::npos);

    fill(kDebugLogLimitBytes + 1);
    append_debug_log_line(file, "fresh");
    const std::string fresh = contents();
    EXPECT_EQ(fresh.front(), '[');
    EXPECT_TRUE(fresh.ends_with("] fresh\n")) << fresh.substr(0, 80);
    // A stamp of 13 digits gives 22 bytes for this line, so anything near the limit would mean the
    // old bytes survived.
    EXPECT_LT(fresh.size(), 64u);
}

TEST_F(DebugLogTest, UnwritablePlaceIsIgnored) {
    // The missing parent folder is not created, and the call returns without throwing.
    append_debug_log_line(folder / "missing-folder" / "debug.log", "lost");
    EXPECT_FALSE(fs::exists(folder / "missing-folder"));
}

TEST_F(DebugLogTest, GoesToTheConfigurationFolder) {
    testing::ScopedEnvironmentVariable config_home("XDG_CONFIG_HOME", folder.c_str());
    fs::create_directories(folder / "Vortixa");
    debug_log("input state: idle");

    std::ifstream in(folder / "Vortixa" / "debug.log");
    std::string line;
    // getline drops the line break, so the expected ending has none.
    std::getline(in, line);
    EXPECT_TRUE(line.ends_with("] input state: idle")) << line;
}

}  // namespace
}  // namespace vortixa::shell
