// Faults around the real program: its pages' web process stopped, other clients holding active grabs, the X
// server gone, each also in the middle of a stroke. After each, the server must hold no button or key down and
// gestures and plain clicks must work again (or, without a server, the program must end with a clear message).
#include "harness/child_process.h"
#include "harness/environment.h"
#include "harness/run_until.h"
#include "harness/strokes.h"
#include "harness/test_client.h"
#include "harness/vortixa_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include "config/config_json.h"
#include "config/default_presets.h"

#ifndef VORTIXA_LOST_DISPLAY_PROBE
#error "VORTIXA_LOST_DISPLAY_PROBE must name the lost-display probe program"
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vortixa::integration {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/// The WebKit web processes below `parent`, at any depth (WebKit may start them through a sandbox helper).
std::vector<pid_t> web_processes_below(pid_t parent) {
    std::vector<pid_t> found;
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child = 0; children >> child;) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.find("WebKitWebProces") == 0)
            found.push_back(child);
        for (pid_t below : web_processes_below(child))
            found.push_back(below);
    }
    return found;
}

/// Stops processes with SIGSTOP for its lifetime.
class StoppedProcesses {
public:
    explicit StoppedProcesses(std::vector<pid_t> pids) : m_pids(std::move(pids)) {
        for (pid_t pid : m_pids)
            ::kill(pid, SIGSTOP);
    }
    ~StoppedProcesses() {
        for (pid_t pid : m_pids)
            ::kill(pid, SIGCONT);
    }
    StoppedProcesses(const StoppedProcesses&) = delete;
    StoppedProcesses& operator=(const StoppedProcesses&) = delete;

private:
    std::vector<pid_t> m_pids;
};

size_t count_lines_containing(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// The thread of `pid` named `name`, or 0.
pid_t thread_named(pid_t pid, const std::string& name) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : fs::directory_iterator(tasks)) {
        std::ifstream comm(entry.path() / "comm");
        std::string found;
        std::getline(comm, found);
        if (found == name)
            return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
    }
    return 0;
}

/// Whether thread `tid` is blocked in poll or ppoll now (rather than inside a library, holding its locks).
bool waits_in_poll(pid_t tid) {
    std::ifstream syscall("/proc/" + std::to_string(tid) + "/syscall");
    long number = -1;
    syscall >> number;
    return number == 7 || number == 271;  // poll, ppoll (x86-64)
}

/// Stops one thread of a child process as a debugger does (the rest of the process runs on), for its lifetime.
class StoppedThread {
public:
    explicit StoppedThread(pid_t tid) : m_tid(tid) {
        if (::ptrace(PTRACE_SEIZE, m_tid, nullptr, nullptr) != 0 ||
            ::ptrace(PTRACE_INTERRUPT, m_tid, nullptr, nullptr) != 0)
            return;
        int status = 0;
        m_stopped = ::waitpid(m_tid, &status, __WALL) == m_tid && WIFSTOPPED(status);
    }
    ~StoppedThread() { ::ptrace(PTRACE_DETACH, m_tid, nullptr, nullptr); }
    StoppedThread(const StoppedThread&) = delete;
    StoppedThread& operator=(const StoppedThread&) = delete;

    bool stopped() const { return m_stopped; }

private:
    pid_t m_tid;
    bool m_stopped = false;
};

class FaultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_session = std::make_unique<XSession>(); }
    static void TearDownTestSuite() { s_session.reset(); }

    void SetUp() override {
        m_config = config::default_app_config(config::AppLanguage::En);
        for (size_t i = 0; i < m_config.bindings.size(); ++i)
            m_config.bindings[i].action = {actions::ActionType::RunShellCommand, marker_command(marker(i))};
    }

    void TearDown() override {
        if (m_vortixa && m_vortixa->running())
            expect_clean_stop(*m_vortixa);
        m_vortixa.reset();
        m_client.reset();
        m_x.reset();
    }

    /// What became of each stroke: the capture's phases with their point counts (debug.log) and the recognizer's
    /// verdicts (recognition.jsonl, which drops traces when its queue is full), for a stroke that did not run.
    std::string describe_strokes() const {
        std::string text = "debug.log:\n" + read_file(m_home.vortixa_dir() / "debug.log") + "recognition.jsonl:\n";
        for (const auto& line : m_vortixa->recognition_traces()) {
            const auto trace = nlohmann::json::parse(line, nullptr, false);
            if (trace.is_discarded())
                continue;
            text += trace.value("originalPointCount", nlohmann::json()).dump() + " points, matched " +
                    trace.value("matchedBindingId", nlohmann::json()).dump() + ", rejected " +
                    trace.value("rejectedReason", nlohmann::json()).dump() + "\n";
        }
        return text;
    }

    fs::path marker(size_t binding) const { return m_home.home() / ("marker-" + std::to_string(binding)); }
    size_t runs() const { return read_lines(marker(kVBinding)).size(); }

    /// Starts vortixa (tray only) and the test client; waits until trigger presses are answered.
    void start() {
        write_config(m_home, *config::write_app_config_text(m_config));
        m_vortixa =
            std::make_unique<VortixaProcess>(*s_session, m_home, VortixaProcess::Options{{"--autostart"}, {}, {}});
        m_client = std::make_unique<TestClient>(*s_session);
        m_x = std::make_unique<XConnection>(s_session->display());
        ASSERT_TRUE(wait_until_listening(*m_vortixa, *m_x, *m_client, m_client->centre()))
            << m_vortixa->standard_error() << m_client->describe();
        m_client->clear();
    }

    /// A V drawn over the client runs its action once more; plain right clicks reach the client whole; the server
    /// holds nothing down afterwards.
    void expect_gestures_and_clicks_work(const std::string& when) {
        SCOPED_TRACE(when);
        const size_t before = runs();
        m_x->draw(3, preset_stroke(config::Preset::VGesture, {m_client->centre().x - 60, m_client->centre().y - 60}));
        EXPECT_TRUE(run_until([&] { return runs() == before + 1; }, 10s)) << "the gesture's action ran\n"
                                                                          << m_vortixa->standard_error();
        m_client->clear();
        m_x->move_to(m_client->centre());
        constexpr size_t kClicks = 5;
        for (size_t i = 1; i <= kClicks; ++i) {
            m_x->click(3);
            EXPECT_TRUE(m_client->wait_for([&](const auto& events) { return events.size() >= 2 * i; }, 10s))
                << "click " << i << "\n"
                << m_client->describe() << "debug.log:\n"
                << read_file(m_home.vortixa_dir() / "debug.log");
        }
        EXPECT_TRUE(m_client->wait_for_quiet());
        EXPECT_EQ(m_client->input_events().size(), 2 * kClicks) << m_client->describe();
        EXPECT_EQ(m_x->logically_pressed(), "");
    }

    static constexpr size_t kVBinding = 2;
    static std::unique_ptr<XSession> s_session;
    TempHome m_home;
    config::AppConfig m_config;
    std::unique_ptr<TestClient> m_client;
    std::unique_ptr<VortixaProcess> m_vortixa;
    std::unique_ptr<XConnection> m_x;
};

std::unique_ptr<XSession> FaultsTest::s_session;

TEST_F(FaultsTest, StoppedPagesHoldUpNeitherClicksNorGesturesNorTheirActions) {
    start();
    ASSERT_TRUE(run_until([&] { return !web_processes_below(m_vortixa->pid()).empty(); }, 20s));
    {
        StoppedProcesses stopped(web_processes_below(m_vortixa->pid()));
        // Many strokes first: their trail and card events have nowhere to go. Each waits for the one before it
        // to run: a press the listener answers late has its motion compressed by the X server while the pointer
        // is frozen (a slow sanitizer build behind a backlog of motion did lose a stroke's shape that way), and
        // that is not what this test is about.
        const size_t before = runs();
        constexpr size_t kStrokes = 30;
        for (size_t i = 1; i <= kStrokes; ++i) {
            m_x->draw(3, preset_stroke(config::Preset::VGesture, {200, 150}));
            ASSERT_TRUE(run_until([&] { return runs() == before + i; }, 10s))
                << "stroke " << i << ": " << runs() - before << " ran\n"
                << describe_strokes();
        }
        expect_gestures_and_clicks_work("while the pages are stopped");
        EXPECT_TRUE(m_vortixa->running());
    }
    expect_gestures_and_clicks_work("after the pages resumed");
}

TEST_F(FaultsTest, GrabsOfOtherClientsLeaveNothingPressedAndGesturesWorkAfterThem) {
    struct Case {
        const char* name;
        bool mid_stroke;  ///< the grab comes while a stroke is held
        std::function<bool(XConnection&)> grab;
        bool granted;  ///< whether the server gives the other client its grab
    };
    const Case cases[] = {
        {"a popup menu grabs the pointer", false, [](XConnection& other) { return other.grab_pointer(); }, true},
        {"a popup menu opens during a stroke", true, [](XConnection& other) { return other.grab_pointer(); }, false},
        {"a screen locker grabs the keyboard during a stroke", true,
         [](XConnection& other) { return other.grab_keyboard(); }, true},
        {"a screen locker grabs pointer and keyboard", false,
         [](XConnection& other) { return other.grab_keyboard() && other.grab_pointer(); }, true},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XConnection other(s_session->display());
        const size_t before = runs();
        const auto stroke = preset_stroke(config::Preset::VGesture, {200, 150});
        if (c.mid_stroke)
            m_x->press_and_move(3, std::vector<Point>(stroke.begin(), stroke.begin() + long(stroke.size() / 2)));
        EXPECT_EQ(c.grab(other), c.granted);
        if (c.mid_stroke) {
            m_x->tap_key("Escape");  // goes to the locker when it holds the keyboard
            m_x->press_and_move(3, std::vector<Point>(stroke.begin() + long(stroke.size() / 2), stroke.end()));
            m_x->button_up(3);
        } else {
            // Right clicks and strokes go to the grabbing client meanwhile.
            m_x->move_to(m_client->centre());
            m_x->click(3);
            m_x->draw(3, stroke);
        }
        m_x->sync();
        other.ungrab_pointer_and_keyboard();
        EXPECT_TRUE(m_client->wait_for_quiet());
        EXPECT_EQ(m_x->logically_pressed(), "");
        if (!c.mid_stroke) {
            EXPECT_EQ(runs(), before) << "nothing reached vortixa while the other client held the pointer";
        }
        m_client->clear();
        expect_gestures_and_clicks_work(std::string("after ") + c.name);
    }
}

// The listener answers each trigger press the X server holds frozen for it. Stopped (a debugger, a bug), its
// watchdog hands the presses on: a right click still reaches the window under the pointer, a stroke drawn meanwhile
// reaches it as a drag and runs nothing, and one begun before the stop ends without running; once the listener
// runs again, the capture has heard that its press was lost and gestures and clicks work as before.
TEST_F(FaultsTest, AStoppedListenerLeavesThePointerFreeAndRecovers) {
    start();
    const pid_t listener = thread_named(m_vortixa->pid(), "x11-listener");
    ASSERT_NE(listener, 0) << "the listener thread is named";
    const auto stroke = preset_stroke(config::Preset::VGesture, {m_client->centre().x - 60, m_client->centre().y - 60});
    const auto middle = stroke.begin() + long(stroke.size() / 2);
    for (const bool mid_stroke : {false, true}) {
        SCOPED_TRACE(mid_stroke ? "stopped during a stroke" : "stopped while idle");
        const size_t before = runs();
        const size_t interruptions_before =
            count_lines_containing(read_file(m_home.vortixa_dir() / "debug.log"), "input-interrupted:watchdog");
        if (mid_stroke)
            m_x->press_and_move(3, std::vector<Point>(stroke.begin(), middle));
        m_x->sync();
        // Stopped while it waits for events, as it does between them: stopped inside XCB, holding the lock the
        // watchdog's answer needs, is a debugger's stop this test does not make.
        ASSERT_TRUE(run_until([&] { return waits_in_poll(listener); }, 10s));
        {
            StoppedThread stopped(listener);
            ASSERT_TRUE(stopped.stopped());
            if (mid_stroke) {
                m_x->press_and_move(3, std::vector<Point>(middle, stroke.end()));
                m_x->button_up(3);
            }
            m_x->move_to(m_client->centre());
            m_x->click(3);
            EXPECT_TRUE(m_client->wait_for(
                [](const auto& events) {
                    return events.size() >= 2 && events[0].kind == "press" && events[0].button == 3 &&
                           events[1].kind == "release" && events[1].button == 3;
                },
                10s))
                << "the stopped listener's click reached the window\n"
                << m_client->describe();
            m_x->draw(3, stroke);
            EXPECT_TRUE(m_client->wait_for([](const auto& events) { return events.size() >= 4; }, 10s))
                << "the stroke drawn meanwhile reached the window\n"
                << m_client->describe();
            EXPECT_EQ(m_x->logically_pressed(), "");
        }
        EXPECT_TRUE(run_until(
            [&] {
                return count_lines_containing(read_file(m_home.vortixa_dir() / "debug.log"),
                                              "input-interrupted:watchdog") > interruptions_before;
            },
            10s))
            << "the capture heard that its press was lost\ndebug.log:\n"
            << read_file(m_home.vortixa_dir() / "debug.log");
        EXPECT_EQ(runs(), before) << "nothing ran from the strokes of the stall";
        EXPECT_TRUE(run_until(
            [&] { return m_vortixa->standard_error().find("the input listener stalled") != std::string::npos; }, 10s))
            << m_vortixa->standard_error();
        EXPECT_TRUE(m_client->wait_for_quiet());
        m_client->clear();
        expect_gestures_and_clicks_work("after the listener ran again");
        m_client->clear();
    }
}

// Plugging in or unplugging a display while a stroke is drawn loses neither the stroke nor the button.
TEST_F(FaultsTest, MonitorsAddedOrRemovedDuringAStrokeLoseNothing) {
    start();
    const XSession::Monitor plugged{"VortixaPlugged", 640, 0, 640, 800};
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "a monitor is added during the stroke" : "a monitor is removed during the stroke");
        const size_t before = runs();
        const auto stroke = preset_stroke(config::Preset::VGesture, {200, 150});
        const auto middle = stroke.begin() + long(stroke.size() / 2);
        m_x->press_and_move(3, std::vector<Point>(stroke.begin(), middle));
        ASSERT_TRUE(adding ? s_session->set_monitor(plugged) : s_session->delete_monitor(plugged.name));
        for (auto point = middle; point != stroke.end(); ++point) {
            std::this_thread::sleep_for(2ms);
            m_x->move_to(*point);
        }
        m_x->sync();
        m_x->button_up(3);
        EXPECT_TRUE(run_until([&] { return runs() == before + 1; }, 10s)) << "the stroke's action ran\n"
                                                                          << m_vortixa->standard_error();
        EXPECT_EQ(m_x->logically_pressed(), "");
        expect_gestures_and_clicks_work(adding ? "after a monitor was added" : "after a monitor was removed");
        EXPECT_TRUE(m_vortixa->running());
    }
}

TEST_F(FaultsTest, LostConnectionToTheDisplayEndsTheProgramWithAClearMessage) {
    for (const bool mid_stroke : {false, true}) {
        SCOPED_TRACE(mid_stroke ? "during a stroke" : "while idle");
        start();
        if (mid_stroke)
            m_x->press_and_move(3, line({200, 300}, 200, 0, 20));
        m_x.reset();
        m_client.reset();
        s_session->stop_server();
        const auto status = m_vortixa->stop(0, 15s);  // signal 0: only wait for the end
        s_session->restart_server();
        ASSERT_TRUE(status.has_value()) << "still running without its display\n" << m_vortixa->standard_error();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << describe_status(*status);
        EXPECT_NE(m_vortixa->standard_error().find("Vortixa lost its connection to the X display"), std::string::npos)
            << m_vortixa->standard_error();
        m_vortixa.reset();
    }
}

// Libraries that talk to the server through XCB (Mesa's GLX while GDK sets up GL for WebKit's first web context)
// read through the empty reply a broken connection gives, before Xlib's handler has run. Such a fault after the
// server went ends the program as the lost display does; with the server there, a fault is still a crash.
TEST(LostDisplayFault, AFaultAfterTheServerWentEndsAsTheLostDisplayAnyOtherAsACrash) {
    for (const bool server_gone : {true, false}) {
        SCOPED_TRACE(server_gone ? "after the server went" : "with the server there");
        XSession::Options no_window_manager;
        no_window_manager.window_manager = false;
        XSession session(no_window_manager);
        TempHome home;
        ChildOptions options;
        options.argv = {VORTIXA_LOST_DISPLAY_PROBE};
        options.environment = session.environment();
        options.pipe_stdout = true;
        options.stderr_path = home.home() / "stderr.txt";
        ChildProcess probe(options);
        ASSERT_EQ(LineReader(probe.stdout_pipe()).next(10s), "ready") << read_file(home.home() / "stderr.txt");
        if (server_gone)
            session.stop_server();
        probe.signal(SIGUSR1);
        const auto status = probe.wait_for_exit(10s);
        ASSERT_TRUE(status.has_value()) << "the probe did not end";
        const std::string standard_error = read_file(home.home() / "stderr.txt");
        if (server_gone) {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe_status(*status);
            EXPECT_NE(standard_error.find("Vortixa lost its connection to the X display " + session.display() +
                                          "; quitting."),
                      std::string::npos)
                << standard_error;
            EXPECT_EQ(standard_error.find("panicked"), std::string::npos) << standard_error;
        } else {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << describe_status(*status);
            EXPECT_NE(standard_error.find("Vortixa panicked: fatal signal SIGSEGV"), std::string::npos)
                << standard_error;
            EXPECT_EQ(standard_error.find("lost its connection"), std::string::npos) << standard_error;
        }
    }
}

}  // namespace
}  // namespace vortixa::integration
