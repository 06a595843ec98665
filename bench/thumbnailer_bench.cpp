// The thumbnailer as a file manager runs it: one process per file, process start included, at
// 128 and 256 pixels, on a DLL of 300 icons shaped as a system DLL's (16, 32, 48 and a 256-pixel
// PNG), a .NET program with a 256-pixel PNG icon, a 16-bit program, a DLL of 2000 icons, one of
// 120 and a DLL whose first icon holds a 256-pixel PNG beside bitmaps; beside Debian's exe-thumbnailer (icoextract-thumbnailer)
// on the same files and sizes, and beside a process that does nothing (/bin/true). Also the
// thumbnailer on Linux libraries (ELF), which it refuses: what listing application/x-sharedlib
// would cost for every library a file manager shows. Each figure is the median of its runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/png_size.h"

namespace {

const std::string kFixtures = MORVANE_FIXTURES_DIR;

struct Case {
    const char* label;
    std::string path;
};
const std::vector<Case> kFiles = {
    {"system300", kFixtures + "/large/system300.dll"},
    {"dotnet", kFixtures + "/pe32/dotnet.exe"},
    {"ne16", kFixtures + "/ne/named.exe"},
    {"dll2000", kFixtures + "/large/large2000.dll"},
    {"dll120", kFixtures + "/pe32/icons120.dll"},
    {"png256", kFixtures + "/pe32/mixed.dll"},
};
const std::vector<Case> kLibraries = {
    {"libc", "/lib/x86_64-linux-gnu/libc.so.6"},
    {"libQt6Widgets", "/lib/x86_64-linux-gnu/libQt6Widgets.so.6"},
    {"libstdcxx", "/lib/x86_64-linux-gnu/libstdc++.so.6"},
};

bool HaveExeThumbnailer() { return std::system("command -v exe-thumbnailer >/dev/null 2>&1") == 0; }

// One thumbnailer process per iteration, writing a PNG of at most `size` into a fresh folder.
void Thumbnail(benchmark::State& state, const std::vector<std::string>& command, const std::string& file, int size,
               bool expectThumbnail) {
    const std::string dir = bench::FreshFolder("thumb");
    const std::string out = dir + "/thumbnail.png";
    std::vector<std::string> args = command;
    args.insert(args.end(), {"-s", std::to_string(size), file, out});
    std::pair<int, int> made{0, 0};
    for (auto _ : state) {
        const int status = bench::Run(args);
        state.PauseTiming();
        made = morvane_test::PngSize(out);
        std::filesystem::remove(out);
        state.ResumeTiming();
        const bool ok = status == 0 && made.first >= 1 && made.first <= size && made.second <= size;
        if (ok != expectThumbnail) {
            state.SkipWithError(expectThumbnail ? "no thumbnail of the right size" : "a thumbnail of a library");
            break;
        }
    }
    std::filesystem::remove_all(dir);
    state.counters["width"] = made.first;
}

void Ours(benchmark::State& state, const std::string& file, int size) {
    Thumbnail(state, {MORVANE_THUMBNAILER}, file, size, true);
}
void Theirs(benchmark::State& state, const std::string& file, int size) {
    if (!HaveExeThumbnailer()) {
        state.SkipWithError("exe-thumbnailer (icoextract-thumbnailer) is not installed");
        return;
    }
    Thumbnail(state, {"exe-thumbnailer"}, file, size, true);
}
void Library(benchmark::State& state, const std::string& file) {
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("no such library here");
        return;
    }
    Thumbnail(state, {MORVANE_THUMBNAILER}, file, 128, false);
}
void ProcessStart(benchmark::State& state) {
    for (auto _ : state) bench::Run({"/bin/true"});
}

// Keeps each benchmark's median, for the ratios printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                median[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> median;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("process_start/bin_true", ProcessStart)->Repetitions(30)->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Case& c : kFiles) {
        for (int size : {128, 256}) {
            const std::string name = std::string(c.label) + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(("morvane_thumbnailer/" + name).c_str(), Ours, c.path, size)
                ->Iterations(5)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("exe_thumbnailer/" + name).c_str(), Theirs, c.path, size)
                ->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
            pairs.emplace_back("exe_thumbnailer/" + name, "morvane_thumbnailer/" + name);
        }
    }
    for (const Case& c : kLibraries) {
        benchmark::RegisterBenchmark(("morvane_thumbnailer_elf/" + std::string(c.label)).c_str(), Library, c.path)
            ->Iterations(5)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians, process start included (exe-thumbnailer / morvane-thumbnailer):\n");
    for (const auto& [theirs, ours] : pairs) {
        const auto t = reporter.median.find(theirs), o = reporter.median.find(ours);
        if (o == reporter.median.end()) {
            std::printf("%-28s did not run\n", ours.c_str());
        } else if (t == reporter.median.end()) {
            std::printf("%-28s %7.2f ms; exe-thumbnailer gave no thumbnail or did not run\n", ours.c_str(), o->second * 1e3);
        } else {
            std::printf("%-28s %7.2f ms against %8.1f ms: %.0fx\n", ours.c_str(), o->second * 1e3, t->second * 1e3,
                        t->second / o->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
