// Panels and images.
#pragma once
#include <memory>

#include "platform/vcl/controls.h"

namespace vcl {

enum class TPanelBevel { bvNone, bvLowered, bvRaised };
using enum TPanelBevel;

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel Value);
    int32_t BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int32_t Value);
    // The platform's 3-D look; kept as designed (the widget set draws plain bevels).
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool Value) { ctl3D_ = Value; }
    // Our own addition: the panel offers its images to the keyboard and to screen readers as a
    // list (see ws::PeerState::imageList); keys it does not handle itself run OnKeyDown.
    bool ImageList() const { return imageList_; }
    void SetImageList(bool Value);
    // In an image list: the image with the keyboard focus frame while the panel has the focus
    // (told by CN_ITEMFOCUS), nullptr otherwise. OnItemFocus runs when that changes.
    TControl* ItemFocused() const;
    TNotifyEvent OnItemFocus;
    // In an image list: an item to be copied (WM_COPY, from a screen reader's action on it).
    std::function<void(TObject* Sender, TControl* Item)> OnCopyItem;

    void WndProc(TMessage& Message) override;

protected:
    void FillPeerState(ws::PeerState& State) const override;

private:
    // The image at a point of the panel, nullptr for none.
    TControl* ImageAt(win::POINT At) const;
    bool itemFocused_ = false;
    win::POINT focusedAt_{0, 0};
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    int32_t bevelWidth_ = 1;
    bool ctl3D_ = true;
    bool imageList_ = false;
};

// Shows its picture's icon at its top-left corner, or centred. With AutoSize it takes the
// size of each picture given to it.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() const { return picture_.get(); }
    // Picture = nullptr empties it; otherwise the picture takes (shares) the given one.
    void SetPicture(const TPicture* Value) { picture_->Assign(Value); }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    bool Center() const { return center_; }
    void SetCenter(bool Value);
    // Our own addition: in a panel's image list, whether this image is the chosen item.
    bool Selected() const { return selected_; }
    void SetSelected(bool Value);

protected:
    void FillPeerState(ws::PeerState& State) const override;

private:
    void PictureChanged();
    std::unique_ptr<TPicture> picture_;
    bool autoSize_ = false;
    bool center_ = false;
    bool selected_ = false;
};

}  // namespace vcl
