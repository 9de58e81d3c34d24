#pragma once

#include "commands/command_registry.h"
#include "config/app_config.h"
#include "platform/application_catalog.h"
#include "platform/pickers.h"
#include "shell/app_state.h"

#include <memory>

namespace vortixa::commands {

enum class PickerKind { Path, Application, GestureSetOpen, GestureSetSave };

/// The words of a picker dialog in `language`.
platform::PickerTexts picker_texts(config::AppLanguage language, PickerKind kind);

/// Registers the application catalogue and the pickers, all on the blocking pool: `list_applications` (the
/// catalogue as a list of InstalledApplication), `get_application_icon` ("path"; a PNG data URL or null),
/// `pick_file` and `pick_app` (the chosen path or null when cancelled; their dialogs run on the main thread while
/// the command waits, in the language of the configuration, English when its lock is damaged).
void register_application_commands(CommandRegistry& registry, std::shared_ptr<shell::AppState> state,
                                   std::shared_ptr<platform::ApplicationCatalog> catalog,
                                   std::shared_ptr<platform::Pickers> pickers);

}  // namespace vortixa::commands
