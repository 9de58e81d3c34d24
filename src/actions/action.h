#pragma once

#include <string>

namespace vortixa::actions {

/// The five kinds of action, in the order the JSON reader lists them.
enum class ActionType {
    OpenApplication,  // "openApplication", field "path"
    OpenPath,         // "openPath", field "path"
    OpenUrl,          // "openUrl", field "url"
    SendShortcut,     // "sendShortcut", field "shortcut"
    RunShellCommand,  // "runShellCommand", field "command"
};

/// What a gesture runs. Every variant carries exactly one text, stored exactly as entered.
struct Action {
    ActionType type = ActionType::OpenUrl;
    std::string text;

    friend bool operator==(const Action&, const Action&) = default;
};

}  // namespace vortixa::actions
