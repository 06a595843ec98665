// Loading a file's icons into the paged grid of fifty.
#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"
#include "platform/shell/shell.h"
#include "platform/win/window.h"

using namespace vcl;

void TForm1::LoadIconFile(const std::string& Path) {
    SourceFileName = Path;
    StatusBar1->SetSimpleText(rtl::UpperCase(SourceFileName));
    // The count comes back as a handle-sized unsigned number; one with the top bit set does
    // not fit the signed count.
    IconCount = rtl::RangeChecked<int32_t>(
        win::ExtractIconA(win::GetModuleInstance(), SourceFileName.c_str(), 0xFFFFFFFFu));
    Memo1->SetText(rtl::IntToStr(IconCount));
    if (IconCount == 0) {
        Button2->SetEnabled(false);
        ClearIcons();
        DescribeBoard();
        return;
    }
    Button2->SetEnabled(true);
    PageCount = rtl::CheckedAdd(IconCount / IconsPerPage, IconCount % IconsPerPage > 0 ? 1 : 0);
    ShowIconRange(0, PageCount > 1 ? 49 : rtl::CheckedSub(IconCount, 1));
}

void TForm1::ShowIconRange(int32_t First, int32_t Last) {
    ClearIcons();
    if (Last >= First) {
        const int32_t shown = rtl::CheckedSub(Last, First);
        for (int32_t k = 0; k <= shown; ++k) DispIcon(rtl::CheckedAdd(First, k), k);
    }
    BitBtn3->SetVisible(First >= IconsPerPage);
    BitBtn4->SetVisible(rtl::CheckedAdd(First, IconsPerPage) < IconCount);
    CurrentPage = rtl::CheckedAdd(First / IconsPerPage, 1);
    DescribeBoard();
}

void TForm1::DispIcon(int32_t Index, int32_t Slot) {
    TIcon icon;
    // The icon owns the handle; the slot's picture shares it and keeps it alive while shown.
    icon.SetHandle(win::ExtractIconA(win::GetModuleInstance(), SourceFileName.c_str(), static_cast<win::UINT>(Index)));
    if (TImage* image = GridImage(Slot)) image->Picture()->SetIcon(&icon);
}

void TForm1::ClearIcons() {
    for (int slot = 0; slot < IconsPerPage; ++slot) GridImage(slot)->Picture()->Assign(nullptr);
}

void TForm1::TurnPage(int32_t Step) {
    CurrentPage = rtl::CheckedAdd(CurrentPage, Step);
    const int32_t first = rtl::CheckedMul(rtl::CheckedSub(CurrentPage, 1), IconsPerPage);
    int32_t last = rtl::CheckedAdd(first, 49);
    if (last > rtl::CheckedSub(IconCount, 1)) last = rtl::CheckedSub(IconCount, 1);
    ShowIconRange(first, last);
    Label3->SetTop(500);  // out of sight below the board
    DescribeBoard();
}

void TForm1::BitBtn3Click(TObject* Sender) { TurnPage(-1); }

void TForm1::BitBtn4Click(TObject* Sender) { TurnPage(1); }
