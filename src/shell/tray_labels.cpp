#include "shell/tray_labels.h"

namespace vortixa::shell {
namespace {

struct Labels {
    std::string_view open;
    std::string_view pause;
    std::string_view resume;
    std::string_view settings;
    std::string_view quit;
};

constexpr Labels kEnglish{"Open", "Pause Gestures", "Resume Gestures", "Settings", "Quit"};
constexpr Labels kSimplifiedChinese{"打开", "暂停手势", "恢复手势", "设置", "退出"};
constexpr Labels kTraditionalChinese{"開啟", "暫停手勢", "恢復手勢", "偏好設定", "結束"};

const Labels& labels_for(config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::Zh: return kSimplifiedChinese;
    case config::AppLanguage::ZhTw: return kTraditionalChinese;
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

}  // namespace vortixa::shell
