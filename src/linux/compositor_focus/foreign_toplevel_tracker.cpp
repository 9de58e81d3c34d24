/*
 * Follows a wlroots compositor's activated window on a thread with its own Wayland connection and
 * stores its application in the shared focus record. `run` binds the manager in a first round trip
 * and collects the existing windows in a second; then it sleeps until the compositor or the
 * destructor wakes it. Each window's events gather in pending fields, and its "done" event commits
 * them and reports a change of the activated window. The connection state lives on that thread's
 * stack, so only the availability answer, under a mutex, and the stop signal cross threads.
 */
#include "linux/compositor_focus/foreign_toplevel_tracker.h"

#include "common/thread_name.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <list>
#include <string>

namespace vortixa::compositor_focus {
namespace {

// wlroots offers version 3; everything used here exists since version 1.
constexpr std::uint32_t kManagerVersion = 3;

struct Connection;

// The address of each object is its listener's user data and may be held in
// `Connection::activated`, so it must not move while the handle lives.
struct Toplevel {
    Connection* connection = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string app_id;
    std::string pending_app_id;
    bool activated = false;
    bool pending_activated = false;
};

// Owns the Wayland objects of one `run`. It cannot be copied, since its toplevels point back to it
// and a copy would free the same proxies again.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    // A list, because adding or removing one toplevel leaves the addresses of the others valid.
    std::list<Toplevel> toplevels;
    const Toplevel* activated = nullptr;
    bool finished = false;
    /// Called with the activated toplevel after every change of it or of its app id; null when none is.
    std::function<void(const Toplevel*)> activated_changed;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // The display goes last: proxies have to be destroyed before their connection is closed.
    ~Connection() {
        for (auto& toplevel : toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
        if (manager)
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

void on_title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void on_app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
    static_cast<Toplevel*>(data)->pending_app_id = app_id ? app_id : "";
}
void on_output_enter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void on_output_leave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* toplevel = static_cast<Toplevel*>(data);
    const auto* begin = static_cast<const std::uint32_t*>(states->data);
    // `size` counts bytes: 8 bytes are two states.
    const auto* end = begin + states->size / sizeof(std::uint32_t);
    // Each event carries the full set of states, so a missing entry means the window is no longer
    // activated.
    toplevel->pending_activated = std::find(begin, end, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) != end;
}
// The toplevel's state is complete: the focused window may have changed.
void on_done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    // When focus moves from A to B, either "done" may come first. A first: none is reported, then
    // B. B first: B is reported, and A's later "done" changes nothing because
    // `connection.activated` is already B. A new app id on the activated window is reported again.
    auto* toplevel = static_cast<Toplevel*>(data);
    Connection& connection = *toplevel->connection;
    const bool changed =
        toplevel->app_id != toplevel->pending_app_id || toplevel->activated != toplevel->pending_activated;
    toplevel->app_id = toplevel->pending_app_id;
    toplevel->activated = toplevel->pending_activated;
    if (!changed)
        return;
    if (toplevel->activated) {
        connection.activated = toplevel;
        connection.activated_changed(toplevel);
    } else if (connection.activated == toplevel) {
        // Another toplevel's "done" names the next one; until then no window has the focus.
        connection.activated = nullptr;
        connection.activated_changed(nullptr);
    }
}
void on_closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* toplevel = static_cast<Toplevel*>(data);
    Connection& connection = *toplevel->connection;
    // Cleared before the removal below, which frees the object this pointer refers to.
    if (connection.activated == toplevel) {
        connection.activated = nullptr;
        connection.activated_changed(nullptr);
    }
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    // The element has to leave the list along with its handle, or `~Connection` would destroy the
    // handle again. `toplevel` is invalid from here on.
    connection.toplevels.remove_if([toplevel](const Toplevel& item) { return &item == toplevel; });
}
void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
const zwlr_foreign_toplevel_handle_v1_listener kHandleListener{on_title, on_app_id, on_output_enter, on_output_leave,
                                                               on_state, on_done,   on_closed,       on_parent};

void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* connection = static_cast<Connection*>(data);
    auto& toplevel = connection->toplevels.emplace_back();
    toplevel.connection = connection;
    toplevel.handle = handle;
    // The listener is attached inside this callback because the new handle's first events may be
    // next in the queue, and events without a listener are dropped.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, &toplevel);
}
void on_finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
    auto* connection = static_cast<Connection*>(data);
    // The compositor destroyed it (a destructor event); the proxy is ours to free.
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    // Null keeps `~Connection` from destroying the manager again; the remaining toplevels are
    // still freed there.
    connection->manager = nullptr;
    connection->finished = true;
}
const zwlr_foreign_toplevel_manager_v1_listener kManagerListener{on_toplevel, on_finished};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* connection = static_cast<Connection*>(data);
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0 || connection->manager)
        return;
    // Binding a version above the offered one is a protocol error: an offer of 2 binds 2, an offer
    // of 5 binds 3.
    connection->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(connection->manager, &kManagerListener, connection);
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{on_global, on_global_remove};

}  // namespace

// `m_thread` is the last member declared, so the mutex, the condition and the stop signal exist
// before `run` starts.
ForeignToplevelTracker::ForeignToplevelTracker(std::shared_ptr<CompositorApplicationFocus> focus,
                                               AppIdResolver::EntrySource entries)
    : m_focus(std::move(focus)), m_resolver(std::move(entries)), m_thread([this] { run(); }) {}

ForeignToplevelTracker::~ForeignToplevelTracker() {
    // The thread sleeps in `poll` without a time limit, so it has to be signalled before the join.
    m_stop.signal();
    m_thread.join();
}

// Returns Pending when the limit runs out first.
ForeignToplevelTracker::Availability ForeignToplevelTracker::wait_for_answer(std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    m_answered.wait_for(lock, limit, [this] { return m_availability != Availability::Pending; });
    return m_availability;
}

// Called once on each path through `run`, after which the availability no longer changes.
void ForeignToplevelTracker::answer(Availability availability) {
    {
        std::lock_guard lock(m_mutex);
        m_availability = availability;
    }
    m_answered.notify_all();
}

void ForeignToplevelTracker::run() {
    set_current_thread_name("toplevel-focus");
    Connection connection;
    connection.display = wl_display_connect(nullptr);
    if (!connection.display) {
        answer(Availability::NoCompositor);
        return;
    }
    connection.registry = wl_display_get_registry(connection.display);
    wl_registry_add_listener(connection.registry, &kRegistryListener, &connection);
    // The registry's globals arrive during this round trip, so a manager that is still null
    // afterwards was not offered.
    if (wl_display_roundtrip(connection.display) < 0 || !connection.manager) {
        answer(Availability::NotOffered);
        return;
    }
    // Started only now, so a compositor without the protocol leaves `m_focus` untouched, and
    // before the next round trip, because `store_focused` ignores a source that is not reporting.
    m_focus->start(FocusSource::ForeignToplevel);
    connection.activated_changed = [this](const Toplevel* toplevel) {
        m_focus->store_focused(FocusSource::ForeignToplevel,
                               toplevel ? m_resolver.resolve(toplevel->app_id) : std::nullopt);
    };
    // The windows that exist already, with their states, before the first answer.
    wl_display_roundtrip(connection.display);
    answer(Availability::Offered);

    wl_display* display = connection.display;
    while (!connection.finished) {
        // Preparing fails while events are still queued, so they are dispatched until the queue is
        // empty. From then on each path has to either read or cancel, or the prepared read would
        // stay open.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        // Requests made by the handlers would otherwise stay in the buffer during the sleep.
        // EAGAIN only means that the socket is full.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            break;
        }
        pollfd descriptors[2] = {{wl_display_get_fd(display), POLLIN, 0}, {m_stop.fd(), POLLIN, 0}};
        const int ready = ::poll(descriptors, 2, -1);
        if (ready < 0 && errno == EINTR) {
            wl_display_cancel_read(display);
            continue;
        }
        // The stop signal is looked at before the display, so pending events cannot delay the end.
        if (ready < 0 || (descriptors[1].revents & POLLIN)) {
            wl_display_cancel_read(display);
            break;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            break;  // the compositor is gone: the session is ending
    }
    m_focus->stop(FocusSource::ForeignToplevel);
}

}  // namespace vortixa::compositor_focus
