#pragma once

#include "actions/action.h"
#include "config/app_config.h"

#include <cstddef>
#include <optional>
#include <string>

/// Where a binding applies and what it runs there, by the application a gesture was drawn over (its desktop
/// entry, as exclusions name it; none when unknown). Applications compare as exclusions do: whole text, ASCII
/// letters without case.
namespace vortixa::config {

/// True when `applications` names `application`.
bool names_application(const std::vector<std::string>& applications, const std::optional<std::string>& application);

/// True when the binding is a candidate over `application`: it lists no "only in" applications, or lists this one.
/// A binding limited to some applications is never a candidate over an unknown one.
bool binding_applies_in(const GestureBinding& binding, const std::optional<std::string>& application);

/// True when the two bindings can both be candidates over some application: either applies everywhere, or their
/// "only in" lists share an application.
bool application_sets_meet(const GestureBinding& first, const GestureBinding& second);

/// The action a binding runs over `application`, and which override it came from (none: the binding's own).
struct ChosenAction {
    actions::Action action;
    std::optional<std::size_t> override_index;

    friend bool operator==(const ChosenAction&, const ChosenAction&) = default;
};

/// The first override naming `application`, else the binding's own action.
ChosenAction action_for_application(const GestureBinding& binding, const std::optional<std::string>& application);

/// The shell commands the binding may run: its own action's and its overrides', in that order.
std::vector<std::string> shell_commands_of(const GestureBinding& binding);

}  // namespace vortixa::config
