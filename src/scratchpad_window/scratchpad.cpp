/*
 * Opens, commits and retitles a single reusable note window through the host, clipboard and event
 * bus passed in, so nothing is kept here between calls. Opening copies the stored size, language
 * and appearance out of the configuration, then places the window. Committing returns the size the
 * window had, which can be handed to the function that stores it for the next opening.
 */
#include "scratchpad_window/scratchpad.h"

#include "common/text.h"

#include <algorithm>

namespace vortixa::scratchpad_window {
namespace {

// The numbers index both title arrays, so their entries must stay in the order English, simplified
// Chinese, traditional Chinese.
size_t language_index(config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::En: return 0;
    case config::AppLanguage::Zh: return 1;
    case config::AppLanguage::ZhTw: return 2;
    }
    return 0;
}

// The desktop's submit key is Ctrl+Enter, so that is what the hint names.
constexpr const char* kTitles[] = {
    "Quick note (ESC or Ctrl+↵ to copy and close)",
    "想写点什么？ (ESC 或 Ctrl+↵ 复制并关闭)",
    "想寫點什麼？ (ESC 或 Ctrl+↵ 複製並關閉)",
};
constexpr const char* kCopiedTitles[] = {"Copied to clipboard", "已复制到剪贴板", "已複製到剪貼簿"};

}  // namespace

const char* title_for(config::AppLanguage language) { return kTitles[language_index(language)]; }

const char* copied_title_for(config::AppLanguage language) { return kCopiedTitles[language_index(language)]; }

Rect placement_for(double configured_width, double configured_height, const std::optional<Rect>& display) {
    const Rect area = display.value_or(kFallbackDisplay);
    // The minimum applies before centring: 300 x 200 on a 1920 x 1080 display at the origin
    // becomes 450 x 200 at (735, 440).
    const double width = std::max(configured_width, kMinimumWidth);
    const double height = std::max(configured_height, kMinimumHeight);
    return {area.x + (area.width - width) / 2.0, area.y + (area.height - height) / 2.0, width, height};
}

Result<void> open_from_app(shell::AppState& state, ScratchpadHost& window, EventBus& events) {
    double width = 0.0;
    double height = 0.0;
    config::AppLanguage language{};
    config::AppearancePreference appearance{};
    {
        // The values are copied out so that the guard ends with this block and is not held during
        // the window calls below.
        auto config = VORTIXA_TRY(state.config.lock());
        width = config->tools.scratchpad.width;
        height = config->tools.scratchpad.height;
        language = config->language;
        appearance = config->appearance;
    }

    // A visible scratchpad keeps its place and its text; it only comes forward.
    if (!window.exists() || !window.is_visible()) {
        const Rect frame = placement_for(width, height, window.display_under_pointer());
        if (!window.exists())
            VORTIXA_TRY(window.create(WindowSpec{title_for(language), frame, appearance}));
        VORTIXA_TRY(window.move_to(frame.x, frame.y));
        events.emit("scratchpad-reset", nullptr);
    }
    return window.show_and_focus();
}

Result<Committed> commit(ScratchpadHost& window, Clipboard& clipboard, const std::string& text) {
    Committed committed;
    // Trimming only decides whether there is anything to copy; a blank note leaves the clipboard
    // alone but still hides the window.
    committed.copied = !trim_white_space(text).empty();
    if (committed.copied)
        VORTIXA_TRY(clipboard.write_text(text));
    // Checked after the copy, so the text is already on the clipboard when this error is returned.
    if (!window.exists())
        return make_error(ErrorCode::Unavailable, kWindowUnavailableMessage);
    committed.size = window.size();
    VORTIXA_TRY(window.hide());
    return committed;
}

void remember_size(shell::AppState& state, const Rect& size) {
    // The size is a convenience: a damaged lock or a failed save must not keep the note window open.
    (void)state.change_config([&](config::AppConfig& config) -> Result<shell::ConfigChange> {
        config.tools.scratchpad.width = std::max(size.width, kMinimumWidth);
        config.tools.scratchpad.height = std::max(size.height, kMinimumHeight);
        return shell::ConfigChange::Changed;
    });
}

void apply_localized_title(ScratchpadHost& window, config::AppLanguage language) {
    if (window.exists())
        window.set_title(title_for(language));
}

}  // namespace vortixa::scratchpad_window
