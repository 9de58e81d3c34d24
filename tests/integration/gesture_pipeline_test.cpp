// The gesture pipeline for real: the vortixa program under Xvfb and openbox, strokes drawn with XTest, and what
// happened read back from marker files, the test client, recognition.jsonl, debug.log, standard output (page
// events) and standard error.
#include "harness/environment.h"
#include "harness/run_until.h"
#include "harness/strokes.h"
#include "harness/test_client.h"
#include "harness/vortixa_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include "actions/action_json.h"
#include "config/config_json.h"
#include "config/default_presets.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;
using config::ModifierKey;
namespace fs = std::filesystem;

// The bit positions are those of the modifier state in X core events. The tests AND a state with
// these masks before comparing, because the same field also carries the lock keys and held
// buttons, which would otherwise break an equality check.
constexpr unsigned kShiftMask = 1u << 0;
constexpr unsigned kControlMask = 1u << 2;
constexpr unsigned kMod1Mask = 1u << 3;  // Alt

// Counts lines, not occurrences: a line holding the text twice adds one. The match is a plain
// substring, so a shorter text counts more: "capture phase: end" takes in the lines that "capture
// phase: end, points=0" matches, and others with another point count.
size_t count_containing(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const auto& line) { return line.find(text) != std::string::npos; }));
}

// Keeps the order of the events and drops modifier presses by the beginning of their keysym, so
// that Control_L and Control_R both go. For Ctrl+T the result is thus one entry, the T, and the
// Control that went with it is read from that entry's state.
std::vector<ClientEvent> keys_of(const std::vector<ClientEvent>& events) {
    std::vector<ClientEvent> keys;
    for (const auto& event : events) {
        const bool modifier = event.keysym.find("Control") == 0 || event.keysym.find("Alt") == 0 ||
                              event.keysym.find("Shift") == 0 || event.keysym.find("Super") == 0 ||
                              event.keysym.find("Meta") == 0;
        if (event.kind == "key" && !modifier)
            keys.push_back(event);
    }
    return keys;
}

// Takes its values by copy, so the sort leaves the caller's order alone. The list must not be
// empty. An odd count gives the true middle: index 7 of the 15 stroke latencies, index 4 of the 9
// shell starts; an even count would give the upper of the two middle values.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Leaves out key events, which reach the client too when a test holds a modifier for its trigger.
// A plain click is two entries here, a press and then its release, and so is a whole drag, which
// is why the tests also compare positions.
std::vector<ClientEvent> clicks_of(const std::vector<ClientEvent>& events) {
    std::vector<ClientEvent> clicks;
    for (const auto& event : events)
        if (event.kind == "press" || event.kind == "release")
            clicks.push_back(event);
    return clicks;
}

// The X server is shared by the suite, while the home directory, configuration, client and program
// belong to one test. A test changes m_config first and then calls start(), which writes it out;
// changes made after that do not reach the running program. What happened is then read back by
// polling marker files, logs and page events.
class GesturePipelineTest : public ::testing::Test {
protected:
    // One server serves the tests of this suite in turn, so keys, buttons and focus left behind by
    // one test would be met by the next.
    static void SetUpTestSuite() { s_session = std::make_unique<XSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    void SetUp() override {
        // Each binding's action becomes a shell command that adds one line, a wall-clock time in
        // nanoseconds, to that binding's own marker file. The number of lines is then the number
        // of runs. The tests rely on the default order of the bindings: 0 is Back, 1 is Forward, 2
        // is the V.
        m_config = config::default_app_config(config::AppLanguage::En);
        for (size_t i = 0; i < m_config.bindings.size(); ++i)
            m_config.bindings[i].action = {actions::ActionType::RunShellCommand, marker_command(marker(i))};
    }

    void TearDown() override {
        // The pointer is empty when a test ended before it launched the program. The program is
        // stopped while the client and the X server are still there, so its shutdown is checked in
        // a working session.
        if (m_vortixa)
            expect_clean_stop(*m_vortixa);
        m_vortixa.reset();
        m_client.reset();
    }

    // The number is only part of a file name and need not belong to a binding: some tests use 3 to
    // 6 for overrides and imported actions, which keeps their runs apart from those of the
    // bindings' own actions.
    fs::path marker(size_t binding) const { return m_home.home() / ("marker-" + std::to_string(binding)); }
    // A marker that was not written yet has to read as no lines, since the tests compare its size
    // with 0 before the action has run.
    std::vector<std::string> marker_lines(size_t binding) const { return read_lines(marker(binding)); }

    /// Writes the configuration, starts vortixa and the test client, and waits until trigger presses are answered
    /// (the probe clicks land on the client and are forgotten).
    void start(const std::vector<std::string>& probe_modifiers = {}, VortixaProcess::Options options = {},
               int probe_button = 3, bool write_configuration = true) {
        // Passing false keeps the config.json already in the home, as after an import by the
        // command line tool. Writing m_config then would replace what the test wants the program
        // to load.
        if (write_configuration) {
            auto text = config::write_app_config_text(m_config);
            ASSERT_TRUE(text.has_value());
            write_config(m_home, *text);
        }
        // A login launch: the settings window stays hidden and cannot take the focus from the test client.
        options.arguments.push_back("--autostart");
        // The configuration is on disk by now and the program is given the home that holds it. The
        // client's window must exist before the wait below, because the probe clicks are expected
        // to land on it.
        m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home, options);
        m_client = std::make_unique<TestClient>(*s_session);
        m_x = std::make_unique<XConnection>(s_session->display());
        // The probe uses the trigger the test configured, for example button 8 with Super_L held,
        // so the wait is for the very presses the strokes depend on. A stroke drawn before that
        // would go straight to the client and the test would fail for no reason of its own.
        ASSERT_TRUE(wait_until_listening(*m_vortixa, *m_x, *m_client, {150, 450}, probe_button, probe_modifiers))
            << "every probe click reaches the client\n"
            << m_vortixa->standard_error() << m_client->describe();
        m_client->clear();
    }

    // Counts over the whole log of the running program, not since the last call. Tests therefore
    // either expect a running total or take a count beforehand and compare with it.
    size_t debug_count(const std::string& text) const { return count_containing(m_vortixa->debug_messages(), text); }

    /// Whether a trail point the overlay was sent lies at `point` (the session's one screen starts at 0, 0).
    bool trail_reached(Point point) const {
        // Searches the progress events of all strokes so far, so the point asked for must be one
        // that no earlier stroke passed. A missing coordinate reads as -1, which no point on the
        // screen has, and an event without points is skipped as an empty list.
        for (const auto& event : m_vortixa->events("gesture-progress"))
            for (const auto& at : event.value("points", nlohmann::json::array()))
                if (at.value("x", -1.0) == point.x && at.value("y", -1.0) == point.y)
                    return true;
        return false;
    }

    static std::unique_ptr<XSession> s_session;
    // Declared before the client and the program, so it is destroyed after them: members go in
    // reverse order, and the program's home must outlive the program.
    TempHome m_home;
    config::AppConfig m_config;
    std::unique_ptr<TestClient> m_client;
    std::unique_ptr<VortixaProcess> m_vortixa;
    std::unique_ptr<XConnection> m_x;
};

std::unique_ptr<XSession> GesturePipelineTest::s_session;

TEST_F(GesturePipelineTest, EachPresetShapeRunsItsActionOnceAndIsTraced) {
    // Three shapes in five rounds make 15 strokes. Waiting for a stroke's marker before drawing
    // the next one keeps the order fixed, and the checks after the loop build on that order.
    start();
    const config::Preset presets[] = {config::Preset::Back, config::Preset::Forward, config::Preset::VGesture};
    constexpr int kRounds = 5;
    std::vector<double> latencies_ms;
    for (int round = 1; round <= kRounds; ++round) {
        for (size_t i = 0; i < std::size(presets); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", binding " + m_config.bindings[i].name);
            const long long released = m_x->draw(3, preset_stroke(presets[i]));
            ASSERT_TRUE(run_until([&] { return marker_lines(i).size() == size_t(round); }, 5s))
                << "debug.log:\n"
                << read_file(m_home.vortixa_dir() / "debug.log") << m_vortixa->standard_error();
            // Bindings up to the current one have run in this round, later ones have not. In round
            // 2 after Forward (i = 1) the counts must be 2, 2 and 1, so an action that ran twice,
            // or a shape that ran another binding's action, shows at once.
            for (size_t other = 0; other < std::size(presets); ++other)
                EXPECT_EQ(marker_lines(other).size(), size_t(other <= i ? round : round - 1));
            // Both times are wall-clock nanoseconds, one taken here at the button's release and
            // one written by the action, so they can be subtracted across processes. Dividing by
            // 1e6 gives milliseconds: 25,000,000 ns become 25.
            latencies_ms.push_back(double(std::stoll(marker_lines(i).back()) - released) / 1e6);
        }
    }
    EXPECT_TRUE(m_client->input_events().empty()) << "strokes are swallowed\n" << m_client->describe();

    const auto traces = m_vortixa->recognition_traces();
    ASSERT_EQ(traces.size(), std::size(presets) * kRounds);
    for (size_t n = 0; n < traces.size(); ++n) {
        const auto trace = nlohmann::json::parse(traces[n]);
        // Traces come in drawing order, so the binding follows from the position: trace 7 is the
        // second stroke of the third round, and 7 % 3 = 1 is Forward. The 3 has to stay equal to
        // the number of presets.
        EXPECT_EQ(trace["matchedBindingId"], m_config.bindings[n % 3].id) << traces[n];
        EXPECT_TRUE(trace["rejectedReason"].is_null());
    }
    // One start and one end for each trace: no stroke began without being finished, and none was
    // reported twice.
    EXPECT_EQ(debug_count("capture phase: start, points="), traces.size());
    EXPECT_EQ(debug_count("capture phase: end, points=0"), traces.size());
    const auto captured = m_vortixa->events("gesture-captured");
    ASSERT_EQ(captured.size(), traces.size());
    // Index 2 is the third stroke of the first round, the V. The page event names the binding by
    // its display name, where the trace uses its id.
    EXPECT_EQ(captured[2]["matchedBinding"], "V Gesture (New Tab)");

    // The marker's timestamp is taken by `date` inside the login shell, so it includes starting that shell. The
    // same shell started directly from here gives that share, measured at the same moment on the same machine.
    std::vector<double> shell_ms;
    for (int run = 0; run < 9; ++run) {
        const fs::path out = m_home.home() / "shell-start";
        // The command appends, so a file left by the run before would make at(0) below return that
        // run's time and the measured start would come out negative.
        fs::remove(out);
        const long long spawned = wall_clock_ns();
        ChildOptions options;
        options.argv = {"sh", "-lc", marker_command(out)};
        options.environment = m_home.environment();
        ChildProcess shell(options);
        ASSERT_TRUE(shell.wait_for_exit(5s));
        shell_ms.push_back(double(std::stoll(read_lines(out).at(0)) - spawned) / 1e6);
    }
    // The figures are reported and not checked, as they depend on the machine. The pipeline's
    // share is the difference of the two medians: with made-up medians of 25 ms from release to
    // marker and 18 ms for the shell alone, about 7 ms remain for recognizing and launching.
    const double median = median_of(latencies_ms);
    const double shell_median = median_of(shell_ms);
    RecordProperty("release_to_action_median_ms", std::to_string(median));
    RecordProperty("login_shell_start_median_ms", std::to_string(shell_median));
    std::cout << "release to the action's marker, " << latencies_ms.size() << " strokes: median " << median
              << " ms (min " << *std::min_element(latencies_ms.begin(), latencies_ms.end()) << ", max "
              << *std::max_element(latencies_ms.begin(), latencies_ms.end()) << "); starting sh -lc alone: median "
              << shell_median << " ms; pipeline share: about " << median - shell_median << " ms\n";

    // The program has to handle the interrupt and return 0 by itself. If the signal's default
    // action ended it, WIFEXITED would be false and the check would fail although the process is
    // gone.
    const auto status = m_vortixa->stop(SIGINT);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    EXPECT_EQ(m_vortixa->standard_error().find("panicked"), std::string::npos) << m_vortixa->standard_error();
}

TEST_F(GesturePipelineTest, PressWithoutEnoughMovementOrSmallerThanAGestureReachesTheClientAsOnePlainClick) {
    start();
    struct Case {
        const char* name;
        int dx;
        int dy;
        // Whether the log must show a start for this press. Such a stroke also has to be
        // cancelled, since none of these cases is large enough to be a gesture.
        bool starts_a_stroke;
    };
    // X pointer positions are whole pixels: (11, 4) is 11.70 pixels, the largest distance below 12. From 12 pixels
    // the drag starts a stroke (the trail shows), and ending smaller than a gesture (40 pixels on the longer side)
    // gives it back as the click whose hand slipped.
    const Case clicks[] = {
        {"no movement", 0, 0, false}, {"11.7 pixels", 11, 4, false}, {"11.0 pixels", 0, -11, false},
        {"12 pixels", 12, 0, true},   {"20 pixels", 14, 14, true},   {"39 pixels", -39, 5, true},
    };
    const Point press{300, 250};
    // Running total of strokes that should have started and been cancelled, because debug_count
    // covers the whole run of the program: 0 through the first three cases, then 1, 2 and 3.
    size_t strokes = 0;
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        m_client->clear();
        m_x->draw(3, line(press, c.dx, c.dy, 3));
        // Waits for at least two events and then asks for exactly two. A drag that was both passed
        // on and replayed as a click would give more.
        ASSERT_TRUE(m_client->wait_for([](const auto& events) { return events.size() >= 2; })) << m_client->describe();
        const auto events = m_client->input_events();
        ASSERT_EQ(events.size(), 2u) << m_client->describe();
        EXPECT_EQ(events[0].kind, "press");
        EXPECT_EQ(events[0].button, 3);
        // The press must arrive where the button went down, even when the pointer has moved on. In
        // the 39 pixel case the client sees the press at x = 300 while the pointer has to end at x
        // = 261.
        EXPECT_EQ(events[0].x, press.x);
        EXPECT_EQ(events[0].y, press.y);
        EXPECT_EQ(events[1].kind, "release");
        EXPECT_EQ(events[1].button, 3);
        EXPECT_EQ(m_x->pointer().x, press.x + c.dx) << "the pointer goes back to where the user left it";
        strokes += c.starts_a_stroke ? 1 : 0;
        // The log may lag behind the click, hence the wait. For the cases that start no stroke the
        // total is unchanged and the condition can hold at once; an unexpected start among them is
        // caught by the count after the loop.
        ASSERT_TRUE(run_until([&] { return debug_count("capture phase: cancel") == strokes; }, 5s));
    }
    EXPECT_EQ(debug_count("capture phase: start, points="), strokes);
    EXPECT_EQ(debug_count("capture phase: end"), 0u);
    EXPECT_TRUE(m_vortixa->recognition_traces().empty()) << "nothing is recognized";

    // One pixel more than the largest case above turns the outcome round: the stroke ends instead
    // of being cancelled, is handed to the recognizer, and the client gets no click back. Which
    // binding the straight line matches, if any, does not matter here.
    m_client->clear();
    m_x->draw(3, line(press, 40, 0, 3));
    ASSERT_TRUE(run_until([&] { return m_vortixa->recognition_traces().size() == 1; }, 5s));
    EXPECT_EQ(debug_count("capture phase: end, points=0"), 1u) << "40 pixels make a gesture";
    EXPECT_TRUE(m_client->input_events().empty()) << m_client->describe();
}

TEST_F(GesturePipelineTest, EscapeOrLeftClickDuringAStrokeCancelsIt) {
    start();
    const auto stroke = preset_stroke(config::Preset::VGesture);
    // Drawn with press_and_move, which leaves the button down, so that the capture is in the
    // middle of a stroke when the interruption comes. The release is sent separately afterwards.
    const std::vector<Point> half(stroke.begin(), stroke.begin() + long(stroke.size() / 2));

    m_x->press_and_move(3, half);
    m_x->tap_key("Escape");
    // The button comes up only after the cancellation. That late release must not be taken for the
    // end of a gesture or be given back as a click, which the checks at the end of the test cover
    // for the three cancelled strokes together.
    m_x->button_up(3);
    ASSERT_TRUE(run_until([&] { return debug_count("capture phase: cancel") == 1; }, 5s))
        << m_client->describe() << read_file(m_home.vortixa_dir() / "debug.log");

    m_x->press_and_move(3, half);
    // The left button is pressed and released while the right one is still held. The click counts
    // as the order to cancel and is swallowed: the client must have seen no event by the end of
    // the test.
    m_x->click(1);
    m_x->button_up(3);
    ASSERT_TRUE(run_until([&] { return debug_count("capture phase: cancel") == 2; }, 5s));

    // The keyboard mapping changes during the stroke (a keyboard plugged in, a layout switched): the listener
    // renews its grabs, and Escape still cancels. The listener reads its events in order and renews the grabs
    // before it reads the next one: once a move made after the change has reached the overlay's trail, it has.
    m_x->press_and_move(3, half);
    m_x->rewrite_keyboard_mapping();
    // Lies 40 pixels to the right of the last point of the half stroke. trail_reached looks
    // through the earlier strokes as well, and those stopped at the half, so finding this point
    // shows that the later move was handled.
    const Point after_change{half.back().x + 40, half.back().y};
    m_x->move_to(after_change);
    ASSERT_TRUE(run_until([&] { return trail_reached(after_change); }, 5s))
        << "the move after the mapping change reaches the trail\n"
        << m_vortixa->standard_output();
    m_x->tap_key("Escape");
    m_x->button_up(3);
    ASSERT_TRUE(run_until([&] { return debug_count("capture phase: cancel") == 3; }, 5s))
        << read_file(m_home.vortixa_dir() / "debug.log");

    // A complete stroke afterwards still works, so the cancelled ones left the capture idle.
    m_x->draw(3, stroke);
    ASSERT_TRUE(run_until([&] { return marker_lines(2).size() == 1; }, 5s));
    EXPECT_EQ(m_vortixa->recognition_traces().size(), 1u) << "cancelled strokes are not recognized";
    EXPECT_TRUE(m_client->input_events().empty()) << "no replayed click, no Escape, no left click\n"
                                                  << m_client->describe();
}

TEST_F(GesturePipelineTest, PressOverAnExcludedApplicationReachesItUntouched) {
    // The entry ties the client's window to an application: StartupWMClass names the window class,
    // and the path of the file is what the configuration lists. It is written before start() so
    // that it is there when the program launches.
    const fs::path entry = m_home.data_home() / "applications" / "vortixa-test-client.desktop";
    write_file(entry,
               "[Desktop Entry]\nType=Application\nName=Vortixa Test Client\nExec=/bin/true\n"
               "StartupWMClass=VortixaTestClient\n");
    // Compared without ASCII case, as the configuration may name the entry in another case.
    m_config.input_control.excluded_application_paths = {
        (entry.parent_path() / "VORTIXA-Test-Client.DESKTOP").string()};
    start();
    // The tracker may still have been resolving the client when the first probe arrived.
    // Each probe click reaches the client, passed on or replayed, before the next one goes.
    size_t probes = 0;
    ASSERT_TRUE(run_until(
        [&] {
            // A stroke of a single point is a click without movement. It reaches the client
            // whether the exclusion already works or the press was held and replayed, so two more
            // events are due per probe either way; only the log tells the two apart.
            m_x->draw(3, {{320, 300}});
            ++probes;
            return m_client->wait_for_count(2 * probes) &&
                   run_until([&] { return debug_count("input-blocked:paused-excluded-or-editing") > 0; }, 300ms);
        },
        10s))
        << m_vortixa->standard_error() << "\nwanted " << m_config.input_control.excluded_application_paths[0] << "\n"
        << m_client->describe();
    m_client->clear();
    // The probes have logged this message themselves, so the stroke below must raise the count
    // above this value; testing for a count above zero would prove nothing.
    const size_t blocked_before = debug_count("input-blocked:paused-excluded-or-editing");

    const auto stroke = preset_stroke(config::Preset::VGesture);
    m_x->draw(3, stroke);
    ASSERT_TRUE(m_client->wait_for([](const auto& events) { return events.size() >= 2; }));
    const auto events = m_client->input_events();
    ASSERT_EQ(events.size(), 2u) << m_client->describe();
    EXPECT_EQ(events[0].kind, "press");
    EXPECT_EQ(events[0].x, stroke.front().x);
    EXPECT_EQ(events[1].kind, "release");
    EXPECT_EQ(events[1].x, stroke.back().x) << "the drag went to the client too";
    ASSERT_TRUE(
        run_until([&] { return debug_count("input-blocked:paused-excluded-or-editing") > blocked_before; }, 2s));
    // Holds for the probes as well as for the stroke: the probes did not move, and the stroke was
    // passed on without a capture.
    EXPECT_EQ(debug_count("capture phase: start"), 0u);
    EXPECT_TRUE(marker_lines(2).empty());
}

// Focus and pointer apart: the exclusion follows the window under the pointer, whichever window has the focus.
TEST_F(GesturePipelineTest, ExclusionFollowsTheWindowUnderThePointerNotTheFocusedOne) {
    const fs::path entry = m_home.data_home() / "applications" / "vortixa-test-client.desktop";
    write_file(entry,
               "[Desktop Entry]\nType=Application\nName=Vortixa Test Client\nExec=/bin/true\n"
               "StartupWMClass=VortixaTestClient\n");
    m_config.input_control.excluded_application_paths = {entry.string()};
    start();
    // The other client comes second, so it has the focus while the excluded one stays under the first strokes.
    TestClient other(*s_session, {.x = 760, .y = 100, .width = 480, .height = 400, .wm_class = "OtherClient"});
    // Without this wait the focus might still be with the excluded client, under the pointer as
    // well, and the strokes could not show which of the two windows decides.
    ASSERT_TRUE(run_until([&] { return m_x->focus_within(other.window()); }, 5s));
    m_client->clear();

    // Starts at x = 250, left of the other client, which begins at x = 760. The second stroke of
    // the test starts at x = 880 and so lies over that other client.
    const auto over_excluded = preset_stroke(config::Preset::VGesture, {250, 150});
    m_x->draw(3, over_excluded);
    ASSERT_TRUE(m_client->wait_for_count(2)) << m_client->describe();
    const auto events = m_client->input_events();
    EXPECT_EQ(events[0].kind, "press");
    EXPECT_EQ(events[1].kind, "release");
    EXPECT_EQ(events[1].x, over_excluded.back().x) << "the excluded client got the whole drag";
    EXPECT_TRUE(marker_lines(2).empty()) << "no gesture over the excluded client";
    EXPECT_EQ(debug_count("capture phase: start"), 0u);

    // The excluded client focused: a gesture over the other window runs, and that window gets nothing.
    m_x->click(1);  // still over the excluded client, whose window manager focuses it on click
    ASSERT_TRUE(run_until([&] { return m_x->focus_within(m_client->window()); }, 5s));
    // Forgets what the other window has received so far, so that the empty list expected at the
    // end speaks of the gesture alone.
    other.clear();
    m_x->draw(3, preset_stroke(config::Preset::VGesture, {880, 150}));
    ASSERT_TRUE(run_until([&] { return marker_lines(2).size() == 1; }, 5s))
        << read_file(m_home.vortixa_dir() / "debug.log");
    EXPECT_TRUE(other.input_events().empty()) << other.describe();
}

// The application under the pointer chooses: the V runs its override over the other client and its own action over
// the test client; the Back swipe limited to the other client is no candidate over the test client, and a copy of
// the V limited to an application with no window never makes the V ambiguous. The trace says where and what ran.
TEST_F(GesturePipelineTest, TheWindowUnderThePointerChoosesTheOverrideAndTheGesturesThatApply) {
    const fs::path applications = m_home.data_home() / "applications";
    const fs::path client_entry = applications / "vortixa-test-client.desktop";
    const fs::path other_entry = applications / "other-client.desktop";
    write_file(client_entry,
               "[Desktop Entry]\nType=Application\nName=Vortixa Test Client\nExec=/bin/true\n"
               "StartupWMClass=VortixaTestClient\n");
    write_file(other_entry,
               "[Desktop Entry]\nType=Application\nName=Other Client\nExec=/bin/true\nStartupWMClass=OtherClient\n");
    // Marker 3 stands for the override and marker 2 for the V's own action, so the files show
    // which of the two ran for the same shape.
    const actions::Action in_other{actions::ActionType::RunShellCommand, marker_command(marker(3))};
    m_config.bindings[2].action_overrides = {{{other_entry.string()}, in_other}};
    m_config.bindings[0].only_in_applications = {other_entry.string()};
    // Copied after the override was added, so the override has to be cleared, or the copy could
    // write marker 3 and pass for the original. The copy has the same shape as the V: if it were a
    // candidate, the two would compete for each V drawn.
    auto limited_copy = m_config.bindings[2];
    limited_copy.id = "limited-copy";
    limited_copy.action_overrides.clear();
    limited_copy.action = {actions::ActionType::RunShellCommand, marker_command(marker(4))};
    limited_copy.only_in_applications = {(applications / "elsewhere.desktop").string()};
    m_config.bindings.push_back(limited_copy);
    start();
    TestClient other(*s_session, {.x = 760, .y = 100, .width = 480, .height = 400, .wm_class = "OtherClient"});
    ASSERT_TRUE(run_until([&] { return m_x->focus_within(other.window()); }, 5s));

    // Needs at least one trace, as back() on an empty list is undefined. Callers therefore wait
    // for the expected number of traces first, which also makes sure that the last one belongs to
    // the stroke just drawn.
    const auto last_trace = [&] { return nlohmann::json::parse(m_vortixa->recognition_traces().back()); };
    // Until the tracker has resolved the test client's window the focused other client stands in, so the first V
    // may run the override: it is drawn again until the trace names the test client.
    size_t drawn = 0;
    ASSERT_TRUE(run_until(
        [&] {
            m_x->draw(3, preset_stroke(config::Preset::VGesture, {250, 150}));
            ++drawn;
            // The count is checked before the trace is parsed. One trace per stroke means the
            // application read here is that of the V just drawn, not of the one before it.
            return run_until([&] { return m_vortixa->recognition_traces().size() == drawn; }, 5s) &&
                   last_trace()["application"] == client_entry.string();
        },
        10s))
        << m_vortixa->standard_error();
    const auto over_client = last_trace();
    EXPECT_EQ(over_client["matchedBindingId"], m_config.bindings[2].id);
    EXPECT_EQ(over_client["action"], actions::to_json(m_config.bindings[2].action));
    // Null says that the binding's own action ran; over the other client the same field is 0, the
    // position of the first and only override of the V.
    EXPECT_EQ(over_client["actionOverride"], nullptr);
    ASSERT_TRUE(run_until([&] { return marker_lines(2).size() == 1; }, 5s));

    // The repeated V above may have run the override before the test client was resolved, so
    // marker 3 need not be empty here. One more line is what counts.
    const size_t overrides_before = marker_lines(3).size();
    m_x->draw(3, preset_stroke(config::Preset::VGesture, {880, 150}));
    ASSERT_TRUE(run_until([&] { return marker_lines(3).size() == overrides_before + 1; }, 5s))
        << read_file(m_home.vortixa_dir() / "debug.log");
    const auto over_other = last_trace();
    EXPECT_EQ(over_other["application"], other_entry.string());
    EXPECT_EQ(over_other["action"], actions::to_json(in_other));
    EXPECT_EQ(over_other["actionOverride"], 0);

    m_x->draw(3, preset_stroke(config::Preset::Back, {350, 250}));
    // The strokes so far are the repeated V over the test client, one V over the other client and
    // this Back. If the loop needed two tries, the fourth trace is the one to wait for.
    ASSERT_TRUE(run_until([&] { return m_vortixa->recognition_traces().size() == drawn + 2; }, 5s));
    EXPECT_EQ(last_trace()["matchedBindingId"], nullptr) << "Back applies only in the other client";
    // Back must be missing from the candidates altogether, not merely lose against another: a
    // limited gesture that still took part in the comparison could make others ambiguous.
    for (const auto& candidate : last_trace()["topCandidates"])
        EXPECT_NE(candidate["bindingId"], m_config.bindings[0].id);
    m_x->draw(3, preset_stroke(config::Preset::Back, {1000, 250}));
    ASSERT_TRUE(run_until([&] { return marker_lines(0).size() == 1; }, 5s));
    EXPECT_EQ(marker_lines(2).size(), 1u);
    EXPECT_TRUE(marker_lines(4).empty()) << "the copy limited to an application with no window never ran";
}

// A side button as the trigger, with Super: a stroke drawn with it runs the gesture, a plain click of it (as a
// browser's back button) reaches the window as a click of that button, and without Super it passes untouched.
TEST_F(GesturePipelineTest, ASideButtonWithSuperDrawsGesturesAndItsPlainClickReachesTheWindow) {
    // X numbers the back button of a mouse 8, after the three main buttons and the four scroll
    // directions. The configuration uses the name "back" for it.
    constexpr int kBackButton = 8;
    m_config.trigger.mouse_button = "back";
    m_config.trigger.modifiers = {ModifierKey::Command};  // Super
    start({"Super_L"}, {}, kBackButton);

    m_x->draw(kBackButton, preset_stroke(config::Preset::VGesture), {"Super_L"});
    ASSERT_TRUE(run_until([&] { return marker_lines(2).size() == 1; }, 5s))
        << read_file(m_home.vortixa_dir() / "debug.log") << m_vortixa->standard_error();
    // Looks at button events alone, because the Super key held for the stroke may reach the client
    // as a key event.
    EXPECT_TRUE(clicks_of(m_client->input_events()).empty()) << m_client->describe();

    m_x->draw(kBackButton, line({300, 250}, 0, 0), {"Super_L"});
    ASSERT_TRUE(m_client->wait_for([](const auto& events) { return clicks_of(events).size() >= 2; }))
        << m_client->describe();
    auto clicks = clicks_of(m_client->input_events());
    ASSERT_EQ(clicks.size(), 2u) << m_client->describe();
    EXPECT_EQ(clicks[0].kind, "press");
    EXPECT_EQ(clicks[0].button, kBackButton);
    EXPECT_EQ(clicks[1].kind, "release");
    EXPECT_EQ(clicks[1].button, kBackButton);

    // Without the modifier the press is no trigger: the whole drag reaches the window.
    m_client->clear();
    const auto stroke = preset_stroke(config::Preset::VGesture);
    m_x->draw(kBackButton, stroke);
    ASSERT_TRUE(m_client->wait_for([](const auto& events) { return clicks_of(events).size() >= 2; }));
    clicks = clicks_of(m_client->input_events());
    ASSERT_EQ(clicks.size(), 2u) << m_client->describe();
    EXPECT_EQ(clicks[0].button, kBackButton);
    // The release at the end of the stroke tells a passed-on drag from a click given back, which
    // has the same two events. The marker count below stays at 1, the gesture drawn with Super.
    EXPECT_EQ(clicks[1].x, stroke.back().x) << "the drag went to the window";
    EXPECT_EQ(marker_lines(2).size(), 1u);
}

#ifdef VORTIXA_CLI_PATH
// A gesture set exported from one home and imported into a fresh one (which has only Back and Forward) brings the
// V with its per-application action: once Vortixa starts there, a V over the test client runs the override. While
// Vortixa runs, a further import is refused.
TEST_F(GesturePipelineTest, AGestureSetExportedFromOneHomeRunsInAFreshOneWithItsOverride) {
    // Placed in the home where the program will run, since that is where the window is matched to
    // an application. The exported override carries the same path and so applies there.
    const fs::path client_entry = m_home.data_home() / "applications" / "vortixa-test-client.desktop";
    write_file(client_entry,
               "[Desktop Entry]\nType=Application\nName=Vortixa Test Client\nExec=/bin/true\n"
               "StartupWMClass=VortixaTestClient\n");
    // The exporting home is separate and no program runs in it. Both markers used by its V, 5 for
    // the plain action and 6 for the override, lie in m_home, where the test can read them after
    // the import.
    TempHome source_home;
    config::AppConfig source = m_config;
    source.bindings[2].action = {actions::ActionType::RunShellCommand, marker_command(marker(5))};
    source.bindings[2].action_overrides = {
        {{client_entry.string()}, {actions::ActionType::RunShellCommand, marker_command(marker(6))}}};
    const fs::path source_path = source_home.home() / "config.json";
    write_file(source_path, config::write_app_config_text(source).value());
    const fs::path set = source_home.home() / "shared.json";
    // The commands go through a shell, so the program's path and the file paths are put in single
    // quotes to survive spaces. A path containing a single quote would end the quoting early.
    const std::string cli = std::string("'") + VORTIXA_CLI_PATH + "'";
    ASSERT_EQ(std::system((cli + " export --config '" + source_path.string() + "' --id '" + source.bindings[2].id +
                           "' > '" + set.string() + "'")
                              .c_str()),
              0);

    // The V is the last of the three default bindings, so two remain and the import has to bring
    // the third.
    m_config.bindings.pop_back();  // the fresh home has no V yet
    write_config(m_home, config::write_app_config_text(m_config).value());
    const std::string import =
        cli + " import --config '" + (m_home.vortixa_dir() / "config.json").string() + "' '" + set.string() + "'";
    EXPECT_NE(std::system(import.c_str()), 0) << "a set with shell commands waits for --accept-commands";
    ASSERT_EQ(std::system((import + " --accept-commands").c_str()), 0);

    // The last argument keeps start() from writing m_config, which has no V, over the
    // configuration just imported. The others are the defaults, repeated because the flag comes
    // last.
    start({}, {}, 3, false);
    size_t drawn = 0;
    ASSERT_TRUE(run_until(
        [&] {
            m_x->draw(3, preset_stroke(config::Preset::VGesture, {250, 150}));
            ++drawn;
            // Until the client's window is resolved the V may run its plain action, marker 5. Each
            // stroke has to add one line to one of the two files before the next is drawn, and the
            // loop ends once the override has run.
            return run_until([&] { return marker_lines(6).size() + marker_lines(5).size() == drawn; }, 5s) &&
                   !marker_lines(6).empty();
        },
        10s))
        << read_file(m_home.vortixa_dir() / "debug.log") << m_vortixa->standard_error();
    const auto config_now = config::parse_app_config(read_file(m_home.vortixa_dir() / "config.json")).value();
    ASSERT_EQ(config_now.bindings.size(), 3u);
    EXPECT_NE(config_now.bindings[2].id, source.bindings[2].id) << "imported with a new id";

    // While it runs, Vortixa would save what it read at start over another import: refused, nothing written.
    const fs::path refusal = m_home.home() / "refusal.txt";
    // The set's V is already in the configuration by now, so the command also says what to do
    // about a conflict. The same command line is used again after the program has ended, so the
    // running program is the one difference between refusal and success.
    const std::string again = import + " --accept-commands --on-conflict skip 2> '" + refusal.string() + "'";
    const std::string before = read_file(m_home.vortixa_dir() / "config.json");
    const int refused = std::system(again.c_str());
    // std::system returns a wait status, not the exit code, so it is taken apart first: an exit
    // code of 1 is a refusal, while a crash or a missing program would look different.
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 1) << refused;
    EXPECT_NE(read_file(refusal).find("Vortixa is running; quit it first (vortixa --quit)"), std::string::npos)
        << read_file(refusal);
    EXPECT_EQ(read_file(m_home.vortixa_dir() / "config.json"), before);
    expect_clean_stop(*m_vortixa);
    EXPECT_EQ(std::system(again.c_str()), 0) << "the lock ends with the program: " << read_file(refusal);
}
#endif

TEST_F(GesturePipelineTest, ModifierTriggersSelectGestureOrDrawingAndExtraModifiersFail) {
    m_config.trigger.modifiers = {ModifierKey::Control};
    m_config.tools.screen_drawing = {"right", {ModifierKey::Shift}};
    start({"Control_L"});
    const auto stroke = preset_stroke(config::Preset::VGesture);

    // Neither trigger is a bare right button, so this click must reach the client, and with no
    // modifier bit in its state. It is a line of no length, a press and a release in one place.
    m_x->draw(3, line({300, 250}, 0, 0));
    ASSERT_TRUE(m_client->wait_for([](const auto& events) { return clicks_of(events).size() >= 2; }));
    EXPECT_EQ(clicks_of(m_client->input_events())[0].state & (kControlMask | kShiftMask), 0u);
    EXPECT_EQ(clicks_of(m_client->input_events()).size(), 2u) << "a plain right click passes through\n"
                                                              << m_client->describe();

    m_client->clear();
    m_x->draw(3, stroke, {"Control_L"});
    ASSERT_TRUE(run_until([&] { return marker_lines(2).size() == 1; }, 5s)) << "control + right draws a gesture";

    m_x->draw(3, line({300, 200}, 60, 40, 10), {"Shift_L"});
    // Waits for the end of the drawing in the log. The page events come by another way, standard
    // output, and get their own wait below.
    ASSERT_TRUE(run_until([&] { return debug_count("capture phase: draw-end") == 1; }, 5s));
    std::vector<std::string> phases;
    ASSERT_TRUE(run_until(
        [&] {
            // The list is built anew on each try, as the events are read from the beginning each
            // time. The prefix test leaves out the phases of the gesture drawn with Control
            // before, so front() is the start of the drawing.
            phases.clear();
            for (const auto& event : m_vortixa->events("gesture-progress"))
                if (event["phase"].get<std::string>().rfind("draw-", 0) == 0)
                    phases.push_back(event["phase"]);
            return !phases.empty() && phases.back() == "draw-end";
        },
        5s));
    EXPECT_EQ(phases.front(), "draw-start");
    EXPECT_GE(std::count(phases.begin(), phases.end(), "draw-update"), 1);
    EXPECT_EQ(m_vortixa->recognition_traces().size(), 1u) << "drawing strokes are not recognized";

    m_client->clear();
    // Holding both modifiers matches neither trigger: the set must be equal, not merely contain
    // the one asked for. The press goes to the client with both bits set and the drag ends where
    // the stroke does.
    m_x->draw(3, stroke, {"Control_L", "Shift_L"});
    ASSERT_TRUE(m_client->wait_for([](const auto& events) { return clicks_of(events).size() >= 2; }))
        << "control + shift + right passes through\n"
        << m_client->describe();
    const auto clicks = clicks_of(m_client->input_events());
    ASSERT_EQ(clicks.size(), 2u) << m_client->describe();
    EXPECT_EQ(clicks[0].kind, "press");
    EXPECT_EQ(clicks[0].state & (kControlMask | kShiftMask), kControlMask | kShiftMask);
    EXPECT_EQ(clicks[1].x, stroke.back().x);
    EXPECT_EQ(marker_lines(2).size(), 1u);
}

TEST_F(GesturePipelineTest, SendShortcutReachesTheFocusedClientWithOnlyItsOwnModifiers) {
    m_config.trigger.modifiers = {ModifierKey::Option};
    m_config.tools.screen_drawing = {"middle", {}};
    m_config.bindings[2].action = {actions::ActionType::SendShortcut, "Ctrl+T"};
    // The question mark needs Shift on the session's layout, so the client must see Control and
    // Shift together although the shortcut names Control alone.
    m_config.bindings[0].action = {actions::ActionType::SendShortcut, "Ctrl+?"};
    start({"Alt_L"});

    struct Case {
        config::Preset preset;
        const char* keysym;
        unsigned modifiers;
    };
    const Case cases[] = {{config::Preset::VGesture, "t", kControlMask},
                          {config::Preset::Back, "question", kControlMask | kShiftMask}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        m_client->clear();
        // The user still holds Alt (the trigger's modifier) when the keys arrive.
        m_x->key_down("Alt_L");
        m_x->draw(3, preset_stroke(c.preset));
        // The result is kept instead of asserted here, so that Alt is released first. A failed
        // assertion leaves the test at once, and Alt would stay down on the server that later
        // tests share.
        const bool arrived = m_client->wait_for([](const auto& events) { return !keys_of(events).empty(); });
        m_x->key_up("Alt_L");
        ASSERT_TRUE(arrived) << m_client->describe() << m_vortixa->standard_output();
        ASSERT_TRUE(run_until([&] { return keys_of(m_client->input_events()).size() >= 1; }, 1s));
        const auto keys = keys_of(m_client->input_events());
        ASSERT_EQ(keys.size(), 1u) << m_client->describe();
        EXPECT_EQ(keys[0].typed, c.keysym);
        // Alt is part of the mask, so the comparison fails if the held trigger modifier gets
        // through: T must come with Control alone, not with Control and Alt.
        EXPECT_EQ(keys[0].state & (kControlMask | kShiftMask | kMod1Mask), c.modifiers) << m_client->describe();
    }
}

// Strokes drawn back to back: their shortcuts are typed from action threads while the main thread draws trails and
// cards and, for the character no key carries, follows the keyboard mapping changes the typing makes. Every
// shortcut arrives whole, and nothing stays pressed.
TEST_F(GesturePipelineTest, ShortcutsOfStrokesInQuickSuccessionArriveWholeWhileTheOverlayDraws) {
    m_config.bindings[2].action = {actions::ActionType::SendShortcut, "Ctrl+T"};
    // The two escaped bytes are the UTF-8 form of é, which the client reports under its X keysym
    // name, eacute.
    m_config.bindings[1].action = {actions::ActionType::SendShortcut, "ctrl+\xC3\xA9"};
    start();
    constexpr size_t kRounds = 8;
    // There is deliberately no wait inside the loop, unlike in the other tests: the typing for one
    // stroke should overlap the drawing of the next.
    for (size_t i = 0; i < kRounds; ++i) {
        m_x->draw(3, preset_stroke(config::Preset::VGesture));
        m_x->draw(3, preset_stroke(config::Preset::Forward));
    }
    ASSERT_TRUE(run_until([&] { return keys_of(m_client->input_events()).size() >= 2 * kRounds; }, 30s))
        << m_client->describe() << m_vortixa->standard_error();
    // Eight rounds of two strokes make 16 keys. The wait above ends with the sixteenth; the quiet
    // time after it lets a surplus key arrive, so the exact count below can catch one.
    ASSERT_TRUE(m_client->wait_for_quiet());
    const auto keys = keys_of(m_client->input_events());
    EXPECT_EQ(keys.size(), 2 * kRounds) << m_client->describe();
    for (const char* keysym : {"t", "eacute"}) {
        // Counts the keys by name and modifiers and ignores their order, since the actions run on
        // threads of their own. A key typed while another shortcut's modifiers were down, or
        // without its Control, would be missing from its eight.
        EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                                [&](const ClientEvent& key) {
                                    return key.typed == keysym &&
                                           (key.state & (kControlMask | kShiftMask | kMod1Mask)) == kControlMask;
                                }),
                  long(kRounds))
            << keysym << "\n"
            << m_client->describe();
    }
    // An empty text means that the server holds no key or button down: a shortcut whose release
    // got lost would show here.
    EXPECT_EQ(m_x->logically_pressed(), "");
    EXPECT_TRUE(m_vortixa->running());
}

TEST_F(GesturePipelineTest, NavigationAndFunctionKeysReachTheFocusedClient) {
    m_config.bindings[1].action = {actions::ActionType::SendShortcut, "Ctrl+PageDown"};
    m_config.bindings[2].action = {actions::ActionType::SendShortcut, "F5"};
    start();

    struct Case {
        config::Preset preset;
        const char* keysym;
        unsigned modifiers;
    };
    // Next is the X name of the Page Down key. F5 is expected with no modifier bits at all, which
    // also shows that nothing of the Control from the case before is left.
    const Case cases[] = {{config::Preset::Forward, "Next", kControlMask}, {config::Preset::VGesture, "F5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        m_client->clear();
        m_x->draw(3, preset_stroke(c.preset));
        ASSERT_TRUE(m_client->wait_for([](const auto& events) { return !keys_of(events).empty(); }))
            << m_client->describe() << m_vortixa->standard_error();
        ASSERT_TRUE(m_client->wait_for_quiet());
        const auto keys = keys_of(m_client->input_events());
        ASSERT_EQ(keys.size(), 1u) << m_client->describe();
        EXPECT_EQ(keys[0].typed, c.keysym);
        EXPECT_EQ(keys[0].state & (kControlMask | kShiftMask | kMod1Mask), c.modifiers) << m_client->describe();
    }
}

TEST_F(GesturePipelineTest, EveryFailedActionEndsOnAnErrorCardWithTheFailureText) {
    struct Case {
        config::Preset preset;
        actions::Action action;
        // Only the beginning is compared, because what follows "failed with " comes from the
        // launcher's own failure. The shortcut is turned down before anything is launched and has
        // its whole text here.
        std::string subtitle_start;
    };
    const Case cases[] = {
        {config::Preset::Back,
         {actions::ActionType::OpenApplication, "/nonexistent/foo.desktop"},
         "Launcher gio launch /nonexistent/foo.desktop failed with "},
        {config::Preset::Forward,
         {actions::ActionType::OpenPath, "/nonexistent/vortixa/file"},
         "Launcher gio open /nonexistent/vortixa/file failed with "},
        {config::Preset::VGesture,
         {actions::ActionType::SendShortcut, "Ctrl+F13"},
         "Unsupported macOS shortcut key: f13"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        m_config.bindings[i].action = cases[i].action;
    start();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.action.text);
        // The number of cards since the program started. Each case compares with the number before
        // its stroke, and the cards of earlier cases stay in the list.
        const auto shown = [&] { return m_vortixa->events("gesture-hud").size(); };
        const size_t before = shown();
        m_x->draw(3, preset_stroke(c.preset));
        // The success card of the recognition, then the failure card of the action, which replaces it.
        ASSERT_TRUE(run_until([&] { return shown() >= before + 2; }, 5s))
            << m_vortixa->standard_output() << m_vortixa->standard_error();
        ASSERT_TRUE(run_until([&] { return m_vortixa->events("gesture-hud").back()["status"] == "error"; }, 2s));
        const auto card = m_vortixa->events("gesture-hud").back();
        EXPECT_EQ(card["title"], m_config.bindings[i].name);
        EXPECT_TRUE(card["subtitle"].get<std::string>().starts_with(c.subtitle_start)) << card.dump();
        EXPECT_EQ(card["action"]["type"], actions::to_json(c.action)["type"]) << card.dump();
        EXPECT_GE(card["durationMs"].get<int>(), 4000) << "an error card stays to be read\n" << card.dump();
        // The log repeats the text of the card word for word, so the expected message is built
        // from the card received, and it must appear exactly once.
        const std::string logged =
            "action of “" + m_config.bindings[i].name + "” failed: " + card["subtitle"].get<std::string>();
        ASSERT_TRUE(run_until([&] { return debug_count(logged) == 1; }, 2s))
            << read_file(m_home.vortixa_dir() / "debug.log");
        EXPECT_EQ(shown(), before + 2) << "no card after the failure";
    }
    // The refused shortcut must not have typed part of itself. keys_of leaves modifiers out, so
    // this speaks of ordinary keys alone.
    EXPECT_TRUE(keys_of(m_client->input_events()).empty()) << m_client->describe();
}

TEST_F(GesturePipelineTest, ThreeFailuresInARowShowTheHintOnceAndASuccessResetsIt) {
    start();
    auto hints = [&] {
        size_t count = 0;
        // Adds 1 for a card that has both the status and the title of the hint. The title matters
        // because other cards could have the status "info" too.
        for (const auto& hud : m_vortixa->events("gesture-hud"))
            count += hud["status"] == "info" && hud["title"] == "Several gestures were not recognized";
        return count;
    };
    // The argument is the number of captured strokes since the program started, this one and the
    // successful ones included. Waiting for it keeps two strokes from running into each other.
    auto fail_once = [&](size_t expected_traces) {
        // An L, unlike every preset.
        auto stroke = line({300, 250}, 0, 120, 30);
        const auto foot = line(stroke.back(), 100, 0, 25);
        // The foot begins at the point where the upright ends, so its first point is left out;
        // otherwise the corner would be in the stroke twice.
        stroke.insert(stroke.end(), foot.begin() + 1, foot.end());
        m_x->draw(3, stroke);
        ASSERT_TRUE(run_until([&] { return m_vortixa->events("gesture-captured").size() == expected_traces; }, 5s));
    };
    fail_once(1);
    fail_once(2);
    EXPECT_EQ(hints(), 0u);
    fail_once(3);
    ASSERT_TRUE(run_until([&] { return hints() == 1; }, 3s));
    fail_once(4);
    m_x->draw(3, preset_stroke(config::Preset::VGesture));
    ASSERT_TRUE(run_until([&] { return marker_lines(2).size() == 1; }, 5s));
    auto successes = [&] {
        const auto huds = m_vortixa->events("gesture-hud");
        return std::count_if(huds.begin(), huds.end(), [](const auto& hud) { return hud["status"] == "success"; });
    };
    // A card still queued when the next stroke starts is dropped, so the next stroke waits for it.
    ASSERT_TRUE(run_until([&] { return successes() == 1; }, 3s));
    // The numbers go on from 4 to 6 because the V was the fifth captured stroke. It ended the
    // first row of failures, so 6, 7 and 8 are a new row of three and bring the second hint.
    fail_once(6);
    fail_once(7);
    fail_once(8);
    ASSERT_TRUE(run_until([&] { return hints() == 2; }, 3s)) << "the hint shows again after a success";
    EXPECT_EQ(successes(), 1);
}

TEST_F(GesturePipelineTest, WithoutADisplayTheProgramSaysSoAndEnds) {
    // Does not go through start(), which waits for answered trigger presses and could not succeed
    // here. The session's server is running all the same; the program just is not told where it
    // is.
    VortixaProcess::Options options;
    options.unset = {"DISPLAY"};
    write_config(m_home, *config::write_app_config_text(m_config));
    m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home, options);
    const auto status = m_vortixa->stop(0, 10s);  // signal 0: only wait for the end
    ASSERT_TRUE(status.has_value()) << "still running without a display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe_status(*status);
    EXPECT_NE(m_vortixa->standard_error().find("Vortixa could not open the X display (DISPLAY is not set)"),
              std::string::npos)
        << m_vortixa->standard_error();
}

TEST_F(GesturePipelineTest, TakesOverTheRightButtonOnceAnotherClientReleasesIt) {
    XConnection other(s_session->display());
    // X lets one client at a time hold a passive grab of a given button and modifiers on a window.
    // With this one taken before the program starts, the program's own request has to be refused.
    ASSERT_TRUE(other.grab_button(3));
    write_config(m_home, *config::write_app_config_text(m_config));
    m_client = std::make_unique<TestClient>(*s_session);
    m_vortixa = std::make_unique<VortixaProcess>(*s_session, m_home, VortixaProcess::Options{{"--autostart"}, {}, {}});
    const std::string refused =
        "Vortixa global mouse listener waiting for event tap: pointer-grab-refused "
        "(another client holds the right-button grab)";
    // Waiting for the message before the release makes sure that the refusal really happened;
    // otherwise the program might find the button free on its first try.
    ASSERT_TRUE(run_until([&] { return m_vortixa->standard_error().find(refused) != std::string::npos; }, 5s))
        << m_vortixa->standard_error();
    other.ungrab_button(3);
    XConnection x(s_session->display());
    // Nothing restarts the program or tells it about the release, so it has to try again by itself
    // within the five seconds. The connection is a local one because m_x is created in start(),
    // which was not called.
    EXPECT_TRUE(wait_until_listening(*m_vortixa, x, m_client->centre(), 3, {}, 5s)) << m_vortixa->standard_error();
}

}  // namespace
}  // namespace vortixa::integration
