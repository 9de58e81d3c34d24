#include "recognition/gesture_conflict_check.h"

#include "config/default_presets.h"
#include "recognition/recognizer.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

namespace vortixa::recognition {
namespace {

using config::GestureConflictLevel;
using testing::binding_for;
using testing::polyline_stroke;

// A sharp V recorded beside the preset "V Gesture (New Tab)", whose bottom is rounded: less alike than the 0.88
// "similar" level, yet close enough that a V drawn between them reaches both.
const testing::Stroke kMyVee = polyline_stroke({{100, 100}, {160, 160}, {340, 60}});
// A V as a user draws the preset: sharp, its bottom a little right of the preset's.
const testing::Stroke kDrawnVee = polyline_stroke({{50, 120}, {109, 184}, {230, 60}});

config::GestureBinding my_vee(std::string id = "") {
    auto binding = binding_for(id, kMyVee);
    binding.name = "My V";
    return binding;
}

class GestureConflictWithRecognizer : public ::testing::Test {
protected:
    config::AppConfig presets = config::default_app_config(config::AppLanguage::En);
    const config::GestureBinding& preset_vee() const { return presets.bindings[2]; }
};

TEST_F(GestureConflictWithRecognizer, ANearDuplicateBelowTheSimilarLevelIsSimilarToTheGestureItWouldReach) {
    const auto alike = config::gesture_conflict(presets, my_vee());
    ASSERT_EQ(alike.level, GestureConflictLevel::None) << alike.confidence;

    // Why it matters: once saved, the V that worked before is rejected as ambiguous.
    ASSERT_EQ(recognize_binding(presets, kDrawnVee).matched->id, preset_vee().id);
    auto saved = presets;
    config::upsert_binding(saved, my_vee());
    EXPECT_EQ(recognize_binding(saved, kDrawnVee).rejected_reason, REASON_AMBIGUOUS);

    const auto conflict = gesture_conflict_with_recognizer(presets, my_vee());
    EXPECT_EQ(conflict.level, GestureConflictLevel::Similar);
    EXPECT_EQ(conflict.binding_id, preset_vee().id);
    EXPECT_EQ(conflict.binding_name, "V Gesture (New Tab)");
    EXPECT_DOUBLE_EQ(conflict.confidence, alike.confidence);

    // Re-recording the saved gesture under its own id: its old template is replaced, never a rival.
    const auto edited = gesture_conflict_with_recognizer(saved, my_vee(saved.bindings.back().id));
    EXPECT_EQ(edited.binding_name, "V Gesture (New Tab)");
}

TEST_F(GestureConflictWithRecognizer, AnExtraSampleThatReachesAnotherGestureCountsAsMuchAsTheTemplate) {
    // A circle whose second sample is the near-duplicate V: the circle's template is far from everything.
    auto circle = binding_for("", testing::arc_stroke({300, 300}, 100, 100, 0, 350));
    ASSERT_EQ(gesture_conflict_with_recognizer(presets, circle).level, GestureConflictLevel::None);
    circle.extra_templates.push_back(*my_vee().symbol_template);

    const auto conflict = gesture_conflict_with_recognizer(presets, circle);
    EXPECT_EQ(conflict.level, GestureConflictLevel::Similar);
    EXPECT_EQ(conflict.binding_id, preset_vee().id);
}

TEST_F(GestureConflictWithRecognizer, AStrokeAmbiguousBetweenTwoOthersNamesTheCloserOne) {
    auto with_mine = presets;
    with_mine.bindings.push_back(my_vee("my-v"));
    auto between = binding_for("", polyline_stroke({{100, 100}, {130, 140}, {290, 0}}));
    ASSERT_EQ(recognize_binding(with_mine, between.symbol_template->raw_points).rejected_reason, REASON_AMBIGUOUS);

    const auto conflict = gesture_conflict_with_recognizer(with_mine, between);
    EXPECT_EQ(conflict.level, GestureConflictLevel::Similar);
    EXPECT_EQ(conflict.binding_name, "V Gesture (New Tab)");
}

TEST_F(GestureConflictWithRecognizer, OtherwiseTheSimilarityLevelsStand) {
    auto disabled_vee = presets;
    disabled_vee.bindings[2].enabled = false;
    auto copy_of_preset = preset_vee();
    copy_of_preset.id = "";
    const struct Case {
        const char* name;
        const config::AppConfig& config;
        config::GestureBinding candidate;
        GestureConflictLevel level;
    } cases[] = {
        {"a distinct shape", presets, binding_for("", testing::arc_stroke({300, 300}, 100, 100, 0, 350)),
         GestureConflictLevel::None},
        {"the preset re-saved under its own id", presets, preset_vee(), GestureConflictLevel::None},
        {"a copy of the preset", presets, copy_of_preset, GestureConflictLevel::Duplicate},
        // A disabled gesture is never recognized, so the stroke cannot reach it.
        {"near a disabled gesture", disabled_vee, my_vee(), GestureConflictLevel::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto conflict = gesture_conflict_with_recognizer(c.config, c.candidate);
        EXPECT_EQ(conflict, config::gesture_conflict(c.config, c.candidate));
        EXPECT_EQ(conflict.level, c.level);
    }
}

// Two gestures that are never candidates over the same application are never reported, by either check; as soon
// as their applications meet (or one applies everywhere) they are, over the application they share.
TEST_F(GestureConflictWithRecognizer, GesturesWhoseApplicationsDoNotMeetDoNotConflict) {
    using Apps = std::vector<std::string>;
    struct Case {
        const char* what;
        Apps preset_only_in;
        Apps mine_only_in;
        bool conflicts;
    };
    const Case cases[] = {
        {"both everywhere", {}, {}, true},
        {"mine limited, the preset everywhere", {}, {"xterm.desktop"}, true},
        {"the preset limited, mine everywhere", {"firefox.desktop"}, {}, true},
        {"apart", {"firefox.desktop"}, {"xterm.desktop", "gimp.desktop"}, false},
        {"meeting in one", {"firefox.desktop", "GIMP.desktop"}, {"xterm.desktop", "gimp.desktop"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto config = presets;
        config.bindings[2].only_in_applications = c.preset_only_in;
        // An exact copy is a duplicate by the sample comparison; the near V only the recognizer check finds.
        auto copy = binding_for("", preset_vee().symbol_template->raw_points);
        copy.only_in_applications = c.mine_only_in;
        auto near = my_vee();
        near.only_in_applications = c.mine_only_in;
        const auto duplicate = config::gesture_conflict(config, copy);
        const auto similar = gesture_conflict_with_recognizer(config, near);
        EXPECT_EQ(duplicate.level, c.conflicts ? GestureConflictLevel::Duplicate : GestureConflictLevel::None);
        EXPECT_EQ(similar.level, c.conflicts ? GestureConflictLevel::Similar : GestureConflictLevel::None);
        if (c.conflicts) {
            EXPECT_EQ(similar.binding_id, preset_vee().id);
        }
        auto saved = config;
        EXPECT_EQ(config::upsert_binding_unless_duplicate(saved, copy).has_value(), !c.conflicts);
    }
}

}  // namespace
}  // namespace vortixa::recognition
