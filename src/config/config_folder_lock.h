#pragma once

#include "common/result.h"
#include "common/unique_fd.h"

#include <filesystem>
#include <string_view>

/// Who may write "config.json": the running Vortixa keeps what it read at start and saves it back, so a program
/// that writes the file beside it (vortixa-cli import) would lose its change at Vortixa's next save. The running
/// program holds a shared lock on "instance.lock" in the configuration folder for its whole run; a writer takes it
/// exclusively, without waiting, and refuses while Vortixa holds it. The locks are the kernel's (flock): they end
/// with the process however it ends, so a lock file left behind by a crash blocks nothing and is never removed.
namespace vortixa::config {

/// The lock file's name, apart from "config.json" and the names kept beside it (".bak", ".tmp", ".damaged-…").
inline constexpr std::string_view kInstanceLockName = "instance.lock";

/// The running program's hold on the folder of `config_path`, to keep for its whole run: creates the folder
/// (private, as saves do) and the lock file when missing, and waits while a writer holds the lock, which takes a
/// writer the time of one import. Errors: "Could not create config folder {folder}", "Could not lock {lock
/// path}: {system message}".
Result<UniqueFd> hold_config_folder(const std::filesystem::path& config_path);

/// A writer's exclusive lock on the folder of `config_path`, tried without waiting; keep it while writing, so that
/// a Vortixa starting meanwhile reads the file only once it is written. Holds nothing (an invalid descriptor)
/// when the folder has no lock file: no Vortixa has used it. Errors: code Conflict, "Vortixa is running with the
/// configuration in {folder}", while a running Vortixa holds it; "Could not lock {lock path}: {system message}".
Result<UniqueFd> lock_config_folder_for_writing(const std::filesystem::path& config_path);

}  // namespace vortixa::config
