/*
 * Table tests for two halves of language detection: choosing one tag from the locale variables,
 * and turning a tag into an interface language. Both functions are driven by plain values, a
 * string and a lookup callback, so the tests neither read nor change the process environment.
 */
#include "config/default_language.h"

#include <gtest/gtest.h>

#include <map>

namespace vortixa::config {
namespace {

TEST(DefaultLanguage, MapsLanguageTagsToInterfaceLanguages) {
    struct Case {
        std::string tag;
        AppLanguage expected;
    };
    // TW, HK, MO or Hant selects ZhTw, in either case and with either separator, while a bare zh
    // or an unknown part, as in zh-t, falls back to Zh. The first subtag must be zh itself, so
    // yue-Hant-HK stays En.
    const Case cases[] = {
        {"zh_Hant_TW", AppLanguage::ZhTw}, {"zh-Hans-CN", AppLanguage::Zh},
        {"zh-HK", AppLanguage::ZhTw},      {"zh_TW.UTF-8", AppLanguage::ZhTw},
        {"zh_MO", AppLanguage::ZhTw},      {"zh_CN.UTF-8", AppLanguage::Zh},
        {"ZH-hant", AppLanguage::ZhTw},    {"zh_SG", AppLanguage::Zh},
        {"zh", AppLanguage::Zh},           {"zh-t", AppLanguage::Zh},
        {" zh_TW \n", AppLanguage::ZhTw},  {"z", AppLanguage::En},
        {"fr-FR", AppLanguage::En},        {"C", AppLanguage::En},
        {"C.UTF-8", AppLanguage::En},      {"", AppLanguage::En},
        {"   ", AppLanguage::En},          {"en_US.UTF-8", AppLanguage::En},
        {"yue-Hant-HK", AppLanguage::En},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(language_for_tag(c.tag), c.expected);
    }
}

TEST(DefaultLanguage, TakesTheFirstEntryOfTheLocaleVariablesInGLibOrder) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string expected;
    };
    // LANGUAGE beats LC_ALL, then LC_MESSAGES, then LANG. An empty LANGUAGE counts as unset, and
    // empty list entries are skipped, so ":de" gives de.
    const Case cases[] = {
        {{}, "C"},
        {{{"LANG", "zh_TW.UTF-8"}}, "zh_TW.UTF-8"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, "zh_CN.UTF-8"},
        {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LANGUAGE", "zh_HK:en_GB:en"}}, "zh_HK"},
        {{{"LANGUAGE", ""}, {"LANG", "zh_TW.UTF-8"}}, "zh_TW.UTF-8"},
        {{{"LANGUAGE", ":de"}}, "de"},
    };
    for (const auto& c : cases) {
        auto lookup = [&](const char* name) -> std::optional<std::string> {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(first_preferred_language(lookup), c.expected);
    }
}

}  // namespace
}  // namespace vortixa::config
