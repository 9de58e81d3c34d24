#pragma once

#include "commands/page_call.h"

#include <webkit2/webkit2.h>

#include <string>

namespace vortixa::linux_app {

/// The scheme and host every page of the application is served from: "vortixa://app/index.html".
inline constexpr const char* kPageScheme = "vortixa";
using commands::kPageOrigin;

/// The address of a page of the bundle, for example page_url("index.html").
std::string page_url(const std::string& path);

/// True when `uri` is a page of the application's own scheme and host (the only pages whose commands are run);
/// false for none.
bool is_application_page(const char* uri);

/// The content-security policy sent with every page: only the application's own origin, inline styles, images
/// from data:, blob: and HTTPS addresses, fonts from data:, and connections to the feedback origin when the build
/// names one.
std::string page_content_security_policy();

/// Registers the page scheme on `context`: secure (pages get a secure context), CORS-enabled (module scripts),
/// answering from the page bundle embedded in the executable, by path, with the content-security policy above.
/// Unknown paths are answered with an error; "/" is "/index.html".
void register_page_scheme(WebKitWebContext* context);

}  // namespace vortixa::linux_app
