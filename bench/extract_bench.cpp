// What Morvane exists for, on a large file: count the icons of a DLL, extract every one and
// convert it to 16 colours as the icon save does. The same DLL's icons extracted by wrestool
// (icoutils), when it is installed, are timed in the same run and the ratio is printed. Then the
// peak memory of a child process that does the work, for a small and a large DLL.
//
// Beside the real large DLL, a page of each hostile shape that the tests use (generated at the
// start into a fresh folder under /tmp, removed at the end): icon files and DLLs whose images
// claim 8 MiB each and start 4 KiB apart, DLLs with a group of 65,535 images and directories
// out of order, PNG images with a thousand text chunks that inflate to 1 MiB each or with a GiB
// of compressed zeros after their rows, and DLLs whose 50 groups share one 1024 x 1024 image of
// each depth. A page of any of them should cost no more than about 250 ms; the work of one call
// on each (bytes read, entries examined, bytes inflated, memory) is printed. zlib alone
// inflating the rows of the 1024 x 1024 PNG is timed too: the floor of a page of such images.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"
#include "platform/shell/tests/crafted_files.h"

namespace {

const std::string kLargeDll = std::string(MORVANE_FIXTURES_DIR) + "/large/large2000.dll";
const std::string kSmallDll = std::string(MORVANE_FIXTURES_DIR) + "/pe32/icons100.dll";
constexpr win::UINT kCount = 0xFFFFFFFFu;

// The icon save's part: both bitmaps, the colour one at 4 bits and the mask at 1 bit.
void ConvertToSixteenColours(win::HDC dc, win::HICON icon) {
    win::ICONINFO info;
    if (!win::GetIconInfo(icon, &info)) return;
    static uint8_t colour[512], mask[128];
    win::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    bi.bmiHeader.biBitCount = 4;
    if (info.hbmColor) win::GetDIBits(dc, info.hbmColor, 0, 32, colour, &bi, win::DIB_RGB_COLORS);
    win::BITMAPINFO mi{};
    mi.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    mi.bmiHeader.biBitCount = 1;
    win::GetDIBits(dc, info.hbmMask, 0, 32, mask, &mi, win::DIB_RGB_COLORS);
    benchmark::DoNotOptimize(colour);
    benchmark::DoNotOptimize(mask);
    if (info.hbmColor) win::DeleteObject(info.hbmColor);
    win::DeleteObject(info.hbmMask);
}

// Count, then extract and convert icons [0, limit) of the file; the number converted.
size_t ExtractAll(const std::string& path, win::UINT limit) {
    const win::UINT count = win::ExtractIconA(0, path.c_str(), kCount);
    const win::HDC dc = win::CreateCompatibleDC(0);
    size_t done = 0;
    for (win::UINT i = 0; i < count && i < limit; ++i) {
        const win::HICON icon = win::ExtractIconA(0, path.c_str(), i);
        if (icon == 0) continue;
        ConvertToSixteenColours(dc, icon);
        win::DestroyIcon(icon);
        ++done;
    }
    win::DeleteDC(dc);
    return done;
}

void BM_MorvaneExtractAndConvert(benchmark::State& state) {
    size_t icons = 0;
    for (auto _ : state) icons = ExtractAll(kLargeDll, kCount);
    if (icons != 2000) state.SkipWithError("the large DLL did not give 2000 icons");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * icons));
    state.counters["icons"] = static_cast<double>(icons);
}
BENCHMARK(BM_MorvaneExtractAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// One page of the browser: the count and 50 icons.
void BM_MorvaneOnePage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ExtractAll(kLargeDll, 50));
}
BENCHMARK(BM_MorvaneOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// wrestool writing every icon group of the same DLL out as an icon file, to a new folder each
// iteration.
void BM_WrestoolExtract(benchmark::State& state) { bench::WrestoolExtract(state, kLargeDll, 2000); }
BENCHMARK(BM_WrestoolExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Peak resident memory of a child that counts, extracts and converts `limit` icons of a file.
long PeakRssKb(const std::string& path, win::UINT limit) {
    const pid_t pid = fork();
    if (pid == 0) {
        ExtractAll(path, limit);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    return usage.ru_maxrss;
}

// The hostile shapes written to `folder`: their paths, in the order of crafted::AllShapes.
std::vector<std::string> WriteCraftedShapes(const std::string& folder) {
    std::vector<std::string> paths;
    for (const crafted::Named& shape : crafted::AllShapes()) {
        const std::string path = folder + "/" + shape.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(shape.bytes.data(), 1, shape.bytes.size(), f) != shape.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        std::fclose(f);
        paths.push_back(path);
    }
    return paths;
}

// The work of the count and of icon 0 of each shape, and the memory of a child showing a page.
void PrintCraftedWork(const std::vector<std::string>& paths) {
    std::printf("\nOne call on each hostile shape (bytes brought in = the block cache's memory)\n");
    std::printf("%-30s %10s %6s %12s %9s %10s %6s %12s\n", "file", "bytes", "count", "icon 0 read", "entries",
                "inflated", "icon", "page RSS KiB");
    for (const std::string& path : paths) {
        win::icons::Work work;
        const auto count = static_cast<win::UINT>(win::icons::ExtractIconFromPath(path.c_str(), kCount, &work));
        const win::HICON icon = win::icons::ExtractIconFromPath(path.c_str(), 0, &work);
        if (icon != 0) win::DestroyIcon(icon);
        std::printf("%-30s %10ju %6u %12ju %9ju %10ju %6s %12ld\n", std::filesystem::path(path).filename().c_str(),
                    static_cast<uintmax_t>(std::filesystem::file_size(path)), count,
                    static_cast<uintmax_t>(work.bytesRead), static_cast<uintmax_t>(work.entriesVisited),
                    static_cast<uintmax_t>(work.bytesInflated),
                    icon != 0 ? "yes" : work.exhausted ? "budget" : "no", PeakRssKb(path, 50));
    }
}

// zlib alone inflating the compressed rows of the 1024 x 1024 PNG of the crafted shapes (its IDAT
// chunks' data, joined): what a call on such an image cannot do without.
// The data of a PNG's IDAT chunks, joined: its zlib stream.
crafted::Bytes IdatStream(const crafted::Bytes& png) {
    crafted::Bytes stream;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
        if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT")) {
            stream.insert(stream.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    return stream;
}

void BM_ZlibInflate1024Png(benchmark::State& state) {
    const crafted::Bytes stream = IdatStream(crafted::PngStream({.width = 1024, .height = 1024}));
    std::vector<uint8_t> rows(crafted::PngRowBytes(1024, 1024));
    for (auto _ : state) {
        uLongf size = rows.size();
        if (uncompress(rows.data(), &size, stream.data(), stream.size()) != Z_OK || size != rows.size()) {
            state.SkipWithError("the rows did not inflate");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ZlibInflate1024Png)->Unit(benchmark::kMillisecond);

// ISA-L alone inflating the same rows, as the decoder does (a raw deflate stream after the
// 2-byte zlib header, no checksum): the floor of a call on such an image.
void BM_IsalInflate1024Png(benchmark::State& state) {
    const crafted::Bytes stream = IdatStream(crafted::PngStream({.width = 1024, .height = 1024}));
    std::vector<uint8_t> rows(crafted::PngRowBytes(1024, 1024));
    auto inflater = std::make_unique<inflate_state>();
    for (auto _ : state) {
        isal_inflate_init(inflater.get());
        inflater->crc_flag = ISAL_DEFLATE;
        inflater->next_in = const_cast<uint8_t*>(stream.data() + 2);
        inflater->avail_in = static_cast<uint32_t>(stream.size() - 2);
        inflater->next_out = rows.data();
        inflater->avail_out = static_cast<uint32_t>(rows.size());
        if (isal_inflate(inflater.get()) < 0 || inflater->total_out != rows.size()) {
            state.SkipWithError("the rows did not inflate");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_IsalInflate1024Png)->Unit(benchmark::kMillisecond);

// The decoder on 1024 x 1024 PNG images in memory, scaled to 32 x 32 as they are decoded: the
// shapes' images without the file around them. Beside ISA-L alone, what decoding adds.
void BM_DecodePng1024(benchmark::State& state, crafted::PngShape shape) {
    const crafted::Bytes png = crafted::PngStream(shape);
    for (auto _ : state) {
        imaging::DecodedImage decoded;
        if (!imaging::DecodePngImage({png.data(), png.size()}, &decoded, {.width = 32, .height = 32})) {
            state.SkipWithError("no picture");
            break;
        }
        benchmark::DoNotOptimize(decoded.image.colour.data());
    }
}
BENCHMARK_CAPTURE(BM_DecodePng1024, rgba, crafted::PngShape{.width = 1024, .height = 1024})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePng1024, rgb, crafted::PngShape{.width = 1024, .height = 1024, .alpha = false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePng1024, rgba_paeth, crafted::PngShape{.width = 1024, .height = 1024, .filter = 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = bench::FreshFolder("crafted");
    if (folder.empty()) return 1;
    const std::vector<std::string> crafted = WriteCraftedShapes(folder);
    for (const std::string& path : crafted) {
        // One page of the browser on a hostile file, as BM_MorvaneOnePage on the real DLL.
        const std::string name = "BM_MorvaneOnePage/" + std::filesystem::path(path).filename().string();
        benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(ExtractAll(path, 50));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    bench::PrintRatio(reporter, "wrestool -x -t14 / Morvane count+extract+convert, 2000 groups", "BM_WrestoolExtract",
                      "BM_MorvaneExtractAndConvert");

    const auto baseline = PeakRssKb(kSmallDll, 0);
    std::printf("\nPeak RSS of a child process (KiB; baseline = count only, small DLL: %ld)\n", baseline);
    std::printf("%-28s %12s %12s\n", "file", "one page", "every icon");
    for (const std::string& path : {kSmallDll, kLargeDll}) {
        std::printf("%-28s %12ld %12ld\n", std::filesystem::path(path).filename().c_str(),
                    PeakRssKb(path, 50), PeakRssKb(path, kCount));
    }
    std::printf("(%s: %ju bytes; %s: %ju bytes)\n", std::filesystem::path(kSmallDll).filename().c_str(),
                static_cast<uintmax_t>(std::filesystem::file_size(kSmallDll)),
                std::filesystem::path(kLargeDll).filename().c_str(),
                static_cast<uintmax_t>(std::filesystem::file_size(kLargeDll)));
    PrintCraftedWork(crafted);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}
