/*
 * Words the picker dialogs and registers the commands that list applications, fetch an icon and
 * let the user pick a path or an application. A pick command reads the configured language when it
 * runs, turns it into dialog texts, hands these to the pickers and answers the chosen path. The
 * command bodies hold shared pointers to the state, catalogue and pickers, so those objects live
 * at least as long as the registered bodies.
 */
#include "commands/application_commands.h"

#include <utility>

namespace vortixa::commands {
namespace {

// Only an absent optional becomes JSON null; a present but empty string stays a string.
json::Json path_or_null(const std::optional<std::string>& path) { return path ? json::Json(*path) : json::Json(); }

}  // namespace

// English is the fallback: its case only breaks, so the return after each switch also serves a
// language value outside the enum. The last text is filled for PickerKind::Path alone; for example
// Zh with Application gives an empty one.
platform::PickerTexts picker_texts(config::AppLanguage language, PickerKind kind) {
    // The button labels carry GTK mnemonics: Alt and the underlined letter press them.
    if (kind == PickerKind::GestureSetOpen || kind == PickerKind::GestureSetSave) {
        const bool save = kind == PickerKind::GestureSetSave;
        switch (language) {
        case config::AppLanguage::Zh:
            return save ? platform::PickerTexts{"导出手势", "取消(_C)", "保存(_S)", ""}
                        : platform::PickerTexts{"导入手势", "取消(_C)", "打开(_O)", ""};
        case config::AppLanguage::ZhTw:
            return save ? platform::PickerTexts{"匯出手勢", "取消(_C)", "儲存(_S)", ""}
                        : platform::PickerTexts{"匯入手勢", "取消(_C)", "開啟(_O)", ""};
        case config::AppLanguage::En: break;
        }
        return save ? platform::PickerTexts{"Export gestures", "_Cancel", "_Save", ""}
                    : platform::PickerTexts{"Import gestures", "_Cancel", "_Open", ""};
    }
    const bool application = kind == PickerKind::Application;
    switch (language) {
    case config::AppLanguage::Zh:
        return application ? platform::PickerTexts{"选择应用程序", "取消(_C)", "选择(_S)", ""}
                           : platform::PickerTexts{"选择文件或文件夹", "取消(_C)", "打开(_O)", "选择文件夹(_F)"};
    case config::AppLanguage::ZhTw:
        return application ? platform::PickerTexts{"選擇應用程式", "取消(_C)", "選擇(_S)", ""}
                           : platform::PickerTexts{"選擇檔案或資料夾", "取消(_C)", "開啟(_O)", "選擇資料夾(_F)"};
    case config::AppLanguage::En: break;
    }
    return application ? platform::PickerTexts{"Choose an application", "_Cancel", "_Select", ""}
                       : platform::PickerTexts{"Choose a file or folder", "_Cancel", "_Open", "Select _Folder"};
}

void register_application_commands(CommandRegistry& registry, std::shared_ptr<shell::AppState> state,
                                   std::shared_ptr<platform::ApplicationCatalog> catalog,
                                   std::shared_ptr<platform::Pickers> pickers) {
    registry.add("list_applications", ThreadClass::Blocking,
                 [catalog]() -> Result<json::Json> { return platform::to_json(catalog->list()); });

    registry.add(
        "get_application_icon", ThreadClass::Blocking,
        [catalog](const std::string& path) -> Result<json::Json> { return path_or_null(catalog->icon_data_url(path)); },
        arg<std::string>("path"));

    // Evaluated on each call rather than at registration, so a language changed while the program
    // runs shows in the next dialog.
    auto language = [state] {
        return state->config.read_or(config::AppLanguage::En, [](const config::AppConfig& c) { return c.language; });
    };
    // A picker failure leaves through VORTIXA_TRY as an error; null is answered only when the
    // picker succeeded without a path.
    registry.add("pick_file", ThreadClass::Blocking, [pickers, language]() -> Result<json::Json> {
        return path_or_null(VORTIXA_TRY(pickers->pick_path(picker_texts(language(), PickerKind::Path))));
    });
    registry.add("pick_app", ThreadClass::Blocking, [pickers, language]() -> Result<json::Json> {
        return path_or_null(VORTIXA_TRY(pickers->pick_application(picker_texts(language(), PickerKind::Application))));
    });
}

}  // namespace vortixa::commands
