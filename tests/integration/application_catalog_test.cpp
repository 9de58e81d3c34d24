// The application catalogue and the pickers in the real program: vortixa runs on a fixture desktop (XDG_DATA_DIRS
// with its own entries and hicolor icon theme, a user entry folder, XDG_CURRENT_DESKTOP and LANGUAGE set), and the
// tests use the settings page and its bridge through the remote inspector, the GTK dialogs with xdotool, and
// gestures drawn with XTest.
#include "config/config_json.h"
#include "config/default_presets.h"
#include "harness/child_process.h"
#include "harness/environment.h"
#include "harness/reserved_port.h"
#include "harness/run_until.h"
#include "harness/screenshot_file.h"
#include "harness/strokes.h"
#include "harness/test_client.h"
#include "harness/vortixa_pages.h"
#include "harness/vortixa_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"
#include "recognition/failed_stroke.h"
#include "support/stroke_generators.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// Both names pick the page that a script, a read or a command goes to. start() passes the two of
// them to connect(), so a test can use either page as soon as start() has succeeded.
constexpr const char* kSettings = "main";
constexpr const char* kOverlay = "gesture-overlay";
// One constant feeds both sides of the desktop filter: start() exports it as XDG_CURRENT_DESKTOP,
// and the entries in SetUp() name it in OnlyShowIn and NotShowIn. With different values, "Here
// Only" would vanish from the list and "Not Here" would appear.
constexpr const char* kDesktopName = "VortixaTest";

void write_png(const fs::path& path, int size) {
    fs::create_directories(path.parent_path());
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    // The colour is packed as RGBA, so the final ff makes the square fully opaque.
    gdk_pixbuf_fill(pixbuf, 0x2563ebff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(pixbuf);
}

// Each key in `keys` needs its own newline, because the text is appended straight after the Exec
// line and stays in the [Desktop Entry] group. Entries that must lack the group or the type, or
// have another type, are written out in full instead.
std::string entry(const std::string& keys) { return "[Desktop Entry]\nType=Application\nExec=/bin/true\n" + keys; }

/// Width and height of a "data:image/png;base64," URL's image; none when it is not one.
std::optional<std::pair<int, int>> png_size(const json& value) {
    const std::string prefix = "data:image/png;base64,";
    if (!value.is_string() || value.get<std::string>().rfind(prefix, 0) != 0)
        return std::nullopt;
    // Decoding starts after the prefix. The buffer belongs to this function and is released by the
    // g_free below, which is reached whether or not the signature matches.
    gsize length = 0;
    guchar* bytes = g_base64_decode(value.get<std::string>().c_str() + prefix.size(), &length);
    std::optional<std::pair<int, int>> size;
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A PNG opens with the 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so the width fills bytes 16 to 19 and the height bytes 20 to 23. That makes 24 the shortest
    // readable input. Bytes 00 00 00 60 at offset 16 give a width of 96.
    if (length >= 24 && std::equal(std::begin(signature), std::end(signature), bytes)) {
        auto big_endian = [&](int at) {
            return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        };
        size = std::pair{big_endian(16), big_endian(20)};
    }
    g_free(bytes);
    return size;
}

// Keeps the order of the list, so that tests can check sorting as well as content. An entry
// without a name yields an empty string and still counts towards the size.
std::vector<std::string> names_of(const json& list) {
    std::vector<std::string> names;
    for (const auto& application : list)
        names.push_back(application.value("name", ""));
    return names;
}

/// One way of answering the path dialog: xdotool commands once it has the focus, and the path field afterwards.
struct PathDialogCase {
    const char* what;
    // Each inner vector is the argument list of one xdotool process, and the processes run one
    // after another. "sleep" is xdotool's own command and serves as a pause between keys.
    std::vector<std::vector<std::string>> keys;
    // Held as JSON because it is compared with what the page returns, which is null when the path
    // field does not exist.
    json expected;
};

class ApplicationCatalogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = std::make_unique<XSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    // Writes thirteen entries, of which five should be listed. Seven are ruled out by their keys
    // or content, and the system's editor is covered by the user's file of the same name. The
    // files exist before start() runs, so the first list already sees them.
    void SetUp() override {
        const fs::path system = m_share.path() / "applications";
        const fs::path user = user_applications();
        // The Chinese name is the one shown under LANGUAGE=zh_CN; the plain Name and the
        // GenericName are then expected among the aliases, so the application can be found by any
        // of them.
        write_file(system / "vortixa-calculator.desktop",
                   entry("Name=Calculator\nName[zh_CN]=计算器\nGenericName=Arithmetic\nIcon=vortixa-calculator\n"));
        // Shares its file name with the user's editor entry below. The desktop entry rules give
        // the user's folder precedence, so "System Editor" shows only once that file is removed.
        write_file(system / "vortixa-editor.desktop", entry("Name=System Editor\nIcon=vortixa-calculator\n"));
        write_file(system / "vortixa-no-display.desktop", entry("Name=No Display\nNoDisplay=true\n"));
        write_file(system / "vortixa-hidden.desktop", entry("Name=Hidden\nHidden=true\n"));
        write_file(system / "vortixa-kde-only.desktop", entry("Name=KDE Only\nOnlyShowIn=KDE;\n"));
        write_file(system / "vortixa-not-here.desktop",
                   entry(std::string("Name=Not Here\nNotShowIn=") + kDesktopName + ";\n"));
        write_file(system / "vortixa-here-only.desktop",
                   entry(std::string("Name=Here Only\nIcon=vortixa-no-such-icon\nOnlyShowIn=") + kDesktopName + ";\n"));
        write_file(system / "vortixa-broken.desktop", "this is not a desktop entry\n\x01\x02\n");
        write_file(system / "vortixa-link.desktop",
                   "[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.org\n");
        write_file(system / "vortixa-no-type.desktop", "[Desktop Entry]\nName=No Type\nExec=/bin/true\n");
        // StartupWMClass links a window to its entry. The exclusion test relies on it: it excludes
        // this entry's path and then expects strokes over the test client's window to be let
        // through.
        write_file(system / "vortixa-test-client.desktop",
                   entry("Name=Test Client\nStartupWMClass=VortixaTestClient\n"));
        write_file(user / "vortixa-notes.desktop", entry("Name=Notes\nIcon=vortixa-notes\n"));
        write_file(user / "vortixa-editor.desktop", entry("Name=My Editor\n"));

        // GTK's own theme, which its widgets need to draw at all, stays reachable beside the fixture's hicolor, and
        // so does the MIME database: without it gdk-pixbuf cannot tell a PNG icon's format and GTK aborts.
        fs::create_directories(m_share.path() / "icons");
        fs::create_directory_symlink("/usr/share/icons/Adwaita", m_share.path() / "icons" / "Adwaita");
        fs::create_directory_symlink("/usr/share/mime", m_share.path() / "mime");
        const fs::path theme = m_share.path() / "icons" / "hicolor";
        // The two 48x48 folders hold one fixed size, while the scalable one covers 8 to 512. Icons
        // are expected at 96 pixels, so the calculator's SVG is within its range and the 48-pixel
        // PNGs have to be enlarged to twice their size.
        write_file(theme / "index.theme",
                   "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,48x48/places,scalable/apps\n\n"
                   "[48x48/apps]\nSize=48\nType=Threshold\n\n[48x48/places]\nSize=48\nType=Threshold\n\n"
                   "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        write_file(theme / "scalable/apps/vortixa-calculator.svg",
                   "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                   "<rect x='4' y='4' width='56' height='56' rx='12' fill='#10b981'/></svg>");
        write_png(theme / "48x48/apps/vortixa-notes.png", 48);
        // Gives a plain folder an icon, which the icon test asks for with the path of the shared
        // data folder.
        write_png(theme / "48x48/places/folder.png", 48);
    }

    void TearDown() override {
        // The process is null when start() failed before launching it, and then there is nothing
        // to stop. Stopping here, before the fixture is destroyed, means the program still has its
        // folders while it shuts down.
        if (m_vortixa)
            expect_clean_stop(*m_vortixa);
        m_vortixa.reset();
    }

    fs::path user_applications() const { return m_home.data_home() / "applications"; }
    std::string system_entry(const std::string& file) const {
        return (m_share.path() / "applications" / file).string();
    }
    std::string user_entry(const std::string& file) const { return (user_applications() / file).string(); }

    /// Starts vortixa on the fixture desktop with `config` and connects to its settings and overlay pages.
    void start(const config::AppConfig& config = config::default_app_config(config::AppLanguage::En)) {
        auto text = config::write_app_config_text(config);
        ASSERT_TRUE(text.has_value());
        write_config(m_home, *text);
        m_port = ReservedPort::take();
        ASSERT_GT(m_port.number(), 0);
        VortixaProcess::Options options;
        options.environment = {{"WEBKIT_INSPECTOR_HTTP_SERVER", m_port.address()},
                               {"XDG_DATA_DIRS", m_share.path().string()},
                               // The fixture replaces the data folders, where GTK also finds its settings schemas.
                               {"GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas"},
                               {"XDG_CURRENT_DESKTOP", kDesktopName},
                               {"LANGUAGE", "zh_CN"}};
        m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home, options);
        m_pages = std::make_unique<VortixaPages>(m_port.number());
        ASSERT_TRUE(run_until(
                        [&] {
                            return !m_vortixa->running() || m_pages->connect({kSettings, kOverlay});
                        },
                        90s, 250ms) &&
                    m_vortixa->running())
            << m_vortixa->standard_error();
    }

    json list() {
        const auto answer = m_pages->invoke(kSettings, "list_applications");
        // A failed call returns the whole answer, or a text when there was none, so a comparison
        // with the expected list prints the reason.
        if (!answer || !answer->value("ok", false))
            return answer ? *answer : json("no answer");
        return answer->at("value");
    }

    json icon(const std::string& path) {
        const auto answer = m_pages->invoke(kSettings, "get_application_icon", {{"path", path}});
        // Failure gives the text "no answer" rather than null, because null is a valid result
        // meaning that the path has no icon. Without the difference, a broken call would pass the
        // cases that expect no icon.
        return answer && answer->value("ok", false) ? answer->at("value") : json("no answer");
    }

    json config_value(const std::string& pointer) const {
        // Parsing runs without exceptions. Text that is not valid JSON gives a discarded value,
        // which is no object and so ends as null, as a missing key does. Callers can therefore
        // poll while the file is being saved.
        const json config = json::parse(read_file(m_home.vortixa_dir() / "config.json"), nullptr, false);
        return config.is_object() && config.contains(json::json_pointer(pointer))
                   ? config.at(json::json_pointer(pointer))
                   : json(nullptr);
    }

    bool act(const std::string& body) { return m_pages->act(kSettings, body); }
    json read(const std::string& expression) { return m_pages->read(kSettings, expression); }

    /// Runs xdotool on the test's X server.
    void xdotool(std::vector<std::string> arguments) {
        ChildOptions options;
        options.argv = {"xdotool"};
        options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
        options.environment = s_session->environment();
        ChildProcess process(options);
        // Waiting for the process to exit keeps the commands in order: the next one is not sent
        // until this one is done.
        ASSERT_TRUE(process.wait_for_exit(20s).has_value());
    }

    /// Opens a new gesture's Open File/Folder action and answers its path dialog once per case, in order, with
    /// documents/report.txt to find.
    void answer_path_dialog(const fs::path& documents, const std::vector<PathDialogCase>& cases) {
        write_file(documents / "report.txt", "report\n");
        ASSERT_NO_FATAL_FAILURE(start());
        // Once the page has its configuration: the gesture it loads at start-up would replace a new one begun earlier.
        ASSERT_TRUE(run_until([&] { return act("return !!document.querySelector('.binding-card');"); }, 60s, 100ms));
        ASSERT_TRUE(
            run_until([&] { return act("return press(by_text(document, 'button', 'New Gesture'));"); }, 60s, 100ms));
        ASSERT_TRUE(
            run_until([&] { return act("return press(by_text(document, '[role=\"radio\"]', 'Open File/Folder'));"); },
                      20s, 100ms));
        XConnection x(s_session->display());
        const auto path_field = [&] { return read("document.querySelector('.path-row input')?.value ?? null"); };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(run_until([&] { return act("return press(by_text(document, 'button', 'Select Path...'));"); },
                                  20s, 100ms));
            ASSERT_TRUE(dialog_has_focus(x, "Choose a file or folder")) << m_vortixa->standard_error();
            for (const auto& command : c.keys)
                ASSERT_NO_FATAL_FAILURE(xdotool(command));
            EXPECT_TRUE(run_until([&] { return x.windows_named("Choose a file or folder").empty(); }, 20s, 50ms))
                << "the dialog closed";
            EXPECT_TRUE(run_until([&] { return path_field() == c.expected; }, 20s, 50ms)) << path_field();
        }
        EXPECT_EQ(read("[...document.querySelectorAll('[role=\"alert\"]')].map((e) => e.textContent.trim()).join('')"),
                  "");
    }

    /// Waits until the dialog titled `title` is shown and holds the keyboard focus.
    bool dialog_has_focus(XConnection& x, const std::string& title) {
        return run_until(
            [&] {
                // Several windows can carry the title, and one that is both mapped and holds the
                // focus is enough. focus_within is used because the focus may sit on a window
                // inside the dialog.
                for (auto window : x.windows_named(title)) {
                    if (x.window_state(window).mapped && x.focus_within(window))
                        return true;
                }
                return false;
            },
            30s, 50ms);
    }

    static std::unique_ptr<XSession> s_session;
    TempHome m_home;
    TempDir m_share{"vortixa-share"};
    ReservedPort m_port;
    std::unique_ptr<VortixaProcess> m_vortixa;
    std::unique_ptr<VortixaPages> m_pages;
};

std::unique_ptr<XSession> ApplicationCatalogTest::s_session;

TEST_F(ApplicationCatalogTest, ListsWhatTheDesktopShowsInTheSessionLanguage) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The user's entries come before the system's, and each group is ordered by name. Aliases
    // begin with the file name without its extension. Every iconDataUrl is null because no icon
    // has been asked for yet.
    const json expected = {
        {{"name", "My Editor"},
         {"aliases", {"vortixa-editor"}},
         {"path", user_entry("vortixa-editor.desktop")},
         {"source", "user"},
         {"iconDataUrl", nullptr}},
        {{"name", "Notes"},
         {"aliases", {"vortixa-notes"}},
         {"path", user_entry("vortixa-notes.desktop")},
         {"source", "user"},
         {"iconDataUrl", nullptr}},
        {{"name", "Here Only"},
         {"aliases", {"vortixa-here-only"}},
         {"path", system_entry("vortixa-here-only.desktop")},
         {"source", "system"},
         {"iconDataUrl", nullptr}},
        {{"name", "Test Client"},
         {"aliases", {"vortixa-test-client"}},
         {"path", system_entry("vortixa-test-client.desktop")},
         {"source", "system"},
         {"iconDataUrl", nullptr}},
        {{"name", "计算器"},
         {"aliases", {"vortixa-calculator", "Calculator", "Arithmetic"}},
         {"path", system_entry("vortixa-calculator.desktop")},
         {"source", "system"},
         {"iconDataUrl", nullptr}},
    };
    EXPECT_EQ(list(), expected);

    // Icons at 96 x 96 from the theme (an SVG, a 48-pixel PNG, a folder's icon), null where there is none.
    struct IconCase {
        std::string path;
        bool has_icon;
    };
    // The last two paths are refused for different reasons: one is absolute but no such file was
    // written, the other is relative.
    const std::vector<IconCase> icons = {
        {system_entry("vortixa-calculator.desktop"), true},
        {user_entry("vortixa-notes.desktop"), true},
        {m_share.path().string(), true},
        {system_entry("vortixa-here-only.desktop"), false},    // its icon is not in the theme
        {system_entry("vortixa-test-client.desktop"), false},  // no Icon key
        {system_entry("vortixa-broken.desktop"), false},
        {system_entry("vortixa-gone.desktop"), false},
        {"relative/vortixa-notes.desktop", false},
    };
    for (const auto& c : icons) {
        SCOPED_TRACE(c.path);
        const json answer = icon(c.path);
        if (c.has_icon)
            EXPECT_EQ(png_size(answer), (std::pair{96, 96})) << answer.dump().substr(0, 80);
        else
            EXPECT_EQ(answer, json(nullptr));
    }
    // Once rendered, the list carries the icon.
    const json listed = list();
    // An ASSERT, since the lines below index the list at 4 (the calculator) and 1 (Notes), and
    // reading past the end of a const JSON array is undefined.
    ASSERT_EQ(listed.size(), expected.size()) << listed;
    EXPECT_EQ(listed[4]["iconDataUrl"], icon(system_entry("vortixa-calculator.desktop")));
    EXPECT_EQ(listed[1]["iconDataUrl"], icon(user_entry("vortixa-notes.desktop")));

    // Entries installed and removed while vortixa runs show in the next list.
    write_file(user_applications() / "vortixa-later.desktop", entry("Name=Later\n"));
    EXPECT_TRUE(run_until([&] { return names_of(list()).size() == expected.size() + 1; }, 30s, 200ms)) << list().dump();
    EXPECT_EQ(names_of(list()),
              (std::vector<std::string>{"Later", "My Editor", "Notes", "Here Only", "Test Client", "计算器"}));
    // The user's editor gives way to the system's, so the list keeps its six entries and only the
    // name reveals the change. That is why this wait looks for "System Editor" instead of a new
    // size.
    fs::remove(user_applications() / "vortixa-editor.desktop");
    EXPECT_TRUE(run_until(
        [&] {
            const auto names = names_of(list());
            return std::find(names.begin(), names.end(), "System Editor") != names.end();
        },
        30s, 200ms))
        << "the system's entry shows again once the user's is gone: " << list().dump();
}

TEST_F(ApplicationCatalogTest, TheHudShowsTheIconOfTheApplicationAGestureOpens) {
    auto config = config::default_app_config(config::AppLanguage::En);
    const auto v_gesture = static_cast<size_t>(config::Preset::VGesture);
    config.bindings[v_gesture].action = {actions::ActionType::OpenApplication,
                                         system_entry("vortixa-calculator.desktop")};
    ASSERT_NO_FATAL_FAILURE(start(config));
    // The card's image is there only for the HUD's short life: the overlay page records it as it loads.
    ASSERT_TRUE(m_pages->act(kOverlay, R"JS(
        window.__hud_icons__ = [];
        document.addEventListener('load', (event) => {
          const image = event.target;
          if (image instanceof HTMLImageElement && image.classList.contains('hud-action-image'))
            window.__hud_icons__.push([image.src.slice(0, 22), image.naturalWidth, image.naturalHeight]);
        }, true);
        return true;)JS"));

    XConnection x(s_session->display());
    TestClient client(*s_session);
    // The probe clicks are replayed to the client; a stroke pressed before they have landed is not a clean stroke.
    ASSERT_TRUE(wait_until_listening(*m_vortixa, x, client, client.centre()))
        << m_vortixa->standard_error() << client.describe();
    x.draw(3, preset_stroke(config::Preset::VGesture));
    EXPECT_TRUE(run_until([&] { return !m_pages->read(kOverlay, "window.__hud_icons__").empty(); }, 20s, 20ms))
        << m_vortixa->standard_error();
    EXPECT_EQ(m_pages->read(kOverlay, "window.__hud_icons__[0]"), json({"data:image/png;base64,", 96, 96}));
}

TEST_F(ApplicationCatalogTest, FilePickerAnswersWhatIsTypedIntoItsDialog) {
    const fs::path documents = m_home.home() / "documents";
    // Ctrl+L opens the location field of GTK's file dialog, and the delay spaces the keystrokes by
    // 30 milliseconds. The second case expects the first one's path, so their order matters.
    ASSERT_NO_FATAL_FAILURE(answer_path_dialog(
        documents,
        {
            {"a file typed and confirmed with Return",
             {{"key", "ctrl+l"}, {"type", "--delay", "30", (documents / "report.txt").string()}, {"key", "Return"}},
             (documents / "report.txt").string()},
            {"cancelled with Escape: the field keeps its path",
             {{"key", "Escape"}},
             (documents / "report.txt").string()},
        }));
}

// GTK completes a typed folder path with the folder's only file, selected, and Return would choose that file: the
// completion is deleted first, as a person who wants the folder does.
TEST_F(ApplicationCatalogTest, FolderPickerAnswersAFolderEnteredInItsDialog) {
    const fs::path documents = m_home.home() / "documents";
    // The trailing slash makes GTK treat the text as a folder to look into, and the pause leaves
    // time for its completion to appear before Delete removes it. Return only enters the folder;
    // Alt+F then presses the button that chooses it. The expected path has no trailing slash.
    ASSERT_NO_FATAL_FAILURE(
        answer_path_dialog(documents, {{"a folder: entered with Return, then chosen with Select Folder",
                                        {{"key", "ctrl+l"},
                                         {"type", "--delay", "30", documents.string() + "/"},
                                         {"sleep", "1"},
                                         {"key", "Delete"},
                                         {"key", "Return"},
                                         {"sleep", "1"},
                                         {"key", "alt+f"}},
                                        documents.string()}}));
}

// While the settings page records, only presses over Vortixa's own window belong to it: with the settings window
// focused, a gesture over another window still runs.
TEST_F(ApplicationCatalogTest, RecordingBlocksOnlyPressesOverVortixasOwnWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    XConnection x(s_session->display());
    TestClient client(*s_session, {.x = 20, .y = 100, .width = 500, .height = 400});
    // The gesture editor open, as the user has it: the page tells the program it records whenever its view
    // changes or a gesture it heard of makes it render again, so a flag set without the editor would be taken back
    // by the page at the first stroke.
    ASSERT_TRUE(
        run_until([&] { return act("return press(by_text(document, 'button', 'New Gesture'));"); }, 60s, 100ms));
    ASSERT_TRUE(run_until([&] { return act("return !!document.querySelector('[data-testid=\"gesture-pad\"]');"); }, 30s,
                          100ms));
    const auto editing = m_pages->invoke(kSettings, "set_gesture_editing", {{"active", true}});
    ASSERT_TRUE(editing && editing->value("ok", false)) << (editing ? editing->dump() : "no answer");
    // The settings window focused and beside the client, as after Save in the gesture editor.
    ASSERT_NO_FATAL_FAILURE(xdotool(
        {"search", "--onlyvisible", "--name", "^Vortixa$", "windowactivate", "--sync", "windowmove", "560", "0"}));
    ASSERT_TRUE(run_until([&] { return !x.focus_within(client.window()) && x.active_window() != 0; }, 10s));
    const auto blocked = [&] {
        const auto lines = m_vortixa->debug_messages();
        return std::count(lines.begin(), lines.end(), "input-blocked:paused-excluded-or-editing");
    };

    x.draw(3, preset_stroke(config::Preset::VGesture, {120, 150}));
    EXPECT_TRUE(run_until([&] { return m_vortixa->recognition_traces().size() == 1; }, 20s))
        << m_vortixa->standard_error() << client.describe();
    EXPECT_TRUE(client.input_events().empty()) << "the other window got no press\n" << client.describe();

    const auto blocked_before = blocked();
    x.draw(3, preset_stroke(config::Preset::VGesture, {800, 250}));
    EXPECT_TRUE(run_until([&] { return blocked() > blocked_before; }, 10s))
        << "the press over the page is the page's\n"
        << read_file(m_home.vortixa_dir() / "debug.log");
    EXPECT_EQ(m_vortixa->recognition_traces().size(), 1u);
}

// A stroke that failed is offered as a sample of the gesture it came closest to only when it is plausibly that
// gesture: an L far from the only gesture, a V, is not offered; a U near it is, with its confidence on the settings
// page. Once another gesture is the U's shape, adding it would make the two collide: refused with the conflict's
// text, and nothing is stored.
TEST_F(ApplicationCatalogTest, AFailedStrokeIsOfferedAsASampleOnlyNearItsGestureAndNeverWhereItWouldCollide) {
    const auto at = [](const std::vector<gesture::GesturePoint>& corners) {
        std::vector<Point> points;
        for (const auto& point : testing::polyline_stroke(corners))
            points.push_back({static_cast<int>(point.x) + 60, static_cast<int>(point.y) + 120});
        return points;
    };
    const std::vector<gesture::GesturePoint> vee = {{100, 100}, {220, 340}, {340, 100}};
    const std::vector<gesture::GesturePoint> ell = {{100, 100}, {100, 340}, {300, 340}};
    const std::vector<gesture::GesturePoint> you = {{100, 100}, {110, 300}, {150, 340},
                                                    {290, 340}, {330, 300}, {340, 100}};
    config::AppConfig config = config::default_app_config(config::AppLanguage::En);
    config.bindings = {testing::binding_for("vee", testing::polyline_stroke(vee))};
    config.bindings[0].name = "New Tab";
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_TRUE(run_until([&] { return act("return !!document.querySelector('.binding-card');"); }, 60s, 100ms));
    XConnection x(s_session->display());
    TestClient client(*s_session, {.x = 20, .y = 100, .width = 500, .height = 500});
    const auto offer = [&] {
        const auto answer = m_pages->invoke(kSettings, "get_last_failed_stroke");
        return answer && answer->value("ok", false) ? answer->at("value") : json("no answer");
    };
    const auto notice = [&] {
        return read(
            "document.querySelector('[data-testid=\"failed-stroke-notice\"] .failed-stroke-text')"
            "?.textContent ?? null");
    };

    x.draw(3, at(ell));
    ASSERT_TRUE(run_until([&] { return m_vortixa->recognition_traces().size() == 1; }, 20s))
        << m_vortixa->standard_error();
    EXPECT_EQ(offer(), json(nullptr)) << "an L is not a V";

    x.draw(3, at(you));
    ASSERT_TRUE(run_until([&] { return m_vortixa->recognition_traces().size() == 2; }, 20s))
        << m_vortixa->standard_error();
    const json offered = offer();
    ASSERT_TRUE(offered.is_object()) << offered.dump();
    EXPECT_EQ(offered.value("bindingId", ""), "vee");
    const double confidence = offered.value("confidence", 0.0);
    EXPECT_GE(confidence, recognition::kFailedStrokeOfferFloor);
    EXPECT_LT(confidence, config.trigger.match_threshold);
    const std::string shown =
        "it came closest to “New Tab” (" + std::to_string(std::lround(confidence * 100)) + "% alike)";
    EXPECT_TRUE(run_until([&] { return notice().dump().find(shown) != std::string::npos; }, 20s, 50ms))
        << notice().dump();

    // Another gesture of the U's shape, saved after the offer was made.
    const auto saved =
        m_pages->invoke(kSettings, "save_gesture",
                        {{"binding", config::to_json(testing::binding_for("you", testing::polyline_stroke(you)))}});
    ASSERT_TRUE(saved && saved->value("ok", false)) << (saved ? saved->dump() : "no answer");
    const auto samples_of_vee = [&] { return config_value("/bindings/0/extraTemplates"); };
    const json vee_samples = samples_of_vee();
    ASSERT_TRUE(act("return press(document.querySelector('[data-testid=\"failed-stroke-notice\"] .button.primary'));"));
    const std::string refusal = "As a sample it would bring “New Tab” too close to “";
    EXPECT_TRUE(run_until(
        [&] {
            const json toast = read("document.querySelector('[data-testid=\"toast\"]')?.textContent ?? ''");
            return toast.is_string() && toast.get<std::string>().find(refusal) != std::string::npos;
        },
        20s, 50ms));
    EXPECT_NE(notice().dump().find("too close to"), std::string::npos) << "the offer says why: " << notice().dump();
    EXPECT_EQ(samples_of_vee(), vee_samples) << "nothing was added";
    const auto refused = m_pages->invoke(kSettings, "add_failed_stroke_as_sample", {{"id", "vee"}});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->value("error", ""), "gesture-conflict-duplicate") << refused->dump();
}

// Without a tray the settings window is the way to pause and to quit: Pause stops gestures until Resume, and Quit
// (once confirmed) ends the program with status 0.
TEST_F(ApplicationCatalogTest, TheSettingsWindowPausesResumesAndQuitsVortixa) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(run_until([&] { return act("return press(by_text(document, 'button', 'Settings'));"); }, 60s, 100ms));
    ASSERT_TRUE(
        run_until([&] { return act("return press(by_text(document, 'button', 'Pause Gestures'));"); }, 30s, 100ms));
    EXPECT_TRUE(run_until([&] { return act("return !!by_text(document, 'button', 'Resume Gestures');"); }, 20s, 50ms));
    XConnection x(s_session->display());
    TestClient client(*s_session, {.x = 20, .y = 100, .width = 500, .height = 400});
    const auto blocked = [&] {
        const auto lines = m_vortixa->debug_messages();
        return std::count(lines.begin(), lines.end(), "input-blocked:paused-excluded-or-editing");
    };
    x.draw(3, preset_stroke(config::Preset::VGesture, {120, 150}));
    EXPECT_TRUE(run_until([&] { return blocked() > 0; }, 20s)) << m_vortixa->standard_error();
    EXPECT_TRUE(m_vortixa->recognition_traces().empty()) << "paused: nothing is recognized";

    ASSERT_TRUE(act("return press(by_text(document, 'button', 'Resume Gestures'));"));
    EXPECT_TRUE(run_until([&] { return act("return !!by_text(document, 'button', 'Pause Gestures');"); }, 20s, 50ms));
    EXPECT_TRUE(run_until(
        [&] {
            x.draw(3, preset_stroke(config::Preset::VGesture, {120, 150}));
            return run_until([&] { return !m_vortixa->recognition_traces().empty(); }, 2s);
        },
        20s))
        << m_vortixa->standard_error();

    ASSERT_TRUE(act("return press(by_text(document, 'button', 'Quit Vortixa'));"));
    const std::string confirm = "by_text(document.querySelector('.dialog'), 'button', 'Quit Vortixa')";
    ASSERT_TRUE(run_until([&] { return act("return !!" + confirm + ";"); }, 20s, 50ms));
    // The page may be gone before its answer comes back: the end of the process tells.
    act("return press(" + confirm + ");");
    const auto status = m_vortixa->stop(0, 20s);  // signal 0: only waits for the end the page asked for
    ASSERT_TRUE(status.has_value()) << "Quit ended the program";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(ApplicationCatalogTest, AnApplicationExcludedInThePageIsSavedAndIgnoresGestures) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(run_until([&] { return act("return press(by_text(document, 'button', 'Settings'));"); }, 60s, 100ms));
    ASSERT_TRUE(
        run_until([&] { return act("return press(by_text(document, 'button', 'Add Application'));"); }, 30s, 100ms));
    const std::string tile = "by_text(document.querySelector('.app-picker'), '[role=\"option\"]', 'Test Client')";
    ASSERT_TRUE(run_until([&] { return act("return !!" + tile + ";"); }, 30s, 100ms));
    // The tiles in view ask for their icons; the picker is saved as a user sees it once they have come.
    EXPECT_TRUE(run_until(
        [&] {
            return act(
                "return [...document.querySelectorAll('.app-picker img.app-tile-icon')]"
                ".filter((image) => image.complete && image.naturalWidth === 96).length === 2;");
        },
        30s, 100ms));
    ChildOptions screenshot;
    screenshot.argv = {"import", "-window", "root", (screenshot_folder() / "app-picker.png").string()};
    screenshot.environment = s_session->environment();
    EXPECT_EQ(ChildProcess(screenshot).wait_for_exit(30s), std::optional<int>(0));

    ASSERT_TRUE(act("return press(" + tile + ");"));
    const json excluded = {system_entry("vortixa-test-client.desktop")};
    EXPECT_TRUE(
        run_until([&] { return config_value("/inputControl/excludedApplicationPaths") == excluded; }, 20s, 50ms))
        << read_file(m_home.vortixa_dir() / "config.json");
    EXPECT_TRUE(run_until(
        [&] { return read("document.querySelector('.excluded-name')?.textContent ?? null") == "Test Client"; }, 20s,
        50ms));

    // A press over the excluded application's window reaches it untouched.
    XConnection x(s_session->display());
    TestClient client(*s_session);
    const auto blocked = [&] {
        const auto lines = m_vortixa->debug_messages();
        return std::count(lines.begin(), lines.end(), "input-blocked:paused-excluded-or-editing");
    };
    // Each probe click reaches the client, passed on or replayed, before the next one goes.
    size_t probes = 0;
    ASSERT_TRUE(run_until(
        [&] {
            x.draw(3, {{320, 300}});
            ++probes;
            return client.wait_for_count(2 * probes) && run_until([&] { return blocked() > 0; }, 300ms);
        },
        20s))
        << m_vortixa->standard_error() << client.describe();
    client.clear();
    const auto blocked_before = blocked();
    x.draw(3, preset_stroke(config::Preset::VGesture));
    EXPECT_TRUE(run_until([&] { return blocked() > blocked_before; }, 10s));
    EXPECT_TRUE(client.wait_for([](const auto& events) { return events.size() >= 2; })) << client.describe();
    EXPECT_TRUE(m_vortixa->recognition_traces().empty());

    // Removed from the list in the page, the application takes gestures again.
    ASSERT_TRUE(act("return press(by_name('button', 'Remove Test Client'));"));
    EXPECT_TRUE(
        run_until([&] { return config_value("/inputControl/excludedApplicationPaths") == json::array(); }, 20s, 50ms));
    x.draw(3, preset_stroke(config::Preset::VGesture));
    EXPECT_TRUE(run_until([&] { return m_vortixa->recognition_traces().size() == 1; }, 20s))
        << m_vortixa->standard_error();
}

}  // namespace
// "Pick a Window": the pointer is taken until a click, the clicked window's application is excluded under its
// entry's name and the window gets nothing of the click; Escape cancels; a window of no installed application is
// named in the refusal.
TEST_F(ApplicationCatalogTest, AnApplicationIsExcludedByClickingItsWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    XConnection x(s_session->display());
    TestClient client(*s_session, {.x = 20, .y = 100, .width = 500, .height = 300});
    TestClient unlisted(*s_session, {.x = 20, .y = 450, .width = 500, .height = 200, .wm_class = "OddTool"});
    ASSERT_TRUE(run_until([&] { return act("return press(by_text(document, 'button', 'Settings'));"); }, 60s, 100ms));
    // The settings window beside the clients rather than over them, once it shows.
    ASSERT_NO_FATAL_FAILURE(
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vortixa$", "windowmove", "--sync", "560", "0"}));
    // The picker holds the pointer once this connection cannot take it.
    const auto pointer_taken = [&] {
        if (!x.grab_pointer())
            return true;
        x.ungrab_pointer_and_keyboard();
        return false;
    };
    const auto pick = [&] {
        return run_until([&] { return act("return press(by_text(document, 'button', 'Pick a Window'));"); }, 30s,
                         100ms) &&
               run_until(pointer_taken, 10s, 20ms);
    };

    ASSERT_TRUE(pick()) << m_vortixa->standard_error();
    client.clear();
    x.move_to(client.centre());
    x.click(1);
    const json excluded = {system_entry("vortixa-test-client.desktop")};
    EXPECT_TRUE(
        run_until([&] { return config_value("/inputControl/excludedApplicationPaths") == excluded; }, 20s, 50ms))
        << read_file(m_home.vortixa_dir() / "config.json") << m_vortixa->standard_error();
    EXPECT_TRUE(run_until(
        [&] { return read("document.querySelector('.excluded-name')?.textContent ?? null") == "Test Client"; }, 20s,
        50ms));
    EXPECT_TRUE(run_until([&] { return !pointer_taken(); }, 5s)) << "the pointer is given back";

    // Escape cancels: nothing is added, and the next click is the window's again.
    ASSERT_TRUE(pick());
    x.tap_key("Escape");
    EXPECT_TRUE(run_until([&] { return !pointer_taken(); }, 5s));
    EXPECT_TRUE(run_until(
        [&] { return act("return by_text(document, 'button', 'Pick a Window')?.disabled === false;"); }, 10s, 50ms));
    EXPECT_TRUE(client.input_events().empty()) << "the picking click reached the window\n" << client.describe();
    x.move_to(client.centre());
    x.click(1);
    EXPECT_TRUE(client.wait_for_count(2)) << client.describe();

    // A window without a desktop entry cannot be excluded; the refusal names it by its class.
    ASSERT_TRUE(pick());
    x.move_to(unlisted.centre());
    x.click(1);
    EXPECT_TRUE(run_until(
        [&] {
            return read("document.querySelector('[data-testid=\"toast\"] .toast-message')?.textContent ?? null") ==
                   "OddTool is not an installed application";
        },
        20s, 50ms));
    EXPECT_EQ(config_value("/inputControl/excludedApplicationPaths"), excluded);
    EXPECT_TRUE(unlisted.input_events().empty()) << unlisted.describe();
}

}  // namespace vortixa::integration
