// Writes the hostile shapes of the tests, made to fit inputs of at most <max_len> bytes, into
// <folder> as seed-crafted-<name>: directories of many overlapping images that claim megabytes,
// groups of tens of thousands of images, directories out of order (icon and cursor files,
// 32- and 16-bit DLLs), PNG images with text chunks, trailing compressed data or no end, and
// large images of every depth. Usage: write_crafted_seeds <folder> <max_len>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/shell/tests/crafted_files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_crafted_seeds <folder> <max_len>\n");
        return 2;
    }
    const auto maxBytes = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    int status = 0;
    for (const crafted::Named& shape : crafted::SeedShapes(maxBytes)) {
        if (shape.bytes.size() > maxBytes) continue;
        const std::string path = std::string(argv[1]) + "/seed-crafted-" + shape.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(shape.bytes.data(), 1, shape.bytes.size(), f) != shape.bytes.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "write_crafted_seeds: cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
