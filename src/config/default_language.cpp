/*
 * Turns the environment's locale variables into one of the three interface languages: one function
 * picks a tag through a lookup its caller supplies, a second maps that tag by plain text tests,
 * and default_language joins them with getenv as the lookup.
 */
#include "config/default_language.h"

#include "common/text.h"

#include <algorithm>
#include <cstdlib>

namespace vortixa::config {

AppLanguage language_for_tag(std::string_view tag) {
    std::string text = ascii_lowercase(trim_white_space(tag));
    // With one separator, "zh_TW.UTF-8" becomes "zh-tw.utf-8" and meets the same prefix tests as
    // "zh-TW"; the encoding at the end does no harm.
    std::replace(text.begin(), text.end(), '_', '-');
    if (text.size() <= 1 || !text.starts_with("zh"))
        return AppLanguage::En;
    bool traditional_region =
        text.size() >= 5 && (text.starts_with("zh-tw") || text.starts_with("zh-hk") || text.starts_with("zh-mo"));
    if (text.find("hant") != std::string::npos || traditional_region)
        return AppLanguage::ZhTw;
    return AppLanguage::Zh;
}

std::string first_preferred_language(const EnvironmentLookup& lookup) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> value = lookup(name);
        if (!value || value->empty())
            continue;
        // LANGUAGE is a colon-separated priority list; the locale variables hold one locale each.
        std::string_view list = *value;
        while (!list.empty()) {
            std::string_view entry = list.substr(0, list.find(':'));
            if (!entry.empty())
                return std::string(entry);
            // Drops the entry and its colon. The last entry has no colon, so the minimum keeps the
            // cut within the text: "zh" asks for 3 characters and removes 2. Empty entries are
            // passed over, so ":en" gives "en".
            list.remove_prefix(std::min(list.size(), entry.size() + 1));
        }
    }
    return "C";
}

AppLanguage default_language() {
    return language_for_tag(first_preferred_language([](const char* name) -> std::optional<std::string> {
        // getenv is safe here: nothing in this process changes its environment once threads exist.
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }));
}

}  // namespace vortixa::config
