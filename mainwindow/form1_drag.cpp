// Our own addition: an icon dragged off the board. The press picks first, as every press does;
// once the pointer has moved the platform's drag distance with the button held, the icon goes
// out as a PNG, as the icon file of its whole group, and as a file of the save kind chosen under
// 保存区分 (for file managers), written by the save itself into a private folder.
#include "mainwindow/form1.h"
#include "platform/vcl/drag_folder.h"

using namespace vcl;

TForm1::~TForm1() = default;

void TForm1::Form1DragDetect(TObject* Sender, int32_t X, int32_t Y) {
    const int32_t index = IconAt(X, Y);
    if (index < 0) return;  // pressed on no icon
    TDragData data;
    data.Formats = IconDataFormats(SourceFileName, index);
    if (!dragFolder_) dragFolder_ = std::make_unique<TDragFolder>();
    // The last drag's file has had its time: a file manager copies it when the drop comes.
    dragFolder_->RemoveFiles();
    const std::string file = dragFolder_->PathFor(DraggedFileName(
        SourceFileName, index, SaveKind == iconfile::SaveKind::SixteenColours ? ".ico" : iconfile::ExtensionOf(SaveKind)));
    WriteIconFile(index, file, nullptr);
    data.Files.push_back(file);
    if (DoDragDrop(this, data) == TDropEffect::None) dragFolder_->RemoveFiles();
}
