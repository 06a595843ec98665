/*
 * Turns colour words, font descriptions, strings and icon handles into values that Qt widgets can
 * draw with. The functions keep no state between calls, so their order does not matter; the one
 * link among them is that ToQFont gets its family from MapFontFamily. Input without a usable value
 * gets a fallback instead of an error: a grey, a default family or size, or a null image.
 */
#include "platform/qt/qt_convert.h"

#include "platform/gdi/gdi.h"

namespace qtws {

namespace {

// The classic desktop scheme, indexed by the platform's system colour numbers (COLOR_*).
constexpr uint32_t kSystemColours[] = {
    0xC8D0D4,  // 0 scroll bar
    0xA56E3A,  // 1 desktop background
    0x6A240A,  // 2 active caption
    0x808080,  // 3 inactive caption
    0xC8D0D4,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC8D0D4,  // 10 active border
    0xC8D0D4,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x6A240A,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC8D0D4,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC8D0D4,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x404040,  // 21 3-D dark shadow
    0xC8D0D4,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
};

}  // namespace

QColor ToQColor(win::COLORREF color) {
    // Only a top byte of exactly 0x80 selects the table. 0x8000000D gives index 13, so 0x6A240A,
    // which is red 0x0A, green 0x24, blue 0x6A. Any other top byte is ignored.
    if ((color & 0xFF000000u) == 0x80000000u) {
        uint32_t index = color & 0xFFu;
        color = index < std::size(kSystemColours) ? kSystemColours[index] : 0xC8D0D4;
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString MapFontFamily(const std::string& designName) {
    struct Mapping {
        const char* design;
        const char* installed;
    };
    static const Mapping kMappings[] = {
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ 明朝", "IPAMincho"},
        {"MS Sans Serif", "IPAPGothic"},
        {"Times New Roman", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
    };
    if (designName.empty()) return QStringLiteral("IPAPGothic");
    for (const Mapping& m : kMappings) {
        // The match is exact, byte for byte and case-sensitive, so "arial" passes through
        // unmapped.
        if (designName == m.design) return QString::fromUtf8(m.installed);
    }
    return QString::fromStdString(designName);
}

QFont ToQFont(const ws::FontDesc& desc) {
    QFont font(MapFontFamily(desc.name));
    int height = desc.height < 0 ? -desc.height : desc.height;
    // The sign of the height is dropped, so -12 and 12 both give 12 pixels. Qt needs a pixel size
    // above zero, hence 15 for a height of 0.
    font.setPixelSize(height > 0 ? height : 15);
    font.setBold(desc.bold);
    return font;
}

QFont PlatformUiFont() {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(15);
    return font;
}

QString DisplayText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // The extra step skips the LF just written, which would otherwise be added twice:
            // "a\r\nb\rc" becomes "a\nbc". A lone LF is kept.
            if (i + 1 < text.size() && text[i + 1] == '\n') out.push_back('\n'), ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return QString::fromStdString(out);
}

QImage IconToQImage(win::HICON icon) {
    const win::IconImage* image = icon ? win::GetIconImage(icon) : nullptr;
    if (!image || image->width <= 0 || image->height <= 0) return QImage();
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    // The loops below index both arrays up to count - 1, so a shorter one is refused here.
    if (image->pixels.size() < count || image->mask.size() < count) return QImage();
    QImage out(image->width, image->height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < image->height; ++y) {
        // Fetched per row because QImage sets its own row stride. ARGB32 holds each pixel as one
        // 32-bit word, so pixels are copied whole.
        auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int32_t x = 0; x < image->width; ++x) {
            size_t i = static_cast<size_t>(y) * image->width + x;
            line[x] = image->mask[i] ? 0u : image->pixels[i];
        }
    }
    return out;
}

}  // namespace qtws
