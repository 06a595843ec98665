// morvane-thumbnailer -s SIZE INPUT OUTPUT: the thumbnail that file managers show for a Windows
// program, DLL or icon file. It writes OUTPUT, a PNG of at most SIZE x SIZE pixels showing the
// file's first icon, and exits 0; a file without an icon exits 1 and writes nothing; a wrong
// command line exits 2. It needs no display, no home folder and nothing of its own to write but
// OUTPUT (and its temporary beside it), as GNOME's sandbox for thumbnailers allows. The command
// line is read by the programs' one reader (GNU conventions: `-s128` and operands before the
// option are read too); `--help` prints the usage. Before it opens the input it confines itself
// (confine.h): from then on it can read only INPUT, write only in OUTPUT's folder, and make only
// the system calls that this work makes.
//
// morvane-thumbnailer --serve FD is the KDE plugin's thumbnail server (serve.h), started by the
// plugin on its end of a socket pair at descriptor FD: it confines itself at once (no file may
// be opened at all) and draws the thumbnails of the files whose descriptors it is handed.
#include <malloc.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/options.h"
#include "thumbnailer/confine.h"
#include "thumbnailer/serve.h"
#include "thumbnailer/thumbnail.h"

namespace {

constexpr char kUsage[] = "usage: morvane-thumbnailer -s SIZE INPUT OUTPUT\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A size of 1 .. kMaxSize written in decimal digits only.
bool ParseSize(const char* text, int* size) {
    if (text == nullptr || *text == '\0') return false;
    long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > thumbnail::kMaxSize) return false;
    }
    if (value < 1) return false;
    *size = static_cast<int>(value);
    return true;
}

// A descriptor number written in decimal digits only.
bool ParseDescriptor(const char* text, int* fd) {
    if (text == nullptr || *text == '\0') return false;
    long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 65535) return false;
    }
    *fd = static_cast<int>(value);
    return true;
}

// Every block from the heap, and the heap kept: a block that is freed (the decoder's rows,
// the decoded image) then serves the next one instead of the pages of a fresh mapping, each
// of which costs a page fault when first touched. A run lives a few milliseconds and keeps all;
// a server, which lives as long as the worker that started it, gives back what lies above
// `kept` at the top of the heap once a request is done with it (a hostile file's large blocks).
void KeepTheHeap(int kept) {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, kept);
}

int RunServer(int fd) {
    // A picture of 1024 x 1024 and the decoding of its image.
    KeepTheHeap(16 << 20);
    // The largest buffer the socket may have without privileges, so that a picture of 256 x 256
    // goes out whole without waiting for the plugin to read a part of it.
    const int buffer = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    bool report = false;
    const thumbnail::confine::Options options = thumbnail::confine::OptionsFromEnvironment(&report);
    const thumbnail::confine::Report confined = thumbnail::confine::ConfineServer(options);
    if (report) std::fputs(thumbnail::confine::Describe(confined).c_str(), stderr);
    return thumbnail::serve::Serve(fd);
}

enum Option { kSize, kHelp, kServe };

}  // namespace

int main(int argc, char** argv) {
    const cli::ParsedArguments parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc),
                                                            {{kSize, nullptr, 's', true}, {kHelp, "help", 0, false},
                                                             {kServe, "serve", 0, true}});
    if (!parsed.error.empty()) return Usage();
    int size = 0;
    int serve = -1;
    for (const cli::ParsedOption& option : parsed.options) {
        if (option.id == kHelp) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option.id == kServe) {
            if (!ParseDescriptor(option.value.c_str(), &serve)) return Usage();
        } else if (!ParseSize(option.value.c_str(), &size)) {
            return Usage();
        }
    }
    if (serve >= 0) return size == 0 && parsed.operands.empty() ? RunServer(serve) : Usage();
    if (size == 0 || parsed.operands.size() != 2) return Usage();
    KeepTheHeap(256 << 20);
    const char* input = parsed.operands[0].c_str();
    const std::string& output = parsed.operands[1];
    bool report = false;
    const thumbnail::confine::Options options = thumbnail::confine::OptionsFromEnvironment(&report);
    const thumbnail::confine::Report confined = thumbnail::confine::Confine(input, output, options);
    if (report) std::fputs(thumbnail::confine::Describe(confined).c_str(), stderr);

    win::icons::FileSource file(input);
    std::vector<uint8_t> png;
    if (file.Size() == 0 || !thumbnail::MakeThumbnailPng(file, size, &png)) {
        std::fprintf(stderr, "morvane-thumbnailer: %s: no icon\n", input);
        return 1;
    }
    const std::string failed = thumbnail::WritePngStream(output, png);
    if (!failed.empty()) {
        std::fprintf(stderr, "morvane-thumbnailer: %s: %s\n", output.c_str(), failed.c_str());
        return 1;
    }
    return 0;
}
