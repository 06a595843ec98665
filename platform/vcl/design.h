// Helpers for the forms' designs: making a named component in its place, and setting a font's
// properties in one call, in the order a form's design gives them.
#pragma once
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

namespace vcl {

// A new component of `owner` named `name`.
template <typename T>
T* Make(TComponent* owner, const char* name) {
    T* c = new T(owner);
    c->SetName(name);
    return c;
}

// A new control of `owner` named `name`, inside `parent`.
template <typename T>
T* Make(TComponent* owner, const char* name, TWinControl* parent) {
    T* c = Make<T>(owner, name);
    if (parent != nullptr) c->SetParent(parent);
    return c;
}

inline void SetFont(TFont* font, const char* name, int32_t height, TFontStyles style, TColor color,
                    uint8_t charset = SHIFTJIS_CHARSET) {
    font->SetCharset(charset);
    font->SetColor(color);
    font->SetHeight(height);
    font->SetName(name);
    font->SetStyle(style);
}

}  // namespace vcl
