#pragma once

#include "commands/command_registry.h"
#include "common/json_reading.h"
#include "common/result.h"

#include <string>
#include <string_view>

/// What the page bridge receives from a page, decoded without any web-view type: the page's address, to tell the
/// application's own pages from any other, and the message text {"command": name, "args": object}.
namespace vortixa::commands {

/// The origin every page of the application is served from: "vortixa://app/index.html".
inline constexpr std::string_view kPageOrigin = "vortixa://app";

/// True when `uri` is a page of the application's own origin: the origin followed by "/", "?" or "#". Commands
/// of any other page are refused.
bool is_application_page(std::string_view uri);

/// A page's call of a native command.
struct PageCall {
    std::string command;
    json::Json args;  ///< always an object
};

/// Decodes the text a page posted. Absent or null "args" read as an empty object. Errors: "invalid command
/// message" when the text is not a JSON object whose "command" is a string (this includes invalid UTF-8 and
/// lone surrogate escapes), "invalid args for command `{command}`: expected an object" when "args" is of another
/// type. The command name is not checked here; the registry answers unknown names. Never throws.
Result<PageCall> decode_page_call(std::string_view message);

/// The text the bridge answers a call with: {"ok":true,"value":...} or {"ok":false,"error":"..."}, compact JSON,
/// with invalid UTF-8 (an error can quote a page's bytes) replaced by U+FFFD. The page sees the message only; the
/// error's code stays on this side. Never throws.
std::string encode_page_reply(const CommandAnswer& answer);

}  // namespace vortixa::commands
