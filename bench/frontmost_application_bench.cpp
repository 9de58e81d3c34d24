// The capture path reads the frontmost application at every trigger press, on the thread that holds the X
// server's synchronous grab; this measures that read, alone and while the tracker keeps replacing the value.
#include "platform/frontmost_application.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

void BM_FrontmostApplicationRead(benchmark::State& state) {
    vortixa::platform::FrontmostApplicationCache cache;
    cache.store("/usr/share/applications/org.gnome.TextEditor.desktop");
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.load());
}
BENCHMARK(BM_FrontmostApplicationRead);

void BM_FrontmostApplicationReadWhileTrackerWrites(benchmark::State& state) {
    vortixa::platform::FrontmostApplicationCache cache;
    std::atomic<bool> stop = false;
    std::thread tracker([&] {
        const std::string paths[] = {"/usr/share/applications/firefox-esr.desktop",
                                     "/usr/share/applications/org.gnome.Terminal.desktop"};
        for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i)
            cache.store(paths[i % 2]);
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.load());
    stop = true;
    tracker.join();
}
BENCHMARK(BM_FrontmostApplicationReadWhileTrackerWrites);

}  // namespace
