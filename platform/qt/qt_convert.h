// Conversions between the platform's values and Qt's: colours, fonts, texts and icon images.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <string>

#include "platform/widgetset/widgetset.h"

namespace qtws {

// A colour word 0x00BBGGRR, or a system colour (0x800000nn, nn the system colour index) which
// takes the classic desktop scheme's value.
QColor ToQColor(win::COLORREF color);

// The installed family that stands in for a family named by a window's design: the IPA fonts
// for the Japanese system fonts, Liberation Serif for Times New Roman. Other names pass through.
QString MapFontFamily(const std::string& designName);
// A font of FontDesc.height pixels (the character height), bold when asked.
QFont ToQFont(const ws::FontDesc& desc);
// The font the platform uses for menus and status bars.
QFont PlatformUiFont();

// Text for display: CR LF pairs become line breaks and any other CR is dropped.
QString DisplayText(const std::string& text);

// The icon behind a handle as an ARGB image: a pixel whose mask bit is 1 is fully transparent,
// every other pixel keeps its alpha. A null image for 0 or an unknown handle.
QImage IconToQImage(win::HICON icon);

}  // namespace qtws
