/*
 * Turns chosen gesture bindings into shareable text and reads such text back. Writing checks the
 * ids, copies the matching bindings into an otherwise default configuration and reuses the
 * configuration's own JSON form for them. Reading goes from the outside in, first kind, then
 * version, then bindings, so an unrelated file is refused for its kind before any binding is read.
 * Neither direction changes a configuration; the caller gets text or bindings.
 */
#include "config/gesture_set.h"

#include "common/json_reading.h"
#include "config/binding_editing.h"
#include "config/config_json.h"

#include <algorithm>

namespace vortixa::config {

Result<std::string> write_gesture_set(const AppConfig& config, const std::vector<std::string>& ids) {
    // All ids are checked before anything is built, so one unknown id refuses the whole set.
    for (const auto& id : ids) {
        if (std::none_of(config.bindings.begin(), config.bindings.end(),
                         [&](const GestureBinding& binding) { return binding.id == id; }))
            return make_error(ErrorCode::NotFound, std::string(kGestureNotFoundCode));
    }
    // Written through the configuration's writer, so numbers, text and the refusal of non-finite numbers are
    // exactly the file's.
    AppConfig chosen;
    // Walking the configuration instead of `ids` keeps its order and drops repeats: ids b, a, b
    // over bindings a, b, c give a, b.
    for (const auto& binding : config.bindings)
        if (ids.empty() || std::find(ids.begin(), ids.end(), binding.id) != ids.end())
            chosen.bindings.push_back(binding);
    json::Json document = json::Json::object();
    document["vortixa"] = kGestureSetKind;
    document["version"] = kGestureSetVersion;
    // Only the bindings are taken, so the default settings in `chosen` do not reach the file.
    document["bindings"] = to_json(chosen)["bindings"];
    // The configuration's writer refuses numbers JSON cannot carry: a set holding one would not read back.
    if (auto checked = write_app_config_text(chosen); !checked)
        return checked.error();
    return document.dump(2, ' ', false, json::Json::error_handler_t::replace);
}

Result<std::vector<GestureBinding>> parse_gesture_set(std::string_view text) {
    auto document = json::parse_strict(text);
    if (!document || !document->is_object())
        return make_error(ErrorCode::InvalidArgument, std::string(kNotAGestureSetMessage));
    const auto kind = document->find("vortixa");
    // The type is tested before get, which throws for a value that is not a string.
    if (kind == document->end() || !kind->is_string() || kind->get<std::string>() != kGestureSetKind)
        return make_error(ErrorCode::InvalidArgument, std::string(kNotAGestureSetMessage));
    const auto version = document->find("version");
    if (version == document->end() || !version->is_number())
        return make_error(ErrorCode::InvalidArgument, std::string(kNotAGestureSetMessage));
    // Compared as a double, so 1 and 1.0 pass while 1.5 and 2 both count as newer.
    if (version->get<double>() > kGestureSetVersion)
        return make_error(ErrorCode::InvalidArgument, std::string(kNewerGestureSetMessage));
    auto object = VORTIXA_TRY(json::ObjectReader::open(*document, ""));
    auto bindings = object.required<std::vector<GestureBinding>>("bindings");
    // The reader's message is kept, but the code becomes InvalidArgument like the other refusals
    // here.
    if (!bindings)
        return make_error(ErrorCode::InvalidArgument, bindings.error().message);
    if (bindings->empty())
        return make_error(ErrorCode::InvalidArgument, std::string(kEmptyGestureSetMessage));
    return bindings;
}

}  // namespace vortixa::config
