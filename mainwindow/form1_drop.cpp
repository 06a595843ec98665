// Files dropped on the main window become the source file list, as if chosen in the Open dialog.
#include "mainwindow/form1.h"

using namespace vcl;

void TForm1::FileDropDown(TObject* Sender, int32_t Num, TStrings* Files, int32_t X, int32_t Y) {
    ListBox1->Items()->Assign(Files);
    FileCount = Num;
    OpenFileList();
}
