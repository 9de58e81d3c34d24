/*
 * Turns tool shortcuts such as "Cmd+Shift+A" into global key grabs and calls one callback when a
 * grabbed combination is pressed. Registering translates the text to an accelerator, checks that
 * the keyboard has the key, lets keybinder take the grab, and stores the keycode and modifier bits
 * the server will report. The root window filter compares each key press with those stored pairs;
 * keybinder's own handler does nothing. The accelerator text is the key of the map, so registering
 * and unregistering must translate the same way.
 */
#include "linux/x11/x11_shortcut_registrar.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <map>
#include <sstream>
#include <vector>

namespace vortixa::linux_backend {
namespace {

// Empty parts in the middle are kept and a trailing one is not: "Cmd++A" gives "Cmd", "", "A",
// which fails as an unknown modifier, while "Cmd+" gives only "Cmd", which is too short.
std::vector<std::string> split_plus(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, '+'))
        parts.push_back(part);
    return parts;
}

/// The X keysym names of the named keys of the tool grammar.
const std::map<std::string, std::string>& named_keys() {
    static const std::map<std::string, std::string> keys = {
        {"Up", "Up"},       {"Down", "Down"},    {"Left", "Left"},     {"Right", "Right"},   {"Tab", "Tab"},
        {"Space", "space"}, {"Enter", "Return"}, {"Escape", "Escape"}, {"Delete", "Delete"}, {"Backspace", "BackSpace"},
    };
    return keys;
}

// A keysym can be valid and still sit on no key of the current layout. The entries GDK returns
// belong to the caller, hence the `g_free`.
bool keymap_has(guint keyval) {
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    const bool found = gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                                         &keys, &count) &&
                       count > 0;
    g_free(keys);
    return found;
}

}  // namespace

// Everything before the last part must be a known modifier, and at least one is required.
// "Ctrl+Shift+7" becomes "<Control><Shift>7" and "Cmd+Enter" becomes "<Super>Return".
std::optional<std::string> keybinder_accelerator(const std::string& canonical) {
    static const std::map<std::string, std::string> modifiers = {
        {"Cmd", "<Super>"}, {"Ctrl", "<Control>"}, {"Option", "<Alt>"}, {"Shift", "<Shift>"}};
    const auto parts = split_plus(canonical);
    if (parts.size() < 2)
        return std::nullopt;
    std::string accelerator;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto found = modifiers.find(parts[i]);
        if (found == modifiers.end())
            return std::nullopt;
        accelerator += found->second;
    }
    const std::string& key = parts.back();
    // Only capital letters and digits pass as single characters; a lowercase "a" falls through to
    // the named keys and is refused.
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
        return accelerator + char(key[0] >= 'A' && key[0] <= 'Z' ? key[0] - 'A' + 'a' : key[0]);
    const auto named = named_keys().find(key);
    if (named == named_keys().end())
        return std::nullopt;
    return accelerator + named->second;
}

std::string linux_shortcut_name(const std::string& canonical) {
    std::string name;
    for (const auto& part : split_plus(canonical)) {
        if (!name.empty())
            name += '+';
        name += part == "Cmd" ? "Super" : part == "Option" ? "Alt" : part;
    }
    return name;
}

X11ShortcutRegistrar::X11ShortcutRegistrar(std::function<void()> on_press) : m_on_press(std::move(on_press)) {
    keybinder_init();
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    // Caps Lock has a fixed bit, but Num and Scroll Lock sit on whichever modifier the keymap
    // gives them, so the server is asked.
    m_lock_modifiers = LockMask | XkbKeysymToModifiers(x, XK_Num_Lock) | XkbKeysymToModifiers(x, XK_Scroll_Lock);
    gdk_window_add_filter(gdk_get_default_root_window(), &X11ShortcutRegistrar::on_root_event, this);
}

X11ShortcutRegistrar::~X11ShortcutRegistrar() {
    for (const auto& [accelerator, grab] : m_bound)
        keybinder_unbind(accelerator.c_str(), &X11ShortcutRegistrar::on_bound_key);
    gdk_window_remove_filter(gdk_get_default_root_window(), &X11ShortcutRegistrar::on_root_event, this);
}

Result<void> X11ShortcutRegistrar::register_shortcut(const std::string& canonical) {
    const auto accelerator = keybinder_accelerator(canonical);
    guint keyval = 0;
    GdkModifierType modifiers{};
    if (accelerator)
        gtk_accelerator_parse(accelerator->c_str(), &keyval, &modifiers);
    // The parser signals failure by leaving the key value at zero.
    if (!accelerator || keyval == 0)
        return make_error("Shortcut contains an unsupported key");
    if (!keybinder_supported())
        return make_error("Global shortcuts need an X11 session");
    const std::string name = linux_shortcut_name(canonical);
    if (!keymap_has(keyval))
        return make_error("The shortcut " + name + " needs a key this keyboard does not have");
    // A repeated registration succeeds without a second grab, so a single unregister releases it.
    if (m_bound.count(*accelerator))
        return {};
    // keybinder grabs the key on the root window; the X server refuses a grab another client holds.
    if (!keybinder_bind(accelerator->c_str(), &X11ShortcutRegistrar::on_bound_key, this))
        return make_error("The shortcut " + name + " is already used by another application");
    // The grab as keybinder takes it: the key's first keycode, the virtual modifiers (Super) as real ones (Mod4).
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    gdk_keymap_map_virtual_modifiers(keymap, &modifiers);
    Grab grab;
    grab.keycode = XKeysymToKeycode(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), keyval);
    // Keeps the eight real modifier bits and drops GDK's virtual ones above them. With Super on
    // Mod4, "Cmd+Shift+A" is stored as 0x40 | 0x01 = 0x41.
    grab.modifiers = unsigned(modifiers) & 0xff;
    m_bound.emplace(*accelerator, grab);
    return {};
}

// Releasing a shortcut that is unknown or not bound counts as success.
Result<void> X11ShortcutRegistrar::unregister_shortcut(const std::string& canonical) {
    const auto accelerator = keybinder_accelerator(canonical);
    if (!accelerator || !m_bound.count(*accelerator))
        return {};
    keybinder_unbind(accelerator->c_str(), &X11ShortcutRegistrar::on_bound_key);
    m_bound.erase(*accelerator);
    return {};
}

// Every press is recognised by `on_root_event`, so that a shortcut fires once whether or not keybinder noticed it.
void X11ShortcutRegistrar::on_bound_key(const char*, void*) {}

GdkFilterReturn X11ShortcutRegistrar::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11ShortcutRegistrar*>(data);
    const XEvent& event = *static_cast<XEvent*>(xevent);
    if (event.type != KeyPress)
        return GDK_FILTER_CONTINUE;
    // The mask also drops mouse button and keyboard group bits. With Num Lock on Mod2, Super+Shift
    // arrives as 0x51 and becomes 0x41, equal to the stored value.
    const unsigned modifiers = event.xkey.state & 0xff & ~self->m_lock_modifiers;
    for (const auto& [accelerator, grab] : self->m_bound) {
        if (grab.keycode == event.xkey.keycode && grab.modifiers == modifiers) {
            self->m_on_press();
            // The loop ends right after the callback, so the iterator is not used again even if
            // the callback changes the bindings.
            break;
        }
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace vortixa::linux_backend
