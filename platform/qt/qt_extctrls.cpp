// Panels and images: the Qt side of platform/vcl/extctrls.cpp.
#include <algorithm>

#include "platform/qt/peer_widgets.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_peer.h"

namespace qtws {

namespace {

using ws::PeerState;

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
