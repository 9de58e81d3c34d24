#include "recognition/draft_recognition.h"

#include <algorithm>

namespace vortixa::recognition {

SymbolMatchResult recognize_with_draft(config::AppConfig config, const config::GestureBinding& draft,
                                       const std::vector<gesture::GesturePoint>& points) {
    config::GestureBinding tried = draft;
    tried.enabled = true;
    auto stored = std::find_if(config.bindings.begin(), config.bindings.end(),
                               [&](const config::GestureBinding& b) { return !draft.id.empty() && b.id == draft.id; });
    if (stored != config.bindings.end())
        *stored = std::move(tried);
    else
        config.bindings.push_back(std::move(tried));
    // A draft limited to some applications is tried as drawn over the first of them, with the gestures that apply
    // there; any other over an application none is limited to.
    const auto application = draft.only_in_applications.empty()
                                 ? std::nullopt
                                 : std::optional<std::string>(draft.only_in_applications.front());
    return recognize_binding(config, points, application);
}

}  // namespace vortixa::recognition
