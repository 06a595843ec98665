// All of the command line's reading of an input file, behind one class: whether the file can be
// read (and why not), its count of icons, each icon's group name, each image as stored, and the
// bytes of each save kind. The file is opened and its format recognised once, by the shell's
// icon container (win::icons::IconContainer), and each question is asked through a call of its
// own (IconCall), with the budgets of one ExtractIconA call; nothing here knows a file format.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/sha256.h"
#include "iconfile/stored_icon_file.h"

namespace cli {

// The name of an icon's group: none for an icon or cursor file, else a number or a text (its
// bytes as the file holds them, not necessarily UTF-8).
struct GroupName {
    bool found = false;
    uint32_t id = 0;  // when text is empty
    std::string text;
};

struct StoredImageFacts {
    int width = 0, height = 0, bits = 0;
    enum class Kind { Bitmap, Png, Missing } kind = Kind::Missing;
    uint64_t storedBytes = 0;  // the bytes the file holds for it; 0 when it is not in the file or not asked
    Sha256 sha256;             // of those bytes; none when they are not there or not asked
};

class InputFile {
public:
    // Looks at `path` once: a file that is not there, not readable, or not a regular file is
    // refused, and Problem() says why in English ("a folder", or the system's reason).
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Problem() const { return problem_; }
    // The icons, as ExtractIconA counts them (0 for a refused file).
    uint32_t Count() const { return count_; }
    // Icon `index`'s group name and its images in its directory's order, read together; with
    // `storedBytes`, each image's bytes as stored are read too, for their count and SHA-256,
    // and the SHA-256 of the original icon file (what a save of SaveKind::Original writes).
    struct Icon {
        GroupName group;
        std::vector<StoredImageFacts> images;
        Sha256 sha256;  // of the original icon file; none when not asked or it cannot be made
    };
    Icon Describe(uint32_t index, bool storedBytes);
    // The file a save of `kind` writes for icon `index` (for a PNG, of the image nearest `size`):
    // the 16-colour file as the platform's save builds it (win::SixteenColourIconFile, before its
    // correction) of the icon the container makes as ExtractIconA does, the original
    // group, or the PNG. Empty when the icon or an image of it is not there.
    std::vector<uint8_t> SavedBytes(uint32_t index, iconfile::SaveKind kind, int size);

private:
    struct Opened;
    std::string problem_;
    std::unique_ptr<Opened> opened_;
    uint32_t count_ = 0;
};

}  // namespace cli
