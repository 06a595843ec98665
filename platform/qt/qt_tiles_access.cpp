// Image tiles to a screen reader: the list and its tiles, the accessible side of qt_tiles.cpp.
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include "platform/qt/qt_access.h"
#include "platform/qt/qt_tiles.h"

namespace qtws {

namespace {

// One tile.
class TileInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TileInterface(TilesWidget* tiles, int index) : tiles_(tiles), index_(index) {}

    // Tested at each call, as a screen reader may hold the interface after the widget is gone or
    // the list has shrunk: tile 4 is invalid while there are three tiles and valid again once
    // there are five.
    bool isValid() const override { return tiles_ && index_ < tiles_->Count(); }
    // A tile is not a QObject, so events name it by the list and a child index instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return tiles_ ? tiles_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(tiles_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return QString();
        const TilesWidget::Tile& tile = tiles_->Tiles()[index_];
        // A tile the component gave no name is read by its caption.
        if (t == QAccessible::Name) return tile.name.isEmpty() ? tile.caption : tile.name;
        if (t == QAccessible::Description) return tile.description;
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return QRect();
        const QRect r = tiles_->TileRect(index_);
        // TileRect is relative to the viewport, which lies inside the widget's frame, so the
        // viewport does the mapping.
        return QRect(tiles_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        // Selection follows the choice alone; `focused` below also needs the widget to have the
        // keyboard focus.
        s.selected = tiles_->Current() == index_;
        s.focusable = true;
        s.focused = tiles_->hasFocus() && tiles_->Current() == index_;
        s.invisible = !tiles_->isVisible();
        s.offscreen = !tiles_->TileRect(index_).intersects(tiles_->viewport()->rect());
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: with two base classes the action part has its own address, and a plain
        // `this` turned into void* would point at the wrong one.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Press chooses the tile as a click does; Copy (our own name, as the board's items have it)
    // puts it on the clipboard.
    QStringList actionNames() const override { return {pressAction(), CopyAction()}; }
    QString localizedActionName(const QString& name) const override {
        return name == CopyAction() ? QStringLiteral("コピー") : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == CopyAction() ? QStringLiteral("画像をクリップボードにコピー")
                                    : QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString& name) override {
        if (!tiles_) return;
        if (name == pressAction()) {
            // The same way a click takes, so the component hears of it through onChoose; Copy
            // leaves the choice alone.
            tiles_->Choose(index_);
        } else if (name == CopyAction()) {
            tiles_->Copy(index_);
        }
    }
    static QString CopyAction() { return QStringLiteral("Copy"); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Index() const { return index_; }
    const TilesWidget* Tiles() const { return tiles_; }

private:
    // Becomes null when the widget is destroyed, which the methods test before they use it.
    QPointer<TilesWidget> tiles_;
    int index_;
};

// The list of tiles. Its children are made when first asked for and kept by index; as each reads
// its tile from the widget at every call, a new set of tiles needs no new interfaces.
class TilesInterface : public QAccessibleWidget {
public:
    explicit TilesInterface(TilesWidget* tiles) : QAccessibleWidget(tiles, QAccessible::List) {}
    ~TilesInterface() override {
        // Registered interfaces stay in Qt's table until they are deleted by id, so the list
        // removes those it made.
        for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Tiles()->Count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // The table holds ids, not pointers, and is mutable because this const query fills it.
        // Asking twice for one index gives the same interface.
        auto it = items_.find(index);
        if (it == items_.end()) {
            it = items_.insert(index, QAccessible::registerAccessibleInterface(new TileInterface(Tiles(), index)));
        }
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* tile = dynamic_cast<const TileInterface*>(child);
        // Matched by widget and index; a tile past the end of a shortened list is no longer a
        // child.
        return tile && tile->Tiles() == Tiles() && tile->Index() < childCount() ? tile->Index() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* tile = child(i);
            // Both sides are in screen coordinates. A point between tiles gives no child.
            if (tile && tile->rect().contains(x, y)) return tile;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // The chosen tile stands for the focus, in line with the focus event the widget sends for
        // it.
        if (Tiles()->hasFocus() && Tiles()->Current() >= 0) return child(Tiles()->Current());
        return QAccessibleWidget::focusChild();
    }

private:
    // Holds because the constructor accepts nothing but a TilesWidget.
    TilesWidget* Tiles() const { return static_cast<TilesWidget*>(widget()); }
    mutable QHash<int, QAccessible::Id> items_;
};

}  // namespace

QAccessibleInterface* TilesAccessible(const QString& /*className*/, QObject* object) {
    auto* tiles = qobject_cast<TilesWidget*>(object);
    // Null for objects of other classes, which leaves them to Qt's other factories.
    return tiles ? new TilesInterface(tiles) : nullptr;
}

}  // namespace qtws
