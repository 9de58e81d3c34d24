#pragma once

#include "config/app_config.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vortixa::config {

/// The interface language for a locale or language tag such as "zh_TW.UTF-8", "zh-Hant-HK" or "fr-FR": Traditional
/// Chinese for "zh" tags naming the Hant script or Taiwan, Hong Kong or Macao; Simplified Chinese for other "zh"
/// tags; English for everything else, including one-letter and empty tags.
AppLanguage language_for_tag(std::string_view tag);

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

/// The first entry of the system's preferred-language list, looked up the way GLib's g_get_language_names does:
/// the first non-empty variable of LANGUAGE (its first colon-separated entry), LC_ALL, LC_MESSAGES and LANG.
/// None set: "C", the POSIX locale.
std::string first_preferred_language(const EnvironmentLookup& lookup);

/// `language_for_tag` of the process environment's first preferred language.
AppLanguage default_language();

}  // namespace vortixa::config
