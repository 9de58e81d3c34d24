/*
 * Keeps a private Wayland connection open just to learn the keyboard layout. `connect` starts a
 * chain of callbacks, in which the registry yields a seat, the seat a keyboard and the keyboard a
 * keymap, each step storing its object in the shared `State`. After that, `current` takes in
 * whatever the compositor has sent since and returns the keymap stored last. The callbacks run
 * inside these two calls, on the caller's thread, so `State` needs no lock.
 */
#include "linux/evdev/compositor_keymap.h"

#include "common/unique_fd.h"

#include <poll.h>
#include <sys/mman.h>
#include <wayland-client.h>

#include <cstring>

namespace vortixa::evdev {

// The listeners hold its raw address, so it lives on the heap and stays put when the
// `CompositorKeymap` that owns it moves. Its destructor also cleans up a `connect` that fails
// halfway, hence the null checks.
struct CompositorKeymap::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    std::optional<Keymap> keymap;

    ~State() {
        // The proxies go before the display, since disconnecting frees the connection they belong
        // to.
        if (keyboard)
            wl_keyboard_destroy(keyboard);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

namespace {

using State = CompositorKeymap::State;

void on_keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    // The descriptor is ours once the event arrives; owning it first closes it on the early
    // returns too.
    UniqueFd owned(fd);
    auto* state = static_cast<State*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0)
        return;
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, owned.get(), 0);
    if (mapped == MAP_FAILED)
        return;
    // The text ends with a terminating zero inside `size`.
    std::string text(static_cast<const char*>(mapped), ::strnlen(static_cast<const char*>(mapped), size));
    ::munmap(mapped, size);
    // Counts arrivals, not differences: the first keymap gets 1, the next 2, even if its text is
    // the same.
    const std::uint64_t serial = state->keymap ? state->keymap->serial + 1 : 1;
    state->keymap = CompositorKeymap::Keymap{std::move(text), serial};
}
void on_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void on_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void on_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener{on_keymap, on_enter, on_leave, on_key, on_modifiers, on_repeat_info};

void on_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* state = static_cast<State*>(data);
    // Capabilities may be announced again; the check keeps one keyboard. If the seat loses its
    // keyboard, the object and the last keymap stay.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !state->keyboard) {
        state->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(state->keyboard, &kKeyboardListener, state);
    }
}
void on_seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{on_capabilities, on_seat_name};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* state = static_cast<State*>(data);
    // The first seat announced is used and later ones are ignored. The version is capped at 5 so
    // that the compositor sends no events newer than the listeners here have entries for.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat) {
        state->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
        wl_seat_add_listener(state->seat, &kSeatListener, state);
    }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{on_global, on_global_remove};

}  // namespace

CompositorKeymap::CompositorKeymap(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Defaulted here rather than in the header because `unique_ptr` needs the complete `State` to
// delete it.
CompositorKeymap::CompositorKeymap(CompositorKeymap&&) noexcept = default;
CompositorKeymap::~CompositorKeymap() = default;

Result<CompositorKeymap> CompositorKeymap::connect() {
    auto state = std::make_unique<State>();
    state->display = wl_display_connect(nullptr);
    if (!state->display)
        return make_error(ErrorCode::Unavailable, "no Wayland session to ask for the keyboard layout");
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
    // The globals, then the seat's capabilities, then the keyboard's keymap.
    for (int round = 0; round < 3; ++round)
        if (wl_display_roundtrip(state->display) < 0)
            return make_error(ErrorCode::Unavailable, "the compositor went away while asked for the keyboard layout");
    if (!state->keymap)
        return make_error(ErrorCode::Unavailable, "the compositor announces no keyboard layout");
    return CompositorKeymap(std::move(state));
}

std::optional<CompositorKeymap::Keymap> CompositorKeymap::current() {
    wl_display* display = m_state->display;
    // Takes in what has arrived without waiting for anything.
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    // Sends requests still buffered, such as those a callback has just made, because nothing below
    // would send them.
    wl_display_flush(display);
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    // A prepared read has to end in either a read or a cancel. The zero timeout makes the poll a
    // mere check, so a quiet connection takes the cancel.
    if (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    // Reading only queues the events; this call runs `on_keymap`, so a layout that has just
    // arrived is in the result below.
    wl_display_dispatch_pending(display);
    return m_state->keymap;
}

}  // namespace vortixa::evdev
