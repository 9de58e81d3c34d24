// Plain right clicks through the listener's grab, and gestures, while the pages' web process runs normally and
// while it is stopped (SIGSTOP): the time from the click's release until the replayed press reaches a client
// window, whether gestures still run their actions, and the memory of the native process after a storm of strokes.
// Runs the real program under its own Xvfb, openbox and session bus (the integration harness); needs a built
// build/.   build/bench/vortixa_stalled_page_bench [clicks per phase, default 100]
#include "harness/environment.h"
#include "harness/run_until.h"
#include "harness/strokes.h"
#include "harness/test_client.h"
#include "harness/vortixa_process.h"
#include "harness/x_driver.h"
#include "harness/x_session.h"

#include "actions/action.h"
#include "config/config_json.h"
#include "config/default_presets.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vi = vortixa::integration;
using namespace std::chrono_literals;

namespace {

// Walks the process tree depth first through procfs: each child is followed at once by its own
// descendants. A process that has gone, or has no children, yields an empty list, since the
// extraction fails on the first read and ends the recursion.
std::vector<pid_t> descendants_of(pid_t parent) {
    std::vector<pid_t> found;
    std::ifstream file("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child = 0; file >> child;) {
        found.push_back(child);
        for (pid_t below : descendants_of(child))
            found.push_back(below);
    }
    return found;
}

// The kernel keeps at most 15 characters of a name in comm, so callers must compare against the
// shortened form. The result is empty if the process has gone.
std::string command_name(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// Resident memory from the VmRSS line: substr(6) drops the label, and stol skips the padding and
// stops before the unit. Returns -1 when the file or the line is absent.
long rss_kib(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

/// Milliseconds from each click's release until the replayed press reached the client.
std::vector<double> click_latencies(vi::XConnection& x, vi::TestClient& client, int count) {
    std::vector<double> latencies;
    for (int i = 0; i < count; ++i) {
        // Forget earlier events, or the previous click's press would be taken for this one's.
        client.clear();
        x.button_down(3);
        // Taken before the release is sent, so the cost of sending it counts as latency.
        const auto released = std::chrono::steady_clock::now();
        x.button_up(3);
        std::chrono::steady_clock::time_point arrived{};
        vi::run_until(
            [&] {
                for (const auto& event : client.input_events())
                    if (event.kind == "press" && event.button == 3) {
                        // The client's own receive time, so a late look at the list doesn't
                        // lengthen the figure.
                        arrived = event.received;
                        return true;
                    }
                return false;
            },
            2s, 0ms);
        // A time point still at zero means no press came within the 2 s wait; the click is entered
        // as 2000 ms, so losses raise the percentiles instead of vanishing from them.
        if (arrived == std::chrono::steady_clock::time_point{})
            latencies.push_back(2000.0);
        else
            latencies.push_back(std::chrono::duration<double, std::milli>(arrived - released).count());
        std::this_thread::sleep_for(20ms);
    }
    return latencies;
}

// Needs at least one value. A percentile is the sorted value at the truncated index: of 10 values,
// 0.5 picks index 5 and 0.99 gives 9.9, so index 9, the largest.
void report(const char* phase, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double fraction) {
        return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
    };
    std::printf("%-28s clicks %3zu  p50 %6.2f ms  p90 %6.2f ms  p99 %6.2f ms  max %7.2f ms\n", phase, values.size(),
                at(0.5), at(0.9), at(0.99), values.back());
}

}  // namespace

int main(int argc, char** argv) {
    // Text that isn't a number becomes 0 and is raised to 10, which also keeps report() from
    // getting an empty list.
    const int clicks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
    vi::XSession session;
    vi::TempHome home;
    auto config = vortixa::config::default_app_config(vortixa::config::AppLanguage::En);
    // Every binding runs the same marker command, so the marker's line count tells how many
    // gestures ran an action, whichever binding matched.
    const auto marker = home.home() / "marker";
    for (auto& binding : config.bindings)
        binding.action = {vortixa::actions::ActionType::RunShellCommand, vi::marker_command(marker)};
    vi::write_config(home, *vortixa::config::write_app_config_text(config));
    vi::VortixaProcess vortixa(session, home, {{"--autostart"}, {}, {}});
    vi::TestClient client(session);
    vi::XConnection x(session.display());
    if (!vi::wait_until_listening(vortixa, x, client.centre())) {
        std::fprintf(stderr, "vortixa never listened\n%s", vortixa.standard_error().c_str());
        return 1;
    }
    std::this_thread::sleep_for(3s);  // the pages have loaded
    x.move_to(client.centre());
    report("web process running", click_latencies(x, client, clicks));

    std::vector<pid_t> web;
    for (pid_t child : descendants_of(vortixa.pid()))
        if (command_name(child).find("WebKitWebProces") != std::string::npos)
            web.push_back(child);
    // With nothing to stop, the second phase would only repeat the first.
    if (web.empty()) {
        std::fprintf(stderr, "no web process found\n");
        return 1;
    }
    for (pid_t pid : web)
        kill(pid, SIGSTOP);
    // Read once the web processes are stopped; the later reading follows both the strokes and the
    // second round of clicks, so the growth covers both.
    const long rss_before = rss_kib(vortixa.pid());
    const auto stroke = vi::preset_stroke(vortixa::config::Preset::VGesture);
    const size_t runs_before = vi::read_lines(marker).size();
    constexpr int kStrokes = 40;
    for (int i = 0; i < kStrokes; ++i)
        x.draw(3, stroke);
    const bool actions_ran =
        vi::run_until([&] { return vi::read_lines(marker).size() >= runs_before + kStrokes; }, 20s);
    // The strokes moved the pointer, and click_latencies() clicks wherever it stands.
    x.move_to(client.centre());
    report("web process stopped", click_latencies(x, client, clicks));
    std::printf("gestures while stopped: %d drawn, %zu actions ran%s\n", kStrokes,
                vi::read_lines(marker).size() - runs_before, actions_ran ? "" : " (not all)");
    std::printf("native RSS: %ld KiB before the strokes, %ld KiB after\n", rss_before, rss_kib(vortixa.pid()));
    // Stopped processes must be resumed before the shutdown, as they can't act on anything until
    // then.
    for (pid_t pid : web)
        kill(pid, SIGCONT);
    vortixa.stop(SIGTERM);
    return 0;
}
