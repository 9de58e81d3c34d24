// The production recognizer against the direct transcription of the matching definition, on many generated
// strokes: same verdict, reason, candidate order, and confidences within 1e-9.
#include "recognition/recognizer.h"

#include "support/reference_recognizer.h"
#include "support/sanitizer_build.h"
#include "support/stroke_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>

namespace vortixa::recognition {
namespace {

using gesture::GesturePoint;
using gesture::SymbolTemplate;

using testing::Stroke;

#ifdef VORTIXA_UNDER_ASAN
// The other tests derive their loop lengths from this number: 1'000 gives 10 rounds with the large
// configuration and 50 with limited applications, against 100 and 500 for 10'000.
constexpr int kStrokeCount =
    1'000;  // the oracle is slow in the unoptimized sanitizer build; the normal build runs them all
#else
constexpr int kStrokeCount = 10'000;
#endif

// Builds the bindings from which the tests draw both configurations and strokes. Some shapes are
// close or opposite on purpose: lines drawn both ways, two almost equal Vs and circles in both
// directions, so that ambiguous and reversed verdicts can occur.
std::vector<config::GestureBinding> shape_pool() {
    using testing::arc_stroke;
    using testing::binding_for;
    using testing::polyline_stroke;
    const std::vector<Stroke> shapes{
        polyline_stroke({{400, 300}, {100, 300}}),
        polyline_stroke({{100, 300}, {400, 300}}),
        polyline_stroke({{300, 400}, {300, 100}}),
        polyline_stroke({{100, 100}, {160, 220}, {220, 100}}),
        polyline_stroke({{100, 100}, {150, 230}, {220, 110}}),  // nearly the same V
        polyline_stroke({{100, 220}, {160, 100}, {220, 220}}),
        polyline_stroke({{100, 100}, {100, 250}, {200, 250}}),
        polyline_stroke({{100, 100}, {250, 100}, {100, 250}, {250, 250}}),
        polyline_stroke({{100, 200}, {140, 120}, {180, 200}, {220, 120}, {260, 200}}),
        polyline_stroke({{400, 300}, {250, 360}, {100, 300}}),
        arc_stroke({300, 300}, 100, 100, 0, 350),
        arc_stroke({300, 300}, 100, 100, 0, -350),
        arc_stroke({300, 300}, 120, 80, 180, 180),
    };
    std::vector<config::GestureBinding> pool;
    // The id is formed from the pool's size before the push, so it equals the index: the first
    // shape is shape-0 and the thirteenth shape-12.
    for (const auto& s : shapes)
        pool.push_back(binding_for("shape-" + std::to_string(pool.size()), s));
    return pool;
}

// Asserts that two results agree. A failed ASSERT leaves only this function, which is why the
// callers wrap it in ASSERT_NO_FATAL_FAILURE: without that the loop would go on and report later
// strokes too.
void expect_same(const SymbolMatchResult& actual, const SymbolMatchResult& expected) {
    // Reasons, ids and order must be identical; only computed scores get a tolerance, because the
    // two implementations may round differently.
    ASSERT_EQ(actual.rejected_reason, expected.rejected_reason);
    ASSERT_EQ(actual.matched.has_value(), expected.matched.has_value());
    if (actual.matched) {
        ASSERT_EQ(actual.matched->id, expected.matched->id);
    }
    // The sizes are asserted first, since the loop indexes both lists with the same counter.
    ASSERT_EQ(actual.top_candidates.size(), expected.top_candidates.size());
    for (std::size_t i = 0; i < actual.top_candidates.size(); ++i) {
        ASSERT_EQ(actual.top_candidates[i].binding_id, expected.top_candidates[i].binding_id) << i;
        ASSERT_NEAR(actual.top_candidates[i].confidence, expected.top_candidates[i].confidence, 1e-9) << i;
    }
    ASSERT_NEAR(actual.confidence, expected.confidence, 1e-9);
    // Presence is compared before the value, so neither optional is dereferenced while empty.
    ASSERT_EQ(actual.score.has_value(), expected.score.has_value());
    if (actual.score) {
        ASSERT_NEAR(*actual.score, *expected.score, 1e-9);
    }
    // NaN is unequal even to itself, so a NaN threshold, which the first test uses on purpose,
    // needs its own branch. Otherwise the threshold has to be carried through exactly, without
    // tolerance.
    ASSERT_TRUE(actual.match_threshold == expected.match_threshold ||
                (std::isnan(actual.match_threshold) && std::isnan(expected.match_threshold)));
}

// Each round draws a stroke, builds a small configuration that is sometimes damaged, and compares
// both recognizers on it. The verdicts are counted so that the test cannot pass by comparing only
// trivial rejections.
TEST(RecognizerEquivalence, AgreesWithTheDirectDefinitionOnGeneratedStrokes) {
    const auto pool = shape_pool();
    // The fixed seed makes a failing round repeatable. All choices come from this one generator,
    // so adding, removing or moving a draw changes every later stroke and can alter which verdicts
    // occur. The standard fixes the engine's output but not that of the distributions, so another
    // standard library may produce other strokes.
    std::mt19937_64 random(20240611);
    // Returns an index from 0 to n - 1. n must not be 0, because n - 1 would wrap around to the
    // largest size_t.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // NaN stands among the ordinary thresholds so that both sides must also agree on a threshold
    // that no comparison can satisfy.
    const double thresholds[] = {0.75, 0.65, 0.85, 0.5, 0.95, std::nan("")};
    std::map<std::string, int> verdicts;

    for (int i = 0; i < kStrokeCount; ++i) {
        // Half the strokes are drawn after a bound shape (resized, jittered, sometimes backwards), so that
        // acceptance, ambiguity and reversal all occur; the rest come from every stroke family.
        Stroke stroke;
        // Stays empty for strokes from the random families, which have no bound shape to put into
        // the configuration later.
        std::optional<std::size_t> source;
        if (i % 2 == 0) {
            source = pick(pool.size());
            // Copies the points, so scaling and jittering below leave the shared pool unchanged
            // for later rounds.
            stroke = pool[*source].symbol_template->raw_points;
            const double scale = std::uniform_real_distribution<double>(0.3, 3.0)(random);
            for (auto& p : stroke)
                p = {p.x * scale, p.y * scale};
            stroke =
                testing::jittered(std::move(stroke), std::uniform_real_distribution<double>(0.0, 8.0)(random), random);
            // One in four of these strokes is drawn backwards, which gives the reversal check
            // something to catch.
            if (pick(4) == 0)
                stroke = testing::reversed(std::move(stroke));
        } else {
            stroke = testing::random_stroke(random);
        }

        config::AppConfig config;
        config.trigger.match_threshold = thresholds[pick(std::size(thresholds))];
        // The oracle's cost grows with the number of bindings, so most configurations hold one.
        const std::size_t binding_count = pick(4) == 0 ? 2 + pick(3) : 1;
        for (std::size_t b = 0; b < binding_count; ++b)
            config.bindings.push_back(pool[pick(pool.size())]);
        // With random picks alone the stroke's own shape would often be missing from the
        // configuration. Half of the larger configurations that follow a bound shape therefore get
        // it at a random position.
        if (source && binding_count > 1 && pick(2) == 0)
            config.bindings[pick(binding_count)] = pool[*source];
        // Three draws in twelve damage the first binding: disabled, a single raw point, or no
        // template at all. This comes after the source shape is placed, so the damaged binding may
        // be the very one the stroke was drawn after.
        switch (pick(12)) {
        case 0: config.bindings.front().enabled = false; break;
        case 1: config.bindings.front().symbol_template->raw_points.resize(1); break;  // stored form only
        case 2: config.bindings.front().symbol_template.reset(); break;
        default: break;
        }

        // Adds the round number to any failure message, which together with the fixed seed
        // identifies the stroke.
        SCOPED_TRACE(i);
        const auto expected = reference::recognize_binding(config, stroke);
        ASSERT_NO_FATAL_FAILURE(expect_same(recognize_binding(config, stroke), expected));
        // Counting the expected verdict is enough, because a round reaches this line only when
        // both recognizers gave the same one.
        ++verdicts[expected.rejected_reason.value_or("accepted")];
    }
    // Guards the generator and not the recognizer: if a change to the draws stopped producing one
    // of these outcomes, the comparison would silently cover less.
    for (const char* verdict : {"accepted", REASON_STROKE_TOO_SHORT, REASON_NO_CANDIDATES, REASON_LOW_CONFIDENCE,
                                REASON_AMBIGUOUS, REASON_REVERSED}) {
        EXPECT_GT(verdicts[verdict], 0) << verdict << " never occurred";
    }
    // Printed for whoever tunes the generator, as it shows how the rounds are spread over the
    // verdicts. The lookups above insert missing keys, so a verdict that never occurred is listed
    // with 0.
    for (const auto& [verdict, count] : verdicts)
        std::cout << verdict << ": " << count << "\n";
}

TEST(RecognizerEquivalence, AgreesOnLargeConfigurationsWithTiedTemplates) {
    // Many candidates exercise the ranking shortcuts; repeated templates tie exactly and must keep binding order.
    auto pool = shape_pool();
    std::vector<config::GestureBinding> bindings;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        bindings.push_back(pool[i]);
        // Indices 1, 5 and 9 get a twin, inserted at positions 0, 2 and 4. Each twin thus stands
        // before its original, so ranking ties by pool order or by id would give a different list
        // than ranking by binding order.
        if (i % 4 == 1) {
            auto twin = pool[i];
            twin.id += "-twin";
            bindings.insert(bindings.begin() + static_cast<std::ptrdiff_t>(i / 2), twin);
        }
    }
    config::AppConfig config;
    config.bindings = bindings;
    std::mt19937_64 random(77);
    for (int i = 0; i < kStrokeCount / 100; ++i) {
        // A third of the strokes are random; the others follow the pool in turn with light jitter,
        // so many candidates are scored against a stroke that has a clear owner.
        Stroke stroke =
            i % 3 == 0 ? testing::random_stroke(random)
                       : testing::jittered(pool[static_cast<std::size_t>(i) % pool.size()].symbol_template->raw_points,
                                           3.0, random);
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(
            expect_same(recognize_binding(config, stroke), reference::recognize_binding(config, stroke)));
    }
}

TEST(RecognizerEquivalence, AgreesOnBindingsWithSeveralSamples) {
    // Each binding carries up to four more samples of its shape (redrawn, or another shape altogether), some of
    // them unusable, so that the pruning across samples, the sample tie-break and the reversal guard over samples
    // are all compared with scoring every sample in full.
    const auto pool = shape_pool();
    std::mt19937_64 random(515);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // Makes a resized and jittered copy. It serves both for extra samples and for the strokes to
    // recognize, so a stroke can lie closer to an extra sample than to the binding's first
    // template.
    const auto redrawn = [&](const Stroke& stroke) {
        const double scale = std::uniform_real_distribution<double>(0.5, 2.0)(random);
        Stroke copy = stroke;
        for (auto& p : copy)
            p = {p.x * scale, p.y * scale};
        return testing::jittered(std::move(copy), std::uniform_real_distribution<double>(0.0, 10.0)(random), random);
    };
    std::map<std::string, int> verdicts;
    // Counts the wins per sample index, to show that samples other than the first template decide
    // some of the matches.
    std::map<std::size_t, int> winning_samples;
    // The same 500 cases in every build: fewer do not reliably reach a reversed stroke that wins.
    for (int i = 0; i < 500; ++i) {
        config::AppConfig config;
        const std::size_t binding_count = 1 + pick(4);
        for (std::size_t b = 0; b < binding_count; ++b) {
            auto binding = pool[pick(pool.size())];
            // The same shape can be picked more than once, so its position is appended, as in
            // shape-3-0 and shape-3-2. With equal ids expect_same could not tell such bindings
            // apart.
            binding.id += "-" + std::to_string(b);
            // Refers into the binding still being built; it must not be used after the binding is
            // moved into the configuration.
            const auto& raw = binding.symbol_template->raw_points;
            // Draws zero to five extra samples. The draw happens once, in the loop's initializer,
            // and k only counts down.
            for (std::size_t k = pick(6); k > 0; --k) {
                switch (pick(6)) {
                case 0: binding.extra_templates.push_back(*pool[pick(pool.size())].symbol_template); break;
                case 1: binding.extra_templates.push_back(SymbolTemplate{{{0, 0}, {1, 1}}, {}}); break;
                case 2: binding.extra_templates.push_back(*binding.symbol_template); break;  // an exact tie
                default: binding.extra_templates.push_back(SymbolTemplate{redrawn(raw), {}}); break;
                }
            }
            config.bindings.push_back(std::move(binding));
        }
        // Taken once all bindings are in place, since a further push_back could reallocate the
        // vector and leave the reference dangling.
        const auto& source = config.bindings[pick(binding_count)];
        Stroke stroke = i % 5 == 4 ? testing::random_stroke(random) : redrawn(source.symbol_template->raw_points);
        if (pick(5) == 0)
            stroke = testing::reversed(std::move(stroke));

        SCOPED_TRACE(i);
        const auto expected = reference::recognize_binding(config, stroke);
        const auto actual = recognize_binding(config, stroke);
        ASSERT_NO_FATAL_FAILURE(expect_same(actual, expected));
        // expect_same does not look at sample indices, so they are compared here. It has already
        // established that both lists have the same length.
        for (std::size_t c = 0; c < actual.top_candidates.size(); ++c)
            ASSERT_EQ(actual.top_candidates[c].sample_index, expected.top_candidates[c].sample_index) << c;
        ++verdicts[expected.rejected_reason.value_or("accepted")];
        if (actual.matched)
            ++winning_samples[actual.top_candidates.front().sample_index];
    }
    for (const char* verdict : {"accepted", REASON_AMBIGUOUS, REASON_REVERSED})
        EXPECT_GT(verdicts[verdict], 0) << verdict << " never occurred";
    // Asks for at least three different winning indices, so the extra samples must really have won
    // and not just been present.
    EXPECT_GT(winning_samples.size(), 2u) << "the template nearly always won";
}

TEST(RecognizerEquivalence, OverAnApplicationAgreesWithTheDefinitionOverTheBindingsThatApplyThere) {
    // Some bindings are limited to some applications. Over an application the recognizer must give exactly the
    // definition's verdict for a configuration holding only the bindings that apply there, whatever the others
    // would have scored (they can neither win nor make a winner ambiguous). One prepared matcher serves every
    // application, as the worker's does.
    const auto pool = shape_pool();
    // The names for the limits. Each binding draws zero to two of them, possibly the same one
    // twice, and none means that it applies everywhere.
    const std::vector<std::string> names{"firefox.desktop", "xterm.desktop", "gimp.desktop"};
    // Covers an unknown application, exact names, a name differing only in case, and an
    // application that no binding lists.
    const std::optional<std::string> applications[] = {std::nullopt, "firefox.desktop", "XTERM.desktop", "gimp.desktop",
                                                       "other.desktop"};
    std::mt19937_64 random(2027);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative values, which a plain char may hold.
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::map<std::string, int> verdicts;
    int filtered_out = 0;
    for (int i = 0; i < kStrokeCount / 20; ++i) {
        config::AppConfig config;
        const std::size_t binding_count = 2 + pick(4);
        for (std::size_t b = 0; b < binding_count; ++b) {
            auto binding = pool[pick(pool.size())];
            binding.id += "-" + std::to_string(b);
            for (std::size_t k = pick(3); k > 0; --k)
                binding.only_in_applications.push_back(names[pick(names.size())]);
            config.bindings.push_back(std::move(binding));
        }
        // There are at least two bindings here, so front and back are different ones.
        if (pick(3) == 0)  // the same shape twice, one of them limited: ambiguous only where both apply
            config.bindings.back().symbol_template = config.bindings.front().symbol_template;
        const auto& source = config.bindings[pick(binding_count)];
        Stroke stroke = i % 5 == 4 ? testing::random_stroke(random)
                                   : testing::jittered(source.symbol_template->raw_points, 4.0, random);
        if (pick(6) == 0)
            stroke = testing::reversed(std::move(stroke));
        // Built once per configuration, outside the application loop, so anything one application
        // left behind in the matcher would show up as a wrong answer for the next.
        const BindingMatcher matcher(config);
        for (const auto& application : applications) {
            // The reference recognizer is called without an application, so the filtering has to
            // be done on a copy before the call. The recognizer under test receives the full
            // configuration.
            config::AppConfig applying = config;
            // Returning true removes the binding. One without limits stays everywhere; a limited
            // one stays only where a listed name matches regardless of case, so over an unknown
            // application all limited ones go. For example, "XTERM.desktop" keeps a binding
            // limited to "xterm.desktop".
            std::erase_if(applying.bindings, [&](const config::GestureBinding& binding) {
                if (binding.only_in_applications.empty())
                    return false;
                for (const auto& name : binding.only_in_applications)
                    if (application && lower(name) == lower(*application))
                        return false;
                return true;
            });
            // Summed over all applications and checked at the end: were nothing ever filtered out,
            // the comparison would say nothing about limits.
            filtered_out += static_cast<int>(config.bindings.size() - applying.bindings.size());
            SCOPED_TRACE(std::to_string(i) + " over " + application.value_or("(unknown)"));
            const auto expected = reference::recognize_binding(applying, stroke);
            ASSERT_NO_FATAL_FAILURE(expect_same(matcher.recognize(stroke, application), expected));
            // The free function has to give the same answer as the reused matcher, so both ways of
            // asking are held to one expectation.
            ASSERT_NO_FATAL_FAILURE(expect_same(recognize_binding(config, stroke, application), expected));
            ++verdicts[expected.rejected_reason.value_or("accepted")];
        }
    }
    EXPECT_GT(filtered_out, 0);
    for (const char* verdict : {"accepted", REASON_NO_CANDIDATES, REASON_LOW_CONFIDENCE, REASON_AMBIGUOUS})
        EXPECT_GT(verdicts[verdict], 0) << verdict << " never occurred";
}

}  // namespace
}  // namespace vortixa::recognition
