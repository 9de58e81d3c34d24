#pragma once

#include "common/result.h"

#include <optional>
#include <string>

namespace vortixa::platform {

/// The words of a picker dialog, in the application's language.
struct PickerTexts {
    std::string prompt;         ///< the dialog's title
    std::string cancel;         ///< the button that closes it without a choice
    std::string choose;         ///< the button that takes the selected item
    std::string choose_folder;  ///< the file picker's button that takes the selected or the open folder; empty else
};

/// The system's dialogs that let the user choose a path. Each call shows a dialog above the settings window and
/// blocks the calling thread until the user closes it, so it must never run on the main thread (which runs the
/// dialog). Answers the chosen path, none when the user cancels, or an error when no dialog could be shown.
class Pickers {
public:
    virtual ~Pickers() = default;
    /// One existing file or folder; no new folders can be made.
    virtual Result<std::optional<std::string>> pick_path(const PickerTexts& texts) = 0;
    /// One installed application: the path of its desktop entry.
    virtual Result<std::optional<std::string>> pick_application(const PickerTexts& texts) = 0;
    /// A gesture-set file: an existing one to read, or (`save`) where to write one, proposed as `file_name` in the
    /// home folder, an existing file overwritten only once the user agreed.
    virtual Result<std::optional<std::string>> pick_gesture_set(const PickerTexts& texts, bool save,
                                                                const std::string& file_name) = 0;
};

}  // namespace vortixa::platform
