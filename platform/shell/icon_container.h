// One icon container: a file (an icon or cursor file, or a 32-, 64- or 16-bit program or DLL,
// icon libraries included) opened and its format recognised once, its headers and resource
// directories located once, and then asked about its icons.
//
// Every question is asked through a call (IconCall): a source with the budgets of one call of
// ExtractIconA. A call starts where the container's own reading of the headers ended: that
// reading is charged to it, as though the call had made it, and the pieces it read are the
// call's without being read again. So what the container keeps saves work but never budget: a
// question may do exactly what a call that first read the headers itself could do, and a file
// whose headers spend a budget spends every call. A file and the same bytes in memory give the
// same answers and the same account.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/byte_source.h"
#include "platform/win/types.h"

namespace win::icons {

enum class IconFormat { None, Icon, Cursor, Pe32, Pe32Plus, Ne };

// Which icon: the n-th in directory order (an icon or cursor file has icon 0 only), or a
// program's icon group with a resource id.
struct GroupRef {
    bool byId = false;
    uint32_t value = 0;
};

// The name of a program's icon group as its resources give it: a number, or a text (UTF-8).
struct ResourceName {
    bool found = false;
    uint32_t id = 0;   // when text is empty
    std::string text;
};

// One image of an icon as its directory lists it: what the directory says of it, and its bytes.
struct StoredImage {
    int width = 0;   // 1 .. 256 (a directory's 0 means 256)
    int height = 0;
    uint8_t colourCount = 0;  // as stored: 0 for 256 colours or more
    uint16_t planes = 0;      // for a cursor file: the hot spot's x
    uint16_t bitCount = 0;    // for a cursor file: the hot spot's y
    uint16_t id = 0;          // a program's RT_ICON id; 0 in an icon or cursor file
    Bytes image;              // what its decoding can use (UsableImage); empty when it is not there
    Bytes stored;             // its bytes exactly as the file stores them; empty when not in the file
};
// The images of one icon in the order of its directory.
struct StoredIcon {
    bool cursor = false;  // a cursor file's directory: planes and bitCount are its hot spot
    std::vector<StoredImage> images;
};

struct IconLayout;

class IconContainer {
public:
    // The regular file at `path`, opened as OpenFile opens it (anything else holds no icon).
    explicit IconContainer(const char* path);
    // A file opened by the caller, which outlives the container.
    explicit IconContainer(OpenFile& file);
    // Bytes in memory, which outlive the container.
    explicit IconContainer(Bytes bytes);
    ~IconContainer();
    IconContainer(const IconContainer&) = delete;
    IconContainer& operator=(const IconContainer&) = delete;

    IconFormat format() const;
    uint64_t Size() const;
    // The system's reason why its file could not be opened (OpenFile::OpenError); 0 otherwise.
    int OpenError() const;

    // Each through a call of its own; `work`, when set, receives that call's work.
    // The number of icons, as ExtractIconA(path, -1) gives it.
    uint32_t Count(Work* work = nullptr) const;
    // The name of icon `index` (a program's icon group); none for an icon or cursor file.
    ResourceName Name(uint32_t index, Work* work = nullptr) const;
    // What ExtractIconA(path, index) gives: the count for 0xFFFFFFFF, else a new icon handle
    // (0 when there is none); other negative indexes name a group by its resource id.
    HICON Extract(UINT index, Work* work = nullptr) const;

private:
    friend class IconCall;
    std::unique_ptr<OpenFile> own_;
    OpenFile* file_ = nullptr;  // or, without a file, bytes_
    Bytes bytes_;
    std::unique_ptr<Source> parse_;  // the reading of the headers: its pieces and its account
    std::unique_ptr<IconLayout> layout_;
};

// One call's reading of a container, with the budgets of one call (see above). Several
// questions may be asked through one call, as one call of the readers would ask them; their
// answers' views stay valid as long as the call and its container.
class IconCall : public Source {
public:
    explicit IconCall(const IconContainer& icons);
    uint64_t Size() const override { return icons_.Size(); }
    const IconContainer& container() const { return icons_; }

    // As IconContainer's questions.
    uint32_t Count();
    ResourceName Name(uint32_t index);
    HICON Extract(UINT index);
    // The icon `group` with every image of it, in directory order; no images when there is no
    // such icon or a budget runs out. An entry whose image is not there keeps its place with an
    // empty view. With `asStored`, each image's bytes as stored are read too.
    StoredIcon Images(GroupRef group, bool asStored = false);
    // The image the platform makes its 32 x 32 icon of (ImagePolicy::PlatformIcon among the
    // directory's entries, or a cursor file's image headers); empty when there is none.
    Bytes Chosen(GroupRef group);
    // A new icon handle made from Chosen(group), as ExtractIconA makes it; 0 when there is none.
    HICON Icon(GroupRef group);

protected:
    Bytes Fetch(uint64_t offset, size_t length, PieceOwner* owner) override;

private:
    const IconContainer& icons_;
};

}  // namespace win::icons
