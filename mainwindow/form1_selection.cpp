// Picking an icon with the mouse for individual saving.
#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"

using namespace vcl;
using rtl::CheckedAdd;
using rtl::CheckedDiv;
using rtl::CheckedMul;
using rtl::CheckedSub;

void TForm1::Form1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Divisions truncate toward zero, so the cells of column 0 and row 0 reach a little past
    // the board's left and top edges.
    const int32_t column = CheckedDiv(CheckedSub(X, 26), 48);
    const int32_t row = CheckedDiv(CheckedSub(Y, 116), 48);
    const int32_t index = CheckedSub(CheckedAdd(CheckedAdd(column, CheckedMul(row, 10)), CheckedMul(CurrentPage, 50)), 50);

    Label3->SetLeft(CheckedAdd(CheckedMul(column, 48), 16));
    Label3->SetTop(CheckedAdd(CheckedMul(row, 48), 16));
    if (!BatchMode && index >= 0 && index < IconCount) {
        Label3->SetVisible(true);
        SelectedIndex = index;
    } else {
        Label3->SetVisible(false);
        SelectedIndex = NoSelection;
    }
    // The marker stands out from a red board in white, from every other board in red.
    Label3->SetColor(Panel1->Color() == clRed ? clWhite : clRed);
    DescribeBoard();
}
