/*
 * Carries each recognition from the calling thread to a line in the trace file.
 * TraceWriter::record starts the writer thread on its first call, has make_trace copy what is
 * needed and queues the result. The thread in run pops traces in turn, has trace_line serialize
 * them and append_trace rotate and write the file. Once started, the two sides meet only in the
 * queue, so closing it is what ends the thread.
 */
#include "gesture_diagnostics/recognition_trace.h"

#include "actions/action_json.h"
#include "common/thread_name.h"
#include "common/unique_fd.h"
#include "gesture/stroke_normalization.h"
#include "gesture/symbol_similarity.h"
#include "recognition/match_json.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vortixa::gesture_diagnostics {
namespace {

using gesture::GesturePoint;
using recognition::Json;

// The error number is a parameter so that errno is read at the call, before building the text can
// change it.
std::string errno_text(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

/// At most TRACE_POINT_CAP points: evenly spaced along the path, or evenly by index when the path has no usable
/// length (a stroke of repeated or non-finite points), so that the cap holds for every stroke.
std::vector<GesturePoint> capped_points(const std::vector<GesturePoint>& points) {
    if (points.size() <= TRACE_POINT_CAP)
        return points;
    if (auto resampled = gesture::resample_points(points, TRACE_POINT_CAP))
        return std::move(*resampled);
    std::vector<GesturePoint> thinned;
    thinned.reserve(TRACE_POINT_CAP);
    // Scales the index so that both the first and the last point are kept. With 8191 points the
    // factor is 8190 / 4095 = 2, giving indices 0, 2, ... 8190. The stroke is longer than the cap
    // here, so no index repeats.
    for (std::size_t i = 0; i < TRACE_POINT_CAP; ++i)
        thinned.push_back(points[i * (points.size() - 1) / (TRACE_POINT_CAP - 1)]);
    return thinned;
}

// Clamps before the cast, because a negative value such as -1 would wrap to a huge unsigned
// number.
std::uint64_t non_negative_count(long long value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

}  // namespace

Trace make_trace(const std::vector<GesturePoint>& points, const recognition::SymbolMatchResult& result,
                 std::chrono::nanoseconds duration, std::chrono::system_clock::time_point now,
                 const TraceOutcome& outcome) {
    Trace trace;
    trace.timestamp_ms =
        non_negative_count(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    trace.duration_us = non_negative_count(std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    trace.match_threshold = result.match_threshold;
    if (result.matched)
        trace.matched_binding_id = result.matched->id;
    trace.confidence = result.confidence;
    trace.rejected_reason = result.rejected_reason;
    trace.top_candidates = result.top_candidates;
    // Takes the first candidate as the matched binding's, so it relies on top_candidates being
    // ordered best first.
    if (result.matched && !result.top_candidates.empty())
        trace.matched_sample_index = result.top_candidates.front().sample_index;
    trace.application = outcome.application;
    trace.action = outcome.action;
    // Counted before capping, so a reader can tell that a long stroke was thinned.
    trace.original_point_count = points.size();
    if (!points.empty()) {
        // Resampling and thinning both keep the first point, so the trace starts at (0, 0) for
        // finite input: (100, 200), (103, 196) becomes (0, 0), (3, -4).
        const GesturePoint origin = points.front();
        trace.points = capped_points(points);
        for (auto& p : trace.points)
            p = GesturePoint{p.x - origin.x, p.y - origin.y};
    }
    return trace;
}

std::string trace_line(const Trace& trace) {
    Json json = Json::object();
    json["algorithm"] = gesture::SIMILARITY_ALGORITHM;
    json["timestampMs"] = trace.timestamp_ms;
    json["durationUs"] = trace.duration_us;
    json["matchThreshold"] = recognition::number_or_null(trace.match_threshold);
    // An absent value is written as null rather than left out, so every line has the same keys.
    json["matchedBindingId"] = trace.matched_binding_id ? Json(*trace.matched_binding_id) : Json(nullptr);
    json["confidence"] = recognition::number_or_null(trace.confidence);
    json["rejectedReason"] = trace.rejected_reason ? Json(*trace.rejected_reason) : Json(nullptr);
    Json candidates = Json::array();
    for (const auto& candidate : trace.top_candidates)
        candidates.push_back(recognition::candidate_json(candidate));
    json["topCandidates"] = std::move(candidates);
    json["matchedSampleIndex"] = trace.matched_sample_index ? Json(*trace.matched_sample_index) : Json(nullptr);
    json["application"] = trace.application ? Json(*trace.application) : Json(nullptr);
    json["action"] = trace.action ? Json(actions::to_json(trace.action->action)) : Json(nullptr);
    // Tests whether an index is present, not its value, so override 0 is written as 0 and stays
    // distinct from null.
    json["actionOverride"] =
        trace.action && trace.action->override_index ? Json(*trace.action->override_index) : Json(nullptr);
    json["originalPointCount"] = trace.original_point_count;
    Json points = Json::array();
    for (const auto& p : trace.points) {
        Json point = Json::object();
        point["x"] = recognition::number_or_null(p.x);
        point["y"] = recognition::number_or_null(p.y);
        points.push_back(std::move(point));
    }
    json["points"] = std::move(points);
    // Binding ids come from the configuration file and may hold invalid UTF-8; replace it rather than throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Works on a copy because replace_extension modifies the path in place; "recognition.jsonl" gives
// "recognition.previous.jsonl".
std::filesystem::path previous_trace_path(const std::filesystem::path& trace_path) {
    return std::filesystem::path(trace_path).replace_extension("previous.jsonl");
}

std::optional<std::string> append_trace(const std::filesystem::path& path, std::string_view line, std::uint64_t limit) {
    std::error_code error;
    // A file that does not exist yet sets the error, which skips rotation and lets open create it.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The extra 1 is the line feed. With a limit of 100 and 90 bytes on disk, a 9-byte line still
    // fits and a 10-byte line rotates first. The rename replaces an older previous generation, so
    // at most two are kept; if it fails, nothing is appended.
    if (!error && limit < size + line.size() + 1) {
        std::filesystem::rename(path, previous_trace_path(path), error);
        if (error)
            return "could not rotate " + path.string() + ": " + error.message();
    }

    // Opened anew for each line, so a file just renamed away is recreated here. The mode applies
    // only on creation.
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return errno_text("could not open the trace file", errno);
    std::string data(line);
    data.push_back('\n');
    std::size_t written = 0;
    // A write may accept only part of the data, so the loop resumes at the offset reached. An
    // interrupted call is retried from the same offset, and a zero result ends the loop, which
    // could otherwise spin forever.
    while (written < data.size()) {
        const ssize_t n = ::write(file.get(), data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno_text("could not write the trace file", errno);
        if (n == 0)
            return std::string("could not write the trace file: no progress");
        written += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

TraceWriter::TraceWriter(std::function<std::optional<std::filesystem::path>()> resolve_config_path)
    : m_resolve_config_path(std::move(resolve_config_path)) {}

TraceWriter::~TraceWriter() {
    // Must come before the join: run returns only once pop yields nothing, which takes a closed
    // queue. The thread is not joinable when record was never called or start gave up.
    m_queue.close();
    if (m_thread.joinable())
        m_thread.join();
}

void TraceWriter::start() {
    const auto config_path = m_resolve_config_path();
    if (!config_path)
        return;
    auto trace_path = *config_path;
    trace_path.replace_filename(TRACE_FILE_NAME);
    try {
        // The path is captured by value because the local is gone once start returns. m_enabled is
        // set only after the thread exists, so a failed start leaves it false.
        m_thread = std::thread([this, trace_path] { run(trace_path); });
        m_enabled = true;
    } catch (const std::system_error&) {
        // Tracing stays off; recognition does not depend on it.
    }
}

void TraceWriter::record(const std::vector<GesturePoint>& points, const recognition::SymbolMatchResult& result,
                         std::chrono::nanoseconds duration, const TraceOutcome& outcome) {
    // Concurrent first callers wait here until start has returned, which makes the plain m_enabled
    // safe to read below. A start that gave up still counts as done and is not retried.
    std::call_once(m_started, [this] { start(); });
    if (!m_enabled)
        return;
    // The trace holds its own copy of the points, so the caller's stroke need not outlive this
    // call.
    m_queue.push(make_trace(points, result, duration, std::chrono::system_clock::now(), outcome));
}

void TraceWriter::run(std::filesystem::path trace_path) {
    set_current_thread_name("gesture-diagnostics");
    while (auto queued = m_queue.pop()) {
        const Trace& trace = *queued;
        std::string line;
        try {
            line = trace_line(trace);
        } catch (const Json::exception&) {
            continue;  // an unserializable trace is dropped
        }
        // A failed append loses this line only; the next one is tried again.
        (void)append_trace(trace_path, line, TRACE_ROTATION_LIMIT);
    }
}

}  // namespace vortixa::gesture_diagnostics
