#include "linux/x11/x11_key_sender.h"

#include "actions/keystroke_plan.h"

#include <gdk/gdk.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vortixa::linux_backend {
namespace {

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

Error send_failure(std::string_view reason) { return make_error("Could not send shortcut: " + std::string(reason)); }

// Action threads send concurrently, but the keyboard they type on is one: the key
// events of two shortcuts must not interleave (Ctrl+T and Alt+Left would become Ctrl+Alt+...), nor may two sends
// borrow the same spare key code or release and restore the user's held modifiers over each other.
std::mutex& keyboard_lock() {
    static std::mutex keyboard;
    return keyboard;
}

KeySym keysym_for(const actions::ShortcutKey& key) {
    if (const auto* named = std::get_if<actions::NamedKey>(&key)) {
        switch (*named) {
        case actions::NamedKey::Return: return XK_Return;
        case actions::NamedKey::Tab: return XK_Tab;
        case actions::NamedKey::Space: return XK_space;
        case actions::NamedKey::BackSpace: return XK_BackSpace;
        case actions::NamedKey::Escape: return XK_Escape;
        case actions::NamedKey::Left: return XK_Left;
        case actions::NamedKey::Right: return XK_Right;
        case actions::NamedKey::Down: return XK_Down;
        case actions::NamedKey::Up: return XK_Up;
        case actions::NamedKey::Home: return XK_Home;
        case actions::NamedKey::End: return XK_End;
        case actions::NamedKey::PageUp: return XK_Page_Up;
        case actions::NamedKey::PageDown: return XK_Page_Down;
        case actions::NamedKey::Insert: return XK_Insert;
        case actions::NamedKey::F1: return XK_F1;
        case actions::NamedKey::F2: return XK_F2;
        case actions::NamedKey::F3: return XK_F3;
        case actions::NamedKey::F4: return XK_F4;
        case actions::NamedKey::F5: return XK_F5;
        case actions::NamedKey::F6: return XK_F6;
        case actions::NamedKey::F7: return XK_F7;
        case actions::NamedKey::F8: return XK_F8;
        case actions::NamedKey::F9: return XK_F9;
        case actions::NamedKey::F10: return XK_F10;
        case actions::NamedKey::F11: return XK_F11;
        case actions::NamedKey::F12: return XK_F12;
        }
    }
    // GDK knows the legacy keysyms (Cyrillic_a and the like) that keymaps use, and falls back to Unicode keysyms.
    return gdk_unicode_to_keyval(static_cast<guint32>(std::get<char32_t>(key)));
}

bool is_modifier_keysym(KeySym keysym) {
    switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
    case XK_ISO_Level3_Shift:
    case XK_ISO_Level5_Shift:
    case XK_Mode_switch: return true;
    default: return false;
    }
}

// The core keyboard mapping: for each key code, its keysyms (group 1 unshifted, group 1 shifted, ...).
class KeyboardMapping {
public:
    explicit KeyboardMapping(Display* display) {
        XDisplayKeycodes(display, &m_min, &m_max);
        m_syms.reset(XGetKeyboardMapping(display, static_cast<KeyCode>(m_min), m_max - m_min + 1, &m_per_code));
    }

    bool valid() const { return m_syms && m_per_code > 0; }
    int min() const { return m_min; }
    int max() const { return m_max; }
    int per_code() const { return m_per_code; }

    KeySym at(int code, int level) const {
        if (level >= m_per_code)
            return NoSymbol;
        return m_syms.get()[(code - m_min) * m_per_code + level];
    }

    struct Location {
        KeyCode code;
        bool shifted;
    };

    // Prefers an unshifted position anywhere over a shifted one.
    std::optional<Location> find(KeySym keysym) const {
        for (int level = 0; level < 2; ++level) {
            for (int code = m_min; code <= m_max; ++code) {
                if (at(code, level) == keysym)
                    return Location{static_cast<KeyCode>(code), level == 1};
            }
        }
        return std::nullopt;
    }

    // Any level, as XKeysymToKeycode searches, but in the mapping fetched for this shortcut: a kept connection's
    // own copy of the mapping would miss later layout changes.
    KeyCode code_of(KeySym keysym) const {
        for (int level = 0; level < m_per_code; ++level) {
            for (int code = m_min; code <= m_max; ++code) {
                if (at(code, level) == keysym)
                    return static_cast<KeyCode>(code);
            }
        }
        return 0;
    }

    std::optional<KeyCode> find_unused() const {
        for (int code = m_max; code >= m_min; --code) {
            bool unused = true;
            for (int level = 0; level < m_per_code && unused; ++level)
                unused = at(code, level) == NoSymbol;
            if (unused)
                return static_cast<KeyCode>(code);
        }
        return std::nullopt;
    }

private:
    int m_min = 0;
    int m_max = 0;
    int m_per_code = 0;
    std::unique_ptr<KeySym, XFreeDeleter> m_syms;
};

// Maps a spare key code to one keysym for the life of the object, then clears it again.
class TemporaryKeyMapping {
public:
    TemporaryKeyMapping(Display* display, KeyCode code, int per_code, KeySym keysym)
        : m_display(display), m_code(code), m_per_code(per_code) {
        std::vector<KeySym> syms(static_cast<std::size_t>(per_code), NoSymbol);
        syms[0] = keysym;
        if (per_code > 1)
            syms[1] = keysym;
        XChangeKeyboardMapping(display, code, per_code, syms.data(), 1);
        XSync(display, False);
    }
    ~TemporaryKeyMapping() {
        // Clients fetch the changed mapping lazily, when they translate the key; a busy client may get to it
        // well after the event arrived, so the borrowed key code keeps its character for a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<KeySym> none(static_cast<std::size_t>(m_per_code), NoSymbol);
        XChangeKeyboardMapping(m_display, m_code, m_per_code, none.data(), 1);
        XSync(m_display, False);
    }
    TemporaryKeyMapping(const TemporaryKeyMapping&) = delete;
    TemporaryKeyMapping& operator=(const TemporaryKeyMapping&) = delete;

private:
    Display* m_display;
    KeyCode m_code;
    int m_per_code;
};

std::vector<std::uint32_t> held_modifier_keys(Display* display, const KeyboardMapping& mapping) {
    std::array<char, 32> state{};
    XQueryKeymap(display, state.data());
    std::vector<std::uint32_t> held;
    for (int code = mapping.min(); code <= mapping.max(); ++code) {
        bool down = (static_cast<unsigned char>(state[static_cast<std::size_t>(code / 8)]) >> (code % 8)) & 1;
        if (down && is_modifier_keysym(mapping.at(code, 0)))
            held.push_back(static_cast<std::uint32_t>(code));
    }
    return held;
}

}  // namespace

struct X11KeySender::Connection {
    DisplayPtr display;
};

X11KeySender::X11KeySender(std::string display_name) : m_display_name(std::move(display_name)) {}

X11KeySender::~X11KeySender() = default;

void X11KeySender::close() {
    std::lock_guard lock(keyboard_lock());
    m_closed = true;
    m_connection.reset();
}

Result<void> X11KeySender::send_shortcut(const actions::Shortcut& shortcut) {
    std::lock_guard lock(keyboard_lock());
    if (m_closed)
        return send_failure("Vortixa is shutting down");
    // The connection is kept from one shortcut to the next: opening one took a connection set-up and its round
    // trips before the first key event, on the path from the end of a stroke to its keystroke.
    if (!m_connection) {
        DisplayPtr opened(XOpenDisplay(m_display_name.empty() ? nullptr : m_display_name.c_str()));
        if (!opened)
            return send_failure("no X display");
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(opened.get(), &event_base, &error_base, &major, &minor))
            return send_failure("the X server has no XTest extension");
        m_connection = std::make_unique<Connection>(Connection{std::move(opened)});
    }
    Display* display = m_connection->display.get();
    KeyboardMapping mapping(display);
    if (!mapping.valid())
        return send_failure("the keyboard mapping is unavailable");

    KeySym keysym = keysym_for(shortcut.key);
    auto location = mapping.find(keysym);
    std::optional<TemporaryKeyMapping> temporary;
    if (!location) {
        auto spare = mapping.find_unused();
        if (!spare)
            return send_failure("no free key code to type the key");
        temporary.emplace(display, *spare, mapping.per_code(), keysym);
        location = KeyboardMapping::Location{*spare, false};
    }

    actions::KeystrokeKeys keys;
    for (auto modifier : actions::modifier_keys_for(shortcut.modifiers, location->shifted)) {
        KeySym modifier_sym = modifier == actions::ModifierKey::Super     ? XK_Super_L
                              : modifier == actions::ModifierKey::Control ? XK_Control_L
                              : modifier == actions::ModifierKey::Alt     ? XK_Alt_L
                                                                          : XK_Shift_L;
        KeyCode code = mapping.code_of(modifier_sym);
        if (code == 0)
            return send_failure(std::string("the keyboard has no ") + XKeysymToString(modifier_sym) + " key");
        keys.modifiers.push_back(code);
    }
    keys.key = location->code;
    keys.held_modifiers = held_modifier_keys(display, mapping);

    for (const auto& transition : actions::keystroke_transitions(keys))
        XTestFakeKeyEvent(display, transition.code, transition.press ? True : False, CurrentTime);
    XSync(display, False);
    // Every client gets the keyboard's MappingNotify events, asked for or not; nothing reads them here.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    return {};
}

}  // namespace vortixa::linux_backend
