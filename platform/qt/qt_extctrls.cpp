// Panels and images: the Qt side of platform/vcl/extctrls.cpp.
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"

namespace qtws {

namespace {

using ws::PeerState;

// A panel: filled with its colour, with an outer and an inner bevel and a centred caption.
class PanelWidget : public ForwardsPresses<QWidget> {
public:
    QColor color;
    QColor textColor;
    QString caption;
    ws::BevelKind outer = ws::BevelKind::None;
    ws::BevelKind inner = ws::BevelKind::None;
    int bevelWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};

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


// An image: draws its icon with its transparency over whatever its parent painted, at the
// top-left corner or centred. Takes no presses: they pass on to the parent.
class ImageWidget : public QWidget {
public:
    ImageWidget();
    void SetImage(const QImage& image, bool center);
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    bool center_ = false;
};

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


// Filled with its colour, with bevels and a centred caption, all drawn by PanelWidget.
class PanelPeer final : public ContainerFamily<PanelWidget> {
public:
    using ContainerFamily::ContainerFamily;

protected:
    void ApplyOwn(Peer& peer, const Change& change) override {
        const PeerState& next = change.next;
        if (!change.Colours() && !change(&PeerState::text) && !change(&PeerState::bevelOuter) &&
            !change(&PeerState::bevelInner) && !change(&PeerState::bevelWidth)) {
            return;
        }
        auto* panel = static_cast<PanelWidget*>(peer.widget.data());
        panel->color = ToQColor(next.color);
        panel->textColor = ToQColor(next.font.color);
        panel->caption = DisplayText(next.text);
        panel->outer = next.bevelOuter;
        panel->inner = next.bevelInner;
        panel->bevelWidth = std::max(0, next.bevelWidth);
        panel->update();
    }
};

// An icon over the parent's colour; no window of its own.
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
        // An icon handle names one unchanging image for as long as it lives, and the icon table
        // never hands out a live number again, so the pixels are read only when the handle (or
        // the centring) changes, not on every colour or bounds update.
        if (change(&PeerState::icon) || change(&PeerState::center)) {
            static_cast<ImageWidget*>(peer.widget.data())
                ->SetImage(IconToQImage(change.next.icon), change.next.center);
        }
    }
};

}  // namespace

void AddExtCtrlsFamilies(Families& families, PeerTable& peers) {
    families.Add({ws::PeerKind::Panel}, std::make_unique<PanelPeer>(peers));
    families.Add({ws::PeerKind::Image}, std::make_unique<ImagePeer>(peers));
}

}  // namespace qtws
