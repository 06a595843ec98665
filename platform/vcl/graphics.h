// Colours, fonts, icons and pictures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/classes.h"
#include "platform/win/types.h"

namespace rtl {
class SafeSave;
}

namespace vcl {

// A colour: 0x00BBGGRR, or a system colour (top bit set) resolved by ColorToRGB.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clBackground = clSystemColor | 1;  // the desktop
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;

// The RGB value of a colour; system colours take the platform's classic scheme.
win::COLORREF ColorToRGB(TColor Color);

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using enum TFontStyle;
using TFontStyles = TSet<TFontStyle>;

constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SHIFTJIS_CHARSET = 128;

// A font: name, character height in pixels, styles, colour. OnChange runs after each change.
class TFont : public TPersistent {
public:
    const std::string& Name() const { return name_; }
    void SetName(const std::string& Value);
    int32_t Height() const { return height_; }
    void SetHeight(int32_t Value);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    uint8_t Charset() const { return charset_; }
    void SetCharset(uint8_t Value);

    void Assign(const TPersistent* Source) override;
    // True when both describe the same font (name, height, styles, colour, character set).
    bool Equals(const TFont& Other) const {
        return name_ == Other.name_ && height_ == Other.height_ && style_ == Other.style_ &&
               color_ == Other.color_ && charset_ == Other.charset_;
    }
    std::function<void()> OnChange;

private:
    void Changed();
    std::string name_ = "ＭＳ Ｐゴシック";
    int32_t height_ = 15;
    TFontStyles style_;
    TColor color_ = clWindowText;
    uint8_t charset_ = DEFAULT_CHARSET;
};

class TGraphic : public TPersistent {
public:
    virtual bool Empty() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    std::function<void()> OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange();
    }
};

// An icon. Its handle is owned by an icon image that several TIcon objects may share: Assign
// shares the image, and the handle is destroyed (DestroyIcon) when the last TIcon holding the
// image lets go of it — when it is given another handle, assigned another icon, or destroyed.
class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override = default;

    win::HICON Handle() const;
    // Takes ownership of Value in a new image of its own (0 makes the icon empty).
    void SetHandle(win::HICON Value);

    bool Empty() const override { return Handle() == 0; }
    int32_t Width() const override;
    int32_t Height() const override;
    void Assign(const TPersistent* Source) override;

    // How many TIcon objects share this icon's image (0 for an empty icon).
    long ShareCount() const { return image_ ? image_.use_count() : 0; }

private:
    struct Image;
    std::shared_ptr<Image> image_;
};

// A picture holds at most one graphic; here only icons.
class TPicture : public TPersistent {
public:
    TPicture() = default;
    ~TPicture() override;

    // The picture's icon; an empty one is made when it holds none (as the original does).
    TIcon* Icon();
    // Gives the picture its own icon sharing Value's image; nullptr or an empty icon clears it.
    void SetIcon(const TIcon* Value);
    // The graphic it holds, or nullptr.
    TGraphic* Graphic() const { return icon_; }
    // Assign(nullptr) empties the picture; a TIcon or TPicture is shared as with SetIcon.
    void Assign(const TPersistent* Source) override;
    // Writes the picture's icon as an icon file (see WriteIconFile); a picture without an icon
    // raises EInvalidGraphic "アイコンイメージが不正です".
    void SaveToFile(const std::string& FileName) const;
    // The same into a save not yet committed, for the correction to mend before the file has its
    // name (see CorrectIconFile).
    void SaveToFile(rtl::SafeSave& File) const;
    int32_t Width() const { return icon_ ? icon_->Width() : 0; }
    int32_t Height() const { return icon_ ? icon_->Height() : 0; }

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    TIcon* icon_ = nullptr;
};

}  // namespace vcl
