// The capture callback on the input path: the bookkeeping done for every drag event of a stroke in progress
// (record the point, queue one "update" message), with a dispatcher thread draining the queue as in the program.
// Target: under 2 microseconds median per drag event.
#include "input/stroke_capture.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace vortixa;

class NoReplay final : public input::CaptureContext {
public:
    input::PressInputs read_press_inputs(std::uint64_t) override {
        input::PressInputs inputs;
        inputs.snapshot = m_snapshot;
        return inputs;
    }
    void replay_click(MouseButton) override {}

private:
    std::shared_ptr<const input::InputSnapshot> m_snapshot = std::make_shared<input::InputSnapshot>();
};

input::MouseEvent event(input::MouseEventKind kind, double x, double y) { return {kind, {}, x, y, 0}; }

void BM_CaptureCallbackPerDragEvent(benchmark::State& state) {
    auto queue = std::make_shared<input::CaptureQueue>();
    std::jthread dispatcher([queue] {
        while (queue->pop()) {
        }
    });
    input::StrokeCapture capture(std::make_shared<NoReplay>(), queue);
    constexpr int kStrokeLength = 1000;  // a long stroke; thinning only starts above 8192 samples
    int sample = 0;
    capture.handle(event(input::MouseEventKind::RightDown, 0, 0));
    for (auto _ : state) {
        ++sample;
        benchmark::DoNotOptimize(
            capture.handle(event(input::MouseEventKind::RightDragged, 20.0 + sample, 0.5 * sample)));
        if (sample == kStrokeLength) {
            state.PauseTiming();
            capture.handle(event(input::MouseEventKind::RightUp, 20.0 + sample, 0.5 * sample));
            capture.handle(event(input::MouseEventKind::RightDown, 0, 0));
            sample = 0;
            state.ResumeTiming();
        }
    }
    queue->close();
}
BENCHMARK(BM_CaptureCallbackPerDragEvent)->Repetitions(9)->ReportAggregatesOnly(true);

/// The press itself: reading the snapshot, deciding the trigger and queueing "input-down:accepted".
void BM_CaptureCallbackPress(benchmark::State& state) {
    auto queue = std::make_shared<input::CaptureQueue>();
    std::jthread dispatcher([queue] {
        while (queue->pop()) {
        }
    });
    input::StrokeCapture capture(std::make_shared<NoReplay>(), queue);
    for (auto _ : state) {
        benchmark::DoNotOptimize(capture.handle(event(input::MouseEventKind::RightDown, 5, 5)));
        capture.handle(event(input::MouseEventKind::EscapeDown, 5, 5));
    }
    queue->close();
}
BENCHMARK(BM_CaptureCallbackPress)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
