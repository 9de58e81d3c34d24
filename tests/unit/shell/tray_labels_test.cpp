/*
 * Checks the tray menu and icon texts against tables that pair each tested language with both
 * pause states. Menu items are compared by position, which fixes their order and ids along with
 * their labels. Only the toggle_pause label changes with the pause state.
 */
#include "shell/tray_labels.h"

#include <gtest/gtest.h>

namespace vortixa::shell {
namespace {

using config::AppLanguage;

TEST(TrayLabels, ItemsInMenuOrderForEveryLanguageAndPauseState) {
    struct Case {
        AppLanguage language;
        bool paused;
        std::array<std::string_view, 4> labels;
    };
    const Case cases[] = {
        {AppLanguage::En, false, {"Open", "Pause Gestures", "Settings", "Quit"}},
        {AppLanguage::En, true, {"Open", "Resume Gestures", "Settings", "Quit"}},
        {AppLanguage::Zh, false, {"打开", "暂停手势", "设置", "退出"}},
        {AppLanguage::Zh, true, {"打开", "恢复手势", "设置", "退出"}},
        {AppLanguage::ZhTw, false, {"開啟", "暫停手勢", "偏好設定", "結束"}},
        {AppLanguage::ZhTw, true, {"開啟", "恢復手勢", "偏好設定", "結束"}},
    };
    for (const auto& c : cases) {
        // Gives each row its own trace number: a language value of 1 yields 2 when running and 3
        // when paused.
        SCOPED_TRACE(static_cast<int>(c.language) * 2 + c.paused);
        const auto items = tray_menu_items(c.language, c.paused);
        // The ids are the same for every language, so code can rely on them while labels are
        // translated.
        const std::array<std::string_view, 4> ids{"open", "toggle_pause", "show_settings", "quit"};
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].id, ids[i]);
            EXPECT_EQ(items[i].label, c.labels[i]);
        }
    }
}

TEST(TrayLabels, IconDescriptionSaysWhetherGesturesArePausedInEveryLanguage) {
    struct Case {
        AppLanguage language;
        bool paused;
        std::string_view description;
    };
    // The Chinese rows use a full-width colon with no space after it, and the comparison is exact.
    const Case cases[] = {
        {AppLanguage::En, false, "Vortixa: gestures on"},  {AppLanguage::En, true, "Vortixa: gestures paused"},
        {AppLanguage::Zh, false, "Vortixa：手势已启用"},   {AppLanguage::Zh, true, "Vortixa：手势已暂停"},
        {AppLanguage::ZhTw, false, "Vortixa：手勢已啟用"}, {AppLanguage::ZhTw, true, "Vortixa：手勢已暫停"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(tray_icon_description(c.language, c.paused), c.description);
    }
}

}  // namespace
}  // namespace vortixa::shell
