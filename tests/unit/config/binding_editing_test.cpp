/*
 * Covers the functions that edit gesture bindings and triggers inside an AppConfig. A candidate
 * binding is scored against the stored ones, the best score becomes a conflict level, and the
 * checked save functions refuse a duplicate. Strokes are turned into templates by the same builder
 * throughout, so equal strokes score 1.0 and can stand for duplicates. Refused edits are compared
 * with a copy taken before, because a refusal must leave the whole configuration as it was.
 */
#include "config/binding_editing.h"

#include "config/default_presets.h"
#include "config/normalization.h"
#include "gesture/stroke_normalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vortixa::config {
namespace {

using gesture::GesturePoint;

// The template is optional because a stroke may be unusable, so tests can also reset or shorten it
// afterwards to make damaged bindings.
GestureBinding binding_with_stroke(std::string id, std::string name, const std::vector<GesturePoint>& stroke) {
    GestureBinding binding;
    binding.id = std::move(id);
    binding.name = std::move(name);
    binding.symbol_template = gesture::build_symbol_template(stroke);
    binding.action = {actions::ActionType::OpenUrl, "https://example.org"};
    return binding;
}

// Forty steps of 9 degrees give 41 points around (300, 300) with radius 80. The last point falls
// on the first, up to rounding, so the circle is closed.
std::vector<GesturePoint> circle_stroke() {
    std::vector<GesturePoint> points;
    for (int i = 0; i <= 40; ++i) {
        double angle = 2.0 * std::numbers::pi * i / 40.0;
        points.push_back({300.0 + 80.0 * std::cos(angle), 300.0 + 80.0 * std::sin(angle)});
    }
    return points;
}

// Both thresholds belong to the higher level: 0.88 is already Similar and 0.96 already Duplicate,
// while 0.87 and 0.9599 stay one level below.
TEST(GestureConflict, LevelsFollowTheSimilarityThresholds) {
    struct Case {
        double similarity;
        GestureConflictLevel level;
    };
    const Case cases[] = {
        {0.0, GestureConflictLevel::None},       {0.87, GestureConflictLevel::None},
        {0.88, GestureConflictLevel::Similar},   {0.9599, GestureConflictLevel::Similar},
        {0.96, GestureConflictLevel::Duplicate}, {1.0, GestureConflictLevel::Duplicate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.similarity);
        EXPECT_EQ(conflict_level_for(c.similarity), c.level);
    }
}

TEST(GestureConflict, NamesTheMostSimilarOtherBindingAndSkipsItself) {
    AppConfig config = default_app_config(AppLanguage::En);
    const GestureBinding back = config.bindings[0];

    GestureBinding redrawn = back;
    // Without an id the candidate counts as new, so the stored Back gesture is not skipped and
    // matches its own stroke with 1.0.
    redrawn.id = "";
    GestureConflict conflict = gesture_conflict(config, redrawn);
    EXPECT_EQ(conflict.level, GestureConflictLevel::Duplicate);
    EXPECT_EQ(conflict.binding_id, back.id);
    EXPECT_EQ(conflict.binding_name, "Back (Swipe Left)");
    EXPECT_DOUBLE_EQ(conflict.confidence, 1.0);

    // Edited under its own id, the Back gesture is compared only with Forward and V, which are far from it.
    conflict = gesture_conflict(config, back);
    EXPECT_EQ(conflict.level, GestureConflictLevel::None);
    EXPECT_EQ(conflict.binding_id, std::nullopt);
    EXPECT_EQ(conflict.binding_name, std::nullopt);
    // The best score is reported even when it is too low to name a binding, so a missing id does
    // not mean a confidence of 0.
    EXPECT_LT(conflict.confidence, kSimilarSimilarity);
    EXPECT_EQ(to_json(conflict)["bindingId"], nullptr);
}

// Bindings a and b hold the same circle and score the same, so only the rule for ties decides. An
// equal score replaces the earlier best, and b is named.
TEST(GestureConflict, TiesGoToTheLaterBinding) {
    AppConfig config;
    config.bindings = {binding_with_stroke("a", "first", circle_stroke()),
                       binding_with_stroke("b", "second", circle_stroke()),
                       binding_with_stroke("c", "line", preset_raw_points(Preset::Back))};
    GestureConflict conflict = gesture_conflict(config, binding_with_stroke("", "new", circle_stroke()));
    EXPECT_EQ(conflict.level, GestureConflictLevel::Duplicate);
    EXPECT_EQ(conflict.binding_id, "b");
    EXPECT_EQ(to_json(conflict).dump(),
              R"({"level":"duplicate","bindingId":"b","bindingName":"second","confidence":1.0})");
}

TEST(GestureConflict, StrokesThatCannotBeComparedYieldNothing) {
    AppConfig config;
    GestureBinding stale = binding_with_stroke("stale", "stale", circle_stroke());
    stale.symbol_template->raw_points.resize(1);  // only its stored canonical form remains usable
    GestureBinding broken = binding_with_stroke("broken", "broken", circle_stroke());
    broken.symbol_template->raw_points.resize(1);
    // With one raw point and only 63 canonical points, neither form of this stroke can be
    // compared.
    broken.symbol_template->normalized_points.resize(63);
    GestureBinding empty = binding_with_stroke("empty", "empty", circle_stroke());
    empty.symbol_template.reset();
    // Ties go to the later binding, so the unusable ones stand after the stale one: if either were
    // given an equal score, it would be named instead.
    config.bindings = {stale, broken, empty};

    GestureConflict conflict = gesture_conflict(config, binding_with_stroke("", "new", circle_stroke()));
    EXPECT_EQ(conflict.binding_id, "stale");

    // This candidate still has its canonical points, yet it must yield nothing: the fallback that
    // keeps the stored stale binding usable does not apply to the candidate.
    GestureBinding one_point = binding_with_stroke("", "dot", circle_stroke());
    one_point.symbol_template->raw_points.resize(1);
    GestureBinding two_same_points = one_point;
    // Two points at the same place give a stroke without any length.
    two_same_points.symbol_template->raw_points = {{5.0, 5.0}, {5.0, 5.0}};
    GestureBinding no_template = one_point;
    no_template.symbol_template.reset();
    for (const auto& candidate : {one_point, two_same_points, no_template})
        EXPECT_EQ(gesture_conflict(config, candidate), GestureConflict{});
    // With no comparable binding stored, even a good candidate gets the default result.
    config.bindings = {broken, empty};
    EXPECT_EQ(gesture_conflict(config, binding_with_stroke("", "new", circle_stroke())), GestureConflict{});
}

TEST(GestureConflict, EverySampleOfBothGesturesCounts) {
    const auto line = preset_raw_points(Preset::Back);
    const auto vee = preset_raw_points(Preset::VGesture);
    // The binding is taken by value, so each case gets its own changed copy.
    const auto with_extra = [](GestureBinding binding, const std::vector<GesturePoint>& extra) {
        binding.extra_templates.push_back(*gesture::build_symbol_template(extra));
        return binding;
    };
    struct Case {
        const char* what;
        GestureBinding stored;
        GestureBinding candidate;
        GestureConflictLevel level;
    };
    // Each case changes which pair of samples agrees. In the last one line and circle are far
    // apart, but both sides also hold the V, and that single pair makes the bindings duplicates.
    // Comparing only the main templates would report None in all four.
    const Case cases[] = {
        {"templates only, far apart", binding_with_stroke("s", "stored", line),
         binding_with_stroke("", "new", circle_stroke()), GestureConflictLevel::None},
        {"the stored binding's extra sample", with_extra(binding_with_stroke("s", "stored", line), circle_stroke()),
         binding_with_stroke("", "new", circle_stroke()), GestureConflictLevel::Duplicate},
        {"the candidate's extra sample", binding_with_stroke("s", "stored", line),
         with_extra(binding_with_stroke("", "new", circle_stroke()), line), GestureConflictLevel::Duplicate},
        {"extra samples of both", with_extra(binding_with_stroke("s", "stored", line), vee),
         with_extra(binding_with_stroke("", "new", circle_stroke()), vee), GestureConflictLevel::Duplicate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppConfig config;
        config.bindings = {c.stored};
        // The conflict is worked out before the save below, because a successful save adds the
        // candidate to this configuration.
        const GestureConflict conflict = gesture_conflict(config, c.candidate);
        EXPECT_EQ(conflict.level, c.level);
        if (c.level == GestureConflictLevel::Duplicate) {
            EXPECT_EQ(conflict.binding_id, "s");
            // The score is calculated in floating point, so a tiny deviation from 1 is allowed.
            EXPECT_NEAR(conflict.confidence, 1.0, 1e-12);
        }
        // Saving is refused on the same grounds.
        EXPECT_EQ(upsert_binding_unless_duplicate(config, c.candidate).has_value(),
                  c.level != GestureConflictLevel::Duplicate);
    }
}

TEST(BindingEditing, UpsertAppendsNewBindingsAndReplacesInPlace) {
    AppConfig config = default_app_config(AppLanguage::En);
    // An id of spaces counts as no id, so the binding is appended to the three presets and gets a
    // new id of 36 characters, the length of a UUID in text form.
    GestureBinding added = binding_with_stroke("  ", "Circle", circle_stroke());
    GestureBinding stored = upsert_binding(config, added);
    EXPECT_EQ(stored.id.size(), 36u);
    ASSERT_EQ(config.bindings.size(), 4u);
    EXPECT_EQ(config.bindings[3], stored);

    // The copy keeps its id, so saving replaces entry 1 in place and the count stays at 4.
    GestureBinding renamed = config.bindings[1];
    renamed.name = "Forward";
    EXPECT_EQ(upsert_binding(config, renamed), renamed);
    ASSERT_EQ(config.bindings.size(), 4u);
    EXPECT_EQ(config.bindings[1], renamed);
}

TEST(BindingEditing, DuplicateGesturesAreRefusedWithoutChange) {
    AppConfig config = default_app_config(AppLanguage::En);
    const AppConfig before = config;
    GestureBinding copy = config.bindings[2];
    // Clearing the id makes the copy a new binding with the stroke of the stored V; the other name
    // does not matter for the comparison.
    copy.id = "";
    copy.name = "Another V";
    auto outcome = try_upsert_binding(config, copy);
    ASSERT_TRUE(std::holds_alternative<GestureConflict>(outcome));
    EXPECT_EQ(std::get<GestureConflict>(outcome).binding_id, before.bindings[2].id);
    // The same refusal comes in two forms: the call above returns the conflict with its details,
    // this one an error with a fixed code.
    auto refused = upsert_binding_unless_duplicate(config, copy);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "gesture-conflict-duplicate");
    EXPECT_EQ(config, before);

    // Saving the V again under its own id is no conflict.
    GestureBinding own = config.bindings[2];
    // The stroke is unchanged, so this passes only because a binding is not compared with itself.
    own.enabled = false;
    auto saved = upsert_binding_unless_duplicate(config, own);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(config.bindings[2].enabled);
}

TEST(BindingEditing, AddedSamplesCountAsStoredAndTheFifthIsTheLast) {
    const auto sample = *gesture::build_symbol_template(circle_stroke());
    const gesture::SymbolTemplate unusable{{{1, 1}}, {}};  // normalization drops it
    // Builds a downward line of height 300 whose end is shifted sideways by lean, which gives each
    // extra sample its own shape.
    const auto vertical = [](double lean) {
        return *gesture::build_symbol_template({{0, 0}, {lean / 2, 150}, {lean, 300}});
    };
    struct Case {
        const char* what;
        std::vector<gesture::SymbolTemplate> extras;
        bool has_template;
        std::optional<std::size_t> index;  // none: refused as full
    };
    // The main template is sample 0 and extras count from 1, so three usable extras put the new
    // one at index 4 and four leave no room. In the unusable case the list has four extras, but
    // one is dropped and the new sample still fits. Without a template the new sample takes index
    // 0.
    const Case cases[] = {
        {"first extra", {}, true, 1},
        {"fifth sample", {vertical(10), vertical(20), vertical(30)}, true, 4},
        {"already five", {vertical(10), vertical(20), vertical(30), vertical(40)}, true, std::nullopt},
        {"an unusable extra takes no place", {vertical(10), unusable, vertical(20), vertical(30)}, true, 4},
        {"no template yet", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppConfig config;
        auto binding = binding_with_stroke("down", "Down", {{0, 0}, {0, 150}, {0, 300}});
        if (!c.has_template)
            binding.symbol_template.reset();
        binding.extra_templates = c.extras;
        config.bindings.push_back(binding);
        const AppConfig before = config;

        auto added = add_binding_sample(config, "down", sample);
        if (!c.index) {
            ASSERT_FALSE(added);
            EXPECT_EQ(added.error().message, kGestureSamplesFullCode);
            EXPECT_EQ(config, before);
            continue;
        }
        ASSERT_TRUE(added) << added.error().message;
        EXPECT_EQ(added->sample_index, *c.index);
        // The returned index must point to the new sample in the returned binding, and that
        // binding must equal the stored one.
        EXPECT_EQ(*binding_samples(added->binding).at(*c.index), sample);
        EXPECT_EQ(config.bindings.at(0), added->binding);
    }

    AppConfig config;
    config.bindings.push_back(binding_with_stroke("down", "Down", {{0, 0}, {0, 150}, {0, 300}}));
    // An unknown id has its own error code, so a caller can tell it from a full binding.
    auto missing = add_binding_sample(config, "gone", sample);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, kGestureNotFoundCode);
}

TEST(BindingEditing, TogglesAndDeletesByExactId) {
    AppConfig config = default_app_config(AppLanguage::En);
    const std::string id = config.bindings[1].id;
    const AppConfig before = config;
    // Ids are compared without trimming, so one added space already makes this a different id.
    EXPECT_FALSE(set_binding_enabled(config, id + " ", false));
    EXPECT_EQ(config, before);
    EXPECT_TRUE(set_binding_enabled(config, id, false));
    EXPECT_FALSE(config.bindings[1].enabled);

    // Puts the same id in the list twice. Deleting removes both and returns 2, which leaves two of
    // the four entries and moves the V gesture from index 2 to 1.
    config.bindings.push_back(config.bindings[1]);
    EXPECT_EQ(delete_bindings(config, "missing"), 0u);
    EXPECT_EQ(delete_bindings(config, id), 2u);
    ASSERT_EQ(config.bindings.size(), 2u);
    EXPECT_EQ(config.bindings[1].id, before.bindings[2].id);
}

TEST(BindingEditing, TriggersMustDifferFromEachOther) {
    AppConfig config = default_app_config(AppLanguage::En);  // gesture: right, no modifier; drawing: right + shift
    const AppConfig before = config;
    // Adding Shift to the gesture trigger makes it equal to the drawing trigger, so the change is
    // refused.
    TriggerConfig shifted = config.trigger;
    shifted.modifiers = {ModifierKey::Shift};
    auto refused = replace_trigger(config, shifted);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "triggerConflict");
    EXPECT_EQ(config, before);

    // Moving the drawing trigger to Control frees Shift, and the change refused above is now
    // accepted.
    ASSERT_TRUE(replace_screen_drawing_trigger(config, {"right", {ModifierKey::Control}}));
    ASSERT_TRUE(replace_trigger(config, shifted));
    EXPECT_EQ(config.trigger.modifiers, std::vector<ModifierKey>{ModifierKey::Shift});

    // Sharing the right button and Shift with the gesture trigger is enough for a conflict here;
    // the extra Alt does not set them apart.
    EXPECT_EQ(replace_screen_drawing_trigger(config, {"right", {ModifierKey::Shift, ModifierKey::Alt}}).error().message,
              "triggerConflict");
    TriggerConfig with_alt = config.trigger;
    // Accepted triggers are normalized before they are stored: Alt becomes Option, and the
    // threshold 0.7 is raised to 0.75.
    with_alt.modifiers = {ModifierKey::Alt};
    with_alt.match_threshold = 0.7;
    ASSERT_TRUE(replace_trigger(config, with_alt));
    EXPECT_EQ(config.trigger.modifiers, std::vector<ModifierKey>{ModifierKey::Option});
    EXPECT_EQ(config.trigger.match_threshold, 0.75);
}

TEST(BindingEditing, ExcludedApplicationsAreNormalized) {
    AppConfig config;
    // Paths are trimmed, empty ones dropped, repeats removed and the rest sorted. " /b.desktop "
    // becomes equal to the last entry once trimmed, so four entries end as two.
    replace_input_control(config, {{" /b.desktop ", "", "/a.desktop", "/b.desktop"}});
    EXPECT_EQ(config.input_control.excluded_application_paths, (std::vector<std::string>{"/a.desktop", "/b.desktop"}));
}

TEST(BindingEditing, ResetGivesFreshPresetsThatFollowTheLanguage) {
    AppConfig config = default_app_config(AppLanguage::Zh);
    // A fourth binding that is not a preset, which the reset must remove.
    config.bindings.push_back(binding_with_stroke("", "Circle", circle_stroke()));
    const std::string old_id = config.bindings[0].id;
    reset_default_bindings(config);
    ASSERT_EQ(config.bindings.size(), 3u);
    // The presets are created anew, so an id remembered from before the reset no longer finds its
    // binding.
    EXPECT_NE(config.bindings[0].id, old_id);
    EXPECT_EQ(config.bindings[0].name, "后退 (向左划一笔)");

    // Only names that are still the defaults follow the language. This one is changed by hand
    // first, so it must survive the switch to English while the other two are translated.
    config.bindings[2].name = "新标签";
    config.language = AppLanguage::En;
    EXPECT_TRUE(normalize_defaults(config));
    EXPECT_EQ(config.bindings[0].name, "Back (Swipe Left)");
    EXPECT_EQ(config.bindings[1].name, "Forward (Swipe Right)");
    EXPECT_EQ(config.bindings[2].name, "新标签");
}

}  // namespace
}  // namespace vortixa::config
