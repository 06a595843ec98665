// morvane_save_icons FILE OUTDIR NAME: saves every icon of FILE through the program's save path
// into OUTDIR/NAME.i.ico and prints the same listing as the oracle (tests/fixtures/oracle):
// "count N", then "i saved 32x32", "i mono 32x32", "i none" or "i failed". Beside each saved
// file OUTDIR/NAME.i.mend holds one byte a pixel (rows top-down): 1 where the alpha-0 mend
// decides it. Used by tests/fixtures/oracle/compare-real.sh; not a test.
#include <cstdio>
#include <fstream>
#include <string>

#include "iconfile/tests/program_save.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: morvane_save_icons FILE OUTDIR NAME\n");
        return 2;
    }
    const std::string source = argv[1], base = std::string(argv[2]) + "/" + argv[3];
    const uint32_t count = morvane_test::ProgramIconCount(source);
    std::printf("count %u\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string stem = base + "." + std::to_string(i);
        const morvane_test::ProgramSave save = morvane_test::SaveAsProgramDoes(source, i, stem + ".ico");
        switch (save.outcome) {
            case morvane_test::ProgramSave::Outcome::Saved: {
                std::printf("%u saved 32x32\n", i);
                std::ofstream mend(stem + ".mend", std::ios::binary);
                mend.write(reinterpret_cast<const char*>(save.mended.data()), static_cast<std::streamsize>(save.mended.size()));
                break;
            }
            case morvane_test::ProgramSave::Outcome::Monochrome:
                std::printf("%u mono 32x32\n", i);
                std::remove((stem + ".ico").c_str());
                break;
            case morvane_test::ProgramSave::Outcome::NoIcon:
                std::printf("%u none\n", i);
                break;
            case morvane_test::ProgramSave::Outcome::Failed:
                std::printf("%u failed %s\n", i, save.message.c_str());
                break;
        }
    }
    return 0;
}
