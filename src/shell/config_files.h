#pragma once

#include "shell/app_state.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace vortixa::shell {

/// The saver of the running application: resolves "config.json" in the configuration folder on every save (so a
/// folder that appears later is used) and saves there with backup. Errors are the storage layer's outermost
/// message.
ConfigSaver file_config_saver();

/// `name` in the folder that holds "config.json" ("panic.log", "debug.log"), or none when the folder cannot be
/// resolved.
std::optional<std::filesystem::path> config_folder_file(std::string_view name);

}  // namespace vortixa::shell
