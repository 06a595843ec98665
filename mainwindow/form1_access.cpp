// Our own addition: the keyboard reaches the file selector and the board, and a screen reader
// finds every control by the name the window shows for it.
#include <string>

#include "mainwindow/form1.h"
#include "platform/rtl/rtl.h"
#include "platform/win/messages.h"

using namespace vcl;

void TForm1::DesignForKeyboardAndReaders() {
    UpDown1->SetTabStop(true);
    Panel1->SetImageList(true);
    Panel1->SetTabStop(true);
    Panel1->SetTabOrder(UpDown1->TabOrder() + 1);
    Panel1->OnKeyDown = Bind(this, &TForm1::Panel1KeyDown);

    // The counters and the serial controls by the labels beside them; the others by their hints.
    Memo1->SetAccessibleName(Label4->Caption());
    Memo5->SetAccessibleName(Label5->Caption());
    UpDown1->SetAccessibleName(UpDown1->Hint());
    Memo2->SetAccessibleName(Label1->Caption());
    ScrollBar2->SetAccessibleName(Label1->Caption());
    Memo3->SetAccessibleName(Label2->Caption());
    ScrollBar1->SetAccessibleName(Label2->Caption());
    BitBtn3->SetAccessibleName(BitBtn3->Hint());
    BitBtn4->SetAccessibleName(BitBtn4->Hint());
    StatusBar1->SetAccessibleName(StatusBar1->Hint());
    Panel1->SetAccessibleName("アイコン一覧");
}

void TForm1::DescribeBoard() {
    // Slot k shows icon (CurrentPage - 1) x 50 + k while it has an icon.
    const int64_t first = (static_cast<int64_t>(CurrentPage) - 1) * IconsPerPage;
    for (int slot = 0; slot < IconsPerPage; ++slot) {
        TImage* image = GridImage(slot);
        const int64_t index = first + slot;
        const bool shown = image->Picture()->Graphic() != nullptr && index >= 0 && index < IconCount;
        image->SetAccessibleName(shown ? "アイコン " + std::to_string(index + 1) + " / " + rtl::IntToStr(IconCount)
                                       : std::string());
        // The marker stands right above the picked icon's image.
        const bool marked = Label3->Visible() && Label3->Left() == image->Left() &&
                            Label3->Top() + Label3->Height() + 1 == image->Top();
        image->SetSelected(shown && marked && !BatchMode && SelectedIndex == index);
    }
    UpdateCopyCommand();
}

void TForm1::Panel1KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
    if (Key == win::VK_PRIOR && BitBtn3->Visible() && BitBtn3->Enabled()) BitBtn3->Click();
    if (Key == win::VK_NEXT && BitBtn4->Visible() && BitBtn4->Enabled()) BitBtn4->Click();
}
