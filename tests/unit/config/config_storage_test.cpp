#include "config/config_storage.h"

#include "config/config_json.h"
#include "config/damaged_copies.h"
#include "config/default_presets.h"
#include "config/normalization.h"
#include "support/scoped_environment.h"
#include "support/stroke_generators.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vortixa::config {
namespace {

namespace fs = std::filesystem;
using vortixa::testing::ScopedEnvironmentVariable;
using vortixa::testing::TemporaryFolder;

// Gives an empty string for a file that cannot be opened, so comparing with a non-empty text also
// fails when the file is missing.
std::string read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Puts bytes in place without going through the storage code, which is how the tests plant damaged
// or unnormalized files. It does not create folders, so the parent must exist; an existing file is
// overwritten in place and keeps its permissions.
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// Writes the configuration exactly as given, without the normalization a save applies. EXPECT is
// used because ASSERT returns without a value and so cannot stand in a function that returns a
// string.
std::string config_text(const AppConfig& config) {
    auto text = write_app_config_text(config);
    EXPECT_TRUE(text);
    return text ? *text : std::string();
}

// Takes its argument by value, so the caller keeps the unnormalized original to compare with.
AppConfig normalized(AppConfig config) {
    normalize_defaults(config);
    return config;
}

// Runs `body` in a child process without the right to write into folders the test created (as root, the child
// becomes "nobody"; a folder made read-only then stops it as it would stop a user) and answers what it returned.
std::string run_unprivileged(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return "pipe failed";
    // The child works on a copy of the memory, so nothing `body` changes there reaches the test;
    // only the returned string does, through the pipe.
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        std::string answer;
        // The order matters: groups go first and the user last, because after setuid the process
        // no longer has the right to change its groups. Any failure is answered as text, so the
        // caller's comparison fails with a reason instead of running `body` as root.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            answer = "could not drop privileges";
        else
            answer = body();
        [[maybe_unused]] auto written = write(pipe_ends[1], answer.data(), answer.size());
        // Ends the child without unwinding, so its copies of the fixture's objects are not
        // destroyed and buffered output inherited from the parent is not written a second time.
        _exit(0);
    }
    // The parent must close its own writing end, or the read loop below would never see the end of
    // the data.
    close(pipe_ends[1]);
    std::string answer;
    char buffer[4096];
    ssize_t count;
    // Read to the end before waiting: a child blocked on a full pipe would otherwise never exit.
    while ((count = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(count));
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    return answer;
}

// Turns both outcomes into text, so one comparison covers success and the exact message, and a
// failing test prints why the save failed.
std::string error_of(const Result<void>& result) { return result ? "saved" : result.error().message; }

class ConfigStorage : public ::testing::Test {
protected:
    // Not created by the fixture. A save makes the folder itself, while tests that plant files
    // first have to create it.
    fs::path folder() const { return m_temporary.path() / "Vortixa"; }
    fs::path path() const { return folder() / "config.json"; }
    fs::path backup() const { return path_with_suffix(path(), ".bak"); }
    fs::path tmp() const { return path_with_suffix(path(), ".tmp"); }

    // Default language of the configurations the tests create from scratch.
    ScopedEnvironmentVariable m_language{"LANGUAGE", "en_GB"};
    TemporaryFolder m_temporary;
};

TEST_F(ConfigStorage, SavesANormalizedCopyThatReadsBackEqual) {
    AppConfig config = default_app_config(AppLanguage::ZhTw);
    // Normalization does not keep this threshold, so the saved file must differ from what the
    // caller passed in, and the caller's own copy must still hold 0.7 afterwards.
    config.trigger.match_threshold = 0.7;
    config.input_control.excluded_application_paths = {" /b.desktop", "/a.desktop"};
    const AppConfig original = config;

    ASSERT_EQ(error_of(save_config_to_path(config, path())), "saved");
    EXPECT_EQ(config, original);
    auto read = read_config_from_path(path());
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, normalized(original));
    EXPECT_EQ(read_bytes(path()), config_text(normalized(original)));
    // A first save replaces nothing, so it has nothing to back up.
    EXPECT_FALSE(fs::exists(backup()));
    EXPECT_FALSE(fs::exists(tmp()));
}

TEST_F(ConfigStorage, EachSaveBacksUpTheFileItReplaces) {
    AppConfig first = default_app_config(AppLanguage::En);
    ASSERT_EQ(error_of(save_config_to_path(first, path())), "saved");
    const std::string first_bytes = read_bytes(path());
    AppConfig second = first;
    second.bindings.pop_back();
    ASSERT_EQ(error_of(save_config_to_path(second, path())), "saved");
    // The backup is a byte-for-byte copy of the replaced file, not a configuration written out
    // anew.
    EXPECT_EQ(read_bytes(backup()), first_bytes);
    EXPECT_EQ(*read_config_from_path(path()), second);
}

TEST_F(ConfigStorage, ReadErrorsNameTheFile) {
    EXPECT_EQ(read_config_from_path(path()).error().message, "Could not read config file at " + path().string());
    fs::create_directories(folder());
    // The byte C3 announces a two-byte character, but 28 cannot be its second byte. Text that is
    // not valid UTF-8 counts as unreadable, so the message says "read" although the JSON around it
    // is complete.
    write_bytes(path(), "{\"trigger\": {}, \"bindings\": [], \"x\": \"\xC3\x28\"}");
    EXPECT_EQ(read_config_from_path(path()).error().message, "Could not read config file at " + path().string());
    // Sound JSON without the required "bindings" key, so the file is readable and fails one step
    // later, in parsing.
    write_bytes(path(), "{\"trigger\": {}}");
    EXPECT_EQ(read_config_from_path(path()).error().message, "Could not parse config file at " + path().string());
    fs::create_directories(backup());
    EXPECT_EQ(read_config_from_path(backup()).error().message, "Could not read config file at " + backup().string());
}

TEST_F(ConfigStorage, FolderFollowsXdgConfigHomeThenHome) {
    {
        ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", "/srv/conf");
        EXPECT_EQ(*config_path(), fs::path("/srv/conf/Vortixa/config.json"));
    }
    ScopedEnvironmentVariable home("HOME", "/home/someone");
    // An unusable XDG_CONFIG_HOME must fall back to HOME and not give a path relative to the
    // working folder. The cast gives the list one element type, which the compiler could not
    // deduce from a bare nullptr next to string literals.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/conf"}) {
        ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(*config_path(), fs::path("/home/someone/.config/Vortixa/config.json"));
    }
    // The suffix goes after the whole file name, giving "config.json.bak"; replacing the extension
    // would give "config.bak".
    EXPECT_EQ(path_with_suffix("/a/config.json", ".bak"), fs::path("/a/config.json.bak"));
}

TEST_F(ConfigStorage, FailuresKeepThePreviousFileAndNameTheStep) {
    AppConfig before = default_app_config(AppLanguage::En);
    AppConfig after = before;
    after.bindings.clear();

    // The config folder cannot be created where a file stands.
    write_bytes(m_temporary.path() / "file", "x");
    EXPECT_EQ(error_of(save_config_to_path(before, m_temporary.path() / "file" / "Vortixa" / "config.json")),
              "Could not create config folder " + (m_temporary.path() / "file" / "Vortixa").string());

    ASSERT_EQ(error_of(save_config_to_path(before, path())), "saved");
    const std::string saved_bytes = read_bytes(path());

    // A backup that cannot be written stops the save before anything is written.
    fs::create_directories(backup() / "occupied");
    EXPECT_EQ(error_of(save_config_to_path(after, path())), "Could not back up config file at " + path().string());
    EXPECT_EQ(read_bytes(path()), saved_bytes);
    EXPECT_FALSE(fs::exists(tmp()));
    // Each obstacle has to go before the next, since a save stops at the first step that fails.
    fs::remove_all(backup());

    // The temporary file cannot be created.
    fs::create_directories(tmp() / "occupied");
    EXPECT_EQ(error_of(save_config_to_path(after, path())), "Could not create temporary config " + tmp().string());
    EXPECT_EQ(read_bytes(path()), saved_bytes);
    fs::remove_all(tmp());

    // The final rename cannot replace a folder.
    fs::create_directories(folder() / "elsewhere" / "occupied");
    EXPECT_EQ(error_of(write_config_atomically(after, folder() / "elsewhere")),
              "Could not replace config " + (folder() / "elsewhere").string() + " with " +
                  (folder() / "elsewhere.tmp").string());
    EXPECT_TRUE(fs::exists(folder() / "elsewhere" / "occupied"));
}

TEST_F(ConfigStorage, UnwritableFolderKeepsTheFileIntact) {
    AppConfig before = default_app_config(AppLanguage::En);
    AppConfig after = before;
    after.bindings.clear();
    ASSERT_EQ(error_of(save_config_to_path(before, path())), "saved");
    const std::string saved_bytes = read_bytes(path());
    // The saved file is private to its owner; let the unprivileged child read it, so only the folder stops it.
    fs::permissions(path(), fs::perms(0644));

    // Without write permission on the folder no entry can be created, renamed or removed in it.
    // Creating the backup is the first step that needs this.
    fs::permissions(folder(), fs::perms(0555));
    EXPECT_EQ(run_unprivileged([&] { return error_of(save_config_to_path(after, path())); }),
              "Could not back up config file at " + path().string());

    // With a writable backup and temporary file already present, the save gets as far as the rename.
    fs::permissions(folder(), fs::perms(0755));
    // Writing to a file that already exists needs permission on the file only, not on its folder.
    // With both files in place and writable by others, the backup and the temporary file succeed
    // and the rename, which changes the folder, is the first to fail.
    write_bytes(backup(), "");
    write_bytes(tmp(), "");
    fs::permissions(backup(), fs::perms(0666));
    fs::permissions(tmp(), fs::perms(0666));
    fs::permissions(folder(), fs::perms(0555));
    EXPECT_EQ(run_unprivileged([&] { return error_of(save_config_to_path(after, path())); }),
              "Could not replace config " + path().string() + " with " + tmp().string());
    EXPECT_EQ(read_bytes(path()), saved_bytes);
    // The backup was planted empty, so its new content shows that the backup step had finished
    // before the rename failed.
    EXPECT_EQ(read_bytes(backup()), saved_bytes);

    fs::permissions(folder(), fs::perms(0755));
    // With no configuration file there is nothing to back up, so the first obstacle is creating
    // the temporary file.
    fs::remove(path());
    fs::remove(tmp());
    fs::permissions(folder(), fs::perms(0555));
    EXPECT_EQ(run_unprivileged([&] { return error_of(save_config_to_path(after, path())); }),
              "Could not create temporary config " + tmp().string());
    EXPECT_FALSE(fs::exists(path()));
}

TEST_F(ConfigStorage, StartupCreatesTheDefaultsOnFirstStart) {
    // Overrides the fixture's language for this test: the defaults, down to the names of the
    // gestures, follow the system language.
    ScopedEnvironmentVariable language("LANGUAGE", "zh_TW.UTF-8");
    std::ostringstream errors;
    StartupConfig loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.warning, std::nullopt);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(loaded.config.language, AppLanguage::ZhTw);
    ASSERT_EQ(loaded.config.bindings.size(), 3u);
    EXPECT_EQ(loaded.config.bindings[0].name, "後退 (向左劃一筆)");
    // The defaults are written to disk at once, so the next start finds the same configuration.
    EXPECT_EQ(*read_config_from_path(path()), loaded.config);
    EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(ConfigStorage, StartupUsesAValidFileAndSavesItOnlyWhenNormalizationChangedIt) {
    AppConfig stored = default_app_config(AppLanguage::En);
    ASSERT_EQ(error_of(save_config_to_path(stored, path())), "saved");
    std::ostringstream errors;
    StartupConfig loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.config, stored);
    EXPECT_EQ(loaded.warning, std::nullopt);
    // A save over an existing file always leaves a backup, so a missing backup shows that this
    // start did not save.
    EXPECT_FALSE(fs::exists(backup()));

    AppConfig unnormalized = stored;
    unnormalized.trigger.match_threshold = 0.7;
    const std::string unnormalized_bytes = config_text(unnormalized);
    // Planted directly, because a save would have normalized the threshold on the way.
    write_bytes(path(), unnormalized_bytes);
    loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.config, stored);
    EXPECT_EQ(loaded.warning, std::nullopt);
    // The backup keeps the user's own bytes from before normalization.
    EXPECT_EQ(read_bytes(backup()), unnormalized_bytes);
    EXPECT_EQ(*read_config_from_path(path()), stored);
    EXPECT_EQ(errors.str(), "");
}

TEST_F(ConfigStorage, StartupKeepsAReadableFileThatCannotBeSavedBack) {
    AppConfig unnormalized = default_app_config(AppLanguage::En);
    unnormalized.bindings.resize(1);
    unnormalized.trigger.minimum_distance = -1.0;
    // Blocks the backup, so the save that follows normalization fails.
    fs::create_directories(backup() / "occupied");
    write_bytes(path(), config_text(unnormalized));
    std::ostringstream errors;
    StartupConfig loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.config, normalized(unnormalized));
    // The loaded settings are valid and in use, so the user gets no warning; the failed save goes
    // to the error stream only.
    EXPECT_EQ(loaded.warning, std::nullopt);
    EXPECT_EQ(errors.str(),
              "Vortixa could not save config: Could not back up config file at " + path().string() + "\n");
}

TEST_F(ConfigStorage, StartupRestoresADamagedFileFromItsBackup) {
    AppConfig good = default_app_config(AppLanguage::Zh);
    good.trigger.match_threshold = 0.7;
    fs::create_directories(folder());
    const std::string backup_bytes = config_text(good);
    write_bytes(backup(), backup_bytes);
    write_bytes(path(), "{\"language\": \"zh\", \"trig");
    std::ostringstream errors;
    StartupConfig loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.config, normalized(good));
    ASSERT_TRUE(loaded.warning);
    EXPECT_TRUE(loaded.warning->starts_with("配置文件已损坏，已从最近备份恢复。损坏的文件已保存为 " +
                                            folder().string() + "/config.json.damaged-"))
        << *loaded.warning;
    EXPECT_NE(loaded.warning->find("（parse error at line 1, column 25: "), std::string::npos) << *loaded.warning;
    EXPECT_EQ(*read_config_from_path(path()), normalized(good));
    EXPECT_EQ(read_bytes(backup()), backup_bytes);
    EXPECT_EQ(errors.str(), "");
}

TEST_F(ConfigStorage, StartupRestoresTheDefaultsWhenFileAndBackupAreDamaged) {
    struct Case {
        std::string bytes;
        std::string cause;
    };
    const Case cases[] = {
        {"{}", "Could not parse config file at "},
        {"\xFF\xFE{}", "Could not read config file at "},
    };
    for (const auto& c : cases) {
        fs::create_directories(folder());
        write_bytes(path(), c.bytes);
        write_bytes(backup(), "[]");
        std::ostringstream errors;
        StartupConfig loaded = load_config_at(path(), errors);
        EXPECT_EQ(loaded.config.bindings.size(), 3u);
        ASSERT_TRUE(loaded.warning);
        EXPECT_TRUE(loaded.warning->starts_with(
            "The configuration file could not be read. Default settings were restored: " + c.cause + path().string() +
            ". The damaged file is kept as "))
            << *loaded.warning;
        EXPECT_EQ(*read_config_from_path(path()), loaded.config);
        EXPECT_EQ(read_bytes(backup()), "[]");
        fs::remove_all(folder());
        EXPECT_EQ(errors.str(), "");
    }
}

TEST_F(ConfigStorage, StartupFallsBackToDefaultsInMemoryWhenNothingCanBeWritten) {
    std::ostringstream errors;
    // The path comes in as a Result, so a failure to find the folder takes the same route as a
    // failure to load and still yields a usable configuration.
    StartupConfig loaded =
        load_config_at(Result<fs::path>(make_error("Could not resolve user config directory")), errors);
    EXPECT_EQ(loaded.config.bindings.size(), 3u);
    EXPECT_EQ(
        loaded.warning,
        "The configuration could not be loaded. Default settings are in use: Could not resolve user config directory");
    EXPECT_EQ(errors.str(), "Vortixa could not load config, using defaults: Could not resolve user config directory\n");

    // A read-only config folder at first start.
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms(0555));
    // The stream and the loaded result exist only in the child, so both are joined into the one
    // string that comes back, with "|" between them.
    std::string answer = run_unprivileged([&] {
        std::ostringstream child_errors;
        StartupConfig child_loaded = load_config_at(path(), child_errors);
        return child_errors.str() + "|" + child_loaded.warning.value_or("none");
    });
    std::string cause = "Could not create temporary config " + tmp().string();
    EXPECT_EQ(answer, "Vortixa could not load config, using defaults: " + cause +
                          "\n|The configuration could not be loaded. Default settings are in use: " + cause);
    EXPECT_FALSE(fs::exists(path()));
}

// Does not follow links, so a link would show its own permissions and not those of its target. The
// mask keeps the read, write and execute bits alone.
fs::perms permissions_of(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

// Dotfile managers keep "config.json" in a repository of their own and link it into the config folder. A save
// writes the linked file in place and leaves the link as it was; the backup stays a plain file beside the link.
TEST_F(ConfigStorage, SavesThroughASymbolicLinkAndKeepsIt) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& link, const fs::path& target)> make_link;
        bool target_exists;
    };
    const Case cases[] = {
        {"absolute", [](const fs::path& link, const fs::path& target) { fs::create_symlink(target, link); }, true},
        {"relative",
         [](const fs::path& link, const fs::path& target) {
             // A relative link is resolved from the folder that holds it, not from the working
             // folder: from Vortixa/ the text "../dotfiles/vortixa.json" leads to the target.
             fs::create_symlink(fs::path("..") / target.parent_path().filename() / target.filename(), link);
         },
         true},
        {"chain of two",
         [](const fs::path& link, const fs::path& target) {
             // Following only one step would end at middle.json and replace that link with a plain
             // file.
             fs::create_symlink(target, target.parent_path() / "middle.json");
             fs::create_symlink(target.parent_path() / "middle.json", link);
         },
         true},
        {"target not yet there", [](const fs::path& link, const fs::path& target) { fs::create_symlink(target, link); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder temporary;
        const fs::path dotfiles = temporary.path() / "dotfiles";
        const fs::path target = dotfiles / "vortixa.json";
        const fs::path link = temporary.path() / "Vortixa" / "config.json";
        fs::create_directories(dotfiles);
        fs::create_directories(link.parent_path());
        AppConfig first = default_app_config(AppLanguage::En);
        if (c.target_exists) {
            write_bytes(target, config_text(first));
            // A mode that differs from the 0600 of new files, so the check below can tell a kept
            // mode from a fresh one.
            fs::permissions(target, fs::perms(0640));
        }
        c.make_link(link, target);
        const fs::path link_text = fs::read_symlink(link);

        AppConfig second = first;
        second.bindings.pop_back();
        // Two saves, so that a backup exists in every case: where the target is not there yet, the
        // first save creates it and only the second has something to back up. Afterwards the
        // target holds the third configuration and the backup the second.
        ASSERT_EQ(error_of(save_config_to_path(second, link)), "saved");
        AppConfig third = second;
        third.trigger.minimum_distance = 20.0;
        ASSERT_EQ(error_of(save_config_to_path(third, link)), "saved");

        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), link_text);
        EXPECT_EQ(*read_config_from_path(target), third);
        EXPECT_EQ(permissions_of(target), fs::perms(c.target_exists ? 0640 : 0600));
        const fs::path backup = path_with_suffix(link, ".bak");
        EXPECT_FALSE(fs::is_symlink(backup));
        EXPECT_EQ(*read_config_from_path(backup), second);
        EXPECT_FALSE(fs::exists(path_with_suffix(target, ".tmp")));
        EXPECT_FALSE(fs::exists(path_with_suffix(link, ".tmp")));
        EXPECT_FALSE(fs::exists(path_with_suffix(target, ".bak")));
    }
}

TEST_F(ConfigStorage, LinksThatLeadNowhereAreRefusedWithoutWriting) {
    fs::create_directories(folder());
    // A loop of links, and a link into a folder that does not exist.
    fs::create_symlink(folder() / "loop.json", path());
    fs::create_symlink(path(), folder() / "loop.json");
    EXPECT_EQ(error_of(save_config_to_path(default_app_config(AppLanguage::En), path())),
              "Could not follow config link " + path().string());
    EXPECT_TRUE(fs::is_symlink(path()));

    fs::remove(path());
    const fs::path missing = m_temporary.path() / "missing" / "vortixa.json";
    fs::create_symlink(missing, path());
    // The temporary file goes beside the link's target, because a rename works only within one
    // file system. The target's missing folder is reported and not created, unlike the config
    // folder itself.
    EXPECT_EQ(error_of(save_config_to_path(default_app_config(AppLanguage::En), path())),
              "Could not create temporary config " + path_with_suffix(missing, ".tmp").string());
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_FALSE(fs::exists(m_temporary.path() / "missing"));
}

TEST_F(ConfigStorage, StartupRestoresALinkedFileFromItsBackupThroughTheLink) {
    AppConfig good = default_app_config(AppLanguage::En);
    const fs::path target = m_temporary.path() / "dotfiles" / "vortixa.json";
    fs::create_directories(target.parent_path());
    fs::create_directories(folder());
    write_bytes(target, "{\"language\": \"en\", \"trig");
    fs::create_symlink(target, path());
    write_bytes(backup(), config_text(good));
    std::ostringstream errors;
    StartupConfig loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.config, normalized(good));
    ASSERT_TRUE(loaded.warning);
    EXPECT_TRUE(
        loaded.warning->starts_with("The configuration file was damaged and restored from the latest backup. "
                                    "The damaged file is kept as " +
                                    folder().string() + "/config.json.damaged-"))
        << *loaded.warning;
    EXPECT_TRUE(fs::is_symlink(path()));
    EXPECT_EQ(*read_config_from_path(target), normalized(good));
    EXPECT_EQ(errors.str(), "");
}

// Every file's content under `root`, for telling that no byte the user wrote went missing.
std::vector<std::string> every_file_content(const fs::path& root) {
    std::vector<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink())
            contents.push_back(read_bytes(entry.path()));
    return contents;
}

// A hand-edited or copied configuration that does not load: whatever the start-up load and the saves after it
// do, the bytes of "config.json" and of its backup stay on disk, in place or in a copy the warning names.
TEST_F(ConfigStorage, ADamagedConfigurationIsNeverLost) {
    AppConfig good = default_app_config(AppLanguage::En);
    good.trigger.match_threshold = 0.65;
    const std::string good_text = config_text(good);
    std::string typo = good_text;  // a missing comma, as a hand edit leaves it
    typo.erase(typo.find(','), 1);
    std::string not_utf8 = good_text;
    not_utf8.insert(not_utf8.find("\"name\": \"") + 9, "\xFF");

    const fs::path dotfiles = m_temporary.path() / "dotfiles" / "vortixa.json";
    struct Case {
        const char* name;
        std::optional<std::string> file;    // "config.json" (none: a folder in its place)
        std::optional<std::string> backup;  // "config.json.bak"
        std::vector<std::string> warning_has;
        bool kept;                // a copy "config.json.damaged-…" holds the file's bytes
        bool unreadable = false;  // the file's mode is 0000, and the load runs without root's rights
        bool linked = false;      // "config.json" links to a dotfiles repository
        bool replaced = true;     // the start-up load writes a loadable "config.json"
    };
    const Case cases[] = {
        {"typo with a good backup",
         typo,
         good_text,
         {"restored from the latest backup", "(parse error at line 3, column 14: "},
         true},
        {"typo without a backup",
         typo,
         std::nullopt,
         {"Default settings were restored", "(parse error at line 3, column 14: "},
         true},
        {"both damaged",
         typo,
         "{\"language\": \"en\" \"trigger\": {}}",
         {"Default settings were restored", "The damaged backup is kept as", "(parse error at line 1, column 27: "},
         true},
        {"not UTF-8", not_utf8, std::nullopt, {"not UTF-8 from line"}, true},
        {"unreadable",
         good_text,
         std::nullopt,
         {"could not be read (Permission denied); it is left as it is"},
         false,
         true,
         false,
         false},
        {"a folder in its place",
         std::nullopt,
         good_text,
         {"could not be read (Is a directory)"},
         false,
         false,
         false,
         false},
        {"empty", "", good_text, {"restored from the latest backup", "was empty"}, false},
        {"linked",
         typo,
         good_text,
         {"restored from the latest backup", "(parse error at line 3, column 14: "},
         true,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_temporary.path() / "dotfiles");
        fs::remove_all(folder());
        fs::create_directories(folder());
        const fs::path written = c.linked ? dotfiles : path();
        if (c.linked) {
            fs::create_directories(dotfiles.parent_path());
            fs::create_symlink(dotfiles, path());
        }
        if (c.file)
            write_bytes(written, *c.file);
        else
            fs::create_directories(path() / "kept.txt");
        if (c.backup)
            write_bytes(backup(), *c.backup);

        // Loads, then saves twice as the settings would, so that the backup is replaced as well.
        auto start_and_save = [&] {
            std::ostringstream errors;
            StartupConfig loaded = load_config_at(path(), errors);
            AppConfig changed = loaded.config;
            changed.trigger.minimum_distance = 25.0;
            const std::string first = error_of(save_config_to_path(changed, path()));
            const std::string second = error_of(save_config_to_path(changed, path()));
            return loaded.warning.value_or("no warning") + "|" + first + "|" + second;
        };
        std::string answer;
        if (c.unreadable) {
            // As root the mode would not stop the load; the child runs as "nobody" then, in a folder it may write.
            fs::permissions(written, fs::perms::none);
            fs::permissions(folder(), fs::perms(0777));
            answer = run_unprivileged(start_and_save);
            fs::permissions(written, fs::perms(0600));
        } else {
            answer = start_and_save();
        }
        const std::string warning = answer.substr(0, answer.find('|'));
        for (const auto& part : c.warning_has)
            EXPECT_NE(warning.find(part), std::string::npos) << part << " in: " << warning;

        const auto contents = every_file_content(m_temporary.path());
        // A backup that loads lives on in the restored file; a damaged one must be kept like the file.
        const bool backup_damaged = c.backup && !parse_app_config(*c.backup);
        for (const auto* original : {&c.file, backup_damaged ? &c.backup : &c.file}) {
            if (*original && !(*original)->empty()) {
                EXPECT_NE(std::find(contents.begin(), contents.end(), **original), contents.end())
                    << "lost: " << **original;
            }
        }
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().filename().string().starts_with("config.json.damaged-"))
                copies.push_back(entry.path());
        if (c.kept) {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(read_bytes(copies[0]), *c.file);
            EXPECT_NE(warning.find(copies[0].string()), std::string::npos) << "the warning says where it is";
            EXPECT_EQ(permissions_of(copies[0]), fs::perms(0600));
        } else {
            EXPECT_TRUE(copies.empty());
        }
        if (c.replaced) {
            EXPECT_TRUE(read_config_from_path(written)) << "the repaired file loads";
        } else if (c.file) {
            EXPECT_EQ(read_bytes(written), *c.file) << "a file it could not read is left as it is";
        }
        if (c.linked) {
            EXPECT_TRUE(fs::is_symlink(path()));
            EXPECT_EQ(fs::read_symlink(path()), dotfiles);
        }
    }
}

TEST_F(ConfigStorage, DamagedCopiesAreNeverOverwrittenAndAFewAreKept) {
    fs::create_directories(folder());
    std::vector<std::string> versions;
    for (std::size_t i = 0; i < kDamagedCopiesKept + 2; ++i) {
        versions.push_back("{\"version\": " + std::to_string(i) + " oops");
        write_bytes(path(), versions.back());
        std::ostringstream errors;
        (void)load_config_at(path(), errors);
    }
    // The same damage again is already kept: no second copy of it.
    write_bytes(path(), versions.back());
    std::ostringstream errors;
    (void)load_config_at(path(), errors);

    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder()))
        if (entry.path().filename().string().starts_with("config.json.damaged-"))
            kept.push_back(read_bytes(entry.path()));
    std::sort(kept.begin(), kept.end());
    const std::vector<std::string> newest(versions.end() - kDamagedCopiesKept, versions.end());
    EXPECT_EQ(kept, newest) << "made within one second, each copy has a name of its own; the oldest go first";
}

// The folder holds shell commands and paths of the user's choosing: what the storage creates is the user's alone,
// whatever the umask, and a backup or temporary file left with wider permissions is made private when reused.
TEST_F(ConfigStorage, FilesAndFoldersItCreatesArePrivate) {
    // With an empty umask the system takes no permissions away, so private modes can only come
    // from the storage code itself.
    const mode_t previous_umask = ::umask(0);
    // Three folder levels are missing here, and each one the save creates has to be private, not
    // just the last.
    const fs::path deep = m_temporary.path() / "home" / ".config" / "Vortixa" / "config.json";
    AppConfig config = default_app_config(AppLanguage::En);
    ASSERT_EQ(error_of(save_config_to_path(config, deep)), "saved");
    // Leftovers with wide permissions: the next save has to write its backup and its temporary
    // file over these.
    write_bytes(path_with_suffix(deep, ".bak"), "old");
    write_bytes(path_with_suffix(deep, ".tmp"), "stale");
    fs::permissions(path_with_suffix(deep, ".bak"), fs::perms(0644));
    fs::permissions(path_with_suffix(deep, ".tmp"), fs::perms(0666));
    config.bindings.pop_back();
    ASSERT_EQ(error_of(save_config_to_path(config, deep)), "saved");
    ::umask(previous_umask);

    for (const fs::path& created :
         {m_temporary.path() / "home", m_temporary.path() / "home" / ".config", deep.parent_path()})
        EXPECT_EQ(permissions_of(created), fs::perms(0700)) << created;
    // A rename carries the temporary file's mode along, so 0600 here shows that the stale file's
    // 0666 did not survive the save.
    EXPECT_EQ(permissions_of(deep), fs::perms(0600));
    EXPECT_EQ(permissions_of(path_with_suffix(deep, ".bak")), fs::perms(0600));
}

// Far more gestures, and far longer recordings, than anyone draws by hand still load as they were written, and a
// start that finds nothing to normalize leaves the file alone.
TEST_F(ConfigStorage, LargeConfigurationsLoadAsWrittenAndStayUntouched) {
    AppConfig large = default_app_config(AppLanguage::En);
    for (auto& binding : vortixa::testing::many_bindings(300, 3))
        large.bindings.push_back(std::move(binding));
    vortixa::testing::Stroke long_recording;
    // A wave running from x = 0 to 999.99, with y between 50 and 350.
    for (int i = 0; i < 100000; ++i)
        long_recording.push_back({i * 0.01, 200.0 + 150.0 * std::sin(i / 3000.0)});
    // Index 3 is the first binding after the three defaults.
    large.bindings[3] = vortixa::testing::binding_for("long-recording", long_recording);
    // A save writes the normalized form, so the copy kept for comparison has to be in that form
    // too.
    normalize_defaults(large);
    ASSERT_EQ(error_of(save_config_to_path(large, path())), "saved");
    const std::string bytes = read_bytes(path());

    std::ostringstream errors;
    StartupConfig loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.warning, std::nullopt);
    EXPECT_EQ(errors.str(), "");
    // A plain truth check, because a failing EXPECT_EQ would print both configurations in full.
    EXPECT_TRUE(loaded.config == large);
    EXPECT_EQ(loaded.config.bindings[3].symbol_template->raw_points.size(), 100000u);
    EXPECT_TRUE(read_bytes(path()) == bytes);
    EXPECT_FALSE(fs::exists(backup()));
}

// A file too large to load is never read, and neither the backup nor the defaults replace it: the defaults are used
// in memory, and saves refuse until the user has dealt with the file. A sparse file has the size without the cost.
TEST_F(ConfigStorage, AFileTooLargeToLoadIsLeftAsItIs) {
    fs::create_directories(folder());
    const std::string good_backup = config_text(default_app_config(AppLanguage::Zh));
    write_bytes(backup(), good_backup);
    const std::string head = "{\"language\": \"en\"";
    write_bytes(path(), head);
    // One byte over the limit. The added part reads as zero bytes and takes up little or no disk
    // space.
    fs::resize_file(path(), kConfigSizeLimitBytes + 1);
    const std::string refusal = "Config file at " + path().string() + " is larger than 64 MiB and is left as it is";

    std::ostringstream errors;
    StartupConfig loaded = load_config_at(path(), errors);
    EXPECT_EQ(loaded.config.bindings.size(), 3u);
    EXPECT_EQ(loaded.warning, "The configuration could not be loaded. Default settings are in use: " + refusal);
    EXPECT_EQ(errors.str(), "Vortixa could not load config, using defaults: " + refusal + "\n");
    // Without this refusal, the defaults held in memory would replace the user's file at the next
    // save.
    EXPECT_EQ(error_of(save_config_to_path(loaded.config, path())), refusal);
    EXPECT_EQ(read_config_from_path(path()).error().message, refusal);

    EXPECT_EQ(fs::file_size(path()), kConfigSizeLimitBytes + 1);
    // Reads only as many bytes as were planted, rather than pulling the whole 64 MiB into memory.
    std::ifstream start(path(), std::ios::binary);
    std::string head_now(head.size(), '\0');
    start.read(head_now.data(), static_cast<std::streamsize>(head_now.size()));
    EXPECT_EQ(head_now, head);
    EXPECT_EQ(read_bytes(backup()), good_backup);
    EXPECT_FALSE(fs::exists(tmp()));

    // At the limit itself the file is read (and here found damaged).
    fs::resize_file(path(), kConfigSizeLimitBytes);
    // Zero bytes are valid UTF-8 but not valid JSON after the head, so the complaint comes from
    // parsing, which shows that the size check let the file through.
    EXPECT_EQ(read_config_from_path(path()).error().message, "Could not parse config file at " + path().string());
}

// A process killed at any moment of a save leaves "config.json" holding one complete configuration: one that was
// written, never a mixture, never one older than a save that had finished. A kill, unlike a power cut, does not
// depend on the flushes reaching the disk, so the test runs in memory-backed /dev/shm when there is one, where a
// save takes a fraction of a millisecond and hundreds of kills fit in a few seconds.
TEST(ConfigStorageKill, KillingASavingProcessNeverLeavesADamagedFile) {
    std::error_code no_shm;
    TemporaryFolder temporary(fs::is_directory("/dev/shm", no_shm) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    const fs::path path = temporary.path() / "Vortixa" / "config.json";
    const AppConfig base = default_app_config(AppLanguage::En);
    // Marks each configuration with its number twice: as the distance and in the name of one of
    // the three bindings. Generation 2000001, for example, has distance 2000001 and renames
    // binding 0. A file mixing two saves would not match what this function builds from the
    // distance read back. The numbers stay near a billion at most, which a double holds exactly.
    auto generation_config = [&](long generation) {
        AppConfig config = base;
        config.trigger.minimum_distance = static_cast<double>(generation);
        config.bindings[static_cast<std::size_t>(generation % 3)].name = "generation " + std::to_string(generation);
        return normalized(config);
    };

    constexpr int kCalibrationSaves = 20;
    auto start = std::chrono::steady_clock::now();
    // Besides timing a save, this leaves generation 20 in the file, so a child killed before
    // finishing its first save still leaves something to read.
    for (int i = 1; i <= kCalibrationSaves; ++i)
        ASSERT_EQ(error_of(save_config_to_path(generation_config(i), path)), "saved");
    auto save_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) /
                     kCalibrationSaves;

    std::mt19937 random(20261215);
    // Kill within up to three save times. A forked child saves slower than the calibration did (copy-on-write
    // faults), and slower still on a loaded machine or under a sanitizer, so the bound follows the median save time
    // the children have shown.
    std::vector<std::chrono::microseconds> child_saves;
    auto typical_save = save_time;
    long last_seen = kCalibrationSaves;
    int kills_during_write = 0;
    // Rounds go on past the planned number, within a cap, until some kill has hit the window being checked.
    constexpr int kRounds = 250;
    constexpr int kMaxRounds = 1000;
    for (int round = 1; round <= kRounds || (kills_during_write == 0 && round <= kMaxRounds); ++round) {
        // A block of a million numbers for each round keeps the generations of successive children
        // apart and rising, so a smaller number always means an older save.
        const long first_generation = round * 1000000L;
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            // Never ends by itself: the child goes on saving until the parent kills it.
            for (long generation = first_generation;; ++generation) {
                (void)save_config_to_path(generation_config(generation), path);
                // Sent only after the save has returned, so each byte the parent reads stands for
                // one finished save.
                [[maybe_unused]] auto written = write(progress[1], "s", 1);
            }
        }
        // With the parent's writing end closed, a child that dies early makes the read return 0
        // and the assertion fail, instead of blocking for ever.
        close(progress[1]);
        // Let the child finish 0, 1 or 2 saves, then kill it somewhere inside the next one, whatever the load.
        const int finished_saves = round % 3;
        char byte;
        auto previous_save_end = std::chrono::steady_clock::now();
        for (int i = 0; i < finished_saves; ++i) {
            ASSERT_EQ(read(progress[0], &byte, 1), 1);
            const auto save_end = std::chrono::steady_clock::now();
            // The first interval also contains the fork and the child's start, so only the time
            // between the first and the second byte is a sample. Samples therefore come from the
            // rounds that wait for two saves, the first being round 2.
            if (i > 0) {
                child_saves.push_back(
                    std::chrono::duration_cast<std::chrono::microseconds>(save_end - previous_save_end));
                auto median = child_saves.begin() + static_cast<std::ptrdiff_t>(child_saves.size() / 2);
                // Only puts the median in its place and leaves the rest unsorted, which is enough
                // since the order of the samples is not used. The estimate never falls below the
                // calibrated time.
                std::nth_element(child_saves.begin(), median, child_saves.end());
                typical_save = std::max(save_time, *median);
            }
            previous_save_end = save_end;
        }
        // With a typical save of 400 microseconds the delay is anything from 0 to 1200, so the
        // kill may also land one or more saves later. The lower limit of 1 keeps the range valid
        // when the measured time rounds to zero.
        std::uniform_int_distribution<long> delay_us(0, std::max<long>(1, 3 * typical_save.count()));
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        // The files are examined only after the child is gone for certain.
        waitpid(child, nullptr, 0);
        close(progress[0]);
        // A temporary file left behind means the kill came after it was created and before the
        // rename. It stays there, so the next child also has to cope with the leftover.
        kills_during_write += fs::exists(path_with_suffix(path, ".tmp"));

        auto read_back = read_config_from_path(path);
        ASSERT_TRUE(read_back) << "round " << round << ": " << read_back.error().message;
        auto generation = static_cast<long>(read_back->trigger.minimum_distance);
        // Rebuilds the whole configuration from the one number and compares everything, so a file
        // that parses but mixes two saves fails too.
        ASSERT_TRUE(*read_back == generation_config(generation)) << "round " << round << ": generation " << generation;
        ASSERT_GE(generation, last_seen) << "round " << round;
        if (finished_saves > 0) {
            // If two saves were seen to finish in round 5, these were generations 5000000 and
            // 5000001, so the file must hold 5000001 or later. In rounds that wait for none, a
            // generation from an earlier round is still allowed, and only the check against
            // last_seen applies.
            ASSERT_GE(generation, first_generation + finished_saves - 1)
                << "round " << round << ": a finished save was lost";
        }
        last_seen = generation;
    }
    // Some kills must have hit a save between creating the temporary file and renaming it.
    EXPECT_GT(kills_during_write, 0);
}

}  // namespace
}  // namespace vortixa::config
