// Start-up of the main window and the browsing state.
#include "mainwindow/form1.h"

#include "platform/rtl/rtl.h"

using namespace vcl;

// Keeps the open file, paging, save mode and picked icon in globals that the main window's
// handlers share, and sets the window up on creation. ResetBrowsingState puts the globals back to
// their initial values, leaving Form1 alone. Form1Create then builds the starting state through
// the same menu handlers a user's click runs.
TForm1* Form1 = nullptr;
std::string SourceFileName;
int32_t IconCount = 0;
int32_t PageCount = 0;
int32_t CurrentPage = 0;
bool BatchMode = false;
iconfile::SaveKind SaveKind = iconfile::SaveKind::SixteenColours;
int32_t DigitCount = 0;
int32_t StartNumber = 0;
int32_t SelectedIndex = 0;
int32_t FileCount = 0;

// Must match the initialisers above; a new state variable needs a line in both places.
void ResetBrowsingState() {
    SourceFileName.clear();
    IconCount = 0;
    PageCount = 0;
    CurrentPage = 0;
    BatchMode = false;
    SaveKind = iconfile::SaveKind::SixteenColours;
    DigitCount = 0;
    StartNumber = 0;
    SelectedIndex = 0;
    FileCount = 0;
}

void TForm1::Form1Create(TObject* Sender) {
    // Centre the window with its design size.
    SetTop(rtl::CheckedDiv(rtl::CheckedSub(Screen->Height(), Height()), 2));
    SetLeft(rtl::CheckedDiv(rtl::CheckedSub(Screen->Width(), Width()), 2));
    Panel1->SetTop(90);
    Panel1->SetLeft(8);
    SaveDialog1->SetOptions({ofOverwritePrompt, ofHideReadOnly});
    // Makes BatchMode true despite its initial false, and sets the save dialog's title and filter
    // to match.
    A2Click(Sender);
    // Both already hold these values: neither raises its change event.
    ScrollBar2->SetPosition(3);
    ScrollBar1->SetPosition(0);
    CurrentPage = 0;
    Label3->SetVisible(false);
    Button2->SetEnabled(false);
    BitBtn3->SetVisible(false);
    BitBtn4->SetVisible(false);
    W1Click(Sender);
    // Needs Panel1 already placed: with top 90 and left 8, the window becomes the panel's height
    // plus 186 and its width plus 36.
    SetHeight(rtl::CheckedAdd(rtl::CheckedAdd(Panel1->Top(), Panel1->Height()), 96));
    SetWidth(rtl::CheckedAdd(rtl::CheckedAdd(Panel1->Left(), Panel1->Width()), 28));
}

void TForm1::Exit1Click(TObject* Sender) { Close(); }
