/*
 * Supplies the tray's menu texts and icon description from one constant table per language. Both
 * public functions pick the table through the same lookup, then choose wording by the paused flag.
 * The views they return point at string literals, so they stay valid for the whole run.
 */
#include "shell/tray_labels.h"

namespace vortixa::shell {
namespace {

// The tables below fill these fields by position, and all share one type, so a reordered field
// would compile and show the wrong text.
struct Labels {
    std::string_view open;
    std::string_view pause;
    std::string_view resume;
    std::string_view settings;
    std::string_view quit;
    std::string_view active_icon;
    std::string_view paused_icon;
};

constexpr Labels kEnglish{"Open", "Pause Gestures",       "Resume Gestures",         "Settings",
                          "Quit", "Vortixa: gestures on", "Vortixa: gestures paused"};
constexpr Labels kSimplifiedChinese{
    "打开", "暂停手势", "恢复手势", "设置", "退出", "Vortixa：手势已启用", "Vortixa：手势已暂停"};
constexpr Labels kTraditionalChinese{
    "開啟", "暫停手勢", "恢復手勢", "偏好設定", "結束", "Vortixa：手勢已啟用", "Vortixa：手勢已暫停"};

const Labels& labels_for(config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::Zh: return kSimplifiedChinese;
    case config::AppLanguage::ZhTw: return kTraditionalChinese;
    // Leaves the switch for the English return below, which also catches a value outside the
    // listed languages.
    case config::AppLanguage::En: break;
    }
    return kEnglish;
}

}  // namespace

std::array<TrayMenuItem, 4> tray_menu_items(config::AppLanguage language, bool paused) {
    const Labels& labels = labels_for(language);
    return {{
        {"open", labels.open},
        {"toggle_pause", paused ? labels.resume : labels.pause},
        {"show_settings", labels.settings},
        {"quit", labels.quit},
    }};
}

std::string_view tray_icon_description(config::AppLanguage language, bool paused) {
    const Labels& labels = labels_for(language);
    return paused ? labels.paused_icon : labels.active_icon;
}

}  // namespace vortixa::shell
