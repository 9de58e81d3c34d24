/*
 * Drives the application's commands by name with JSON arguments against fakes for storage, events,
 * main thread, tray, windows and global shortcuts. The fixture builds an `AppState`, registers the
 * commands on it and keeps handles to the fakes. A test then compares the JSON answer or error
 * message with the configuration in memory, the saved copies and what the fakes recorded. Work
 * posted to the fake main thread waits until the test calls `run_pending`. The shortcut registry
 * is not part of the set-up, so tests that need it install it themselves.
 */
#include "commands/all_commands.h"

#include "commands/scratchpad_shortcut.h"
#include "config/config_json.h"
#include "recognition/failed_stroke.h"
#include "recognition/recognizer.h"
#include "support/fake_config_saver.h"
#include "support/fake_desktop.h"
#include "support/fake_shortcut_registrar.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>

namespace vortixa::commands {
namespace {

using shell::AppState;
using shell::ConfigChange;

using config::AppConfig;
using config::AppLanguage;
using json::Json;

// A straight stroke from (x0, y0) to (x1, y1), as the settings page would record it.
Json stroke_points(double x0, double y0, double x1, double y1) {
    Json points = Json::array();
    // Both ends are included, which gives 21 points; the template test counts on that number.
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        // The sine term bows the line by up to 2 points in y, so it is not perfectly straight.
        // From (0, 0) to (200, 0), step 10 has t = 0.5 and lands on about (100, 2), while both
        // ends stay practically where they were asked for.
        points.push_back(Json{{"x", x0 + (x1 - x0) * t}, {"y", y0 + (y1 - y0) * t + 2.0 * std::sin(t * 3.14159)}});
    }
    return points;
}

// Builds the binding in the form the page sends. The action's URL is derived from `name`, so
// bindings of different names also differ in their action. A null `symbol_template` makes a
// gesture without a stroke, which lets tests save many bindings that do not conflict with each
// other.
Json binding_json(const std::string& id, const std::string& name, const Json& symbol_template) {
    return Json{{"id", id},
                {"name", name},
                {"template", symbol_template},
                {"action", {{"type", "openUrl"}, {"url", "https://example.org/" + name}}},
                {"enabled", true},
                {"color", nullptr}};
}

// The base class is written with a leading `::` because plain `testing` means `vortixa::testing`,
// the namespace of the fakes, inside this namespace.
class PortableCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { start(std::nullopt); }

    // Begins again with a default configuration and the given start-up warning. The registry is
    // replaced as well, because the commands are registered with the state they work on. The fakes
    // are kept, so saves and events recorded before a second `start` still count.
    void start(std::optional<std::string> warning) {
        state = std::make_shared<AppState>(AppConfig{}, std::move(warning), store.saver());
        registry = CommandRegistry();
        register_all_commands(registry, CommandServices{state, events, main_thread, tray, windows});
    }

    // Hands back the raw result, for tests that assert success themselves or run commands on other
    // threads; `answer` and `error` build on it.
    Result<Json> call(std::string_view name, const Json& arguments = Json::object()) {
        return registry.invoke(name, arguments);
    }

    // For commands that must succeed. A failure is reported without ending the test, and the
    // caller gets a null value to go on with.
    Json answer(std::string_view name, const Json& arguments = Json::object()) {
        auto result = call(name, arguments);
        EXPECT_TRUE(result) << name << ": " << result.error().message;
        return result ? *result : Json();
    }

    // The counterpart of `answer` for commands that must fail: an unexpected success is reported
    // with the JSON it answered, and the empty string returned then matches no expected message.
    std::string error(std::string_view name, const Json& arguments = Json::object()) {
        auto result = call(name, arguments);
        EXPECT_FALSE(result) << name << " answered " << result->dump();
        return result ? std::string() : result.error().message;
    }

    // Returns a copy, so a value taken before a command can be compared with the one after it. The
    // result is dereferenced unchecked, which requires a config lock that is not damaged.
    AppConfig current() { return *state->copy_config(); }

    // The registrar shares `facility` with the fixture, so tests can still read the registered
    // shortcuts and set refusals after the registrar has been handed over.
    void install_shortcut_registry() {
        commands::install_tool_shortcut_registry(*state, std::make_unique<testing::FakeShortcutRegistrar>(facility));
    }

    // An exception that leaves the callback while the configuration is being changed marks the
    // lock as damaged. It is caught here because just the lasting damage matters to the test, and
    // the assertion confirms that the damage is there.
    void damage_config_lock() {
        try {
            (void)state->change_config([](AppConfig&) -> Result<ConfigChange> { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(state->config.is_damaged());
    }

    // Declared first and therefore destroyed last, after the state that was given its saver.
    testing::FakeConfigStore store;
    std::shared_ptr<testing::FakeEventBus> events = std::make_shared<testing::FakeEventBus>();
    std::shared_ptr<testing::FakeMainThread> main_thread = std::make_shared<testing::FakeMainThread>();
    std::shared_ptr<testing::FakeTrayMenu> tray = std::make_shared<testing::FakeTrayMenu>();
    std::shared_ptr<testing::FakeDesktopWindows> windows = std::make_shared<testing::FakeDesktopWindows>();
    // Created with the fixture and filled once `install_shortcut_registry` has passed it to a
    // registrar, so it stays empty in tests without a registry.
    std::shared_ptr<testing::FakeShortcutRegistrar::State> facility =
        std::make_shared<testing::FakeShortcutRegistrar::State>();
    // Replaced by `start`; a pointer taken from it earlier refers to the previous run of the
    // application.
    std::shared_ptr<AppState> state;
    CommandRegistry registry;
};

// One row of a table of commands: the registered name and the complete argument object passed to
// it.
struct CommandCall {
    const char* name;
    Json arguments;
};

// Every command that changes the configuration, each with arguments that really change it.
std::vector<CommandCall> configuration_changes() {
    // Rows depend on what the caller prepares: "toggle_gesture" and "delete_gesture" change
    // something only if a binding "g1" exists and is enabled, and "save_scratchpad_shortcut" needs
    // an installed shortcut registry. "save_gesture" has an empty id and so adds a binding.
    return {
        {"save_trigger", {{"trigger", {{"mouseButton", "middle"}, {"modifiers", {"alt"}}}}}},
        {"save_input_control", {{"inputControl", {{"excludedApplicationPaths", {" /b.desktop", "/a.desktop"}}}}}},
        {"save_screen_drawing_trigger", {{"trigger", {{"mouseButton", "right"}, {"modifiers", {"control"}}}}}},
        {"save_scratchpad_shortcut", {{"shortcut", "ctrl+shift+n"}}},
        {"save_language", {{"language", "zh"}}},
        {"save_appearance", {{"appearance", "dark"}}},
        {"save_gesture", {{"binding", binding_json("", "Up", nullptr)}}},
        {"toggle_gesture", {{"id", "g1"}, {"enabled", false}}},
        {"delete_gesture", {{"id", "g1"}}},
        {"reset_default_bindings", Json::object()},
    };
}

// A command call together with the exact message it must fail with; the messages are compared in
// full, so a changed wording shows up here.
struct Refusal {
    const char* name;
    Json arguments;
    std::string error;
};

// Commands refused before anything changes, with the answers the page sees.
std::vector<Refusal> refusals() {
    // The "triggerConflict" rows rely on the triggers of a default configuration, so no trigger
    // may be saved before they run. The duplicate row needs a stored "g1" with the same horizontal
    // stroke. Rows without a required key expect the message that names both the command and the
    // key.
    return {
        {"save_gesture", Json::object(), "command save_gesture missing required key binding"},
        {"save_trigger", {{"trigger", {{"mouseButton", "right"}, {"modifiers", {"shift"}}}}}, "triggerConflict"},
        {"save_screen_drawing_trigger",
         {{"trigger", {{"mouseButton", "right"}, {"modifiers", Json::array()}}}},
         "triggerConflict"},
        {"save_gesture",
         {{"binding",
           {{"id", ""}, {"name", "Bad"}, {"action", {{"type", "openUrl"}, {"url", "ftp://x"}}}, {"enabled", true}}}},
         "URL must start with http:// or https://"},
        // An override's action is checked as the binding's own.
        {"save_gesture",
         {{"binding",
           {{"id", ""},
            {"name", "Bad override"},
            {"action", {{"type", "openUrl"}, {"url", "https://a.example/"}}},
            {"enabled", true},
            {"actionOverrides", Json::array({{{"applications", Json::array({"xterm.desktop"})},
                                              {"action", {{"type", "openUrl"}, {"url", "ftp://x"}}}}})}}}},
         "URL must start with http:// or https://"},
        // The same stroke under another id is a duplicate of "g1".
        {"save_gesture",
         {{"binding", binding_json("g2", "Again",
                                   {{"rawPoints", stroke_points(0, 0, 200, 0)}, {"normalizedPoints", Json::array()}})}},
         "gesture-conflict-duplicate"},
        {"save_language",
         {{"language", "fr"}},
         R"(invalid args `language` for command `save_language`: unknown value "fr": expected one of "en", "zh", "zh-TW")"},
        {"toggle_gesture", {{"id", "g1"}}, "command toggle_gesture missing required key enabled"},
    };
}

// Pins the complete set of commands, not just the listed ones: a command that is added, removed or
// moved to another thread class fails here until the table follows.
TEST_F(PortableCommandsTest, RegistersEveryPortableCommandOnItsThread) {
    // Kept in alphabetical order, because the names are compared as a sequence with
    // `registry.names()` below.
    const std::pair<const char*, ThreadClass> expected[] = {
        {"add_failed_stroke_as_sample", ThreadClass::Async},
        {"build_symbol_template", ThreadClass::Main},
        {"check_gesture_conflict", ThreadClass::Async},
        {"delete_gesture", ThreadClass::Async},
        {"dismiss_failed_stroke", ThreadClass::Main},
        {"get_config", ThreadClass::Main},
        {"get_last_failed_stroke", ThreadClass::Async},
        {"reset_default_bindings", ThreadClass::Async},
        {"save_appearance", ThreadClass::Async},
        {"save_gesture", ThreadClass::Async},
        {"save_input_control", ThreadClass::Async},
        {"save_language", ThreadClass::Async},
        {"save_scratchpad_shortcut", ThreadClass::Async},
        {"save_screen_drawing_trigger", ThreadClass::Async},
        {"save_trigger", ThreadClass::Async},
        {"set_gesture_editing", ThreadClass::Async},
        {"take_settings_request", ThreadClass::Main},
        {"take_startup_warning", ThreadClass::Main},
        {"take_window_reveal_request", ThreadClass::Main},
        {"test_gesture", ThreadClass::Async},
        {"toggle_gesture", ThreadClass::Async},
    };
    std::vector<std::string> names;
    for (const auto& [name, thread] : expected) {
        names.emplace_back(name);
        EXPECT_EQ(registry.thread_class(name), thread) << name;
    }
    // The loop above would miss a command that is registered but not listed; comparing the whole
    // list catches it.
    EXPECT_EQ(registry.names(), names);
}

// Runs each row of `configuration_changes` on the same state, one after another, and checks that
// the answer, the memory and the saved copy agree.
TEST_F(PortableCommandsTest, EveryConfigurationChangeAnswersTheWholeConfigurationAndSavesIt) {
    install_shortcut_registry();
    for (const auto& change : configuration_changes()) {
        SCOPED_TRACE(change.name);
        // Saving writes to storage, so a changing command registered for the main thread would
        // hold that thread up.
        EXPECT_NE(registry.thread_class(change.name), ThreadClass::Main) << "a save never runs on the main thread";
        // A binding "g1" for the commands that edit one.
        ASSERT_TRUE(call("save_gesture", {{"binding", binding_json("g1", "Left", nullptr)}}));
        // Read after "g1" was saved, so that this preparatory save is not counted. "g1" is saved
        // anew for each row because rows such as "delete_gesture" remove it.
        const size_t saves_before = store.save_count();

        Json answered = answer(change.name, change.arguments);
        // This command answers an object with the stored binding beside the configuration; the
        // other rows answer the configuration itself.
        if (std::string_view(change.name) == "save_gesture")
            answered = answered["config"];

        EXPECT_EQ(answered, config::to_json(current()));
        for (const char* key : {"language", "appearance", "trigger", "bindings", "tools", "inputControl"})
            EXPECT_TRUE(answered.contains(key)) << key;
        // Exactly one write for each command: none would lose the change, and two would mean an
        // intermediate state had been stored.
        EXPECT_EQ(store.save_count(), saves_before + 1);
        EXPECT_EQ(store.saved().back(), current());
    }
    // The row sent "ctrl+shift+n"; the stored form has the canonical capitals.
    EXPECT_EQ(current().tools.scratchpad.shortcut, "Ctrl+Shift+N");
}

TEST_F(PortableCommandsTest, DamagedConfigLockAnswersThePoisonedMessage) {
    // Installed before the lock is damaged, so a missing registry cannot be the reason why the
    // shortcut command fails.
    install_shortcut_registry();
    damage_config_lock();
    auto calls = configuration_changes();
    // Commands that merely read the configuration must give the same message, so two of them join
    // the changing ones.
    calls.push_back({"get_config", Json::object()});
    calls.push_back({"check_gesture_conflict", {{"binding", binding_json("x", "X", nullptr)}}});
    for (const auto& command : calls) {
        SCOPED_TRACE(command.name);
        EXPECT_EQ(error(command.name, command.arguments), "poisoned lock: another task failed inside");
    }
    // Failing on the lock has to come before any side effect: nothing may be written, announced or
    // registered with the facility.
    EXPECT_EQ(store.save_count(), 0u);
    EXPECT_TRUE(events->events().empty());
    EXPECT_TRUE(facility->registered.empty());
}

// Each command reads, changes and saves the configuration. If two of them could interleave between
// reading and writing, one thread's binding or toggle would vanish from the final state.
TEST_F(PortableCommandsTest, ConcurrentCommandsLoseNoUpdate) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop goes on changing it while the threads run; the rest is
        // shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Ids such as "t2-7" are unique across threads, so no thread replaces another's
                // binding.
                const std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
                EXPECT_TRUE(call("save_gesture", {{"binding", binding_json(id, id, nullptr)}}));
                EXPECT_TRUE(call("toggle_gesture", {{"id", id}, {"enabled", false}}));
                // This setting is replaced as a whole, so the last writer wins. It is here to mix
                // another kind of change with the binding edits, not to have its values add up.
                EXPECT_TRUE(call("save_input_control",
                                 {{"inputControl", {{"excludedApplicationPaths", {"/apps/" + id + ".desktop"}}}}}));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    const AppConfig final_config = current();
    // 4 threads times 25 rounds leave 100 bindings, and a disabled one proves that both its save
    // and its toggle survived.
    ASSERT_EQ(final_config.bindings.size(), size_t{kThreads * kPerThread});
    for (const auto& binding : final_config.bindings)
        EXPECT_FALSE(binding.enabled) << binding.id;
    // Three saving commands a round make 3 * 4 * 25 = 300 writes.
    EXPECT_EQ(store.save_count(), size_t{3 * kThreads * kPerThread});
    // The last write must be the final state. Were changes applied in one order and saved in
    // another, storage could end up with an older configuration than memory.
    EXPECT_EQ(store.saved().back(), final_config);
    // The listener's snapshot has to follow the same order, or input would be handled by settings
    // that have since been replaced.
    EXPECT_EQ(*state->input_snapshot(), input::InputSnapshot::from_config(final_config));
}

TEST_F(PortableCommandsTest, RefusalsChangeNothing) {
    // Stores the stroke that the duplicate row of `refusals` repeats under the id "g2".
    ASSERT_TRUE(call("save_gesture", {{"binding", binding_json("g1", "Right",
                                                               {{"rawPoints", stroke_points(0, 0, 200, 0)},
                                                                {"normalizedPoints", Json::array()}})}}));
    // Taken after the preparation and compared once after all rows, so a change made by any one of
    // them is noticed.
    const AppConfig before = current();
    const size_t saves = store.save_count();

    for (const auto& refusal : refusals()) {
        SCOPED_TRACE(refusal.arguments.dump());
        EXPECT_EQ(error(refusal.name, refusal.arguments), refusal.error);
    }
    EXPECT_EQ(current(), before);
    EXPECT_EQ(store.save_count(), saves);

    // Toggling a binding that does not exist answers the configuration without writing it.
    EXPECT_EQ(answer("toggle_gesture", {{"id", "missing"}, {"enabled", false}}), config::to_json(before));
    // An unknown id is not an error for this command, yet as nothing changed the write is skipped
    // and the count stays the same.
    EXPECT_EQ(store.save_count(), saves);
}

// The duplicate check must leave out the binding being edited. Otherwise a gesture could not be
// renamed without redrawing it, since its stroke equals its own stored one.
TEST_F(PortableCommandsTest, ResavingABindingUnderItsOwnIdIsNoDuplicate) {
    const Json symbol = {{"rawPoints", stroke_points(0, 0, 200, 0)}, {"normalizedPoints", Json::array()}};
    ASSERT_TRUE(call("save_gesture", {{"binding", binding_json("g1", "Right", symbol)}}));
    Json saved = answer("save_gesture", {{"binding", binding_json("g1", "Right renamed", symbol)}});
    EXPECT_EQ(saved["binding"]["name"], "Right renamed");
    // Saving under an existing id replaces the binding in place; a second entry would mean it had
    // been appended.
    ASSERT_EQ(current().bindings.size(), 1u);

    // An empty id gets a fresh UUID, which the answer carries.
    saved = answer("save_gesture", {{"binding", binding_json("", "Down", nullptr)}});
    const std::string id = saved["binding"]["id"];
    // The text form of a UUID has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(current().bindings.back().id, id);

    // The same stroke under a different id is a duplicate again, and the answer names the binding
    // it collides with.
    const Json conflict = answer("check_gesture_conflict", {{"binding", binding_json("other", "Same", symbol)}});
    EXPECT_EQ(conflict["level"], "duplicate");
    EXPECT_EQ(conflict["bindingId"], "g1");
}

TEST_F(PortableCommandsTest, CheckGestureConflictWarnsOfAGestureTheStrokeWouldReach) {
    answer("reset_default_bindings");
    // Picked by position, so this depends on the order of the default bindings: the V must stay
    // the third.
    const config::GestureBinding preset_vee = current().bindings.at(2);
    // A sharp V less alike the preset's rounded one than the "similar" level, yet drawn it reaches the preset.
    Json points = Json::array();
    for (const auto& point : testing::polyline_stroke({{100, 100}, {160, 160}, {340, 60}}))
        points.push_back(Json{{"x", point.x}, {"y", point.y}});
    const Json symbol = {{"rawPoints", points}, {"normalizedPoints", Json::array()}};

    const Json conflict = answer("check_gesture_conflict", {{"binding", binding_json("", "My V", symbol)}});
    EXPECT_EQ(conflict["level"], "similar");
    EXPECT_EQ(conflict["bindingId"], preset_vee.id);
    EXPECT_EQ(conflict["bindingName"], preset_vee.name);
    // The level is "similar" although the confidence is below 0.88, which shows that the warning
    // came from the gesture the stroke would reach and not from likeness alone.
    EXPECT_LT(conflict["confidence"].get<double>(), 0.88);
}

// Turns a generated stroke into the point list the commands take. It also serves to compare
// answered raw points with the stroke that was drawn.
Json points_json(const testing::Stroke& stroke) {
    Json points = Json::array();
    for (const auto& point : stroke)
        points.push_back(Json{{"x", point.x}, {"y", point.y}});
    return points;
}

/// A V with a flat bottom: rejected against a sharp V, yet close to it (about 0.74).
testing::Stroke squared_vee() { return testing::polyline_stroke({{100, 100}, {110, 210}, {210, 210}, {220, 100}}); }

// Follows one rejected stroke from the offer to the saved sample: no offer at first, an offer that
// survives refused attempts, then one successful use that consumes it.
TEST_F(PortableCommandsTest, FailedStrokeBecomesASampleOfItsClosestGestureOnce) {
    const testing::Stroke vee = testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}});
    const Json vee_symbol = answer("build_symbol_template", {{"points", points_json(vee)}});
    ASSERT_TRUE(call("save_gesture", {{"binding", binding_json("vee", "Vee", vee_symbol)}}));
    // A gesture with its main template and four extra ones, five samples together, which is as
    // many as a gesture may have. The extra lines lean slightly, ending at x = 10, 20, 30 and 40
    // over a height of 300.
    Json full =
        binding_json("full", "Down", answer("build_symbol_template", {{"points", stroke_points(0, 0, 0, 300)}}));
    full["extraTemplates"] = Json::array();
    for (int i = 1; i <= 4; ++i)
        full["extraTemplates"].push_back(
            answer("build_symbol_template", {{"points", stroke_points(0, 0, 10.0 * i, 300)}}));
    ASSERT_TRUE(call("save_gesture", {{"binding", full}}));

    // Nothing was rejected yet.
    EXPECT_EQ(answer("get_last_failed_stroke"), nullptr);
    // Without a remembered stroke the command fails even though the gesture exists.
    EXPECT_EQ(error("add_failed_stroke_as_sample", {{"id", "vee"}}), "no-failed-stroke");

    // A squared V the recognizer rejects, close to "Vee", as the recognition worker remembers it.
    const testing::Stroke drawn = squared_vee();
    const auto rejected = recognition::recognize_binding(current(), drawn);
    // Checked before the offer is made, since the offer is dereferenced unchecked in the next step
    // and depends on this kind of rejection.
    ASSERT_EQ(rejected.rejected_reason, recognition::REASON_LOW_CONFIDENCE);
    state->last_failed_stroke.remember(*recognition::failed_stroke_offer(rejected, current(), drawn));

    // Renamed after the stroke was remembered, to show that the offer looks the name up when asked
    // and does not keep the old one.
    Json renamed = binding_json("vee", "Vee renamed", vee_symbol);
    ASSERT_TRUE(call("save_gesture", {{"binding", renamed}}));
    const Json offered = answer("get_last_failed_stroke");
    EXPECT_EQ(offered["bindingId"], "vee");
    EXPECT_EQ(offered["bindingName"], "Vee renamed");  // named as the gesture is called now
    EXPECT_EQ(offered["confidence"], rejected.confidence);
    // The sample keeps the points exactly as drawn, so it can be stored like a stroke recorded on
    // the page.
    EXPECT_EQ(offered["template"]["rawPoints"], points_json(drawn));
    EXPECT_EQ(offered["conflict"]["level"], "none");

    // Refusals change nothing and keep the offer.
    const AppConfig before = current();
    const size_t saves = store.save_count();
    EXPECT_EQ(error("add_failed_stroke_as_sample", {{"id", "missing"}}), "gesture-not-found");
    // "full" exists but has no room for another sample, which is a different answer from that for
    // an unknown id.
    EXPECT_EQ(error("add_failed_stroke_as_sample", {{"id", "full"}}), "gesture-samples-full");
    EXPECT_EQ(error("add_failed_stroke_as_sample", Json::object()),
              "command add_failed_stroke_as_sample missing required key id");
    EXPECT_EQ(current(), before);
    EXPECT_EQ(store.save_count(), saves);
    // The whole offer is compared, so a refused attempt may neither drop the stroke nor alter it,
    // and the user can choose another gesture.
    EXPECT_EQ(answer("get_last_failed_stroke"), offered);

    const Json added = answer("add_failed_stroke_as_sample", {{"id", "vee"}});
    // Sample 0 is the main template and extra templates count from 1, so the first added one gets
    // index 1.
    EXPECT_EQ(added["sampleIndex"], 1);
    EXPECT_EQ(added["binding"]["extraTemplates"], Json::array({offered["template"]}));
    EXPECT_EQ(added["config"], config::to_json(current()));
    EXPECT_EQ(store.save_count(), saves + 1);
    // The stroke is used up by the success; adding it twice would store the same sample again.
    EXPECT_EQ(answer("get_last_failed_stroke"), nullptr);
    EXPECT_EQ(error("add_failed_stroke_as_sample", {{"id", "vee"}}), "no-failed-stroke");

    // The saved configuration now recognizes the stroke as "Vee", by the new sample.
    const auto recognized = recognition::recognize_binding(store.saved().back(), drawn);
    ASSERT_TRUE(recognized.matched.has_value());
    EXPECT_EQ(recognized.matched->id, "vee");
    EXPECT_EQ(recognized.top_candidates.at(0).sample_index, 1u);
}

// A sample that brings a gesture too close to another would make the two compete for the same
// stroke. The conflict is worked out against the configuration at the time of asking, not the one
// in force when the stroke was rejected.
TEST_F(PortableCommandsTest, FailedStrokeThatWouldMakeItsGestureReachAnotherIsRefusedWithTheConflict) {
    // Builds the template through the command first, so the stored gesture has the same form as
    // one recorded on the page.
    const auto save_stroke = [&](const char* id, const char* name, const testing::Stroke& stroke) {
        const Json symbol = answer("build_symbol_template", {{"points", points_json(stroke)}});
        return call("save_gesture", {{"binding", binding_json(id, name, symbol)}});
    };
    ASSERT_TRUE(save_stroke("vee", "Vee", testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}})));
    const testing::Stroke drawn = squared_vee();
    // Remembered while "Vee" is the sole gesture, so that the offer is for "Vee"; the rival
    // gestures are saved afterwards.
    state->last_failed_stroke.remember(
        *recognition::failed_stroke_offer(recognition::recognize_binding(current(), drawn), current(), drawn));

    // Gestures recorded after the stroke was rejected, which it comes near: a copy of it, and a shallower one.
    const struct Case {
        const char* what;
        testing::Stroke other;
        const char* level;
        const char* refusal;
    } cases[] = {
        {"the same shape", drawn, "duplicate", "gesture-conflict-duplicate"},
        {"a shallower one", testing::polyline_stroke({{100, 100}, {130, 190}, {190, 190}, {220, 100}}), "similar",
         "gesture-conflict-similar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the id "you", so the second rival replaces the first and the two are
        // never present together.
        ASSERT_TRUE(save_stroke("you", "You", c.other));
        const Json offered = answer("get_last_failed_stroke");
        EXPECT_EQ(offered["conflict"]["level"], c.level);
        EXPECT_EQ(offered["conflict"]["bindingName"], "You");

        const AppConfig before = current();
        const size_t saves = store.save_count();
        // Here "similar" is refused just as "duplicate" is, each with a message of its own.
        EXPECT_EQ(error("add_failed_stroke_as_sample", {{"id", "vee"}}), c.refusal);
        EXPECT_EQ(current(), before);
        EXPECT_EQ(store.save_count(), saves);
        // The offer stays, conflict included, and can succeed once the other gesture has changed.
        EXPECT_EQ(answer("get_last_failed_stroke"), offered);
    }
}

TEST_F(PortableCommandsTest, FailedStrokeOfADeletedOrDismissedOfferIsGone) {
    const testing::Stroke vee = testing::polyline_stroke({{100, 100}, {160, 220}, {220, 100}});
    const Json vee_symbol = answer("build_symbol_template", {{"points", points_json(vee)}});
    ASSERT_TRUE(call("save_gesture", {{"binding", binding_json("vee", "Vee", vee_symbol)}}));
    const testing::Stroke drawn = squared_vee();
    // Kept in a variable because it is remembered twice: once to be dismissed and once to lose its
    // gesture.
    const auto offer =
        recognition::failed_stroke_offer(recognition::recognize_binding(current(), drawn), current(), drawn);
    ASSERT_TRUE(offer.has_value());

    state->last_failed_stroke.remember(*offer);
    EXPECT_EQ(answer("dismiss_failed_stroke"), nullptr);
    EXPECT_EQ(answer("get_last_failed_stroke"), nullptr);

    state->last_failed_stroke.remember(*offer);
    // Deleting the gesture an offer points to must end the offer, as there is nothing left to add
    // the sample to.
    ASSERT_TRUE(call("delete_gesture", {{"id", "vee"}}));
    EXPECT_EQ(answer("get_last_failed_stroke"), nullptr);
    // Looks past the command's answer: the remembered stroke itself is gone, not just left out of
    // the answer.
    EXPECT_EQ(state->last_failed_stroke.current(), std::nullopt);
}

// Checks the answer and the listener's snapshot side by side, since the listener must work with
// the cleaned values and not with those the page sent.
TEST_F(PortableCommandsTest, TriggerChangesReachTheListenerSnapshotNormalized) {
    Json saved = answer("save_trigger", {{"trigger", {{"mouseButton", "middle"}, {"modifiers", {"alt", "shift"}}}}});
    // "alt" is stored under the name "option", and "shift" is dropped from this trigger.
    EXPECT_EQ(saved["trigger"]["modifiers"], Json::array({"option"}));
    const auto snapshot = state->input_snapshot();
    EXPECT_EQ(snapshot->trigger.button, MouseButton::Middle);
    EXPECT_EQ(snapshot->trigger.modifiers, std::vector<config::ModifierKey>{config::ModifierKey::Option});

    // Four entries become two: the blanks around "/b.desktop" are trimmed, which makes it equal to
    // the last entry, the empty one is removed, and the rest is sorted.
    saved =
        answer("save_input_control",
               {{"inputControl", {{"excludedApplicationPaths", {" /b.desktop ", "", "/a.desktop", "/b.desktop"}}}}});
    EXPECT_EQ(saved["inputControl"]["excludedApplicationPaths"], Json::array({"/a.desktop", "/b.desktop"}));
    EXPECT_EQ(state->input_snapshot()->excluded_application_paths,
              (std::vector<std::string>{"/a.desktop", "/b.desktop"}));
}

// The change is applied in memory before it is written, and a failed write does not take it back.
// The follow-up work, announcing the appearance and theming the windows, depends on a successful
// save and must not have been started.
TEST_F(PortableCommandsTest, SaveFailureAnswersTheStorageMessageAndKeepsTheChange) {
    store.fail_with("Could not create config folder /nowhere/Vortixa");
    EXPECT_EQ(error("save_appearance", {{"appearance", "light"}}), "Could not create config folder /nowhere/Vortixa");
    EXPECT_EQ(current().appearance, config::AppearancePreference::Light);
    EXPECT_TRUE(events->events().empty());
    EXPECT_EQ(main_thread->pending(), 0u);
}

TEST_F(PortableCommandsTest, WindowRevealRequestIsTakenOnce) {
    state->window_reveal_requested = true;
    // Answering true also posts the reveal to the main thread, so no window operation is seen
    // until the posted work is run.
    EXPECT_EQ(answer("take_window_reveal_request"), true);
    EXPECT_EQ(main_thread->run_pending(), 1u);
    EXPECT_EQ(windows->operations(), std::vector<std::string>{"reveal main"});

    EXPECT_EQ(answer("take_window_reveal_request"), false);
    // The flag was cleared by the first call, so the second one posts no further reveal.
    EXPECT_EQ(main_thread->run_pending(), 0u);
}

TEST_F(PortableCommandsTest, SettingsRequestAndStartupWarningAreTakenOnce) {
    state->settings_requested = true;
    EXPECT_EQ(answer("take_settings_request"), true);
    EXPECT_EQ(answer("take_settings_request"), false);

    // A new state is needed because the warning is handed over when the state is created.
    start("The configuration file was damaged and restored from the latest backup.");
    EXPECT_EQ(answer("take_startup_warning"),
              "The configuration file was damaged and restored from the latest backup.");
    EXPECT_EQ(answer("take_startup_warning"), nullptr);

    // Throwing while the guard is held damages the warning's own lock. The command then answers
    // null as if there were no warning, so a lost message does not turn into an error on the page.
    start("lost");
    try {
        auto locked = state->startup_warning.lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(answer("take_startup_warning"), nullptr);
}

// A desktop that refuses a shortcut after the registration answered leaves its message for the settings page,
// after any start-up warning, once.
TEST_F(PortableCommandsTest, ALaterShortcutRefusalIsKeptForTheSettingsPage) {
    // Starts with a warning already waiting, so the later message has to be appended on a new line
    // and must not overwrite it.
    start("The configuration file was damaged and restored from the latest backup.");
    commands::report_refused_shortcut(*state, "Could not register shortcut Ctrl+Shift+Space: it was declined");
    EXPECT_EQ(answer("take_startup_warning"),
              "The configuration file was damaged and restored from the latest backup.\n"
              "Could not register shortcut Ctrl+Shift+Space: it was declined");
    EXPECT_EQ(answer("take_startup_warning"), nullptr);
}

TEST_F(PortableCommandsTest, SaveLanguageRelabelsTheTrayThenAnnouncesTheLanguageOnce) {
    // Set so that the tray update can be seen to carry the paused state along with the language;
    // with the default, a forgotten flag would go unnoticed.
    state->paused = true;
    const Json saved = answer("save_language", {{"language", "zh-TW"}});
    EXPECT_EQ(saved["language"], "zh-TW");
    EXPECT_EQ(store.saved().back().language, AppLanguage::ZhTw);
    // No `run_pending` is needed: the test's thread counts as the main thread, so the tray is
    // updated directly before the command answers.
    EXPECT_EQ(tray->updates, (std::vector<std::pair<AppLanguage, bool>>{{AppLanguage::ZhTw, true}}));
    const auto sent = events->events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "language-changed");
    EXPECT_EQ(sent[0].second, "zh-TW");
    EXPECT_EQ(windows->operations(), std::vector<std::string>{"scratchpad title zh-TW"});
}

// Checks the order save, tray, event by stopping the worker halfway: its posted work waits until
// this thread runs it.
TEST_F(PortableCommandsTest, SaveLanguageOffTheMainThreadSavesThereAndRelabelsTheTrayOnTheMainThreadBeforeAnswering) {
    // Carries the worker's result back, so that the assertions on it run on the test's thread.
    std::promise<Result<Json>> answered;
    auto answer_of = answered.get_future();
    std::thread worker([&] { answered.set_value(call("save_language", {{"language", "zh-TW"}})); });
    // The worker posts the tray's part to the main thread (this thread) and waits for it.
    while (main_thread->pending() == 0)
        std::this_thread::yield();
    EXPECT_EQ(store.saved().back().language, AppLanguage::ZhTw) << "saved on the worker, before the tray's part";
    EXPECT_TRUE(tray->updates.empty());
    EXPECT_TRUE(events->events().empty()) << "no event before the tray shows the language";
    // Has to come before `answer_of.get()`: the worker waits for this work and this thread would
    // wait for the worker, so neither would go on.
    EXPECT_EQ(main_thread->run_pending(), 1u);
    const auto answer = answer_of.get();
    worker.join();
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ((*answer)["language"], "zh-TW");
    EXPECT_EQ(tray->updates.size(), 1u);
    ASSERT_EQ(events->events().size(), 1u);
    EXPECT_EQ(windows->operations(), std::vector<std::string>{"scratchpad title zh-TW"});
}

// The save comes before the tray's part, so a missing icon makes the command fail with the
// language already stored. The later steps, the event and the scratchpad's title, are left out.
TEST_F(PortableCommandsTest, SaveLanguageWithoutTrayIconAnswersThatButKeepsTheSavedLanguage) {
    tray->missing = true;
    EXPECT_EQ(error("save_language", {{"language", "zh"}}), "Vortixa tray icon is unavailable");
    EXPECT_EQ(store.saved().back().language, AppLanguage::Zh);
    EXPECT_EQ(current().language, AppLanguage::Zh);
    EXPECT_TRUE(events->events().empty());
    EXPECT_TRUE(windows->operations().empty());
}

TEST_F(PortableCommandsTest, SaveAppearanceThemesTheWindowsOnTheMainThreadAndAnnouncesIt) {
    const Json saved = answer("save_appearance", {{"appearance", "dark"}});
    EXPECT_EQ(saved["appearance"], "dark");
    EXPECT_TRUE(windows->operations().empty());  // not from the calling (worker) thread
    // Unlike the language command, this one does not wait for its window work: it has already
    // answered when the theme is applied here.
    EXPECT_EQ(main_thread->run_pending(), 1u);
    EXPECT_EQ(windows->operations(), std::vector<std::string>{"appearance dark"});
    const auto sent = events->events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::pair<std::string, Json>{"appearance-changed", "dark"}));
}

TEST_F(PortableCommandsTest, GestureEditingFlagAndTemplateBuilding) {
    EXPECT_EQ(answer("set_gesture_editing", {{"active", true}}), nullptr);
    EXPECT_TRUE(state->gesture_editing);
    EXPECT_EQ(answer("set_gesture_editing", {{"active", false}}), nullptr);
    EXPECT_FALSE(state->gesture_editing);

    const Json symbol = answer("build_symbol_template", {{"points", stroke_points(10, 10, 300, 200)}});
    // The raw points are kept as recorded, all 21 of them, while the normalized form is resampled
    // to 64.
    EXPECT_EQ(symbol["rawPoints"].size(), 21u);
    EXPECT_EQ(symbol["normalizedPoints"].size(), 64u);
    // A single point has no shape to match. That is answered with null and not with an error,
    // unlike the malformed point below, which lacks its y.
    EXPECT_EQ(answer("build_symbol_template", {{"points", Json::array({{{"x", 1.0}, {"y", 2.0}}})}}), nullptr);
    // `rfind` with position 0 finds the text only at the start, so this tests for a prefix and
    // leaves the detail after it open.
    EXPECT_EQ(error("build_symbol_template", {{"points", Json::array({{{"x", 1.0}}})}})
                  .rfind("invalid args `points` for command `build_symbol_template`: ", 0),
              0u);
}

// The draft is tried in place of the stored binding with the same id, or as an additional one if
// its id is empty, and the stored configuration stays untouched.
TEST_F(PortableCommandsTest, TestGestureRecognizesAsIfTheDraftWereSaved) {
    const Json right = answer("build_symbol_template", {{"points", stroke_points(0, 0, 300, 0)}});
    // The stored form is kept because it carries the generated id, which the redrawn draft below
    // must share.
    const Json stored = answer("save_gesture", {{"binding", binding_json("", "Right", right)}})["binding"];
    const AppConfig before = current();

    // A switched-off new draft whose extra sample is the diagonal: that sample matches, under the draft's empty id.
    Json draft =
        binding_json("", "Diagonal", answer("build_symbol_template", {{"points", stroke_points(0, 0, 0, 300)}}));
    draft["extraTemplates"] =
        Json::array({answer("build_symbol_template", {{"points", stroke_points(0, 0, 200, 200)}})});
    // Trying a gesture has to work before it is switched on, so this must not keep the draft from
    // matching.
    draft["enabled"] = false;
    const Json matched = answer("test_gesture", {{"binding", draft}, {"points", stroke_points(50, 50, 250, 250)}});
    // An empty string is the draft's own id and means a match; no match is answered with null, as
    // below.
    EXPECT_EQ(matched["matchedBindingId"], "");
    EXPECT_EQ(matched["matchedSampleIndex"], 1);
    EXPECT_EQ(matched["topCandidates"][0]["sampleIndex"], 1);
    EXPECT_EQ(matched["rejectedReason"], nullptr);

    // The stored binding redrawn as a vertical stroke no longer answers a horizontal one.
    Json redrawn = stored;
    // Only the template changes and the id stays. Were the draft added beside the stored binding,
    // the old horizontal stroke would still match.
    redrawn["template"] = answer("build_symbol_template", {{"points", stroke_points(0, 0, 0, 300)}});
    const Json rejected = answer("test_gesture", {{"binding", redrawn}, {"points", stroke_points(0, 0, 300, 0)}});
    EXPECT_EQ(rejected["matchedBindingId"], nullptr);
    EXPECT_EQ(rejected["matchedSampleIndex"], nullptr);
    EXPECT_EQ(rejected["rejectedReason"], "low-confidence");

    // A draft limited to some applications is tried over them: it matches, where over an unknown application it
    // would be no candidate.
    Json limited = draft;
    limited["onlyInApplications"] = Json::array({"/x/firefox.desktop"});
    const Json over_its_application =
        answer("test_gesture", {{"binding", limited}, {"points", stroke_points(50, 50, 250, 250)}});
    EXPECT_EQ(over_its_application["matchedBindingId"], "");

    EXPECT_EQ(current(), before);  // trying changes nothing
    EXPECT_EQ(error("test_gesture", {{"binding", draft}}), "command test_gesture missing required key points");
}

// Without an installed registry the command fails before it touches the configuration, so the
// shortcut stays unset in memory.
TEST_F(PortableCommandsTest, ScratchpadShortcutNeedsTheRegistryFromSetup) {
    EXPECT_EQ(error("save_scratchpad_shortcut", {{"shortcut", "cmd+k"}}), "Global shortcut service is unavailable");
    EXPECT_EQ(current().tools.scratchpad.shortcut, std::nullopt);
}

TEST_F(PortableCommandsTest, ScratchpadShortcutIsRegisteredOnceAndSavedCanonical) {
    install_shortcut_registry();
    // Blanks, case and order of the modifiers are normalized: "shift + cmd + k" is stored as
    // "Cmd+Shift+K".
    EXPECT_EQ(answer("save_scratchpad_shortcut", {{"shortcut", "shift + cmd + k"}})["tools"]["scratchpad"]["shortcut"],
              "Cmd+Shift+K");
    // Saving the shortcut already in force must not go to the facility again, which would refuse
    // it as registered. The call list therefore still has one entry.
    EXPECT_TRUE(call("save_scratchpad_shortcut", {{"shortcut", "Cmd+Shift+K"}}));
    EXPECT_EQ(facility->calls, std::vector<std::string>{"register Cmd+Shift+K"});

    EXPECT_EQ(error("save_scratchpad_shortcut", {{"shortcut", "Cmd+F1"}}), "Shortcut contains an unsupported key");
    // An invalid shortcut leaves the previous one in place.
    EXPECT_EQ(current().tools.scratchpad.shortcut, "Cmd+Shift+K");

    // Null clears the shortcut, which also has to give it back to the facility.
    EXPECT_EQ(answer("save_scratchpad_shortcut", {{"shortcut", nullptr}})["tools"]["scratchpad"]["shortcut"], nullptr);
    EXPECT_TRUE(facility->registered.empty());
    EXPECT_EQ(store.saved().back().tools.scratchpad.shortcut, std::nullopt);
}

TEST_F(PortableCommandsTest, ScratchpadShortcutSaveFailureRestoresThePreviousRegistration) {
    install_shortcut_registry();
    ASSERT_TRUE(call("save_scratchpad_shortcut", {{"shortcut", "Ctrl+Space"}}));
    // Set after the first save, so that "Ctrl+Space" is registered and stored before writing
    // starts to fail.
    store.fail_with("Could not back up config file at /cfg/config.json");

    EXPECT_EQ(error("save_scratchpad_shortcut", {{"shortcut", "Ctrl+J"}}),
              "Could not back up config file at /cfg/config.json");
    // The new shortcut is released and the old one registered again, so the facility matches what
    // is in storage, although memory has already moved on.
    EXPECT_EQ(facility->registered, std::set<std::string>{"Ctrl+Space"});
    EXPECT_EQ(current().tools.scratchpad.shortcut, "Ctrl+J");  // memory keeps the change, as every save command
}

TEST_F(PortableCommandsTest, StartupRegistrationReportsARefusedShortcutAndKeepsTheRegistry) {
    // Put into the configuration directly, without the command, to stand for a shortcut saved in
    // an earlier run.
    ASSERT_TRUE(state->change_config([](AppConfig& config) -> Result<ConfigChange> {
        config.tools.scratchpad.shortcut = "Ctrl+Q";
        return ConfigChange::Changed;
    }));
    // Must be set before the registry is installed, because installing is what registers the
    // configured shortcut.
    facility->refuse_register = {"Ctrl+Q"};
    ::testing::internal::CaptureStderr();
    install_shortcut_registry();
    // The refusal is reported on the error output and does not stop the start.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Vortixa could not register scratchpad shortcut: facility refused to register Ctrl+Q\n");

    // The registry is in place, so the page can pick another shortcut.
    EXPECT_TRUE(call("save_scratchpad_shortcut", {{"shortcut", "Ctrl+W"}}));
    EXPECT_EQ(facility->registered, std::set<std::string>{"Ctrl+W"});
}

// A facility that waits for the compositor (the keyboards' chord reads its keymap) registers on the ordered work's
// thread, never on the main thread; one of the GUI toolkit's registers there at once.
TEST_F(PortableCommandsTest, StartupRegistrationRunsOnTheThreadItsFacilityNeeds) {
    for (const bool needs_main_thread : {false, true}) {
        SCOPED_TRACE(needs_main_thread ? "main thread" : "any thread");
        // Set again for each pass, since the end of the first one leaves "Ctrl+W" in the
        // configuration.
        ASSERT_TRUE(state->change_config([](AppConfig& config) -> Result<ConfigChange> {
            config.tools.scratchpad.shortcut = "Ctrl+Q";
            return ConfigChange::Changed;
        }));
        // Fresh for each pass and separate from `facility`, so the calls and thread ids of one
        // pass do not show up in the other.
        auto calls = std::make_shared<testing::FakeShortcutRegistrar::State>();
        calls->needs_main_thread = needs_main_thread;
        // Collects the jobs without running them, which lets the test see that nothing was
        // registered yet and choose the thread that does it.
        std::vector<std::function<void()>> ordered;
        start_tool_shortcut_registry(state, main_thread, std::make_unique<testing::FakeShortcutRegistrar>(calls),
                                     [&](std::function<void()> job) { ordered.push_back(std::move(job)); });
        std::thread::id async_thread;
        if (!needs_main_thread) {
            EXPECT_TRUE(calls->calls.empty()) << "registered on the main thread";
            ASSERT_EQ(ordered.size(), 1u);
            std::thread async([&] { ordered.front()(); });
            // Read before `join`, after which the thread object no longer has the id of the thread
            // that ran.
            async_thread = async.get_id();
            async.join();
        } else {
            // A facility bound to the main thread is served at once, so no job may be queued for
            // it.
            EXPECT_TRUE(ordered.empty());
        }
        EXPECT_EQ(calls->calls, std::vector<std::string>{"register Ctrl+Q"});
        ASSERT_EQ(calls->call_threads.size(), 1u);
        EXPECT_EQ(calls->call_threads.front(), needs_main_thread ? std::this_thread::get_id() : async_thread);
        // Installed either way: the page's next change reaches it.
        EXPECT_TRUE(call("save_scratchpad_shortcut", {{"shortcut", "Ctrl+W"}}));
        // The configured "Ctrl+Q" has been released, so just the new shortcut remains.
        EXPECT_EQ(calls->registered, std::set<std::string>{"Ctrl+W"});
    }
}

}  // namespace
}  // namespace vortixa::commands
