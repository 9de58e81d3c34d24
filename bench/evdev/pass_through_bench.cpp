// The evdev pass-through's own work per frame, without the kernel: what `PassThrough::forward` costs for plain
// motion, for wheel frames that get their high resolution, and for the frames of a stroke (the capture logic
// deciding on each drag). The kernel round trip around it is timed in the test bed
// (tests/wayland/evdev/pass_through_latency.py).
#include "input/stroke_capture.h"
#include "linux/evdev/pass_through.h"

#include <benchmark/benchmark.h>
#include <linux/input.h>

#include <memory>

namespace {

using namespace vortixa;

class AllowAll final : public input::CaptureContext {
public:
    input::PressInputs read_press_inputs(std::uint64_t) override { return {}; }
    void replay_click(MouseButton) override {}
};

struct Fixture {
    std::shared_ptr<input::CaptureQueue> queue = std::make_shared<input::CaptureQueue>();
    evdev::PassThrough pass{input::make_mouse_callback(std::make_shared<AllowAll>(), queue)};
    Fixture() { pass.add_device(1, {true, true}); }
};

void BM_PlainMotion(benchmark::State& state) {
    Fixture fixture;
    const evdev::Frame frame{{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -2}};
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.pass.forward(1, frame, 0));
}
BENCHMARK(BM_PlainMotion);

void BM_DetentGetsHighResolution(benchmark::State& state) {
    Fixture fixture;
    const evdev::Frame frame{{EV_REL, REL_WHEEL, 1}};
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.pass.forward(1, frame, 0));
}
BENCHMARK(BM_DetentGetsHighResolution);

void BM_StrokeMotion(benchmark::State& state) {
    Fixture fixture;
    fixture.pass.forward(1, {{EV_KEY, BTN_RIGHT, 1}}, 0);
    const evdev::Frame frame{{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -2}};
    std::size_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.pass.forward(1, frame, 0));
        // Keeps the queue and the stroke from growing without end; a real stroke is released.
        if (++frames % 1000 == 0) {
            state.PauseTiming();
            fixture.pass.forward(1, {{EV_KEY, BTN_RIGHT, 0}}, 0);
            while (fixture.queue->try_pop()) {
            }
            fixture.pass.forward(1, {{EV_KEY, BTN_RIGHT, 1}}, 0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_StrokeMotion);

}  // namespace

BENCHMARK_MAIN();
