#include "config/application_scope.h"

#include "common/text.h"

#include <algorithm>

namespace vortixa::config {

bool names_application(const std::vector<std::string>& applications, const std::optional<std::string>& application) {
    if (!application)
        return false;
    return std::any_of(applications.begin(), applications.end(),
                       [&](const std::string& listed) { return equals_ignoring_ascii_case(listed, *application); });
}

bool binding_applies_in(const GestureBinding& binding, const std::optional<std::string>& application) {
    return binding.only_in_applications.empty() || names_application(binding.only_in_applications, application);
}

bool application_sets_meet(const GestureBinding& first, const GestureBinding& second) {
    if (first.only_in_applications.empty() || second.only_in_applications.empty())
        return true;
    return std::any_of(
        first.only_in_applications.begin(), first.only_in_applications.end(),
        [&](const std::string& application) { return names_application(second.only_in_applications, application); });
}

ChosenAction action_for_application(const GestureBinding& binding, const std::optional<std::string>& application) {
    for (std::size_t index = 0; index < binding.action_overrides.size(); ++index)
        if (names_application(binding.action_overrides[index].applications, application))
            return ChosenAction{binding.action_overrides[index].action, index};
    return ChosenAction{binding.action, std::nullopt};
}

std::vector<std::string> shell_commands_of(const GestureBinding& binding) {
    std::vector<std::string> commands;
    if (binding.action.type == actions::ActionType::RunShellCommand)
        commands.push_back(binding.action.text);
    for (const auto& entry : binding.action_overrides)
        if (entry.action.type == actions::ActionType::RunShellCommand)
            commands.push_back(entry.action.text);
    return commands;
}

}  // namespace vortixa::config
