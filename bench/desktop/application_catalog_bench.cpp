// The application catalogue over GIO and the GTK icon theme, against a generated desktop of 300 applications
// (XDG_DATA_DIRS points at a temporary folder with their entries and a hicolor theme of PNG and SVG icons).
// Before the benchmarks run, it prints the cold figures: the first list of the process (GIO scans the folders and
// parses every entry) and the first render of every icon.
#include "linux/app/gio_desktop_entries.h"
#include "linux/app/theme_icon_renderer.h"
#include "platform/application_catalog.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using vortixa::linux_app::GioDesktopEntries;
using vortixa::linux_app::ThemeIconRenderer;
using vortixa::platform::ApplicationCatalog;

constexpr int kApplications = 300;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string svg_icon(int i) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><rect x='4' y='4' width='56' height='56' "
           "rx='12' fill='#" +
           std::to_string(100000 + i * 1733 % 800000) + "'/><circle cx='32' cy='32' r='14' fill='#fff'/></svg>";
}

// A desktop like a full one: entries with translations and generic names, every third icon an SVG, the others
// PNGs in two sizes (made from the SVGs by GdkPixbuf).
fs::path make_desktop(const fs::path& root) {
    const fs::path share = root / "share";
    write(share / "icons/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,128x128/apps,scalable/apps\n\n"
          "[48x48/apps]\nSize=48\nType=Threshold\n\n[128x128/apps]\nSize=128\nType=Threshold\n\n"
          "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    for (int i = 0; i < kApplications; ++i) {
        const std::string id = "bench-app-" + std::to_string(i);
        write(share / "applications" / (id + ".desktop"),
              "[Desktop Entry]\nType=Application\nName=Bench Application " + std::to_string(i) +
                  "\nName[zh_CN]=基准应用 " + std::to_string(i) + "\nName[de]=Testanwendung " + std::to_string(i) +
                  "\nGenericName=Benchmark Tool\nComment=One of many\nExec=/bin/true %U\nIcon=" + id +
                  "\nCategories=Utility;\nKeywords=bench;test;\nMimeType=text/plain;\n");
        const fs::path svg = share / "icons/hicolor/scalable/apps" / (id + ".svg");
        write(svg, svg_icon(i));
        if (i % 3 == 0)
            continue;
        for (int size : {48, 128}) {
            GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(svg.c_str(), size, size, nullptr);
            const fs::path png =
                share / "icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / (id + ".png");
            fs::create_directories(png.parent_path());
            gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr);
            g_object_unref(pixbuf);
        }
        fs::remove(svg);
    }
    return share;
}

struct Desktop {
    std::shared_ptr<ThemeIconRenderer> icons = std::make_shared<ThemeIconRenderer>("hicolor");
    std::shared_ptr<GioDesktopEntries> entries = std::make_shared<GioDesktopEntries>(icons);
    ApplicationCatalog catalog{entries};
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ListUncached(benchmark::State& state) {
    for (auto _ : state) {
        desktop().catalog.invalidate();
        benchmark::DoNotOptimize(desktop().catalog.list());
    }
    state.counters["applications"] = double(desktop().catalog.list().size());
}
BENCHMARK(BM_ListUncached)->Unit(benchmark::kMillisecond);

void BM_ListCached(benchmark::State& state) {
    desktop().catalog.list();
    for (auto _ : state)
        benchmark::DoNotOptimize(desktop().catalog.list());
}
BENCHMARK(BM_ListCached)->Unit(benchmark::kMicrosecond);

// One tile's icon: a PNG (scaled from 128) or an SVG (rendered at 96) to a 96 x 96 PNG data URL.
void BM_RenderIcon(benchmark::State& state) {
    const auto list = desktop().catalog.list();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop().entries->icon_data_url(list[i % list.size()].path));
        ++i;
    }
}
BENCHMARK(BM_RenderIcon)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char folder_template[] = "/tmp/vortixa-catalog-bench-XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (!folder)
        return 1;
    const fs::path root = folder;
    const fs::path share = make_desktop(root);
    // Before the first GIO call of the process, which reads the folders once.
    setenv("XDG_DATA_DIRS", share.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "home-share").c_str(), 1);
    setenv("LANGUAGE", "zh_CN", 1);

    auto start = std::chrono::steady_clock::now();
    const auto list = desktop().catalog.list();
    const double cold_list = milliseconds_since(start);
    start = std::chrono::steady_clock::now();
    int rendered = 0;
    for (const auto& application : list)
        rendered += desktop().catalog.icon_data_url(application.path) ? 1 : 0;
    const double cold_icons = milliseconds_since(start);
    std::printf("cold list of %zu applications: %.1f ms\n", list.size(), cold_list);
    std::printf("cold icons of %zu applications (%d rendered): %.1f ms\n\n", list.size(), rendered, cold_icons);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(root);
    return 0;
}
