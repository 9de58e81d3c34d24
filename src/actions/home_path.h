#pragma once

#include <string>
#include <string_view>

namespace vortixa::actions {

/// `path` with a leading "~" standing for the home folder, as a shell reads it: "~/Documents" becomes
/// "{home}/Documents" and "~" alone the home folder. Anything else ("~user/x", "a/~/b", a path with white space
/// before the "~") and every path when `home` is empty is answered unchanged.
std::string expand_home_folder(std::string_view path, std::string_view home);

}  // namespace vortixa::actions
