/*
 * Resolves system colours to fixed values and implements fonts, icons and pictures that announce
 * their changes. Icons share one counted image, so assigning an icon copies no handle and the last
 * holder destroys it. A picture owns at most one icon and passes that icon's change notices on as
 * its own; saving hands the icon's handle, or 0 when there is none, to WriteIconFile.
 */
#include "platform/vcl/graphics.h"

#include "platform/vcl/icon_file_writer.h"

#include "platform/gdi/gdi.h"

namespace vcl {

win::COLORREF ColorToRGB(TColor Color) {
    // A clear top bit marks a plain colour, returned as it is; the rest are looked up below, with
    // black for those not listed.
    if ((static_cast<uint32_t>(Color) & 0x80000000u) == 0) return static_cast<win::COLORREF>(Color);
    switch (Color) {
        case clBackground: return 0xA56E3A;  // the classic desktop blue
        case clWindow: return 0xFFFFFF;
        case clWindowText: return 0x000000;
        case clBtnFace: return 0xC0C0C0;
        case clBtnText: return 0x000000;
        default: return 0x000000;
    }
}

// --- TFont ------------------------------------------------------------------------------

void TFont::SetName(const std::string& Value) {
    if (Value == name_) return;
    name_ = Value;
    Changed();
}

void TFont::SetHeight(int32_t Value) {
    if (Value == height_) return;
    height_ = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == style_) return;
    style_ = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == color_) return;
    color_ = Value;
    Changed();
}

void TFont::SetCharset(uint8_t Value) {
    if (Value == charset_) return;
    charset_ = Value;
    Changed();
}

void TFont::Assign(const TPersistent* Source) {
    if (auto font = dynamic_cast<const TFont*>(Source)) {
        name_ = font->name_;
        height_ = font->height_;
        style_ = font->style_;
        color_ = font->color_;
        charset_ = font->charset_;
        // One notice covers all five properties, and it goes out even when none of them differed.
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::Changed() {
    if (OnChange) OnChange();
}

// --- TIcon ------------------------------------------------------------------------------

struct TIcon::Image {
    explicit Image(win::HICON h) : handle(h) {}
    ~Image() {
        if (handle != 0) win::DestroyIcon(handle);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    win::HICON handle;
};

win::HICON TIcon::Handle() const { return image_ ? image_->handle : 0; }

void TIcon::SetHandle(win::HICON Value) {
    // The icon takes over Value: the handle is destroyed when the last icon sharing this image
    // lets go.
    image_ = Value != 0 ? std::make_shared<Image>(Value) : nullptr;
    Changed();
}

int32_t TIcon::Width() const {
    if (const win::IconImage* image = win::GetIconImage(Handle())) return image->width;
    return Handle() != 0 ? win::kStandardIconSize : 0;
}

int32_t TIcon::Height() const {
    if (const win::IconImage* image = win::GetIconImage(Handle())) return image->height;
    return Handle() != 0 ? win::kStandardIconSize : 0;
}

void TIcon::Assign(const TPersistent* Source) {
    if (Source == nullptr) {
        image_.reset();
        Changed();
        return;
    }
    if (auto icon = dynamic_cast<const TIcon*>(Source)) {
        if (icon != this) {
            // Sharing ends when either icon gets a new handle: SetHandle makes a fresh image for
            // that one and leaves the other's alone.
            image_ = icon->image_;
            Changed();
        }
        return;
    }
    TGraphic::Assign(Source);
}

// --- TPicture ---------------------------------------------------------------------------

TPicture::~TPicture() { delete icon_; }

TIcon* TPicture::Icon() {
    if (icon_ == nullptr) {
        icon_ = new TIcon;
        icon_->OnChange = [this] { Changed(); };
        // The first call changes the picture from no icon to an empty one, so even this getter
        // sends a notice.
        Changed();
    }
    return icon_;
}

void TPicture::SetIcon(const TIcon* Value) {
    const bool clearing = Value == nullptr || Value->Empty();
    if (clearing && icon_ == nullptr) return;  // empty already: nothing to tell the image
    TIcon* fresh = nullptr;
    if (!clearing) {
        fresh = new TIcon;
        fresh->Assign(Value);
        // Hooked up after Assign, so that copying does not send a notice while icon_ is still the
        // old icon.
        fresh->OnChange = [this] { Changed(); };
    }
    TIcon* old = icon_;
    // The new icon is in place before the old one goes, so Changed never runs with icon_ pointing
    // at a deleted object. Pointers got earlier from Icon() end with the delete.
    icon_ = fresh;
    delete old;  // lets go of the old image, destroying its handle when no one else holds it
    Changed();
}

void TPicture::Assign(const TPersistent* Source) {
    if (Source == nullptr) {
        SetIcon(nullptr);
    } else if (auto icon = dynamic_cast<const TIcon*>(Source)) {
        SetIcon(icon);
    } else if (auto picture = dynamic_cast<const TPicture*>(Source)) {
        if (picture != this) SetIcon(picture->icon_);
    } else {
        TPersistent::Assign(Source);
    }
}

void TPicture::SaveToFile(const std::string& FileName) const {
    WriteIconFile(icon_ != nullptr ? icon_->Handle() : 0, FileName);
}

void TPicture::SaveToFile(rtl::SafeSave& File) const { WriteIconFile(icon_ != nullptr ? icon_->Handle() : 0, File); }

}  // namespace vcl
