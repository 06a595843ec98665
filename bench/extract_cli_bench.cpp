// Extracting every icon group of a DLL as original icon files from the command line, one process
// per file, process start included: `morvane --extract --format ico` beside `wrestool -x -t14`
// (icoutils) and Debian's icoextract (which writes one group per run, so one run per group) on
// the same file, each into a fresh folder; and listing them, `morvane --list` beside
// `wrestool -l -t14`. Each figure is the median of its runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

const std::string kFixtures = MORVANE_FIXTURES_DIR;

bool Have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

enum class Tool { Morvane, Wrestool, Icoextract };

void Extract(benchmark::State& state, Tool tool, const std::string& file, int groups) {
    if (tool == Tool::Wrestool && !Have("wrestool")) return state.SkipWithError("wrestool is not installed");
    if (tool == Tool::Icoextract && !Have("icoextract")) return state.SkipWithError("icoextract is not installed");
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = bench::FreshFolder("cli");
        state.ResumeTiming();
        bool ok = true;
        switch (tool) {
        case Tool::Morvane:
            ok = bench::Run({MORVANE_PROGRAM, "--extract", "--format", "ico", "--digits", "4", "--output", dir, file}) == 0;
            break;
        case Tool::Wrestool:
            ok = bench::Run({"wrestool", "-x", "-t14", "-o", dir, file}) == 0;
            break;
        case Tool::Icoextract:
            for (int i = 0; i < groups && ok; ++i) {
                ok = bench::Run({"icoextract", "-n", std::to_string(i), file, dir + "/" + std::to_string(i) + ".ico"}) == 0;
            }
            break;
        }
        state.PauseTiming();
        size_t written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) written += entry.is_regular_file() ? 1 : 0;
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
        if (!ok || written != static_cast<size_t>(groups)) {
            state.SkipWithError("not every group was written");
            break;
        }
    }
}

// One listing of every icon group of `file`, output thrown away.
void List(benchmark::State& state, Tool tool, const std::string& file) {
    if (tool == Tool::Wrestool && !Have("wrestool")) return state.SkipWithError("wrestool is not installed");
    for (auto _ : state) {
        const bool ok = tool == Tool::Morvane ? bench::Run({MORVANE_PROGRAM, "--list", file}) == 0
                                              : bench::Run({"wrestool", "-l", "-t14", file}) == 0;
        if (!ok) {
            state.SkipWithError("the listing failed");
            break;
        }
    }
}

const int kRegistered = [] {
    const struct {
        const char* label;
        std::string path;
        int groups;
        bool icoextract;
    } files[] = {{"dll120", kFixtures + "/pe32/icons120.dll", 120, true},
                 {"system300", kFixtures + "/large/system300.dll", 300, true},
                 {"dll2000", kFixtures + "/large/large2000.dll", 2000, false}};
    for (const auto& f : files) {
        const struct {
            const char* name;
            Tool tool;
        } tools[] = {{"morvane", Tool::Morvane}, {"wrestool", Tool::Wrestool}, {"icoextract", Tool::Icoextract}};
        for (const auto& t : tools) {
            if (t.tool == Tool::Icoextract && !f.icoextract) continue;  // 2000 runs of Python
            const std::string name = std::string("BM_ExtractOriginalIcons/") + f.label + "/" + t.name;
            auto* b = benchmark::RegisterBenchmark(name.c_str(), Extract, t.tool, f.path, f.groups);
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            if (t.tool == Tool::Icoextract) {
                b->Iterations(1);  // a Python start for every group
            } else {
                if (t.tool != Tool::Morvane) b->Iterations(3);
                b->Repetitions(3)->ReportAggregatesOnly(true);
            }
            if (t.tool == Tool::Icoextract) continue;
            const std::string list = std::string("BM_ListIcons/") + f.label + "/" + t.name;
            benchmark::RegisterBenchmark(list.c_str(), List, t.tool, f.path)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
