#pragma once

#include "common/result.h"
#include "config/app_config.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

/// "config.json" on disk, with "config.json.bak" (the file as it was before the latest save) and
/// "config.json.tmp" (the next version while it is written) beside it. Errors carry only the outermost message of
/// the failure, for example "Could not back up config file at {path}".
namespace vortixa::config {

/// A configuration file larger than this is neither read nor replaced, and no larger one is written: reading it
/// would take seconds and hundreds of megabytes at every start. A gesture takes some 10 to 20 KB of JSON, so the
/// limit holds a few thousand.
inline constexpr std::uintmax_t kConfigSizeLimitBytes = std::uintmax_t{64} << 20;

/// $XDG_CONFIG_HOME/Vortixa, or ~/.config/Vortixa when that variable is unset, empty or relative. The home folder
/// is $HOME, else the account's home directory. Fails with "Could not resolve user config directory".
Result<std::filesystem::path> config_folder();

/// The config folder joined with "config.json".
Result<std::filesystem::path> config_path();

/// Creates the folder that holds `path` the way saves do: every folder made on the way is private to the user
/// (0700), existing ones keep their permissions. Errors: "Could not create config folder {folder}".
Result<void> create_parent_folder(const std::filesystem::path& path);

/// Appends `suffix` to the whole path text: "config.json" with ".bak" is "config.json.bak".
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix);

/// Reads and parses the file; no normalization. Errors: "Config file at {path} is larger than 64 MiB and is left
/// as it is", "Could not read config file at {path}" (missing, unreadable, not UTF-8), "Could not parse config
/// file at {path}".
Result<AppConfig> read_config_from_path(const std::filesystem::path& path);

/// Writes `config` as it is, so that a crash at any moment leaves either the old or the new file: creates the
/// folder, writes "{path}.tmp", flushes it to disk, renames it over `path` and flushes the folder. Folders it
/// creates are private to the user (0700), and so is the file (0600). When `path` is a symbolic link (dotfile
/// managers make them), the link stays: the file at the end of the link is replaced in the same way, with its
/// temporary file beside it, and keeps its permissions. Errors: "Could not create config folder {folder}",
/// "Could not follow config link {path}", "Could not create temporary config {tmp path}", the system's message
/// of a failed write or flush, "Could not replace config {path} with {tmp path}" (both paths are the link
/// target's when there is a link), "The configuration is larger than 64 MiB and cannot be saved".
Result<void> write_config_atomically(const AppConfig& config, const std::filesystem::path& path);

/// The way to persist a change: writes a normalized copy of `config` (the caller's value is not changed) after
/// copying the present file, if any, to "{path}.bak" (a private plain file beside `path`, also when `path` is a
/// link). A failed backup ("Could not back up config file at {path}") writes nothing, and so does a present file
/// too large to load ("Config file at {path} is larger than 64 MiB and is left as it is"). Callers hold the
/// configuration lock, so saves never interleave.
Result<void> save_config_to_path(const AppConfig& config, const std::filesystem::path& path);

/// The configuration to start with, and a warning for the settings page.
struct StartupConfig {
    AppConfig config;
    std::optional<std::string> warning;
};

/// The start-up load; never fails. A missing file starts from the defaults and saves them; a file that needs
/// normalization is saved normalized; a damaged file is replaced by its normalized backup, else by the defaults,
/// each with a warning in the configuration's language. When nothing can be loaded or written, the defaults are
/// used with a warning and "Vortixa could not load config, using defaults: {error}" goes to `errors`.
/// A configuration that was read but cannot be saved back is still used, and its save error goes to `errors`.
/// A file too large to load is left as it is, its backup unused: the defaults are used in memory with the
/// warning, and saves refuse to replace it until the user has dealt with it.
StartupConfig load_startup_config(std::ostream& errors);

/// `load_startup_config` for the file at `path` (or the error that resolving it gave).
StartupConfig load_config_at(const Result<std::filesystem::path>& path, std::ostream& errors);

}  // namespace vortixa::config
