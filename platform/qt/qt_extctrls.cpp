// Panels and images: the Qt side of platform/vcl/extctrls.cpp.
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/qt/qt_board.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_extctrls.h"
#include "platform/qt/qt_access.h"
#include "platform/qt/qt_peer.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace qtws {

using ws::PeerState;

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color);
    const QColor highlight = ToQColor(0x80000014);  // button highlight
    const QColor shadow = ToQColor(0x80000010);     // button shadow
    QRect r = rect();
    auto drawBevel = [&](ws::BevelKind kind) {
        if (kind == ws::BevelKind::None) return;
        const QColor topLeft = kind == ws::BevelKind::Raised ? highlight : shadow;
        const QColor bottomRight = kind == ws::BevelKind::Raised ? shadow : highlight;
        for (int i = 0; i < bevelWidth && r.width() > 1 && r.height() > 1; ++i) {
            painter.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
            painter.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
            painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
            painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
            r.adjust(1, 1, -1, -1);
        }
    };
    drawBevel(outer);
    drawBevel(inner);
    if (!caption.isEmpty()) {
        painter.setPen(textColor);
        painter.setFont(font());
        painter.drawText(r, Qt::AlignCenter, caption);
    }
}


ImageWidget::ImageWidget() { setAttribute(Qt::WA_NoSystemBackground); }

void ImageWidget::SetImage(const QImage& image, bool center) {
    if (center == center_ && image == image_) return;
    image_ = image;
    center_ = center;
    update();
}


void ImageWidget::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    QPoint at(0, 0);
    if (center_) at = QPoint((width() - image_.width()) / 2, (height() - image_.height()) / 2);
    painter.drawImage(at, image_);
}


namespace {

// Filled with its colour, with bevels and a centred caption, all drawn by PanelWidget; a panel
// that shows its images as a list is the board (qt_board.cpp).
class PanelPeer final : public ContainerFamily<BoardWidget> {
public:
    using ContainerFamily::ContainerFamily;
    QWidget* Create(Peer& peer, QWidget* parent) override {
        auto* board = static_cast<BoardWidget*>(ContainerFamily::Create(peer, parent));
        const ws::PeerId id = peer.id;
        board->onKey = [this, id](win::WPARAM key) { peers_.Send(id, win::WM_KEYDOWN, key, 0); };
        board->onPick = [this, id](QPoint at) { PressAt(id, at, win::WM_LBUTTONDOWN); };
        board->onOpen = [this, id](QPoint at) { PressAt(id, at, win::WM_LBUTTONDBLCLK); };
        board->onFocusItem = [this, id](bool focused, QPoint at) {
            peers_.Send(id, win::CN_ITEMFOCUS, focused ? 1 : 0, focused ? win::MakeLParam(at.x(), at.y()) : 0);
        };
        board->onContextMenu = [this, id](QPoint at) {
            peers_.Send(id, win::CN_CONTEXTMENU, 0, win::MakeLParam(at.x(), at.y()));
        };
        board->onCopyItem = [this, id](QPoint at) { peers_.Send(id, win::WM_COPY, 0, win::MakeLParam(at.x(), at.y())); };
        return board;
    }

protected:
    // The board takes the focus from Tab; other panels have no tab stop.
    bool TakesFocus() const override { return true; }
    bool TakesClickFocus() const override { return false; }
    bool QtEnabled(const PeerState& state) const override { return state.enabled || state.imageList; }
    void ApplyOwn(Peer& peer, const Change& change) override;

private:
    // A press (or a double click's second press) at a point of the panel, as the mouse gives
    // it: to the nearest enabled window below the point (the panel itself when it is enabled).
    void PressAt(ws::PeerId id, QPoint at, win::UINT msg) const;
};

void PanelPeer::ApplyOwn(Peer& peer, const Change& change) {
    const PeerState& next = change.next;
    auto* board = static_cast<BoardWidget*>(peer.widget.data());
    if (change(&PeerState::imageList)) board->SetListed(next.imageList);
    if (!change.Colours() && !change(&PeerState::text) && !change(&PeerState::bevelOuter) &&
        !change(&PeerState::bevelInner) && !change(&PeerState::bevelWidth)) {
        return;
    }
    board->color = ToQColor(next.color);
    board->textColor = ToQColor(next.font.color);
    board->caption = DisplayText(next.text);
    board->outer = next.bevelOuter;
    board->inner = next.bevelInner;
    board->bevelWidth = std::max(0, next.bevelWidth);
    board->update();
}

void PanelPeer::PressAt(ws::PeerId id, QPoint at, win::UINT msg) const {
    Peer* p = peers_.Find(id);
    QWidget* from = p ? p->widget.data() : nullptr;
    while (p && from) {
        QWidget* target = p->container ? p->container.data() : p->widget.data();
        if (p->state.enabled && p->state.window != 0 && target && (target == from || target->isAncestorOf(from))) {
            const QPoint point = from->mapTo(target, at);
            win::SendMessageA(p->state.window, msg, win::MK_LBUTTON,
                              win::MakeLParam(point.x(), point.y()));
            return;
        }
        p = p->state.parent ? peers_.Find(p->state.parent) : nullptr;
    }
}

// An icon over the parent's colour; no window of its own. In a board it is one of the list's
// items, named by the component.
class ImagePeer final : public ControlFamily {
public:
    using ControlFamily::ControlFamily;
    QWidget* Create(Peer& /*peer*/, QWidget* parent) override {
        auto* image = new ImageWidget();
        image->setParent(parent);
        return image;
    }

protected:
    bool OwnsPresses() const override { return false; }
    bool TakesFocus() const override { return false; }
    void ApplyOwn(Peer& peer, const Change& change) override {
        auto* image = static_cast<ImageWidget*>(peer.widget.data());
        // An icon handle names one unchanging image for as long as it lives, and the icon table
        // never hands out a live number again, so the pixels are read only when the handle (or
        // the centring) changes, not on every colour or bounds update.
        if (change(&PeerState::icon) || change(&PeerState::center)) {
            image->SetImage(IconToQImage(change.next.icon), change.next.center);
        }
        image->selected = change.next.selected;
        if (change(&PeerState::icon) || change(&PeerState::selected) || change(&PeerState::accessibleName) ||
            change.Bounds()) {
            if (auto* board = dynamic_cast<BoardWidget*>(image->parentWidget())) board->ItemsChanged();
        }
    }
};

}  // namespace

void AddExtCtrlsFamilies(Families& families, PeerTable& peers) {
    InstallFactory(BoardAccessible);
    families.Add({ws::PeerKind::Panel}, std::make_unique<PanelPeer>(peers));
    families.Add({ws::PeerKind::Image}, std::make_unique<ImagePeer>(peers));
}

}  // namespace qtws
