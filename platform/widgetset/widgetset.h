// The one interface through which the component library reaches a window system.
//
// The component library keeps every control's state; a widget set only shows it. Each control
// that is on screen has a peer, named by a PeerId that the component library issues. The library
// creates the peer when the control is first shown (or its window is made), pushes the control's
// whole state with UpdatePeer whenever something visible changes, and destroys the peer with the
// control or its window. Input goes the other way, never as a call into the component library:
// the widget set sends messages through the window procedures of platform/win (mouse presses,
// menu commands and close requests to the form's or panel's window, CN_* notifications to the
// control's own window, WM_DROPFILES to a window that accepts drops).
//
// Nothing here depends on a particular window system: the headless widget set keeps no windows
// at all, and the Qt widget set draws real ones.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace ws {

using win::COLORREF;
using win::HICON;
using win::HWND;

using PeerId = uint32_t;  // 0 = none

enum class PeerKind {
    Form,       // a top-level window
    Label,      // static text, no window of its own
    Memo,       // multi-line text
    Panel,      // a container with bevels
    GroupBox,   // a container with a caption in its frame
    Button,     // push button
    BitBtn,     // push button (bitmap button; here only a caption)
    ScrollBar,
    UpDown,     // a pair of arrows
    StatusBar,  // one simple text panel along the bottom edge of its form
    ListBox,
    Image,      // shows an icon, no window of its own
    ImageTiles, // our own addition: a scroll box of image tiles, one of them chosen
};

enum class Alignment { Left, Right, Center };
enum class BevelKind { None, Lowered, Raised };

struct FontDesc {
    std::string name;      // as the design names it, e.g. "ＭＳ Ｐゴシック"
    int32_t height = 15;   // character height in pixels
    bool bold = false;
    COLORREF color = 0;    // 0x00BBGGRR
};

struct MenuItemDesc {
    uint32_t command = 0;   // sent as WM_COMMAND (LoWord of wParam) to the form's window
    std::string caption;    // with "&" before the access key
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    // The key that chooses the item from anywhere in its window (our own addition): a virtual-key
    // code in the low byte, with kShortCutShift, kShortCutCtrl and kShortCutAlt; 0 for none.
    uint16_t shortCut = 0;
    std::vector<MenuItemDesc> items;  // sub-items; a top-level item with items is a drop-down
};

// One tile of an ImageTiles control: a picture (drawn at its own size, at most kTileSide on a
// side, smaller only where the control is smaller) above its caption, with what a screen reader
// says of it.
struct TileDesc {
    HICON icon = 0;           // 0: no picture, only the caption
    std::string caption;      // lines separated by "\n"
    std::string name;         // the screen reader's name of the tile
    std::string description;  // and its description
    bool operator==(const TileDesc&) const = default;
};
constexpr int32_t kTileSide = 256;
constexpr uint16_t kShortCutShift = 0x2000;
constexpr uint16_t kShortCutCtrl = 0x4000;
constexpr uint16_t kShortCutAlt = 0x8000;

// The whole visible state of one control. Fields that do not apply to a kind are ignored.
struct PeerState {
    PeerKind kind = PeerKind::Label;
    PeerId parent = 0;  // 0 for a form
    HWND window = 0;    // the control's own window; 0 for controls without a window
    std::string name;   // the component's name, e.g. "Button2" (for tests and diagnostics)

    // Bounds within the parent's client area; for a form, the outer bounds on the screen.
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    bool enabled = true;
    COLORREF color = 0x00FFFFFF;
    bool transparent = false;  // labels: draw on the parent's colour instead of their own
    FontDesc font;
    std::string text;          // caption, or the memo's lines joined with "\r\n"
    std::string hint;          // shown as a tooltip when non-empty and showHint
    bool showHint = false;
    Alignment alignment = Alignment::Left;
    // What a screen reader calls the control; empty: the widget set's own choice (a caption,
    // a window title). Our own addition, beside the design.
    std::string accessibleName;
    // The control's place among its parent's windowed children for Tab (0 first).
    int32_t tabOrder = 0;

    // Memo
    bool readOnly = false;
    bool wordWrap = true;
    bool border = true;
    bool verticalScrollBar = false;
    bool tabStop = false;  // Tab visits the control (any control with a window)
    bool wantTabs = false; // Memo: Tab types a tab character instead of moving the focus

    // Panel
    BevelKind bevelOuter = BevelKind::None;
    BevelKind bevelInner = BevelKind::None;
    int32_t bevelWidth = 1;
    // A panel that shows its images as a list (the board): it is a tab stop even while it is
    // disabled for presses (presses still pass on to its parent); the arrow keys move a focus
    // frame over the images that show an icon, Space and Enter press the focused one as the
    // mouse would, and other keys (Page Up, Page Down) go to its window as WM_KEYDOWN.
    bool imageList = false;

    // ScrollBar and UpDown
    bool horizontal = true;
    int32_t min = 0, max = 100, position = 0, pageSize = 0;
    bool wrap = false;

    // StatusBar
    bool sizeGrip = true;

    // ListBox
    std::vector<std::string> items;

    // Image: icon drawn over the parent's colour with its transparency, at the top-left corner,
    // or centred when `center` is set. The widget set copies the pixels while handling the call.
    HICON icon = 0;
    bool center = false;
    bool selected = false;  // an image of an image list marked as the chosen item

    // ImageTiles: the tiles in order on the control's colour, captions in its font's colour.
    // The arrow keys, Home, End, Page Up, Page Down and a click choose a tile; the widget set
    // sends CN_TILECHOSEN with its index to the control's window, and shows the chosen tile
    // framed. The control fills its parent's client area from its left and top to the right and
    // bottom edges less its left margin, also as the window is resized.
    std::vector<TileDesc> tiles;
    int32_t itemIndex = -1;  // the chosen tile; -1 for none

    // Form
    HICON formIcon = 0;           // the icon of the title bar
    bool sizeable = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    std::vector<MenuItemDesc> menu;  // the main menu; empty for none
};

enum class MessageBoxIcon { None, Stop };

struct MessageBoxRequest {
    std::string title;
    std::string text;
    MessageBoxIcon icon = MessageBoxIcon::None;
    std::vector<std::string> buttons{"OK"};  // the first answers Enter, the last Esc
};

// Folder (our own addition): the dialog chooses one existing folder, shows folders only and
// takes no filters; its answer is that folder's full path, the one entry of files.
enum class FileDialogKind { Open, Save, Folder };

struct FileFilter {
    std::string description;
    std::string pattern;  // ";"-separated patterns, e.g. "*.ico"; "*.*" matches every file
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::vector<FileFilter> filters;
    int32_t filterIndex = 1;       // 1-based
    std::string defaultExt;        // without the dot; added to a name typed without extension
    // Our own addition, for a Save dialog of one kind of file among others: with these (the other
    // kinds' extensions, without the dot) the name always ends in defaultExt. See SavedFileName.
    std::vector<std::string> replacedExts;
    std::string initialDir;
    std::string fileName;
    bool allowMultiSelect = false;
    bool overwritePrompt = false;  // ask before accepting an existing file (Save)
    bool fileMustExist = false;
    bool showReadOnly = false;     // show the read-only check box
    bool readOnlyChecked = false;
    bool sizable = false;          // the user may resize the dialog
};

struct FileDialogResult {
    bool accepted = false;
    std::vector<std::string> files;  // full paths, in the order the dialog reports them
    int32_t filterIndex = 1;
    bool readOnlyChecked = false;
};

// Our own additions: what leaves the program for other programs, through the clipboard or by a
// drag. One piece of data in one format, named by its MIME type ("image/png").
struct DataFormat {
    std::string mimeType;
    std::vector<uint8_t> bytes;
    bool operator==(const DataFormat&) const = default;
};

// A menu shown at a point of a control, for the user to choose one of its items.
struct PopupMenuRequest {
    PeerId control = 0;        // the control (for a form, its client area) whose point it is
    int32_t x = 0, y = 0;      // in the control's client coordinates
    std::string accessibleName;  // what a screen reader calls the menu
    std::vector<MenuItemDesc> items;
};

// A drag out of a control: the data in each format, and local files (offered as a
// text/uri-list, for file managers), all of them to be copied, never moved.
struct DragRequest {
    PeerId source = 0;
    std::vector<DataFormat> formats;
    std::vector<std::string> files;  // absolute paths
};
// What the drop target did: took a copy, or nothing (the drag was cancelled or refused).
enum class DropEffect { None, Copy };

// The name that a dialog of `request` takes for the chosen `file`, by its default extension: a
// name without extension gets it. With replacedExts (our own addition) the name always ends in
// it: one ending in one of replacedExts has that replaced, and any other gets it added. The case
// of an extension does not matter.
std::string SavedFileName(const FileDialogRequest& request, const std::string& file);

class WidgetSet {
public:
    virtual ~WidgetSet() = default;

    virtual void CreatePeer(PeerId id, const PeerState& state) = 0;
    virtual void UpdatePeer(PeerId id, const PeerState& state) = 0;
    virtual void DestroyPeer(PeerId id) = 0;
    // Raises a shown form above the others and gives it the focus.
    virtual void BringToFront(PeerId form) = 0;

    // Modal: no window of the program takes input until they return.
    virtual FileDialogResult RunFileDialog(const FileDialogRequest& request) = 0;
    // Returns the 0-based index of the button that closed the box.
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;

    // Our own addition, for work done a slice at a time between the user's events: while a
    // timer runs, the loop sends WM_TIMER (wParam = id) to `window` every `intervalMs`
    // milliseconds, and with 0 whenever it has no other event waiting. A timer is held while a
    // modal dialog or message box is open, so that no slice runs inside the handler that opened
    // it. Setting a timer that runs already gives it the new interval.
    virtual void SetTimer(HWND window, uint32_t id, uint32_t intervalMs) = 0;
    virtual void KillTimer(HWND window, uint32_t id) = 0;

    // Runs until QuitMessageLoop; returns at once if it has already been asked to quit.
    virtual void RunMessageLoop() = 0;
    virtual void QuitMessageLoop() = 0;

    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;

    // Our own additions.
    // Puts the data on the system's clipboard, every format at once, in place of what it held.
    virtual void SetClipboard(const std::vector<DataFormat>& formats) = 0;
    // Modal: shows the menu and waits; returns the command of the item chosen, 0 for none.
    virtual uint32_t RunPopupMenu(const PopupMenuRequest& request) = 0;
    // Modal: runs the drag until it is dropped or cancelled.
    virtual DropEffect RunDrag(const DragRequest& request) = 0;
    // How far (the sum of the horizontal and vertical distances, in pixels) the pointer must
    // move with the button held before a press becomes a drag.
    virtual int32_t DragDistance() = 0;
};

// The widget set in use. The program installs one before it creates any component.
WidgetSet& CurrentWidgetSet();
void SetWidgetSet(WidgetSet* widgetSet);

}  // namespace ws
