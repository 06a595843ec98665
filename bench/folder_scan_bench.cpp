// フォルダを開く on the main window (headless widget set): a tree of 10,000 files scanned to the
// finished file list, the first file shown. The tree is made once under /tmp: every file of the
// test fixtures (programs, DLLs, icon and cursor files, damaged ones among them) hard-linked (or
// copied, across file systems) again and again, and as many files without icons (text and
// bytes that look like no icon file), in folders of 100 files, three levels deep.
//
// The scan runs through the window's own timer slices as the program's loop runs them; the
// headless loop runs each slice as soon as the last has ended, so the figure is the scan's work
// without the time a real display would take between slices.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Setumei/form2.h"
#include "bench/bench_support.h"
#include "mainwindow/form1.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;

// The fixtures' files, in a fixed order.
std::vector<std::string> FixtureFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(MORVANE_FIXTURES_DIR)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The tree of kFiles files, made once for the run and removed at its end.
class Tree {
public:
    Tree() : root_(bench::FreshFolder("folder-scan")) {
        const std::vector<std::string> fixtures = FixtureFiles();
        for (int n = 0; n < kFiles; ++n) {
            const std::string folder = root_ + "/d" + std::to_string(n / 1000) + "/e" + std::to_string(n / 100 % 10) +
                                       "/f" + std::to_string(n / 50 % 2);
            if (n % 50 == 0) fs::create_directories(folder);
            const std::string name = folder + "/file" + std::to_string(n);
            if (n % 2 == 0) {
                const std::string& from = fixtures[static_cast<size_t>(n / 2) % fixtures.size()];
                std::error_code linked;
                fs::create_hard_link(from, name + fs::path(from).extension().string(), linked);
                if (linked) fs::copy_file(from, name + fs::path(from).extension().string());
            } else {
                std::ofstream(name + ".txt") << "a file without icons, number " << n << "\n";
            }
        }
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

void BM_WindowScansAFolderOf10000Files(benchmark::State& state) {
    static Tree tree;
    ws::HeadlessWidgetSet set;
    ws::SetWidgetSet(&set);
    ResetBrowsingState();
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Morvane File");
    vcl::Application->CreateForm(Form1);
    vcl::Application->CreateForm(Form2);
    for (auto _ : state) {
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {tree.root()}, 1, false});
        win::SendMessageA(Form1->Handle(), win::WM_COMMAND, Form1->Folder1->Command(), 0);
        set.RunMessageLoop();
        if (set.RunningTimers() != 0 || FileCount == 0) state.SkipWithError("the scan did not end with a list");
    }
    state.counters["files_with_icons"] = static_cast<double>(FileCount);
    state.counters["files"] = benchmark::Counter(kFiles * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    vcl::Application->DestroyComponents();
    Form1 = nullptr;
    Form2 = nullptr;
    ws::SetWidgetSet(nullptr);
}
BENCHMARK(BM_WindowScansAFolderOf10000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
