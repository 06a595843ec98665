/*
 * Decodes bytes that may not be valid UTF-8 and rewrites them for a terminal, as well-formed UTF-8
 * or as hexadecimal. The terminal and UTF-8 writers walk the text with Utf8SequenceAt, copying a
 * good sequence whole and stepping one byte past a bad one, so the walk always advances.
 */
#include "app/cli/text_data.h"

namespace cli {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The high four bits come first: 0x1B gives "\x1b".
void PutEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

}  // namespace

size_t Utf8SequenceAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // `at` must lie inside the text; the callers' loops see to that.
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must precede the reads below, which would otherwise run past a sequence cut off by the end.
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

std::string EscapedForTerminal(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceAt(text, at);
        const auto lead = static_cast<unsigned char>(text[at]);
        // The length test comes first, so a lead of 0xC2 here surely has its second byte. C2 9B
        // (U+009B) is escaped, C2 A0 is copied.
        if (length == 0 || lead < 0x20 || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)) {
            const size_t bytes = length == 0 ? 1 : length;  // a C1 control: both its bytes
            for (size_t i = 0; i < bytes; ++i) PutEscape(out, static_cast<unsigned char>(text[at + i]));
            at += bytes;
        } else if (lead == '\\') {
            out += "\\\\";
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string WellFormedUtf8(const std::string& text, bool* replaced) {
    std::string out;
    out.reserve(text.size());
    *replaced = false;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceAt(text, at);
        if (length == 0) {
            // A cut-off E2 82 gives two of these, one for each byte.
            out += "\xEF\xBF\xBD";
            *replaced = true;
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string HexBytes(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        // A negative char would otherwise give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

}  // namespace cli
