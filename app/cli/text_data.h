// Text that comes from the files read (their names, their groups' names) is data: it is shown
// so that it can neither drive the terminal nor break the output's form.
#pragma once
#include <string>

namespace cli {

// The length of the well-formed UTF-8 sequence at `text[at]` (1 to 4; no overlong form, no
// surrogate, nothing above U+10FFFF), or 0 when the byte there starts none.
size_t Utf8SequenceAt(const std::string& text, size_t at);

// `text` for a terminal: every byte that is a control character (U+0000 to U+001F, U+007F, and
// the two bytes of U+0080 to U+009F) or not part of well-formed UTF-8 is written as "\x" and two
// lower-case hexadecimal digits, and a backslash as "\\", so that the escapes read back
// unambiguously; everything else as it is.
std::string EscapedForTerminal(const std::string& text);

// `text` as well-formed UTF-8: each byte that is not part of a well-formed sequence becomes
// U+FFFD. Whether any did: `*replaced`.
std::string WellFormedUtf8(const std::string& text, bool* replaced);

// The bytes of `text` in lower-case hexadecimal, two digits a byte.
std::string HexBytes(const std::string& text);

}  // namespace cli
