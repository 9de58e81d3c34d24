/*
 * Checks how a shared set of gestures enters a configuration in two steps. prepare_import gives
 * each incoming gesture a new id and reports what it conflicts with, either in the configuration
 * or earlier in the same set. apply_import then takes those prepared bindings plus one decision
 * per binding, in the same order, and either edits the configuration or returns an error. The
 * tests run both steps on the default configuration, feeding the bindings of the first into the
 * second. They compare the resulting names, counts and ids, and check that a refusal leaves the
 * configuration as it was.
 */
#include "recognition/gesture_set_import.h"

#include "config/default_presets.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vortixa::recognition {
namespace {

using config::GestureConflictLevel;

// Supplies the receiving configuration and the incoming set. GoogleTest builds a new fixture for
// each test, so edits made in one never reach another.
class GestureSetImport : public ::testing::Test {
protected:
    // The tests address bindings 0 to 2 by index and expect exactly these three names after a
    // refusal, so a change in the number of default presets breaks the expected lists below.
    config::AppConfig config = config::default_app_config(config::AppLanguage::En);

    /// A set as another user shares it: their own copy of the V preset (same shape, their id and action) and a
    /// circle nobody has.
    std::vector<config::GestureBinding> shared_set() const {
        // Only id, name and action are changed on the copy. The stroke stays identical to that of
        // preset 2, which is what makes it a Duplicate and not merely similar.
        auto their_vee = config.bindings[2];
        their_vee.id = "their-vee";
        their_vee.name = "Their V";
        their_vee.action = {actions::ActionType::OpenUrl, "https://their.example/"};
        auto circle = testing::binding_for("their-circle", testing::arc_stroke({300, 300}, 100, 100, 0, 350));
        circle.name = "Circle";
        return {their_vee, circle};
    }
};

// Conflicts are judged by shape: the V has another id, name and action than the preset, yet is
// still reported as its duplicate.
TEST_F(GestureSetImport, EachGestureGetsANewIdAndItsConflictWithWhatIsThere) {
    const auto candidates = prepare_import(config, shared_set());
    ASSERT_EQ(candidates.size(), 2u);
    // Seeded with the ids already in the configuration, so the insert below fails both when a new
    // id clashes with an existing binding and when two candidates share one.
    std::set<std::string> ids;
    for (const auto& b : config.bindings)
        ids.insert(b.id);
    for (const auto& candidate : candidates) {
        EXPECT_FALSE(candidate.binding.id.empty());
        // rfind with position 0 can match only at the start of the string, so a result of 0 means
        // the id still begins with the prefix and anything else means it does not.
        EXPECT_NE(candidate.binding.id.rfind("their-", 0), 0u) << "the file's id is not kept";
        EXPECT_TRUE(ids.insert(candidate.binding.id).second);
    }
    EXPECT_EQ(candidates[0].conflict.level, GestureConflictLevel::Duplicate);
    // The conflict names the binding in the receiving configuration, which is the id a Replace
    // decision has to carry.
    EXPECT_EQ(candidates[0].conflict.binding_id, config.bindings[2].id);
    EXPECT_EQ(candidates[1].conflict.level, GestureConflictLevel::None);
}

// Runs one prepared set through different decisions. Every row starts from the same configuration,
// and the decisions line up with the bindings by position: first the V, then the circle.
TEST_F(GestureSetImport, SkipOrReplaceDecidesEachConflictAndARefusalImportsNothing) {
    auto candidates = prepare_import(config, shared_set());
    std::vector<config::GestureBinding> bindings;
    for (const auto& c : candidates)
        bindings.push_back(c.binding);
    // Taken from the configuration and not from the set, because Replace points at the binding
    // that has to give way.
    const std::string preset_vee = config.bindings[2].id;
    struct Case {
        const char* what;
        std::vector<ImportDecision> decisions;
        std::optional<std::string> error;
        std::vector<std::string> names;  // the configuration's names afterwards
        // The values stand for added, replaced and skipped. Skipping the V and adding the circle
        // gives {1, 0, 1}; replacing the preset and adding the circle gives {1, 1, 0}. Rows with
        // an error leave it empty, since the loop moves on before reading it.
        ImportOutcome outcome;
    };
    const std::vector<std::string> presets{config.bindings[0].name, config.bindings[1].name, config.bindings[2].name};
    // The accepted rows also fix the order: a replacement takes the position of the binding it
    // replaces, while an added gesture goes to the end.
    const Case cases[] = {
        {"skip the conflicting one",
         {{ImportChoice::Skip, std::nullopt}, {ImportChoice::Add, std::nullopt}},
         std::nullopt,
         {presets[0], presets[1], presets[2], "Circle"},
         {1, 0, 1}},
        {"replace it, in its place",
         {{ImportChoice::Replace, preset_vee}, {ImportChoice::Add, std::nullopt}},
         std::nullopt,
         {presets[0], presets[1], "Their V", "Circle"},
         {1, 1, 0}},
        {"adding a duplicate is refused",
         {{ImportChoice::Add, std::nullopt}, {ImportChoice::Add, std::nullopt}},
         std::string(config::kGestureConflictDuplicateCode),
         presets,
         {}},
        {"replacing one that is gone is refused",
         {{ImportChoice::Skip, std::nullopt}, {ImportChoice::Replace, std::string("gone")}},
         std::string(kImportReplacedGoneCode),
         presets,
         {}},
        {"one decision short",
         {{ImportChoice::Skip, std::nullopt}},
         std::string("every gesture of the set needs one decision"),
         presets,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per row, so that config remains the untouched original for the comparison
        // after a refusal.
        auto edited = config;
        auto outcome = apply_import(edited, bindings, c.decisions);
        std::vector<std::string> names;
        for (const auto& b : edited.bindings)
            names.push_back(b.name);
        // Compared before the branch on error, so refused rows must show the three preset names as
        // well.
        EXPECT_EQ(names, c.names);
        if (c.error) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().message, *c.error);
            // Compares the whole configuration and not just the names, so a changed id or action
            // would also be noticed.
            EXPECT_EQ(edited, config) << "nothing half-imported";
            continue;
        }
        ASSERT_TRUE(outcome) << outcome.error().message;
        EXPECT_EQ(outcome->added, c.outcome.added);
        EXPECT_EQ(outcome->replaced, c.outcome.replaced);
        EXPECT_EQ(outcome->skipped, c.outcome.skipped);
        // Fresh ids even for what the page sent, so the same set imported twice never shares an id.
        for (const auto& b : edited.bindings)
            EXPECT_EQ(std::count_if(edited.bindings.begin(), edited.bindings.end(),
                                    [&](const config::GestureBinding& other) { return other.id == b.id; }),
                      1);
        // bindings[1] is the circle, added in both accepted rows. Its prepared id must not turn
        // up, because apply_import assigns another one when it adds the gesture.
        EXPECT_EQ(std::count_if(edited.bindings.begin(), edited.bindings.end(),
                                [&](const config::GestureBinding& b) { return b.id == bindings[1].id; }),
                  0);
    }

    // An action a file brings is checked as one typed in: a bad one refuses the whole set.
    auto bad = bindings;
    // The bad address sits in an override for one application, not in the main action, so this
    // shows that overrides are checked too. It is put on the circle, the gesture that is added;
    // the V is skipped.
    bad[1].action_overrides = {{{"/x/a.desktop"}, {actions::ActionType::OpenUrl, "ftp://x"}}};
    auto edited = config;
    auto refused = apply_import(edited, bad, {{ImportChoice::Skip, std::nullopt}, {ImportChoice::Add, std::nullopt}});
    ASSERT_FALSE(refused);
    // The message starts with the gesture's name, so the user can tell which entry of the set
    // caused the refusal.
    EXPECT_EQ(refused.error().message, "“Circle”: URL must start with http:// or https://");
    EXPECT_EQ(edited, config);
}

// Two gestures of one shape in one set (and a third like one already there): the later of the two conflicts with
// the earlier, named by its new id, and is decided as any conflict is.
TEST_F(GestureSetImport, AGestureLikeAnEarlierOneOfTheSetIsAConflictDecidedTheSameWay) {
    auto set = shared_set();
    auto second_circle = set[1];
    second_circle.id = "their-second-circle";
    second_circle.name = "Second Circle";
    set.push_back(second_circle);  // Their V (like the preset), Circle, Second Circle (like Circle)
    const auto candidates = prepare_import(config, set);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_FALSE(candidates[0].conflict_in_set);
    EXPECT_EQ(candidates[0].conflict.binding_id, config.bindings[2].id);
    EXPECT_EQ(candidates[1].conflict.level, GestureConflictLevel::None);
    EXPECT_EQ(candidates[2].conflict.level, GestureConflictLevel::Duplicate);
    EXPECT_TRUE(candidates[2].conflict_in_set);
    // The earlier gesture is identified by the id prepare_import has just given it, not by
    // "their-circle", so a decision can refer to it before anything has been imported.
    EXPECT_EQ(candidates[2].conflict.binding_id, candidates[1].binding.id);
    EXPECT_EQ(candidates[2].conflict.binding_name, "Circle");

    std::vector<config::GestureBinding> bindings;
    for (const auto& c : candidates)
        bindings.push_back(c.binding);
    // Both kinds of Replace target are needed here: an earlier member of the set by its prepared
    // id, and a binding of the configuration by its own.
    const std::string circle = candidates[1].binding.id;
    const std::string preset_vee = config.bindings[2].id;
    const std::vector<std::string> presets{config.bindings[0].name, config.bindings[1].name, config.bindings[2].name};
    struct Case {
        const char* what;
        std::vector<ImportDecision> decisions;
        std::optional<std::string> error;
        std::vector<std::string> names;
        ImportOutcome outcome;
    };
    // Replacing an earlier member of the set counts as one added and one skipped, not as replaced,
    // because no binding of the configuration is lost. With the V skipped as well, Second Circle
    // in place of Circle gives {1, 0, 2}. Skipping Circle first leads to the same result, so the
    // outcome does not depend on whether the replaced member was itself going to be added.
    const Case cases[] = {
        {"the later one skipped",
         {{ImportChoice::Skip, std::nullopt}, {ImportChoice::Add, std::nullopt}, {ImportChoice::Skip, std::nullopt}},
         std::nullopt,
         {presets[0], presets[1], presets[2], "Circle"},
         {1, 0, 2}},
        {"the later one instead of the earlier",
         {{ImportChoice::Skip, std::nullopt}, {ImportChoice::Add, std::nullopt}, {ImportChoice::Replace, circle}},
         std::nullopt,
         {presets[0], presets[1], presets[2], "Second Circle"},
         {1, 0, 2}},
        {"taking the place of one that itself replaced a gesture there",
         {{ImportChoice::Replace, preset_vee}, {ImportChoice::Add, std::nullopt}, {ImportChoice::Skip, std::nullopt}},
         std::nullopt,
         {presets[0], presets[1], "Their V", "Circle"},
         {1, 1, 1}},
        {"replacing an earlier one that was skipped adds it",
         {{ImportChoice::Skip, std::nullopt}, {ImportChoice::Skip, std::nullopt}, {ImportChoice::Replace, circle}},
         std::nullopt,
         {presets[0], presets[1], presets[2], "Second Circle"},
         {1, 0, 2}},
        {"both added is refused",
         {{ImportChoice::Skip, std::nullopt}, {ImportChoice::Add, std::nullopt}, {ImportChoice::Add, std::nullopt}},
         std::string(config::kGestureConflictDuplicateCode),
         presets,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto edited = config;
        auto outcome = apply_import(edited, bindings, c.decisions);
        std::vector<std::string> names;
        for (const auto& b : edited.bindings)
            names.push_back(b.name);
        // As the names are compared in order, this also shows that a gesture taken from the set
        // lands after the presets unless it replaces one of them.
        EXPECT_EQ(names, c.names);
        if (c.error) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().message, *c.error);
            continue;
        }
        ASSERT_TRUE(outcome) << outcome.error().message;
        EXPECT_EQ(outcome->added, c.outcome.added);
        EXPECT_EQ(outcome->replaced, c.outcome.replaced);
        EXPECT_EQ(outcome->skipped, c.outcome.skipped);
    }
}

}  // namespace
}  // namespace vortixa::recognition
