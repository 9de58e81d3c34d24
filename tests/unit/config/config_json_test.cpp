/*
 * Pins down the configuration file format by writing configurations to JSON text and reading them
 * back. Some tests compare whole texts or key lists, so that order, indentation and left-out keys
 * are fixed; others feed hand-written JSON and compare the defaults filled in or the exact error
 * with the path of the faulty key. The last groups go below the configuration to the readers of
 * actions and templates and to the strict parser, which refuses duplicate keys and has to cope
 * with very large and deep text.
 */
#include "config/config_json.h"

#include "actions/action_json.h"
#include "config/symbol_template_json.h"
#include "support/scoped_environment.h"

#include <gtest/gtest.h>

#include <limits>

namespace vortixa::config {
namespace {

using json::Json;

using vortixa::testing::ScopedEnvironmentVariable;

// Builds a configuration whose values are awkward to store: quotes, a backslash, a line break,
// non-ASCII text, empty strings, outer spaces, a negative and a very small number. The records are
// filled by position, so swapping two neighbouring fields of the same type, such as those given
// 0.5 and 0.85 here, would still compile and change their meaning.
AppConfig sample_config() {
    AppConfig config;
    config.language = AppLanguage::ZhTw;
    config.appearance = AppearancePreference::Dark;
    config.trigger = {"middle", {ModifierKey::Alt, ModifierKey::Shift}, 0.5, 0.85, false, 24.5};
    GestureBinding with_template;
    with_template.id = "5f0c9a34-1f1e-4a8e-9c1d-2b7f3e6a0d11";
    with_template.name = "後退 \"引號\" \\ ✓";
    with_template.symbol_template = gesture::SymbolTemplate{{{1.5, -2.0}, {1e-7, 3.0}}, {{0.0, 0.1}}};
    with_template.action = {actions::ActionType::RunShellCommand, "echo 'hi'\n"};
    with_template.enabled = false;
    with_template.color = "#A0b1C2";
    // The template and colour stay unset here, so one sample covers bindings with and without
    // them.
    GestureBinding without_template;
    without_template.id = "";
    without_template.name = "";
    without_template.action = {actions::ActionType::OpenApplication, "/usr/share/applications/x.desktop"};
    config.bindings = {with_template, without_template};
    config.tools.scratchpad = {"Cmd+Shift+K", 700.25, 180.0};
    config.tools.screen_corners = {true, 0.0};
    config.tools.screen_drawing = {"left", {ModifierKey::Win, ModifierKey::Control}};
    config.input_control.excluded_application_paths = {"/b.desktop", " a ", ""};
    return config;
}

TEST(ConfigJson, WrittenConfigurationReadsBackEqual) {
    // Comparing the whole structure catches a field that is written but not read, or the reverse,
    // provided the sample does not leave that field at its default. A new setting therefore needs
    // an unusual value in sample_config.
    AppConfig config = sample_config();
    auto text = write_app_config_text(config);
    ASSERT_TRUE(text) << text.error().message;
    auto read = parse_app_config(*text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, config);
}

TEST(ConfigJson, WritesEveryKeyInOrderWithTwoSpaceIndentation) {
    AppConfig config;
    config.language = AppLanguage::Zh;
    GestureBinding binding;
    binding.id = "id-1";
    binding.name = "新建";
    binding.action = {actions::ActionType::SendShortcut, "Ctrl+T"};
    config.bindings = {binding};
    config.trigger.modifiers = {ModifierKey::Shift};
    // Unset template, colour and shortcut are written as null, unlike the later keys tested below,
    // which are left out altogether. Whole numbers keep their ".0", and an empty list stays on one
    // line.
    const std::string expected = R"({
  "language": "zh",
  "appearance": "auto",
  "trigger": {
    "mouseButton": "right",
    "modifiers": [
      "shift"
    ],
    "minimumDistance": 12.0,
    "matchThreshold": 0.75,
    "showTrail": true
  },
  "bindings": [
    {
      "id": "id-1",
      "name": "新建",
      "template": null,
      "action": {
        "type": "sendShortcut",
        "shortcut": "Ctrl+T"
      },
      "enabled": true,
      "color": null
    }
  ],
  "tools": {
    "scratchpad": {
      "shortcut": null,
      "width": 550.0,
      "height": 200.0
    },
    "screenCorners": {
      "enabled": false,
      "radius": 18.0
    },
    "screenDrawing": {
      "mouseButton": "right",
      "modifiers": [
        "shift"
      ]
    }
  },
  "inputControl": {
    "excludedApplicationPaths": []
  }
})";
    auto text = write_app_config_text(config);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, expected);
}

TEST(ConfigJson, TheSmallestGestureSizeIsWrittenOnlyWhenSet) {
    // A file from before the setting existed reads without it and is written back exactly as it was.
    AppConfig config;
    // The default configuration leaves the size unset, so its text stands for the older file.
    auto before = write_app_config_text(config);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->find("minimumGestureSize"), std::string::npos);
    auto read = parse_app_config(*before);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->trigger.minimum_gesture_size, std::nullopt);
    EXPECT_EQ(write_app_config_text(*read).value(), *before);

    // Set, it follows "showTrail"; 0 (every stroke may be a gesture) is a value like any other.
    config.trigger.minimum_gesture_size = 0.0;
    auto text = write_app_config_text(config);
    ASSERT_TRUE(text);
    // The comma after "showTrail" and the line break straight after 0.0 show that the new key is
    // the last one in the trigger object.
    EXPECT_NE(text->find("\"showTrail\": true,\n    \"minimumGestureSize\": 0.0\n"), std::string::npos) << *text;
    EXPECT_EQ(parse_app_config(*text).value(), config);
}

TEST(ConfigJson, ExtraTemplatesFollowTheTemplateOnlyWhenThereAreAny) {
    GestureBinding binding;
    binding.id = "id-1";
    binding.name = "V";
    // Points (0, 0) and (30, 40) give the binding a main template of its own, which the extra ones
    // must not displace.
    binding.symbol_template = gesture::SymbolTemplate{{{0.0, 0.0}, {30.0, 40.0}}, {}};
    binding.action = {actions::ActionType::SendShortcut, "Ctrl+T"};
    struct Case {
        const char* what;
        std::vector<gesture::SymbolTemplate> extras;
        const char* extras_text;  // what the file holds between "template" and "action"; null when nothing
    };
    const Case cases[] = {
        {"none", {}, nullptr},
        {"two",
         {gesture::SymbolTemplate{{{1.0, 2.0}}, {{3.0, 4.0}}}, gesture::SymbolTemplate{{{5.0, 6.0}}, {}}},
         R"([{"rawPoints":[{"x":1.0,"y":2.0}],"normalizedPoints":[{"x":3.0,"y":4.0}]},)"
         R"({"rawPoints":[{"x":5.0,"y":6.0}],"normalizedPoints":[]}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppConfig config;
        // One binding is reused for all cases, so this assignment also clears the extras of the
        // case before.
        binding.extra_templates = c.extras;
        config.bindings = {binding};
        const Json written = to_json(config)["bindings"][0];
        // Key order is compared as a list, because comparing parsed objects might not notice a key
        // that moved.
        std::vector<std::string> keys;
        for (const auto& item : written.items())
            keys.push_back(item.key());
        std::vector<std::string> expected_keys{"id", "name", "template", "action", "enabled", "color"};
        if (c.extras_text) {
            // "id", "name" and "template" take positions 0 to 2, so inserting at 3 puts the new
            // key just before "action".
            expected_keys.insert(expected_keys.begin() + 3, "extraTemplates");
            EXPECT_EQ(written["extraTemplates"].dump(), c.extras_text);
        }
        EXPECT_EQ(keys, expected_keys);

        auto text = write_app_config_text(config);
        ASSERT_TRUE(text);
        auto read = parse_app_config(*text);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, config);
    }

    // An empty list reads as none and is not written back.
    Json file = to_json(AppConfig{});
    // After the loop the binding still holds the two extras of the last case, so the key is
    // present and has to be removed before the empty list is stored.
    Json stored = to_json(binding);
    stored.erase("extraTemplates");
    stored["extraTemplates"] = Json::array();
    file["bindings"] = Json::array({stored});
    auto read = parse_app_config(file.dump());
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_TRUE(read->bindings[0].extra_templates.empty());
    EXPECT_FALSE(to_json(*read)["bindings"][0].contains("extraTemplates"));

    // The only template in this list has rawPoints but no normalizedPoints. An optional list must
    // not hide a broken entry, so the whole read fails and names the missing key.
    file["bindings"][0]["extraTemplates"] = Json::array({{{"rawPoints", Json::array()}}});
    auto broken = parse_app_config(file.dump());
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().message.find("normalizedPoints"), std::string::npos) << broken.error().message;
}

// Overrides and "only in" applications are written after "color" only when set: a file from before them reads
// without them and is written back byte for byte; a set one reads back equal.
TEST(ConfigJson, ApplicationKeysFollowTheColourOnlyWhenSet) {
    GestureBinding binding;
    binding.id = "id-1";
    binding.name = "V";
    binding.symbol_template = gesture::SymbolTemplate{{{0.0, 0.0}, {30.0, 40.0}}, {}};
    binding.action = {actions::ActionType::SendShortcut, "Ctrl+T"};
    // One override carries a list of applications and the action that goes with them; two names
    // here check that the list keeps its order.
    const ActionOverride terminals{{"org.gnome.Terminal.desktop", "xterm.desktop"},
                                   {actions::ActionType::SendShortcut, "Ctrl+Shift+T"}};
    struct Case {
        const char* what;
        std::vector<ActionOverride> overrides;
        std::vector<std::string> only_in;
        std::vector<std::string> added_keys;  // after "color"
    };
    const Case cases[] = {
        {"neither", {}, {}, {}},
        {"overrides", {terminals}, {}, {"actionOverrides"}},
        {"only in", {}, {"firefox.desktop"}, {"onlyInApplications"}},
        {"both",
         {terminals, {{"a.desktop"}, {actions::ActionType::OpenUrl, "https://a.example/"}}},
         {"firefox.desktop", "xterm.desktop"},
         {"actionOverrides", "onlyInApplications"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppConfig config;
        // Both lists are set in every case, so nothing is carried over from the previous one.
        binding.action_overrides = c.overrides;
        binding.only_in_applications = c.only_in;
        config.bindings = {binding};
        const Json written = to_json(config)["bindings"][0];
        std::vector<std::string> keys;
        for (const auto& item : written.items())
            keys.push_back(item.key());
        std::vector<std::string> expected_keys{"id", "name", "template", "action", "enabled", "color"};
        // Added keys go behind "color", the last of the six fixed keys, with overrides before the
        // "only in" list when both are present.
        expected_keys.insert(expected_keys.end(), c.added_keys.begin(), c.added_keys.end());
        EXPECT_EQ(keys, expected_keys);
        auto text = write_app_config_text(config);
        ASSERT_TRUE(text);
        auto read = parse_app_config(*text);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, config);
        // Equal structures could still be written differently, so the second text is compared with
        // the first as well.
        EXPECT_EQ(write_app_config_text(*read).value(), *text);
    }
    // The binding still has the lists of the "both" case, so the output holds two overrides: the
    // first for two applications, the second for one.
    const Json written = to_json(binding)["actionOverrides"];
    EXPECT_EQ(written.dump(),
              R"([{"applications":["org.gnome.Terminal.desktop","xterm.desktop"],)"
              R"("action":{"type":"sendShortcut","shortcut":"Ctrl+Shift+T"}},)"
              R"({"applications":["a.desktop"],"action":{"type":"openUrl","url":"https://a.example/"}}])");

    // A file written before these keys existed, as a user has it on disk, is read and written back unchanged.
    const std::string old_file = R"({
  "language": "en",
  "appearance": "auto",
  "trigger": {
    "mouseButton": "right",
    "modifiers": [],
    "minimumDistance": 12.0,
    "matchThreshold": 0.75,
    "showTrail": true
  },
  "bindings": [
    {
      "id": "a",
      "name": "V",
      "template": null,
      "action": {
        "type": "sendShortcut",
        "shortcut": "Ctrl+T"
      },
      "enabled": true,
      "color": null
    }
  ],
  "tools": {
    "scratchpad": {
      "shortcut": null,
      "width": 550.0,
      "height": 200.0
    },
    "screenCorners": {
      "enabled": false,
      "radius": 18.0
    },
    "screenDrawing": {
      "mouseButton": "right",
      "modifiers": [
        "shift"
      ]
    }
  },
  "inputControl": {
    "excludedApplicationPaths": []
  }
})";
    // The text names its language. Without that key the reader would take the system language, and
    // the result could differ from one machine to the next.
    auto old = parse_app_config(old_file);
    ASSERT_TRUE(old) << old.error().message;
    EXPECT_TRUE(old->bindings[0].action_overrides.empty());
    EXPECT_TRUE(old->bindings[0].only_in_applications.empty());
    EXPECT_EQ(write_app_config_text(*old).value(), old_file);

    // Empty lists read as none; a broken override names its place.
    Json file = to_json(AppConfig{});
    // The binding still carries both lists from the last case; they are replaced by empty ones
    // before the file is read.
    Json stored = to_json(binding);
    stored["actionOverrides"] = Json::array();
    stored["onlyInApplications"] = Json::array();
    file["bindings"] = Json::array({stored});
    auto read = parse_app_config(file.dump());
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_FALSE(to_json(*read)["bindings"][0].contains("actionOverrides"));
    EXPECT_FALSE(to_json(*read)["bindings"][0].contains("onlyInApplications"));
    // The rows fail at three depths: an override without its applications, an action of type
    // openUrl without its url, and a number where an application name belongs. Each message must
    // give the full path with both list positions.
    const std::pair<Json, std::string> broken[] = {
        {Json::array({{{"action", {{"type", "openUrl"}, {"url", "u"}}}}}),
         R"(missing key "bindings[0].actionOverrides[0].applications")"},
        {Json::array({{{"applications", Json::array({"a"})}, {"action", {{"type", "openUrl"}}}}}),
         R"(missing key "bindings[0].actionOverrides[0].action.url")"},
        {Json::array({{{"applications", Json::array({1})}, {"action", {{"type", "openUrl"}, {"url", "u"}}}}}),
         R"("bindings[0].actionOverrides[0].applications[0]" must be a string, found a number)"},
    };
    for (const auto& [overrides, error] : broken) {
        // Only this key is replaced, so the rest of the file stays valid and the error can come
        // from nowhere else.
        file["bindings"][0]["actionOverrides"] = overrides;
        auto refused = parse_app_config(file.dump());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, error);
    }
}

TEST(ConfigJson, NumbersUseTheShortestFormThatReadsBack) {
    AppConfig config;
    // 11/15 of 150 is 110, which would leave exactly 90, but rounding in binary leaves a little
    // more. Output cut to fewer digits would read back as a different number.
    config.trigger.minimum_distance = 200.0 - 150.0 * (11.0 / 15.0);  // 90.00000000000001
    // A very large value checks the other extreme: whatever form the text takes, it must read back
    // as the same double.
    config.tools.scratchpad.width = 1e21;
    auto text = write_app_config_text(config);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"minimumDistance\": 90.00000000000001,"), std::string::npos);
    auto read = parse_app_config(*text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->trigger.minimum_distance, config.trigger.minimum_distance);
    EXPECT_EQ(read->tools.scratchpad.width, 1e21);
}

TEST(ConfigJson, RefusesToWriteNumbersJsonCannotCarry) {
    AppConfig config;
    GestureBinding binding;
    // JSON has no way to write infinity. The second point's x is infinite, hence rawPoints[1].x in
    // the message, and writing fails as a whole instead of putting null or broken text into the
    // file.
    binding.symbol_template = gesture::SymbolTemplate{{{0.0, 0.0}, {std::numeric_limits<double>::infinity(), 1.0}}, {}};
    config.bindings = {binding};
    auto text = write_app_config_text(config);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message, "cannot write \"bindings[0].template.rawPoints[1].x\": the number is not finite");
}

TEST(ConfigJson, AbsentOptionalKeysTakeTheirDefaults) {
    // The file below names no language, so the reader falls back to the system's. Setting LANGUAGE
    // for the length of the test keeps the result independent of the machine.
    ScopedEnvironmentVariable language("LANGUAGE", "zh_TW.UTF-8");
    // An empty trigger object is enough, but the key itself has to be there, as "bindings" does.
    // In a binding, id, name, action and enabled are required, while template and colour may be
    // missing.
    auto read = parse_app_config(R"({"trigger": {}, "bindings": [
        {"id": "a", "name": "n", "action": {"type": "openPath", "path": "/tmp"}, "enabled": true}]})");
    ASSERT_TRUE(read) << read.error().message;
    AppConfig expected;
    expected.language = AppLanguage::ZhTw;  // the system language
    GestureBinding binding;
    binding.id = "a";
    binding.name = "n";
    binding.action = {actions::ActionType::OpenPath, "/tmp"};
    expected.bindings = {binding};
    EXPECT_EQ(*read, expected);
}

TEST(ConfigJson, NestedToolRecordsFillMissingKeysWithTheirDefaults) {
    // Each tool record is filled in separately: one given key must not reset its neighbours, and a
    // record that is missing altogether takes all its defaults.
    auto read = parse_app_config(R"({"language": "en", "trigger": {"modifiers": []}, "bindings": [],
        "tools": {"scratchpad": {"width": 600}, "screenDrawing": {"mouseButton": "middle"}},
        "inputControl": {}})");
    ASSERT_TRUE(read) << read.error().message;
    // The integer 600 reads as 600.0, the height keeps its default of 200.0 and the shortcut stays
    // unset.
    EXPECT_EQ(read->tools.scratchpad, (ScratchpadConfig{std::nullopt, 600.0, 200.0}));
    EXPECT_EQ(read->tools.screen_corners, ScreenCornersConfig{});
    EXPECT_EQ(read->tools.screen_drawing, (ScreenDrawingConfig{"middle", {ModifierKey::Shift}}));
    EXPECT_TRUE(read->input_control.excluded_application_paths.empty());
}

TEST(ConfigJson, IgnoresUnknownKeysAtEveryLevel) {
    // Unknown keys sit at the top level and inside the trigger, a binding, an action, a template,
    // a point and the tools. Skipping them lets a file with additional settings still be read. The
    // action also has its "path" before its "type", so the reader cannot depend on key order.
    auto read = parse_app_config(R"({"future": {"a": [1, 2]}, "language": "en", "trigger": {"extra": null},
        "bindings": [{"id": "a", "name": "n", "shape": 3,
                      "action": {"path": "/x.desktop", "note": true, "type": "openApplication"},
                      "enabled": true, "template": {"rawPoints": [{"x": 1, "y": 2, "t": 5}], "normalizedPoints": [],
                      "version": 2}}],
        "tools": {"ruler": {}}})");
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->bindings.size(), 1u);
    EXPECT_EQ(read->bindings[0].action, (actions::Action{actions::ActionType::OpenApplication, "/x.desktop"}));
    ASSERT_TRUE(read->bindings[0].symbol_template);
    EXPECT_EQ(read->bindings[0].symbol_template->raw_points, (std::vector<gesture::GesturePoint>{{1.0, 2.0}}));
}

TEST(ConfigJson, ReadErrorsNameTheKeyOrValue) {
    // A complete, valid binding that one row puts first, so that the fault lies in the second
    // entry and the path has to say bindings[1].
    const std::string binding =
        R"({"id": "a", "name": "n", "action": {"type": "openPath", "path": "/"}, "enabled": true})";
    struct Case {
        std::string text;
        std::string error;
    };
    // Duplicate keys are reported ahead of missing ones: in the third row bindings[0] lacks
    // everything, yet the error names the repeated id in bindings[1]. Where several keys are
    // missing, the first in written order is named, so a binding with only a name is told about
    // its id. Unknown values come with the full list of accepted ones, and matching is
    // case-sensitive, which is why "Dark" is refused.
    const Case cases[] = {
        {R"({"trigger": {}, "bindings": [], "trigger": {}})", R"(duplicate key "trigger")"},
        {R"({"trigger": {"showTrail": true, "showTrail": false}, "bindings": []})",
         R"(duplicate key "trigger.showTrail")"},
        {R"({"trigger": {}, "bindings": [{}, {"id": "a", "id": "b"}]})", R"(duplicate key "bindings[1].id")"},
        {R"({"bindings": []})", R"(missing key "trigger")"},
        {R"({"trigger": {}})", R"(missing key "bindings")"},
        {R"({"trigger": {}, "bindings": [{"name": "n"}]})", R"(missing key "bindings[0].id")"},
        {R"({"trigger": {}, "bindings": [{"id": "a", "name": "n", "enabled": true}]})",
         R"(missing key "bindings[0].action")"},
        {R"({"trigger": {}, "bindings": [{"id": "a", "name": "n", "action": {"path": "/"}, "enabled": true}]})",
         R"(missing key "bindings[0].action.type")"},
        {R"({"trigger": {}, "bindings": [{"id": "a", "name": "n", "action": {"type": "openUrl", "path": "/"}, "enabled": true}]})",
         R"(missing key "bindings[0].action.url")"},
        {R"({"trigger": {}, "bindings": [{"id": "a", "name": "n", "action": {"type": "openPath", "path": "/"}}]})",
         R"(missing key "bindings[0].enabled")"},
        {R"({"trigger": {}, "bindings": [)" + binding +
             R"(, {"id": "b", "name": "n", "action": {"type": "openPath", "path": "/"}, "enabled": true,
            "template": {"rawPoints": [{"x": 1}], "normalizedPoints": []}}]})",
         R"(missing key "bindings[1].template.rawPoints[0].y")"},
        {R"({"trigger": {"minimumDistance": "12"}, "bindings": []})",
         R"("trigger.minimumDistance" must be a number, found a string)"},
        {R"({"trigger": {"showTrail": 1}, "bindings": []})",
         R"("trigger.showTrail" must be a boolean, found a number)"},
        {R"({"trigger": {"mouseButton": null}, "bindings": []})",
         R"("trigger.mouseButton" must be a string, found null)"},
        {R"({"trigger": [], "bindings": []})", R"("trigger" must be an object, found a list)"},
        {R"({"trigger": {}, "bindings": {}})", R"("bindings" must be a list, found an object)"},
        {R"({"trigger": {}, "bindings": [], "appearance": null})", R"("appearance" must be a string, found null)"},
        {R"({"trigger": {}, "bindings": [{"id": "a", "name": "n", "action": {"type": "openPath", "path": 5}, "enabled": true}]})",
         R"("bindings[0].action.path" must be a string, found a number)"},
        {R"({"trigger": {}, "bindings": [{"id": "a", "name": "n", "action": {"type": "openPath", "path": "/"}, "enabled": true, "color": 7}]})",
         R"("bindings[0].color" must be a string, found a number)"},
        {R"({"trigger": {}, "bindings": [], "inputControl": {"excludedApplicationPaths": ["/a", false]}})",
         R"("inputControl.excludedApplicationPaths[1]" must be a string, found a boolean)"},
        {R"({"language": "fr", "trigger": {}, "bindings": []})",
         R"(unknown value "fr" for "language": expected one of "en", "zh", "zh-TW")"},
        {R"({"appearance": "Dark", "trigger": {}, "bindings": []})",
         R"(unknown value "Dark" for "appearance": expected one of "auto", "light", "dark")"},
        {R"({"trigger": {}, "bindings": [], "tools": {"screenDrawing": {"modifiers": ["shift", "meta"]}}})",
         R"(unknown value "meta" for "tools.screenDrawing.modifiers[1]": expected one of "command", "option", "control", "shift", "alt", "win")"},
        {R"({"trigger": {}, "bindings": [{"id": "a", "name": "n", "action": {"type": "openFolder", "path": "/"}, "enabled": true}]})",
         R"(unknown value "openFolder" for "bindings[0].action.type": expected one of "openApplication", "openPath", "openUrl", "sendShortcut", "runShellCommand")"},
        {R"({"trigger": {}, "bindings": [], "tools": {"scratchpad": {"width": 1e400}}})",
         R"(number overflow parsing '1e400' at "tools.scratchpad.width")"},
        {R"([1, 2])", "the value must be an object, found a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = parse_app_config(c.text);
        ASSERT_FALSE(read);
        // The whole message is compared, so a change of wording in the reader has to be made in
        // this table as well.
        EXPECT_EQ(read.error().message, c.error);
    }
}

TEST(ConfigJson, SyntaxErrorsCarryTheParserMessageWithoutItsCode) {
    // The texts are empty, unclosed, followed by stray characters, broken by a byte that UTF-8
    // does not allow, and cut off after two of the three bytes of a byte order mark.
    for (std::string text : {"", "{", R"({"trigger": {}, "bindings": []} x)", "{\"trigger\": \"\xff\"}", "\xef\xbb"}) {
        SCOPED_TRACE(text);
        auto read = parse_app_config(text);
        ASSERT_FALSE(read);
        // Only the beginning is checked: a code or prefix in front of it would fail the test,
        // while the parser's own description after it may vary.
        EXPECT_TRUE(read.error().message.starts_with("parse error at ")) << read.error().message;
    }
}

TEST(ActionJson, WritesTypeFirstAndReadsTypeAtAnyPosition) {
    struct Case {
        actions::Action action;
        std::string text;
    };
    // The key that holds the value depends on the type: path for applications and paths, then url,
    // shortcut and command. Values are kept exactly as given, including the outer spaces of " /tmp
    // " and the capitals of the address.
    const Case cases[] = {
        {{actions::ActionType::OpenApplication, "/a.desktop"}, R"({"type":"openApplication","path":"/a.desktop"})"},
        {{actions::ActionType::OpenPath, " /tmp "}, R"({"type":"openPath","path":" /tmp "})"},
        {{actions::ActionType::OpenUrl, "HTTPS://X"}, R"({"type":"openUrl","url":"HTTPS://X"})"},
        {{actions::ActionType::SendShortcut, "Ctrl+T"}, R"({"type":"sendShortcut","shortcut":"Ctrl+T"})"},
        {{actions::ActionType::RunShellCommand, "ls"}, R"({"type":"runShellCommand","command":"ls"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(actions::to_json(c.action).dump(), c.text);
        auto read = actions::action_from_json(Json::parse(c.text));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.action);
    }
    // Here "type" comes last and an unknown key stands before it, so the reader must find the type
    // before it can tell which key holds the value.
    auto reordered = actions::action_from_json(Json::parse(R"({"path": "/srv", "extra": [1], "type": "openPath"})"));
    ASSERT_TRUE(reordered);
    EXPECT_EQ(*reordered, (actions::Action{actions::ActionType::OpenPath, "/srv"}));
}

TEST(SymbolTemplateJson, PointsAndTemplatesRoundTrip) {
    // 1e-300 is far too small for fixed notation with a few decimals, so it shows that the
    // exponent form is written and read back without loss.
    gesture::SymbolTemplate symbol_template{{{0.0, 1.0}, {-2.5, 1e-300}}, {{3.0, 4.0}}};
    EXPECT_EQ(to_json(symbol_template).dump(),
              R"({"rawPoints":[{"x":0.0,"y":1.0},{"x":-2.5,"y":1e-300}],"normalizedPoints":[{"x":3.0,"y":4.0}]})");
    auto read = symbol_template_from_json(to_json(symbol_template));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, symbol_template);

    // The second argument is the name the list goes by in errors; together with the position it
    // gives "points[1].x" for the point that has only a y.
    auto points = gesture_points_from_json(Json::parse(R"([{"x": 1, "y": 2}, {"y": 3}])"), "points");
    ASSERT_FALSE(points);
    EXPECT_EQ(points.error().message, R"(missing key "points[1].x")");
    struct Case {
        std::string text;
        std::string error;  // empty when the points read
    };
    // Integers, negative numbers and very large ones are accepted in either key order. One bad
    // point fails the whole list, even after good ones, and its position counts from zero.
    const Case cases[] = {
        {R"([{"y": 2, "x": 1, "z": "ignored"}, {"x": -0.5, "y": 1e300}])", ""},
        {R"([{"x": 1, "y": 2}, {"x": 1, "y": "2"}])", R"("points[1].y" must be a number, found a string)"},
        {R"([{"x": 1, "y": 2}, [1, 2]])", R"("points[1]" must be an object, found a list)"},
        {R"([{"x": null, "y": 2}])", R"("points[0].x" must be a number, found null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json document = Json::parse(c.text);
        auto points_read = gesture_points_from_json(document, "points");
        if (c.error.empty()) {
            ASSERT_TRUE(points_read) << points_read.error().message;
            ASSERT_EQ(points_read->size(), document.size());
            for (std::size_t i = 0; i < document.size(); ++i) {
                // The expected numbers come from the parsed document itself, so a swapped x and y
                // would show up without repeating the values in the table.
                EXPECT_EQ((*points_read)[i].x, document[i]["x"].get<double>());
                EXPECT_EQ((*points_read)[i].y, document[i]["y"].get<double>());
            }
        } else {
            ASSERT_FALSE(points_read);
            EXPECT_EQ(points_read.error().message, c.error);
        }
    }
    // Read on its own, a template has no outer path, so the error names the bare key; inside a
    // configuration the same fault is reported with the binding's path in front.
    auto missing = symbol_template_from_json(Json::parse(R"({"rawPoints": []})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, R"(missing key "normalizedPoints")");
}

TEST(StrictJsonParse, HandlesLargeAndDeepDocuments) {
    // Builds one object with the members k0 to k49999, each holding its own number. Every key has
    // to be checked against the earlier ones, so a plain search through the list would take over a
    // billion comparisons.
    std::string wide = "{";
    for (int i = 0; i < 50000; ++i)
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    wide += "}";
    auto parsed = json::parse_strict(wide);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), 50000u);
    EXPECT_EQ(parsed->begin().key(), "k0");

    // 100,000 nested lists would exhaust the stack if parsing, checking or destroying the value
    // used one call for each level.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(json::parse_strict(deep));
    // The path is put together from every level above the fault: first entry, first entry again,
    // member a, second entry, then the repeated b.
    auto duplicate_deep = json::parse_strict(R"([[{"a": [0, {"b": 1, "b": 2}]}]])");
    ASSERT_FALSE(duplicate_deep);
    EXPECT_EQ(duplicate_deep.error().message, R"(duplicate key "[0][0].a[1].b")");
}

// Containers at the same depth share the builder's storage one after the other: nothing of one may leak into the
// next, whether it is a list after an object or a small object after one large enough to keep a set of its keys.
TEST(StrictJsonParse, ContainersOneAfterAnotherReadAsWritten) {
    // Forty members, k0 to k39, make the large object that the cases place before smaller
    // containers.
    std::string large = "{";
    for (int i = 0; i < 40; ++i)
        large += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    large += "}";
    struct Case {
        std::string text;
        std::string error;  // empty when the text parses
    };
    // In the second row the small object repeats k0 and k39 from the large ones, which is allowed
    // because they are different objects; keys left over from those would raise a false duplicate.
    // The last two rows check the opposite: a real repeat after a large object must still be
    // found. In the final row x also occurs in the object before, but the error belongs to [1][1],
    // where it occurs twice.
    const Case cases[] = {
        {R"([{"a": [1, {"b": []}]}, [2, {"a": 3}], {"a": {"a": [4]}}, []])", ""},
        {"[" + large + "," + large + R"(, {"k0": 1, "k39": 2}])", ""},
        {"[" + large + R"(, {"k1": 1, "k1": 2}])", R"(duplicate key "[1].k1")"},
        {"[" + large + R"(, [{"x": 1}, {"x": 2, "y": 3, "x": 4}]])", R"(duplicate key "[1][1].x")"},
    };
    for (const auto& c : cases) {
        // The texts hold hundreds of characters, so the trace shows just the first 80.
        SCOPED_TRACE(c.text.substr(0, 80));
        auto parsed = json::parse_strict(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(parsed) << parsed.error().message;
            // The ordinary parser serves as the reference: equal dumps mean that no value was
            // lost, added or moved into a neighbouring container.
            EXPECT_EQ(parsed->dump(), Json::parse(c.text).dump());
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().message, c.error);
        }
    }
}

}  // namespace
}  // namespace vortixa::config
