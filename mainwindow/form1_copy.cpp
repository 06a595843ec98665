// Our own addition: 編集 > コピー (Ctrl+C) puts an icon on the clipboard, as a PNG of its largest
// image for the programs that take pictures and as the icon file of its whole group.
#include "iconfile/stored_icon_file.h"
#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"

using namespace vcl;

std::vector<TDataFormat> IconDataFormats(const std::string& Path, int32_t Index) {
    if (Index < 0) throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
    const auto index = static_cast<uint32_t>(Index);
    std::vector<TDataFormat> formats{
        {"image/png", iconfile::StoredIconFileBytes(Path, index, iconfile::SaveKind::Png)},
        {"image/vnd.microsoft.icon", iconfile::StoredIconFileBytes(Path, index, iconfile::SaveKind::Original)},
    };
    // An icon that is not (or no longer) in the file, as a save of it would find.
    for (const TDataFormat& format : formats) {
        if (format.bytes.empty()) throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
    }
    return formats;
}

int32_t TForm1::IconOfImage(const TControl* Image) const {
    for (int slot = 0; slot < IconsPerPage; ++slot) {
        const TImage* image = GridImage(slot);
        if (image != Image || image->Picture()->Graphic() == nullptr) continue;
        const int64_t index = (static_cast<int64_t>(CurrentPage) - 1) * IconsPerPage + slot;
        return index >= 0 && index < IconCount ? static_cast<int32_t>(index) : -1;
    }
    return -1;
}

int32_t TForm1::CopyTarget() const {
    if (TControl* focused = Panel1->ItemFocused()) return IconOfImage(focused);
    for (int slot = 0; slot < IconsPerPage; ++slot) {
        if (GridImage(slot)->Selected()) return IconOfImage(GridImage(slot));
    }
    return -1;
}

void TForm1::UpdateCopyCommand() { Copy1->SetEnabled(CopyTarget() >= 0); }

void TForm1::CopyIcon(int32_t Index) { Clipboard()->SetFormats(IconDataFormats(SourceFileName, Index)); }

void TForm1::Copy1Click(TObject* Sender) {
    const int32_t index = CopyTarget();
    if (index >= 0) CopyIcon(index);
}

void TForm1::Panel1ItemFocus(TObject* Sender) { UpdateCopyCommand(); }

void TForm1::Panel1CopyItem(TObject* Sender, TControl* Item) {
    const int32_t index = IconOfImage(Item);
    if (index >= 0) CopyIcon(index);
}
