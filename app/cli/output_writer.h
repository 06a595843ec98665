// The listing's output: text gathered in a buffer of its own and handed to the stream in large
// pieces, one write each, so that an icon's line costs no formatting by the stream, no locale
// and no call of the stream per field. Numbers are written by std::to_chars.
#pragma once
#include <charconv>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace cli {

class OutputWriter {
public:
    explicit OutputWriter(std::ostream& out) : out_(out) { buffer_.reserve(kPiece + 4096); }
    ~OutputWriter() { Flush(); }
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    void Put(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kPiece) Flush();
    }
    void Put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kPiece) Flush();
    }
    template <typename Integer>
    void Number(Integer n) {
        char digits[24];
        Put(std::string_view(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits)));
    }
    // Hands what is gathered to the stream and flushes it, so that it is out (a map step's
    // output goes on as each file is read).
    void Flush();

private:
    static constexpr size_t kPiece = 64 * 1024;
    std::ostream& out_;
    std::string buffer_;
};

}  // namespace cli
