#include "linux/portal_shortcuts/portal_trigger.h"

#include <array>
#include <string_view>
#include <utility>

namespace vortixa::portal_shortcuts {

std::optional<std::string> portal_trigger(const std::string& canonical) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kModifiers{{
        {"Cmd", "LOGO"},
        {"Ctrl", "CTRL"},
        {"Option", "ALT"},
        {"Shift", "SHIFT"},
    }};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kNamedKeys{{
        {"Up", "Up"},
        {"Down", "Down"},
        {"Left", "Left"},
        {"Right", "Right"},
        {"Tab", "Tab"},
        {"Space", "space"},
        {"Enter", "Return"},
        {"Escape", "Escape"},
        {"Delete", "Delete"},
        {"Backspace", "BackSpace"},
    }};
    std::string trigger;
    std::string_view rest = canonical;
    while (true) {
        const auto plus = rest.find('+');
        const std::string_view token = rest.substr(0, plus);
        if (plus == std::string_view::npos) {
            if (token.size() == 1 && ((token[0] >= 'A' && token[0] <= 'Z') || (token[0] >= '0' && token[0] <= '9'))) {
                trigger += static_cast<char>(token[0] >= 'A' && token[0] <= 'Z' ? token[0] - 'A' + 'a' : token[0]);
                return trigger;
            }
            for (const auto& [name, keysym] : kNamedKeys) {
                if (token == name)
                    return trigger + std::string(keysym);
            }
            return std::nullopt;
        }
        bool known = false;
        for (const auto& [name, portal_name] : kModifiers) {
            if (token == name) {
                trigger += std::string(portal_name) + "+";
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
        rest = rest.substr(plus + 1);
    }
}

}  // namespace vortixa::portal_shortcuts
