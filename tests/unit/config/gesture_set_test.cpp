/*
 * Exercises writing bindings out as gesture-set text and parsing that text back, using the default
 * English configuration as the source of real bindings. The first test sends selected bindings
 * through write_gesture_set and parse_gesture_set and compares them with the originals, then
 * checks that writing fails for an unknown id and a non-finite coordinate. The second feeds the
 * parser unsuitable text and matches each error message exactly, so rewording a message breaks it.
 */
#include "config/gesture_set.h"

#include "config/binding_editing.h"
#include "config/config_json.h"
#include "config/default_presets.h"

#include <gtest/gtest.h>

#include <limits>

namespace vortixa::config {
namespace {

// Fills the per-application fields on bindings 0 and 2, the two the chosen case picks, so losing
// either field in the round trip breaks the equality check.
AppConfig presets_with_per_application_actions() {
    AppConfig config = default_app_config(AppLanguage::En);
    config.bindings[2].action_overrides = {{{"/x/xterm.desktop"}, {actions::ActionType::SendShortcut, "Ctrl+Shift+T"}}};
    config.bindings[0].only_in_applications = {"/x/firefox.desktop"};
    return config;
}

TEST(GestureSet, ChosenGesturesRoundTripInTheConfigurationsBindingForm) {
    const AppConfig config = presets_with_per_application_actions();
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        std::vector<std::size_t> expected;  // indexes into the configuration
    };
    // An empty id list selects every binding. The second case passes the ids as 2, then 0, yet
    // expects 0, then 2: output follows configuration order, not request order.
    const Case cases[] = {
        {"all", {}, {0, 1, 2}},
        {"chosen, in the configuration's order", {config.bindings[2].id, config.bindings[0].id}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = write_gesture_set(config, c.ids);
        ASSERT_TRUE(text) << text.error().message;
        // rfind with position 0 can match only at the start, so this is a prefix check that also
        // pins key order and two-space indentation.
        EXPECT_EQ(text->rfind("{\n  \"vortixa\": \"gesture-set\",\n  \"version\": 1,\n  \"bindings\": [", 0), 0u)
            << *text;
        auto read = parse_gesture_set(*text);
        ASSERT_TRUE(read) << read.error().message;
        ASSERT_EQ(read->size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ((*read)[i], config.bindings[c.expected[i]]);
    }
    auto missing = write_gesture_set(config, {"no-such-id"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, kGestureNotFoundCode);

    AppConfig broken = config;
    // JSON has no number for infinity, so the write must fail. The dereference relies on default
    // binding 1 having a template with at least one raw point.
    broken.bindings[1].symbol_template->raw_points[0].x = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(write_gesture_set(broken, {}));
}

TEST(GestureSet, AFileThatIsNoGestureSetIsRefusedWithAClearMessage) {
    const std::string binding = to_json(default_app_config(AppLanguage::En).bindings[0]).dump();
    struct Case {
        std::string text;
        std::string error;
    };
    // The version 2 case carries a valid binding, leaving the version as its only fault. In the
    // last case the first binding is valid, so the error path must name index 1.
    const Case cases[] = {
        {"", std::string(kNotAGestureSetMessage)},
        {"hello", std::string(kNotAGestureSetMessage)},
        {"[1, 2]", std::string(kNotAGestureSetMessage)},
        // A configuration file is not a set, though it holds bindings.
        {write_app_config_text(default_app_config(AppLanguage::En)).value(), std::string(kNotAGestureSetMessage)},
        {R"({"vortixa": "settings", "version": 1, "bindings": []})", std::string(kNotAGestureSetMessage)},
        {R"({"vortixa": "gesture-set", "bindings": []})", std::string(kNotAGestureSetMessage)},
        {R"({"vortixa": "gesture-set", "version": 2, "bindings": [)" + binding + "]}",
         std::string(kNewerGestureSetMessage)},
        {R"({"vortixa": "gesture-set", "version": 1, "bindings": []})", std::string(kEmptyGestureSetMessage)},
        {R"({"vortixa": "gesture-set", "version": 1})", R"(missing key "bindings")"},
        {R"({"vortixa": "gesture-set", "version": 1, "bindings": [)" + binding +
             R"(, {"id": "b", "name": "n", "action": {"type": "openUrl"}, "enabled": true}]})",
         R"(missing key "bindings[1].action.url")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        auto read = parse_gesture_set(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, c.error);
    }
    // Keys a later version adds are passed over, as in the configuration.
    auto later =
        parse_gesture_set(R"({"vortixa": "gesture-set", "version": 1, "author": "A", "bindings": [)" + binding + "]}");
    ASSERT_TRUE(later) << later.error().message;
    EXPECT_EQ(later->size(), 1u);
}

}  // namespace
}  // namespace vortixa::config
