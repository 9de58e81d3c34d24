#include "linux/x11/x11_listener.h"

#include "common/thread_name.h"
#include "linux/escape_hold.h"
#include "linux/wake_fd.h"
#include "linux/x11/x11_grab_watchdog.h"
#include "linux/x11/xcb_support.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <stop_token>
#include <utility>
#include <vector>

namespace vortixa::linux_backend {

namespace {

using config::ModifierKey;
using input::MouseEvent;
using input::MouseEventKind;

constexpr xcb_keysym_t kKeysymEscape = 0xff1b;
constexpr xcb_keysym_t kKeysymAltL = 0xffe9;
constexpr xcb_keysym_t kKeysymAltR = 0xffea;
constexpr xcb_keysym_t kKeysymMetaL = 0xffe7;
constexpr xcb_keysym_t kKeysymMetaR = 0xffe8;
constexpr xcb_keysym_t kKeysymSuperL = 0xffeb;
constexpr xcb_keysym_t kKeysymSuperR = 0xffec;
constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;
constexpr xcb_keysym_t kKeysymScrollLock = 0xff14;

/// How long the listener may keep a frozen press or Escape unanswered before the watchdog answers it.
constexpr std::chrono::milliseconds kWatchdogLimit{200};
/// The interruption the capture hears when the watchdog handed on what the listener held.
constexpr char kInterruptionWatchdog[] = "watchdog";

constexpr std::uint8_t kMiddleButton = 2;
constexpr std::uint8_t kRightButton = 3;
constexpr std::uint8_t kBackButton = 8;
constexpr std::uint8_t kForwardButton = 9;

/// The buttons a trigger may be, grabbed for every modifier combination.
constexpr std::array<std::uint8_t, 4> kTriggerButtons{kMiddleButton, kRightButton, kBackButton, kForwardButton};

bool is_trigger_button(std::uint8_t detail) {
    return std::find(kTriggerButtons.begin(), kTriggerButtons.end(), detail) != kTriggerButtons.end();
}

/// The capture's kinds of a trigger button: press, drag, release.
std::array<MouseEventKind, 3> kinds_of_button(std::uint8_t detail) {
    switch (detail) {
    case kMiddleButton: return {MouseEventKind::MiddleDown, MouseEventKind::MiddleDragged, MouseEventKind::MiddleUp};
    case kRightButton: return {MouseEventKind::RightDown, MouseEventKind::RightDragged, MouseEventKind::RightUp};
    case kBackButton: return {MouseEventKind::BackDown, MouseEventKind::BackDragged, MouseEventKind::BackUp};
    case kForwardButton:
        return {MouseEventKind::ForwardDown, MouseEventKind::ForwardDragged, MouseEventKind::ForwardUp};
    default: return {MouseEventKind::Other, MouseEventKind::Other, MouseEventKind::Other};
    }
}

/// Where the keyboard's modifiers sit among Mod1 ... Mod5, and the Escape key.
struct KeyboardLayout {
    std::uint16_t alt = 0;
    std::uint16_t super = 0;
    std::uint16_t num_lock = 0;
    std::uint16_t scroll_lock = 0;
    xcb_keycode_t escape = 0;
};

KeyboardLayout read_keyboard_layout(xcb_connection_t* connection) {
    KeyboardLayout layout;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t min_code = setup->min_keycode;
    const xcb_keycode_t max_code = setup->max_keycode;
    const auto keys_cookie =
        xcb_get_keyboard_mapping(connection, min_code, static_cast<std::uint8_t>(max_code - min_code + 1));
    const auto modifiers_cookie = xcb_get_modifier_mapping(connection);
    XcbOwned<xcb_get_keyboard_mapping_reply_t> keys(xcb_get_keyboard_mapping_reply(connection, keys_cookie, nullptr));
    XcbOwned<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection, modifiers_cookie, nullptr));
    if (!keys || !modifiers)
        return layout;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keys.get());
    const int per_code = keys->keysyms_per_keycode;
    auto has_keysym = [&](xcb_keycode_t code, std::initializer_list<xcb_keysym_t> wanted) {
        if (code < min_code || code > max_code)
            return false;
        for (int i = 0; i < per_code; ++i)
            for (xcb_keysym_t keysym : wanted)
                if (keysyms[(code - min_code) * per_code + i] == keysym)
                    return true;
        return false;
    };
    for (int code = min_code; code <= max_code && layout.escape == 0; ++code)
        if (has_keysym(static_cast<xcb_keycode_t>(code), {kKeysymEscape}))
            layout.escape = static_cast<xcb_keycode_t>(code);

    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int per_modifier = modifiers->keycodes_per_modifier;
    std::uint16_t meta = 0;
    // Modifier rows 0 ... 2 are Shift, Lock and Control; 3 ... 7 are Mod1 ... Mod5.
    for (int row = 3; row < 8; ++row) {
        const auto mask = static_cast<std::uint16_t>(1u << row);
        for (int i = 0; i < per_modifier; ++i) {
            const xcb_keycode_t code = codes[row * per_modifier + i];
            if (code == 0)
                continue;
            if (has_keysym(code, {kKeysymAltL, kKeysymAltR}))
                layout.alt |= mask;
            if (has_keysym(code, {kKeysymMetaL, kKeysymMetaR}))
                meta |= mask;
            if (has_keysym(code, {kKeysymSuperL, kKeysymSuperR}))
                layout.super |= mask;
            if (has_keysym(code, {kKeysymNumLock}))
                layout.num_lock |= mask;
            if (has_keysym(code, {kKeysymScrollLock}))
                layout.scroll_lock |= mask;
        }
    }
    if (layout.alt == 0)
        layout.alt = meta;
    return layout;
}

std::uint32_t flags_from_state(std::uint16_t state, const KeyboardLayout& layout) {
    std::uint32_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        flags |= input::kModifierShift;
    if (state & XCB_MOD_MASK_CONTROL)
        flags |= input::kModifierControl;
    if (layout.alt && (state & layout.alt))
        flags |= input::kModifierAlt;
    if (layout.super && (state & layout.super))
        flags |= input::kModifierSuper;
    return flags;
}

/// The X modifier mask of a trigger's modifier list, or nothing when the keyboard has no such modifier.
std::optional<std::uint16_t> trigger_mask(const std::vector<ModifierKey>& modifiers, const KeyboardLayout& layout) {
    std::uint16_t mask = 0;
    for (ModifierKey key : modifiers) {
        switch (key) {
        case ModifierKey::Command:
        case ModifierKey::Win:
            if (!layout.super)
                return std::nullopt;
            mask |= layout.super;
            break;
        case ModifierKey::Option:
        case ModifierKey::Alt:
            if (!layout.alt)
                return std::nullopt;
            mask |= layout.alt;
            break;
        case ModifierKey::Control: mask |= XCB_MOD_MASK_CONTROL; break;
        case ModifierKey::Shift: mask |= XCB_MOD_MASK_SHIFT; break;
        }
    }
    return mask;
}

/// Every combination of the lock modifiers, so that Caps Lock or Num Lock never hides a trigger.
std::vector<std::uint16_t> lock_variants(const KeyboardLayout& layout) {
    std::set<std::uint16_t> variants;
    const std::array<std::uint16_t, 3> locks{XCB_MOD_MASK_LOCK, layout.num_lock, layout.scroll_lock};
    for (unsigned subset = 0; subset < 8; ++subset) {
        std::uint16_t mask = 0;
        for (unsigned i = 0; i < locks.size(); ++i)
            if (subset & (1u << i))
                mask |= locks[i];
        variants.insert(mask);
    }
    return {variants.begin(), variants.end()};
}

using GrabKey = std::pair<std::uint8_t, std::uint16_t>;  // button, modifier mask

std::uint8_t x_button(MouseButton button) {
    switch (button) {
    case MouseButton::Middle: return kMiddleButton;
    case MouseButton::Back: return kBackButton;
    case MouseButton::Forward: return kForwardButton;
    case MouseButton::Left:
    case MouseButton::Right: break;
    }
    return kRightButton;
}

/// The grabs the configured triggers cannot work without.
std::set<GrabKey> required_grabs(const input::InputSnapshot& snapshot, const KeyboardLayout& layout) {
    std::set<GrabKey> required;
    auto add = [&](MouseButton button, const std::vector<ModifierKey>& modifiers) {
        const auto mask = trigger_mask(modifiers, layout);
        if (!mask)
            return;
        for (std::uint16_t lock : lock_variants(layout))
            required.insert({x_button(button), static_cast<std::uint16_t>(*mask | lock)});
    };
    add(snapshot.trigger.button, snapshot.trigger.modifiers);
    add(snapshot.drawing_trigger.button, snapshot.drawing_trigger.modifiers);
    return required;
}

/// Every combination of Shift, Control, Alt and Super, each with every combination of the lock modifiers.
std::set<std::uint16_t> every_modifier_mask(const KeyboardLayout& layout) {
    const std::array<std::uint16_t, 4> modifiers{XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_CONTROL, layout.alt, layout.super};
    std::set<std::uint16_t> masks;
    for (unsigned subset = 0; subset < 16; ++subset) {
        std::uint16_t mask = 0;
        for (unsigned i = 0; i < modifiers.size(); ++i)
            if (subset & (1u << i))
                mask |= modifiers[i];
        for (std::uint16_t lock : lock_variants(layout))
            masks.insert(static_cast<std::uint16_t>(mask | lock));
    }
    return masks;
}

/// Every button and modifier combination the listener takes where it is free.
std::set<GrabKey> all_grabs(const KeyboardLayout& layout) {
    std::set<GrabKey> grabs;
    for (std::uint8_t button : kTriggerButtons)
        for (std::uint16_t mask : every_modifier_mask(layout))
            grabs.insert({button, mask});
    return grabs;
}

std::string refused_message(std::uint8_t button) {
    const char* name = button == kMiddleButton    ? "middle"
                       : button == kBackButton    ? "back"
                       : button == kForwardButton ? "forward"
                                                  : "right";
    return std::string("pointer-grab-refused (another client holds the ") + name + "-button grab)";
}

/// One pass of the listener over one connection.
class ListenerPass {
public:
    ListenerPass(xcb_connection_t* connection, xcb_window_t root, const input::MouseCallback& callback,
                 SyntheticClickLedger& ledger, X11GrabWatchdog& watchdog, EscapeHold* escape_hold)
        : m_connection(connection),
          m_root(root),
          m_callback(callback),
          m_ledger(ledger),
          m_watchdog(watchdog),
          m_escape_hold(escape_hold),
          m_layout(read_keyboard_layout(connection)) {}

    /// Holds Escape while screen drawing has taken it, between strokes too, and lets it go once it is released.
    void follow_escape_hold() {
        const bool taken = m_escape_hold && m_escape_hold->taken();
        if (taken == m_escape_for_drawing)
            return;
        m_escape_for_drawing = taken;
        if (taken)
            grab_escape();
        else if (m_held_button == 0)
            release_escape();
    }

    /// Takes every free grab; the required ones must be granted. Returns the refusal, if any.
    std::optional<std::string> grab(const input::InputSnapshot& snapshot) {
        const auto wanted = all_grabs(m_layout);
        std::vector<std::pair<GrabKey, xcb_void_cookie_t>> cookies;
        for (const auto& key : wanted) {
            if (m_granted.contains(key))
                continue;
            cookies.emplace_back(
                key, xcb_grab_button_checked(
                         m_connection, 0, m_root,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, key.first, key.second));
        }
        for (const auto& [key, cookie] : cookies) {
            XcbOwned<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
            if (!error)
                m_granted.insert(key);
        }
        return check_required(snapshot);
    }

    std::optional<std::string> check_required(const input::InputSnapshot& snapshot) const {
        for (const auto& key : required_grabs(snapshot, m_layout))
            if (!m_granted.contains(key))
                return refused_message(key.first);
        return std::nullopt;
    }

    /// After a keyboard mapping change the modifier masks may have moved: grab everything again.
    std::optional<std::string> regrab(const input::InputSnapshot& snapshot) {
        xcb_ungrab_button(m_connection, XCB_BUTTON_INDEX_ANY, m_root, XCB_MOD_MASK_ANY);
        release_escape();
        m_granted.clear();
        m_layout = read_keyboard_layout(m_connection);
        // A stroke in progress keeps its Escape, on the key's code in the new mapping: without it, Escape during
        // the rest of the stroke would not cancel it.
        if (m_held_button != 0 || m_escape_for_drawing)
            grab_escape();
        return grab(snapshot);
    }

    /// Handles one event; returns a refusal when the grabs had to be renewed and could not be.
    std::optional<std::string> handle(const xcb_generic_event_t* event, const input::InputSnapshot& snapshot) {
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS: on_press(reinterpret_cast<const xcb_button_press_event_t*>(event)); break;
        case XCB_BUTTON_RELEASE: on_release(reinterpret_cast<const xcb_button_release_event_t*>(event)); break;
        case XCB_MOTION_NOTIFY: on_motion(reinterpret_cast<const xcb_motion_notify_event_t*>(event)); break;
        case XCB_KEY_PRESS: on_key(reinterpret_cast<const xcb_key_press_event_t*>(event)); break;
        case XCB_MAPPING_NOTIFY: return regrab(snapshot);
        default: break;  // errors of unchecked requests (a refused Escape grab) and key releases change nothing
        }
        return std::nullopt;
    }

    /// After the watchdog answered for a stalled listener: the presses that came meanwhile were handed on (the
    /// last may still be frozen: it is handed on now; the server ignores an answer to one already handed on, whose
    /// time is older than the grab since), the rest of the stall's events are dropped, a held stroke is over, and
    /// the capture hears that the press it held is lost. `first` is an event already read, if any.
    std::optional<std::string> recover(XcbOwned<xcb_generic_event_t> first, const input::InputSnapshot& snapshot) {
        std::optional<std::string> refused;
        auto drop = [&](const xcb_generic_event_t* event) {
            switch (event->response_type & 0x7f) {
            case XCB_BUTTON_PRESS: {
                const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
                if (is_trigger_button(press->detail))
                    allow(XCB_ALLOW_REPLAY_POINTER, press->time);
                break;
            }
            case XCB_KEY_PRESS: {
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
                allow(key->detail == m_layout.escape ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_ASYNC_KEYBOARD, key->time);
                break;
            }
            case XCB_MAPPING_NOTIFY:
                if (auto again = regrab(snapshot))
                    refused = std::move(again);
                break;
            default: break;
            }
        };
        m_held_button = 0;
        if (!m_escape_for_drawing)
            release_escape();
        if (first)
            drop(first.get());
        while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)})
            drop(event.get());
        m_callback(MouseEvent{MouseEventKind::InputInterrupted, kInterruptionWatchdog, 0.0, 0.0, 0});
        return refused;
    }

private:
    bool dispatch(MouseEventKind kind, std::int16_t x, std::int16_t y, std::uint16_t state,
                  xcb_window_t window = XCB_WINDOW_NONE) {
        return m_callback(MouseEvent{kind, {}, double(x), double(y), flags_from_state(state, m_layout), window});
    }

    void allow(std::uint8_t mode, xcb_timestamp_t time) { xcb_allow_events(m_connection, mode, time); }
    /// Answers a freeze, unless the watchdog answered for it: then `recover` follows.
    bool answer(std::uint8_t mode, xcb_timestamp_t time) { return m_watchdog.answer(mode, time); }

    void on_press(const xcb_button_press_event_t* event) {
        // A right or middle press outside a held capture arrives through the synchronous grab: the pointer is
        // frozen until it is answered.
        const bool frozen = m_held_button == 0 && is_trigger_button(event->detail);
        if (frozen && m_ledger.consume(event->detail, event->root_x, event->root_y)) {
            answer(XCB_ALLOW_REPLAY_POINTER, event->time);
            return;
        }
        MouseEventKind kind = MouseEventKind::Other;
        if (event->detail == 1)
            kind = MouseEventKind::LeftDown;
        else if (is_trigger_button(event->detail))
            kind = kinds_of_button(event->detail)[0];
        // The grab is on the root window, so `child` is the top-level window under the pointer (a window manager's
        // frame or the client itself): the window the press lands on, resolved to its application off this thread.
        const bool swallow = dispatch(kind, event->root_x, event->root_y, event->state, event->child);
        if (!frozen)
            return;
        if (swallow) {
            if (!answer(XCB_ALLOW_ASYNC_POINTER, event->time))
                return;
            m_ledger.note_held_press({event->root_x, event->root_y});
            m_held_button = event->detail;
            grab_escape();
        } else {
            answer(XCB_ALLOW_REPLAY_POINTER, event->time);
        }
    }

    void on_release(const xcb_button_release_event_t* event) {
        if (is_trigger_button(event->detail))
            dispatch(kinds_of_button(event->detail)[2], event->root_x, event->root_y, event->state);
        if (event->detail == m_held_button) {
            m_held_button = 0;
            if (!m_escape_for_drawing)
                release_escape();
        }
    }

    void on_motion(const xcb_motion_notify_event_t* event) {
        MouseEventKind kind = MouseEventKind::Other;
        if (m_held_button == kRightButton && (event->state & XCB_BUTTON_MASK_3))
            kind = MouseEventKind::RightDragged;
        else if (m_held_button == kMiddleButton && (event->state & XCB_BUTTON_MASK_2))
            kind = MouseEventKind::MiddleDragged;
        else if (m_held_button == kBackButton || m_held_button == kForwardButton)
            kind = kinds_of_button(m_held_button)[1];  // the core state has no bits for buttons above 5
        dispatch(kind, event->root_x, event->root_y, event->state);
    }

    void on_key(const xcb_key_press_event_t* event) {
        if (event->detail != m_layout.escape || m_layout.escape == 0) {
            answer(XCB_ALLOW_ASYNC_KEYBOARD, event->time);
            return;
        }
        // Outside a held stroke the key is grabbed only for screen drawing, which it leaves.
        const bool swallow = m_held_button == 0
                                 ? m_escape_hold && m_escape_hold->pressed()
                                 : dispatch(MouseEventKind::EscapeDown, event->root_x, event->root_y, event->state);
        answer(swallow ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD, event->time);
    }

    void grab_escape() {
        if (m_layout.escape == 0 || m_escape_grabbed)
            return;
        // One grab per modifier combination rather than AnyModifier: window managers bind combinations such as
        // Alt+Escape, and one such binding would make an AnyModifier grab fail as a whole. A refused combination
        // only means Escape with those modifiers does not cancel; its error arrives as an ignored event.
        // Synchronous keyboard mode, so that an Escape the capture does not want can be replayed.
        for (std::uint16_t mask : every_modifier_mask(m_layout))
            xcb_grab_key(m_connection, 0, m_root, mask, m_layout.escape, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
        m_escape_grabbed = true;
    }

    void release_escape() {
        if (!m_escape_grabbed)
            return;
        xcb_ungrab_key(m_connection, m_layout.escape, m_root, XCB_MOD_MASK_ANY);
        m_escape_grabbed = false;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    const input::MouseCallback& m_callback;
    SyntheticClickLedger& m_ledger;
    X11GrabWatchdog& m_watchdog;
    EscapeHold* m_escape_hold;
    KeyboardLayout m_layout;
    std::set<GrabKey> m_granted;
    std::uint8_t m_held_button = 0;
    bool m_escape_grabbed = false;
    bool m_escape_for_drawing = false;
};

}  // namespace

X11MouseListener::X11MouseListener(SnapshotSource snapshot, std::shared_ptr<SyntheticClickLedger> ledger,
                                   std::string display_name, std::shared_ptr<EscapeHold> escape_hold)
    : m_snapshot(std::move(snapshot)),
      m_ledger(std::move(ledger)),
      m_display_name(std::move(display_name)),
      m_escape_hold(std::move(escape_hold)) {}

Error X11MouseListener::listen(const input::MouseCallback& callback, std::stop_token stop) {
    set_current_thread_name("x11-listener");
    const char* display = m_display_name.empty() ? std::getenv("DISPLAY") : m_display_name.c_str();
    if (!display || !*display)
        return make_error(ErrorCode::DisplayUnavailable, "x11-display-unavailable (DISPLAY is not set)");
    int screen_number = 0;
    XcbConnection connection(xcb_connect(display, &screen_number));
    if (xcb_connection_has_error(connection.get()))
        return make_error(ErrorCode::DisplayUnavailable,
                          std::string("x11-display-unavailable (cannot connect to ") + display + ")");
    const xcb_screen_t* screen = xcb_screen_of(connection.get(), screen_number);
    if (!screen)
        return make_error(ErrorCode::DisplayUnavailable,
                          std::string("x11-display-unavailable (no screen on ") + display + ")");
    const xcb_window_t root = screen->root;

    std::shared_ptr<const input::InputSnapshot> snapshot = m_snapshot();
    static const input::InputSnapshot defaults{};
    auto current = [&]() -> const input::InputSnapshot& { return snapshot ? *snapshot : defaults; };

    X11GrabWatchdog watchdog(connection.get(), kWatchdogLimit,
                             [](const std::string& line) { std::fprintf(stderr, "Vortixa: %s\n", line.c_str()); });
    ListenerPass pass(connection.get(), root, callback, *m_ledger, watchdog, m_escape_hold.get());
    if (auto refused = pass.grab(current()))
        return make_error(*refused);
    pass.follow_escape_hold();
    watchdog.start();

    WakeFd wake;
    std::stop_callback on_stop(stop, [&wake] { wake.signal(); });
    const int x_fd = xcb_get_file_descriptor(connection.get());
    auto end_pass = [&](std::string reason) {
        callback(MouseEvent{MouseEventKind::InputInterrupted, input::kInterruptionListenerRestarted, 0.0, 0.0, 0});
        return make_error(std::move(reason));
    };
    while (true) {
        // A changed trigger may need a grab that was taken by another client when the pass began. Before the
        // events are read: the grabs' round trips may queue events that the socket no longer shows.
        if (auto latest = m_snapshot(); latest != snapshot) {
            snapshot = std::move(latest);
            if (auto refused = pass.grab(current()))
                return end_pass(*refused);
        }
        while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_event(connection.get())}) {
            auto refused = watchdog.take_answered() ? pass.recover(std::move(event), current())
                                                    : pass.handle(event.get(), current());
            if (refused)
                return end_pass(*refused);
            watchdog.progressed();
        }
        if (watchdog.take_answered()) {
            if (auto refused = pass.recover({}, current()))
                return end_pass(*refused);
        }
        if (xcb_connection_has_error(connection.get()))
            return end_pass("x11-connection-lost");
        if (stop.stop_requested())
            return make_error("listener-stopped");
        pass.follow_escape_hold();
        xcb_flush(connection.get());
        std::array<pollfd, 3> fds{pollfd{x_fd, POLLIN, 0}, pollfd{wake.fd(), POLLIN, 0},
                                  pollfd{m_escape_hold ? m_escape_hold->change_fd() : -1, POLLIN, 0}};
        watchdog.waiting(true);
        ::poll(fds.data(), fds.size(), 250);
        watchdog.waiting(false);
        if (m_escape_hold && (fds[2].revents & POLLIN))
            m_escape_hold->clear_change();
    }
}

}  // namespace vortixa::linux_backend
