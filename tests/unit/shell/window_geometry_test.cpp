/*
 * Tests how a window's remembered size and position are fitted to the current displays, turned
 * into text and back, and kept in a file. The file tests follow a geometry from keep through a
 * queue of jobs to the disk. WindowGeometryFile reads at the start, holds a change while it has no
 * worker to give it to, and leaves the writing to jobs that the test runs on another thread.
 */
#include "shell/window_geometry.h"

#include "support/fake_desktop.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace vortixa::shell {
namespace {

const Rect kLeft{0, 0, 1920, 1080};
const Rect kRight{1920, 0, 1280, 1024};

TEST(WindowGeometry, FittedToTheDisplaysThereAreNow) {
    // A geometry is an optional origin followed by width and height; without an origin, the
    // desktop chooses the place.
    struct Case {
        const char* what;
        WindowGeometry saved;
        std::vector<Rect> displays;
        WindowGeometry expected;
    };
    // In the "pulled inside" case the window would reach x 1700 + 1000 = 2700 and y 900 + 700 =
    // 1600 on a 1920 by 1080 display, so its origin moves to 1920 - 1000 = 920 and 1080 - 700 =
    // 380. In the "sliver" case it spans x -950 to 50, and 50 units of title bar are too few to
    // keep the place.
    const Case cases[] = {
        {"kept where it lies whole", {Point{300, 200}, 1000, 700}, {kLeft, kRight}, {Point{300, 200}, 1000, 700}},
        {"kept on the second display", {Point{2000, 50}, 1000, 700}, {kLeft, kRight}, {Point{2000, 50}, 1000, 700}},
        {"never below the minimum", {Point{300, 200}, 400, 300}, {kLeft}, {Point{300, 200}, 920, 620}},
        {"never above the largest display", {Point{0, 0}, 5000, 3000}, {kLeft, kRight}, {Point{0, 0}, 1920, 1080}},
        {"pulled inside the display its title bar is on",
         {Point{1700, 900}, 1000, 700},
         {kLeft},
         {Point{920, 380}, 1000, 700}},
        {"the display it was on is gone: placed anew",
         {Point{2000, 50}, 1000, 700},
         {kLeft},
         {std::nullopt, 1000, 700}},
        {"a title bar above every display: placed anew",
         {Point{300, -200}, 1000, 700},
         {kLeft, kRight},
         {std::nullopt, 1000, 700}},
        {"only a sliver of the title bar on a display: placed anew",
         {Point{-950, 100}, 1000, 700},
         {kLeft},
         {std::nullopt, 1000, 700}},
        {"size only where the desktop places windows", {std::nullopt, 1000, 700}, {kLeft}, {std::nullopt, 1000, 700}},
        {"no displays known: the minimum alone", {Point{300, 200}, 400, 700}, {}, {Point{300, 200}, 920, 700}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitted_window_geometry(c.saved, c.displays, 920, 620), c.expected);
    }
}

TEST(WindowGeometry, TextRoundTripsAndDamageMeansNone) {
    // Covers a negative and a fractional coordinate, and a geometry that has no origin at all.
    for (const auto& geometry : {WindowGeometry{Point{-10, 20.5}, 960, 680}, WindowGeometry{std::nullopt, 960, 680}})
        EXPECT_EQ(parse_window_geometry(window_geometry_text(geometry)), geometry);
    // Besides broken syntax, this rejects a missing size, a size given as text, sizes of zero or
    // less, and a key that appears twice.
    for (const char* damaged :
         {"", "{", "[]", R"({"width": 960})", R"({"width": "960", "height": 680})", R"({"width": 0, "height": 680})",
          R"({"width": 960, "height": -1})", R"({"width": 960, "height": 680, "width": 970})"})
        EXPECT_EQ(parse_window_geometry(damaged), std::nullopt) << damaged;
    // An origin needs both of its coordinates.
    EXPECT_EQ(parse_window_geometry(R"({"x": 5, "width": 960, "height": 680})"),
              (WindowGeometry{std::nullopt, 960, 680}));
}

/// The ordered slow-work thread as the geometry file sees it: jobs wait until the test runs them, on a thread that
/// is not the main one.
struct QueuedWork {
    std::vector<std::function<void()>> jobs;
    // The returned function holds a pointer to this object, so the queue must outlive whatever it
    // is handed to.
    OrderedWork work() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    // Takes the jobs out before the thread starts, so the list is empty afterwards, and joins, so
    // their writes are finished when this returns.
    void run_off_main() {
        std::thread([jobs = std::exchange(jobs, {})] {
            for (const auto& job : jobs)
                job();
        }).join();
    }
};

TEST(WindowGeometryFile, ReadsAtStartAndWritesOnlyOnTheSlowWorkThreadTheLastChangeWinning) {
    testing::TemporaryFolder folder;
    const auto file = folder.path() / "settings-window.json";
    const WindowGeometry left{Point{150, 90}, 960, 680};
    write_window_geometry(file, left);
    auto main_thread = std::make_shared<testing::FakeMainThread>();
    WindowGeometryFile memory(file, main_thread);
    EXPECT_EQ(memory.saved(), left);

    // Kept before the slow-work thread exists: nothing is written until it does.
    const WindowGeometry moved{Point{260, 40}, 960, 680};
    // The geometry must differ from the one on disk, or the next check could not tell a premature
    // write from none.
    memory.keep(moved);
    EXPECT_EQ(read_window_geometry(file), left);
    QueuedWork queue;
    memory.write_with(queue.work());
    ASSERT_EQ(queue.jobs.size(), 1u);
    EXPECT_EQ(read_window_geometry(file), left) << "written on the main thread";

    const WindowGeometry larger{Point{260, 40}, 1200, 800};
    // The job queued for the earlier move has not run yet; whatever the queue holds, the file must
    // end up with this later geometry.
    memory.keep(larger);
    EXPECT_EQ(read_window_geometry(file), left) << "written on the main thread";
    queue.run_off_main();
    EXPECT_EQ(read_window_geometry(file), larger);
    // No temporary file may remain beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "settings-window.json.tmp"));

    // Once the thread goes, a change waits for the next one instead of reaching a thread that has ended.
    memory.write_with({});
    // Differs from what the file now holds, so there is a real change that has to be kept in
    // memory until a worker is supplied again below.
    memory.keep(left);
    EXPECT_TRUE(queue.jobs.empty());
    memory.write_with(queue.work());
    queue.run_off_main();
    EXPECT_EQ(read_window_geometry(file), left);
}

TEST(WindowGeometryFile, AMissingOrDamagedFileMeansNoMemory) {
    testing::TemporaryFolder folder;
    auto main_thread = std::make_shared<testing::FakeMainThread>();
    WindowGeometryFile missing(folder.path() / "settings-window.json", main_thread);
    EXPECT_EQ(missing.saved(), std::nullopt);
    EXPECT_EQ(missing.saved(), std::nullopt) << "asked again";

    {
        // The inner scope closes the stream, so the text, which lacks its closing brace, is in the
        // file before it is read.
        std::ofstream damaged(folder.path() / "damaged.json");
        damaged << R"({"width": 960)";
    }
    WindowGeometryFile damaged(folder.path() / "damaged.json", main_thread);
    EXPECT_EQ(damaged.saved(), std::nullopt);
}

}  // namespace
}  // namespace vortixa::shell
