/*
 * Follows a recognition from result to disk. make_trace combines the stroke, result, duration,
 * time and outcome, trace_line turns that into one JSON line, and append_trace adds the line to a
 * size-limited file that has one previous generation. TraceWriter runs these steps behind a
 * bounded queue on its own thread, finding the file through a callback that yields the
 * configuration path. Tests of the writer close its scope before they read results, because
 * closing it is what drains the queue.
 */
#include "gesture_diagnostics/recognition_trace.h"

#include "support/stroke_generators.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace vortixa::gesture_diagnostics {
namespace {

namespace fs = std::filesystem;
using gesture::GesturePoint;
using recognition::SymbolMatchResult;

// Owns a fresh directory for one test and deletes it with its contents at scope exit. Declare it
// before anything that writes into it, such as a TraceWriter, so that the writer is destroyed
// first.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and afterwards holds the name of the created directory.
        std::string pattern = (fs::temp_directory_path() / "vortixa-trace-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TemporaryDirectory() {
        // The error_code overload reports a failed removal here instead of throwing, since an
        // exception leaving a destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing file
// shows up as a failed comparison rather than as an exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A final newline adds no empty entry: "a\nb\n" gives two lines. Text after the last newline still
// counts as a line, so a torn write would be seen.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The numbers are sums of powers of two, so they print and parse back exactly. The matched id b-1
// is also the first candidate, whose sample index 2 is what the trace reports as
// matchedSampleIndex.
SymbolMatchResult accepted_result() {
    SymbolMatchResult result;
    result.matched = testing::binding_for("b-1", testing::line_stroke({0, 0}, {100, 0}));
    result.score = 0.125;
    result.confidence = 0.875;
    result.match_threshold = 0.75;
    result.top_candidates = {{"b-1", 0.875, 2}, {"b-2", 0.5, 0}};
    return result;
}

// Pins the whole format as text, since readers of the file may rely on key order and number style.
TEST(TraceLine, WritesEveryKeyInOrderWithPointsRelativeToTheFirst) {
    const TraceOutcome outcome{"xterm.desktop",
                               config::ChosenAction{{actions::ActionType::SendShortcut, "Ctrl+Shift+T"}, 1}};
    // The first point (10, 20) is subtracted from each point, so (12.5, 20) becomes (2.5, 0) and
    // (15, 30) becomes (5, 10). The absolute screen position does not reach the file.
    const Trace trace =
        make_trace({{10, 20}, {12.5, 20}, {15, 30}}, accepted_result(), std::chrono::microseconds(1234),
                   std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123)), outcome);
    // The comparison is on raw text because a parsed nlohmann::json object sorts its keys and
    // would hide a change of order.
    EXPECT_EQ(
        trace_line(trace),
        R"({"algorithm":"ordered-dtw-v3","timestampMs":1700000000123,"durationUs":1234,"matchThreshold":0.75,)"
        R"("matchedBindingId":"b-1","confidence":0.875,"rejectedReason":null,"topCandidates":[{"bindingId":"b-1",)"
        R"("confidence":0.875,"sampleIndex":2},{"bindingId":"b-2","confidence":0.5,"sampleIndex":0}],)"
        R"("matchedSampleIndex":2,"application":"xterm.desktop",)"
        R"("action":{"type":"sendShortcut","shortcut":"Ctrl+Shift+T"},"actionOverride":1,"originalPointCount":3,)"
        R"("points":[{"x":0.0,"y":0.0},{"x":2.5,"y":0.0},{"x":5.0,"y":10.0}]})");

    // The binding's own action over an unknown application.
    const auto own = nlohmann::json::parse(trace_line(
        make_trace({{0, 0}}, accepted_result(), std::chrono::nanoseconds(1), std::chrono::system_clock::now(),
                   TraceOutcome{std::nullopt, config::ChosenAction{accepted_result().matched->action, std::nullopt}})));
    // An unknown application and an absent override index are written as null; the keys stay
    // present.
    EXPECT_EQ(own["application"], nullptr);
    EXPECT_EQ(own["action"]["url"], "https://example.com/b-1");
    EXPECT_EQ(own["actionOverride"], nullptr);
}

// A rejected result has no matched binding, and this call passes no outcome, so the match, sample
// and action fields all have to come out as null.
TEST(TraceLine, RecordsRejectionsNonFiniteNumbersAndEmptyStrokes) {
    SymbolMatchResult rejected;
    rejected.rejected_reason = "stroke-too-short";
    // JSON has no notation for NaN, so such numbers are expected as null, which keeps the line
    // parseable.
    rejected.match_threshold = std::numeric_limits<double>::quiet_NaN();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto json = nlohmann::json::parse(trace_line(
        make_trace({{1, 1}, {nan, 2}}, rejected, std::chrono::nanoseconds(999), std::chrono::system_clock::now())));
    EXPECT_EQ(json["matchedBindingId"], nullptr);
    EXPECT_EQ(json["matchedSampleIndex"], nullptr);
    EXPECT_EQ(json["action"], nullptr);
    EXPECT_EQ(json["rejectedReason"], "stroke-too-short");
    EXPECT_EQ(json["matchThreshold"], nullptr);
    // Durations are cut down to whole microseconds, not rounded: 999 ns gives 0.
    EXPECT_EQ(json["durationUs"], 0);
    // Each coordinate is handled separately. The NaN in x becomes null while y of the same point
    // still gives 2 - 1 = 1.
    EXPECT_EQ(json["points"][1]["x"], nullptr);
    EXPECT_EQ(json["points"][1]["y"], 1.0);

    // An empty stroke has no first point to subtract, and must give an empty array rather than
    // null or a failure.
    const auto empty = nlohmann::json::parse(
        trace_line(make_trace({}, rejected, std::chrono::nanoseconds(0), std::chrono::system_clock::now())));
    EXPECT_EQ(empty["points"], nlohmann::json::array());
    EXPECT_EQ(empty["originalPointCount"], 0);
}

// The cap limits the stored points, while originalPointCount keeps the length before thinning, so
// a reader can tell that a stroke was reduced.
TEST(TraceLine, LongStrokesAreCappedAtFourThousandNinetySixPoints) {
    std::vector<GesturePoint> long_stroke;
    for (int i = 0; i < 10'000; ++i)
        long_stroke.push_back({500.0 + i * 0.1, 300.0 + std::sin(i * 0.01) * 50});
    const std::vector<GesturePoint> still(10'000, GesturePoint{7, 7});  // no length to resample along
    // The array holds pointers so that both strokes share the checks without being copied.
    for (const auto* stroke : std::array<const std::vector<GesturePoint>*, 2>{&long_stroke, &still}) {
        const auto json = nlohmann::json::parse(trace_line(
            make_trace(*stroke, accepted_result(), std::chrono::nanoseconds(0), std::chrono::system_clock::now())));
        EXPECT_EQ(json["originalPointCount"], 10'000);
        // This has to stop the test on failure, because the next line reads element 0.
        ASSERT_EQ(json["points"].size(), 4096u);
        EXPECT_EQ(json["points"][0].dump(), R"({"x":0.0,"y":0.0})");
    }
}

// A limit of 10 bytes makes the rotation rule easy to count. Each appended line costs its length
// plus one for the newline, and nullopt from append_trace means success.
TEST(AppendTrace, CreatesThePrivateFileAndRotatesOnlyWhenTheLimitWouldBeExceeded) {
    TemporaryDirectory dir;
    const fs::path path = dir.path() / "recognition.jsonl";
    const fs::path previous = dir.path() / "recognition.previous.jsonl";
    EXPECT_EQ(previous_trace_path(path), previous);

    ASSERT_EQ(append_trace(path, "aaaa", 10), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits from st_mode, leaving the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(append_trace(path, "bbbb", 10), std::nullopt);  // exactly 10 bytes: no rotation
    EXPECT_EQ(read_file(path), "aaaa\nbbbb\n");
    EXPECT_FALSE(fs::exists(previous));

    ASSERT_EQ(append_trace(path, "c", 10), std::nullopt);  // 12 bytes would exceed the limit
    EXPECT_EQ(read_file(previous), "aaaa\nbbbb\n");
    EXPECT_EQ(read_file(path), "c\n");

    // The 2 bytes present plus 29 new ones exceed 10, so the file rotates first. The line is then
    // written whole although it alone is over the limit: lines are not split or refused for their
    // size.
    ASSERT_EQ(append_trace(path, "a line longer than the limit", 10), std::nullopt);  // replaces the older one
    EXPECT_EQ(read_file(previous), "c\n");
    EXPECT_EQ(read_file(path), "a line longer than the limit\n");
}

// Losing the new line is preferred to growing past the limit or overwriting what is already there.
TEST(AppendTrace, FailedRotationWritesNothing) {
    TemporaryDirectory dir;
    const fs::path path = dir.path() / "recognition.jsonl";
    // These 6 bytes fit under the limit of 8. Adding "second" and its newline would give 13, which
    // forces the rotation that is about to fail.
    ASSERT_EQ(append_trace(path, "first", 8), std::nullopt);
    fs::create_directories(dir.path() / "recognition.previous.jsonl" / "occupied");  // rename cannot replace it
    EXPECT_TRUE(append_trace(path, "second", 8).has_value());
    EXPECT_EQ(read_file(path), "first\n");
}

TEST(TraceWriter, WritesNextToTheConfigurationFileInOrder) {
    TemporaryDirectory dir;
    {
        // The callback names the configuration file, and the trace file is placed in the same
        // directory. It holds dir by reference, so dir must outlive the writer.
        TraceWriter writer([&] { return std::optional(dir.path() / "config.json"); });
        for (int i = 0; i < 5; ++i) {
            SymbolMatchResult result;
            result.rejected_reason = "low-confidence";
            // The confidence doubles as a sequence number, 0.0 to 0.4, which lets the check below
            // prove the order of the lines.
            result.confidence = i / 10.0;
            writer.record({{0, 0}, {50, 50}}, result, std::chrono::milliseconds(2));
            // Stay under the queue's capacity so that nothing is dropped.
        }
    }
    const auto lines = lines_of(read_file(dir.path() / "recognition.jsonl"));
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto json = nlohmann::json::parse(lines[i]);
        // Exact equality works because both sides come from the same division and the JSON text
        // keeps enough digits to restore the double.
        EXPECT_EQ(json["confidence"], static_cast<double>(i) / 10.0);
        EXPECT_EQ(json["durationUs"], 2000);
    }
}

// Without a path there is nowhere to write, and the callback is asked once for three records
// rather than once for each.
TEST(TraceWriter, StaysOffWithoutAConfigurationPath) {
    TemporaryDirectory dir;
    int resolved = 0;
    {
        TraceWriter writer([&]() -> std::optional<fs::path> {
            ++resolved;
            return std::nullopt;
        });
        for (int i = 0; i < 3; ++i)
            writer.record({{0, 0}}, SymbolMatchResult{}, std::chrono::nanoseconds(1));
    }
    EXPECT_EQ(resolved, 1);
}

TEST(TraceWriter, DropsTracesWhileTheQueueIsFull) {
    TemporaryDirectory dir;
    const fs::path trace = dir.path() / "recognition.jsonl";
    // A named pipe without a reader blocks the writer thread in its first open, so the queue fills up.
    ASSERT_EQ(::mkfifo(trace.c_str(), 0600), 0);
    // Declared outside the writer's scope because the pipe is read only after the writer has
    // stopped.
    int reader = -1;
    {
        TraceWriter writer([&] { return std::optional(dir.path() / "config.json"); });
        // 40 has to be more than the queue capacity plus one, or nothing would be dropped. The
        // strokes are tiny because the queued lines must fit in the pipe's buffer while nobody
        // reads them.
        for (int i = 0; i < 40; ++i)
            writer.record({{0, 0}, {1, 1}}, SymbolMatchResult{}, std::chrono::nanoseconds(1));
        // Opening the read end releases the writer's blocked open. O_NONBLOCK keeps this call from
        // waiting in turn for a writer.
        reader = ::open(trace.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }  // the writer finishes its queue into the pipe's buffer and stops
    std::string received;
    char buffer[4096];
    // With the writing end closed, read returns 0 once the buffer is empty, which ends the loop.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    const auto count = lines_of(received).size();
    EXPECT_GE(count, TRACE_QUEUE_CAPACITY);
    EXPECT_LE(count, TRACE_QUEUE_CAPACITY + 1);  // the one being written when the queue filled, if any
}

// A storm of recognitions of very long strokes (a stuck button, a runaway script) writes whole lines only and
// never lets either trace generation grow past the rotation limit.
TEST(TraceWriter, AStormOfLongStrokesKeepsBothFilesWithinTheLimit) {
    TemporaryDirectory dir;
    testing::Stroke long_stroke;
    for (int i = 0; i < 20000; ++i)
        long_stroke.push_back({i * 0.37, std::sin(i / 40.0) * 300.0});
    // Each line holds TRACE_POINT_CAP points (about 150 KB), so a few dozen lines pass the limit. Each writer's
    // queue is filled to capacity and drained when the writer closes, so none is dropped and the files turn over.
    for (int round = 0; round < 5; ++round) {
        // A new writer each round starts with an empty queue, and its destruction at the end of
        // the round drains it before the next round begins.
        TraceWriter writer([&] { return std::optional(dir.path() / "config.json"); });
        for (std::size_t i = 0; i < TRACE_QUEUE_CAPACITY; ++i)
            writer.record(long_stroke, accepted_result(), std::chrono::microseconds(i));
    }
    std::size_t lines = 0;
    for (const auto& file : {dir.path() / TRACE_FILE_NAME, previous_trace_path(dir.path() / TRACE_FILE_NAME)}) {
        SCOPED_TRACE(file);
        // The previous generation exists only if at least one rotation took place, so this also
        // proves that the storm reached the limit.
        ASSERT_TRUE(fs::exists(file));
        EXPECT_LE(fs::file_size(file), TRACE_ROTATION_LIMIT);
        for (const auto& line : lines_of(read_file(file))) {
            // accept checks the syntax without throwing, and stopping here keeps parse from
            // throwing on a broken line.
            ASSERT_TRUE(nlohmann::json::accept(line));
            EXPECT_EQ(nlohmann::json::parse(line)["points"].size(), TRACE_POINT_CAP);
            ++lines;
        }
    }
    // Guards against two empty files, for which the loop above would check nothing.
    EXPECT_GT(lines, 0u);
}

}  // namespace
}  // namespace vortixa::gesture_diagnostics
