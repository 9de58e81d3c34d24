#include "config/config_storage.h"

#include "common/file_reading.h"
#include "common/file_writing.h"
#include "common/system_error.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "config/config_json.h"
#include "config/damaged_copies.h"
#include "config/default_presets.h"
#include "config/normalization.h"

#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vortixa::config {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> account_home_folder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        !*found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

// Like `mkdir -p -m 0700`: every folder created on the way is private to the user, since the configuration
// folder holds shell commands, application paths and logs of what the user draws. Existing folders keep their
// permissions.
bool create_private_folders(const fs::path& folder) {
    struct stat metadata {};
    if (::stat(folder.c_str(), &metadata) == 0)
        return S_ISDIR(metadata.st_mode);
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !create_private_folders(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The file a save replaces: `path` itself or, when `path` is a symbolic link (as dotfile managers make them),
// the file at the end of its chain of links, so that the save writes through the link instead of replacing it
// with a plain file. A missing target is the file to create.
Result<fs::path> link_target(const fs::path& path) {
    constexpr int kMaxLinks = 40;  // the kernel's own limit for one lookup
    fs::path current = path;
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat metadata {};
        if (::lstat(current.c_str(), &metadata) != 0 || !S_ISLNK(metadata.st_mode))
            return current;
        std::error_code error;
        fs::path next = fs::read_symlink(current, error);
        if (error)
            return make_error(ErrorCode::Storage, "Could not follow config link " + current.string());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return make_error(ErrorCode::Storage, "Could not follow config link " + path.string());
}

Result<std::string> read_text_file(const fs::path& path) {
    // The size is checked before reading; a file that grows meanwhile is not read without end.
    std::string text = VORTIXA_TRY(read_file_text(path, kConfigSizeLimitBytes));
    if (!is_valid_utf8(text))
        return make_error(ErrorCode::Storage, "stream did not contain valid UTF-8");
    return text;
}

// Opens `path` for writing, emptied, with the permission bits `mode`. An existing file keeps its inode, so its
// mode is set explicitly; that is best effort, since a file of another owner that we may write stays usable.
UniqueFd open_for_rewrite(const fs::path& path, mode_t mode) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (file.valid())
        (void)::fchmod(file.get(), mode);
    return file;
}

// Copies the content only: the backup is a byte copy, whoever owns it.
bool copy_bytes(const fs::path& from, const fs::path& to) {
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    // Anything but a file (a folder in its place) is refused before the backup it would replace is emptied.
    if (struct stat metadata{}; !source.valid() || ::fstat(source.get(), &metadata) != 0 || !S_ISREG(metadata.st_mode))
        return false;
    UniqueFd target = open_for_rewrite(to, 0600);
    if (!target.valid())
        return false;
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(source.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return target.close();
        if (!write_fully(target.get(), std::string_view(buffer, static_cast<std::size_t>(count))))
            return false;
    }
}

// Makes the rename itself durable. Best effort: the new file is already complete on disk.
void sync_folder(const fs::path& folder) {
    UniqueFd directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid())
        ::fsync(directory.get());
}

bool file_exists(const fs::path& path) {
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0;
}

bool too_large(const fs::path& path) {
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0 &&
           static_cast<std::uintmax_t>(metadata.st_size) > kConfigSizeLimitBytes;
}

std::string size_limit_text() { return std::to_string(kConfigSizeLimitBytes >> 20) + " MiB"; }

Error too_large_error(const fs::path& path) {
    return make_error(ErrorCode::Storage, "Config file at " + path.string() + " is larger than " + size_limit_text() +
                                              " and is left as it is");
}

std::string_view backup_restored_text(AppLanguage language) {
    switch (language) {
    case AppLanguage::Zh: return "配置文件已损坏，已从最近备份恢复。";
    case AppLanguage::ZhTw: return "設定檔已損壞，已從最近備份回復。";
    case AppLanguage::En: break;
    }
    return "The configuration file was damaged and restored from the latest backup.";
}

std::string defaults_restored_text(AppLanguage language, const std::string& error) {
    switch (language) {
    case AppLanguage::Zh: return "配置文件无法读取，已恢复默认设置：" + error;
    case AppLanguage::ZhTw: return "設定檔無法讀取，已回復預設設定：" + error;
    case AppLanguage::En: break;
    }
    return "The configuration file could not be read. Default settings were restored: " + error;
}

std::string defaults_in_use_text(AppLanguage language, const std::string& error) {
    switch (language) {
    case AppLanguage::Zh: return "配置读取失败，已使用默认设置：" + error;
    case AppLanguage::ZhTw: return "設定讀取失敗，已使用預設設定：" + error;
    case AppLanguage::En: break;
    }
    return "The configuration could not be loaded. Default settings are in use: " + error;
}

// What became of a file that could not be loaded, after the sentence saying so.
struct DamagedFile {
    fs::path path;
    Result<std::string> bytes = std::string();
    std::optional<fs::path> copy;       // where its bytes are kept
    std::optional<Error> keep_failure;  // why they could not be
    std::string description;            // where the text stops loading

    // Nothing may be written over the file: its bytes could neither be read nor kept.
    bool untouchable() const { return !bytes || keep_failure; }
};

DamagedFile keep_damaged(const fs::path& path) {
    DamagedFile damaged;
    damaged.path = path;
    damaged.bytes = read_file_text(path, kConfigSizeLimitBytes);
    if (!damaged.bytes)
        return damaged;
    damaged.description = damage_description(*damaged.bytes);
    auto copy = keep_damaged_copy(path, *damaged.bytes);
    if (copy)
        damaged.copy = *copy;
    else
        damaged.keep_failure = copy.release_error();
    return damaged;
}

// Ends the sentence so far, which may close on an error message, before a note is added to it.
void end_sentence(std::string& text, AppLanguage language) {
    const std::string_view stop = language == AppLanguage::En ? "." : "。";
    if (!text.ends_with(stop))
        text += stop;
}

std::string damaged_file_note(AppLanguage language, const DamagedFile& file, bool backup) {
    const std::string path = file.path.string();
    if (!file.bytes) {
        const std::string& cause = file.bytes.error().message;
        switch (language) {
        case AppLanguage::Zh:
            return "无法读取 " + path + "（" + cause + "），已保持原样；在它可以读取之前设置不会保存。";
        case AppLanguage::ZhTw:
            return "無法讀取 " + path + "（" + cause + "），已保持原樣；在可以讀取之前設定不會儲存。";
        case AppLanguage::En: break;
        }
        return " " + path + " could not be read (" + cause +
               "); it is left as it is, and settings are not saved until it can be read.";
    }
    if (file.keep_failure) {
        const std::string& cause = file.keep_failure->message;
        switch (language) {
        case AppLanguage::Zh: return "已保持原样（" + file.description + "）：" + cause;
        case AppLanguage::ZhTw: return "已保持原樣（" + file.description + "）：" + cause;
        case AppLanguage::En: break;
        }
        return " It is left as it is (" + file.description + "): " + cause;
    }
    if (!file.copy) {
        switch (language) {
        case AppLanguage::Zh: return backup ? "备份文件是空的。" : "该文件是空的。";
        case AppLanguage::ZhTw: return backup ? "備份檔案是空的。" : "該檔案是空的。";
        case AppLanguage::En: break;
        }
        return " " + path + " was empty.";
    }
    const std::string copy = file.copy->string();
    switch (language) {
    case AppLanguage::Zh:
        return (backup ? "损坏的备份已保存为 " : "损坏的文件已保存为 ") + copy + "（" + file.description + "）。";
    case AppLanguage::ZhTw:
        return (backup ? "損壞的備份已保存為 " : "損壞的檔案已保存為 ") + copy + "（" + file.description + "）。";
    case AppLanguage::En: break;
    }
    return (backup ? " The damaged backup is kept as " : " The damaged file is kept as ") + copy + " (" +
           file.description + ").";
}

StartupConfig use_defaults(const Error& error, std::ostream& errors) {
    errors << "Vortixa could not load config, using defaults: " << error.message << '\n';
    AppConfig defaults = default_app_config();
    std::string warning = defaults_in_use_text(defaults.language, error.message);
    return {std::move(defaults), std::move(warning)};
}

}  // namespace

Result<void> create_parent_folder(const fs::path& path) {
    fs::path folder = path.parent_path();
    if (folder.empty())
        return {};
    if (!create_private_folders(folder))
        return make_error(ErrorCode::Storage, "Could not create config folder " + folder.string());
    return {};
}

Result<fs::path> config_folder() {
    if (auto xdg = environment("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute())
        return fs::path(*xdg) / "Vortixa";
    std::optional<std::string> home = environment("HOME");
    if (!home)
        home = account_home_folder();
    if (!home)
        return make_error(ErrorCode::Storage, "Could not resolve user config directory");
    return fs::path(*home) / ".config" / "Vortixa";
}

Result<fs::path> config_path() { return VORTIXA_TRY(config_folder()) / "config.json"; }

fs::path path_with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

Result<AppConfig> read_config_from_path(const fs::path& path) {
    if (too_large(path))
        return too_large_error(path);
    auto text = read_text_file(path);
    if (!text)
        return make_error(ErrorCode::Storage, "Could not read config file at " + path.string());
    auto config = parse_app_config(*text);
    if (!config)
        return make_error(ErrorCode::Storage, "Could not parse config file at " + path.string());
    return config;
}

Result<void> write_config_atomically(const AppConfig& config, const fs::path& path) {
    VORTIXA_TRY(create_parent_folder(path));
    std::string text = VORTIXA_TRY(write_app_config_text(config));
    // Whatever is written must load again at the next start.
    if (text.size() > kConfigSizeLimitBytes)
        return make_error(ErrorCode::Storage,
                          "The configuration is larger than " + size_limit_text() + " and cannot be saved");

    // Through a link, the temporary file goes beside the target, where the rename can replace it atomically, and
    // the target keeps the permissions its owner gave it; a file of our own folder is private.
    const fs::path target = VORTIXA_TRY(link_target(path));
    mode_t mode = 0600;
    if (struct stat metadata{}; target != path && ::stat(target.c_str(), &metadata) == 0)
        mode = metadata.st_mode & 07777;

    fs::path tmp_path = path_with_suffix(target, ".tmp");
    UniqueFd file = open_for_rewrite(tmp_path, mode);
    if (!file.valid())
        return make_error(ErrorCode::Storage, "Could not create temporary config " + tmp_path.string());
    VORTIXA_TRY(write_fully(file.get(), text));
    if (::fsync(file.get()) != 0)
        return system_error(errno);
    if (!file.close())
        return system_error(errno);
    if (::rename(tmp_path.c_str(), target.c_str()) != 0)
        return make_error(ErrorCode::Storage,
                          "Could not replace config " + target.string() + " with " + tmp_path.string());
    sync_folder(target.parent_path());
    return {};
}

Result<void> save_config_to_path(const AppConfig& config, const fs::path& path) {
    VORTIXA_TRY(create_parent_folder(path));
    AppConfig normalized = config;
    normalize_defaults(normalized);
    // A file too large to load is the user's to sort out: replacing it would lose it with the save after next.
    if (too_large(path))
        return too_large_error(path);
    if (file_exists(path) && !copy_bytes(path, path_with_suffix(path, ".bak")))
        return make_error(ErrorCode::Storage, "Could not back up config file at " + path.string());
    return write_config_atomically(normalized, path);
}

StartupConfig load_startup_config(std::ostream& errors) { return load_config_at(config_path(), errors); }

StartupConfig load_config_at(const Result<fs::path>& resolved, std::ostream& errors) {
    if (!resolved)
        return use_defaults(resolved.error(), errors);
    const fs::path& path = *resolved;

    if (!file_exists(path)) {
        AppConfig defaults = default_app_config();
        if (auto saved = save_config_to_path(defaults, path); !saved)
            return use_defaults(saved.error(), errors);
        return {std::move(defaults), std::nullopt};
    }

    // Neither the backup nor the defaults may replace a file that was never read.
    if (too_large(path))
        return use_defaults(too_large_error(path), errors);

    auto loaded = read_config_from_path(path);
    if (loaded) {
        if (normalize_defaults(*loaded)) {
            // Dropping a configuration that was read fine because it cannot be written back would put the
            // defaults in memory, and the next successful save would then overwrite the user's gestures.
            if (auto saved = save_config_to_path(*loaded, path); !saved)
                errors << "Vortixa could not save config: " << saved.error().message << '\n';
        }
        return {std::move(*loaded), std::nullopt};
    }

    // The file is the user's, damaged or not: its bytes are kept beside it before a repair writes over it, and a
    // file whose bytes cannot be read or kept is not written over at all.
    const DamagedFile damaged = keep_damaged(path);
    const fs::path backup_path = path_with_suffix(path, ".bak");
    if (auto backup = read_config_from_path(backup_path)) {
        normalize_defaults(*backup);
        std::string warning(backup_restored_text(backup->language));
        end_sentence(warning, backup->language);
        warning += damaged_file_note(backup->language, damaged, false);
        // No new backup: the damaged file is overwritten and "config.json.bak" keeps the good copy. Should the
        // write fail, the restored configuration is still the one to use, for the same reason as above.
        if (!damaged.untouchable()) {
            if (auto written = write_config_atomically(*backup, path); !written)
                errors << "Vortixa could not save config: " << written.error().message << '\n';
        }
        return {std::move(*backup), std::move(warning)};
    }

    AppConfig defaults = default_app_config();
    std::string warning = damaged.untouchable() ? defaults_in_use_text(defaults.language, loaded.error().message)
                                                : defaults_restored_text(defaults.language, loaded.error().message);
    end_sentence(warning, defaults.language);
    warning += damaged_file_note(defaults.language, damaged, false);
    // The first save copies "config.json" over the backup: a damaged one is kept first.
    if (file_exists(backup_path)) {
        const DamagedFile damaged_backup = keep_damaged(backup_path);
        if (damaged_backup.bytes) {
            end_sentence(warning, defaults.language);
            warning += damaged_file_note(defaults.language, damaged_backup, true);
        }
    }
    if (damaged.untouchable())
        return {std::move(defaults), std::move(warning)};
    if (auto written = write_config_atomically(defaults, path); !written)
        return use_defaults(written.error(), errors);
    return {std::move(defaults), std::move(warning)};
}

}  // namespace vortixa::config
