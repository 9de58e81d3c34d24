/*
 * Builds the text of launcher failures, quoting the words of a command line where a shell would
 * otherwise misread them.
 */
#include "actions/launcher_messages.h"

namespace vortixa::actions {
namespace {

bool needs_quoting(std::string_view word) {
    // Unquoted, an empty word would vanish from the line; it is rendered as ''.
    if (word.empty())
        return true;
    for (char c : word) {
        // Bytes outside this list force quotes, including those of non-ASCII characters and the
        // "?" of a URL query.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("-_./:=@%+,").find(c) != std::string_view::npos;
        if (!plain)
            return true;
    }
    return false;
}

}  // namespace

std::string launcher_failure_message(std::string_view command, std::string_view status) {
    return "Launcher " + std::string(command) + " failed with " + std::string(status);
}

std::string render_command_line(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) {
        if (!line.empty())
            line += ' ';
        if (!needs_quoting(word)) {
            line += word;
            continue;
        }
        line += '\'';
        for (char c : word) {
            // Single quotes cannot contain a single quote, so it closes them, adds an escaped one
            // and reopens: it's becomes 'it'\''s'.
            if (c == '\'')
                line += "'\\''";
            else
                line += c;
        }
        line += '\'';
    }
    return line;
}

}  // namespace vortixa::actions
