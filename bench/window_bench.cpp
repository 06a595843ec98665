// The main window's work on a large DLL (2000 icon groups), through the real TForm1 on the
// headless widget set, driven by the same messages as the window system sends:
//   - opening the file with the Open dialog: the count, 50 extractions and the grid update;
//   - turning a page with the right arrow: 50 extractions and the grid update;
//   - a batch save of every icon to a new folder, beside wrestool -x -t14 writing the same
//     icons to a new folder in the same run, printed as a ratio;
//   - the peak memory of a fresh process that browses the file page by page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <vector>

#include "Setumei/form2.h"
#include "bench/bench_support.h"
#include "mainwindow/form1.h"
#include "platform/gdi/gdi.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

const std::string kLargeDll = std::string(MORVANE_FIXTURES_DIR) + "/large/large2000.dll";
const std::string kSmallDll = std::string(MORVANE_FIXTURES_DIR) + "/pe32/icons100.dll";
constexpr int kLargeIcons = 2000;
constexpr uintmax_t kIconFileSize = 766;

// The program's two windows on a headless widget set, made as start-up makes them and destroyed
// with the object.
class Window {
public:
    Window() {
        ws::SetWidgetSet(&set);
        ResetBrowsingState();
        vcl::Application->Initialize();
        vcl::Application->SetTitle("Morvane File");
        vcl::Application->CreateForm(Form1);
        vcl::Application->CreateForm(Form2);
    }
    ~Window() {
        vcl::Application->DestroyComponents();
        Form1 = nullptr;
        Form2 = nullptr;
        ws::SetWidgetSet(nullptr);
    }
    void Choose(vcl::TMenuItem* item) { win::SendMessageA(Form1->Handle(), win::WM_COMMAND, item->Command(), 0); }
    void Click(vcl::TWinControl* control) { win::SendMessageA(control->Handle(), win::CN_CLICKED, 0, 0); }
    // "開く(&O)" with the Open dialog answered by one file.
    void Open(const std::string& file) {
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {file}, 1, false});
        Choose(Form1->Open2);
    }
    // The right page arrow.
    void NextPage() { Click(Form1->BitBtn4); }
    // The icon handle that grid slot `slot` shows (0 for an empty slot).
    win::HICON Shown(int slot) { return Form1->GridImage(slot)->Picture()->Icon()->Handle(); }

    ws::HeadlessWidgetSet set;
};

// A page is shown in full when all fifty slots hold an icon.
bool FullPage(Window& window) {
    for (int slot = 0; slot < IconsPerPage; ++slot)
        if (window.Shown(slot) == 0) return false;
    return true;
}

// Opening the large DLL through the Open dialog: count, 50 extractions, the grid. The same file
// is opened again each iteration; the window keeps nothing of it between openings (the grid is
// cleared and every icon is extracted anew from the file).
void BM_WindowOpenFirstPage(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        window.Open(kLargeDll);
        benchmark::DoNotOptimize(window.Shown(49));
    }
    if (IconCount != kLargeIcons || CurrentPage != 1 || !FullPage(window) || !window.set.MessageBoxes().empty())
        state.SkipWithError("the large DLL did not show a full first page");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * IconsPerPage);
    state.counters["pages"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowOpenFirstPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The right arrow: the next 50 icons. After the last page the file is opened again outside the
// timed part, so every timed click shows a new page of 50.
void BM_WindowNextPage(benchmark::State& state) {
    Window window;
    window.Open(kLargeDll);
    int pages = 0;
    bool allFull = true;
    for (auto _ : state) {
        if (CurrentPage == PageCount) {
            state.PauseTiming();
            window.Open(kLargeDll);
            state.ResumeTiming();
        }
        window.NextPage();
        benchmark::DoNotOptimize(window.Shown(49));
        ++pages;
        if ((pages & 15) == 0) {  // spot-check without weighing on every iteration
            state.PauseTiming();
            allFull = allFull && FullPage(window);
            state.ResumeTiming();
        }
    }
    if (!allFull || !FullPage(window) || PageCount != kLargeIcons / IconsPerPage || !window.set.MessageBoxes().empty())
        state.SkipWithError("a page of the large DLL was not full");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * IconsPerPage);
    state.counters["pages"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowNextPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The save button in batch mode: every icon of the large DLL, 766 bytes each, into a new folder
// per iteration under the fixed name part "ic" with four digits (ic0000.ico .. ic1999.ico). The
// folder is made under `root`, checked and removed outside the timed part. With `overEarlier`
// the folder already holds the 2000 files of an earlier batch (saved outside the timed part),
// which the timed batch replaces: every file then replaces one that may be on the disk, so the
// batch holds the new files back and brings them to the disk with one sync before their renames
// (one for each 256 files).
void BM_WindowBatchSave(benchmark::State& state, const std::string& root, bool overEarlier) {
    if (!bench::HaveRoot(state, root)) return;
    Window window;
    window.Open(kLargeDll);
    window.Choose(Form1->A2);  // batch mode
    win::SendMessageA(Form1->ScrollBar2->Handle(), win::CN_HSCROLL, win::SB_THUMBPOSITION, 4);
    if (Form1->Memo2->Lines()->Get(0) != "4") {
        state.SkipWithError("the serial width did not change to 4");
        return;
    }
    bench::FolderCount written;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = bench::FreshFolder("save", root);
        if (overEarlier) {
            window.set.QueueFileDialogAnswer(ws::FileDialogResult{true, {dir + "/ic"}, 2, false});
            window.Click(Form1->Button2);
        }
        window.set.QueueFileDialogAnswer(ws::FileDialogResult{true, {dir + "/ic"}, 2, false});
        state.ResumeTiming();
        window.Click(Form1->Button2);
        state.PauseTiming();
        written = bench::CountFiles(dir, kIconFileSize);
        const bool lastThere = std::filesystem::exists(dir + "/ic1999.ico");
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
        if (dir.empty() || written.files != kLargeIcons || written.ofSize != kLargeIcons || !lastThere ||
            !window.set.MessageBoxes().empty()) {
            state.SkipWithError("the batch did not write 2000 icon files of 766 bytes");
            break;
        }
    }
    state.counters["files"] = static_cast<double>(written.files);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written.files));
}
BENCHMARK_CAPTURE(BM_WindowBatchSave, disk, bench::kDiskRoot, false)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_WindowBatchSave, memory, bench::MemoryRoot(), false)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_WindowBatchSave, disk_over_earlier, bench::kDiskRoot, true)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_WindowBatchSave, memory_over_earlier, bench::MemoryRoot(), true)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WrestoolBatch(benchmark::State& state, const std::string& root) {
    bench::WrestoolExtract(state, kLargeDll, kLargeIcons, root);
}
BENCHMARK_CAPTURE(BM_WrestoolBatch, disk, bench::kDiskRoot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_WrestoolBatch, memory, bench::MemoryRoot())
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// For reading the save's figure: what the file system alone costs for 2000 files of 766 bytes in
// a new folder, with fixed bytes and no icon work:
//   write     each file written once;
//   rename    written, copied to a "$" file, and the copy renamed over the file;
//   exchange  written, copied to a "$" file, the two names exchanged and the "$" name removed;
//   placed    the save's and its correction's file operations: the file written under a fresh
//             name and renamed to its own without replacing anything, then copied to a new "$"
//             file, the two names exchanged and the "$" name removed;
//   synced    the same, but each file synced to the disk before its rename (what every save
//             costs when the files replace others), and with "+dir" the folder synced after
//             each rename as well.
// Removing files is what makes the last ones dear on some file systems: ext4 without a journal
// skips every inode freed in the last minutes when it looks for a free one, so each new file
// costs more the more files were removed before it.
enum class FileWork { Write, CopyRename, CopyExchange, Placed, Synced, SyncedWithFolder };

bool WriteNew(const std::string& path, const std::vector<uint8_t>& bytes, int& fd) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The save's and the correction's file operations for one file, synced or not.
bool PlaceAndCorrect(const std::string& dir, int dirFd, const std::string& path, FileWork work) {
    static const std::vector<uint8_t> bytes(kIconFileSize, 0x5A);
    const bool sync = work != FileWork::Placed;
    const std::string temp = dir + "/.~0123456789abcdef";
    int fd = -1;
    bool ok = WriteNew(temp, bytes, fd) && (!sync || fsync(fd) == 0) &&
              renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), sync ? 0 : RENAME_NOREPLACE) == 0 &&
              (work != FileWork::SyncedWithFolder || fsync(dirFd) == 0);
    if (fd >= 0) close(fd);
    if (!ok) return false;
    uint8_t copy[kIconFileSize];
    const std::string copyName = path + "$";
    const int in = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ok = in >= 0 && read(in, copy, sizeof copy) == static_cast<ssize_t>(sizeof copy) &&
         WriteNew(copyName, std::vector<uint8_t>(copy, copy + sizeof copy), fd) && (!sync || fsync(fd) == 0);
    if (in >= 0) close(in);
    if (ok && sync) {
        ok = rename(copyName.c_str(), path.c_str()) == 0 && (work != FileWork::SyncedWithFolder || fsync(dirFd) == 0);
    } else if (ok) {
        ok = renameat2(AT_FDCWD, copyName.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0 &&
             unlink(copyName.c_str()) == 0;
    }
    if (fd >= 0) close(fd);
    return ok;
}

bool WriteAll(const std::string& dir, FileWork work) {
    static const std::vector<uint8_t> bytes(kIconFileSize, 0x5A);
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char name[32];
    bool ok = dirFd >= 0;
    for (int i = 0; ok && i < kLargeIcons; ++i) {
        std::snprintf(name, sizeof name, "/ic%04d.ico", i);
        const std::string path = dir + name;
        if (work == FileWork::Placed || work == FileWork::Synced || work == FileWork::SyncedWithFolder) {
            ok = PlaceAndCorrect(dir, dirFd, path, work);
            continue;
        }
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0) close(fd);
        if (!ok || work == FileWork::Write) continue;
        uint8_t copy[kIconFileSize];
        const std::string temp = path + "$";
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        const int out = open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ok = fd >= 0 && out >= 0 && read(fd, copy, sizeof copy) == static_cast<ssize_t>(sizeof copy) &&
             write(out, copy, sizeof copy) == static_cast<ssize_t>(sizeof copy);
        if (fd >= 0) close(fd);
        if (out >= 0) close(out);
        if (!ok) break;
        if (work == FileWork::CopyRename) {
            ok = rename(temp.c_str(), path.c_str()) == 0;
        } else {
            ok = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0 &&
                 unlink(temp.c_str()) == 0;
        }
    }
    if (dirFd >= 0) close(dirFd);
    return ok;
}

void BM_FileSystemOnly(benchmark::State& state, FileWork work, const std::string& root) {
    if (!bench::HaveRoot(state, root)) return;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = bench::FreshFolder("files", root);
        state.ResumeTiming();
        const bool ok = !dir.empty() && WriteAll(dir, work);
        state.PauseTiming();
        const bench::FolderCount written = ok ? bench::CountFiles(dir, kIconFileSize) : bench::FolderCount{};
        if (!dir.empty()) std::filesystem::remove_all(dir);
        state.ResumeTiming();
        if (written.files != kLargeIcons || written.ofSize != kLargeIcons) {
            state.SkipWithError("could not write the files");
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_FileSystemOnly, disk_write, FileWork::Write, bench::kDiskRoot)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FileSystemOnly, disk_rename, FileWork::CopyRename, bench::kDiskRoot)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FileSystemOnly, disk_exchange, FileWork::CopyExchange, bench::kDiskRoot)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FileSystemOnly, memory_exchange, FileWork::CopyExchange, bench::MemoryRoot())
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FileSystemOnly, disk_placed, FileWork::Placed, bench::kDiskRoot)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FileSystemOnly, memory_placed, FileWork::Placed, bench::MemoryRoot())
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FileSystemOnly, disk_synced, FileWork::Synced, bench::kDiskRoot)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_FileSystemOnly, disk_synced_dir, FileWork::SyncedWithFolder, bench::kDiskRoot)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_FileSystemOnly, memory_synced_dir, FileWork::SyncedWithFolder, bench::MemoryRoot())
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The goal of the batch save is a tenth of wrestool's time. Prints that budget beside what the
// file operations alone took on the same file system, so a missed goal can be read as the file
// system's share or the program's.
void PrintSaveBudget(const bench::RecordingReporter& reporter, const char* where, const std::string& wrestool,
                     const std::string& files) {
    const double w = reporter.Seconds(wrestool), f = reporter.Seconds(files);
    if (w <= 0 || f <= 0) return;
    std::printf("  %s: a tenth of wrestool is %.1f ms; the file operations alone take %.1f ms (%s)\n", where,
                w * 1e2, f * 1e3, f < w / 10 ? "within it" : "more than it");
}

// --- memory while browsing, measured in a fresh process (this program run again) ---

const char* const kChildFlag = "--morvane-browse-child=";

// The child's work, then its peak and current resident memory and live icon handles on stdout.
int BrowseChild(const std::string& mode) {
    long hwm = -1, rss = -1;
    size_t icons = 0;
    int pages = 0;
    {
        Window window;
        if (mode != "windows") {
            const bool large = mode != "small";
            const int rounds = mode == "large-5x" ? 5 : 1;
            for (int round = 0; round < rounds; ++round) {
                window.Open(large ? kLargeDll : kSmallDll);
                ++pages;
                while (CurrentPage < PageCount) {
                    window.NextPage();
                    ++pages;
                }
            }
            if (!FullPage(window)) return 2;
        }
        hwm = bench::StatusKb("VmHWM");
        rss = bench::StatusKb("VmRSS");
        icons = win::LiveIconCount();
    }
    std::printf("%ld %ld %zu %d\n", hwm, rss, icons, pages);
    return 0;
}

struct BrowseMemory {
    long hwm = -1, rss = -1;
    size_t icons = 0;
    int pages = 0;
};

BrowseMemory MeasureInChild(const std::string& self, const std::string& mode) {
    BrowseMemory m;
    const std::string command = "'" + self + "' " + kChildFlag + mode;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return m;
    if (std::fscanf(out, "%ld %ld %zu %d", &m.hwm, &m.rss, &m.icons, &m.pages) != 4) m = BrowseMemory{};
    if (pclose(out) != 0) m = BrowseMemory{};
    return m;
}

void PrintBrowseMemory() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    std::printf("\nMemory of a fresh process browsing through the main window (KiB, /proc/self/status)\n");
    std::printf("%-44s %6s %8s %8s %11s\n", "work", "pages", "VmHWM", "VmRSS", "live icons");
    const struct {
        const char* mode;
        const char* label;
    } rows[] = {
        {"windows", "windows only, no file"},
        {"small", "icons100.dll, every page"},
        {"large", "large2000.dll, all 40 pages"},
        {"large-5x", "large2000.dll, all 40 pages, 5 times"},
    };
    for (const auto& row : rows) {
        const BrowseMemory m = MeasureInChild(self, row.mode);
        if (m.hwm < 0) {
            std::printf("%-44s failed\n", row.label);
            continue;
        }
        std::printf("%-44s %6d %8ld %8ld %11zu\n", row.label, m.pages, m.hwm, m.rss, m.icons);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0)
        return BrowseChild(argv[1] + std::strlen(kChildFlag));

    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    const double open = reporter.Seconds("BM_WindowOpenFirstPage");
    const double next = reporter.Seconds("BM_WindowNextPage");
    if (open > 0) std::printf("Opening large2000.dll and showing page 1: %.3f ms per page (goal: under 2 ms)\n", open * 1e3);
    if (next > 0) std::printf("Turning a page of large2000.dll:          %.3f ms per page (goal: under 2 ms)\n", next * 1e3);
    bench::PrintRatio(reporter, "wrestool -x -t14 / Morvane batch save, 2000 icons, on the disk (/tmp)",
                      "BM_WrestoolBatch/disk", "BM_WindowBatchSave/disk");
    bench::PrintRatio(reporter, "wrestool -x -t14 / Morvane batch save, 2000 icons, in memory (/dev/shm)",
                      "BM_WrestoolBatch/memory", "BM_WindowBatchSave/memory");
    bench::PrintRatio(reporter, "Batch save over an earlier batch / into a new folder, on the disk (goal: at most 2x)",
                      "BM_WindowBatchSave/disk_over_earlier", "BM_WindowBatchSave/disk");
    bench::PrintRatio(reporter, "Batch save over an earlier batch / into a new folder, in memory (goal: at most 2x)",
                      "BM_WindowBatchSave/memory_over_earlier", "BM_WindowBatchSave/memory");
    PrintSaveBudget(reporter, "disk", "BM_WrestoolBatch/disk", "BM_FileSystemOnly/disk_placed");
    PrintSaveBudget(reporter, "memory", "BM_WrestoolBatch/memory", "BM_FileSystemOnly/memory_placed");
    PrintBrowseMemory();
    benchmark::Shutdown();
    return 0;
}
