// Our own addition: フォルダを開く. The files under a chosen folder that hold icons become the
// source file list, exactly as if they had been opened together in the Open dialog: the list in
// path order, the counter at 1, the first file on show.
//
// The scan runs in slices on the window's own thread, from a timer of interval 0 that the loop
// runs whenever no event of the user waits, each slice some milliseconds long: between slices
// the window answers every key, press and menu, repaints, and can be closed. A worker thread
// would scan no faster (the work is the file system's and the reading of headers, and a slice
// loses almost nothing to the loop) but would need the list handed over under a lock and the
// scan stopped and joined wherever the window may go; on one thread, every handler sees the scan
// either before or after a slice, never during one, and a closed window takes the scan with it.
//
// While it runs, the scan shows its progress in the status bar; it keeps its finds to itself
// until it ends, so the list and the file on show stay as they were and can still be browsed.
// Esc ends it early with what it has found. Opening files or dropping them meanwhile drops the
// scan: that list is the newer choice. Choosing another folder starts again with that folder.
#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/design.h"
#include "platform/win/messages.h"

using namespace vcl;

namespace {
// How long one slice looks at files: short enough that a key waits no longer than this.
constexpr std::chrono::milliseconds kSlice{10};

std::string Count(uint64_t n) { return std::to_string(n); }

// "、読めないもの 3" when something could not be read.
std::string UnreadableText(const FolderScan& scan) {
    return scan.Unreadable() > 0 ? "、読めないもの " + Count(scan.Unreadable()) : std::string();
}
}  // namespace

void TForm1::DesignFolderScan() {
    FolderDialog1 = Make<TFolderDialog>(this, "FolderDialog1");
    FolderTimer = Make<TTimer>(this, "FolderTimer");
    FolderTimer->SetEnabled(false);
    FolderTimer->SetInterval(0);
    FolderTimer->SetOnTimer(Bind(this, &TForm1::FolderTimerTimer));
    OnKeyDown = Bind(this, &TForm1::Form1KeyDown);
}

void TForm1::Folder1Click(TObject* Sender) {
    FolderDialog1->SetTitle("アイコンを探すフォルダの選択");
    // Cancelled: nothing changes, and a scan that runs goes on.
    if (!FolderDialog1->Execute()) return;
    StopFolderScan();
    statusBeforeScan_ = StatusBar1->SimpleText();
    folderScan_ = std::make_unique<FolderScan>(FolderDialog1->FileName());
    StatusBar1->SetSimpleText(FolderScanText());
    FolderTimer->SetEnabled(true);
}

void TForm1::FolderTimerTimer(TObject* Sender) {
    if (!folderScan_) {
        FolderTimer->SetEnabled(false);
        return;
    }
    if (folderScan_->Step(kSlice, folderSliceFiles_))
        StatusBar1->SetSimpleText(FolderScanText());
    else
        FinishFolderScan(false);
}

void TForm1::Form1KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
    if (Key == win::VK_ESCAPE && folderScan_) FinishFolderScan(true);
}

void TForm1::StopFolderScan() {
    if (!folderScan_) return;
    FolderTimer->SetEnabled(false);
    folderScan_.reset();
    StatusBar1->SetSimpleText(statusBeforeScan_);
}

void TForm1::FinishFolderScan(bool Stopped) {
    FolderTimer->SetEnabled(false);
    const std::unique_ptr<FolderScan> scan = std::move(folderScan_);
    const std::vector<std::string>& found = scan->Found();
    if (found.empty()) {
        // No list to adopt: the list and the file on show stay, and the status bar says why.
        StatusBar1->SetSimpleText(std::string(Stopped ? "中止しました: " : "") + "アイコンのあるファイルはありません (" +
                                  Count(scan->LookedAt()) + " ファイルを調べました" + UnreadableText(*scan) + ")");
        return;
    }
    // As the Open dialog's files are adopted: one update of the list box for the whole list.
    TStrings* items = ListBox1->Items();
    items->BeginUpdate();
    items->Clear();
    for (const std::string& path : found) items->Add(path);
    items->EndUpdate();
    FileCount = static_cast<int32_t>(found.size());
    OpenFileList();
}

std::string TForm1::FolderScanText() const {
    return "フォルダを調べています: " + Count(folderScan_->LookedAt()) + " ファイル中 " +
           Count(folderScan_->Found().size()) + " ファイルにアイコン" + UnreadableText(*folderScan_) + " (Escで中止)";
}
