// Our own addition: the board's context menu, on a right-click over an icon (after the press has
// done what every press does) or with the Menu key or Shift+F10 on the icon the board's keyboard
// focus is on (the board presses it first, as Space does): コピー, 保存..., アイコンの画像....
#include "mainwindow/form1.h"
#include "platform/vcl/design.h"

using namespace vcl;

void TForm1::DesignForCopyAndDrag() {
    Copy1->SetShortCut(ShortCut('C', true));
    Copy1->SetEnabled(false);  // nothing to copy until an icon is picked or focused

    PopupMenu1 = Make<TPopupMenu>(this, "PopupMenu1");
    auto item = [this](const char* name, const char* caption) {
        TMenuItem* it = Make<TMenuItem>(this, name);
        it->SetCaption(caption);
        PopupMenu1->Items()->Add(it);
        return it;
    };
    Copy2 = item("Copy2", "コピー(&C)");
    Copy2->SetShortCut(ShortCut('C', true));
    Save2 = item("Save2", "保存(&S)...");
    Images2 = item("Images2", "アイコンの画像(&M)...");

    Copy1->OnClick = Bind(this, &TForm1::Copy1Click);
    Copy2->OnClick = Bind(this, &TForm1::Copy2Click);
    Save2->OnClick = Bind(this, &TForm1::Save2Click);
    Images2->OnClick = Bind(this, &TForm1::Images2Click);
    OnContextPopup = Bind(this, &TForm1::Form1ContextPopup);
    Panel1->OnContextPopup = Bind(this, &TForm1::Form1ContextPopup);
    Panel1->OnItemFocus = Bind(this, &TForm1::Panel1ItemFocus);
    Panel1->OnCopyItem = Bind(this, &TForm1::Panel1CopyItem);
    OnDragDetect = Bind(this, &TForm1::Form1DragDetect);
}

int32_t TForm1::IconAt(int32_t X, int32_t Y) const {
    const int32_t x = X - Panel1->Left(), y = Y - Panel1->Top();
    for (int slot = 0; slot < IconsPerPage; ++slot) {
        const TImage* image = GridImage(slot);
        if (x >= image->Left() && x < image->Left() + image->Width() && y >= image->Top() &&
            y < image->Top() + image->Height()) {
            return IconOfImage(image);
        }
    }
    return -1;
}

void TForm1::Form1ContextPopup(TObject* Sender, win::POINT MousePos, bool& Handled) {
    Handled = true;
    auto* control = static_cast<TControl*>(Sender);
    win::POINT at = MousePos;
    if (control == Panel1) at = {MousePos.x + Panel1->Left(), MousePos.y + Panel1->Top()};
    const int32_t index = IconAt(at.x, at.y);
    if (index < 0) return;  // over no icon: no menu
    // The save command saves the picked icon: this one after the press in individual mode.
    Save2->SetEnabled(!BatchMode && SelectedIndex == index);
    const int slot = index % IconsPerPage;
    PopupMenu1->SetAccessibleName(GridImage(slot)->AccessibleName());
    menuIcon_ = index;
    try {
        PopupMenu1->Popup(control, MousePos.x, MousePos.y);
    } catch (...) {
        menuIcon_ = -1;
        throw;
    }
    menuIcon_ = -1;
}

void TForm1::Copy2Click(TObject* Sender) {
    if (menuIcon_ >= 0) CopyIcon(menuIcon_);
}

void TForm1::Save2Click(TObject* Sender) {
    if (menuIcon_ >= 0 && SelectedIndex == menuIcon_) Button2Click(Sender);
}

void TForm1::Images2Click(TObject* Sender) {
    if (menuIcon_ >= 0) ShowImagesOf(menuIcon_);
}
