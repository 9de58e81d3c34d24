#pragma once

#include "common/main_thread.h"
#include "platform/pickers.h"

#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <list>
#include <memory>

namespace vortixa::linux_app {

/// The pickers as GTK dialogs, modal above the settings window: a file chooser that takes one existing file (its
/// Open button) or folder (its Select Folder button, for the selected or else the open folder), and an
/// application chooser listing every application. A call from a worker thread posts the dialog to the main thread
/// and waits there for the user's answer, so the main loop keeps running while the dialog is open.
class GtkPickers final : public platform::Pickers {
public:
    /// `parent` answers the settings window on the main thread, or null when there is none.
    GtkPickers(std::shared_ptr<MainThread> main_thread, std::function<GtkWindow*()> parent);
    ~GtkPickers() override;
    GtkPickers(const GtkPickers&) = delete;
    GtkPickers& operator=(const GtkPickers&) = delete;

    Result<std::optional<std::string>> pick_path(const platform::PickerTexts& texts) override;
    Result<std::optional<std::string>> pick_application(const platform::PickerTexts& texts) override;
    Result<std::optional<std::string>> pick_gesture_set(const platform::PickerTexts& texts, bool save,
                                                        const std::string& file_name) override;

    /// Closes the open dialogs as if cancelled and opens no more: the main loop is about to end and the waiting
    /// workers must not wait forever. Main thread.
    void close();

    struct OpenDialog;

private:
    using Answer = Result<std::optional<std::string>>;
    using Opener = std::function<void(std::shared_ptr<std::promise<Answer>>)>;

    Answer ask(Opener open, const char* closed_message);
    void open_path_dialog(const platform::PickerTexts& texts, std::shared_ptr<std::promise<Answer>> answer);
    void open_application_dialog(const platform::PickerTexts& texts, std::shared_ptr<std::promise<Answer>> answer);
    void open_gesture_set_dialog(const platform::PickerTexts& texts, bool save, const std::string& file_name,
                                 std::shared_ptr<std::promise<Answer>> answer);
    /// The parent for a new dialog, or answers the failure and gives null.
    GtkWindow* parent_or_fail(std::promise<Answer>& answer);
    void track(GtkWidget* dialog, std::shared_ptr<std::promise<Answer>> answer,
               std::function<std::optional<Answer>(int response)> respond);

    std::shared_ptr<MainThread> m_main_thread;
    std::function<GtkWindow*()> m_parent;
    bool m_closed = false;
    std::list<std::unique_ptr<OpenDialog>> m_open;
};

}  // namespace vortixa::linux_app
