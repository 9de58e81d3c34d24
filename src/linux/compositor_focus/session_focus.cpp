/*
 * Chooses one source of the focused application for the session's desktop and connects it to the
 * shared `m_focus`, which callers read through `focus`. KDE and GNOME get a `FocusReportService`
 * fed by their own peer; anything else gets a `ForeignToplevelTracker`. The constructor starts the
 * source and blocks briefly for a first answer. Availability is read from `m_focus` on each call,
 * so it can change later, while the tracker's answer is kept as it was at construction.
 */
#include "linux/compositor_focus/session_focus.h"

#include "linux/compositor_focus/kwin_script.h"
#include "linux/compositor_focus/shell_extension.h"
#include "linux/desktop_entry_summaries.h"

#include <string_view>
#include <thread>

namespace vortixa::compositor_focus {
namespace {

// Limits each wait separately: KDE and GNOME wait for readiness and then for a report, so up to
// about 2 s together.
constexpr auto kFirstAnswerLimit = std::chrono::milliseconds(1000);

}  // namespace

// The first known entry wins, compared whole and with case: "ubuntu:GNOME" skips "ubuntu" and
// gives Gnome. An unset variable counts as an empty list and gives Other.
Desktop desktop_from_environment(const std::function<const char*(const char*)>& getenv) {
    const char* value = getenv("XDG_CURRENT_DESKTOP");
    std::string_view desktops = value ? value : "";
    while (!desktops.empty()) {
        const auto end = desktops.find(':');
        const auto name = desktops.substr(0, end);
        if (name == "KDE")
            return Desktop::Kde;
        if (name == "GNOME")
            return Desktop::Gnome;
        // The last entry has no colon, and `npos + 1` would wrap to 0 and read the same text
        // forever, so the list is emptied instead.
        desktops = end == std::string_view::npos ? std::string_view{} : desktops.substr(end + 1);
    }
    return Desktop::Other;
}

SessionFocus::SessionFocus(Desktop desktop)
    : m_desktop(desktop), m_focus(std::make_shared<CompositorApplicationFocus>(nullptr)) {
    switch (desktop) {
    case Desktop::Kde:
        m_reports =
            std::make_unique<FocusReportService>(m_focus, linux_backend::installed_desktop_entries, kwin_report_peer());
        break;
    case Desktop::Gnome:
        m_reports = std::make_unique<FocusReportService>(m_focus, linux_backend::installed_desktop_entries,
                                                         shell_extension_report_peer());
        break;
    case Desktop::Other:
        // Only this branch sets `m_toplevel_answer`; `finding` returns before reading it on KDE
        // and GNOME.
        m_toplevels = std::make_unique<ForeignToplevelTracker>(m_focus, linux_backend::installed_desktop_entries);
        m_toplevel_answer = m_toplevels->wait_for_answer(kFirstAnswerLimit);
        break;
    }
    if (!m_reports)
        return;
    // The script or the extension reports the active window as soon as it runs; the note waits a moment for it so
    // that it can say whether exclusions work.
    if (m_reports->wait_until_ready(kFirstAnswerLimit))
        wait_until_available(kFirstAnswerLimit);
}

SessionFocus::~SessionFocus() = default;

bool SessionFocus::available() const { return m_focus->source().has_value(); }

// Polls every 20 ms against the steady clock, so a change of the system time does not stretch the
// wait. A zero limit just returns the present state.
bool SessionFocus::wait_until_available(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!available() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked once more, since a source may have appeared during the last sleep.
    return available();
}

// On other desktops `report` is dropped and never called.
void SessionFocus::read_pointer(std::function<void(Point, std::uint32_t)> report) {
    if (m_desktop == Desktop::Gnome && m_reports)
        m_reports->read_pointer(std::move(report));
}

void SessionFocus::stop_reading_pointer() {
    if (m_desktop == Desktop::Gnome && m_reports)
        m_reports->stop_reading_pointer();
}

std::string SessionFocus::finding() const {
    switch (m_desktop) {
    case Desktop::Kde:
        if (available())
            return "the application under the pointer comes from a KWin script Vortixa loads";
        return "the KWin script that tells Vortixa the application under the pointer has not reported yet, so "
               "exclusions do not apply until it does";
    case Desktop::Gnome:
        if (available())
            return "the application under the pointer comes from the Vortixa GNOME Shell extension";
        return "the application under the pointer is unknown until the Vortixa GNOME Shell extension is enabled "
               "(Settings, App Exclusions), so exclusions do not apply yet, and while the trail or a card shows, "
               "the windows under it get no clicks";
    case Desktop::Other: break;
    }
    if (m_toplevel_answer == ForeignToplevelTracker::Availability::Offered)
        return "exclusions follow the focused window (the compositor tells which one has the focus, not which one "
               "is under the pointer)";
    return "this compositor does not tell which application has the focus, so exclusions are not available";
}

}  // namespace vortixa::compositor_focus
