/*
 * Two controls keep their properties here and copy them into a ws::PeerState when FillPeerState is
 * called. Setters ignore an equal value and otherwise store it and call Changed(). The up-down
 * control also changes its own position, when WndProc receives CN_UPDOWN, and then raises OnClick.
 */
#include "platform/vcl/comctrls.h"

#include <algorithm>

#include "platform/rtl/rtl.h"
#include "platform/win/messages.h"

namespace vcl {

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
    SetDefaultColor(clBtnFace, false);
    SetBounds(0, 0, 15, 25);
}

void TUpDown::SetMin(int32_t Value) {
    int16_t v = rtl::RangeChecked<int16_t>(Value);
    if (v == min_) return;
    // The position is not moved when a limit changes; WndProc clamps it at the next step.
    min_ = v;
    Changed();
}

void TUpDown::SetMax(int32_t Value) {
    int16_t v = rtl::RangeChecked<int16_t>(Value);
    if (v == max_) return;
    max_ = v;
    Changed();
}

void TUpDown::SetPosition(int32_t Value) {
    int16_t v = rtl::RangeChecked<int16_t>(Value);
    if (v == position_) return;
    position_ = v;
    Changed();
}

void TUpDown::SetOrientation(TUDOrientation Value) {
    if (Value == orientation_) return;
    orientation_ = Value;
    Changed();
}

void TUpDown::WndProc(TMessage& Message) {
    if (Message.Msg != win::CN_UPDOWN) {
        TWinControl::WndProc(Message);
        return;
    }
    if (!Enabled() || !Visible() || min_ > max_) return;
    // Step from the position as the arrows show it: within the range.
    int32_t shown = position_ < min_ ? min_ : position_ > max_ ? max_ : position_;
    // LParam carries the number of steps if it lies in 1 to 65535; anything else counts as one.
    const int32_t steps = Message.LParam > 0 && Message.LParam <= 0xFFFF ? static_cast<int32_t>(Message.LParam) : 1;
    // With range 0 to 10 and a stored position of 50, shown is 10 and a step down gives 9. The sum
    // is formed in 32 bits and clamped to the limits, so the later cast to int16_t loses nothing.
    int32_t next = Message.WParam != 0 ? std::min<int32_t>(shown + steps, max_) : std::max<int32_t>(shown - steps, min_);
    // At the end of the range nothing moves, so neither Changed nor OnClick follows.
    if (next == position_) return;
    TUDBtnType button = next > position_ ? btNext : btPrev;
    position_ = static_cast<int16_t>(next);
    Changed();
    // The click comes after the store, so a handler that reads the position gets the new one.
    Click(button);
}

void TUpDown::Click(TUDBtnType Button) {
    if (OnClick) OnClick(this, Button);
}

void TUpDown::FillPeerState(ws::PeerState& State) const {
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::UpDown;
    State.horizontal = orientation_ == udHorizontal;
    State.min = min_;
    State.max = max_;
    State.position = position_;
    // Matches WndProc, which stops at the limits.
    State.wrap = false;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetDefaultColor(clBtnFace, false);
    // The platform's own font: an own font (not the parent's) with no name and no height.
    Font()->SetName("");
    Font()->SetHeight(0);
    SetBounds(0, 0, 0, 19);
    SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool Value) {
    if (Value == simplePanel_) return;
    simplePanel_ = Value;
    Changed();
}

void TStatusBar::SetSimpleText(const std::string& Value) {
    if (Value == simpleText_) return;
    simpleText_ = Value;
    Changed();
}

void TStatusBar::SetSizeGrip(bool Value) {
    if (Value == sizeGrip_) return;
    sizeGrip_ = Value;
    Changed();
}

void TStatusBar::FillPeerState(ws::PeerState& State) const {
    // The base fills the state first, so the kind and text set below replace whatever it wrote
    // there.
    TWinControl::FillPeerState(State);
    State.kind = ws::PeerKind::StatusBar;
    State.text = simpleText_;
    State.sizeGrip = sizeGrip_;
}

}  // namespace vcl
