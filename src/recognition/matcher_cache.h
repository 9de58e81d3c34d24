#pragma once

#include "config/app_config.h"
#include "recognition/recognizer.h"

#include <memory>
#include <optional>

namespace vortixa::recognition {

/// A matcher kept from one stroke to the next while the configuration stays the same: preparing the templates of
/// 100 bindings costs about twice as much as matching one stroke against them, and the configuration rarely
/// changes between strokes. One thread.
class MatcherCache {
public:
    /// The matcher for `config`, prepared again only when `config` differs from the one it was last prepared for.
    /// The reference stays valid until the next call.
    const BindingMatcher& matcher_for(config::AppConfig config);
    /// The configuration of the last `matcher_for` call.
    const config::AppConfig& config() const { return *m_config; }

private:
    // On the heap: the matcher refers to the configuration, which must not move.
    std::unique_ptr<const config::AppConfig> m_config;
    std::optional<BindingMatcher> m_matcher;
};

}  // namespace vortixa::recognition
