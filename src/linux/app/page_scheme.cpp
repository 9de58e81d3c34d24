/*
 * Serves the application's pages to WebKit from the compiled-in resource through a custom URI
 * scheme. Registering the scheme on a web context routes its requests to one handler, which checks
 * the URI, maps its path to a resource name and replies with the bytes, a content type and the
 * security headers. A refused URI or a missing resource ends in a not-found error. The scheme must
 * be registered before a page is loaded from that context.
 */
#include "linux/app/page_scheme.h"

#include "linux/gobject_ptr.h"

#include <gio/gio.h>

#include <cstring>
#include <memory>
#include <string_view>

extern "C" GResource* vortixa_pages_get_resource(void);
extern "C" void vortixa_pages_register_resource(void);

namespace vortixa::linux_app {
namespace {

constexpr const char* kResourcePrefix = "/pages";

// Matches the end of the path, case-sensitively: "app.js.map" ends in ".map" and is JSON. A new
// kind of page asset needs an entry here, because the nosniff header keeps the engine from
// guessing past the fallback type.
const char* content_type_for(std::string_view path) {
    struct Entry {
        std::string_view extension;
        const char* type;
    };
    static constexpr Entry kTypes[] = {
        {".html", "text/html"},       {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},         {".json", "application/json"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},        {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
        {".woff", "font/woff"},       {".ttf", "font/ttf"},          {".txt", "text/plain"},
        {".map", "application/json"},
    };
    for (const auto& entry : kTypes) {
        if (path.size() >= entry.extension.size() &&
            path.substr(path.size() - entry.extension.size()) == entry.extension)
            return entry.type;
    }
    return "application/octet-stream";
}

// The request does not take the error over, so it is freed here.
void finish_not_found(WebKitURISchemeRequest* request, const std::string& what) {
    std::unique_ptr<GError, linux_backend::GErrorDeleter> error(
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page at %s", what.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_application_page(uri)) {
        finish_not_found(request, uri ? uri : "");
        return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
    // The root stands for the start page: "/" becomes "/index.html" and is looked up as
    // "/pages/index.html".
    if (path.empty() || path == "/")
        path = "/index.html";

    // The resource lookup is by exact name, so "..", "//" or an encoded path can only miss, never escape.
    const std::string resource_path = kResourcePrefix + path;
    std::unique_ptr<GBytes, linux_backend::GBytesDeleter> bytes(g_resource_lookup_data(
        vortixa_pages_get_resource(), resource_path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    if (!bytes) {
        finish_not_found(request, path);
        return;
    }

    const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    // The stream keeps its own reference to the bytes, so they remain readable after this function
    // drops its one.
    auto stream = linux_backend::GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response =
        linux_backend::GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type_for(path));

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The headers replace WebKit's own, so they carry the content type as well.
    soup_message_headers_append(headers, "Content-Type", content_type_for(path));
    soup_message_headers_append(headers, "Content-Security-Policy", page_content_security_policy().c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // Responses are not cached, so each load reads the resource again.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers

    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The path comes without a leading slash, as one is added: "index.html" gives the origin followed
// by "/index.html".
std::string page_url(const std::string& path) { return std::string(kPageOrigin) + "/" + path; }

// The null check comes first because WebKit may hand over no URI.
bool is_application_page(const char* uri) { return uri && commands::is_application_page(uri); }

// Scripts come from the pages' own origin alone, while styles may also be inline. Connections are
// limited to that origin plus the feedback origin, which is added after a space when the build
// sets one.
std::string page_content_security_policy() {
    std::string connect = "connect-src 'self'";
    const std::string_view feedback_origin = VORTIXA_FEEDBACK_ORIGIN;
    if (!feedback_origin.empty())
        connect += " " + std::string(feedback_origin);
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob: https:; " +
           connect + "; font-src 'self' data:";
}

void register_page_scheme(WebKitWebContext* context) {
    // A function-local static runs its initialiser once, so the resource is registered a single
    // time however many contexts are set up; the scheme itself is registered on each context.
    static const bool registered = [] {
        vortixa_pages_register_resource();
        return true;
    }();
    (void)registered;
    webkit_web_context_register_uri_scheme(context, kPageScheme, &answer_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marking the scheme secure keeps its pages from being treated as insecure content, and
    // CORS-enabled lets CORS requests be made to it.
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace vortixa::linux_app
