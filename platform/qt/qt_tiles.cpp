// Image tiles: the Qt side of platform/vcl/tiles.cpp (their accessibility in qt_tiles_access.cpp).
#include "platform/qt/qt_tiles.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_access.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"
#include "platform/win/messages.h"

namespace qtws {

namespace {
constexpr int kMargin = 8;   // round the tiles
constexpr int kSpacing = 8;  // between tiles
constexpr int kPad = 4;      // inside a tile, round its picture and caption
constexpr int kGap = 4;      // between a picture and its caption
}  // namespace

TilesWidget::TilesWidget() {
    setFrameShape(QFrame::StyledPanel);
    // paintEvent fills the whole viewport with `color` itself.
    viewport()->setAutoFillBackground(false);
}

// Keeps the choice by index, not by tile: with 5 chosen and three new tiles it becomes 2, with
// none it becomes -1, and from -1 a filled list makes it 0. onChoose is not called for this. The
// reorder event follows Layout, so a screen reader that asks for positions gets the new ones.
void TilesWidget::SetTiles(const QList<Tile>& tiles) {
    tiles_ = tiles;
    current_ = std::clamp(current_, tiles_.isEmpty() ? -1 : 0, static_cast<int>(tiles_.size()) - 1);
    Layout();
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

// Out-of-range indexes are clamped, so -1 chooses tile 0 while there are tiles. The tile is
// scrolled into view before it is announced, so its place on the screen is already the final one.
void TilesWidget::SetCurrent(int index) {
    index = tiles_.isEmpty() ? -1 : std::clamp(index, 0, static_cast<int>(tiles_.size()) - 1);
    if (index == current_) return;
    current_ = index;
    EnsureVisible(current_);
    viewport()->update();
    Announce();
}

void TilesWidget::Choose(int index) {
    // Compared with the index SetCurrent settled on, not the one asked for: Choose(9) with the
    // last of three tiles chosen ends at 2 again and calls nothing.
    const int before = current_;
    SetCurrent(index);
    if (current_ != before && current_ >= 0 && onChoose) onChoose(current_);
}

void TilesWidget::Copy(int index) {
    if (index >= 0 && index < tiles_.size() && onCopy) onCopy(index);
}

void TilesWidget::Recolour() { viewport()->update(); }

QRect TilesWidget::TileRect(int index) const {
    if (index < 0 || index >= rects_.size()) return QRect();
    // From content to viewport coordinates: a tile at y 200 with the bar at 150 is at y 50.
    return rects_[index].translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

QSize TilesWidget::DrawnSize(int index) const {
    return index >= 0 && index < drawn_.size() ? drawn_[index] : QSize();
}

int TilesWidget::TileAt(QPoint at) const {
    for (int i = 0; i < rects_.size(); ++i) {
        if (TileRect(i).contains(at)) return i;
    }
    return -1;
}

// Flows the tiles into rows and sets the scroll ranges. rects_ and drawn_ get one entry per tile
// in the order of tiles_, so one index serves all three lists. It depends on the font, the
// captions, the pictures and the viewport's size, and has to run again when one of them changes.
void TilesWidget::Layout() {
    const QFontMetrics metrics(font());
    const int width = viewport()->width();
    const int height = viewport()->height();
    // Room for a picture: the viewport less the margins, a tile's padding and, below, its caption.
    const int roomWidth = std::max(1, width - 2 * kMargin - 2 * kPad);
    rects_.clear();
    drawn_.clear();
    int x = kMargin, y = kMargin, rowHeight = 0, contentWidth = 0;
    for (const Tile& tile : tiles_) {
        // An empty caption splits into one empty line, so a tile without a caption still keeps one
        // line's height.
        const QStringList lines = tile.caption.split(u'\n');
        int captionWidth = 0;
        for (const QString& line : lines) captionWidth = std::max(captionWidth, metrics.horizontalAdvance(line));
        const int captionHeight = static_cast<int>(lines.size()) * metrics.lineSpacing();
        QSize drawn;
        if (!tile.image.isNull()) {
            const int roomHeight = std::max(1, height - 2 * kMargin - 2 * kPad - kGap - captionHeight);
            const double w = tile.image.width(), h = tile.image.height();
            // The scale starts at 1 at most, so small pictures are not enlarged. A 400 by 200
            // picture with room for 300 by 100 is held to the smaller of 0.75 and 0.5, and is
            // drawn at 200 by 100 if kTileSide is at least 200. Rounding down keeps it within the
            // room, and the minimum of 1 keeps a very thin picture from vanishing.
            double scale = std::min(1.0, static_cast<double>(ws::kTileSide) / std::max(w, h));
            scale = std::min({scale, roomWidth / w, roomHeight / h});
            drawn = QSize(std::max(1, static_cast<int>(std::floor(w * scale))),
                          std::max(1, static_cast<int>(std::floor(h * scale))));
        }
        const int tileWidth = std::max(drawn.width(), captionWidth) + 2 * kPad;
        const int tileHeight = drawn.height() + (drawn.isEmpty() ? 0 : kGap) + captionHeight + 2 * kPad;
        // The first tile of a row stays there however wide it is; the horizontal bar then reaches
        // the rest. In a width of 300, tiles 100 wide start at 8 and 116; a third at 224 would end
        // at 324, past 292, and opens a new row.
        if (x > kMargin && x + tileWidth > width - kMargin) {
            x = kMargin;
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        rects_.append(QRect(x, y, tileWidth, tileHeight));
        drawn_.append(drawn);
        x += tileWidth + kSpacing;
        rowHeight = std::max(rowHeight, tileHeight);
        // x is already past the spacing, which is taken back before the right margin is added: one
        // tile of 100 gives 116 - 8 + 8 = 116, its width and both margins.
        contentWidth = std::max(contentWidth, x - kSpacing + kMargin);
    }
    const int contentHeight = tiles_.isEmpty() ? 0 : y + rowHeight + kMargin;
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - height));
    verticalScrollBar()->setPageStep(std::max(1, height));
    verticalScrollBar()->setSingleStep(std::max(1, metrics.lineSpacing()));
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - width));
    horizontalScrollBar()->setPageStep(std::max(1, width));
    // Only after the ranges are set, as a scroll bar clamps its value to its range.
    EnsureVisible(current_);
    viewport()->update();
}

// Scrolls as little as shows the tile with its margin, and not at all if it is in view already.
void TilesWidget::EnsureVisible(int index) {
    if (index < 0 || index >= rects_.size()) return;
    const QRect r = rects_[index];
    QScrollBar* v = verticalScrollBar();
    if (r.top() - kMargin < v->value()) {
        v->setValue(r.top() - kMargin);
    } else if (r.bottom() + kMargin > v->value() + viewport()->height()) {
        // The smaller value wins, so a tile taller than the viewport shows its top. In a viewport
        // 300 high scrolled to 0, a tile from 400 to 499 gives min(392, 207) = 207; one from 400
        // to 799 gives min(392, 507) = 392.
        v->setValue(std::min(r.top() - kMargin, r.bottom() + kMargin - viewport()->height()));
    }
    QScrollBar* h = horizontalScrollBar();
    if (r.left() - kMargin < h->value()) {
        h->setValue(r.left() - kMargin);
    } else if (r.right() + kMargin > h->value() + viewport()->width()) {
        h->setValue(std::min(r.left() - kMargin, r.right() + kMargin - viewport()->width()));
    }
}

// Tiles of one row share their top, since Layout places them at the same y, so a differing top
// marks another row. `rows` is also the step through the indexes and has to be -1 or 1.
int TilesWidget::NearestInRow(int from, int rows) const {
    if (from < 0 || from >= rects_.size()) return from;
    const QRect at = rects_[from];
    // The next row's top in that direction, then the tile on it nearest in x.
    int rowTop = -1;
    for (int i = from + rows; i >= 0 && i < rects_.size(); i += rows) {
        if (rects_[i].top() != at.top()) {
            rowTop = rects_[i].top();
            break;
        }
    }
    if (rowTop < 0) return from;
    // `best == from` means none found yet, which works because `from` is not on the row searched.
    // At equal distances the tile further left stays.
    int best = from, bestDistance = 0;
    for (int i = 0; i < rects_.size(); ++i) {
        if (rects_[i].top() != rowTop) continue;
        const int distance = std::abs(rects_[i].center().x() - at.center().x());
        if (best == from || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void TilesWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), color);
    const QFontMetrics metrics(font());
    painter.setFont(font());
    // The chosen tile's frame stands out as the board's marker does.
    const QColor frame = color == QColor(Qt::red) ? QColor(Qt::white) : QColor(Qt::red);
    for (int i = 0; i < tiles_.size(); ++i) {
        const QRect r = TileRect(i);
        // Tiles scrolled out of view are skipped before any picture is scaled.
        if (!r.intersects(viewport()->rect())) continue;
        const QSize drawn = drawn_[i];
        int y = r.top() + kPad;
        if (!drawn.isEmpty()) {
            const QRect target(r.left() + (r.width() - drawn.width()) / 2, y, drawn.width(), drawn.height());
            if (drawn == tiles_[i].image.size()) {
                painter.drawImage(target.topLeft(), tiles_[i].image);
            } else {
                // The drawn size already has the picture's proportions, up to rounding, so the
                // scaled image has to fill it exactly.
                painter.drawImage(target, tiles_[i].image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
            y += drawn.height() + kGap;
        }
        painter.setPen(textColor);
        // Split and spaced as in Layout, which reserved the height for these lines.
        for (const QString& line : tiles_[i].caption.split(u'\n')) {
            painter.drawText(QRect(r.left(), y, r.width(), metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, line);
            y += metrics.lineSpacing();
        }
        if (i == current_) {
            painter.setPen(QPen(frame, 2));
            painter.setBrush(Qt::NoBrush);
            // Drawn one pixel inside, so that the two-pixel pen stays within the tile's rectangle.
            painter.drawRect(r.adjusted(1, 1, -1, -1));
        }
    }
    // The focus frame is drawn on the same viewport, and Qt allows one active painter on a widget
    // at a time.
    painter.end();
    if (hasFocus() && current_ >= 0) DrawFocusFrame(viewport(), TileRect(current_).adjusted(3, 3, -3, -3));
}

void TilesWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Layout();
}

// TileRect reads the scroll bars at each call, so a repaint is enough to show the new position.
void TilesWidget::scrollContentsBy(int, int) { viewport()->update(); }

void TilesWidget::keyPressEvent(QKeyEvent* event) {
    // Before the modifier test below, which passes keys with Ctrl on to the base class.
    if (event->matches(QKeySequence::Copy)) {
        Copy(current_);
        event->accept();
        return;
    }
    // Qt marks keys of the numeric pad with a modifier of their own; without it they count as
    // plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier || tiles_.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int at = std::max(0, current_);
    const int last = static_cast<int>(tiles_.size()) - 1;
    // A page: the tile nearest the point a viewport's height away.
    auto page = [&](int direction) {
        int to = at;
        const int targetY = rects_[at].center().y() + direction * viewport()->height();
        // Goes row by row while the centres stay within the target. With centres at 50, 150, 250
        // and 350 and a viewport of 250, a page down from 50 aims at 300 and ends on the row at
        // 250. Where even the next row is too far, the return below still moves by that one row.
        for (int step = NearestInRow(to, direction); step != to; step = NearestInRow(to, direction)) {
            if ((direction > 0 && rects_[step].center().y() > targetY) || (direction < 0 && rects_[step].center().y() < targetY)) {
                break;
            }
            to = step;
        }
        return to == at ? NearestInRow(at, direction) : to;
    };
    switch (event->key()) {
    case Qt::Key_Left: Choose(std::max(0, at - 1)); break;
    case Qt::Key_Right: Choose(std::min(last, at + 1)); break;
    case Qt::Key_Up: Choose(NearestInRow(at, -1)); break;
    case Qt::Key_Down: Choose(NearestInRow(at, 1)); break;
    case Qt::Key_Home: Choose(0); break;
    case Qt::Key_End: Choose(last); break;
    case Qt::Key_PageUp: Choose(page(-1)); break;
    case Qt::Key_PageDown: Choose(page(1)); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void TilesWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int tile = TileAt(event->position().toPoint());
    // A new press starts without a hold, even if the last release did not arrive here.
    pressHeld_ = false;
    if (tile >= 0) {
        // A press on the tile already chosen calls no onChoose but still goes to onPress, so that
        // tile can be dragged too.
        Choose(tile);
        pressHeld_ = onPress && onPress(event);
    }
    event->accept();
}

void TilesWidget::mouseMoveEvent(QMouseEvent* event) {
    // A drag may start here and run until its drop; nothing of the widget is touched after it.
    if (pressHeld_ && onMove && onMove(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TilesWidget::mouseReleaseEvent(QMouseEvent* event) {
    pressHeld_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TilesWidget::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    // After Qt's own announcement of the list: the chosen tile is where the focus ends.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) Announce();
    });
}

void TilesWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Reports the chosen tile as selected and, with the focus on the widget, as focused. The child
// number in each event is the tile's index, the same one TilesInterface::child takes.
void TilesWidget::Announce() {
    if (current_ < 0 || !QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent state(this, changed);
    state.setChild(current_);
    QAccessible::updateAccessibility(&state);
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(current_);
    QAccessible::updateAccessibility(&selection);
    if (!hasFocus()) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current_);
    QAccessible::updateAccessibility(&focus);
}

namespace {

using ws::PeerState;

// Ties a TilesWidget to its component: the user's actions go out as messages to the peer's id, and
// changes of the component's state come in through ApplyOwn and Place.
class TilesPeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* tiles = new TilesWidget();
        tiles->setParent(parent);
        // The callbacks keep the id rather than the Peer reference, so they do not depend on where
        // the Peer lives.
        const ws::PeerId id = peer.id;
        tiles->onChoose = [this, id](int index) {
            peers_.Send(id, win::CN_TILECHOSEN, static_cast<win::WPARAM>(index), 0);
        };
        tiles->onCopy = [this, id](int index) { peers_.Send(id, win::WM_COPY, static_cast<win::WPARAM>(index), 0); };
        tiles->onPress = PressesTo(peers_, id);
        tiles->onMove = MovesTo(peers_, id);
        return tiles;
    }
    // The control's size follows from its parent's, so it is worked out again from the unchanged
    // state.
    void ParentResized(Peer& peer) override { Fill(peer, peer.state); }

protected:
    void Place(Peer& peer, const Change& change) override {
        if (change.Bounds()) Fill(peer, change.next);
    }
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* tiles = static_cast<TilesWidget*>(peer.widget.data());
        const PeerState& next = change.next;
        if (change.Colours()) {
            tiles->color = ToQColor(next.color);
            tiles->textColor = ToQColor(next.font.color);
            tiles->Recolour();
        }
        // A new font changes the captions' sizes, and SetTiles is what runs Layout again.
        if (change(&PeerState::tiles) || change.Font()) {
            // Built apart from the widget's own list, from which pictures are still taken until
            // SetTiles replaces it.
            QList<TilesWidget::Tile> list;
            list.reserve(static_cast<qsizetype>(next.tiles.size()));
            for (size_t i = 0; i < next.tiles.size(); ++i) {
                const ws::TileDesc& desc = next.tiles[i];
                TilesWidget::Tile tile;
                // An icon handle names one unchanging image while it lives: the pixels of a tile
                // whose handle stayed are taken over, not read again.
                const bool same = !change.initial && i < change.old.tiles.size() && change.old.tiles[i].icon == desc.icon &&
                                  static_cast<qsizetype>(i) < tiles->Tiles().size();
                tile.image = same ? tiles->Tiles()[static_cast<qsizetype>(i)].image : IconToQImage(desc.icon);
                tile.caption = QString::fromStdString(desc.caption);
                tile.name = QString::fromStdString(desc.name);
                tile.description = QString::fromStdString(desc.description);
                list.append(tile);
            }
            tiles->SetTiles(list);
        }
        // After SetTiles, because SetCurrent clamps to the tiles present: index 4 of a new list of
        // five would be cut to 1 against an old list of two. A change of tiles alone also comes
        // here, since SetTiles may have moved the choice.
        if (change(&PeerState::itemIndex) || change(&PeerState::tiles)) tiles->SetCurrent(next.itemIndex);
    }

private:
    // From the control's left and top to its parent's right and bottom edges, less its left margin.
    static void Fill(Peer& peer, const PeerState& s) {
        QWidget* w = peer.widget;
        QWidget* parent = w ? w->parentWidget() : nullptr;
        if (!w) return;
        // Without a parent of some size there is nothing to fill, and the state's own bounds are
        // used.
        if (!parent || parent->width() <= 0 || parent->height() <= 0) {
            w->setGeometry(s.left, s.top, std::max(0, s.width), std::max(0, s.height));
            return;
        }
        // The left margin is repeated at the right and at the bottom: at left 10, top 30 in a
        // parent of 400 by 300 the control is 380 by 260. A negative left counts as no margin.
        const int margin = std::max(0, s.left);
        w->setGeometry(s.left, s.top, std::max(0, parent->width() - s.left - margin),
                       std::max(0, parent->height() - s.top - margin));
    }
};

}  // namespace

void AddTilesFamilies(Families& families, PeerTable& peers) {
    InstallFactory(TilesAccessible);
    families.Add({ws::PeerKind::ImageTiles}, std::make_unique<TilesPeer>(peers));
}

}  // namespace qtws
