// The save command driven as the user drives it: menu commands, presses on the window, the
// scroll bars and the save button, with the Save dialog answered by the headless widget set.
// Every case writes real files into a fresh folder and reads them back; the fault cases use real
// file systems (a read-only mount, a tiny tmpfs that fills up).
//
// The fixture DLLs encode each icon's index in its picture (see tests/fixtures/README.md), so the
// expected 766-byte file of every icon index can be built here independently of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Setumei/form2.h"
#include "mainwindow/form1.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/rtl.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

using namespace vcl;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kFixtures = std::string(MORVANE_FIXTURES_DIR) + "/pe32/";

const char* const kBatchTitle = "全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。";
const char* const kSingleTitle = "個別保存：保存ホルダーと保存ファイル名を指定してください。";

// The first 62 bytes of every corrected icon file: header, directory entry, bitmap header.
const uint8_t kCorrectedHeader[62] = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x20, 0x20, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x02,
    0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x40, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The platform's 16-colour table as 0xRRGGBB, in its order (grey before silver).
const uint32_t kStandardColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Colour index of pixel (x, y), y = 0 at the top, of the fixture icon that encodes `index`.
int FixturePixel(int index, int x, int y) {
    if (x >= 28 && y >= 28) return 0;  // the transparent corner
    if (y == 0) return x < 16 ? (((index >> (15 - x)) & 1) ? 15 : 0) : 9;
    // The body is entry 1 + index mod 14 of the fixtures' own table, which lists silver at 7 and
    // grey at 8, the other way round from the platform's table.
    const int body = 1 + index % 14;
    return body == 7 ? 8 : body == 8 ? 7 : body;
}

// The whole corrected file that saving the fixture icon `index` must give.
Bytes ExpectedIconFile(int index) {
    Bytes out(std::begin(kCorrectedHeader), std::end(kCorrectedHeader));
    for (uint32_t rgb : kStandardColours)
        out.insert(out.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0});
    for (int y = 31; y >= 0; --y)  // bottom row first
        for (int x = 0; x < 32; x += 2)
            out.push_back(uint8_t(FixturePixel(index, x, y) << 4 | FixturePixel(index, x + 1, y)));
    for (int y = 31; y >= 0; --y) out.insert(out.end(), {0, 0, 0, uint8_t(y >= 28 ? 0x0F : 0x00)});
    return out;
}

// Reads back which icon index a saved file holds from the code in its top pixel row; -1 when the
// file is too short or the row holds anything but black and white there.
int DecodeIndex(const Bytes& file) {
    const size_t topRow = 126 + 31 * 16;  // image row 0 is the last stored row
    if (file.size() < topRow + 8) return -1;
    int index = 0;
    for (int x = 0; x < 16; ++x) {
        const int nibble = (file[topRow + x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        if (nibble != 0 && nibble != 15) return -1;
        index = index << 1 | (nibble == 15 ? 1 : 0);
    }
    return index;
}


Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted.
std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The syncs of files that this process makes, counted at the system call: the test program's
// own fsync and syncfs stand in for the C library's (a program's own definition is the one its
// calls reach), count, and make the call. A folder's fsync, after the renames, brings no file's
// contents to the disk and is not counted.
std::atomic<uint64_t> fileSyncs{0};
uint64_t FileSyncs() { return fileSyncs.load(); }

}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) ++fileSyncs;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int syncfs(int fd) noexcept {
    ++fileSyncs;
    return static_cast<int>(::syscall(SYS_syncfs, fd));
}

namespace {

// The serial text of `number` at `width` digits: its last `width` decimal digits, zero-padded.
std::string Serial(int number, int width) {
    int modulus = 1;
    for (int i = 0; i < width; ++i) modulus *= 10;
    std::string text = std::to_string(number % modulus);
    return std::string(static_cast<size_t>(width) - std::min(text.size(), static_cast<size_t>(width)), '0') + text;
}

// Records the names under which finished files arrive in a folder, in order: each icon file is
// written unnamed and linked under its name when that holds nothing, or written under (or linked
// to) a temporary name and renamed into place; the correction's renames to and from the "$"
// copies are left out. This shows the order in which the icons were saved.
class WriteOrder {
public:
    // A name that only a file on its way stands under: the save's temporary or the correction's copy.
    static bool Transient(const std::string& name) { return name.rfind(".~", 0) == 0 || name.back() == '$'; }
    explicit WriteOrder(const std::string& dir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~WriteOrder() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        std::map<uint32_t, std::string> from;  // the name each rename (by its cookie) moved away
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW) names.push_back("<overflow>");
                if (event->len > 0 && (event->mask & IN_MOVED_FROM)) from[event->cookie] = event->name;
                // A file made unnamed and linked under a name that held nothing.
                if (event->len > 0 && (event->mask & IN_CREATE) && !Transient(event->name)) names.push_back(event->name);
                if (event->len > 0 && (event->mask & IN_MOVED_TO)) {
                    const std::string to = event->name, was = from[event->cookie];
                    if (!was.empty() && was.back() != '$' && to.back() != '$') names.push_back(to);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_ = -1;
};

// A tmpfs mounted for one test, unmounted when the test ends however it ends.
class TmpfsMount {
public:
    TmpfsMount(const std::string& path, unsigned long flags, const char* options) : path_(path) {
        fs::create_directory(path_);
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", flags, options) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~TmpfsMount() {
        if (mounted_ && umount(path_.c_str()) != 0) umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    std::string Error() const { return std::strerror(error_); }

private:
    std::string path_;
    bool mounted_ = false;
    int error_ = 0;
};

// The headless widget set, sampling the live icon handles each time a control's state changes
// while sampling is on. Image51's picture changes once per saved icon, so a batch is sampled
// icon by icon.
class SamplingWidgetSet : public ws::HeadlessWidgetSet {
public:
    void UpdatePeer(ws::PeerId id, const ws::PeerState& state) override {
        if (sampling && id == image51) {
            ++samples;
            maxIcons = std::max(maxIcons, win::LiveIconCount());
        }
        ws::HeadlessWidgetSet::UpdatePeer(id, state);
    }
    bool sampling = false;
    ws::PeerId image51 = 0;
    int samples = 0;
    size_t maxIcons = 0;
};

}  // namespace

class SaveCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        windowsBefore = win::LiveWindowCount();
        iconsBefore = win::LiveIconCount();
        bitmapsBefore = win::LiveBitmapCount();
    }
    void TearDown() override {
        Application->DestroyComponents();
        Form1 = nullptr;
        Form2 = nullptr;
        EXPECT_EQ(win::LiveWindowCount(), windowsBefore);
        EXPECT_EQ(win::LiveIconCount(), iconsBefore) << "every icon handle is released with the window";
        EXPECT_EQ(win::LiveBitmapCount(), bitmapsBefore);
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        ws::SetWidgetSet(nullptr);
    }

    void Create() {
        ResetBrowsingState();
        Application->Initialize();
        Application->SetTitle("Morvane File");
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    }
    void Choose(TMenuItem* item) { win::SendMessageA(Form1->Handle(), win::WM_COMMAND, item->Command(), 0); }
    void Click(TButton* button) { win::SendMessageA(button->Handle(), win::CN_CLICKED, 0, 0); }
    void Press(int32_t x, int32_t y) {
        win::SendMessageA(Form1->Handle(), win::WM_LBUTTONDOWN, 0, win::MakeLParam(x, y));
    }
    void Scroll(TScrollBar* bar, int32_t position) {
        win::SendMessageA(bar->Handle(), win::CN_HSCROLL, win::SB_THUMBPOSITION, position);
    }
    // Opens one fixture file through the Open dialog.
    void Load(const std::string& fixture) {
        set.QueueFileDialogAnswer(ws::FileDialogResult{true, {kFixtures + fixture}, 1, false});
        Choose(Form1->Open2);
    }
    // Presses the save button; the Save dialog is answered with `path` on the filter entry
    // `filterIndex`, or cancelled when `path` is empty.
    void Save(const std::string& path, int32_t filterIndex) {
        if (!path.empty()) set.QueueFileDialogAnswer(ws::FileDialogResult{true, {path}, filterIndex, false});
        Click(Form1->Button2);
    }
    // The texts of the message boxes shown so far, each with "!" in front for a stop icon.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : set.MessageBoxes())
            texts.push_back((box.icon == ws::MessageBoxIcon::Stop ? "!" : "") + box.text);
        return texts;
    }
    // Checks that `path` holds the corrected file of icon `index`.
    void ExpectIcon(const std::string& path, int index) {
        const Bytes file = ReadBytes(path);
        EXPECT_EQ(file.size(), 766u) << path;
        EXPECT_EQ(DecodeIndex(file), index) << path;
        EXPECT_TRUE(file == ExpectedIconFile(index)) << path << " is not the corrected file of icon " << index;
    }

    SamplingWidgetSet set;
    morvane_test::ScratchFolder folder{"save"};
    const std::string dir = folder.path();
    size_t windowsBefore = 0, iconsBefore = 0, bitmapsBefore = 0;
};

TEST_F(SaveCommand, BatchWritesEveryIconUnderTheSerialNamesInOrder) {
    struct Case {
        const char* fixture;
        const char* typed;       // the name entered in the dialog, inside the case's folder
        int32_t width, position;  // scroll bar positions; -1 leaves the start-up value
        const char* memo3;        // what the start number memo shows
        int32_t start;            // the start number in force
        int32_t icons;
        std::vector<std::string> first;  // the first names written, spelled out
    };
    const Case cases[] = {
        {"icons7.dll", "ic", -1, -1, "000", 0, 7, {"ic000.ico", "ic001.ico", "ic002.ico"}},
        {"icons7.dll", "a.ico", 2, -1, "00", 0, 7, {"a.ico00.ico", "a.ico01.ico"}},
        // The memo's 23 is the start number, not the scroll bar's 123.
        {"icons7.dll", "s", 2, 123, "23", 23, 7, {"s23.ico", "s24.ico", "s25.ico"}},
        // Width 1 from 5: the serial texts wrap after 9 and the names repeat every ten icons.
        {"icons50.dll", "w", 1, 5, "5", 5, 50,
         {"w5.ico", "w6.ico", "w7.ico", "w8.ico", "w9.ico", "w0.ico", "w1.ico", "w2.ico", "w3.ico", "w4.ico",
          "w5.ico", "w6.ico"}},
        {"icons120.dll", "big", 3, 990, "990", 990, 120, {"big990.ico", "big991.ico"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.typed);
        const std::string folder = dir + "/" + c.typed + "-case";
        fs::create_directory(folder);
        Create();
        Load(c.fixture);
        ASSERT_EQ(IconCount, c.icons);
        if (c.position >= 0) Scroll(Form1->ScrollBar1, c.position);
        if (c.width >= 0) Scroll(Form1->ScrollBar2, c.width);
        EXPECT_EQ(Form1->Memo3->Lines()->Get(0), c.memo3);
        const size_t requestsBefore = set.FileDialogRequests().size();

        WriteOrder order(folder);
        ASSERT_TRUE(order.Ok());
        Save(folder + "/" + c.typed, 2);

        EXPECT_TRUE(set.MessageBoxes().empty()) << Boxes().front();
        ASSERT_EQ(set.FileDialogRequests().size(), requestsBefore + 1);
        const ws::FileDialogRequest& request = set.FileDialogRequests().back();
        EXPECT_EQ(request.kind, ws::FileDialogKind::Save);
        EXPECT_EQ(request.title, kBatchTitle);
        EXPECT_EQ(request.filterIndex, 2);
        EXPECT_EQ(request.defaultExt, "");
        EXPECT_EQ(StartNumber, c.start);
        const int32_t width = c.width >= 0 ? c.width : 3;
        EXPECT_EQ(DigitCount, width);

        // Icons in ascending order, each under its serial name; a repeated name is written again.
        std::vector<std::string> names;
        std::map<std::string, int> last;  // the icon each name holds in the end
        for (int i = 0; i < c.icons; ++i) {
            names.push_back(std::string(c.typed) + Serial(c.start + i, width) + ".ico");
            last[names.back()] = i;
        }
        ASSERT_GE(names.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.first.size()), c.first);
        EXPECT_EQ(order.Names(), names);
        std::set<std::string> expectedListing;
        for (const auto& [name, index] : last) expectedListing.insert(name);
        EXPECT_EQ(Listing(folder), expectedListing) << "exactly the numbered files, no \"$\" copy";
        for (const auto& [name, index] : last) ExpectIcon(folder + "/" + name, index);
        Application->DestroyComponents();
    }
    // Of the wrapping batch, w5.ico was written by icons 0, 10, ..., 40 and holds 40; w4.ico holds
    // the last icon, 49; ten files in all.
    ExpectIcon(dir + "/w-case/w5.ico", 40);
    ExpectIcon(dir + "/w-case/w0.ico", 45);
    ExpectIcon(dir + "/w-case/w4.ico", 49);
    EXPECT_EQ(Listing(dir + "/w-case").size(), 10u);
}

TEST_F(SaveCommand, SavingAgainReplacesTheFilesWithTheSameBytes) {
    Create();
    Load("icons7.dll");
    Save(dir + "/ic", 2);
    std::map<std::string, Bytes> first;
    for (const std::string& name : Listing(dir)) first[name] = ReadBytes(dir + "/" + name);
    ASSERT_EQ(first.size(), 7u);

    // A numbered file changed since, and a stale copy beside another: both replaced, no question.
    WriteBytes(dir + "/ic001.ico", Bytes(10, 0xAA));
    WriteBytes(dir + "/ic004.ico$", Bytes(2000, 0x55));
    Save(dir + "/ic", 2);
    EXPECT_TRUE(set.MessageBoxes().empty());
    std::map<std::string, Bytes> second;
    for (const std::string& name : Listing(dir)) second[name] = ReadBytes(dir + "/" + name);
    EXPECT_TRUE(first == second) << "the same seven files with the same bytes, the stale copy gone";
    EXPECT_EQ(set.FileDialogRequests().size(), 3u) << "the Open dialog and two Save dialogs";
}

// Saving over the files of an earlier batch: every file is replaced, in the batch's order, and the
// lot is brought to the disk with one sync before the first of them replaces anything (a batch
// into a new folder needs none, and a single icon saved over a file needs one).
TEST_F(SaveCommand, SavingOverAnEarlierBatchSyncsOnceForTheLot) {
    Create();
    Load("icons50.dll");
    uint64_t syncs = FileSyncs();
    Save(dir + "/ic", 2);
    EXPECT_EQ(FileSyncs() - syncs, 0u) << "into a new folder";
    ASSERT_EQ(Listing(dir).size(), 50u);

    // The earlier batch, changed since: every file holds other bytes, and one name is missing.
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        names.push_back("ic" + Serial(i, 3) + ".ico");
        WriteBytes(dir + "/" + names.back(), Bytes(766, uint8_t(i)));
    }
    fs::remove(dir + "/ic007.ico");
    WriteOrder order(dir);
    ASSERT_TRUE(order.Ok());
    syncs = FileSyncs();
    Save(dir + "/ic", 2);
    EXPECT_TRUE(set.MessageBoxes().empty());
    EXPECT_EQ(FileSyncs() - syncs, 1u) << "over an earlier batch";
    EXPECT_EQ(order.Names(), names) << "put in place in the batch's order";
    EXPECT_EQ(Listing(dir), std::set<std::string>(names.begin(), names.end()));
    for (int i = 0; i < 50; ++i) ExpectIcon(dir + "/" + names[i], i);

    Choose(Form1->E1);  // individual mode: one icon over one file
    Press(30, 120);
    ASSERT_EQ(SelectedIndex, 0);
    syncs = FileSyncs();
    Save(dir + "/ic049.ico", 1);
    EXPECT_EQ(FileSyncs() - syncs, 1u) << "one icon over one file";
    ExpectIcon(dir + "/ic049.ico", 0);
    EXPECT_EQ(Listing(dir).size(), 50u);
}

TEST_F(SaveCommand, APressInBatchModeClearsTheChoiceUntilAPickInIndividualMode) {
    Create();
    Load("icons7.dll");
    Press(30, 120);  // over icon 0, but batch mode picks nothing
    EXPECT_EQ(SelectedIndex, NoSelection);
    const size_t requests = set.FileDialogRequests().size();
    set.QueueFileDialogAnswer(ws::FileDialogResult{true, {dir + "/ic"}, 2, false});
    Click(Form1->Button2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"保存ＩＣＯの指定エラー"}) << "ShowMessage, no stop icon";
    EXPECT_EQ(set.FileDialogRequests().size(), requests) << "no dialog opened";
    EXPECT_TRUE(Listing(dir).empty());

    // The queued answer is still there for the next dialog: the batch after a pick uses it.
    Choose(Form1->E1);
    Press(26 + 48 * 3 + 5, 120);  // icon 3
    EXPECT_EQ(SelectedIndex, 3);
    Choose(Form1->A2);
    Click(Form1->Button2);
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.FileDialogRequests().size(), requests + 1);
    ASSERT_EQ(Listing(dir).size(), 7u);
    for (int i = 0; i < 7; ++i) ExpectIcon(dir + "/ic00" + std::to_string(i) + ".ico", i);
}

TEST_F(SaveCommand, IndividualModeSavesThePickedIconUnderTheNameFromTheDialog) {
    struct Case {
        const char* fixture;
        int pages;           // page arrow presses before the pick
        int32_t x, y;        // the press; x < 0: no press since start-up
        const char* typed;   // as typed in the dialog
        const char* written; // the file that results
        int32_t index;
    };
    const Case cases[] = {
        {"icons7.dll", 0, -1, -1, "first", "first.ico", 0},  // SelectedIndex starts at 0
        {"icons120.dll", 0, 184, 226, "pic", "pic.ico", 23},
        {"icons120.dll", 1, 184, 226, "pic.png", "pic.png", 73},  // another extension is kept
        {"icons120.dll", 2, 73, 163, "last.ico", "last.ico", 100},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string folder = dir + "/" + std::to_string(k++);
        fs::create_directory(folder);
        Create();
        Choose(Form1->E1);
        Load(c.fixture);
        for (int i = 0; i < c.pages; ++i) Click(Form1->BitBtn4);
        if (c.x >= 0) Press(c.x, c.y);
        EXPECT_EQ(SelectedIndex, c.index);
        WriteOrder order(folder);
        Save(folder + "/" + c.typed, 1);
        EXPECT_EQ(order.Names(), std::vector<std::string>{c.written}) << "one icon written, once";

        EXPECT_TRUE(set.MessageBoxes().empty()) << Boxes().front();
        const ws::FileDialogRequest& request = set.FileDialogRequests().back();
        EXPECT_EQ(request.kind, ws::FileDialogKind::Save);
        EXPECT_EQ(request.title, kSingleTitle);
        EXPECT_EQ(request.filterIndex, 1);
        EXPECT_EQ(request.defaultExt, "ico");
        EXPECT_TRUE(request.overwritePrompt);
        ASSERT_EQ(request.filters.size(), 2u);
        EXPECT_EQ(request.filters[0].description, "アイコンファイル(*.ico)");
        EXPECT_EQ(request.filters[0].pattern, "*.ico");
        EXPECT_EQ(request.filters[1].description, "全てのファイル(*.*)");
        EXPECT_EQ(request.filters[1].pattern, "*.*");

        EXPECT_EQ(Listing(folder), std::set<std::string>{c.written});
        ExpectIcon(folder + "/" + c.written, c.index);
        Application->DestroyComponents();
    }
}

TEST_F(SaveCommand, ACancelledDialogWritesNothing) {
    Create();
    Load("icons7.dll");
    Scroll(Form1->ScrollBar1, 123);
    Scroll(Form1->ScrollBar2, 2);
    ASSERT_EQ(StartNumber, 123);
    const size_t requests = set.FileDialogRequests().size();
    Save("", 2);
    EXPECT_EQ(set.FileDialogRequests().size(), requests + 1) << "the dialog was shown";
    EXPECT_EQ(StartNumber, 23) << "read back from Memo3 before the dialog";
    EXPECT_EQ(StartNumber, std::stoi(Form1->Memo3->Lines()->Get(0)));
    EXPECT_EQ(DigitCount, std::stoi(Form1->Memo2->Lines()->Get(0)));
    EXPECT_EQ(DigitCount, 2);

    Choose(Form1->E1);
    Press(30, 120);
    Save("", 1);
    EXPECT_EQ(set.FileDialogRequests().size(), requests + 2);
    EXPECT_TRUE(set.MessageBoxes().empty());
    EXPECT_TRUE(Listing(dir).empty());
}

TEST_F(SaveCommand, AFolderWithoutWriteAccessShowsTheCreateErrorAndTheProgramGoesOn) {
    const std::string folder = dir + "/locked";
    TmpfsMount readOnly(folder, MS_RDONLY, "size=64k");
    if (!readOnly.Mounted()) {
        if (geteuid() == 0) GTEST_SKIP() << "cannot mount a read-only tmpfs: " << readOnly.Error();
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);  // not root, so the mode is enforced
    }
    Create();
    Load("icons7.dll");
    Save(folder + "/ic", 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"!ファイル " + folder + "/ic000.ico を作成できません."});
    EXPECT_EQ(set.MessageBoxes().at(0).title, "Morvane File");
    EXPECT_TRUE(Listing(folder).empty());

    // The program goes on: the next save, into a writable folder, writes the whole batch.
    Save(dir + "/ic", 2);
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(Listing(dir).size(), 8u) << "seven icon files beside the locked folder";
    ExpectIcon(dir + "/ic006.ico", 6);
}

// An entry that may not be replaced at the fourth name ends the batch there with the create error,
// the icons before it saved: a folder, or, among the files of an earlier batch, a read-only file
// (no write permission for anyone, which refuses it to root as well). What has the fourth name
// and the names after it keeps its bytes.
TEST_F(SaveCommand, AnOutputNameThatMayNotBeReplacedEndsTheBatchThere) {
    const struct Case {
        const char* what;
        bool earlierBatch;  // the folder holds seven files of an earlier batch
        bool folder;        // the fourth name is a folder, else a read-only file of that batch
    } cases[] = {
        {"a folder at the fourth name", false, true},
        {"a read-only file of an earlier batch", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir + (c.folder ? "/folder" : "/read-only");
        fs::create_directory(folder);
        auto name = [&](int i) { return folder + "/ic00" + std::to_string(i) + ".ico"; };
        for (int i = 0; c.earlierBatch && i < 7; ++i) WriteBytes(name(i), Bytes(766, uint8_t(0xA0 + i)));
        if (c.folder) fs::create_directory(name(3));
        if (!c.folder) {
            ASSERT_EQ(chmod(name(3).c_str(), 0444), 0);
        }
        Create();
        Load("icons7.dll");
        WriteOrder order(folder);
        Save(folder + "/ic", 2);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"!ファイル " + name(3) + " を作成できません."});
        EXPECT_EQ(order.Names(), (std::vector<std::string>{"ic000.ico", "ic001.ico", "ic002.ico"}));
        EXPECT_EQ(Listing(folder).size(), c.earlierBatch ? 7u : 4u) << "no temporary file left";
        for (int i = 0; i < 3; ++i) ExpectIcon(name(i), i);
        for (int i = 3; c.earlierBatch && i < 7; ++i) {
            EXPECT_TRUE(ReadBytes(name(i)) == Bytes(766, uint8_t(0xA0 + i))) << i;
        }
        if (c.folder) {
            EXPECT_TRUE(fs::is_directory(name(3)));
            EXPECT_TRUE(fs::is_empty(name(3)));
        }
        Application->DestroyComponents();
        set.ClearMessageBoxes();
    }
}

TEST_F(SaveCommand, AFullDiskEndsTheBatchAndKeepsTheFilesAlreadyWritten) {
    // A tmpfs of four 4 KiB pages; every small file takes one page. A filler file takes some, so
    // that the disk fills up during the icon save of one icon or the correction of another.
    struct Case {
        int fillerPages;
        int corrected;            // icons saved and corrected before the failure
        const char* message;      // the error shown
    };
    const Case cases[] = {
        // Three icon files fit; the fourth is written, but its corrected copy finds no room, and
        // the uncorrected file never gets the name.
        {0, 3, "!ディスクがいっぱいです."},
        {3, 0, "!ディスクがいっぱいです."},
        // No room at all: the icon save cannot write its file.
        {4, 0, "!ストリーム書き込みエラー."},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("filler pages " + std::to_string(c.fillerPages));
        const std::string folder = dir + "/full" + std::to_string(k++);
        TmpfsMount disk(folder, 0, "size=16k");
        if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.Error();
        struct statvfs geometry {};
        ASSERT_EQ(statvfs(folder.c_str(), &geometry), 0);
        if (geometry.f_frsize != 4096 || geometry.f_blocks != 4)
            GTEST_SKIP() << "this tmpfs does not count in four 4 KiB pages";
        if (c.fillerPages > 0) {
            WriteBytes(folder + "/filler", Bytes(size_t(4096) * c.fillerPages, 0x11));
            ASSERT_EQ(fs::file_size(folder + "/filler"), uintmax_t(4096) * c.fillerPages);
        }
        ASSERT_EQ(statvfs(folder.c_str(), &geometry), 0);
        ASSERT_EQ(geometry.f_bfree, uint64_t(4 - c.fillerPages)) << "pages left for the batch";

        Create();
        set.ClearMessageBoxes();
        Load("icons7.dll");
        Save(folder + "/ic", 2);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});

        std::set<std::string> expected;
        for (int i = 0; i < c.corrected; ++i) {
            const std::string name = "ic00" + std::to_string(i) + ".ico";
            expected.insert(name);
            ExpectIcon(folder + "/" + name, i);
        }
        if (c.fillerPages > 0) expected.insert("filler");
        EXPECT_EQ(Listing(folder), expected)
            << "nothing at the failing icon's name, no \"$\" copy or temporary file left, no later icon saved";
        Application->DestroyComponents();
    }
}

// In a folder that others may write, the numbered names are easy to guess: links planted at the
// names and the copies' names, the user's own link, and pipes. The batch writes every icon as a
// new file in place of each entry; no link's target changes and nothing waits on a pipe. The
// save runs in a child process, so that a save that blocks fails the test instead of hanging it.
TEST_F(SaveCommand, LinksAndPipesAtTheNumberedNamesAreReplacedNotFollowed) {
    const Bytes secret(1000, 0xA5), mine(766, 0x3C);
    WriteBytes(dir + "/private", secret);
    ASSERT_EQ(chmod((dir + "/private").c_str(), 0600), 0);
    WriteBytes(dir + "/mine.ico", mine);
    fs::create_directory(dir + "/folder");
    fs::create_symlink(dir + "/mine.ico", dir + "/ic000.ico");  // the user's own link
    fs::create_symlink(dir + "/private", dir + "/ic001.ico");
    fs::create_symlink(dir + "/private", dir + "/ic002.ico$");
    fs::create_symlink(dir + "/folder", dir + "/ic003.ico");
    fs::create_symlink(dir + "/folder", dir + "/ic004.ico$");
    ASSERT_EQ(mkfifo((dir + "/ic005.ico").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir + "/ic006.ico$").c_str(), 0644), 0);

    Create();
    Load("icons7.dll");
    const int boxes = morvane_test::RunInChild([&] {
        Save(dir + "/ic", 2);
        return static_cast<int>(set.MessageBoxes().size());
    });
    EXPECT_EQ(boxes, 0) << "the batch ran to its end without an error";

    EXPECT_EQ(Listing(dir), (std::set<std::string>{"folder", "ic000.ico", "ic001.ico", "ic002.ico", "ic003.ico",
                                                   "ic004.ico", "ic005.ico", "ic006.ico", "mine.ico", "private"}));
    for (int i = 0; i < 7; ++i) {
        const std::string name = dir + "/ic00" + std::to_string(i) + ".ico";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
        ExpectIcon(name, i);
    }
    EXPECT_TRUE(ReadBytes(dir + "/private") == secret);
    EXPECT_TRUE(ReadBytes(dir + "/mine.ico") == mine) << "the link is replaced, its target left as it was";
    EXPECT_TRUE(fs::is_empty(dir + "/folder"));
}

// A full disk: the save of a picked icon over an earlier file fails, and the earlier file keeps
// its contents; no temporary file is left.
TEST_F(SaveCommand, AFailedSaveKeepsTheEarlierFile) {
    const std::string folder = dir + "/full";
    TmpfsMount disk(folder, 0, "size=16k");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.Error();
    struct statvfs geometry {};
    ASSERT_EQ(statvfs(folder.c_str(), &geometry), 0);
    if (geometry.f_frsize != 4096 || geometry.f_blocks != 4)
        GTEST_SKIP() << "this tmpfs does not count in four 4 KiB pages";
    Bytes earlier(766);
    for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = uint8_t(i * 7 + 3);
    WriteBytes(folder + "/filler", Bytes(3 * 4096, 0x11));
    WriteBytes(folder + "/keep.ico", earlier);
    ASSERT_EQ(statvfs(folder.c_str(), &geometry), 0);
    ASSERT_EQ(geometry.f_bfree, 0u) << "the disk is full";

    Create();
    Choose(Form1->E1);
    Load("icons7.dll");
    Press(26 + 48 * 2 + 5, 120);
    ASSERT_EQ(SelectedIndex, 2);
    Save(folder + "/keep.ico", 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"!ストリーム書き込みエラー."});
    EXPECT_TRUE(ReadBytes(folder + "/keep.ico") == earlier) << "the earlier file is whole";
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"filler", "keep.ico"}));

    // With room again the same save replaces it.
    fs::remove(folder + "/filler");
    Save(folder + "/keep.ico", 1);
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
    ExpectIcon(folder + "/keep.ico", 2);
}

TEST_F(SaveCommand, AnIndexWithoutAnIconLeavesAnExistingFileAlone) {
    Create();
    Choose(Form1->E1);
    Load("icons120.dll");
    Click(Form1->BitBtn4);
    Click(Form1->BitBtn4);
    Press(30, 120);  // the first icon of the third page
    ASSERT_EQ(SelectedIndex, 100);
    Load("icons7.dll");  // the pick stays, but this file has no icon 100
    ASSERT_EQ(IconCount, 7);
    ASSERT_EQ(SelectedIndex, 100);

    Bytes precious(766);
    for (size_t i = 0; i < precious.size(); ++i) precious[i] = uint8_t(i * 7 + 3);
    WriteBytes(dir + "/keep.ico", precious);
    Save(dir + "/keep.ico", 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"!アイコンイメージが不正です."});
    EXPECT_TRUE(ReadBytes(dir + "/keep.ico") == precious) << "the existing file is unchanged";
    EXPECT_EQ(Listing(dir), std::set<std::string>{"keep.ico"});

    // The program goes on: a pick in this file replaces the file.
    Press(26 + 48 * 2 + 5, 120);
    ASSERT_EQ(SelectedIndex, 2);
    Save(dir + "/keep.ico", 1);
    EXPECT_EQ(set.MessageBoxes().size(), 1u);
    ExpectIcon(dir + "/keep.ico", 2);
}

TEST_F(SaveCommand, ABatchHoldsNoMoreIconHandlesThanTheGridAndOneAndReleasesItsBitmaps) {
    Create();
    Load("icons120.dll");
    const size_t gridIcons = win::LiveIconCount() - iconsBefore;
    ASSERT_EQ(gridIcons, 50u) << "a full page in the grid";
    const size_t bitmaps = win::LiveBitmapCount();
    set.image51 = set.FindPeerId("Form1", "Image51");
    ASSERT_NE(set.image51, 0u);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        set.sampling = true;
        set.samples = 0;
        set.maxIcons = 0;
        Save(dir + "/ic", 2);
        set.sampling = false;
        EXPECT_TRUE(set.MessageBoxes().empty());
        EXPECT_GE(set.samples, 120) << "Image51 changed with every icon";
        EXPECT_LE(set.maxIcons - iconsBefore, gridIcons + 1) << "the grid's icons and the one being saved";
        EXPECT_EQ(win::LiveIconCount() - iconsBefore, gridIcons + 1) << "Image51 keeps the last icon saved";
        EXPECT_EQ(win::LiveBitmapCount(), bitmaps) << "the icon save releases its bitmap copies";
    }
    EXPECT_EQ(Listing(dir).size(), 120u);
    ExpectIcon(dir + "/ic119.ico", 119);
}

namespace {

// Our own addition: what a save writes, chosen below the modes. The 16-colour file stays the
// default at every start; the original icon and the PNG are written in both modes, under the
// serial names with their own extension or under the name from the dialog.
TEST_F(SaveCommand, TheKindOfFileChosenIsWrittenInBothModes) {
    Create();
    EXPECT_TRUE(Form1->K1->Checked());
    EXPECT_FALSE(Form1->K2->Checked());
    EXPECT_FALSE(Form1->K3->Checked());
    EXPECT_EQ(Form1->N3->Caption(), "-");
    Load("icons7.dll");
    const struct {
        TMenuItem* item;
        iconfile::SaveKind kind;
        const char* extension;
    } kinds[] = {{Form1->K2, iconfile::SaveKind::Original, ".ico"}, {Form1->K3, iconfile::SaveKind::Png, ".png"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.extension);
        Choose(k.item);
        EXPECT_TRUE(k.item->Checked());
        EXPECT_FALSE(Form1->K1->Checked());
        const std::string batch = dir + "/batch" + k.extension;
        fs::create_directory(batch);
        Save(batch + "/ic", 2);
        ASSERT_TRUE(set.MessageBoxes().empty()) << Boxes().front();
        std::set<std::string> names;
        for (int i = 0; i < 7; ++i) {
            const std::string name = "ic" + Serial(i, 3) + k.extension;
            names.insert(name);
            const Bytes expected = iconfile::StoredIconFileBytes(kFixtures + "icons7.dll", static_cast<uint32_t>(i), k.kind);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(ReadBytes(batch + "/" + name), expected) << name;
        }
        EXPECT_EQ(Listing(batch), names) << "no temporary and no \"$\" copy is left";
        const ws::FileDialogRequest& request = set.FileDialogRequests().back();
        ASSERT_EQ(request.filters.size(), 2u);
        EXPECT_EQ(request.filters[0].pattern, std::string("*") + k.extension);

        // Individual mode: the picked icon under the dialog's name, the kind's extension added.
        Choose(Form1->E1);
        Press(147, 163);  // the board's third icon, on page 1
        const int32_t picked = SelectedIndex;
        ASSERT_EQ(picked, 2);
        const std::string single = dir + "/single" + k.extension;
        fs::create_directory(single);
        Save(single + "/one" + k.extension, 1);
        EXPECT_TRUE(set.MessageBoxes().empty()) << Boxes().front();
        EXPECT_EQ(set.FileDialogRequests().back().defaultExt, std::string(k.extension).substr(1));
        EXPECT_EQ(ReadBytes(single + "/one" + k.extension),
                  iconfile::StoredIconFileBytes(kFixtures + "icons7.dll", static_cast<uint32_t>(picked), k.kind));
        EXPECT_EQ(Listing(single), std::set<std::string>{std::string("one") + k.extension});
        Choose(Form1->A2);
    }
    // Back to the 16-colour file: the 766 bytes of the platform, corrected, as ever.
    Choose(Form1->K1);
    EXPECT_TRUE(Form1->K1->Checked());
    const std::string sixteen = dir + "/sixteen";
    fs::create_directory(sixteen);
    Save(sixteen + "/ic", 2);
    for (int i = 0; i < 7; ++i) ExpectIcon(sixteen + "/ic" + Serial(i, 3) + ".ico", i);
    EXPECT_EQ(set.FileDialogRequests().back().filters[0].pattern, "*.ico");
}

TEST_F(SaveCommand, AnOriginalIconFileThatCannotBeWrittenShowsTheCreateErrorAndKeepsTheEarlierFile) {
    Create();
    Load("icons7.dll");
    Choose(Form1->K2);
    Choose(Form1->E1);
    // A read-only file at the name is not replaced, whoever runs the program.
    const std::string name = dir + "/kept.ico";
    WriteBytes(name, Bytes{1, 2, 3});
    chmod(name.c_str(), 0444);
    Save(name, 1);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(ReadBytes(name), (Bytes{1, 2, 3}));
    EXPECT_EQ(Listing(dir), std::set<std::string>{"kept.ico"});
}

}  // namespace
