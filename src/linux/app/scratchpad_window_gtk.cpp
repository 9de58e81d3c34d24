/*
 * Runs one GTK window around a web page and puts plain text on the desktop clipboard. create()
 * builds, configures and places the window; the other window methods then act on that same object
 * through m_window, and without it they answer an error or nothing, or do nothing. A click on the
 * close button only turns into an event, so the window disappears when hide() is called. Clipboard
 * text lives in a heap copy that callbacks hand out later.
 */
#include "linux/app/scratchpad_window_gtk.h"

#include "linux/app/app_windows.h"

#include <cmath>
#include <memory>

namespace vortixa::linux_app {
namespace {

// GTK takes whole pixels; halves round away from zero, so 449.5 becomes 450 where a plain cast
// would give 449.
int rounded(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

Result<void> ScratchpadWindowGtk::create(const scratchpad_window::WindowSpec& spec) {
    m_window = std::make_unique<WebWindow>(
        m_host, WebWindowSpec{scratchpad_window::kWindowLabel, spec.title, scratchpad_window::kInitScript,
                              WindowStyle::Decorated, rounded(spec.frame.width), rounded(spec.frame.height)});
    GtkWindow* window = m_window->window();
    m_windows.prepare_window(window, linux_backend::WindowRole::Scratchpad);
    GdkGeometry hints{};
    hints.min_width = rounded(scratchpad_window::kMinimumWidth);
    hints.min_height = rounded(scratchpad_window::kMinimumHeight);
    // GTK reads only the fields named by the flag, so the zeroed rest of the hints sets no limit.
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, TRUE);
    // A quick note floats over the window the user was working in.
    gtk_window_set_keep_above(window, TRUE);
    apply_window_theme(window, spec.appearance);
    // The close button never destroys the window: the page decides, by committing its text.
    m_delete_event = linux_backend::SignalConnection(
        window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
            static_cast<EventBus*>(data)->emit("scratchpad-close-requested", nullptr);
            // TRUE ends the handling of the signal; with FALSE, GTK would go on to destroy the
            // widget that m_window still refers to.
            return TRUE;
        }),
        &m_events);
    return move_to(spec.frame.x, spec.frame.y);
}

Result<void> ScratchpadWindowGtk::move_to(double x, double y) {
    if (!m_window)
        return make_error(scratchpad_window::kWindowUnavailableMessage);
    int width = 0;
    int height = 0;
    gtk_window_get_size(m_window->window(), &width, &height);
    // The current size goes back in with the new corner, so only the position changes: a 600 × 400
    // window moved to (100, 50) is placed as {100, 50, 600, 400}.
    m_windows.place_window(m_window->window(), Rect{x, y, double(width), double(height)});
    return {};
}

Result<void> ScratchpadWindowGtk::show_and_focus() {
    if (!m_window)
        return make_error(scratchpad_window::kWindowUnavailableMessage);
    GtkWindow* window = m_window->window();
    gtk_widget_show(GTK_WIDGET(window));
    // The press of a global shortcut (or a click in another window) is what opened the scratchpad, not an input
    // event of ours.
    m_windows.present_with_focus(window);
    // Focus on the window alone does not pick a widget; the web view must hold it for typing to
    // reach the page.
    gtk_widget_grab_focus(GTK_WIDGET(m_window->view()));
    return {};
}

std::optional<Rect> ScratchpadWindowGtk::size() const {
    if (!m_window)
        return std::nullopt;
    int width = 0;
    int height = 0;
    gtk_window_get_size(m_window->window(), &width, &height);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // Only the width and height carry information; the origin is a fixed zero, not the window's
    // position.
    return Rect{0.0, 0.0, double(width), double(height)};
}

Result<void> ScratchpadWindowGtk::hide() {
    if (!m_window)
        return make_error(scratchpad_window::kWindowUnavailableMessage);
    gtk_widget_hide(GTK_WIDGET(m_window->window()));
    return {};
}

void ScratchpadWindowGtk::set_title(const std::string& title) {
    if (m_window)
        gtk_window_set_title(m_window->window(), title.c_str());
}

std::optional<Rect> ScratchpadWindowGtk::display_under_pointer() {
    auto displays = m_displays.displays();
    const auto pointer = m_displays.pointer_location();
    if (!displays || displays->empty())
        return std::nullopt;
    // An unknown pointer position is not a failure: the first listed display stands in for it.
    return pointer ? frame_at(*displays, *pointer) : displays->front().frame;
}

namespace {

// GTK calls this at each request for the text, possibly long after write_text() returned, and
// converts it to the format asked for.
void provide_text(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
    const auto* text = static_cast<const std::string*>(data);
    gtk_selection_data_set_text(selection, text->c_str(), static_cast<gint>(text->size()));
}

void forget_text(GtkClipboard*, gpointer data) { delete static_cast<std::string*>(data); }

}  // namespace

Result<void> GtkTextClipboard::write_text(const std::string& text) {
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
    if (!clipboard)
        return make_error(scratchpad_window::kClipboardFailedMessage);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    // The callbacks need text that outlives the caller's string. Until GTK accepts it the
    // unique_ptr keeps ownership, because a refused call never runs forget_text and the early
    // return must free the copy.
    auto copy = std::make_unique<std::string>(text);
    const bool owned = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), &provide_text,
                                                   &forget_text, copy.get());
    gtk_target_table_free(targets, count);
    if (!owned)
        return make_error(scratchpad_window::kClipboardFailedMessage);
    // GtkClipboard owns the copy now and frees it (forget_text) when another owner takes the clipboard.
    (void)copy.release();
    // A clipboard manager, if the session has one, takes the text over when Vortixa quits.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
}

}  // namespace vortixa::linux_app
