// The board: a panel whose images are a list for the keyboard and for screen readers (our own
// addition). Every panel is drawn by a BoardWidget; only one whose component asks for an image
// list (PeerState::imageList) is listed and answers keys.
//
// The items are the panel's images that show an icon, in reading order (row by row, left to
// right). With the focus (from Tab only: a click leaves the focus where it was) the board shows
// a dotted frame round one item; the arrow keys, Home and End move it, Space and Enter press the
// item as the mouse would (onPick, with the point at the item's centre), and Page Up and Page
// Down go to the panel's window (onKey) for the program to turn the page, and Alt+Enter opens
// the item as a double click at its centre would (onOpen). To a screen reader the
// board is a list of those items, each named by its image, with its place on the screen, and
// selectable, selected (its image is marked as chosen) and focused; its default action presses it.
//
// Our own additions for copying and the context menu: the board tells the panel's window which
// item has the focus (onFocusItem, while the board has the keyboard focus: a menu or the menu
// bar opened over it does not take it away); the Menu key and Shift+F10 ask for the context
// menu of the focused item (pressing it first, then onContextMenu at its centre); and an item's
// actions for a screen reader are Press, ShowMenu (the context menu), Copy (onCopyItem) and
// kOpenActionName with the key Alt+Return, which opens it as Alt+Enter does.
#pragma once
#include <QAccessible>
#include <QList>
#include <QPoint>
#include <functional>

#include "platform/qt/qt_extctrls.h"
#include "platform/win/types.h"

namespace qtws {

class BoardWidget : public PanelWidget {
    Q_OBJECT

public:
    std::function<void(win::WPARAM key)> onKey;  // a key for the program (VK_PRIOR, VK_NEXT)
    std::function<void(QPoint at)> onPick;       // a press at a point of the board
    std::function<void(QPoint at)> onOpen;       // a double click at a point of the board
    std::function<void(bool focused, QPoint at)> onFocusItem;  // at the focused item's centre
    std::function<void(QPoint at)> onContextMenu;              // at an item's centre
    std::function<void(QPoint at)> onCopyItem;                 // at an item's centre

    void SetListed(bool listed);
    bool Listed() const { return listed_; }
    QList<ImageWidget*> Items() const;
    // The item with the focus frame (kept within the items there are), -1 while there is none.
    int FocusedItem() const;
    void FocusItem(int index);
    // Presses the item as a click at its centre would.
    void Pick(int index);
    // Opens the item as a double click at its centre would.
    void Open(int index);
    // Asks for the context menu of the item (after pressing it, as a right-click does), or a copy.
    void ShowMenuOf(int index);
    void Copy(int index);
    // An image changed its icon, name, place or mark: the focus stays within the items, and a
    // screen reader hears of a new name or mark.
    void ItemsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AnnounceFocus();
    // Tells onFocusItem of the focused item when it or the focus changed since it was last told.
    void ReportFocus();
    QPoint CentreOf(int index) const;
    bool keyboardFocus_ = false;  // the board has the focus, a menu opened over it aside
    bool reportedFocus_ = false;
    QPoint reportedAt_;
    bool listed_ = false;
    int focus_ = 0;
    int selected_ = -1;           // the item last announced as selected
    QList<QString> names_;        // the names last announced
};

// What a screen reader calls an item's second action: the window of the icon's images.
extern const char* const kOpenActionName;

// The accessible interfaces of boards (installed by AddExtCtrlsFamilies).
QAccessibleInterface* BoardAccessible(const QString& className, QObject* object);

}  // namespace qtws
