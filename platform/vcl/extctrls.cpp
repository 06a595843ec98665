/*
 * Keeps the state of panels and images and copies it into the peer state handed to the widget set.
 * Setters ignore an unchanged value and otherwise announce the change; an image also does so when
 * its picture reports one. In image-list mode a panel turns two messages that carry a point into
 * events about the image at that point.
 */
#include "platform/vcl/extctrls.h"

#include "platform/win/messages.h"

namespace vcl {

namespace {
ws::BevelKind ToPeer(TPanelBevel b) {
    switch (b) {
        case bvLowered: return ws::BevelKind::Lowered;
        case bvRaised: return ws::BevelKind::Raised;
        default: return ws::BevelKind::None;
    }
}
}  // namespace

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    SetDefaultColor(clBtnFace, false);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TPanelBevel Value) {
    if (Value == bevelOuter_) return;
    bevelOuter_ = Value;
    Changed();
}

void TPanel::SetBevelInner(TPanelBevel Value) {
    if (Value == bevelInner_) return;
    bevelInner_ = Value;
    Changed();
}

void TPanel::SetBevelWidth(int32_t Value) {
    if (Value == bevelWidth_) return;
    bevelWidth_ = Value;
    Changed();
}

void TPanel::SetImageList(bool Value) {
    if (Value == imageList_) return;
    imageList_ = Value;
    Changed();
}

TControl* TPanel::ImageAt(win::POINT At) const {
    TControl* control = ControlAtPos(At.x, At.y, true);
    // A control that is no image becomes nullptr here, so callers need only one test.
    return dynamic_cast<TImage*>(control);
}

// Looks the image up afresh from the stored point on each call, so no pointer to a deleted image
// is kept.
TControl* TPanel::ItemFocused() const { return itemFocused_ ? ImageAt(focusedAt_) : nullptr; }

void TPanel::WndProc(TMessage& Message) {
    if (imageList_ && !ComponentState().Contains(csDesigning)) {
        const win::POINT at{win::LoWordSigned(Message.LParam), win::HiWordSigned(Message.LParam)};
        if (Message.Msg == win::CN_ITEMFOCUS) {
            TControl* before = ItemFocused();
            itemFocused_ = Message.WParam != 0;
            focusedAt_ = at;
            // Images are compared, not points: moving from one point to another inside the same
            // image runs no event.
            if (ItemFocused() != before && OnItemFocus) OnItemFocus(this);
            return;
        }
        if (Message.Msg == win::WM_COPY) {
            if (TControl* item = ImageAt(at); item != nullptr && OnCopyItem) OnCopyItem(this, item);
            return;
        }
    }
    TWinControl::WndProc(Message);
}

void TImage::SetSelected(bool Value) {
    if (Value == selected_) return;
    selected_ = Value;
    Changed();
}

void TPanel::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::Panel;
    State.bevelOuter = ToPeer(bevelOuter_);
    State.bevelInner = ToPeer(bevelInner_);
    State.bevelWidth = bevelWidth_;
    State.imageList = imageList_;
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 105, 105);
    picture_->OnChange = [this] { PictureChanged(); };
}

// The callback captures this, so it is cut off before the members are destroyed.
TImage::~TImage() { picture_->OnChange = nullptr; }

void TImage::SetAutoSize(bool Value) {
    if (Value == autoSize_) return;
    autoSize_ = Value;
    PictureChanged();
}

void TImage::SetCenter(bool Value) {
    if (Value == center_) return;
    center_ = Value;
    Changed();
}

void TImage::PictureChanged() {
    // A picture without a size leaves the bounds alone, so clearing an image does not shrink it to
    // nothing. Changed still follows, since a new picture may have the same size as the old.
    if (autoSize_ && picture_->Width() > 0 && picture_->Height() > 0)
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    Changed();
}

void TImage::FillPeerState(ws::PeerState& State) const {
    TGraphicControl::FillPeerState(State);
    State.kind = ws::PeerKind::Image;
    auto icon = dynamic_cast<const TIcon*>(picture_->Graphic());
    State.icon = icon != nullptr ? icon->Handle() : 0;
    State.center = center_;
    State.selected = selected_;
}

}  // namespace vcl
