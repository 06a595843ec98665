// Common controls: the up-down selector and the status bar.
#pragma once
#include <cstdint>

#include "platform/vcl/controls.h"

namespace vcl {

enum class TUDBtnType { btNext, btPrev };
using enum TUDBtnType;
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
enum class TUDOrientation { udHorizontal, udVertical };
using enum TUDOrientation;

// A pair of arrows stepping a signed 16-bit position between Min and Max, without wrapping
// round. The window system reports a press with CN_UPDOWN (WParam 1 up, 0 down); the position
// moves by one within the range and OnClick runs only when the press changed it. Min, Max and
// Position are 16-bit values: storing a number outside -32768..32767 raises ERangeError.
// Changing Min or Max leaves the position as it is. A key on the focused control (our own
// addition: the arrows, Page Up and Page Down, Home and End) comes as the same CN_UPDOWN with a
// number of steps in LParam, and moves as that many presses would, with one OnClick.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    int16_t Min() const { return min_; }
    int16_t Max() const { return max_; }
    int16_t Position() const { return position_; }
    void SetMin(int32_t Value);
    void SetMax(int32_t Value);
    void SetPosition(int32_t Value);
    TUDOrientation Orientation() const { return orientation_; }
    void SetOrientation(TUDOrientation Value);
    bool Wrap() const { return false; }

    TUDClickEvent OnClick;
    void WndProc(TMessage& Message) override;

protected:
    virtual void Click(TUDBtnType Button);
    void FillPeerState(ws::PeerState& State) const override;

private:
    int16_t min_ = 0, max_ = 100, position_ = 0;
    TUDOrientation orientation_ = udVertical;
};

// A status bar docked along the bottom of its parent, showing one simple text panel in the
// platform's own status-bar font (an empty font name in its state).
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool Value);
    const std::string& SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& Value);
    bool SizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool Value);

protected:
    void FillPeerState(ws::PeerState& State) const override;

private:
    bool simplePanel_ = false;
    std::string simpleText_;
    bool sizeGrip_ = true;
};

}  // namespace vcl
