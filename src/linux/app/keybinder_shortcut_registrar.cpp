#include "linux/app/keybinder_shortcut_registrar.h"

#include <gtk/gtk.h>
#include <keybinder.h>

#include <map>
#include <sstream>
#include <vector>

namespace vortixa::linux_app {
namespace {

// "Cmd+Shift+A" gives three parts. A trailing '+' adds no empty part, so "Cmd+" gives just "Cmd";
// "Cmd++A" keeps an empty middle part, which then matches no modifier.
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

// GDK allocates the entry array, so it is freed whether or not the key was found; g_free accepts
// null.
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

// Each part but the last must be a known modifier, and the last must be A-Z, 0-9 or a named key:
// "Ctrl+Enter" gives "<Control>Return", while "Cmd+a" gives none. The modifiers keep their order,
// so a shortcut must be unregistered with the order it was registered with.
std::optional<std::string> keybinder_accelerator(const std::string& canonical) {
    static const std::map<std::string, std::string> modifiers = {
        {"Cmd", "<Super>"}, {"Ctrl", "<Control>"}, {"Option", "<Alt>"}, {"Shift", "<Shift>"}};
    const auto parts = split_plus(canonical);
    // At least one modifier is required, so a bare "A" is refused, as are an empty text and
    // "Cmd+".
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
    // Letters are lowered because Shift is expressed by its own modifier: 'K' becomes 'K' - 'A' +
    // 'a', which is 'k'. Digits pass unchanged.
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
        return accelerator + char(key[0] >= 'A' && key[0] <= 'Z' ? key[0] - 'A' + 'a' : key[0]);
    const auto named = named_keys().find(key);
    if (named == named_keys().end())
        return std::nullopt;
    return accelerator + named->second;
}

std::string linux_shortcut_name(const std::string& canonical) {
    std::string name;
    // Nothing is validated here: a part other than Cmd or Option is shown as it stands.
    for (const auto& part : split_plus(canonical)) {
        if (!name.empty())
            name += '+';
        name += part == "Cmd" ? "Super" : part == "Option" ? "Alt" : part;
    }
    return name;
}

KeybinderShortcutRegistrar::KeybinderShortcutRegistrar(std::function<void()> on_press)
    : m_on_press(std::move(on_press)) {
    // Raw matching compares the key and the exact modifiers; the tool grammar has no shifted symbols that
    // would need the keymap's translation.
    keybinder_set_use_cooked_accelerators(FALSE);
    keybinder_init();
}

KeybinderShortcutRegistrar::~KeybinderShortcutRegistrar() {
    for (const auto& accelerator : m_bound)
        keybinder_unbind(accelerator.c_str(), &KeybinderShortcutRegistrar::on_key);
}

Result<void> KeybinderShortcutRegistrar::register_shortcut(const std::string& canonical) {
    const auto accelerator = keybinder_accelerator(canonical);
    guint keyval = 0;
    GdkModifierType modifiers{};
    if (accelerator)
        gtk_accelerator_parse(accelerator->c_str(), &keyval, &modifiers);
    if (!accelerator || keyval == 0)
        return make_error("Shortcut contains an unsupported key");
    if (!keybinder_supported())
        return make_error("Global shortcuts need an X11 session");
    const std::string name = linux_shortcut_name(canonical);
    if (!keymap_has(keyval))
        return make_error("The shortcut " + name + " needs a key this keyboard does not have");
    if (m_bound.count(*accelerator))
        return {};
    // keybinder grabs the key on the root window; the X server refuses a grab another client holds.
    if (!keybinder_bind(accelerator->c_str(), &KeybinderShortcutRegistrar::on_key, this))
        return make_error("The shortcut " + name + " is already used by another application");
    m_bound.insert(*accelerator);
    return {};
}

Result<void> KeybinderShortcutRegistrar::unregister_shortcut(const std::string& canonical) {
    const auto accelerator = keybinder_accelerator(canonical);
    if (!accelerator || !m_bound.count(*accelerator))
        return {};
    keybinder_unbind(accelerator->c_str(), &KeybinderShortcutRegistrar::on_key);
    m_bound.erase(*accelerator);
    return {};
}

void KeybinderShortcutRegistrar::on_key(const char*, void* data) {
    auto* self = static_cast<KeybinderShortcutRegistrar*>(data);
    self->m_on_press();
}

}  // namespace vortixa::linux_app
