/*
 * Keeps one prepared matcher, rebuilding it when the configuration compares unequal.
 */
#include "recognition/matcher_cache.h"

namespace vortixa::recognition {

const BindingMatcher& MatcherCache::matcher_for(config::AppConfig config) {
    if (!m_matcher || !(config == *m_config)) {
        // The old matcher points into the old configuration, so it goes first.
        m_matcher.reset();
        m_config = std::make_unique<const config::AppConfig>(std::move(config));
        m_matcher.emplace(*m_config, Preparation::Upfront);
    }
    return *m_matcher;
}

}  // namespace vortixa::recognition
