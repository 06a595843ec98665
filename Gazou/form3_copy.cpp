// The chosen image leaves the window for other programs: copied (コピー, Ctrl+C on the tiles, a
// screen reader's Copy on a tile) or dragged off its tile, as a PNG and as an icon file of its own.
#include <string>
#include <vector>

#include "Gazou/form3.h"
#include "Gazou/form3_held.h"
#include "iconfile/stored_icon_file.h"
#include "platform/vcl/dragsource.h"
#include "platform/vcl/icon_file_writer.h"

using namespace vcl;

std::vector<TDataFormat> TForm3::ImageDataFormats(int Image) const {
    std::vector<TDataFormat> formats;
    if (!held_ || Image < 0 || static_cast<size_t>(Image) >= held_->icon.images.size()) return formats;
    if (held_->decodes[static_cast<size_t>(Image)]) {
        std::vector<uint8_t> png = iconfile::PngFile(held_->icon, Image);
        if (!png.empty()) formats.push_back({"image/png", std::move(png)});
    }
    std::vector<uint8_t> icon = iconfile::OneImageIconFile(held_->icon, Image);
    if (!icon.empty()) formats.push_back({"image/vnd.microsoft.icon", std::move(icon)});
    return formats;
}

void TForm3::CopyImage(int Image) {
    if (!held_ || Image < 0 || static_cast<size_t>(Image) >= held_->icon.images.size()) {
        ShowMessage("コピーする画像がありません");
        return;
    }
    const std::vector<TDataFormat> formats = ImageDataFormats(Image);
    if (formats.empty()) {
        ShowMessage("この画像のデータはファイルにないため、コピーできません");
        return;
    }
    Clipboard()->SetFormats(formats);
    // Pasted into a picture program it would give nothing, and the user should know why.
    if (formats.front().mimeType != "image/png") {
        ShowMessage("この画像は表示できないため、アイコンファイルとしてだけコピーしました");
    }
}

void TForm3::Button4Click(TObject* Sender) { CopyImage(ChosenImage()); }

void TForm3::Tiles1CopyItem(TObject* Sender, int32_t Index) { CopyImage(Index); }

void TForm3::Tiles1DragDetect(TObject* Sender, int32_t X, int32_t Y) {
    const int chosen = ChosenImage();
    if (chosen < 0) return;
    TDragData data;
    data.Formats = ImageDataFormats(chosen);
    if (data.Formats.empty()) return;  // nothing of it to give
    // The file is the image itself as a PNG, where it decodes: one image is a picture, and a
    // PNG keeps it at its own size with its alpha, opens in every program and shows in every
    // file manager's preview. An image that does not decode leaves as the icon file of its own,
    // the one file that carries its bytes as the file stored them.
    const TDataFormat& kept = data.Formats.front();
    const bool png = kept.mimeType == "image/png";
    const ImageSize size = SizeOfImage(held_->icon, chosen);
    const std::string tail = "-" + std::to_string(size.width) + "x" + std::to_string(size.height) + (png ? ".png" : ".ico");
    if (!dragFolder_) dragFolder_ = std::make_unique<TDragFolder>();
    // The last drag's file has had its time: a file manager copies it when the drop comes.
    dragFolder_->RemoveFiles();
    const std::string file = dragFolder_->PathFor(DraggedFileName(path_, index_, tail));
    WriteFileSafely(kept.bytes, file);
    data.Files.push_back(file);
    if (DoDragDrop(Tiles1, data) == TDropEffect::None) dragFolder_->RemoveFiles();
}
