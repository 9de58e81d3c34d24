// Reads arbitrary bytes as a configuration document. Beyond never crashing, whatever reads must write, read back
// equal, and normalize idempotently; a violation aborts so that the fuzzer reports it.
#include "config/config_json.h"
#include "config/normalization.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vortixa::config;
    auto config = parse_app_config(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!config)
        return 0;
    auto text = write_app_config_text(*config);
    if (!text)
        std::abort();
    auto again = parse_app_config(*text);
    if (!again || !(*again == *config))
        std::abort();
    normalize_defaults(*config);
    if (normalize_defaults(*config))
        std::abort();
    return 0;
}
