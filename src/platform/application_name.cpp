/*
 * Picks a display name for a window's application by trying sources from best to weakest and
 * returning the first that is not empty. The desktop entry's name is used as written apart from
 * trimming, while names taken from the window are cleaned up and capitalized.
 */
#include "platform/application_name.h"

#include <string_view>

namespace vortixa::platform {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text must leave here, because the length computed below needs a character that is not
    // blank.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

/// "org.gnome.Calculator" names its application by its last part; a class with spaces is already a name.
std::string_view without_domain(std::string_view text) {
    if (text.find(' ') != std::string_view::npos)
        return text;
    // A trailing dot would leave an empty last part, so such text is kept whole.
    const auto dot = text.rfind('.');
    return dot == std::string_view::npos || dot + 1 == text.size() ? text : text.substr(dot + 1);
}

std::string readable(std::string_view text) {
    std::string name;
    bool word_start = true;
    bool word_lower = true;  // every letter of the word so far is a lower-case one
    std::size_t word_begin = 0;
    // Capitalizes the finished word unless it held an upper-case letter: "server" becomes
    // "Server", "xTerm" stays. ASCII only, so other bytes pass through unchanged.
    auto end_word = [&] {
        if (word_lower && word_begin < name.size() && is_lower(name[word_begin]))
            name[word_begin] = static_cast<char>(name[word_begin] - 'a' + 'A');
    };
    for (char c : text) {
        if (c == '-' || c == '_' || c == ' ') {
            // A run of separators gives one space, and leading separators give none.
            if (!word_start) {
                end_word();
                name += ' ';
            }
            word_start = true;
            continue;
        }
        if (word_start) {
            word_begin = name.size();
            word_lower = true;
            word_start = false;
        }
        word_lower = word_lower && !(c >= 'A' && c <= 'Z');
        name += c;
    }
    if (!word_start)
        end_word();
    // A trailing separator has already added a space: "foo-" is "Foo " at this point.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

}  // namespace

std::string application_name(const std::optional<std::string>& entry_name, const WindowIdentity& window) {
    if (entry_name) {
        if (auto name = trimmed(*entry_name); !name.empty())
            return std::string(name);
    }
    std::string program;
    if (window.executable) {
        const auto slash = window.executable->rfind('/');
        program = slash == std::string::npos ? *window.executable : window.executable->substr(slash + 1);
    }
    // A candidate made up of nothing but separators comes out empty and falls through to the next.
    for (const auto* candidate : {&window.wm_class_name, &window.wm_class_instance, &window.gtk_application_id}) {
        if (*candidate) {
            if (auto name = readable(without_domain(trimmed(**candidate))); !name.empty())
                return name;
        }
    }
    // The file name skips `without_domain`, so "python3.11" reads "Python3.11" and not "11".
    return readable(program);
}

}  // namespace vortixa::platform
