/*
 * Compiles an XKB keymap, from layout names or from keymap text, and searches it for the key that
 * produces a wanted character or named key. Both factories make a context first, then the keymap,
 * and return an error if either step fails, so a KeyboardLayout that a caller receives holds a
 * compiled keymap. locate turns the shortcut key into a keysym and scans the keymap for it, giving
 * back a kernel key code rather than an XKB one.
 */
#include "linux/evdev/keyboard_layout.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace vortixa::evdev {

namespace {

// xkbcommon's key codes are the kernel's plus 8, as in X11.
constexpr xkb_keycode_t kEvdevOffset = 8;

// xkbcommon takes a null field as a request for its default. The pointer belongs to the given
// string, which must outlive the call that uses it.
const char* empty_as_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// Our own error says which layout failed; xkbcommon's lines about its include paths would only add noise on
// standard error.
xkb_context* new_quiet_context() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context)
        xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    return context;
}

// Named keys go through the table and characters through xkbcommon's conversion, which yields
// XKB_KEY_NoSymbol for a code point without a keysym; locate checks for that.
xkb_keysym_t keysym_of(const actions::ShortcutKey& key) {
    using actions::NamedKey;
    if (const auto* named = std::get_if<NamedKey>(&key)) {
        switch (*named) {
        case NamedKey::Return: return XKB_KEY_Return;
        case NamedKey::Tab: return XKB_KEY_Tab;
        case NamedKey::Space: return XKB_KEY_space;
        case NamedKey::BackSpace: return XKB_KEY_BackSpace;
        case NamedKey::Escape: return XKB_KEY_Escape;
        case NamedKey::Left: return XKB_KEY_Left;
        case NamedKey::Right: return XKB_KEY_Right;
        case NamedKey::Down: return XKB_KEY_Down;
        case NamedKey::Up: return XKB_KEY_Up;
        case NamedKey::Home: return XKB_KEY_Home;
        case NamedKey::End: return XKB_KEY_End;
        case NamedKey::PageUp: return XKB_KEY_Page_Up;
        case NamedKey::PageDown: return XKB_KEY_Page_Down;
        case NamedKey::Insert: return XKB_KEY_Insert;
        case NamedKey::F1: return XKB_KEY_F1;
        case NamedKey::F2: return XKB_KEY_F2;
        case NamedKey::F3: return XKB_KEY_F3;
        case NamedKey::F4: return XKB_KEY_F4;
        case NamedKey::F5: return XKB_KEY_F5;
        case NamedKey::F6: return XKB_KEY_F6;
        case NamedKey::F7: return XKB_KEY_F7;
        case NamedKey::F8: return XKB_KEY_F8;
        case NamedKey::F9: return XKB_KEY_F9;
        case NamedKey::F10: return XKB_KEY_F10;
        case NamedKey::F11: return XKB_KEY_F11;
        case NamedKey::F12: return XKB_KEY_F12;
        }
    }
    // The legacy keysyms layouts use (Cyrillic_a and the like) where there is one, else the Unicode keysym.
    return xkb_utf32_to_keysym(static_cast<std::uint32_t>(std::get<char32_t>(key)));
}

}  // namespace

void KeyboardLayout::ContextFree::operator()(xkb_context* context) const { xkb_context_unref(context); }
void KeyboardLayout::KeymapFree::operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }

// Takes ownership of both objects. The members are declared context first, so the keymap is
// released before the context.
KeyboardLayout::KeyboardLayout(std::unique_ptr<xkb_context, ContextFree> context,
                               std::unique_ptr<xkb_keymap, KeymapFree> keymap)
    : m_context(std::move(context)), m_keymap(std::move(keymap)) {}

LayoutNames layout_names_from_environment(const std::function<const char*(const char*)>& getenv) {
    // An unset variable becomes an empty string, which from_names later passes on as null, so
    // unset and empty mean the same.
    const auto read = [&](const char* name) {
        const char* value = getenv(name);
        return std::string(value ? value : "");
    };
    return {read("XKB_DEFAULT_RULES"), read("XKB_DEFAULT_MODEL"), read("XKB_DEFAULT_LAYOUT"),
            read("XKB_DEFAULT_VARIANT"), read("XKB_DEFAULT_OPTIONS")};
}

Result<KeyboardLayout> KeyboardLayout::from_names(const LayoutNames& names) {
    // No environment: the names are the whole description, so that what a caller passes is what compiles.
    std::unique_ptr<xkb_context, ContextFree> context(new_quiet_context());
    if (!context)
        return make_error("Could not load the keyboard layout: xkbcommon has no context");
    // The struct only borrows the strings in names, which stay alive through the compile call
    // below.
    const xkb_rule_names rule_names{empty_as_null(names.rules), empty_as_null(names.model), empty_as_null(names.layout),
                                    empty_as_null(names.variant), empty_as_null(names.options)};
    std::unique_ptr<xkb_keymap, KeymapFree> keymap(
        xkb_keymap_new_from_names(context.get(), &rule_names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        // An empty layout is reported as "us" so the message still names one. Layout "de" with
        // variant "neo" reads "de (neo)".
        std::string description = names.layout.empty() ? "us" : names.layout;
        if (!names.variant.empty())
            description += " (" + names.variant + ")";
        return make_error("Could not load the keyboard layout " + description);
    }
    return KeyboardLayout(std::move(context), std::move(keymap));
}

Result<KeyboardLayout> KeyboardLayout::from_keymap_text(std::string_view text) {
    std::unique_ptr<xkb_context, ContextFree> context(new_quiet_context());
    if (!context)
        return make_error("Could not load the keyboard layout: xkbcommon has no context");
    // The length is passed along, so the text needs no terminating null.
    std::unique_ptr<xkb_keymap, KeymapFree> keymap(xkb_keymap_new_from_buffer(
        context.get(), text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return make_error("Could not load the keyboard layout the compositor announced");
    return KeyboardLayout(std::move(context), std::move(keymap));
}

// Goes through the keys in code order and returns at the first one that gives the keysym without
// modifiers. The first Shift position is only remembered, because a later key may still give it
// plainly. For "A" on a US layout, XKB code 38 has it on its Shift level, so the result is code 30
// with shift set.
std::optional<KeyLocation> KeyboardLayout::locate(const actions::ShortcutKey& key) const {
    const xkb_keysym_t wanted = keysym_of(key);
    if (wanted == XKB_KEY_NoSymbol)
        return std::nullopt;
    xkb_keymap* keymap = m_keymap.get();
    // Modifier indices belong to the keymap, so the Shift bit is looked up in this one rather than
    // assumed.
    const xkb_mod_mask_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    std::optional<KeyLocation> shifted;
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t max = xkb_keymap_max_keycode(keymap);
    // Starting no lower than 8 keeps the unsigned subtraction of kEvdevOffset from wrapping
    // around.
    for (xkb_keycode_t code = std::max(min, kEvdevOffset); code <= max; ++code) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, 0);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            // A level that yields several keysyms at once is skipped even if the wanted one is
            // among them, since pressing it would type more than was asked for.
            if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms) != 1 || syms[0] != wanted)
                continue;
            // The modifier sets that reach this level; the one we can press is none, or Shift alone.
            xkb_mod_mask_t masks[8];
            // At most 8 masks are written and count never exceeds that, so the loop stays inside
            // the array. Levels reached only through other modifiers, such as AltGr, match neither
            // test below and are passed over.
            const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap, code, 0, level, masks, 8);
            for (std::size_t i = 0; i < count; ++i) {
                const auto location = KeyLocation{static_cast<std::uint16_t>(code - kEvdevOffset), masks[i] == shift};
                if (masks[i] == 0)
                    return location;
                if (masks[i] == shift && !shifted)
                    shifted = location;
            }
        }
    }
    // Empty unless some key gave the keysym with Shift alone.
    return shifted;
}

}  // namespace vortixa::evdev
