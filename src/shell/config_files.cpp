/*
 * Connects the storage layer's path lookup to the shell: the saver passes a failed lookup on as an
 * error, the sibling-file helper turns it into no path.
 */
#include "shell/config_files.h"

#include "config/config_storage.h"

namespace vortixa::shell {

ConfigSaver file_config_saver() {
    return [](const config::AppConfig& current) -> Result<void> {
        const auto path = VORTIXA_TRY(config::config_path());
        return config::save_config_to_path(current, path);
    };
}

std::optional<std::filesystem::path> config_folder_file(std::string_view name) {
    auto path = config::config_path();
    if (!path)
        return std::nullopt;
    return path->parent_path() / name;
}

}  // namespace vortixa::shell
