#include "actions/home_path.h"

namespace vortixa::actions {

std::string expand_home_folder(std::string_view path, std::string_view home) {
    if (home.empty() || !(path == "~" || path.starts_with("~/")))
        return std::string(path);
    std::string_view rest = path.substr(1);  // empty or "/..."
    // A home of "/" (or one written with a trailing slash) must not double the separator.
    while (home.size() > 1 && home.ends_with('/'))
        home.remove_suffix(1);
    if (home == "/" && !rest.empty())
        return std::string(rest);
    return std::string(home) + std::string(rest);
}

}  // namespace vortixa::actions
