// Our own addition: opening the window of an icon's images from the menu, a double click on
// the board, or Alt+Enter on the board's focused icon.
#include "Gazou/form3.h"
#include "mainwindow/form1.h"

using namespace vcl;

void TForm1::Images1Click(TObject* Sender) {
    if (IconCount <= 0) {
        ShowMessage("表示中のファイルにアイコンがありません");
        return;
    }
    if (SelectedIndex >= 0 && SelectedIndex < IconCount) {
        ShowImagesOf(SelectedIndex);
        return;
    }
    // No icon picked: the first of the page on show.
    const int64_t first = (static_cast<int64_t>(CurrentPage) - 1) * IconsPerPage;
    ShowImagesOf(first >= 0 && first < IconCount ? static_cast<int32_t>(first) : 0);
}

void TForm1::Form1DoubleClick(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const int32_t index = IconAt(X, Y);
    if (index >= 0) ShowImagesOf(index);
}

void TForm1::ShowImagesOf(int32_t Index) {
    if (Form3 == nullptr) Application->CreateForm(Form3);
    Form3->ShowIcon(SourceFileName, Index, IconCount, Panel1->Color());
    Form3->Show();
}
