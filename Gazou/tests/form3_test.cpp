// The window of an icon's images on the headless widget set: what it shows of real and
// hostile icons, and what its two saves write.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Gazou/tests/images_window_fixture.h"
#include "iconfile/stored_icon_file.h"
#include "platform/gdi/gdi.h"

using namespace vcl;
namespace fs = std::filesystem;
using test_icons::Bytes;
using namespace images_window_test;

namespace {

// A PNG read back with libpng, as 0xAARRGGBB.
std::vector<uint32_t> ReadPng(const Bytes& bytes, uint32_t* width, uint32_t* height) {
    png_image image{};
    // libpng checks this field before anything else and refuses the read if it is not set.
    image.version = PNG_IMAGE_VERSION;
    // On failure the caller's width and height keep their values. Callers start them at 0, so an
    // unreadable file shows up as a wrong width.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    // Bytes in the order blue, green, red, alpha make 0xAARRGGBB when read as a little-endian
    // 32-bit number. The format has to be chosen between the two read calls, since it decides what
    // the second one writes.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(size_t{image.width} * image.height);
    // No background is needed because the format keeps alpha, and a row stride of 0 means rows
    // packed without gaps, as the vector's size assumes.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    return pixels;
}

}  // namespace

TEST_F(ImagesWindow, ShowsEveryImageOfTheGroupInItsOrderAtItsOwnSize) {
    if (!fs::exists(kMixed)) GTEST_SKIP() << "the fixture pe32/mixed.dll is missing";
    Form3->ShowIcon(kMixed, 0, 3, clRed);
    Form3->Show();
    // mixed.dll's first group: sizes, depths, kinds and the colour at each image's centre.
    struct Expected {
        int side;
        const char* depthAndKind;
        uint32_t centre;  // 0x00RRGGBB
    };
    // The order is the group's own, not sorted by size or depth: 16 comes between 48 and 32, and
    // three images share the size 32 with different depths.
    const Expected expected[] = {
        {48, "32ビット ビットマップ", 0xFF00FF}, {16, "4ビット ビットマップ", 0xFFFF00},
        {32, "4ビット ビットマップ", 0x000080},  {32, "32ビット ビットマップ", 0x00FF00},
        {32, "8ビット ビットマップ", 0x800000},  {256, "32ビット PNG", 0x808080},
    };
    const ws::PeerState* tiles = Tiles();
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->tiles.size(), std::size(expected));
    // A TColor keeps red in its lowest byte, so clRed is 0x0000FF here, while the centre colours
    // above have red in the highest of their three bytes.
    EXPECT_EQ(tiles->color, 0x0000FFu) << "the tiles lie on the board's colour";
    EXPECT_EQ(tiles->itemIndex, 0);
    EXPECT_EQ(Form3->Label1->Caption(), "アイコン 1 / 3：画像 6 個");
    const win::icons::StoredIcon& shown = Form3->ShownIcon();
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        const ws::TileDesc& tile = tiles->tiles[k];
        const std::string side = std::to_string(expected[k].side);
        // The byte counts come from the window's own icon; the comparison with a fresh read at the
        // end is what ties that icon to the file.
        const std::string bytes = std::to_string(shown.images[k].stored.size) + " バイト";
        EXPECT_EQ(tile.caption, side + " × " + side + "\n" + expected[k].depthAndKind + "\n" + bytes);
        // The accessible name is the position followed by the caption's lines, with "、" in place
        // of each line break.
        EXPECT_EQ(tile.name, "画像 " + std::to_string(k + 1) + " / 6、" + side + " × " + side + "、" +
                                 expected[k].depthAndKind + "、" + bytes);
        const win::IconImage* image = win::GetIconImage(tile.icon);
        // Stops the test before the pointer is used; a tile whose image did not decode would have
        // no picture.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, expected[k].side);
        EXPECT_EQ(image->height, expected[k].side);
        // Row side / 2, column side / 2: for 48 pixels that is 24 * 48 + 24 = 1176.
        const size_t centre = size_t(expected[k].side / 2) * expected[k].side + expected[k].side / 2;
        // The mask drops alpha, so only the colour is compared.
        EXPECT_EQ(image->pixels[centre] & 0xFFFFFFu, expected[k].centre);
    }
    // The bytes as stored, the same as a read of the file's own gives.
    const FreshRead read(kMixed, 0);
    const win::icons::StoredIcon& fresh = read.icon;
    ASSERT_EQ(fresh.images.size(), shown.images.size());
    for (size_t k = 0; k < fresh.images.size(); ++k) {
        // Compared as whole icon files, because the two icons' views point to different memory
        // even when the bytes agree.
        EXPECT_EQ(iconfile::OneImageIconFile(shown, static_cast<int>(k)), iconfile::OneImageIconFile(fresh, static_cast<int>(k)));
    }
}

TEST_F(ImagesWindow, SavesTheChosenImageAsAPngOrAsAnIconOfItsOwn) {
    if (!fs::exists(kMixed)) GTEST_SKIP() << "the fixture pe32/mixed.dll is missing";
    // Expected bytes come from a separate read of the file, so an error in what the window holds
    // cannot hide in both sides of a comparison.
    const FreshRead read(kMixed, 0);
    const win::icons::StoredIcon& fresh = read.icon;
    Form3->ShowIcon(kMixed, 0, 3, clWhite);
    Form3->Show();
    struct Case {
        const char* name;
        // A pointer to member lets the table name the button without needing the window.
        TButton* TForm3::*button;
        int image;
        const char* typed;   // the name typed in the dialog
        const char* saved;   // the name written
        const char* filter;
        const char* ext;
    };
    // Two rows type the other format's extension and expect it replaced, not added to: "b.ico"
    // gives "b.png" and "e.png" gives "e.ico".
    const Case cases[] = {
        {"png of the 48-pixel image", &TForm3::Button1, 0, "a", "a.png", "PNG画像(*.png)|*.png", "png"},
        {"png, .ico typed", &TForm3::Button1, 3, "b.ico", "b.png", "PNG画像(*.png)|*.png", "png"},
        {"png of the stored PNG", &TForm3::Button1, 5, "c.png", "c.png", "PNG画像(*.png)|*.png", "png"},
        {"icon of the 16-pixel image", &TForm3::Button2, 1, "d", "d.ico", "アイコンファイル(*.ico)|*.ico", "ico"},
        {"icon, .png typed", &TForm3::Button2, 5, "e.png", "e.ico", "アイコンファイル(*.ico)|*.ico", "ico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.image);
        EXPECT_EQ(Form3->ChosenImage(), c.image);
        // Has to be queued before the press, because the press opens the dialog and waits for its
        // answer.
        Answer(folder / c.typed);
        Press(Form3->*c.button);
        const ws::FileDialogRequest& request = set.FileDialogRequests().back();
        EXPECT_EQ(request.kind, ws::FileDialogKind::Save);
        EXPECT_EQ(request.defaultExt, c.ext);
        EXPECT_TRUE(request.overwritePrompt);
        // Only the first filter is checked, the one the save selects.
        EXPECT_EQ(request.filters.front().description + "|" + request.filters.front().pattern, c.filter);
        ASSERT_TRUE(fs::exists(folder / c.saved));
        const Bytes written = Read(folder / c.saved);
        if (std::string(c.ext) == "png") {
            EXPECT_EQ(written, iconfile::PngFile(fresh, c.image));
            // Read back by libpng: the image's own size, the colour at its centre.
            uint32_t width = 0, height = 0;
            const std::vector<uint32_t> pixels = ReadPng(written, &width, &height);
            // These two must hold before a pixel is indexed: a failed read returns an empty
            // vector.
            ASSERT_EQ(width, static_cast<uint32_t>(fresh.images[c.image].width));
            ASSERT_EQ(pixels.size(), size_t{width} * height);
            imaging::DecodedImage decoded;
            ASSERT_TRUE(imaging::DecodeImage(fresh.images[c.image].image, &decoded));
            // For the 256-pixel image this is 128 * 256 + 128 = 32896.
            const size_t centre = size_t{height / 2} * width + width / 2;
            // Compared without a mask, so alpha has to survive the save as well.
            EXPECT_EQ(pixels[centre], decoded.image.colour[centre]);
        } else {
            EXPECT_EQ(written, iconfile::OneImageIconFile(fresh, c.image));
            // An icon file's header holds its number of images in the two bytes at offset 4.
            EXPECT_EQ(test_icons::GetU16(written, 4), 1) << "one image";
        }
    }
    EXPECT_TRUE(set.MessageBoxes().empty());
}

TEST_F(ImagesWindow, AnImageThatDoesNotDecodeIsListedAndSavedOnlyAsAnIcon) {
    Bytes broken = SmallBitmap(16, 9);
    // Offset 4 of a bitmap header is its width. Only the header is spoiled; the directory entry
    // written below still says 16 x 16.
    test_icons::PutU32(broken, 4, 0x7FFFFFFF);  // a width no image has
    const std::string path = folder / "broken.ico";
    Write(path, test_icons::IconFile({{16, 16, SmallBitmap(16, 12)}, {16, 16, broken}}));
    Form3->ShowIcon(path, 0, 1, clWhite);
    const ws::PeerState* tiles = Tiles();
    ASSERT_NE(tiles, nullptr);
    // The image that cannot be decoded keeps its tile, so tile indices still match the group.
    ASSERT_EQ(tiles->tiles.size(), 2u);
    EXPECT_NE(tiles->tiles[0].icon, 0u);
    EXPECT_EQ(tiles->tiles[0].description, "");
    EXPECT_EQ(tiles->tiles[1].icon, 0u) << "nothing to draw";
    EXPECT_EQ(tiles->tiles[1].description, "この画像は表示できません");
    EXPECT_NE(tiles->tiles[1].caption.find("\n表示できません"), std::string::npos) << tiles->tiles[1].caption;

    Choose(1);
    Answer(folder / "never.png");
    Press(Form3->Button1);
    ASSERT_EQ(set.MessageBoxes().size(), 1u);
    EXPECT_EQ(set.MessageBoxes()[0].text, "この画像は表示できないため、PNG画像として保存できません");
    EXPECT_TRUE(set.FileDialogRequests().empty()) << "refused before any dialog";
    EXPECT_FALSE(fs::exists(folder / "never.png"));

    set.ClearMessageBoxes();
    Press(Form3->Button2);  // the queued answer serves this dialog
    // The PNG save was refused without using up the answer "never.png"; the icon save takes it and
    // changes the extension.
    ASSERT_TRUE(fs::exists(folder / "never.ico"));
    const Bytes icon = Read(folder / "never.ico");
    // 6 bytes of file header and 16 for the one directory entry, so the image itself starts at
    // offset 22.
    ASSERT_EQ(icon.size(), 6u + 16u + broken.size());
    EXPECT_TRUE(std::equal(broken.begin(), broken.end(), icon.begin() + 22)) << "the image's bytes as stored";
    EXPECT_TRUE(set.MessageBoxes().empty());
}

TEST_F(ImagesWindow, KeepsWhatItReadWhenTheFileIsReplacedOrDeleted) {
    const std::string path = folder / "two.ico";
    const Bytes original = test_icons::IconFile({{16, 16, SmallBitmap(16, 10)}, {32, 32, SmallBitmap(32, 12)}});
    Write(path, original);
    Form3->ShowIcon(path, 0, 1, clWhite);
    // A copy, not a reference, so it still holds the first state if the tiles change later.
    const std::vector<ws::TileDesc> before = Tiles()->tiles;
    // Image 1, the 32-pixel one, is the image chosen and saved in both cases below.
    const Bytes expectedIcon = iconfile::OneImageIconFile(Form3->ShownIcon(), 1);
    ASSERT_FALSE(expectedIcon.empty());

    struct Case {
        const char* name;
        bool remove;
    };
    // The order matters: the second case deletes the file that the first one put in place.
    for (const Case c : {Case{"replaced by an icon of other colours", false}, Case{"deleted", true}}) {
        SCOPED_TRACE(c.name);
        if (c.remove) {
            fs::remove(path);
        } else {
            // One 48-pixel image instead of two of 16 and 32, so a second read of the file would
            // show in the number of tiles and in the saved bytes.
            Write(path, test_icons::IconFile({{48, 48, SmallBitmap(48, 1)}}));
        }
        EXPECT_EQ(Tiles()->tiles, before);
        Choose(1);
        // Each case saves under its own name, so a file left by the first cannot pass for the
        // output of the second.
        const std::string name = folder / (std::string(c.remove ? "deleted" : "replaced") + ".ico");
        Answer(name);
        Press(Form3->Button2);
        EXPECT_EQ(Read(name), expectedIcon);
        Answer(name + ".png");
        Press(Form3->Button1);
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> pixels = ReadPng(Read(name + ".png"), &width, &height);
        // Shows that the second image was saved, and guards the index below: 16 * 32 + 16 = 528
        // lies within 32 * 32 = 1024 pixels.
        ASSERT_EQ(width, 32u);
        EXPECT_EQ(pixels[16 * 32 + 16] & 0xFFFFFFu, test_icons::kStd16Rgb[12]) << "the blue of what was read";
    }
    EXPECT_TRUE(set.MessageBoxes().empty());
}

TEST_F(ImagesWindow, AnIconThatIsNotThereShowsNoImagesAndRefusesToSave) {
    const std::string path = folder / "one.ico";
    Write(path, test_icons::IconFile({{16, 16, SmallBitmap(16, 9)}}));
    struct Case {
        const char* name;
        std::string path;
        int32_t index;
    };
    // Each of these has to end as an icon without images, not as an error: a bad index, a missing
    // file, a path that is no regular file, and one that reads as empty.
    const Case cases[] = {
        {"an index past the file's icons", path, 4},
        {"a file that has gone", folder / "gone.ico", 0},
        {"a folder", folder.path(), 0},
        {"a file of no icons", "/dev/null", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good icon is shown before each case, so the empty tiles checked below prove that the
        // old ones were cleared and not merely that none were ever set.
        Form3->ShowIcon(path, 0, 1, clWhite);
        ASSERT_EQ(Tiles()->tiles.size(), 1u);
        Form3->ShowIcon(c.path, c.index, 5, clWhite);
        EXPECT_TRUE(Tiles()->tiles.empty());
        EXPECT_EQ(Tiles()->itemIndex, -1);
        EXPECT_EQ(Form3->ChosenImage(), -1);
        EXPECT_TRUE(Form3->ShownIcon().images.empty());
        // The label still gives the requested number, counted from 1: index 4 reads as 5 / 5.
        EXPECT_EQ(Form3->Label1->Caption(), "アイコン " + std::to_string(c.index + 1) + " / 5：画像がありません");
        EXPECT_FALSE(Form3->Button1->Enabled());
        EXPECT_FALSE(Form3->Button2->Enabled());
        // Queued so that a dialog opened by mistake would get a name and write a file, which the
        // checks below would notice.
        Answer(folder / "never");
        Press(Form3->Button1);
        Press(Form3->Button2);
        Form3->Button1Click(nullptr);  // even called directly
        EXPECT_FALSE(fs::exists(folder / "never.png"));
        EXPECT_FALSE(fs::exists(folder / "never.ico"));
        EXPECT_TRUE(set.FileDialogRequests().empty());
    }
    // One message for each case, from the direct call alone: the presses on the disabled buttons
    // add none.
    ASSERT_EQ(set.MessageBoxes().size(), std::size(cases));
    EXPECT_EQ(set.MessageBoxes()[0].text, "保存する画像がありません");
}

TEST_F(ImagesWindow, TwoHundredImagesAreTwoHundredTilesInOrder) {
    std::vector<test_icons::IconFileImage> images;
    // Neighbours differ in colour and the colours repeat every 16 images, so a tile shifted by one
    // place would show the wrong colour.
    for (int k = 0; k < 200; ++k) images.push_back({16, 16, SmallBitmap(16, static_cast<uint32_t>(k % 16))});
    const std::string path = folder / "many.ico";
    Write(path, test_icons::IconFile(images));
    Form3->ShowIcon(path, 0, 1, clWhite);
    const ws::PeerState* tiles = Tiles();
    ASSERT_EQ(tiles->tiles.size(), 200u);
    EXPECT_EQ(Form3->Label1->Caption(), "アイコン 1 / 1：画像 200 個");
    // Steps of 37 visit images 0, 37, 74, 111, 148 and 185, whose colours are 0, 5, 10, 15, 4 and
    // 9: a sample across the whole list with no colour twice.
    for (int k = 0; k < 200; k += 37) {
        const win::IconImage* image = win::GetIconImage(tiles->tiles[k].icon);
        ASSERT_NE(image, nullptr);
        // The centre of a 16-pixel image is 8 * 16 + 8 = 136.
        EXPECT_EQ(image->pixels[8 * 16 + 8] & 0xFFFFFFu, test_icons::kStd16Rgb[k % 16]) << k;
        // Searching backwards from position 0 can only match at the start, so this tests the
        // beginning of the name: the image's number and the total.
        EXPECT_EQ(tiles->tiles[k].name.rfind("画像 " + std::to_string(k + 1) + " / 200、", 0), 0u);
    }
    Choose(199);
    EXPECT_EQ(Form3->ChosenImage(), 199);
}

TEST_F(ImagesWindow, ASaveThatFailsIsShownAsAnErrorAndWritesNothing) {
    if (!fs::exists(kMixed)) GTEST_SKIP() << "the fixture pe32/mixed.dll is missing";
    Form3->ShowIcon(kMixed, 0, 3, clWhite);
    // A folder already holds the name, so the finished file cannot take its place.
    fs::create_directory(folder / "taken.png");
    Answer(folder / "taken.png");
    Press(Form3->Button1);
    // Here the folder to write into does not exist, so the save cannot even begin.
    Answer(folder / "no-such-folder/x.png");
    Press(Form3->Button1);
    // One for each failed save. They come from the application's error display, since SaveChosen
    // shows no message of its own for a failed write.
    ASSERT_EQ(set.MessageBoxes().size(), 2u);
    for (const ws::MessageBoxRequest& box : set.MessageBoxes()) {
        EXPECT_EQ(box.icon, ws::MessageBoxIcon::Stop) << box.text;
        EXPECT_NE(box.text.find("を作成できません"), std::string::npos) << box.text;
    }
    // Neither failure leaves a trace: the folder in the way is still a folder, and the missing one
    // has not been created.
    EXPECT_TRUE(fs::is_directory(folder / "taken.png"));
    EXPECT_FALSE(fs::exists(folder / "no-such-folder"));
}
