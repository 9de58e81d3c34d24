/*
 * Tests the commands that list applications, fetch their icons and open the file and application
 * pickers. A fixture registers them on a fresh registry, with fakes supplying the desktop entries,
 * the picker answers and the config store. The tests set up the fakes, invoke a command by name
 * with JSON arguments and compare the JSON answer. The picker commands also read the language from
 * the shared state, which ties their prompts to the configuration.
 */
#include "commands/application_commands.h"

#include "support/fake_application_services.h"
#include "support/fake_config_saver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vortixa::commands {
namespace {

using config::AppConfig;
using config::AppLanguage;
using json::Json;
using testing::catalog_entry;

// The fixture keeps its own shared pointers to the objects it registers, so a test can change the
// fakes or the state afterwards and the commands see the change.
class ApplicationCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_application_commands(registry, state, catalog, pickers);
        // Terminal is entered first, but the list is expected to start with Notes, so the answer
        // does not simply follow the order of entry.
        entries->set_entries({catalog_entry("Terminal", "/s/terminal.desktop",
                                            platform::InstalledApplication::Source::System, {"org.example.Terminal"}),
                              catalog_entry("Notes", "/home/me/.local/share/applications/notes.desktop",
                                            platform::InstalledApplication::Source::User)});
        // Notes gets no icon, which gives the list test a null iconDataUrl to check.
        entries->set_icon("/s/terminal.desktop", "data:image/png;base64,VA==");
    }

    void set_language(AppLanguage language) {
        // Goes through change_config, as the configuration is shared state, and returns Changed to
        // report that the callback modified it.
        ASSERT_TRUE(state->change_config([&](AppConfig& config) -> Result<shell::ConfigChange> {
            config.language = language;
            return shell::ConfigChange::Changed;
        }));
    }

    // Declared before the state, whose initializer calls store.saver(). Members are built in this
    // order and destroyed in reverse, so the store also outlives the fixture's state pointer. The
    // entries precede the catalogue for the same reason.
    testing::FakeConfigStore store;
    std::shared_ptr<shell::AppState> state =
        std::make_shared<shell::AppState>(AppConfig{}, std::nullopt, store.saver());
    std::shared_ptr<testing::FakeDesktopEntries> entries = std::make_shared<testing::FakeDesktopEntries>();
    std::shared_ptr<platform::ApplicationCatalog> catalog = std::make_shared<platform::ApplicationCatalog>(entries);
    std::shared_ptr<testing::FakePickers> pickers = std::make_shared<testing::FakePickers>();
    CommandRegistry registry;
};

TEST_F(ApplicationCommandsTest, RunOnTheBlockingPool) {
    for (const char* name : {"list_applications", "get_application_icon", "pick_file", "pick_app"})
        EXPECT_EQ(registry.thread_class(name), ThreadClass::Blocking) << name;
}

TEST_F(ApplicationCommandsTest, ListAndIconsAnswerTheCatalogue) {
    auto icon = registry.invoke("get_application_icon", Json{{"path", "/s/terminal.desktop"}});
    ASSERT_TRUE(icon) << icon.error().message;
    EXPECT_EQ(*icon, "data:image/png;base64,VA==");
    // An unknown path is no error: the command succeeds with null. Leaving out the path key, as
    // below, does fail.
    icon = registry.invoke("get_application_icon", Json{{"path", "/nowhere.desktop"}});
    ASSERT_TRUE(icon);
    EXPECT_EQ(*icon, Json(nullptr));
    EXPECT_EQ(registry.invoke("get_application_icon", Json::object()).error().message,
              "command get_application_icon missing required key path");

    auto list = registry.invoke("list_applications", Json::object());
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(*list, Json::parse(R"([
        {"name": "Notes", "aliases": [], "path": "/home/me/.local/share/applications/notes.desktop",
         "source": "user", "iconDataUrl": null},
        {"name": "Terminal", "aliases": ["org.example.Terminal"], "path": "/s/terminal.desktop",
         "source": "system", "iconDataUrl": "data:image/png;base64,VA=="}
    ])"));
}

// The cases cover both pickers in three languages, with a chosen path and with nothing chosen. The
// application picker has no button for choosing a folder, so that text is expected to be empty.
TEST_F(ApplicationCommandsTest, PickersSpeakTheConfiguredLanguageAndAnswerThePathOrNull) {
    struct Case {
        AppLanguage language;
        const char* command;
        std::optional<std::string> chosen;
        platform::PickerTexts texts;
    };
    const Case cases[] = {
        {AppLanguage::En,
         "pick_file",
         "/home/me/report.pdf",
         {"Choose a file or folder", "_Cancel", "_Open", "Select _Folder"}},
        {AppLanguage::En, "pick_app", std::nullopt, {"Choose an application", "_Cancel", "_Select", ""}},
        {AppLanguage::Zh, "pick_file", std::nullopt, {"选择文件或文件夹", "取消(_C)", "打开(_O)", "选择文件夹(_F)"}},
        {AppLanguage::Zh,
         "pick_app",
         "/usr/share/applications/org.gnome.Terminal.desktop",
         {"选择应用程序", "取消(_C)", "选择(_S)", ""}},
        {AppLanguage::ZhTw, "pick_file", "/home/me", {"選擇檔案或資料夾", "取消(_C)", "開啟(_O)", "選擇資料夾(_F)"}},
        {AppLanguage::ZhTw, "pick_app", std::nullopt, {"選擇應用程式", "取消(_C)", "選擇(_S)", ""}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command + std::string(" ") + test.texts.prompt);
        set_language(test.language);
        // The fake collects the texts of all pickers shown in this test, so it is emptied to leave
        // just this case's entry at index 0.
        pickers->shown.clear();
        // Both answers are set because the table mixes the two commands, and either picker may be
        // the one asked.
        pickers->path_answer = pickers->application_answer = test.chosen;
        auto answer = registry.invoke(test.command, Json::object());
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(*answer, test.chosen ? Json(*test.chosen) : Json(nullptr));
        // Must stop the test on a wrong count, because the lines below index the first entry.
        ASSERT_EQ(pickers->shown.size(), 1u);
        EXPECT_EQ(pickers->shown[0].prompt, test.texts.prompt);
        EXPECT_EQ(pickers->shown[0].cancel, test.texts.cancel);
        EXPECT_EQ(pickers->shown[0].choose, test.texts.choose);
        EXPECT_EQ(pickers->shown[0].choose_folder, test.texts.choose_folder);
    }
}

TEST_F(ApplicationCommandsTest, APickerFailureIsTheAnswerAndADamagedLockSpeaksEnglish) {
    set_language(AppLanguage::Zh);
    // Only the file picker is made to fail, and its message must come back unchanged.
    pickers->path_answer = make_error("Vortixa main window is unavailable");
    EXPECT_EQ(registry.invoke("pick_file", Json::object()).error().message, "Vortixa main window is unavailable");

    // An exception leaving the callback marks the config lock as damaged. change_config lets it
    // through to the caller, so it is caught here to let the test go on.
    try {
        (void)state->change_config([](AppConfig&) -> Result<shell::ConfigChange> { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(state->config.is_damaged());
    pickers->shown.clear();
    // The language was set to Chinese before the damage, so an English prompt shows that the
    // picker falls back instead of failing or using the stored value.
    ASSERT_TRUE(registry.invoke("pick_app", Json::object()));
    ASSERT_EQ(pickers->shown.size(), 1u);
    EXPECT_EQ(pickers->shown[0].prompt, "Choose an application");
}

}  // namespace
}  // namespace vortixa::commands
