/*
 * Turns shortcut texts into key chords and keeps them in the shared ShortcutChords, which does the
 * matching. Registration parses the text, finds the key in the session's layout and adds the
 * resulting chord; m_registered remembers which chord each text produced so that it can be removed
 * later. The layout is loaded on first use and then kept, so later changes of the session's layout
 * do not affect it.
 */
#include "linux/evdev/keyboard_shortcut_registrar.h"

#include "linux/evdev/compositor_keymap.h"

namespace vortixa::evdev {

KeyboardShortcutRegistrar::KeyboardShortcutRegistrar(std::shared_ptr<ShortcutChords> chords,
                                                     std::function<void()> on_press, Options options)
    : m_chords(std::move(chords)), m_options(std::move(options)) {
    m_chords->set_listener(std::move(on_press));
}

// The chords object is shared and may outlive this one, so the chords and the callback must not
// stay behind in it.
KeyboardShortcutRegistrar::~KeyboardShortcutRegistrar() {
    for (const auto& [text, chord] : m_registered)
        m_chords->remove(chord);
    m_chords->set_listener({});
}

// The returned pointer leads into m_layout, which is not replaced once set, so it stays valid as
// long as the registrar.
Result<const KeyboardLayout*> KeyboardShortcutRegistrar::layout() {
    if (m_layout)
        return &*m_layout;
    // A failure at any of these steps is not reported; it falls through to the configured names.
    // Only if those fail too does the caller get an error, and the next call tries again.
    if (m_options.ask_compositor) {
        if (auto compositor = CompositorKeymap::connect()) {
            if (auto keymap = compositor->current()) {
                if (auto layout = KeyboardLayout::from_keymap_text(keymap->text)) {
                    m_layout.emplace(std::move(layout.value()));
                    return &*m_layout;
                }
            }
        }
    }
    auto layout = KeyboardLayout::from_names(m_options.layout);
    if (!layout)
        return layout.release_error();
    m_layout.emplace(std::move(layout.value()));
    return &*m_layout;
}

Result<void> KeyboardShortcutRegistrar::register_shortcut(const std::string& canonical) {
    auto failure = [&](const std::string& reason) {
        return make_error(ErrorCode::Unavailable, "Could not register shortcut " + canonical + ": " + reason);
    };
    auto shortcut = actions::parse_shortcut(canonical);
    if (!shortcut)
        return failure(shortcut.error().message);
    auto keys = layout();
    if (!keys)
        return failure(keys.error().message);
    auto chord = chord_for(shortcut.value(), *keys.value());
    if (!chord)
        return failure(chord.error().message);
    // Everything that can fail is done by now, so a failed call leaves an earlier registration of
    // the same text working. The old chord goes first, so registering twice does not leave two.
    if (auto old = m_registered.find(canonical); old != m_registered.end())
        m_chords->remove(old->second);
    m_registered[canonical] = chord.value();
    m_chords->add(chord.value());
    return {};
}

// Succeeds for a text that was never registered, so repeating the call does no harm.
Result<void> KeyboardShortcutRegistrar::unregister_shortcut(const std::string& canonical) {
    if (auto found = m_registered.find(canonical); found != m_registered.end()) {
        m_chords->remove(found->second);
        m_registered.erase(found);
    }
    return {};
}

}  // namespace vortixa::evdev
