// Which dropped URIs name local files, and which bytes those names are.
#include "platform/qt/uri_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qtws::LocalPathOfUri;
using qtws::LocalPathsOfUriList;

// One URI and the answer expected for it. An empty `path` would stand for a refusal, so a wrong
// path and a refusal both fail the same comparison.
struct Case {
    const char* uri;
    std::optional<std::string> path;
};

TEST(UriList, LocalFileUrisGiveTheirPathsBytes) {
    const Case cases[] = {
        {"file:///home/u/icons.dll", "/home/u/icons.dll"},
        {"FILE:///home/u/a.ico", "/home/u/a.ico"},
        {"file://localhost/home/u/a.ico", "/home/u/a.ico"},
        {"file://LocalHost/a.ico", "/a.ico"},
        {"file:/home/u/a.ico", "/home/u/a.ico"},
        // Escapes decode to the raw bytes of the name, UTF-8 or not.
        {"file:///tmp/caf%E9.dll", std::string("/tmp/caf\xE9.dll")},
        {"file:///tmp/%E5%AD%A6%20x.exe", "/tmp/学 x.exe"},
        {"file:///tmp/a%23b%3Fc.ico", "/tmp/a#b?c.ico"},
        {"file:///tmp/100%25.ico", "/tmp/100%.ico"},
        {"file:///tmp/%2e%2E/x", "/tmp/../x"},
        // Bytes a sloppy source leaves unescaped pass through as they are.
        {"file:///tmp/学 x.exe", "/tmp/学 x.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalPathOfUri(c.uri), c.path) << c.uri;
    }
}

// The host is compared whole, so a user or a port makes it differ from "localhost". In "/tmp/a%0"
// the '%' is at index 6 of 8 bytes; its second digit would be at index 8, past the end.
TEST(UriList, UrisThatNameNoLocalFileAreRefused) {
    const char* refused[] = {
        "file://server/share/a.ico",      // another machine's file, not /share/a.ico
        "file://user@localhost/a.ico",    // a host part that is not plainly this machine
        "file://localhost:80/a.ico",
        "file://localhost",               // no path at all
        "file:real.ico",                  // relative: would be resolved in the working folder
        "file:../x.dll",
        "file:",
        "file:///tmp/a.ico%00.txt",       // an encoded NUL would cut the name
        "file:///tmp/a%0",                // malformed escapes
        "file:///tmp/a%zz.ico",
        "file:///tmp/a.ico#frag",         // a fragment or query would cut the name
        "file:///tmp/a.ico?x=1",
        "http://example.invalid/a.ico",
        "files:///a.ico",
        "/tmp/a.ico",
        "",
    };
    for (const char* uri : refused) {
        EXPECT_EQ(LocalPathOfUri(uri), std::nullopt) << uri;
    }
    // The length is given because a view made from the bare literal would end at the NUL and yield
    // "/a". The 11 bytes are nine up to 'a', the NUL and 'b'.
    EXPECT_EQ(LocalPathOfUri(std::string_view("file:///a\0b", 11)), std::nullopt);
}

TEST(UriList, ListKeepsOrderAndSkipsCommentsBlanksAndForeignUris) {
    const std::string list =
        "# dropped by a test\r\n"
        "file:///one.ico\r\n"
        "\r\n"
        "http://example.invalid/two.ico\r\n"
        "  file:///three%20four.dll  \r\n"
        "file://server/five.ico\n"
        "file:///six.exe";
    // Three of the seven lines survive. Blanks are trimmed before decoding, so the %20 inside a
    // name is kept as a space, and the last line counts without a line end.
    EXPECT_EQ(LocalPathsOfUriList(list),
              (std::vector<std::string>{"/one.ico", "/three four.dll", "/six.exe"}));
    EXPECT_TRUE(LocalPathsOfUriList("").empty());
    EXPECT_TRUE(LocalPathsOfUriList("# only a comment\r\n").empty());
}

// Lines are split and trimmed before control characters are looked for, and escapes are decoded
// last. So a tab around a URI is dropped, one inside refuses it, and %0D never splits a line. A
// refusal costs only its own line.
TEST(UriList, LinesEndAtCrLfLfOrCrAloneAndOtherControlCharactersRefuseTheirUri) {
    const struct {
        const char* what;
        std::string list;
        std::vector<std::string> paths;
    } cases[] = {
        {"CR alone", "file:///a.ico\rfile:///b.dll\r", {"/a.ico", "/b.dll"}},
        {"CR alone, no end", "file:///a.ico\rfile:///b.dll", {"/a.ico", "/b.dll"}},
        {"LF", "file:///a.ico\nfile:///b.dll\n", {"/a.ico", "/b.dll"}},
        {"CR LF", "file:///a.ico\r\nfile:///b.dll\r\n", {"/a.ico", "/b.dll"}},
        {"mixed, with blank lines", "file:///a.ico\r\r\n\nfile:///b.dll\n\rfile:///c.exe", {"/a.ico", "/b.dll", "/c.exe"}},
        {"LF CR is two line ends", "file:///a.ico\n\rfile:///b.dll", {"/a.ico", "/b.dll"}},
        {"a comment ended by CR", "# comment\rfile:///a.ico\r", {"/a.ico"}},
        {"tab inside", "file:///a\tb.ico\nfile:///c.ico", {"/c.ico"}},
        {"escape character inside", "file:///a\x1b[0mb.ico\r\nfile:///c.ico", {"/c.ico"}},
        {"DEL inside", "file:///a\x7f.ico\nfile:///c.ico", {"/c.ico"}},
        {"form feed inside", "file:///a\fb.ico", {}},
        {"vertical tab inside", "file:///a.ico\vfile:///b.ico", {}},
        {"tabs around are blanks", "\tfile:///a.ico\t\r\n", {"/a.ico"}},
        {"escaped control characters are the name's own", "file:///a%09b%0Dc%0A.ico\r", {"/a\tb\rc\n.ico"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalPathsOfUriList(c.list), c.paths) << c.what;
    }
    // A single URI is not split into lines: the CR refuses it whole, where the list reader would
    // take "/a" from the same text.
    EXPECT_EQ(LocalPathOfUri("file:///a\rb.ico"), std::nullopt);
    EXPECT_EQ(LocalPathOfUri("file:///a\x01.ico"), std::nullopt);
}

}  // namespace

// Our own drags: a path, UTF-8 or not, with spaces, '%', '#', '?' and control bytes, goes out as
// a URI that reads back to the same bytes.
TEST(UriOfLocalPath, EveryNameReadsBackAsItself) {
    const std::string names[] = {
        "/tmp/plain-name_1.~x.ico", "/tmp/a b/c%d#e?f.ico", std::string("/tmp/\x82\xa0\xff\x01\x7f.ico"),
        "/tmp/日本語.ico", "/"};
    for (const std::string& name : names) {
        const std::string uri = qtws::UriOfLocalPath(name);
        EXPECT_EQ(uri.rfind("file:///", 0), 0u) << uri;
        EXPECT_EQ(uri.find_first_of(" #?\x7f"), std::string::npos) << uri;
        EXPECT_EQ(qtws::LocalPathOfUri(uri), name) << uri;
    }
    EXPECT_EQ(qtws::UriOfLocalPath("/tmp/a b"), "file:///tmp/a%20b");
    EXPECT_EQ(qtws::LocalPathsOfUriList(qtws::UriListOfLocalPaths({"/a", "/b c"})),
              (std::vector<std::string>{"/a", "/b c"}));
}
