#pragma once

#include "config/app_config.h"

#include <cstdint>
#include <vector>

namespace vortixa::input {

/// A set of `ModifierKey` names, as a bit set so that reading it on the input path never allocates.
class ModifierSet {
public:
    constexpr ModifierSet() = default;

    void insert(config::ModifierKey key) { m_bits = static_cast<std::uint8_t>(m_bits | bit(key)); }
    bool contains(config::ModifierKey key) const { return (m_bits & bit(key)) != 0; }
    bool empty() const { return m_bits == 0; }

    friend bool operator==(ModifierSet, ModifierSet) = default;

private:
    static constexpr std::uint8_t bit(config::ModifierKey key) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(key));
    }

    std::uint8_t m_bits = 0;
};

/// The modifier names held according to listener flags. Each physical modifier yields every name that means it
/// (command: "command" and "win"; alternate: "option" and "alt"), so either name in a configuration matches.
ModifierSet modifiers_from_flags(std::uint32_t flags);

/// True when the held modifiers are exactly the required ones, after folding "win" into "command" and "alt" into
/// "option" on both sides. An empty requirement matches only when no modifier is held.
bool modifiers_are_pressed(const std::vector<config::ModifierKey>& required, ModifierSet pressed);

}  // namespace vortixa::input
