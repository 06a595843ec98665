// Image tiles: the Qt side of platform/vcl/tiles.cpp (our own addition).
//
// The tiles flow in rows, left to right, over the control's colour: each its picture at its own
// size (at most ws::kTileSide on a side), scaled down only where the viewport is smaller, with
// its caption centred below. The chosen tile has a frame round it (red, white on a red colour,
// as the board's marker), and with the focus a dotted frame inside that. A click, the arrow keys
// (Up and Down to the nearest tile of the row above or below), Home, End, Page Up and Page Down
// choose a tile (onChoose); the widget scrolls to keep it in view. Ctrl+C copies the chosen tile
// (onCopy); a left press on a tile, once it has chosen the tile, goes to onPress and the moves
// while it is held to onMove, so that the component library sees the press become a drag. To a
// screen reader the widget is a list of its tiles, each named and described by the component,
// with its place on the screen, selectable, selected (the chosen one) and focused; its default
// action chooses it, its Copy action (localized コピー) copies it.
#pragma once
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

namespace qtws {

class TilesWidget : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Tile {
        QImage image;  // null: no picture
        QString caption;
        QString name;
        QString description;
    };

    TilesWidget();
    std::function<void(int index)> onChoose;  // the user chose another tile
    std::function<void(int index)> onCopy;    // tile index is to be copied
    std::function<bool(QMouseEvent*)> onPress;  // a left press on a tile, after the choice
    std::function<bool(QMouseEvent*)> onMove;   // a move while a press onPress took is held
    QColor color{Qt::white};
    QColor textColor{Qt::black};

    void SetTiles(const QList<Tile>& tiles);
    const QList<Tile>& Tiles() const { return tiles_; }
    int Count() const { return static_cast<int>(tiles_.size()); }
    // The chosen tile, -1 for none; SetCurrent as the component sets it (no onChoose).
    int Current() const { return current_; }
    void SetCurrent(int index);
    // The user's choice: as SetCurrent, then onChoose when the tile is another.
    void Choose(int index);
    // Copies a tile (onCopy), as Ctrl+C does the chosen one; the choice stays.
    void Copy(int index);
    // Where a tile is, in viewport coordinates (scrolled), and the size its picture is drawn at.
    QRect TileRect(int index) const;
    QSize DrawnSize(int index) const;
    // The tile under a viewport point, -1 for none.
    int TileAt(QPoint at) const;
    void Recolour();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Layout();
    void EnsureVisible(int index);
    // The tile nearest to a content point among those of another row than `from` in direction
    // `rows` (-1 up, 1 down); `from` itself when there is none.
    int NearestInRow(int from, int rows) const;
    void Announce();

    QList<Tile> tiles_;
    QList<QRect> rects_;   // content coordinates
    QList<QSize> drawn_;
    int current_ = -1;
    bool pressHeld_ = false;  // onPress took the press, and its button is held
};

// The accessible interfaces of image tiles (installed by AddTilesFamilies).
QAccessibleInterface* TilesAccessible(const QString& className, QObject* object);

}  // namespace qtws
