// Feeds arbitrary input to the command layer as a page would: the first line names a command, the rest is its
// argument object. Every registered command reads the arguments (decoding only), then the named command runs
// against a fresh in-memory application state. Nothing may crash, hang or leak.

#include "command_harness.h"
#include "common/json_reading.h"

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

using namespace vortixa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing here should touch the user's files; if anything resolves the configuration folder, it is this one.
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("vortixa-fuzz-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto line_end = input.find('\n');
    const std::string_view name = input.substr(0, line_end);
    const std::string_view text = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);

    // Text that is not JSON still reaches the decoders, as a string value.
    auto parsed = json::parse_strict(text);
    const json::Json arguments = parsed ? std::move(*parsed) : json::Json(std::string(text));

    fuzzing::CommandHarness harness;
    for (const auto& command : harness.registry.names())
        (void)harness.registry.prepare(command, arguments);
    (void)harness.registry.invoke(name, arguments);
    // A second call sees the state the first one left.
    (void)harness.registry.invoke(name, arguments);
    (void)harness.registry.invoke("get_config", json::Json::object());
    return 0;
}
