/*
 * Builds a KWin script that reports the active window and the one under the pointer, and has KWin
 * load and run it through its scripting D-Bus interface. `kwin_report_peer` packs this into a
 * `ReportPeer`, whose attach step writes the script to a file, loads it and runs it, and whose
 * detach step unloads it and deletes the file. The script's calls go to the name, object and
 * interface that `FocusReportService` serves, so the method names and the three text arguments
 * have to match on both sides.
 */
#include "linux/compositor_focus/kwin_script.h"

#include "linux/gobject_ptr.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vortixa::compositor_focus {
namespace {

// Applies to each call separately, and the service's thread blocks meanwhile; one load makes up to
// five calls.
constexpr int kKWinCallTimeoutMilliseconds = 3000;

// The window under the pointer is searched from the top of the stacking order; the desktop itself counts as no
// window, and Vortixa's own windows are passed over: KWin lists its layer-shell overlay, which covers the whole
// screen and lets every click through, among the windows. Reports go out only when what they say changes. All arguments
// are text, so that KWin's conversion of JavaScript numbers cannot change the D-Bus signature.
constexpr const char* kScript = R"js(
"use strict";
const service = "@SERVICE@";
const path = "@PATH@";
const iface = "@INTERFACE@";
const ownPid = @PID@;

function describe(w) {
    if (!w || w.desktopWindow)
        return ["", "", ""];
    return [String(w.desktopFileName || ""), String(w.resourceClass || ""), String(w.pid || 0)];
}
function send(method, w) {
    const d = describe(w);
    callDBus(service, path, iface, method, d[0], d[1], d[2]);
}
function activeWindow() {
    return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
}
function onCurrentDesktop(w) {
    if (w.onAllDesktops)
        return true;
    if (w.desktops !== undefined && workspace.currentDesktop !== undefined && w.desktops.indexOf !== undefined)
        return w.desktops.length === 0 || w.desktops.indexOf(workspace.currentDesktop) >= 0;
    return w.desktop === undefined || w.desktop === workspace.currentDesktop;
}
// KWin 6 lists the stacking order; KWin 5 only gives each window its place in it.
function stacked() {
    if (workspace.stackingOrder !== undefined)
        return workspace.stackingOrder;
    const order = [];
    for (const w of workspace.clientList())
        order.push(w);
    return order.sort(function (a, b) { return (a.stackingOrder || 0) - (b.stackingOrder || 0); });
}
function windowAt(p) {
    const order = stacked();
    for (let i = order.length - 1; i >= 0; --i) {
        const w = order[i];
        if (!w || w.minimized || w.deleted || w.pid === ownPid || !onCurrentDesktop(w))
            continue;
        const g = w.frameGeometry;
        if (p.x >= g.x && p.x < g.x + g.width && p.y >= g.y && p.y < g.y + g.height)
            return w;
    }
    return null;
}

let lastActive = null;
function reportActive() {
    const d = describe(activeWindow()).join("\n");
    if (d === lastActive)
        return;
    lastActive = d;
    send("ActiveWindow", activeWindow());
}
let lastPointer = null;
function reportPointer() {
    if (workspace.cursorPos === undefined)
        return;
    const w = windowAt(workspace.cursorPos);
    const key = w ? String(w.internalId) + "\n" + describe(w).join("\n") : "";
    if (key === lastPointer)
        return;
    lastPointer = key;
    send("PointerWindow", w);
}

(workspace.windowActivated || workspace.clientActivated).connect(reportActive);
if (workspace.cursorPosChanged)
    workspace.cursorPosChanged.connect(reportPointer);
// A window that opens, closes, moves or restacks under a still pointer changes what is under it.
if (workspace.stackingOrderChanged)
    workspace.stackingOrderChanged.connect(function () { lastPointer = null; reportPointer(); });
reportActive();
reportPointer();
)js";

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again: "a" to "aa" in "aba" gives "aabaa". `from` must not be empty, as an empty string is found
// at every position.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Takes over a floating `arguments`. The caller has to unref the reply, which is null on failure
// or when its type is not `reply_type`; a null `reply_type` accepts any. `quiet` is for calls that
// are expected to fail.
GVariant* call_kwin(GDBusConnection* connection, const char* path, const char* interface, const char* method,
                    GVariant* arguments, const GVariantType* reply_type, bool quiet = false) {
    linux_backend::GErrorSlot error;
    GVariant* reply =
        g_dbus_connection_call_sync(connection, "org.kde.KWin", path, interface, method, arguments, reply_type,
                                    G_DBUS_CALL_FLAGS_NONE, kKWinCallTimeoutMilliseconds, nullptr, error.out());
    if (!reply && !quiet)
        std::fprintf(stderr, "Vortixa: KWin's %s.%s failed: %s\n", interface, method, error.message());
    return reply;
}

// Goes by the script's name and not its id, so it also reaches a copy that another run loaded. The
// boolean in the reply is not read: a script that was not loaded is no failure here.
void unload(GDBusConnection* connection) {
    if (GVariant* reply = call_kwin(connection, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                                    g_variant_new("(s)", kKWinScriptName), G_VARIANT_TYPE("(b)")))
        g_variant_unref(reply);
}

// KWin is given a path and not the text, so the file has to be complete first. Any failure is
// printed and ends the load, and no reports arrive then.
void load(GDBusConnection* connection, const std::filesystem::path& file) {
    {
        std::ofstream out(file, std::ios::trunc);
        out << kwin_script_text();
        // The stream buffers, so a full disk may show only at the flush. The enclosing block
        // closes the file before KWin is told to read it.
        if (!out.flush()) {
            std::fprintf(stderr, "Vortixa: could not write the KWin script to %s\n", file.c_str());
            return;
        }
    }
    ::g_chmod(file.c_str(), 0600);
    unload(connection);  // a copy an earlier run left loaded would report to nobody, or twice
    GVariant* loaded = call_kwin(connection, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                                 g_variant_new("(ss)", file.c_str(), kKWinScriptName), G_VARIANT_TYPE("(i)"));
    if (!loaded)
        return;
    // A negative id is KWin's way of saying that the script was not loaded, so no object path may
    // be built from it.
    gint32 id = -1;
    g_variant_get(loaded, "(i)", &id);
    g_variant_unref(loaded);
    if (id < 0) {
        std::fprintf(stderr, "Vortixa: KWin did not load the window-report script\n");
        return;
    }
    // KWin 6 puts the script's object under /Scripting, KWin 5 at the top.
    for (const auto& script_path : {"/Scripting/Script" + std::to_string(id), "/" + std::to_string(id)}) {
        // Loading alone does not run the script. For id 3 this tries `/Scripting/Script3`, then
        // `/3`; a wrong path is expected on one of the KWin versions, hence the quiet call, and
        // the first success returns so that the script runs once.
        if (GVariant* ran =
                call_kwin(connection, script_path.c_str(), "org.kde.kwin.Script", "run", nullptr, nullptr, true)) {
            g_variant_unref(ran);
            return;
        }
    }
    // Reached only when neither path answered; `start` asks the scripting service itself to run
    // what is loaded.
    if (GVariant* started = call_kwin(connection, "/Scripting", "org.kde.kwin.Scripting", "start", nullptr, nullptr))
        g_variant_unref(started);
}

}  // namespace

// The process id goes in without quotes, as in `const ownPid = 4321;`, because the script compares
// it with `===` to a window's numeric `pid`. The text therefore holds for this process only and is
// built anew for each load.
std::string kwin_script_text() {
    std::string text = kScript;
    replace_all(text, "@SERVICE@", kReportBusName);
    replace_all(text, "@PATH@", kReportObjectPath);
    replace_all(text, "@INTERFACE@", kReportInterface);
    replace_all(text, "@PID@", std::to_string(::getpid()));
    return text;
}

// An empty `runtime_folder` selects the user's runtime directory.
ReportPeer kwin_report_peer(std::string runtime_folder) {
    if (runtime_folder.empty())
        runtime_folder = g_get_user_runtime_dir();
    // Worked out once and copied into both functions, so the detach step removes the same file
    // that the attach step wrote, and neither depends on this call's locals.
    const auto file = std::filesystem::path(runtime_folder) / (std::string(kKWinScriptName) + ".js");
    return ReportPeer{FocusSource::KWinScript, "org.kde.KWin",
                      [file](GDBusConnection* connection) { load(connection, file); },
                      [file](GDBusConnection* connection) {
                          // Unloaded first, while the file that KWin was given still exists.
                          unload(connection);
                          // Passing an error code keeps a file that cannot be removed from
                          // throwing out of the service's thread.
                          std::error_code ignored;
                          std::filesystem::remove(file, ignored);
                      }};
}

}  // namespace vortixa::compositor_focus
