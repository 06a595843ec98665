/*
 * Makes a panel of images work as a list for the keyboard and for screen readers, while listed_ is
 * set. Items() rebuilds the list from the child widgets at each use, so an index holds only until
 * the images change. Keys and accessible actions go through the same methods, which pass requests
 * out through callbacks as points on the board. Moving the frame repaints, announces it to screen
 * readers and reports it through ReportFocus. ItemsChanged compares names and selection with those
 * it last recorded, so it belongs after a change of the images.
 */
#include "platform/qt/qt_board.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "platform/qt/qt_access.h"
#include "platform/win/messages.h"

namespace qtws {

// Only repaints: onFocusItem hears of the change at the next ReportFocus, such as the one in
// ItemsChanged.
void BoardWidget::SetListed(bool listed) {
    listed_ = listed;
    update();
}

// An index counts shown, non-empty images among the direct children. isHidden() rather than
// !isVisible() keeps the items in the list while the window itself is not yet shown.
QList<ImageWidget*> BoardWidget::Items() const {
    QList<ImageWidget*> items;
    if (!listed_) return items;
    for (QObject* object : children()) {
        auto* image = dynamic_cast<ImageWidget*>(object);
        if (image && !image->isHidden() && !image->Image().isNull()) items.append(image);
    }
    // Children come in their stacking order, so they are sorted into reading order: positions (40,
    // 0), (0, 40), (0, 0) become (0, 0), (40, 0), (0, 40). An image even one pixel lower sorts
    // after the whole line above it.
    std::stable_sort(items.begin(), items.end(), [](const ImageWidget* a, const ImageWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return items;
}

int BoardWidget::FocusedItem() const {
    const int count = static_cast<int>(Items().size());
    // focus_ may point past the end once there are fewer items, so it is clamped when read: focus_
    // 9 with 4 items gives 3. The empty list is handled first because clamp needs a range that is
    // not reversed.
    return count == 0 ? -1 : std::clamp(focus_, 0, count - 1);
}

void BoardWidget::FocusItem(int index) {
    const int count = static_cast<int>(Items().size());
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    // Compared with the stored focus_, not the clamped one: with focus_ 9 and 4 items, a move to 3
    // still counts as a change.
    if (index == focus_) return;
    focus_ = index;
    update();
    // A screen reader's action can move the frame while the keyboard is elsewhere; then no focus
    // is announced.
    if (hasFocus()) AnnounceFocus();
    ReportFocus();
}

void BoardWidget::Pick(int index) {
    const QList<ImageWidget*> items = Items();
    if (index < 0 || index >= items.size() || !onPick) return;
    // An item's geometry is relative to its parent, so the point is in the board's own
    // coordinates.
    onPick(items[index]->geometry().center());
}

// Kept as UTF-8 bytes, which OpenAction turns into a QString; it serves as both the action's name
// and its localized name.
const char* const kOpenActionName = "アイコンの画像";

void BoardWidget::Open(int index) {
    const QList<ImageWidget*> items = Items();
    if (index < 0 || index >= items.size() || !onOpen) return;
    onOpen(items[index]->geometry().center());
}

QPoint BoardWidget::CentreOf(int index) const {
    const QList<ImageWidget*> items = Items();
    // (-1, -1) stands for no such item.
    return index >= 0 && index < items.size() ? items[index]->geometry().center() : QPoint(-1, -1);
}

void BoardWidget::ShowMenuOf(int index) {
    if (index < 0 || index >= Items().size() || !onContextMenu) return;
    // As a right-click presses before its menu, the keyboard's menu presses the item first.
    Pick(index);
    // The pick runs a callback that may change the images, so the index is checked again and the
    // centre read afresh.
    if (index < Items().size()) onContextMenu(CentreOf(index));
}

void BoardWidget::Copy(int index) {
    if (index < 0 || index >= Items().size() || !onCopyItem) return;
    onCopyItem(CentreOf(index));
}

// Tells onFocusItem where the framed item is, or that there is none, and stays silent when neither
// fact has changed. Only the position is compared: another image at the same place brings no new
// report.
void BoardWidget::ReportFocus() {
    const int focused = keyboardFocus_ && listed_ ? FocusedItem() : -1;
    const bool now = focused >= 0;
    const QPoint at = now ? CentreOf(focused) : QPoint();
    if (now == reportedFocus_ && at == reportedAt_) return;
    // Stored before the callback, so that a call back into here compares with the new state and
    // does not report it twice.
    reportedFocus_ = now;
    reportedAt_ = at;
    if (onFocusItem) onFocusItem(now, at);
}

void BoardWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key where the platform turns it into a context menu event; a right-click goes on
    // to the window, which has the press already.
    if (event->reason() == QContextMenuEvent::Keyboard && listed_ && FocusedItem() >= 0) {
        event->accept();
        ShowMenuOf(FocusedItem());
        return;
    }
    // An ignored event goes on to the parent widget; so does the Menu key when there is no item to
    // show a menu for.
    event->ignore();
}

void BoardWidget::AnnounceFocus() {
    const int focused = FocusedItem();
    if (focused < 0 || !QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    // The event names the board and a child index; the item's interface is then found through
    // BoardInterface::child.
    event.setChild(focused);
    QAccessible::updateAccessibility(&event);
}

void BoardWidget::ItemsChanged() {
    update();
    // Comes before the early return, since the focus callback is needed without a screen reader
    // too. When that return is taken, names_ and selected_ keep their last recorded values.
    ReportFocus();
    if (!listed_ || !QAccessible::isActive()) return;
    const QList<ImageWidget*> items = Items();
    int selected = -1;
    QList<QString> names;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->selected) selected = i;
        names.append(items[i]->accessibleName());
        // Names are compared position by position, and a change of count is sent as a reorder.
        // From A, B, C to A, D, child 1 is renamed and then the board is reordered.
        if (i < names_.size() && names_[i] != names[i]) {
            QAccessibleEvent renamed(this, QAccessible::NameChanged);
            renamed.setChild(i);
            QAccessible::updateAccessibility(&renamed);
        }
    }
    if (names.size() != names_.size()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    names_ = names;
    if (selected != selected_) {
        QAccessible::State changed;
        // Marks which state has changed, not its new value; the reader gets that from the item's
        // state().
        changed.selected = true;
        // Both ends of the move are told: from item 2 to item 5, each gets a state change and 5 a
        // SelectionAdd. From 2 to none, 2 gets the state change and a SelectionRemove. An old
        // index beyond the present items is skipped.
        for (int item : {selected_, selected}) {
            if (item < 0 || item >= items.size()) continue;
            QAccessibleStateChangeEvent state(this, changed);
            state.setChild(item);
            QAccessible::updateAccessibility(&state);
        }
        QAccessibleEvent selection(this, selected >= 0 ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        selection.setChild(selected >= 0 ? selected : selected_);
        if (selection.child() >= 0 && selection.child() < items.size()) QAccessible::updateAccessibility(&selection);
        selected_ = selected;
    }
}

void BoardWidget::keyPressEvent(QKeyEvent* event) {
    // Keys of the numeric pad carry KeypadModifier; without this they would count as modified and
    // go to the panel.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (listed_ && mods == Qt::AltModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // With no item the index is -1 and Open does nothing, but the key is still taken.
        Open(FocusedItem());
        event->accept();
        return;
    }
    // For platforms where these keys arrive as plain key presses and not as a context menu event.
    const bool menuKey = (event->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
                         (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
    if (listed_ && menuKey && FocusedItem() >= 0) {
        event->accept();
        ShowMenuOf(FocusedItem());
        return;
    }
    if (!listed_ || mods != Qt::NoModifier) {
        PanelWidget::keyPressEvent(event);
        return;
    }
    const QList<ImageWidget*> items = Items();
    const int count = static_cast<int>(items.size());
    const int at = FocusedItem();
    // The items of a row: those on the first item's line.
    int columns = 0;
    // With ten items in rows of four, columns is 4: from item 5, Up goes to 1 and Down to 9, while
    // Down from 6 stays, as there is no item 10. An empty board leaves 0, which the next line
    // raises to 1.
    for (const ImageWidget* item : items) columns += item->y() == items.front()->y();
    columns = std::max(1, columns);
    switch (event->key()) {
    // Left and Right run on across rows, and FocusItem clamps them at both ends.
    case Qt::Key_Left: FocusItem(at - 1); break;
    case Qt::Key_Right: FocusItem(at + 1); break;
    case Qt::Key_Up:
        if (at - columns >= 0) FocusItem(at - columns);
        break;
    case Qt::Key_Down:
        if (at >= 0 && at + columns < count) FocusItem(at + columns);
        break;
    case Qt::Key_Home: FocusItem(0); break;
    case Qt::Key_End: FocusItem(count - 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: Pick(at); break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // The callback may replace the images, so the items and index read above are not used
        // after it. With focus_ 7 and three items on the new page, the frame goes to 2; with none,
        // focus_ becomes 0.
        if (onKey) onKey(event->key() == Qt::Key_PageUp ? win::VK_PRIOR : win::VK_NEXT);
        // The new page's items: the frame stays in the same place where there is an item.
        focus_ = std::max(0, FocusedItem());
        update();
        // Announced even when the index is the same, because another image may now be there;
        // FocusItem would return early in that case.
        if (hasFocus()) AnnounceFocus();
        ReportFocus();
        break;
    // Returns before the accept below, so the panel's handling decides whether the key goes on to
    // the parent.
    default: PanelWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void BoardWidget::paintEvent(QPaintEvent* event) {
    // The images are child widgets painted over the board, so a frame drawn within an image's
    // bounds could be covered by it.
    PanelWidget::paintEvent(event);
    if (!listed_ || !hasFocus()) return;
    const QList<ImageWidget*> items = Items();
    const int at = FocusedItem();
    // One pixel outside the image: clear of the marker above it.
    if (at >= 0) DrawFocusFrame(this, items[at]->geometry().adjusted(-1, -1, 1, 1));
}

void BoardWidget::focusInEvent(QFocusEvent* event) {
    PanelWidget::focusInEvent(event);
    // Set before ReportFocus, which reports no item while it is false.
    keyboardFocus_ = true;
    ReportFocus();
    update();
    // After Qt's own announcement of the board: the framed item is where the focus ends.
    QTimer::singleShot(0, this, [this] {
        // The focus may have moved on before the timer fires. With the board as the timer's
        // context, the call is dropped if the board is destroyed first.
        if (hasFocus()) AnnounceFocus();
    });
}

void BoardWidget::focusOutEvent(QFocusEvent* event) {
    PanelWidget::focusOutEvent(event);
    // A menu over the board (its context menu, the menu bar) leaves the focus with it for what
    // the menu does.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::MenuBarFocusReason) {
        // Differs from hasFocus() while a menu is open: the drawn frame goes, but onFocusItem is
        // not told that the item lost the focus.
        keyboardFocus_ = false;
        ReportFocus();
    }
    update();
}

namespace {

// One icon of the board.
class BoardItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds an index and not a widget, so it describes whichever image is at that position now.
    // The QPointer turns null when the board is destroyed, which the methods check before using
    // it.
    BoardItemInterface(BoardWidget* board, int index) : board_(board), index_(index) {}

    bool isValid() const override { return board_ && index_ < board_->Items().size(); }
    // An item has no object of its own to offer, so events about it are sent for the board with a
    // child index.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return board_ ? board_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(board_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        ImageWidget* item = Item();
        return item && t == QAccessible::Name ? item->accessibleName() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        ImageWidget* item = Item();
        // Screen coordinates, as accessible rectangles must be; childAt compares them with a
        // screen point.
        return item ? QRect(item->mapToGlobal(QPoint(0, 0)), item->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        ImageWidget* item = Item();
        if (!item) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = item->selected;
        s.focusable = true;
        // The same condition under which paintEvent draws the frame around this item.
        s.focused = board_->hasFocus() && board_->FocusedItem() == index_;
        s.invisible = !item->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt finds the actions below through this cast; without it the item would offer none.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Press picks the icon as a click does; ShowMenu opens its context menu; Copy (our own name,
    // as Qt has no standard one) puts it on the clipboard; アイコンの画像, with the key Alt+Return,
    // opens the window of its images.
    QStringList actionNames() const override { return {pressAction(), showMenuAction(), CopyAction(), OpenAction()}; }
    QString localizedActionName(const QString& name) const override {
        if (name == CopyAction()) return QStringLiteral("コピー");
        return name == OpenAction() ? name : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == CopyAction() ? QStringLiteral("アイコンをクリップボードにコピー")
                                    : QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString& name) override {
        if (!board_) return;
        if (name == pressAction()) {
            // The frame moves first, so the keyboard goes on from the item acted upon. Copy leaves
            // the frame where it is.
            board_->FocusItem(index_);
            board_->Pick(index_);
        } else if (name == showMenuAction()) {
            board_->FocusItem(index_);
            board_->ShowMenuOf(index_);
        } else if (name == CopyAction()) {
            board_->Copy(index_);
        } else if (name == OpenAction()) {
            board_->FocusItem(index_);
            board_->Open(index_);
        }
    }
    static QString CopyAction() { return QStringLiteral("Copy"); }
    QStringList keyBindingsForAction(const QString& name) const override {
        // Must agree with the Alt+Return branch of keyPressEvent, which does the work.
        return name == OpenAction() ? QStringList{QStringLiteral("Alt+Return")} : QStringList{};
    }

    int Index() const { return index_; }
    const BoardWidget* Board() const { return board_; }

private:
    static QString OpenAction() { return QString::fromUtf8(kOpenActionName); }
    ImageWidget* Item() const {
        if (!board_) return nullptr;
        const QList<ImageWidget*> items = board_->Items();
        return index_ < items.size() ? items[index_] : nullptr;
    }
    QPointer<BoardWidget> board_;
    int index_;
};

// A listed board is a list of its items; any other panel a plain container of its shown controls.
class BoardInterface : public ShownChildrenAccessible {
public:
    explicit BoardInterface(BoardWidget* board) : ShownChildrenAccessible(board, QAccessible::Pane) {}
    ~BoardInterface() override {
        // The items were registered by child(), so Qt's registry holds them and they are released
        // by id, not with delete.
        for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override { return Board()->Listed() ? QAccessible::List : QAccessible::Pane; }
    QAccessible::State state() const override {
        QAccessible::State s = ShownChildrenAccessible::state();
        if (Board()->Listed()) {
            // Disabled only for presses: the list itself takes the keyboard.
            s.disabled = false;
            s.focusable = true;
            s.focused = Board()->hasFocus();
        }
        return s;
    }
    int childCount() const override {
        return Board()->Listed() ? static_cast<int>(Board()->Items().size()) : ShownChildrenAccessible::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        if (!Board()->Listed()) return ShownChildrenAccessible::child(index);
        // Checked before the cache, which keeps interfaces for positions that no longer have an
        // item. They are used again if the list grows back.
        if (index < 0 || index >= childCount()) return nullptr;
        auto it = items_.find(index);
        if (it == items_.end()) {
            // One interface is made per index at first request, so repeated calls give a reader
            // the same object. This happens in a const method, hence the mutable items_.
            it = items_.insert(index, QAccessible::registerAccessibleInterface(new BoardItemInterface(Board(), index)));
        }
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!Board()->Listed()) return ShownChildrenAccessible::indexOfChild(child);
        const auto* item = dynamic_cast<const BoardItemInterface*>(child);
        // An item of another board, or one whose position is now past the end, is not a child.
        return item && item->Board() == Board() && item->Index() < childCount() ? item->Index() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!Board()->Listed()) return ShownChildrenAccessible::childAt(x, y);
        // Where images overlap, the first in reading order wins.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* item = child(i);
            if (item && item->rect().contains(x, y)) return item;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // The keyboard focus sits on the board widget itself, so the framed item has to be named
        // here as the focused child.
        if (Board()->Listed() && Board()->hasFocus() && Board()->FocusedItem() >= 0) {
            return child(Board()->FocusedItem());
        }
        return ShownChildrenAccessible::focusChild();
    }

private:
    // The cast holds because the constructor takes nothing but a BoardWidget.
    BoardWidget* Board() const { return static_cast<BoardWidget*>(widget()); }
    mutable QHash<int, QAccessible::Id> items_;
};

}  // namespace

QAccessibleInterface* BoardAccessible(const QString& /*className*/, QObject* object) {
    // Any other object gives null, which lets Qt try its other factories. The class name is not
    // needed, as the cast also accepts subclasses.
    auto* board = qobject_cast<BoardWidget*>(object);
    return board ? new BoardInterface(board) : nullptr;
}

}  // namespace qtws
