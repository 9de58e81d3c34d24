#pragma once

#include "common/blocking_queue.h"
#include "config/application_scope.h"
#include "gesture/gesture_point.h"
#include "recognition/recognizer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/// The recognition trace: one JSON line per recognition in "recognition.jsonl" next to the configuration file,
/// written by a background thread so that recognition never waits for the disk.
namespace vortixa::gesture_diagnostics {

inline constexpr char TRACE_FILE_NAME[] = "recognition.jsonl";
inline constexpr std::size_t TRACE_QUEUE_CAPACITY = 16;
inline constexpr std::uint64_t TRACE_ROTATION_LIMIT = 4194304;  // 4 MiB
inline constexpr std::size_t TRACE_POINT_CAP = 4096;

/// Where a stroke was drawn and what it ran, beside the recognizer's verdict.
struct TraceOutcome {
    /// The desktop entry of the application the stroke was drawn over; none when unknown.
    std::optional<std::string> application;
    /// The action that ran (the binding's own or an override); none on rejection.
    std::optional<config::ChosenAction> action;
};

/// One line of the trace file.
struct Trace {
    std::uint64_t timestamp_ms = 0;  ///< wall clock, milliseconds since the Unix epoch (0 before it)
    std::uint64_t duration_us = 0;   ///< recognition time
    double match_threshold = 0.0;    ///< as configured
    std::optional<std::string> matched_binding_id;
    double confidence = 0.0;
    std::optional<std::string> rejected_reason;
    std::vector<recognition::CandidateScore> top_candidates;
    std::optional<std::size_t> matched_sample_index;  ///< the matched binding's winning sample; none on rejection
    std::optional<std::string> application;
    std::optional<config::ChosenAction> action;
    std::uint64_t original_point_count = 0;
    std::vector<gesture::GesturePoint> points;  ///< relative to the first point, at most TRACE_POINT_CAP
};

/// Builds the trace of one recognition. Strokes of more than TRACE_POINT_CAP points are first resampled to that
/// many evenly spaced points (or, when the stroke has no measurable length, thinned by index), then every point
/// is taken relative to the stroke's first point.
Trace make_trace(const std::vector<gesture::GesturePoint>& points, const recognition::SymbolMatchResult& result,
                 std::chrono::nanoseconds duration, std::chrono::system_clock::time_point now,
                 const TraceOutcome& outcome = {});

/// The compact JSON line (no line feed): "algorithm", "timestampMs", "durationUs", "matchThreshold",
/// "matchedBindingId", "confidence", "rejectedReason", "topCandidates" (each with its "sampleIndex"),
/// "matchedSampleIndex", "application" (null when unknown), "action" (the action that ran, null on rejection),
/// "actionOverride" (the index of the override that gave it, null for the binding's own), "originalPointCount",
/// "points", with non-finite numbers as null.
std::string trace_line(const Trace& trace);

/// The previous generation beside `trace_path`: its extension replaced by "previous.jsonl".
std::filesystem::path previous_trace_path(const std::filesystem::path& trace_path);

/// Appends `line` and a line feed to `path` (created 0600), first moving the file to the previous generation when
/// the append would make it larger than `limit`. Returns the error text on failure, nothing on success. Only the
/// writer thread calls it.
std::optional<std::string> append_trace(const std::filesystem::path& path, std::string_view line, std::uint64_t limit);

/// Where the recognition worker hands its traces.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    /// Called once per recognition with the stroke as received. Never fails and never waits on I/O.
    virtual void record(const std::vector<gesture::GesturePoint>& points, const recognition::SymbolMatchResult& result,
                        std::chrono::nanoseconds duration, const TraceOutcome& outcome = {}) = 0;
};

/// The trace writer: the first `record` resolves the configuration file's path and starts the thread
/// "gesture-diagnostics" behind a queue of TRACE_QUEUE_CAPACITY traces; a full queue drops the newest trace. When
/// the path cannot be resolved or the thread cannot start, tracing stays off. Destruction writes what is queued
/// and joins the thread.
class TraceWriter final : public TraceSink {
public:
    /// `resolve_config_path` answers the path of "config.json", or nothing when it cannot be determined.
    explicit TraceWriter(std::function<std::optional<std::filesystem::path>()> resolve_config_path);
    ~TraceWriter() override;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void record(const std::vector<gesture::GesturePoint>& points, const recognition::SymbolMatchResult& result,
                std::chrono::nanoseconds duration, const TraceOutcome& outcome = {}) override;

private:
    void start();
    void run(std::filesystem::path trace_path);

    std::function<std::optional<std::filesystem::path>()> m_resolve_config_path;
    std::once_flag m_started;
    bool m_enabled = false;  // written once inside call_once, read after it
    BlockingQueue<Trace> m_queue{TRACE_QUEUE_CAPACITY};
    std::thread m_thread;
};

}  // namespace vortixa::gesture_diagnostics
