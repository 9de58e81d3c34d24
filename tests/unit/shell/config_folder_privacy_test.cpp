// Everything the application writes into its configuration folder is the user's alone: the configuration and
// its backup hold shell commands and paths, the logs and the trace record what the user did.

#include "config/config_folder_lock.h"
#include "config/config_storage.h"
#include "config/default_presets.h"
#include "gesture_diagnostics/recognition_trace.h"
#include "shell/config_files.h"
#include "shell/crash_logger.h"
#include "shell/debug_log.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>

namespace vortixa::shell {
namespace {

namespace fs = std::filesystem;

TEST(ConfigFolderPrivacy, EveryFileAndFolderTheApplicationWritesIsPrivateWhateverTheUmask) {
    testing::TemporaryFolder temporary;
    // A configuration home that does not exist yet, so the application creates every folder on the way.
    const fs::path config_home = temporary.path() / "xdg";
    testing::ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", config_home.c_str());
    testing::ScopedEnvironmentVariable language("LANGUAGE", "en");
    const mode_t previous_umask = ::umask(0);

    // The running program's hold on its folder, taken before the configuration is read.
    const auto held = config::hold_config_folder(config::config_path().value());
    ASSERT_TRUE(held.has_value()) << held.error().message;
    std::ostringstream errors;
    auto loaded = config::load_startup_config(errors);
    ASSERT_EQ(errors.str(), "");
    const auto save = file_config_saver();
    loaded.config.bindings.pop_back();
    ASSERT_TRUE(save(loaded.config));  // the second file written makes the backup
    debug_log("capture phase: start");
    {
        gesture_diagnostics::TraceWriter traces([]() -> std::optional<fs::path> {
            auto path = config::config_path();
            return path ? std::optional(*path) : std::nullopt;
        });
        traces.record({{0, 0}, {40, 40}}, recognition::SymbolMatchResult{}, std::chrono::milliseconds(1));
    }
    const fs::path folder = config_home / "Vortixa";
    // The previous trace generation is the current one renamed.
    ASSERT_FALSE(gesture_diagnostics::append_trace(folder / gesture_diagnostics::TRACE_FILE_NAME, "{}", 1));
    EXPECT_EXIT(
        {
            install_crash_logger(config_folder_file("panic.log"));
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "Vortixa panicked");
    ::umask(previous_umask);

    EXPECT_EQ(fs::status(config_home).permissions() & fs::perms::all, fs::perms(0700));
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(config_home)) {
        SCOPED_TRACE(entry.path());
        const auto permissions = entry.symlink_status().permissions() & fs::perms::all;
        EXPECT_EQ(permissions, entry.is_directory() ? fs::perms(0700) : fs::perms(0600));
        names.insert(fs::relative(entry.path(), config_home).string());
    }
    const std::set<std::string> expected{
        "Vortixa",           "Vortixa/config.json",       "Vortixa/config.json.bak",
        "Vortixa/debug.log", "Vortixa/recognition.jsonl", "Vortixa/recognition.previous.jsonl",
        "Vortixa/panic.log", "Vortixa/instance.lock"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace vortixa::shell
