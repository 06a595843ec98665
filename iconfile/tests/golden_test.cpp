// Every fixture's saved icons against the reference platform's own files (tests/fixtures/golden,
// written by tests/fixtures/oracle/run-oracle.sh under Wine). For each fixture and index the save
// runs the program's path (ExtractIconA, TIcon, TPicture::SaveToFile, CorrectIconFile); its
// bytes must equal the platform's in everything but the pixels that the alpha-0 mend decides,
// and those must be transparent with entry 0. Where the platform gives a monochrome icon, our
// save fails the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "iconfile/tests/program_save.h"
#include "platform/rtl/rtl.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using morvane_test::ProgramSave;

const fs::path kFixtures = MORVANE_FIXTURES_DIR;
constexpr size_t kTable = 62, kColourBits = 126, kMaskBits = 638, kFileSize = 766;

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The platform's listing of one fixture: its count, and per index "saved", "mono" or "none".
struct Listing {
    uint32_t count = 0;
    std::vector<std::string> outcomes;
};

Listing ReadListing(const fs::path& path) {
    std::ifstream in(path);
    Listing listing;
    std::string word;
    in >> word >> listing.count;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t index = 0;
        std::string outcome;
        fields >> index >> outcome;
        if (index == listing.outcomes.size()) listing.outcomes.push_back(outcome);
    }
    return listing;
}

int ColourEntry(const std::vector<uint8_t>& file, int x, int y) {
    const uint8_t byte = file[kColourBits + static_cast<size_t>(31 - y) * 16 + static_cast<size_t>(x / 2)];
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}
int MaskBit(const std::vector<uint8_t>& file, int x, int y) {
    return (file[kMaskBits + static_cast<size_t>(31 - y) * 4 + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

// What differs between our file and the platform's, apart from the mended pixels.
struct Comparison {
    int headerOrTable = 0;     // bytes 0 .. 125 that differ
    int pixels = 0;            // unmended pixels whose entry or mask bit differs
    int mended = 0;            // pixels the mend decides
    int mendedNotClear = 0;    // mended pixels that are not mask 1, entry 0 in ours
    int mendedChanged = 0;     // mended pixels where ours differs from the platform's
    std::string first;         // where the first difference is
};

Comparison Compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& golden,
                   const std::vector<uint8_t>& mended) {
    Comparison c;
    for (size_t i = 0; i < kColourBits; ++i) {
        if (ours[i] != golden[i]) {
            if (c.first.empty()) c.first = "byte " + std::to_string(i);
            ++c.headerOrTable;
        }
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool same = ColourEntry(ours, x, y) == ColourEntry(golden, x, y) &&
                              MaskBit(ours, x, y) == MaskBit(golden, x, y);
            if (mended[static_cast<size_t>(y) * 32 + static_cast<size_t>(x)] != 0) {
                ++c.mended;
                c.mendedNotClear += !(ColourEntry(ours, x, y) == 0 && MaskBit(ours, x, y) == 1);
                c.mendedChanged += !same;
            } else if (!same) {
                if (c.first.empty()) {
                    c.first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): ours entry " +
                              std::to_string(ColourEntry(ours, x, y)) + " mask " + std::to_string(MaskBit(ours, x, y)) +
                              ", platform entry " + std::to_string(ColourEntry(golden, x, y)) + " mask " +
                              std::to_string(MaskBit(golden, x, y));
                }
                ++c.pixels;
            }
        }
    }
    return c;
}

std::vector<fs::path> Listings() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(kFixtures / "golden")) {
        if (entry.path().extension() == ".txt") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(GoldenFiles, EveryFixtureIsListed) {
    // Each icon file, program and DLL among the fixtures has the platform's listing.
    int missing = 0;
    for (const char* dir : {"ico", "damaged", "pe32", "pe64", "ne", "large"}) {
        for (const auto& entry : fs::directory_iterator(kFixtures / dir)) {
            const fs::path listing = kFixtures / "golden" / dir / (entry.path().filename().string() + ".txt");
            if (!fs::exists(listing)) {
                ADD_FAILURE() << "no golden listing for " << entry.path();
                ++missing;
            }
        }
    }
    EXPECT_EQ(missing, 0);
}

TEST(GoldenFiles, SavedIconsEqualThePlatformsButForTheMendedPixels) {
    morvane_test::ScratchFolder folder{"golden"};
    int files = 0, mendedFiles = 0, monochrome = 0, none = 0, cursorTwins = 0;
    for (const fs::path& listingPath : Listings()) {
        const fs::path relative = fs::relative(listingPath, kFixtures / "golden");
        const std::string name = relative.string().substr(0, relative.string().size() - 4);
        const fs::path source = kFixtures / name;
        const Listing listing = ReadListing(listingPath);
        SCOPED_TRACE(name);
        if (source.extension() == ".cur") {
            // Cursor files are read as icon files, our own addition; the platform counts 0. A
            // cursor file counts 1 when its directory names an image inside the file, and gives
            // the icon that the icon file of the same damage (its twin X.ico beside it) gives on
            // the platform; one without such an image counts 0, where the twin counts an icon that
            // it cannot give. A valid one counts 1.
            EXPECT_EQ(listing.count, 0u);
            const uint32_t count = morvane_test::ProgramIconCount(source.string());
            const fs::path twinPath = listingPath.parent_path() / (source.stem().string() + ".ico.txt");
            if (relative.begin()->string() != "damaged") {
                EXPECT_EQ(count, 1u);
                continue;
            }
            if (!fs::exists(twinPath)) {
                ADD_FAILURE() << "no icon twin " << twinPath;
                continue;
            }
            const Listing twin = ReadListing(twinPath);
            const bool twinGivesAnIcon = twin.count == 1 && !twin.outcomes.empty() && twin.outcomes[0] != "none";
            EXPECT_EQ(count, twinGivesAnIcon ? 1u : 0u) << "count beside the icon twin's " << twin.count;
            if (count == 1) {
                const ProgramSave save = morvane_test::SaveAsProgramDoes(source.string(), 0, folder.path() + "/cursor.ico");
                EXPECT_NE(save.outcome, ProgramSave::Outcome::NoIcon) << save.message;
            }
            ++cursorTwins;
            continue;
        }
        EXPECT_EQ(morvane_test::ProgramIconCount(source.string()), listing.count) << "count";
        if (listing.outcomes.size() != listing.count) {
            ADD_FAILURE() << "listing incomplete";
            continue;
        }
        for (uint32_t i = 0; i < listing.count; ++i) {
            SCOPED_TRACE("index " + std::to_string(i));
            const std::string target = folder.path() + "/saved.ico";
            const ProgramSave save = morvane_test::SaveAsProgramDoes(source.string(), i, target);
            if (listing.outcomes[i] == "mono") {
                EXPECT_EQ(save.outcome, ProgramSave::Outcome::Monochrome) << save.message;
                ++monochrome;
                continue;
            }
            if (listing.outcomes[i] == "none") {
                // A damaged file counted as one icon that the platform then cannot extract.
                EXPECT_EQ(save.outcome, ProgramSave::Outcome::NoIcon) << save.message;
                ++none;
                continue;
            }
            EXPECT_EQ(listing.outcomes[i], "saved");
            EXPECT_EQ(save.outcome, ProgramSave::Outcome::Saved) << save.message;
            if (save.outcome != ProgramSave::Outcome::Saved) continue;
            const std::vector<uint8_t> ours = ReadAll(target);
            const std::vector<uint8_t> golden =
                ReadAll(listingPath.parent_path() / (listingPath.stem().string() + "." + std::to_string(i) + ".ico"));
            EXPECT_EQ(ours.size(), kFileSize);
            if (golden.size() != kFileSize || ours.size() != kFileSize) {
                ADD_FAILURE() << "golden " << golden.size() << " bytes, ours " << ours.size();
                continue;
            }
            const Comparison c = Compare(ours, golden, save.mended);
            EXPECT_EQ(c.headerOrTable, 0) << c.first;
            EXPECT_EQ(c.pixels, 0) << c.first;
            EXPECT_EQ(c.mendedNotClear, 0);
            ++files;
            mendedFiles += c.mendedChanged > 0;
        }
    }
    // The fixtures reach every outcome: plain equality, files the mend changes, monochrome icons,
    // icons counted but not extracted, and damaged cursor files beside their icon twins.
    EXPECT_GT(files, 0);
    EXPECT_GT(mendedFiles, 0);
    EXPECT_GT(monochrome, 0);
    EXPECT_GT(none, 0);
    EXPECT_GT(cursorTwins, 0);
}

}  // namespace
