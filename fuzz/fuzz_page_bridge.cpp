// Feeds arbitrary bytes to the page bridge as a web view would hand them over: the first line is the address of
// the page that posted, the rest is the message text. A page of another origin is refused; a message of the
// application's pages is decoded and its command's arguments are read by the registry, exactly as the bridge does
// before a command body runs. Every refusal must be an error text that the bridge can answer as JSON; nothing may
// crash, hang or leak, whatever the types, sizes, nesting or bytes.

#include "command_harness.h"
#include "commands/page_call.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace vortixa;

void answer_error(const std::string& error) {
    if (error.empty())
        std::abort();
    const std::string reply = commands::encode_page_reply(make_error(error));
    if (!json::Json::accept(reply))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Reading arguments changes no state, so one catalogue serves every input.
    static fuzzing::CommandHarness harness;

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto line_end = input.find('\n');
    const std::string_view page = input.substr(0, line_end);
    std::string_view message = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
    if (!commands::is_application_page(page))
        return 0;
    // The web view hands the message over as a C string.
    message = message.substr(0, message.find('\0'));

    auto call = commands::decode_page_call(message);
    if (!call) {
        answer_error(call.error().message);
        return 0;
    }
    if (!call->args.is_object())
        std::abort();
    auto prepared = harness.registry.prepare(call->command, call->args);
    if (!prepared)
        answer_error(prepared.error().message);
    return 0;
}
