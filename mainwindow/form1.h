// The main window, TForm1, and the browsing state that its handlers share.
//
// The class declares every control, component and menu item of the window under its own name.
// Its implementation is split by concern:
//   form1_design.cpp    the window's design (controls, menu, dialogs) and event bindings
//   form1_startup.cpp   Form1Create, Exit1Click, the browsing state
//   form1_help.cpp      H1Click, About1Click
//   form1_colours.cpp   the background colour menu
//   form1_savemode.cpp  the save modes and the serial-number scroll bars
//   form1_files.cpp     the source file list: Open dialog, adopting a list, the file selector
//   form1_grid.cpp      loading a file's icons into the paged grid, the page arrows
//   form1_selection.cpp picking an icon with the mouse
//   form1_save.cpp      the save command
//   form1_drop.cpp      files dropped on the window
//   form1_access.cpp    our own addition: the board and the file selector by keyboard, and
//                       every control named for screen readers
//   form1_folder.cpp    our own addition: a folder's files with icons as the source file list
//   form1_images.cpp    our own addition: opening the window of an icon's images
#pragma once
#include "iconfile/stored_icon_file.h"
#include <cstdint>
//   form1_copy.cpp      our own addition: the edit menu's copy of an icon to the clipboard
//   form1_context.cpp   our own addition: the board's context menu
//   form1_drag.cpp      our own addition: dragging an icon off the board
#pragma once
#include "iconfile/stored_icon_file.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NewCtrls/file_drop.h"
#include "mainwindow/form1_folder_scan.h"
#include "platform/vcl/drag_folder.h"
#include "platform/vcl/vcl.h"

namespace rtl {
class ReplacementBatch;
}

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* AOwner);
    ~TForm1() override;

    // Controls on the window.
    vcl::TLabel* Label4;
    vcl::TMemo* Memo1;
    vcl::TLabel* Label5;
    vcl::TMemo* Memo5;
    vcl::TUpDown* UpDown1;
    vcl::TGroupBox* GroupBox2;
    vcl::TPanel* Panel1;
    vcl::TBitBtn* BitBtn3;
    vcl::TBitBtn* BitBtn4;
    vcl::TStatusBar* StatusBar1;
    vcl::TListBox* ListBox1;
    vcl::TImage* Image51;
    // Inside GroupBox2.
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TMemo* Memo2;
    vcl::TMemo* Memo3;
    vcl::TScrollBar* ScrollBar2;
    vcl::TScrollBar* ScrollBar1;
    vcl::TButton* Button2;
    vcl::TMemo* Memo4;
    // Inside Panel1: the fifty grid slots (ImageN is slot N - 1) and the selection marker.
    vcl::TImage* Image1;
    vcl::TImage* Image2;
    vcl::TImage* Image3;
    vcl::TImage* Image4;
    vcl::TImage* Image5;
    vcl::TImage* Image6;
    vcl::TImage* Image7;
    vcl::TImage* Image8;
    vcl::TImage* Image9;
    vcl::TImage* Image10;
    vcl::TImage* Image11;
    vcl::TImage* Image12;
    vcl::TImage* Image13;
    vcl::TImage* Image14;
    vcl::TImage* Image15;
    vcl::TImage* Image16;
    vcl::TImage* Image17;
    vcl::TImage* Image18;
    vcl::TImage* Image19;
    vcl::TImage* Image20;
    vcl::TImage* Image21;
    vcl::TImage* Image22;
    vcl::TImage* Image23;
    vcl::TImage* Image24;
    vcl::TImage* Image25;
    vcl::TImage* Image26;
    vcl::TImage* Image27;
    vcl::TImage* Image28;
    vcl::TImage* Image29;
    vcl::TImage* Image30;
    vcl::TImage* Image31;
    vcl::TImage* Image32;
    vcl::TImage* Image33;
    vcl::TImage* Image34;
    vcl::TImage* Image35;
    vcl::TImage* Image36;
    vcl::TImage* Image37;
    vcl::TImage* Image38;
    vcl::TImage* Image39;
    vcl::TImage* Image40;
    vcl::TImage* Image41;
    vcl::TImage* Image42;
    vcl::TImage* Image43;
    vcl::TImage* Image44;
    vcl::TImage* Image45;
    vcl::TImage* Image46;
    vcl::TImage* Image47;
    vcl::TImage* Image48;
    vcl::TImage* Image49;
    vcl::TImage* Image50;
    vcl::TLabel* Label3;
    // Components without a place on the screen.
    vcl::TOpenDialog* OpenDialog1;
    vcl::TSaveDialog* SaveDialog1;
    vcl::TMainMenu* MainMenu1;
    vcl::TFileDrop* FileDrop1;
    // Our own addition: the folder chooser of Folder1 and the timer that runs a folder's scan.
    vcl::TFolderDialog* FolderDialog1;
    vcl::TTimer* FolderTimer;
    // Menu items.
    vcl::TMenuItem* File1;
    vcl::TMenuItem* Open2;
    vcl::TMenuItem* Folder1;  // our own addition: フォルダを開く, the files of a folder
    // Our own addition: the window of an icon's images, between lines.
    vcl::TMenuItem* N4;
    vcl::TMenuItem* Images1;
    vcl::TMenuItem* N5;
    vcl::TMenuItem* Exit1;
    // Our own addition: the edit menu, and the board's context menu.
    vcl::TMenuItem* Edit1;
    vcl::TMenuItem* Copy1;
    vcl::TPopupMenu* PopupMenu1;
    vcl::TMenuItem* Copy2;
    vcl::TMenuItem* Save2;
    vcl::TMenuItem* Images2;
    vcl::TMenuItem* S1;
    vcl::TMenuItem* A2;
    vcl::TMenuItem* E1;
    // Our own addition below the modes: what a save writes (SaveKindClick).
    vcl::TMenuItem* N3;
    vcl::TMenuItem* K1;  // the 16-colour icon file (the default at every start)
    vcl::TMenuItem* K2;  // the original icon: its whole group as an icon file
    vcl::TMenuItem* K3;  // a PNG file of its largest image
    vcl::TMenuItem* C1;
    vcl::TMenuItem* W1;
    vcl::TMenuItem* B1;
    vcl::TMenuItem* B2;
    vcl::TMenuItem* G1;
    vcl::TMenuItem* G2;
    vcl::TMenuItem* M1;
    vcl::TMenuItem* N1;
    vcl::TMenuItem* O1;
    vcl::TMenuItem* P1;
    vcl::TMenuItem* R1;
    vcl::TMenuItem* N2;
    vcl::TMenuItem* Y1;
    vcl::TMenuItem* L1;
    vcl::TMenuItem* P2;
    vcl::TMenuItem* A1;
    vcl::TMenuItem* Help1;
    vcl::TMenuItem* H1;
    vcl::TMenuItem* About1;

    // The grid slot images in slot order: GridImage(0) is Image1, GridImage(49) is Image50.
    vcl::TImage* GridImage(int Slot) const;

    void Form1Create(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    // Source files.
    void Open2Click(vcl::TObject* Sender);
    void UpDown1Click(vcl::TObject* Sender, vcl::TUDBtnType Button);
    void FileDropDown(vcl::TObject* Sender, int32_t Num, vcl::TStrings* Files, int32_t X, int32_t Y);
    // Our own addition: a folder chosen with Folder1 is scanned a slice per FolderTimer event;
    // its files with icons then become the source file list. Esc on the window stops the scan.
    void Folder1Click(vcl::TObject* Sender);
    void FolderTimerTimer(vcl::TObject* Sender);
    void Form1KeyDown(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
    // The grid.
    void DispIcon(int32_t Index, int32_t Slot);
    void BitBtn3Click(vcl::TObject* Sender);
    void BitBtn4Click(vcl::TObject* Sender);
    void Form1MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X,
                        int32_t Y);
    // Saving.
    void Button2Click(vcl::TObject* Sender);
    void H1Click(vcl::TObject* Sender);
    void About1Click(vcl::TObject* Sender);
    // Background colours.
    void W1Click(vcl::TObject* Sender);
    void B1Click(vcl::TObject* Sender);
    void B2Click(vcl::TObject* Sender);
    void G1Click(vcl::TObject* Sender);
    void G2Click(vcl::TObject* Sender);
    void M1Click(vcl::TObject* Sender);
    void N1Click(vcl::TObject* Sender);
    void O1Click(vcl::TObject* Sender);
    void P1Click(vcl::TObject* Sender);
    void R1Click(vcl::TObject* Sender);
    void N2Click(vcl::TObject* Sender);
    void Y1Click(vcl::TObject* Sender);
    void L1Click(vcl::TObject* Sender);
    void P2Click(vcl::TObject* Sender);
    void A1Click(vcl::TObject* Sender);
    // Save modes and serial numbers.
    void A2Click(vcl::TObject* Sender);
    void E1Click(vcl::TObject* Sender);
    void ScrollBar1Change(vcl::TObject* Sender);
    void ScrollBar2Change(vcl::TObject* Sender);
    // Our own addition: the kind of file a save writes (K1, K2, K3), check-marked.
    void SaveKindClick(vcl::TObject* Sender);
    // Our own addition: Page Up and Page Down on the focused board turn the page as the arrows do.
    void Panel1KeyDown(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
    // Our own addition: the window of an icon's images (Gazou/form3.h). The menu item shows the
    // picked icon (SelectedIndex, while it names one of the file's icons), else the first icon
    // of the page on show; a double click on an icon of the board (and Alt+Enter on the board's
    // focused icon, which the board turns into one) shows that icon.
    void Images1Click(vcl::TObject* Sender);
    void Form1DoubleClick(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X,
                          int32_t Y);
    // Our own addition: copying an icon, the board's context menu, dragging an icon off the board.
    void Copy1Click(vcl::TObject* Sender);
    void Panel1ItemFocus(vcl::TObject* Sender);
    void Panel1CopyItem(vcl::TObject* Sender, vcl::TControl* Item);
    void Form1ContextPopup(vcl::TObject* Sender, win::POINT MousePos, bool& Handled);
    void Copy2Click(vcl::TObject* Sender);
    void Save2Click(vcl::TObject* Sender);
    void Images2Click(vcl::TObject* Sender);
    void Form1DragDetect(vcl::TObject* Sender, int32_t X, int32_t Y);

private:
    // Tests only: reaches FormatSerial with numbers of five digits, which only a file of more
    // than 9,000 icons would bring through the save command.
    friend struct TForm1TestAccess;

    void CreateDesign();
    // Our own addition to the design: the file selector and the board are tab stops (the board
    // right after the selector), the board a list of its icons, and every control has the name
    // a screen reader gives it.
    void DesignForKeyboardAndReaders();
    // Names the board's icons for screen readers ("アイコン 7 / 120": the icon's number among
    // the file's icons) and marks the one that the marker shows as picked. Runs wherever the
    // page, the marker or the icon count changes; it changes nothing that the window shows.
    void DescribeBoard();
    void UncheckColors();
    // Colours the board, and moves the check mark of the colour menu to Item.
    void PickColour(vcl::TMenuItem* Item, vcl::TColor Colour);
    void OpenFileList();
    // The folder scan (form1_folder.cpp): the chooser, the timer and the Esc key, made with the
    // design; a scan stopped and its finds dropped, the status bar as it was before it (any list
    // adopted meanwhile replaces the scan's); a scan ended, its finds adopted as the list.
    void DesignFolderScan();
    void StopFolderScan();
    void FinishFolderScan(bool Stopped);
    std::string FolderScanText() const;
    std::unique_ptr<FolderScan> folderScan_;
    std::string statusBeforeScan_;
    // Files looked at in one slice at most; tests step a scan file by file with 1.
    uint64_t folderSliceFiles_ = UINT64_MAX;
    // The counter text of Memo5: the file's number, then FileCount; " / " between them below
    // 100 files, "/" from 100 on.
    std::string FileCounterText(int32_t FileNumber) const;
    void LoadIconFile(const std::string& Path);
    void ShowIconRange(int32_t First, int32_t Last);
    void ClearIcons();
    // Shows the page Step pages away from CurrentPage (the page arrows).
    void TurnPage(int32_t Step);
    void SaveIcons();
    // Shows the images of icon Index of SourceFileName in the images window, made the first time.
    void ShowImagesOf(int32_t Index);
    // Writes icon Index of the file on show under Name as a save of SaveKind writes it.
    void WriteIconFile(int32_t Index, const std::string& Name, rtl::ReplacementBatch* Batch);
    // Our own addition (form1_copy.cpp, form1_context.cpp, form1_drag.cpp).
    void DesignForCopyAndDrag();
    // The icon whose image on the board lies under the point of the window's client area; -1
    // over no icon.
    int32_t IconAt(int32_t X, int32_t Y) const;
    // The icon of the grid slot that Image shows; -1 for none.
    int32_t IconOfImage(const vcl::TControl* Image) const;
    // What Copy copies: the icon with the board's keyboard focus, else the one picked (the
    // marker shows it on this page); -1 for none.
    int32_t CopyTarget() const;
    void CopyIcon(int32_t Index);
    // Enables Copy1 while there is something to copy.
    void UpdateCopyCommand();
    int32_t menuIcon_ = -1;  // the icon of the context menu while it is open
    std::unique_ptr<vcl::TDragFolder> dragFolder_;
    // The serial text of N at the width DigitCount: N in decimal after "000000", cut to its
    // last DigitCount characters.
    std::string FormatSerial(int32_t N);
};

// The browsing state, one instance each for the life of the program.
extern TForm1* Form1;
extern std::string SourceFileName;
extern int32_t IconCount;
extern int32_t PageCount;
extern int32_t CurrentPage;
extern bool BatchMode;
// Our own addition: what a save writes; the 16-colour icon file at every start.
extern iconfile::SaveKind SaveKind;
extern int32_t DigitCount;
extern int32_t StartNumber;
extern int32_t SelectedIndex;
extern int32_t FileCount;

constexpr int32_t IconsPerPage = 50;
constexpr int32_t NoSelection = 9999;

// Puts the browsing state back to its values at program start (all zero, empty, false).
void ResetBrowsingState();

// Our own addition: icon Index of the file at Path as the clipboard and drags give it: a PNG of
// its largest image ("image/png", as the PNG save writes it) and the icon file of its whole group
// ("image/vnd.microsoft.icon", as the original-icon save writes it). Raises EInvalidGraphic when
// the file has no such icon any more, EIconTooLarge for one too large to save.
std::vector<vcl::TDataFormat> IconDataFormats(const std::string& Path, int32_t Index);

// The contact line of the About message.
extern const char* const kAboutContact;
