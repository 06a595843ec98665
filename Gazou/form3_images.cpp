// The icon's images: read once and held, shown as tiles, and the chosen one saved.
#include <utility>
#include <vector>

#include "Gazou/form3.h"
#include "Gazou/form3_held.h"
#include "iconfile/stored_icon_file.h"
#include "platform/gdi/gdi.h"
#include "platform/imaging/image.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/icon_file_writer.h"

using namespace vcl;

TForm3::~TForm3() {
    // The global is cleared only while it names this window, so destroying another instance leaves
    // it alone.
    if (Form3 == this) Form3 = nullptr;
}

namespace {

std::string Decimal(int64_t n) { return std::to_string(n); }

}  // namespace

ImageSize SizeOfImage(const win::icons::StoredIcon& icon, int index) {
    if (index < 0 || static_cast<size_t>(index) >= icon.images.size()) return {};
    const win::icons::StoredImage& image = icon.images[static_cast<size_t>(index)];
    imaging::ImageFacts facts;
    // The header wins over the directory entry. With a header width of 0x7FFFFFFF that cannot be
    // read and an entry of 16 x 16, the answer is 16 x 16.
    if (imaging::PeekImage(image.image, &facts)) return {facts.width, facts.height};
    return {image.width, image.height};
}

std::string ImageCaption(const win::icons::StoredIcon& icon, int index, bool decoded) {
    if (index < 0 || static_cast<size_t>(index) >= icon.images.size()) return std::string();
    const win::icons::StoredImage& image = icon.images[static_cast<size_t>(index)];
    imaging::ImageFacts facts;
    const bool peeked = imaging::PeekImage(image.image, &facts);
    const auto [width, height] = SizeOfImage(icon, index);
    // A cursor file's entry holds its hot spot where an icon's holds its depth.
    const int bits = peeked ? facts.bitsPerPixel : (icon.cursor ? 0 : image.bitCount);
    // An image without stored bytes is judged by its image view instead. This choice only serves
    // the PNG test below when the header could not be read.
    const imaging::Bytes bytes = image.stored.size != 0 ? image.stored : image.image;
    const bool png = peeked ? facts.png : imaging::IsPng(bytes);
    std::string text = Decimal(width) + " × " + Decimal(height) + "\n";
    // A depth of 0 means unknown, and the line then names the kind alone.
    if (bits > 0) text += Decimal(bits) + "ビット ";
    text += png ? "PNG" : "ビットマップ";
    text += "\n";
    text += image.stored.size != 0 ? Decimal(static_cast<int64_t>(image.stored.size)) + " バイト" : "データなし";
    if (!decoded) text += "\n表示できません";
    return text;
}

void TForm3::ShowIcon(const std::string& Path, int32_t Index, int32_t Count, TColor BoardColour) {
    // Filled completely before it replaces held_, so the members never describe a half-read icon.
    auto held = std::make_unique<Held>();
    {
        // Read within the budgets of one call, then held: the file is not read again.
        const win::icons::IconContainer icons(Path.c_str());
        win::icons::IconCall call(icons);
        // A negative index is caught before the cast, which would turn -1 into 4294967295. It
        // yields an icon without images, shown like one that is missing.
        const win::icons::StoredIcon read = Index >= 0 ? call.Images({false, static_cast<uint32_t>(Index)}, true)
                                                       : win::icons::StoredIcon{};
        // Needed only while reading: it maps each source view, by address and size, to the copy
        // already made, so an image whose two views are the same bytes is held once.
        std::map<std::pair<const uint8_t*, size_t>, imaging::Bytes> copies;
        held->icon.cursor = read.cursor;
        for (const win::icons::StoredImage& image : read.images) {
            // Takes over the plain fields; both views must then be redirected to the window's own
            // bytes, because the container they point into is gone at the end of this block.
            win::icons::StoredImage kept = image;
            kept.image = held->Own(image.image, copies);
            kept.stored = held->Own(image.stored, copies);
            held->icon.images.push_back(kept);
        }
    }
    std::vector<TTileItem> items;
    const int count = static_cast<int>(held->icon.images.size());
    // Each pass adds one entry to decodes, pictures and items, even for an image that fails to
    // decode. Index k therefore means the same image in all of them and in the tiles.
    for (int k = 0; k < count; ++k) {
        imaging::DecodedImage decoded;
        const bool decodes = imaging::DecodeImage(held->icon.images[static_cast<size_t>(k)].image, &decoded);
        // Stays empty when the image does not decode, which gives a tile with nothing to draw.
        auto picture = std::make_unique<TIcon>();
        if (decodes) {
            // The tile draws the drawn view alone; the platform's bitmaps are the saves' business.
            decoded.image.colour.clear();
            decoded.image.andMask.clear();
            picture->SetHandle(win::CreateIconFromImage(std::move(decoded.image)));
        }
        held->decodes.push_back(decodes);
        const std::string caption = ImageCaption(held->icon, k, decodes);
        std::string spoken = "画像 " + Decimal(k + 1) + " / " + Decimal(count);
        size_t from = 0;
        // Joins the caption's lines for a screen reader: "48 × 48", a line break and "32ビット PNG"
        // become "、48 × 48、32ビット PNG". The loop has no end condition because the last line has no
        // line break after it and must still be added before leaving.
        for (size_t cut = caption.find('\n'); ; cut = caption.find('\n', from)) {
            spoken += "、" + caption.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
            if (cut == std::string::npos) break;
            from = cut + 1;
        }
        items.push_back(TTileItem{picture.get(), caption, spoken, decodes ? std::string() : "この画像は表示できません"});
        held->pictures.push_back(std::move(picture));
    }
    held_ = std::move(held);
    path_ = Path;
    index_ = Index;
    Tiles1->SetColor(BoardColour);
    Tiles1->SetItems(items);
    // Widened before adding 1, so the largest int32_t index cannot overflow. Index 0 reads as icon
    // 1.
    const std::string icon = "アイコン " + Decimal(int64_t{Index} + 1) + " / " + rtl::IntToStr(Count);
    Label1->SetCaption(count > 0 ? icon + "：画像 " + Decimal(count) + " 個" : icon + "：画像がありません");
    Tiles1->SetHint(count > 0 ? "保存する画像を選んでください" : "このアイコンには画像がありません");
    Button1->SetEnabled(count > 0);
    Button2->SetEnabled(count > 0);
    Button4->SetEnabled(count > 0);
}

const win::icons::StoredIcon& TForm3::ShownIcon() const {
    // Outlives the call, so the returned reference is valid even before the first ShowIcon.
    static const win::icons::StoredIcon none;
    return held_ ? held_->icon : none;
}

int TForm3::ChosenImage() const { return held_ && !held_->icon.images.empty() ? Tiles1->ItemIndex() : -1; }

void TForm3::SaveChosen(bool png) {
    const int chosen = ChosenImage();
    // The buttons are disabled when there are no images, but the handlers can also be called
    // directly.
    if (chosen < 0) {
        ShowMessage("保存する画像がありません");
        return;
    }
    std::vector<uint8_t> bytes;
    if (png) {
        // The order matters: the PNG is made only for an image that decodes, and the assignment
        // inside the condition leaves it in `bytes` for the write below.
        if (!held_->decodes[static_cast<size_t>(chosen)] || (bytes = iconfile::PngFile(ShownIcon(), chosen)).empty()) {
            ShowMessage("この画像は表示できないため、PNG画像として保存できません");
            return;
        }
        SaveDialog1->SetTitle("PNG保存：保存ホルダーと保存ファイル名を指定してください。");
        SaveDialog1->SetFilter("PNG画像(*.png)|*.png|全てのファイル(*.*)|*.*");
        SaveDialog1->SetDefaultExt("png");
        // A name typed with the other save's extension gets this one's: "b.ico" is written as
        // "b.png".
        SaveDialog1->SetReplacedExts({"ico"});
    } else {
        bytes = iconfile::OneImageIconFile(ShownIcon(), chosen);
        if (bytes.empty()) {
            ShowMessage("この画像のデータはファイルにないため、アイコンとして保存できません");
            return;
        }
        SaveDialog1->SetTitle("ICO保存：保存ホルダーと保存ファイル名を指定してください。");
        SaveDialog1->SetFilter("アイコンファイル(*.ico)|*.ico|全てのファイル(*.*)|*.*");
        SaveDialog1->SetDefaultExt("ico");
        SaveDialog1->SetReplacedExts({"png"});
    }
    // Back to the first filter, since the same dialog may have been left on another one by an
    // earlier save.
    SaveDialog1->SetFilterIndex(1);
    if (!SaveDialog1->Execute()) return;
    // As every save of the program: complete before it takes the name, or not at all; a failure
    // goes to the application's error display.
    WriteFileSafely(bytes, SaveDialog1->FileName());
}
