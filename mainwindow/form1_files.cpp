// The source file list: the Open dialog, adopting a list, stepping through it.
#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"

using namespace vcl;

void TForm1::Open2Click(TObject* Sender) {
    OpenDialog1->SetFilter(
        "全てのファイル (*.*)|*.*|EXEファイル (*.exe)|*.exe|DLLファイル (*.dll)|*.dll|ICOファイル(*.ico)|*.ico|"
        "ICLファイル (*.icl)|*.icl|MUNファイル (*.mun)|*.mun");
    OpenDialog1->SetTitle("アイコン取り出しファイルの選択");
    OpenDialog1->SetOptions({ofReadOnly, ofNoChangeDir, ofAllowMultiSelect});
    if (!OpenDialog1->Execute()) {
        // The list and the file on show stay; only the path and the count are blanked.
        StatusBar1->SetSimpleText("");
        Memo1->SetText("0");
        return;
    }
    // One update of the list box for the whole list, however long it is.
    ListBox1->Items()->Assign(OpenDialog1->Files());
    FileCount = OpenDialog1->Files()->Count();
    OpenFileList();
}

void TForm1::OpenFileList() {
    // A list adopted while a folder is scanned replaces what the scan would give.
    StopFolderScan();
    // The selector's range is a signed 16-bit number: a longer list is a range error.
    UpDown1->SetMax(rtl::RangeChecked<int16_t>(FileCount));
    Memo5->SetText(FileCounterText(1));
    UpDown1->SetEnabled(FileCount >= 2);
    if (FileCount == 0) {
        ShowMessage("選択ファイルが不明です。");
        return;
    }
    LoadIconFile(ListBox1->Items()->Get(0));
}

void TForm1::UpDown1Click(TObject* Sender, TUDBtnType Button) {
    const int32_t position = UpDown1->Position();
    Memo5->SetText(FileCounterText(position));
    LoadIconFile(ListBox1->Items()->Get(rtl::CheckedSub(position, 1)));
    Label3->SetTop(500);  // out of sight below the board
    DescribeBoard();
}

std::string TForm1::FileCounterText(int32_t FileNumber) const {
    const char* separator = FileCount < 100 ? " / " : "/";
    return rtl::IntToStr(FileNumber) + separator + rtl::IntToStr(FileCount);
}
