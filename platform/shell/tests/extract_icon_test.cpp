// ExtractIconA on real files: icon and cursor files made by an icon tool, DLLs and programs
// made by a resource compiler and linker, programs that ship with Debian, generated images of
// every depth, and damaged copies of all of these.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"
#include "platform/shell/tests/icon_builders.h"
#include "tests/support/child_process.h"

using namespace win;
using namespace test_icons;

namespace {

constexpr UINT kCount = 0xFFFFFFFFu;

std::string Fixture(const std::string& name) { return std::string(MORVANE_FIXTURES_DIR) + "/" + name; }

Bytes FixtureBytes(const std::string& name) {
    Bytes b = ReadFile(Fixture(name));
    EXPECT_FALSE(b.empty()) << "missing fixture " << name;
    return b;
}

UINT CountOf(const std::string& path) { return ExtractIconA(0, path.c_str(), kCount); }

// An extracted icon, released at the end of the scope.
struct Icon {
    HICON handle = 0;
    explicit Icon(HICON h) : handle(h) {}
    ~Icon() {
        if (handle) DestroyIcon(handle);
    }
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;
    const IconImage& image() const { return *GetIconImage(handle); }
    uint32_t rgb(int x, int y) const { return image().pixels[static_cast<size_t>(y) * image().width + x] & 0xFFFFFF; }
    bool clear(int x, int y) const { return image().mask[static_cast<size_t>(y) * image().width + x] != 0; }
};

std::unique_ptr<Icon> Extract(const std::string& path, UINT index) {
    return std::make_unique<Icon>(ExtractIconA(0, path.c_str(), index));
}

std::unique_ptr<Icon> ExtractBytes(const Bytes& file, UINT index) {
    return std::make_unique<Icon>(icons::ExtractIconFromBytes({file.data(), file.size()}, index));
}

// What the icon save sees: the 4-bit indexes of the colour bitmap and the 1-bit mask, top row
// first, through GetIconInfo and GetDIBits.
struct SixteenColours {
    std::vector<int> index;
    std::vector<int> mask;
};
SixteenColours Convert(HICON icon) {
    SixteenColours out;
    ICONINFO info;
    EXPECT_EQ(GetIconInfo(icon, &info), TRUE_);
    EXPECT_NE(info.hbmColor, 0u);
    if (info.hbmColor == 0) {
        DeleteObject(info.hbmMask);
        return out;
    }
    HDC dc = CreateCompatibleDC(0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biBitCount = 4;
    std::vector<uint8_t> bits(512), maskBits(128);
    EXPECT_EQ(GetDIBits(dc, info.hbmColor, 0, 32, bits.data(), &bi, DIB_RGB_COLORS), 32);
    BITMAPINFO mi{};
    mi.bmiHeader.biSize = 40;
    mi.bmiHeader.biBitCount = 1;
    EXPECT_EQ(GetDIBits(dc, info.hbmMask, 0, 32, maskBits.data(), &mi, DIB_RGB_COLORS), 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint8_t b = bits[(31 - y) * 16 + x / 2];
            out.index.push_back(x % 2 == 0 ? b >> 4 : b & 15);
            out.mask.push_back((maskBits[(31 - y) * 4 + x / 8] >> (7 - x % 8)) & 1);
        }
    }
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return out;
}

// The index-encoding picture of the numbered fixtures (tests/fixtures/README.md): row 0 holds
// the index in 16 bits, white for 1 and black for 0, most significant first; row 0 from x = 16
// is red; the body is standard colour 1 + index mod 14; the bottom-right 4x4 is transparent.
// The platform's table entry of entry k of the fixtures' own 16-colour table, which lists silver
// at 7 and grey at 8, the other way round from the platform's table.
int PlatformEntry(int k) { return k == 7 ? 8 : k == 8 ? 7 : k; }

int EncodedIndex(const Icon& icon) {
    int value = 0;
    for (int x = 0; x < 16; ++x) {
        const uint32_t c = icon.rgb(x, 0);
        if (c != 0xFFFFFF && c != 0) return -1;
        value = (value << 1) | (c == 0xFFFFFF ? 1 : 0);
    }
    return value;
}

void ExpectEncodedPicture(const Icon& icon, int index) {
    ASSERT_NE(icon.handle, 0u) << "index " << index;
    EXPECT_EQ(EncodedIndex(icon), index);
    const int body = PlatformEntry(1 + index % 14);
    SixteenColours c = Convert(icon.handle);
    ASSERT_EQ(c.index.size(), 1024u);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool clear = x >= 28 && y >= 28;
            int want = body;
            if (y == 0) want = x < 16 ? (((index >> (15 - x)) & 1) ? 15 : 0) : 9;
            if (clear) want = 0;
            ASSERT_EQ(c.index[y * 32 + x], want) << "index " << index << " at " << x << "," << y;
            ASSERT_EQ(c.mask[y * 32 + x], clear ? 1 : 0) << "index " << index << " at " << x << "," << y;
        }
    }
}

class ExtractIcon : public test_icons::NoHandlesLeft {};

// ---------------------------------------------------------------------------------------------
// Programs and DLLs made by the resource compiler and linker
// ---------------------------------------------------------------------------------------------

TEST_F(ExtractIcon, NumberedProgramsCountAndExtractEveryGroupInOrder) {
    const struct {
        const char* file;
        UINT count;
    } cases[] = {
        {"pe32/icons0.dll", 0},   {"pe32/icons1.exe", 1},   {"pe32/icons7.dll", 7},
        {"pe32/icons50.dll", 50}, {"pe32/icons51.dll", 51}, {"pe32/icons99.dll", 99},
        {"pe32/icons100.dll", 100}, {"pe32/icons120.dll", 120}, {"pe64/icons7.dll", 7},
        {"pe64/icons120.dll", 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Fixture(c.file);
        ASSERT_EQ(CountOf(path), c.count);
        for (UINT i = 0; i < c.count; ++i) ExpectEncodedPicture(*Extract(path, i), static_cast<int>(i));
        EXPECT_EQ(Extract(path, c.count)->handle, 0u);
        EXPECT_EQ(Extract(path, c.count + 1000)->handle, 0u);
        EXPECT_EQ(Extract(path, 0x7FFFFFFF)->handle, 0u);
    }
}

TEST_F(ExtractIcon, NegativeIndexNamesTheGroupByResourceId) {
    // Group id k holds the picture of index k - 1; -1 itself asks for the count.
    const std::string path = Fixture("pe32/icons120.dll");
    for (int id : {2, 3, 60, 120}) {
        auto icon = Extract(path, static_cast<UINT>(-id));
        ASSERT_NE(icon->handle, 0u) << id;
        EXPECT_EQ(EncodedIndex(*icon), id - 1);
    }
    EXPECT_EQ(Extract(path, static_cast<UINT>(-121))->handle, 0u);
    EXPECT_EQ(Extract(path, static_cast<UINT>(-70000))->handle, 0u);
    EXPECT_EQ(Extract(path, 0x80000000u)->handle, 0u);
}

TEST_F(ExtractIcon, LargeDllTakesTheThirtyTwoPixelImageOfEachGroup) {
    const std::string path = Fixture("large/large2000.dll");
    ASSERT_EQ(CountOf(path), 2000u);
    for (UINT i : {0u, 1u, 999u, 1234u, 1999u}) ExpectEncodedPicture(*Extract(path, i), static_cast<int>(i));
    EXPECT_EQ(Extract(path, 2000)->handle, 0u);
}

TEST_F(ExtractIcon, EachCallClosesTheFile) {
    auto openFiles = [] {
        int n = 0;
        DIR* d = opendir("/proc/self/fd");
        while (readdir(d) != nullptr) ++n;
        closedir(d);
        return n;
    };
    const int before = openFiles();
    const std::string path = Fixture("pe32/icons50.dll");
    for (UINT i = 0; i < 50; ++i) {
        EXPECT_EQ(CountOf(path), 50u);
        EXPECT_NE(Extract(path, i)->handle, 0u);
    }
    EXPECT_EQ(openFiles(), before);
}

// ---------------------------------------------------------------------------------------------
// Programs that nobody on the team wrote: the NSIS installer stubs of Debian's nsis package.
// ---------------------------------------------------------------------------------------------

bool IsIconFileOnDisk(const std::string& path) {
    Bytes b = ReadFile(path);
    return b.size() >= 6 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0;
}

// The distinct names of the icon groups that wrestool lists, or -1 without wrestool.
int WrestoolGroupCount(const std::string& path) {
    if (system("command -v wrestool >/dev/null 2>&1") != 0) return -1;
    const std::string cmd = "wrestool -l -t14 '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    std::set<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, p) != nullptr) {
        const char* name = strstr(line, "--name=");
        if (name == nullptr) continue;
        name += 7;
        names.insert(std::string(name, strcspn(name, " ")));
    }
    pclose(p);
    return static_cast<int>(names.size());
}

TEST_F(ExtractIcon, DebianNsisStubsAgreeWithWrestoolAndEveryIndexExtracts) {
    const std::string dir = "/usr/share/nsis/Stubs";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) GTEST_SKIP() << "nsis is not installed";
    std::vector<std::string> files;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
    ASSERT_FALSE(files.empty());
    int programs = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const UINT count = CountOf(path);
        if (IsIconFileOnDisk(path)) {
            EXPECT_EQ(count, 1u);  // the uninstaller's icon is a plain icon file
        } else {
            ++programs;
            const int listed = WrestoolGroupCount(path);
            if (listed >= 0) {
                EXPECT_EQ(static_cast<int>(count), listed);
            }
            EXPECT_GE(count, 1u);
        }
        for (UINT i = 0; i < count; ++i) {
            auto icon = Extract(path, i);
            ASSERT_NE(icon->handle, 0u) << "index " << i;
            EXPECT_EQ(icon->image().width, 32);
            EXPECT_EQ(icon->image().height, 32);
            SixteenColours c = Convert(icon->handle);
            EXPECT_EQ(c.index.size(), 1024u);
        }
    }
    EXPECT_GT(programs, 0);
}

// ---------------------------------------------------------------------------------------------
// Files that are not icons, and things that are not regular files
// ---------------------------------------------------------------------------------------------

TEST_F(ExtractIcon, OnlyRegularFilesWithIconsCount) {
    TempFile empty(Bytes{}, "empty.ico");
    TempFile text(Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "text.txt");
    TempFile notIcon(Bytes(100, 0), "zeros.ico");
    const std::string fifo = empty.dir() + "/fifo.ico";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = empty.dir() + "/socket.ico";
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // A FIFO with no writer would block an ordinary open: it must give 0 at once.
    for (const std::string& path : {std::string(empty.path()), std::string(text.path()),
                                    std::string(notIcon.path()), fifo, socketPath, empty.dir(),
                                    std::string("/dev/null"), std::string("/dev/zero"),
                                    empty.dir() + "/missing.dll", std::string("")}) {
        EXPECT_EQ(CountOf(path), 0u) << path;
        EXPECT_EQ(Extract(path, 0)->handle, 0u) << path;
    }
    EXPECT_EQ(ExtractIconA(0, nullptr, kCount), 0u);
    EXPECT_EQ(ExtractIconA(0, nullptr, 0), 0u);
    close(s);
    unlink(socketPath.c_str());
    unlink(fifo.c_str());
}

// A name that stands for a regular file one moment and for a FIFO the next, swapped as fast as
// renames go while the icons are counted over and over: whatever the name holds when it is looked
// up, a FIFO is never opened. The FIFO's opens are counted by a writer that waits in open() for a
// reader, which every reader's open (however brief) wakes. Run in a child, which gives the number
// of opens (at most 250), so that a stuck writer cannot hang the test.
TEST_F(ExtractIcon, ANameSwappedForAFifoNeverOpensIt) {
    TempFile icon(FixtureBytes("ico/std16_32.ico"), "icon.ico");
    const std::string dir = icon.dir();
    const std::string fifo = dir + "/fifo", name = dir + "/swapped.ico";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Seen {
        int counted = 0, notCounted = 0;
    };
    const int status = morvane_test::RunInChild(
        [&] {
            std::atomic<bool> stop{false};
            std::atomic<int> fifoOpens{0};
            std::thread writer([&] {
                while (!stop) {
                    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                    if (fd < 0) return;
                    if (!stop) ++fifoOpens;
                    close(fd);
                }
            });
            std::thread swapper([&] {
                for (int i = 0; !stop; ++i) {
                    const std::string temp = dir + (i % 2 ? "/to-fifo" : "/to-file");
                    if (link(i % 2 ? fifo.c_str() : icon.path(), temp.c_str()) != 0 ||
                        rename(temp.c_str(), name.c_str()) != 0) {
                        return;
                    }
                }
            });
            Seen seen;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < deadline) {
                ++(ExtractIconA(0, name.c_str(), kCount) == 1 ? seen.counted : seen.notCounted);
            }
            stop = true;
            swapper.join();
            // Wakes the writer if it waits for a reader, then lets it see the stop.
            const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer.join();
            if (release >= 0) close(release);
            // Both states of the name must have been met, or the race was not run.
            if (seen.counted == 0 || seen.notCounted == 0) return 251;
            return fifoOpens < 250 ? fifoOpens.load() : 250;
        },
        30);
    EXPECT_NE(status, 251) << "the swaps never met the counting";
    EXPECT_EQ(status, 0) << "FIFO opens seen (status of the child)";
}

// Where /proc is not mounted the file is opened by its path again, and still read only when it is
// the regular file that was checked. Run as root in a child with a mount namespace of its own,
// from which /proc is taken away.
TEST_F(ExtractIcon, WithoutProcTheCheckedFileIsStillRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take /proc away in a mount namespace";
    TempFile icon(FixtureBytes("ico/std16_32.ico"), "icon.ico");
    const std::string fifo = icon.dir() + "/fifo.ico";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int status = morvane_test::RunInChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            umount2("/proc", MNT_DETACH) != 0) {
            return 200;
        }
        if (access("/proc/self/fd", F_OK) == 0) return 201;
        if (ExtractIconA(0, icon.path(), kCount) != 1) return 1;
        HICON handle = ExtractIconA(0, icon.path(), 0);
        if (handle == 0) return 2;
        DestroyIcon(handle);
        return ExtractIconA(0, fifo.c_str(), kCount) == 0 ? 0 : 3;
    });
    if (status == 200 || status == 201) GTEST_SKIP() << "cannot take /proc away here";
    EXPECT_EQ(status, 0);
}

TEST_F(ExtractIcon, NamedGroupsComeFirstAndALanguagePairIsOneGroup) {
    const std::string path = Fixture("pe64/named.exe");
    ASSERT_EQ(CountOf(path), 3u);
    ExpectEncodedPicture(*Extract(path, 0), 0);  // "MAINICON"
    ExpectEncodedPicture(*Extract(path, 1), 1);  // id 1
    // Id 2 exists in English and Japanese; with no neutral entry, US English is taken.
    auto two = Extract(path, 2);
    ASSERT_NE(two->handle, 0u);
    EXPECT_EQ(EncodedIndex(*two), 2);
    EXPECT_EQ(two->rgb(10, 10), 0x0000FFu);
    auto byId = Extract(path, static_cast<UINT>(-2));
    ASSERT_NE(byId->handle, 0u);
    EXPECT_EQ(byId->image().pixels, two->image().pixels);
    EXPECT_EQ(Extract(path, 3)->handle, 0u);
}

TEST_F(ExtractIcon, ChoosesTheImageNearestThirtyTwoWithTheMostColours) {
    const std::string mixed = Fixture("pe32/mixed.dll");
    ASSERT_EQ(CountOf(mixed), 3u);
    const uint32_t centre[3] = {0x00FF00, 0x808000, 0xFF0000};
    for (UINT i = 0; i < 3; ++i) {
        auto icon = Extract(mixed, i);
        ASSERT_NE(icon->handle, 0u);
        EXPECT_EQ(icon->rgb(16, 16), centre[i]) << "group " << i;
        EXPECT_FALSE(icon->clear(16, 16));
    }

    // No 32 x 32 image: the 48 x 48 32-bit one (as near as the 16 x 16, more colours), shrunk.
    const std::string no32 = Fixture("pe32/no32.dll");
    ASSERT_EQ(CountOf(no32), 1u);
    auto icon = Extract(no32, 0);
    ASSERT_NE(icon->handle, 0u);
    EXPECT_EQ(icon->image().width, 32);
    EXPECT_EQ(icon->rgb(16, 16), 0xFF8000u);
    EXPECT_TRUE(icon->clear(0, 0));
    EXPECT_TRUE(icon->clear(31, 31));
}

// ---------------------------------------------------------------------------------------------
// Icon and cursor files made by the icon tool
// ---------------------------------------------------------------------------------------------

uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

TEST_F(ExtractIcon, IconFilesOfEveryDepthDecodeToTheirPictures) {
    const uint32_t std16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const struct {
        const char* file;
        std::function<bool(int, int)> clear;
        std::function<uint32_t(int, int)> colour;
    } cases[] = {
        {"ico/std16_32.ico", [](int x, int y) { return (x < 2 && y < 2) || (x >= 28 && y >= 28); },
         [&](int x, int y) { return std16[(x / 2 + y / 2) % 16]; }},
        {"ico/c256_32.ico", [](int, int) { return false; },
         [](int x, int y) { return ((255u - (x / 2) * 17u) << 16) | 0x4000u | ((y / 2) * 17u); }},
        {"ico/c24_32.ico", [](int x, int y) { return x < 4 && y < 4; },
         [](int x, int y) { return (uint32_t(x * 8) << 16) | (uint32_t(y * 8) << 8) | 0xA0u; }},
        {"ico/c16bit_32.ico", [](int x, int y) { return x < 4 && y < 4; },
         [](int x, int y) { return (Expand5(x) << 16) | (Expand5(y) << 8) | Expand5(31 - x); }},
        // Alpha round(x * 255 / 31): below half from x = 15 down, so those columns drop away;
        // the columns that show keep their full colour.
        {"ico/argb32.ico", [](int x, int) { return x <= 15; },
         [](int, int y) { return y < 16 ? 0xFF8000u : 0x0080FFu; }},
        // 256 x 256 PNG checkerboard of 32-pixel squares: 4-pixel squares at 32 x 32.
        {"ico/png256.ico", [](int, int) { return false; },
         [](int x, int y) { return (x / 4 + y / 4) % 2 == 0 ? 0xFF8000u : 0x008080u; }},
        // 16 x 16 enlarged twice: every pixel repeated, the 3x3 corners become 6x6.
        {"ico/small16.ico",
         [](int x, int y) { return (x < 6 || x >= 26) && (y < 6 || y >= 26); },
         [](int x, int y) {
             return ((x / 2 >= 6 && x / 2 <= 9) || (y / 2 >= 6 && y / 2 <= 9)) ? 0xFF0000u : 0xFFFFFFu;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Fixture(c.file);
        ASSERT_EQ(CountOf(path), 1u);
        auto icon = Extract(path, 0);
        ASSERT_NE(icon->handle, 0u);
        ASSERT_EQ(icon->image().width, 32);
        ASSERT_EQ(icon->image().height, 32);
        EXPECT_FALSE(icon->image().monochrome);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                ASSERT_EQ(icon->clear(x, y), c.clear(x, y)) << x << "," << y;
                if (!c.clear(x, y)) {
                    ASSERT_EQ(icon->rgb(x, y), c.colour(x, y)) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(Extract(path, 1)->handle, 0u);
        EXPECT_EQ(Extract(path, static_cast<UINT>(-2))->handle, 0u);
    }
}

TEST_F(ExtractIcon, FourBitConversionGivesBackStandardPixelsAndNearestOthers) {
    // A 4-bit image in the standard table: its own indexes and mask, exactly.
    auto std16 = Extract(Fixture("ico/std16_32.ico"), 0);
    SixteenColours c = Convert(std16->handle);
    ASSERT_EQ(c.index.size(), 1024u);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool clear = (x < 2 && y < 2) || (x >= 28 && y >= 28);
            EXPECT_EQ(c.mask[y * 32 + x], clear ? 1 : 0) << x << "," << y;
            EXPECT_EQ(c.index[y * 32 + x], clear ? 0 : PlatformEntry((x / 2 + y / 2) % 16)) << x << "," << y;
        }
    }
    // 24-bit colours: the nearest of the 16, by squared distance, ties to the lower entry.
    auto c24 = Extract(Fixture("ico/c24_32.ico"), 0);
    c = Convert(c24->handle);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool clear = x < 4 && y < 4;
            int nearest = 0, best = 1 << 30;
            for (int i = 0; i < 16; ++i) {
                const uint32_t t = kStd16Rgb[i];
                const int dr = x * 8 - int(t >> 16), dg = y * 8 - int((t >> 8) & 255), db = 0xA0 - int(t & 255);
                if (dr * dr + dg * dg + db * db < best) {
                    best = dr * dr + dg * dg + db * db;
                    nearest = i;
                }
            }
            EXPECT_EQ(c.index[y * 32 + x], clear ? 0 : nearest) << x << "," << y;
            EXPECT_EQ(c.mask[y * 32 + x], clear ? 1 : 0);
        }
    }
}

TEST_F(ExtractIcon, MultiImageFileTakesTheThirtyTwoBitImageWithCleanEdges) {
    auto icon = Extract(Fixture("ico/multi.ico"), 0);
    ASSERT_NE(icon->handle, 0u);
    // Image 4: a red disc of radius 14 with a soft edge. Every pixel that shows is pure red.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double r = std::hypot(x - 15.5, y - 15.5);
            if (!icon->clear(x, y)) {
                EXPECT_EQ(icon->rgb(x, y), 0xFF0000u) << x << "," << y;
            }
            if (r < 13) {
                EXPECT_FALSE(icon->clear(x, y)) << x << "," << y;
            }
            if (r > 15) {
                EXPECT_TRUE(icon->clear(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(ExtractIcon, ShrinkingKeepsEveryDrawnPixelOfItsOwnColour) {
    // big48.ico: a purple ring with soft edges, 48 -> 32. Transparent pixels are black with
    // alpha 0 in the file; a target pixel that takes one of them has alpha 0 and is not drawn,
    // so every drawn pixel is exactly purple.
    auto icon = Extract(Fixture("ico/big48.ico"), 0);
    ASSERT_NE(icon->handle, 0u);
    int visible = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (icon->clear(x, y)) continue;
            ++visible;
            ASSERT_EQ(icon->rgb(x, y), 0x800080u) << x << "," << y;
        }
    }
    EXPECT_GT(visible, 300);
    EXPECT_TRUE(icon->clear(16, 16));  // inside the inner radius
    EXPECT_TRUE(icon->clear(0, 0));
    EXPECT_FALSE(icon->clear(15, 2));  // on the ring
}

TEST_F(ExtractIcon, BlackAndWhiteImagesBecomeMonochromeIcons) {
    for (const char* file : {"ico/mono32.ico", "ico/arrow.cur"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(CountOf(Fixture(file)), 1u);
        auto icon = Extract(Fixture(file), 0);
        ASSERT_NE(icon->handle, 0u);
        EXPECT_TRUE(icon->image().monochrome);
        ICONINFO info;
        ASSERT_EQ(GetIconInfo(icon->handle, &info), TRUE_);
        EXPECT_EQ(info.hbmColor, 0u);
        BITMAP bm;
        ASSERT_NE(GetObjectA(info.hbmMask, sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmHeight, 64);
        HDC dc = CreateCompatibleDC(0);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = 40;
        bi.bmiHeader.biBitCount = 1;
        std::vector<uint8_t> bits(64 * 4);
        ASSERT_EQ(GetDIBits(dc, info.hbmMask, 0, 64, bits.data(), &bi, DIB_RGB_COLORS), 64);
        DeleteDC(dc);
        DeleteObject(info.hbmMask);
        if (std::string(file) != "ico/mono32.ico") continue;
        // mono32: white, 2-px black frame and diagonal, bottom-left 4x4 transparent and black.
        auto bit = [&](int row, int x) { return (bits[(63 - row) * 4 + x / 8] >> (7 - x % 8)) & 1; };
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool clear = x < 4 && y >= 28;
                const bool black = clear || x < 2 || y < 2 || x >= 30 || y >= 30 || x == y;
                ASSERT_EQ(bit(y, x), clear ? 1 : 0) << x << "," << y;           // AND mask
                ASSERT_EQ(bit(32 + y, x), black ? 0 : 1) << x << "," << y;      // XOR image
            }
        }
    }
}

TEST_F(ExtractIcon, MonochromeOnlyForATableOfExactlyBlackThenWhiteAtEverySize) {
    // As the reference platform decides: a 1-bit image is monochrome (no colour bitmap) when its
    // two table entries read exactly 00000000 and 00FFFFFF, fourth bytes included, whatever its
    // size (it is scaled and stays monochrome) and whether its header counts 2 colours, 0, or 3
    // (more than a 1-bit table holds: the table is read as its 2 entries).
    const struct Case {
        const char* what;
        uint32_t first, second;  // the table entries as stored: blue, green, red, fourth byte
        bool monochrome;
    } cases[] = {
        {"black, white", 0x00000000, 0x00FFFFFF, true},
        {"white, black", 0x00FFFFFF, 0x00000000, false},
        {"white's fourth byte 255", 0x00000000, 0xFFFFFFFF, false},
        {"white's fourth byte 1", 0x00000000, 0x01FFFFFF, false},
        {"black's fourth byte 255", 0xFF000000, 0x00FFFFFF, false},
        {"black, near white", 0x00000000, 0x00FFFFFE, false},
        {"black, red", 0x00000000, 0x00FF0000, false},
    };
    for (const Case& c : cases) {
        for (int side : {16, 32, 48}) {
            for (uint32_t coloursUsed : {0u, 2u, 3u}) {
                SCOPED_TRACE(std::string(c.what) + ", side " + std::to_string(side) + ", colours used " +
                             std::to_string(coloursUsed));
                BitmapLayout layout;
                layout.width = layout.height = side;
                layout.bitsPerPixel = 1;
                layout.palette = {0, 0};
                layout.value = [](int x, int y) { return uint32_t((x / 4 + y / 4) % 2); };
                Bytes image = BitmapImage(layout);
                PutU32(image, 32, coloursUsed);
                PutU32(image, 40, c.first);
                PutU32(image, 44, c.second);
                TempFile file(IconFile({{side, side, image}}));
                auto icon = Extract(file.path(), 0);
                ASSERT_NE(icon->handle, 0u);
                EXPECT_EQ(icon->image().width, 32);
                EXPECT_EQ(icon->image().monochrome, c.monochrome);
                ICONINFO info;
                ASSERT_EQ(GetIconInfo(icon->handle, &info), TRUE_);
                EXPECT_EQ(info.hbmColor == 0, c.monochrome);
                if (info.hbmColor) DeleteObject(info.hbmColor);
                DeleteObject(info.hbmMask);
            }
        }
    }
}

TEST_F(ExtractIcon, OneColourUsedInABlackAndWhiteTableGivesTheInvertedMonochromeIcon) {
    // A 1-bit image whose header counts 1 colour used has a table of one entry, and its rows start
    // right after it. The platform still reads two words for its monochrome test; when they read
    // black then white (the second word being the first of the rows), the icon is monochrome, and
    // every bit of the rows and the mask comes out inverted. The rule was read from the reference
    // platform's own bitmaps of such icons, at every size (scaled after the inversion).
    for (int side : {16, 32, 48}) {
        SCOPED_TRACE("side " + std::to_string(side));
        const int stride = (side + 31) / 32 * 4;
        Bytes image(40 + 4, 0);
        PutU32(image, 0, 40);
        PutU32(image, 4, static_cast<uint32_t>(side));
        PutU32(image, 8, static_cast<uint32_t>(2 * side));
        PutU16(image, 12, 1);
        PutU16(image, 14, 1);
        PutU32(image, 32, 1);  // one colour used
        PutU32(image, 40, 0x00000000);
        // The rows, bottom first, colour then mask; the first word is white as a table entry.
        Bytes rows(static_cast<size_t>(stride) * side * 2);
        uint32_t seed = 12345;
        for (uint8_t& byte : rows) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        PutU32(rows, 0, 0x00FFFFFF);
        image.insert(image.end(), rows.begin(), rows.end());
        auto bit = [&](int row, int x) { return (rows[static_cast<size_t>(row) * stride + x / 8] >> (7 - x % 8)) & 1; };

        TempFile file(IconFile({{side, side, image}}));
        ASSERT_EQ(CountOf(file.path()), 1u);
        auto icon = Extract(file.path(), 0);
        ASSERT_NE(icon->handle, 0u);
        ASSERT_TRUE(icon->image().monochrome);
        if (side != 32) continue;
        int wrongColour = 0, wrongMask = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool white = (icon->image().colour[y * 32 + x] & 0xFFFFFF) == 0xFFFFFF;
                wrongColour += white != !bit(31 - y, x);
                wrongMask += icon->image().andMask[y * 32 + x] != !bit(32 + 31 - y, x);
            }
        }
        EXPECT_EQ(wrongColour, 0);
        EXPECT_EQ(wrongMask, 0);
    }

    // The same header with a second word that is not white: a colour icon of one table entry,
    // pixels of index 1 black, nothing inverted.
    BitmapLayout layout;
    layout.bitsPerPixel = 1;
    layout.palette = {0xFF0000, 0x00FF00};
    layout.value = [](int x, int) { return uint32_t(x % 2); };
    Bytes image = BitmapImage(layout);
    PutU32(image, 32, 1);
    TempFile file(IconFile({{32, 32, image}}));
    auto icon = Extract(file.path(), 0);
    ASSERT_NE(icon->handle, 0u);
    EXPECT_FALSE(icon->image().monochrome);
    EXPECT_EQ(icon->image().colour[0] & 0xFFFFFF, 0xFF0000u);
}

// ---------------------------------------------------------------------------------------------
// Generated images of every depth and encoding
// ---------------------------------------------------------------------------------------------

TEST_F(ExtractIcon, GeneratedBitmapsOfEveryDepth) {
    std::vector<uint32_t> palette256(256);
    for (uint32_t i = 0; i < 256; ++i) palette256[i] = (i << 16) | ((255 - i) << 8) | ((i * 7) & 255);
    auto corner = [](int x, int y) { return x < 4 && y < 4; };
    struct Case {
        const char* name;
        BitmapLayout layout;
        std::function<uint32_t(int, int)> colour;
        std::function<bool(int, int)> clear;
    };
    std::vector<Case> cases;
    {
        BitmapLayout s;  // 1 bit, red and blue: a colour icon, not a monochrome one
        s.bitsPerPixel = 1;
        s.palette = {0xFF0000, 0x0000FF};
        s.value = [](int x, int y) { return uint32_t((x + y) % 2); };
        s.transparent = corner;
        cases.push_back({"1 bit", s, [](int x, int y) { return (x + y) % 2 ? 0x0000FFu : 0xFF0000u; }, corner});
    }
    {
        BitmapLayout s;  // 4 bits, a table of 6 entries: indexes beyond it read as black
        s.bitsPerPixel = 4;
        s.palette = {kStd16Rgb[0], kStd16Rgb[1], kStd16Rgb[2], kStd16Rgb[3], kStd16Rgb[4], kStd16Rgb[5]};
        s.value = [](int x, int y) { return uint32_t((x + 2 * y) % 16); };
        s.transparent = corner;
        cases.push_back({"4 bit", s, [](int x, int y) { int i = (x + 2 * y) % 16; return i < 6 ? kStd16Rgb[i] : 0u; }, corner});
    }
    {
        BitmapLayout s;
        s.bitsPerPixel = 8;
        s.palette = palette256;
        s.value = [](int x, int y) { return uint32_t((x * 8 + y) % 256); };
        s.transparent = corner;
        cases.push_back({"8 bit", s, [&](int x, int y) { return palette256[(x * 8 + y) % 256]; }, corner});
    }
    {
        BitmapLayout s;  // 16 bits 5-6-5 through bit-field masks
        s.bitsPerPixel = 16;
        s.compression = 3;
        s.bitfields[0] = 0xF800;
        s.bitfields[1] = 0x07E0;
        s.bitfields[2] = 0x001F;
        s.value = [](int x, int y) { return uint32_t((x << 11) | ((2 * y) << 5) | (31 - x)); };
        s.transparent = corner;
        cases.push_back({"16 bit 5-6-5", s, [](int x, int y) {
            const uint32_t g = uint32_t(2 * y);
            return (Expand5(x) << 16) | (((g << 2) | (g >> 4)) << 8) | Expand5(31 - x);
        }, corner});
    }
    {
        BitmapLayout s;
        s.bitsPerPixel = 24;
        s.value = [](int x, int y) { return uint32_t((x * 8) << 16 | (y * 8) << 8 | 0x33); };
        s.transparent = corner;
        cases.push_back({"24 bit", s, [](int x, int y) { return uint32_t((x * 8) << 16 | (y * 8) << 8 | 0x33); }, corner});
    }
    {
        BitmapLayout s;  // 32 bits whose alpha is all zero: the AND mask decides, opaque elsewhere
        s.bitsPerPixel = 32;
        s.value = [](int x, int y) { return uint32_t(0x00102030 + x + (y << 8)); };
        s.transparent = corner;
        cases.push_back({"32 bit, alpha zero", s, [](int x, int y) { return uint32_t(0x102030 + x + (y << 8)); }, corner});
    }
    {
        BitmapLayout s;  // 32 bits with alpha: the AND mask is ignored, alpha below half is clear
        s.bitsPerPixel = 32;
        s.value = [](int x, int y) { return (uint32_t(x * 8) << 24) | 0x00406080u | uint32_t(y); };
        s.transparent = [](int, int) { return true; };
        cases.push_back({"32 bit, alpha", s, [](int, int y) { return 0x406080u | uint32_t(y); },
                         [](int x, int) { return x * 8 < 128; }});
    }
    {
        BitmapLayout s;  // 32 bits through bit-field masks of a 40-byte header: no alpha mask
        s.bitsPerPixel = 32;
        s.compression = 3;
        s.bitfields[0] = 0x00FF0000;
        s.bitfields[1] = 0x0000FF00;
        s.bitfields[2] = 0x000000FF;
        s.value = [](int x, int y) { return 0xFF000000u | uint32_t(x << 16 | y << 8 | 7); };
        s.transparent = corner;
        cases.push_back({"32 bit bit-fields", s, [](int x, int y) { return uint32_t(x << 16 | y << 8 | 7); }, corner});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(IconFile({{32, 32, BitmapImage(c.layout)}}));
        ASSERT_EQ(ExtractIconA(0, file.path(), kCount), 1u);
        auto icon = Extract(file.path(), 0);
        ASSERT_NE(icon->handle, 0u);
        EXPECT_FALSE(icon->image().monochrome);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                ASSERT_EQ(icon->clear(x, y), c.clear(x, y)) << x << "," << y;
                if (!c.clear(x, y)) {
                    ASSERT_EQ(icon->rgb(x, y), c.colour(x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ExtractIcon, AMaskTheImageSizeLeavesOutComesFromAlphaOrShowsEveryPixel) {
    // Bitmap images whose size in the directory keeps all, part or none of their AND mask (a
    // checkerboard of 2 x 2 squares). With all of it the mask is the AND mask. Without all of it
    // the platform reads none of it: a 32-bit image with alpha takes its mask from alpha (shown
    // only at 255, as a PNG image), and any other image, a 32-bit one whose alpha is all zero
    // too, shows every pixel. The colour stays as stored either way.
    auto checker = [](int x, int y) { return (x / 2 + y / 2) % 2 == 1; };
    static const uint8_t kAlphas[] = {0, 1, 127, 128, 254, 255};
    auto alpha = [](int x, int y) { return uint32_t{kAlphas[(x + y) % 6]}; };
    auto rgb = [](int x, int y) { return uint32_t(x << 16 | y << 8 | 0x55); };
    auto withChecker = [&](BitmapLayout s) {
        s.transparent = checker;
        return BitmapImage(s);
    };
    struct Depth {
        const char* name;
        Bytes image;
        std::function<uint32_t(int, int)> colour;
        std::function<bool(int, int)> fromAlpha;  // the mask without the AND mask; null: all shown
    };
    std::vector<Depth> depths;
    BitmapLayout argb;
    argb.bitsPerPixel = 32;
    argb.value = [&](int x, int y) { return alpha(x, y) << 24 | rgb(x, y); };
    depths.push_back({"32 bit, alpha", withChecker(argb), rgb, [&](int x, int y) { return alpha(x, y) < 255; }});
    {
        // The same through bit-field masks in a 56-byte header, alpha in the lowest byte. (Wine
        // refuses headers longer than 40 bytes; ours reads them, with alpha through its mask.)
        Bytes image = withChecker(argb);
        PutU32(image, 0, 56);
        PutU32(image, 16, 3);
        const uint32_t masks[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
        Bytes fields(16);
        for (size_t i = 0; i < 4; ++i) PutU32(fields, 4 * i, masks[i]);
        image.insert(image.begin() + 40, fields.begin(), fields.end());
        for (size_t p = 56; p < 56 + 32 * 32 * 4; p += 4) {
            const uint32_t v = GetU32(image, p);
            PutU32(image, p, v << 8 | v >> 24);
        }
        depths.push_back({"32 bit, alpha through bit fields", image, rgb, [&](int x, int y) { return alpha(x, y) < 255; }});
    }
    BitmapLayout noAlpha;
    noAlpha.bitsPerPixel = 32;
    noAlpha.value = rgb;
    depths.push_back({"32 bit, alpha zero", withChecker(noAlpha), rgb, nullptr});
    BitmapLayout rgb24 = noAlpha;
    rgb24.bitsPerPixel = 24;
    depths.push_back({"24 bit", withChecker(rgb24), rgb, nullptr});
    BitmapLayout indexed;
    indexed.palette.assign(kStd16Rgb, kStd16Rgb + 16);
    indexed.value = [](int x, int y) { return uint32_t((x + y) % 16); };
    depths.push_back({"4 bit", withChecker(indexed), [](int x, int y) { return kStd16Rgb[(x + y) % 16]; }, nullptr});

    const size_t maskBytes = 4 * 32;
    for (const Depth& d : depths) {
        for (const size_t kept : {maskBytes, maskBytes - 1, maskBytes / 2, size_t{4}, size_t{0}}) {
            SCOPED_TRACE(testing::Message() << d.name << ", " << kept << " bytes of the mask");
            Bytes image = d.image;
            image.resize(image.size() - maskBytes + kept);
            auto icon = ExtractBytes(IconFile({{32, 32, image}}), 0);
            ASSERT_NE(icon->handle, 0u);
            const IconImage& got = icon->image();
            ASSERT_EQ(got.andMask.size(), 1024u);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const size_t i = static_cast<size_t>(y) * 32 + static_cast<size_t>(x);
                    const bool clear = kept == maskBytes ? checker(x, y) : d.fromAlpha && d.fromAlpha(x, y);
                    ASSERT_EQ(got.andMask[i], clear ? 1 : 0) << x << "," << y;
                    ASSERT_EQ(got.colour[i] & 0xFFFFFFu, d.colour(x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ExtractIcon, ScalingTakesSourcePixelsByTheirCentresAndCombinesThemWithAnd) {
    // Which source pixel each target pixel takes, as the reference platform scales 40 x 24 to
    // 32 x 32: the red channel holds x, the green y. Shrinking 40 -> 32 combines the source
    // pixels whose centres fall in a target pixel with AND (x = 1 takes 1 & 2 = 0, x = 9 takes
    // 11 & 12 = 8); enlarging 24 -> 32 repeats the pixel under each target centre.
    const int wantX[32] = {0,  0,  3,  4,  5,  6,  8,  9,  10, 8,  13, 14, 15, 16, 18, 19,
                           20, 20, 23, 24, 25, 26, 28, 29, 30, 0,  33, 34, 35, 36, 38, 39};
    const int wantY[32] = {0,  1,  1,  2,  3,  4,  4,  5,  6,  7,  7,  8,  9,  10, 10, 11,
                           12, 13, 13, 14, 15, 16, 16, 17, 18, 19, 19, 20, 21, 22, 22, 23};
    BitmapLayout odd;
    odd.width = 40;
    odd.height = 24;
    odd.bitsPerPixel = 32;
    odd.value = [](int x, int y) { return 0xFF000080u | uint32_t(x) << 16 | uint32_t(y) << 8; };
    TempFile file(IconFile({{40, 24, BitmapImage(odd)}}));
    auto icon = Extract(file.path(), 0);
    ASSERT_NE(icon->handle, 0u);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(icon->rgb(x, y), uint32_t(wantX[x]) << 16 | uint32_t(wantY[y]) << 8 | 0x80u) << x << "," << y;
        }
    }

    // The AND mask combines the same way (a shown pixel wins), and so does the alpha: a soft
    // pixel beside a transparent one takes the lower alpha.
    BitmapLayout masked;
    masked.width = masked.height = 48;
    masked.bitsPerPixel = 32;
    masked.value = [](int x, int) { return x % 3 == 0 ? 0x40FF0000u : 0xFFFF0000u; };
    masked.transparent = [](int x, int) { return x % 3 != 0; };
    TempFile thirds(IconFile({{48, 48, BitmapImage(masked)}}));
    icon = Extract(thirds.path(), 0);
    ASSERT_NE(icon->handle, 0u);
    const IconImage& image = icon->image();
    for (int x = 0; x < 32; ++x) {
        // Target x takes source 3x/2 and 3x/2 + 1 when x is even (one of them a multiple of 3),
        // and source 3(x - 1)/2 + 2 alone when x is odd.
        const bool even = x % 2 == 0;
        EXPECT_EQ(image.andMask[x], even ? 0 : 1) << x;
        EXPECT_EQ(image.colour[x] >> 24, even ? 0x40u : 0xFFu) << x;
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged files
// ---------------------------------------------------------------------------------------------

// Every prefix of a valid file: the count is the full count or 0, every index gives a proper
// icon or 0, nothing is read past the end (the sanitizer build checks), and the whole file
// gives what the file on disk gives.
void CheckEveryTruncation(const std::string& name) {
    SCOPED_TRACE(name);
    const Bytes file = FixtureBytes(name);
    const UINT full = CountOf(Fixture(name));
    for (size_t length = 0; length <= file.size(); ++length) {
        // A copy of exactly `length` bytes, so any read beyond it is caught.
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        const UINT count = icons::ExtractIconFromBytes({prefix.data(), prefix.size()}, kCount);
        ASSERT_TRUE(count == 0 || count == full) << "length " << length;
        for (UINT i : {0u, full - 1}) {
            auto icon = ExtractBytes(prefix, i);
            if (icon->handle) {
                ASSERT_EQ(icon->image().width, 32);
            }
        }
    }
    auto whole = ExtractBytes(file, 0);
    auto onDisk = Extract(Fixture(name), 0);
    ASSERT_NE(whole->handle, 0u);
    EXPECT_EQ(whole->image().pixels, onDisk->image().pixels);
}

TEST_F(ExtractIcon, TruncationAtEveryByte) {
    for (const char* name : {"ico/multi.ico", "ico/std16_32.ico", "ico/png256.ico", "ico/c16bit_32.ico",
                             "pe32/icons7.dll", "pe64/icons7.dll", "pe64/named.exe"}) {
        CheckEveryTruncation(name);
    }
}

TEST_F(ExtractIcon, DamagedIconFiles) {
    const Bytes original = FixtureBytes("ico/std16_32.ico");
    const uint32_t imageOffset = GetU32(original, 18);
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
        UINT count;
        bool extracts;
    };
    const Damage cases[] = {
        {"no images", [](Bytes& b) { PutU16(b, 4, 0); }, 0, false},
        {"claims 65535 images", [](Bytes& b) { PutU16(b, 4, 65535); }, 1, true},
        {"neither icon nor cursor", [](Bytes& b) { PutU16(b, 2, 3); }, 0, false},
        {"type 0", [](Bytes& b) { PutU16(b, 2, 0); }, 0, false},
        {"reserved field 1", [](Bytes& b) { PutU16(b, 0, 1); }, 0, false},
        {"reserved field 0x100", [](Bytes& b) { PutU16(b, 0, 0x100); }, 0, false},
        // The platform counts an icon file by its header alone, bytes missing at the end read as
        // 0: a header that promises images counts one icon, which then cannot be extracted.
        {"the header alone, promising 4 images", [](Bytes& b) { b.resize(6), PutU16(b, 4, 4); }, 1, false},
        {"the header alone, promising none", [](Bytes& b) { b.resize(6), PutU16(b, 4, 0); }, 0, false},
        {"cut after the count's low byte", [](Bytes& b) { b.resize(5); }, 1, false},
        {"cut before the count", [](Bytes& b) { b.resize(4); }, 0, false},
        {"cut in the directory's first entry", [](Bytes& b) { b.resize(10); }, 1, false},
        {"cut at the end of the directory", [](Bytes& b) { b.resize(22); }, 1, false},
        {"image offset past the end", [](Bytes& b) { PutU32(b, 18, 0xFFFFFF00u); }, 1, false},
        {"image size past the end", [](Bytes& b) { PutU32(b, 14, 0x7FFFFFFFu); }, 1, false},
        {"width 60000", [&](Bytes& b) { PutU32(b, imageOffset + 4, 60000); }, 1, false},
        {"negative height", [&](Bytes& b) { PutU32(b, imageOffset + 8, static_cast<uint32_t>(-64)); }, 1, false},
        {"7 bits per pixel", [&](Bytes& b) { PutU16(b, imageOffset + 14, 7); }, 1, false},
        {"run-length compressed", [&](Bytes& b) { PutU32(b, imageOffset + 16, 2); }, 1, false},
        {"header size past the end", [&](Bytes& b) { PutU32(b, imageOffset, 0x10000000); }, 1, false},
        {"colour table claims 2^32 entries", [&](Bytes& b) { PutU32(b, imageOffset + 32, 0xFFFFFFFFu); }, 1, true},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Bytes b = original;
        d.apply(b);
        TempFile file(b, "damaged.ico");
        EXPECT_EQ(ExtractIconA(0, file.path(), kCount), d.count);
        EXPECT_EQ(Extract(file.path(), 0)->handle != 0, d.extracts);
    }

    // A damaged image among good ones: the directory names it as the best, so there is no icon,
    // as on the platform; the good image is not taken in its place.
    BitmapLayout good;
    good.palette = {0x000000, 0xFF0000};
    good.value = [](int, int) { return 1u; };
    Bytes badHeader = BitmapImage(good);
    PutU16(badHeader, 14, 5);
    BitmapLayout small = good;
    small.width = small.height = 16;
    TempFile mixed(IconFile({{32, 32, badHeader}, {16, 16, BitmapImage(small)}}));
    EXPECT_EQ(ExtractIconA(0, mixed.path(), kCount), 1u);
    EXPECT_EQ(Extract(mixed.path(), 0)->handle, 0u);

    // Bit-field masks named by a header of 41 to 51 bytes whose image ends with the header: the
    // twelve bytes of masks are not there (the sanitizer build catches a read past the end).
    for (uint32_t headerSize : {41u, 44u, 48u, 51u}) {
        SCOPED_TRACE(headerSize);
        Bytes header(headerSize, 0);
        PutU32(header, 0, headerSize);
        PutU32(header, 4, 1);  // 1 x 1, the height counting both bitmaps
        PutU32(header, 8, 2);
        PutU16(header, 12, 1);
        PutU16(header, 14, 16);
        PutU32(header, 16, 3);
        EXPECT_EQ(ExtractBytes(IconFile({{1, 1, header}}), 0)->handle, 0u);
    }
}

TEST_F(ExtractIcon, DamagedPngImages) {
    const Bytes original = FixtureBytes("ico/png256.ico");
    const uint32_t png = GetU32(original, 18);
    auto putBigEndian = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    const struct {
        const char* what;
        std::function<void(Bytes&)> apply;
    } cases[] = {
        {"claims 60000 x 60000", [&](Bytes& b) { putBigEndian(b, png + 16, 60000); putBigEndian(b, png + 20, 60000); }},
        {"claims 0 x 0", [&](Bytes& b) { putBigEndian(b, png + 16, 0); putBigEndian(b, png + 20, 0); }},
        {"bad header checksum", [&](Bytes& b) { b.at(png + 29) ^= 0xFF; }},
        {"compressed data cut short", [&](Bytes& b) { b.resize(b.size() - 200); PutU32(b, 14, static_cast<uint32_t>(b.size() - png)); }},
        {"compressed data scrambled", [&](Bytes& b) { for (size_t i = png + 60; i < png + 120; ++i) b.at(i) ^= 0x5A; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = original;
        c.apply(b);
        TempFile file(b, "damaged.ico");
        EXPECT_EQ(ExtractIconA(0, file.path(), kCount), 1u);
        EXPECT_EQ(Extract(file.path(), 0)->handle, 0u);
    }
}

// The places in a PE file that the damage below aims at, found by walking its resource tree.
struct PeLayout {
    Bytes file;
    size_t rsrcFile = 0;   // file offset of the resource tree
    uint32_t rsrcRva = 0;

    explicit PeLayout(const Bytes& b) : file(b) {
        const uint32_t pe = GetU32(b, 0x3C);
        const size_t optional = pe + 24;
        const size_t dirs = GetU16(b, optional) == 0x20B ? 112 : 96;
        rsrcRva = GetU32(b, optional + dirs + 16);
        const size_t sections = optional + GetU16(b, pe + 20);
        for (size_t i = 0; i < GetU16(b, pe + 6); ++i) {
            const size_t s = sections + i * 40;
            const uint32_t va = GetU32(b, s + 12);
            if (rsrcRva >= va && rsrcRva < va + GetU32(b, s + 16)) rsrcFile = GetU32(b, s + 20) + (rsrcRva - va);
        }
    }
    size_t Dir(uint32_t offset) const { return rsrcFile + offset; }
    // File offset of entry i of the directory at `dir`.
    size_t Entry(size_t dir, size_t i) const { return dir + 16 + 8 * i; }
    size_t Child(size_t entry) const { return Dir(GetU32(file, entry + 4) & 0x7FFFFFFF); }
    // The entry of the root for a resource type.
    size_t TypeEntry(uint32_t type) const {
        const size_t root = Dir(0);
        const size_t n = GetU16(file, root + 12) + GetU16(file, root + 14);
        for (size_t i = 0; i < n; ++i) {
            if (GetU32(file, Entry(root, i)) == type) return Entry(root, i);
        }
        return 0;
    }
    size_t GroupDir() const { return Child(TypeEntry(14)); }
    size_t GroupLanguageEntry(size_t i) const { return Entry(Child(Entry(GroupDir(), i)), 0); }
    size_t GroupDataEntry(size_t i) const { return Child(GroupLanguageEntry(i)); }
    size_t GroupData(size_t i) const { return rsrcFile + (GetU32(file, GroupDataEntry(i)) - rsrcRva); }
    size_t IconData(uint16_t id) const {
        const size_t icons = Child(TypeEntry(3));
        const size_t n = GetU16(file, icons + 12) + GetU16(file, icons + 14);
        for (size_t i = 0; i < n; ++i) {
            if (GetU32(file, Entry(icons, i)) == id) {
                const size_t data = Child(Entry(Child(Entry(icons, i)), 0));
                return rsrcFile + (GetU32(file, data) - rsrcRva);
            }
        }
        return 0;
    }
};

TEST_F(ExtractIcon, DamagedProgramResources) {
    for (const char* name : {"pe32/icons7.dll", "pe64/icons7.dll"}) {
        SCOPED_TRACE(name);
        const Bytes original = FixtureBytes(name);
        const PeLayout pe(original);
        ASSERT_NE(pe.rsrcFile, 0u);
        ASSERT_NE(pe.TypeEntry(14), 0u);
        const size_t groupDir = pe.GroupDir();
        const uint32_t pe0 = GetU32(original, 0x3C);
        struct Damage {
            const char* what;
            std::function<void(Bytes&)> apply;
            UINT count;       // the count afterwards
            bool othersWork;  // whether the groups other than 3 still extract
        };
        const Damage cases[] = {
            {"group 3 data past the end", [&](Bytes& b) { PutU32(b, pe.GroupDataEntry(3), 0xFFFFFF00u); }, 7, true},
            {"group 3 size past the end", [&](Bytes& b) { PutU32(b, pe.GroupDataEntry(3) + 4, 0x7FFFFFFFu); }, 7, true},
            {"group 3 language points at the root",
             [&](Bytes& b) { PutU32(b, pe.GroupLanguageEntry(3) + 4, 0x80000000u); }, 7, true},
            {"group 3 points at its own directory",
             [&](Bytes& b) { PutU32(b, pe.Entry(groupDir, 3) + 4, 0x80000000u | uint32_t(groupDir - pe.rsrcFile)); }, 7, true},
            {"group 3 lists no images", [&](Bytes& b) { PutU16(b, pe.GroupData(3) + 4, 0); }, 7, true},
            {"group 3 claims 65535 images", [&](Bytes& b) { PutU16(b, pe.GroupData(3) + 4, 65535); }, 7, true},
            {"group 3 names a missing image", [&](Bytes& b) { PutU16(b, pe.GroupData(3) + 6 + 12, 999); }, 7, true},
            {"group 3 image 60000 wide", [&](Bytes& b) { PutU32(b, pe.IconData(4) + 4, 60000); }, 7, true},
            {"group type points at the root", [&](Bytes& b) { PutU32(b, pe.TypeEntry(14) + 4, 0x80000000u); }, 0, false},
            {"group directory claims 65535 entries", [&](Bytes& b) { PutU16(b, groupDir + 14, 65535); }, 0, false},
            {"group directory empty", [&](Bytes& b) { PutU16(b, groupDir + 14, 0); }, 0, false},
            {"65535 sections", [&](Bytes& b) { PutU16(b, pe0 + 6, 65535); }, 0, false},
            {"header offset past the end", [&](Bytes& b) { PutU32(b, 0x3C, 0x7FFFFFF0u); }, 0, false},
            {"resource tree outside every section", [&](Bytes& b) {
                 const size_t dirs = GetU16(b, pe0 + 24) == 0x20B ? 112 : 96;
                 PutU32(b, pe0 + 24 + dirs + 16, 0x7FFF0000u);
             }, 0, false},
        };
        for (const Damage& d : cases) {
            SCOPED_TRACE(d.what);
            Bytes b = original;
            d.apply(b);
            TempFile file(b, "damaged.dll");
            ASSERT_EQ(ExtractIconA(0, file.path(), kCount), d.count);
            if (d.count == 0) continue;
            if (std::string(d.what) == "group 3 claims 65535 images") {
                ExpectEncodedPicture(*Extract(file.path(), 3), 3);  // the one entry that is there
            } else {
                EXPECT_EQ(Extract(file.path(), 3)->handle, 0u);
            }
            if (d.othersWork) {
                for (UINT i : {0u, 2u, 4u, 6u}) ExpectEncodedPicture(*Extract(file.path(), i), static_cast<int>(i));
            }
        }
    }
}

TEST_F(ExtractIcon, IdDirectoriesOutOfOrderAreStillSearchedWhole) {
    // Integer ids are looked up by binary search; a directory stored in descending order hides
    // most ids from it, and they must still be found.
    for (const char* name : {"pe32/icons7.dll", "pe64/icons7.dll"}) {
        SCOPED_TRACE(name);
        const Bytes original = FixtureBytes(name);
        const PeLayout pe(original);
        Bytes b = original;
        for (uint32_t type : {3u, 14u}) {
            const size_t dir = pe.Child(pe.TypeEntry(type));
            const size_t named = GetU16(b, dir + 12), ids = GetU16(b, dir + 14);
            ASSERT_GE(ids, 7u);
            for (size_t i = 0; i < ids / 2; ++i) {
                const size_t a = pe.Entry(dir, named + i), z = pe.Entry(dir, named + ids - 1 - i);
                for (size_t k = 0; k < 8; ++k) std::swap(b[a + k], b[z + k]);
            }
        }
        TempFile file(b, "reversed.dll");
        ASSERT_EQ(CountOf(file.path()), 7u);
        for (UINT i = 0; i < 7; ++i) ExpectEncodedPicture(*Extract(file.path(), i), static_cast<int>(6 - i));
        for (int id = 2; id <= 7; ++id) ExpectEncodedPicture(*Extract(file.path(), static_cast<UINT>(-id)), id - 1);
        EXPECT_EQ(Extract(file.path(), static_cast<UINT>(-8))->handle, 0u);
    }
}

TEST_F(ExtractIcon, GroupDirectoryThatMisdescribesItsImages) {
    // The platform chooses by what the group directory says of each image (size, then the
    // entry's bits per pixel nearest 32, then the first) and takes that image whatever its own
    // header says, even in a group whose header says it holds cursors; when that image cannot be
    // read there is no icon. Group 0 of mixed.dll: entries 48x48 32-bit (centre magenta), 16x16
    // 4-bit (yellow), 32x32 4-bit (navy), 32x32 32-bit (lime), 32x32 8-bit (maroon), 256x256 PNG.
    constexpr uint32_t kNoIcon = 0xFFFFFFFFu;
    const Bytes original = FixtureBytes("pe32/mixed.dll");
    const PeLayout pe(original);
    const size_t group = pe.GroupData(0);
    ASSERT_EQ(GetU16(original, group + 4), 6u);
    auto entry = [&](size_t i) { return group + 6 + 14 * i; };
    ASSERT_EQ(GetU16(original, entry(3) + 6), 32u);
    auto claim32x32x32 = [&](Bytes& b, size_t i) {
        b.at(entry(i)) = 32;
        b.at(entry(i) + 1) = 32;
        PutU16(b, entry(i) + 6, 32);
    };
    const struct {
        const char* what;
        std::function<void(Bytes&)> apply;
        uint32_t centre;
    } cases[] = {
        {"no bit counts: the first 32 x 32 entry", [&](Bytes& b) { for (size_t i = 0; i < 6; ++i) PutU16(b, entry(i) + 6, 0); }, 0x000080},
        {"the 16 x 16 image claims 32 x 32 at 32 bits and comes first", [&](Bytes& b) { claim32x32x32(b, 1); }, 0xFFFF00},
        {"that entry also names a missing image: no icon", [&](Bytes& b) { claim32x32x32(b, 1); PutU16(b, entry(1) + 12, 999); }, kNoIcon},
        {"the chosen image claims 8 bits, still before the 8-bit one", [&](Bytes& b) { PutU16(b, entry(3) + 6, 8); }, 0x00FF00},
        {"the 8-bit image claims 32 bits, after the 32-bit one", [&](Bytes& b) { PutU16(b, entry(4) + 6, 32); }, 0x00FF00},
        {"the 32-bit image claims 0 bits", [&](Bytes& b) { PutU16(b, entry(3) + 6, 0); }, 0x800000},
        {"the 4-bit image claims 33 bits, nearer 32 than 8", [&](Bytes& b) { PutU16(b, entry(3) + 6, 0); PutU16(b, entry(2) + 6, 33); }, 0x000080},
        {"the 32-bit image claims 64 bits, farther than 8", [&](Bytes& b) { PutU16(b, entry(3) + 6, 64); }, 0x800000},
        {"a group marked as of cursors, ranked the same", [&](Bytes& b) { PutU16(b, group + 2, 2); }, 0x00FF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = original;
        c.apply(b);
        TempFile file(b, "misdescribed.dll");
        auto icon = Extract(file.path(), 0);
        if (c.centre == kNoIcon) {
            EXPECT_EQ(icon->handle, 0u);
            continue;
        }
        ASSERT_NE(icon->handle, 0u);
        EXPECT_EQ(icon->rgb(16, 16), c.centre);
    }
}

// ---------------------------------------------------------------------------------------------
// 16-bit programs and DLLs
// ---------------------------------------------------------------------------------------------

TEST_F(ExtractIcon, SixteenBitResourcesInTableOrder) {
    const std::string dll = Fixture("ne/icons3.dll");
    ASSERT_EQ(CountOf(dll), 3u);
    for (UINT i = 0; i < 3; ++i) ExpectEncodedPicture(*Extract(dll, i), static_cast<int>(i));
    EXPECT_EQ(Extract(dll, 3)->handle, 0u);
    ExpectEncodedPicture(*Extract(dll, static_cast<UINT>(-2)), 1);
    ExpectEncodedPicture(*Extract(dll, static_cast<UINT>(-3)), 2);
    EXPECT_EQ(Extract(dll, static_cast<UINT>(-4))->handle, 0u);

    const std::string named = Fixture("ne/named.exe");
    ASSERT_EQ(CountOf(named), 2u);
    ExpectEncodedPicture(*Extract(named, 0), 0);  // "APPICON"
    ExpectEncodedPicture(*Extract(named, 1), 1);  // id 1
    EXPECT_EQ(Extract(named, static_cast<UINT>(-2))->handle, 0u);

    const int listed = WrestoolGroupCount(dll);
    if (listed >= 0) {
        EXPECT_EQ(listed, 3);
    }
}

TEST_F(ExtractIcon, DamagedSixteenBitResources) {
    CheckEveryTruncation("ne/icons3.dll");
    CheckEveryTruncation("ne/named.exe");

    const Bytes original = FixtureBytes("ne/icons3.dll");
    const uint32_t ne = GetU32(original, 0x3C);
    const size_t table = ne + GetU16(original, ne + 0x24);
    // The type blocks: find the icon-group block and its second resource.
    size_t block = table + 2, groupEntries = 0;
    while (GetU16(original, block) != 0) {
        if (GetU16(original, block) == 0x800E) groupEntries = block + 8;
        block += 8 + 12 * GetU16(original, block + 2);
    }
    ASSERT_NE(groupEntries, 0u);
    const size_t second = groupEntries + 12;
    const struct {
        const char* what;
        std::function<void(Bytes&)> apply;
        UINT count;
    } cases[] = {
        {"alignment shift of 40", [&](Bytes& b) { PutU16(b, table, 40); }, 0},
        {"group block claims 65535 resources", [&](Bytes& b) { PutU16(b, groupEntries - 6, 65535); }, 0},
        {"group 1 data past the end", [&](Bytes& b) { PutU16(b, second, 0xFFFF); }, 3},
        {"group 1 claims 65535 images", [&](Bytes& b) {
             const size_t data = size_t{GetU16(b, second)} << GetU16(b, table);
             PutU16(b, data + 4, 65535);
         }, 3},
        {"table offset past the end", [&](Bytes& b) { PutU16(b, ne + 0x24, 0xFFF0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = original;
        c.apply(b);
        TempFile file(b, "damaged.dll");
        ASSERT_EQ(ExtractIconA(0, file.path(), kCount), c.count);
        if (c.count == 0) continue;
        ExpectEncodedPicture(*Extract(file.path(), 0), 0);
        ExpectEncodedPicture(*Extract(file.path(), 2), 2);
        auto one = Extract(file.path(), 1);
        if (std::string(c.what) == "group 1 claims 65535 images") {
            ExpectEncodedPicture(*one, 1);
        } else {
            EXPECT_EQ(one->handle, 0u);
        }
    }
}

}  // namespace
