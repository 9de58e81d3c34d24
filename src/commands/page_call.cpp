/*
 * Turns the text a page posts into a command name with its arguments, and a command's answer back
 * into text. Bad input comes back as an error result, and the two directions share no state.
 * Neither of them calls the origin test, so a caller has to ask it separately.
 */
#include "commands/page_call.h"

#include <utility>

namespace vortixa::commands {

bool is_application_page(std::string_view uri) {
    return uri.size() > kPageOrigin.size() && uri.starts_with(kPageOrigin) &&
           (uri[kPageOrigin.size()] == '/' || uri[kPageOrigin.size()] == '?' || uri[kPageOrigin.size()] == '#');
}

Result<PageCall> decode_page_call(std::string_view message) {
    // With exceptions off, a parse failure gives a discarded value, which is no object and so
    // fails the test below.
    json::Json parsed = json::Json::parse(message, nullptr, false);
    auto command = parsed.is_object() ? parsed.find("command") : parsed.end();
    if (!parsed.is_object() || command == parsed.end() || !command->is_string())
        return make_error(ErrorCode::InvalidArgument, "invalid command message");

    PageCall call;
    call.command = command->get<std::string>();
    auto args = parsed.find("args");
    // Moved, not copied: a copy recurses once per level of nesting, and a page can nest deeply enough to exhaust
    // the stack.
    call.args = args == parsed.end() || args->is_null() ? json::Json::object() : std::move(*args);
    if (!call.args.is_object())
        return make_error(ErrorCode::InvalidArgument,
                          "invalid args for command `" + call.command + "`: expected an object");
    return call;
}

std::string encode_page_reply(const CommandAnswer& answer) {
    json::Json envelope = json::Json::object();
    envelope["ok"] = answer.has_value();
    if (answer)
        envelope["value"] = *answer;
    else
        envelope["error"] = answer.error().message;
    return envelope.dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

}  // namespace vortixa::commands
