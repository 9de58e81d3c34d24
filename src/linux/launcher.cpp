#include "linux/launcher.h"

#include "common/text.h"
#include "linux/gobject_ptr.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace vortixa::linux_backend {
namespace {

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GKeyFileFree {
    void operator()(GKeyFile* key_file) const { g_key_file_free(key_file); }
};

struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

Error launch_failure(const std::vector<std::string>& command, std::string_view status) {
    return make_error(actions::launcher_failure_message(actions::render_command_line(command), status));
}

// Waits for one asynchronous GIO launch on a main context of this thread's own. The synchronous launch calls only
// send the request to an application started over D-Bus (DBusActivatable) and report success even when no such
// service exists or it fails to start; the asynchronous ones wait for its answer.
//
// The launches get no launch context: a GdkAppLaunchContext belongs to the main thread, launched applications find
// the display through the inherited environment anyway, and GLib 2.74 fails an assertion when a D-Bus launch with
// a plain context fails.
class LaunchWait {
public:
    LaunchWait() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context); }
    ~LaunchWait() {
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    LaunchWait(const LaunchWait&) = delete;
    LaunchWait& operator=(const LaunchWait&) = delete;

    GAsyncReadyCallback callback() const { return &LaunchWait::on_ready; }
    gpointer data() { return this; }

    /// Runs this context until the launch has answered; the result stays owned by this object.
    GAsyncResult* result() {
        while (!m_result)
            g_main_context_iteration(m_context, TRUE);
        return m_result.get();
    }

private:
    static void on_ready(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<LaunchWait*>(self)->m_result = GObjectPtr<GAsyncResult>::retain(result);
    }

    GMainContext* m_context;
    GObjectPtr<GAsyncResult> m_result;
};

Result<void> open_uri_with_default_handler(const std::string& uri, const std::string& shown_target) {
    LaunchWait wait;
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, wait.callback(), wait.data());
    GErrorSlot error;
    if (!g_app_info_launch_default_for_uri_finish(wait.result(), error.out()))
        return launch_failure({"gio", "open", shown_target}, error.take()->message);
    return {};
}

// WHATWG forbids these in a domain; GLib's parser lets them through.
bool has_forbidden_domain_character(std::string_view host) {
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7F ||
            std::string_view("#%/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos)
            return true;
    }
    return false;
}

}  // namespace

Result<void> GioLauncher::launch_desktop_entry(const std::string& path) {
    const std::vector<std::string> command{"gio", "launch", path};
    // GDesktopAppInfo only says "no"; reading the file first gives the user the reason (missing, unreadable,
    // malformed).
    std::unique_ptr<GKeyFile, GKeyFileFree> key_file(g_key_file_new());
    GErrorSlot read_error;
    if (!g_key_file_load_from_file(key_file.get(), path.c_str(), G_KEY_FILE_NONE, read_error.out()))
        return launch_failure(command, read_error.take()->message);
    auto info = GObjectPtr<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info)
        return launch_failure(command,
                              "not a launchable desktop entry (hidden, without Exec, or its program is missing)");
    LaunchWait wait;
    g_app_info_launch_uris_async(G_APP_INFO(info.get()), nullptr, nullptr, nullptr, wait.callback(), wait.data());
    GErrorSlot error;
    if (!g_app_info_launch_uris_finish(G_APP_INFO(info.get()), wait.result(), error.out()))
        return launch_failure(command, error.take()->message);
    return {};
}

Result<void> GioLauncher::open_path(const std::string& path) {
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    return open_uri_with_default_handler(uri.get(), path);
}

Result<void> GioLauncher::open_url(const std::string& url) { return open_uri_with_default_handler(url, url); }

bool GioLauncher::is_web_url(std::string_view text) const {
    std::string owned(text);
    std::unique_ptr<GUri, GUriUnref> uri(g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri)
        return false;
    std::string scheme = ascii_lowercase(g_uri_get_scheme(uri.get()));
    if (scheme != "http" && scheme != "https")
        return false;
    const char* host = g_uri_get_host(uri.get());
    if (!host || !*host)
        return false;
    return g_hostname_is_ip_address(host) || !has_forbidden_domain_character(host);
}

std::string GioLauncher::open_command_line(std::string_view target) const {
    return actions::render_command_line({"gio", "open", std::string(target)});
}

}  // namespace vortixa::linux_backend
