#include "linux/app/gtk_pickers.h"

#include "linux/gobject_ptr.h"

#include <gio/gdesktopappinfo.h>

#include <future>
#include <memory>
#include <utility>

namespace vortixa::linux_app {

using platform::PickerTexts;

namespace {

constexpr int kChooseFolderResponse = 1;
constexpr const char* kNoMainWindowMessage = "Vortixa main window is unavailable";

using GString = std::unique_ptr<gchar, linux_backend::GFreeDeleter>;

// Paths travel to the pages as JSON text, which must be UTF-8: invalid bytes are replaced.
std::optional<std::string> path_of(GFile* file) {
    if (!file)
        return std::nullopt;
    GString path(g_file_get_path(file));
    if (!path)
        return std::nullopt;
    GString valid(g_utf8_make_valid(path.get(), -1));
    return std::string(valid.get());
}

// The file picker's folder: the selected item when it is a folder, else the folder the dialog shows.
std::optional<std::string> chosen_folder(GtkFileChooser* chooser) {
    auto selected = linux_backend::GObjectPtr<GFile>::adopt(gtk_file_chooser_get_file(chooser));
    if (selected && g_file_query_file_type(selected.get(), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY)
        return path_of(selected.get());
    auto shown = linux_backend::GObjectPtr<GFile>::adopt(gtk_file_chooser_get_current_folder_file(chooser));
    return path_of(shown.get());
}

}  // namespace

struct GtkPickers::OpenDialog {
    GtkPickers* owner;
    GtkWidget* dialog;
    std::shared_ptr<std::promise<Answer>> answer;
    /// The answer for a response, or none to keep the dialog open.
    std::function<std::optional<Answer>(int response)> respond;
    linux_backend::SignalConnection response;
};

GtkPickers::GtkPickers(std::shared_ptr<MainThread> main_thread, std::function<GtkWindow*()> parent)
    : m_main_thread(std::move(main_thread)), m_parent(std::move(parent)) {}

GtkPickers::~GtkPickers() { close(); }

void GtkPickers::close() {
    m_closed = true;
    while (!m_open.empty()) {
        auto open = std::move(m_open.front());
        m_open.pop_front();
        open->response.disconnect();
        gtk_widget_destroy(open->dialog);
        open->answer->set_value(std::optional<std::string>());
    }
}

Result<std::optional<std::string>> GtkPickers::pick_path(const PickerTexts& texts) {
    return ask([this, texts](auto answer) { open_path_dialog(texts, std::move(answer)); },
               "The file picker closed without returning a result");
}

Result<std::optional<std::string>> GtkPickers::pick_application(const PickerTexts& texts) {
    return ask([this, texts](auto answer) { open_application_dialog(texts, std::move(answer)); },
               "The application picker closed without returning a result");
}

Result<std::optional<std::string>> GtkPickers::pick_gesture_set(const PickerTexts& texts, bool save,
                                                                const std::string& file_name) {
    return ask([this, texts, save,
                file_name](auto answer) { open_gesture_set_dialog(texts, save, file_name, std::move(answer)); },
               "The file picker closed without returning a result");
}

GtkPickers::Answer GtkPickers::ask(Opener open, const char* closed_message) {
    // Only the posted job owns the promise: when the main loop drops the job unrun, the promise breaks and this
    // wait ends.
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    m_main_thread->post([open = std::move(open), answer = std::move(answer)]() mutable { open(std::move(answer)); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        return make_error(closed_message);
    }
}

GtkWindow* GtkPickers::parent_or_fail(std::promise<Answer>& answer) {
    GtkWindow* parent = m_closed ? nullptr : m_parent();
    if (!parent)
        answer.set_value(make_error(kNoMainWindowMessage));
    return parent;
}

void GtkPickers::track(GtkWidget* dialog, std::shared_ptr<std::promise<Answer>> answer,
                       std::function<std::optional<Answer>(int response)> respond) {
    auto open = std::make_unique<OpenDialog>(OpenDialog{this, dialog, std::move(answer), std::move(respond), {}});
    open->response =
        linux_backend::SignalConnection(dialog, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                                            auto* shown = static_cast<OpenDialog*>(data);
                                            auto chosen = shown->respond(response);
                                            if (!chosen)
                                                return;
                                            auto& list = shown->owner->m_open;
                                            for (auto it = list.begin(); it != list.end(); ++it) {
                                                if (it->get() != shown)
                                                    continue;
                                                auto owned = std::move(*it);
                                                list.erase(it);
                                                owned->response.disconnect();
                                                gtk_widget_destroy(owned->dialog);
                                                owned->answer->set_value(std::move(*chosen));
                                                return;
                                            }
                                        }),
                                        open.get());
    m_open.push_back(std::move(open));
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkPickers::open_path_dialog(const PickerTexts& texts, std::shared_ptr<std::promise<Answer>> answer) {
    GtkWindow* parent = parent_or_fail(*answer);
    if (!parent)
        return;
    // One dialog for a file or a folder: GTK's Open enters a folder rather than choosing it, so a second button
    // chooses folders. The portal's chooser cannot offer both at once, hence the dialog rather than the native one.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        texts.prompt.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, texts.cancel.c_str(), GTK_RESPONSE_CANCEL,
        texts.choose_folder.c_str(), kChooseFolderResponse, texts.choose.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, FALSE);
    // Without a folder GTK opens on its "Recent" list, where a path typed into the location entry and confirmed
    // with Return is dropped instead of chosen; the home folder is also where most picks start.
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    track(dialog, std::move(answer), [chooser](int response) -> std::optional<Answer> {
        if (response == GTK_RESPONSE_ACCEPT) {
            auto file = linux_backend::GObjectPtr<GFile>::adopt(gtk_file_chooser_get_file(chooser));
            auto path = path_of(file.get());
            return path ? std::optional<Answer>(Answer(std::move(path))) : std::nullopt;
        }
        if (response == kChooseFolderResponse) {
            auto path = chosen_folder(chooser);
            return path ? std::optional<Answer>(Answer(std::move(path))) : std::nullopt;
        }
        return Answer(std::optional<std::string>());
    });
}

void GtkPickers::open_gesture_set_dialog(const PickerTexts& texts, bool save, const std::string& file_name,
                                         std::shared_ptr<std::promise<Answer>> answer) {
    GtkWindow* parent = parent_or_fail(*answer);
    if (!parent)
        return;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        texts.prompt.c_str(), parent, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        texts.cancel.c_str(), GTK_RESPONSE_CANCEL, texts.choose.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, file_name.c_str());
    }
    // Sets are JSON files; the filter leaves the others a click away, since a shared file may have another name.
    GtkFileFilter* json = gtk_file_filter_new();
    gtk_file_filter_set_name(json, "JSON");
    gtk_file_filter_add_pattern(json, "*.json");
    gtk_file_chooser_add_filter(chooser, json);
    GtkFileFilter* any = gtk_file_filter_new();
    gtk_file_filter_set_name(any, "*");
    gtk_file_filter_add_pattern(any, "*");
    gtk_file_chooser_add_filter(chooser, any);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    track(dialog, std::move(answer), [chooser](int response) -> std::optional<Answer> {
        if (response != GTK_RESPONSE_ACCEPT)
            return Answer(std::optional<std::string>());
        auto file = linux_backend::GObjectPtr<GFile>::adopt(gtk_file_chooser_get_file(chooser));
        auto path = path_of(file.get());
        return path ? std::optional<Answer>(Answer(std::move(path))) : std::nullopt;
    });
}

void GtkPickers::open_application_dialog(const PickerTexts& texts, std::shared_ptr<std::promise<Answer>> answer) {
    GtkWindow* parent = parent_or_fail(*answer);
    if (!parent)
        return;
    GtkWidget* dialog =
        gtk_dialog_new_with_buttons(texts.prompt.c_str(), parent, GTK_DIALOG_MODAL, texts.cancel.c_str(),
                                    GTK_RESPONSE_CANCEL, texts.choose.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 440, 520);
    // Any content type will do: the chooser is asked for its section of all applications only.
    GtkWidget* chooser = gtk_app_chooser_widget_new("application/octet-stream");
    g_object_set(chooser, "show-default", FALSE, "show-recommended", FALSE, "show-fallback", FALSE, "show-other", FALSE,
                 "show-all", TRUE, nullptr);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), chooser, TRUE, TRUE, 0);
    gtk_widget_show(chooser);
    // The chooser lives and dies inside the dialog, so its handler needs no owner of its own: it goes with them.
    g_signal_connect_swapped(chooser, "application-activated",
                             G_CALLBACK(+[](GtkDialog* target) { gtk_dialog_response(target, GTK_RESPONSE_ACCEPT); }),
                             dialog);
    track(dialog, std::move(answer), [chooser](int response) -> std::optional<Answer> {
        if (response != GTK_RESPONSE_ACCEPT)
            return Answer(std::optional<std::string>());
        auto info = linux_backend::GObjectPtr<GAppInfo>::adopt(gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(chooser)));
        if (!info || !G_IS_DESKTOP_APP_INFO(info.get()))
            return std::nullopt;  // nothing chosen yet
        const char* filename = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info.get()));
        if (!filename)
            return std::nullopt;
        GString valid(g_utf8_make_valid(filename, -1));
        return Answer(std::optional<std::string>(valid.get()));
    });
}

}  // namespace vortixa::linux_app
