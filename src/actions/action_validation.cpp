/*
 * Decides by action type whether an action's text is acceptable; execute_action calls it first, so
 * a refused text never reaches a launcher, shell or key sender.
 */
#include "actions/action_validation.h"

#include "common/text.h"

#include <stdexcept>

namespace vortixa::actions {

Result<void> validate_action(const Action& action) {
    // Only this view is trimmed: " /tmp " passes, yet execute_action still hands on the text with
    // its spaces.
    std::string_view text = trim_white_space(action.text);
    switch (action.type) {
    case ActionType::OpenApplication:
        // Tested before the suffix, which blank text would also fail, to give the more precise
        // message.
        if (text.empty())
            return make_error(ErrorCode::InvalidArgument, "Application path is empty");
        // Applications on Linux are desktop entries.
        if (!ascii_lowercase(text).ends_with(".desktop"))
            return make_error(ErrorCode::InvalidArgument, "Application path must end with .desktop");
        return {};
    case ActionType::OpenPath:
        if (text.empty())
            return make_error(ErrorCode::InvalidArgument, "File or folder path is empty");
        return {};
    case ActionType::OpenUrl: {
        std::string lower = ascii_lowercase(text);
        if (!lower.starts_with("https://") && !lower.starts_with("http://"))
            return make_error(ErrorCode::InvalidArgument, "URL must start with http:// or https://");
        return {};
    }
    case ActionType::SendShortcut:
        if (text.empty())
            return make_error(ErrorCode::InvalidArgument, "Shortcut is empty");
        return {};
    case ActionType::RunShellCommand:
        if (text.empty())
            return make_error(ErrorCode::InvalidArgument, "Shell command is empty");
        return {};
    }
    // Reached only by a value outside the enumerators, since every case returns.
    throw std::logic_error("unknown action type");
}

}  // namespace vortixa::actions
