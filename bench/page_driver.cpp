// One page of each file given, through ExtractIconA: the count, then icons 0 to 49, each made
// and destroyed. Run under `valgrind --tool=callgrind` (scripts/count-instructions.sh) it gives
// a page's cost in instructions, which do not depend on what else the machine is doing.
// `morvane_page --shapes DIR` writes the benchmark's hostile shapes into DIR instead.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/shell/tests/crafted_files.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--shapes") == 0) {
        for (const crafted::Named& shape : crafted::AllShapes()) {
            const std::string path = std::string(argv[2]) + "/" + shape.name;
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(shape.bytes.data(), 1, shape.bytes.size(), f) != shape.bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::fclose(f);
        }
        return 0;
    }
    for (int a = 1; a < argc; ++a) {
        const win::UINT count = win::ExtractIconA(0, argv[a], 0xFFFFFFFFu);
        win::UINT made = 0;
        for (win::UINT i = 0; i < count && i < 50; ++i) {
            const win::HICON icon = win::ExtractIconA(0, argv[a], i);
            if (icon == 0) continue;
            ++made;
            win::DestroyIcon(icon);
        }
        std::printf("%s: %u icons, %u of the first page made\n", argv[a], count, made);
    }
    return 0;
}
