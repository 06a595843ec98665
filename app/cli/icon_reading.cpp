#include "app/cli/icon_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/gdi/sixteen_colour_file.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"

namespace cli {

namespace icons = win::icons;

struct InputFile::Opened {
    explicit Opened(const std::string& path) : file(path.c_str()) {}
    icons::OpenFile file;
};

namespace {

constexpr uint32_t kCount = 0xFFFFFFFFu;

// Why `path` cannot be read as an input, in English; empty when it can. The readers take what
// is not a readable regular file for a file without icons, so the command line asks first.
std::string ProblemOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

}  // namespace

InputFile::InputFile(const std::string& path) : problem_(ProblemOf(path)) {
    if (!problem_.empty()) return;
    opened_ = std::make_unique<Opened>(path);
    icons::FileSource file(opened_->file);
    count_ = icons::ExtractIconFrom(file, kCount);
}

InputFile::~InputFile() = default;

namespace {

// The name of a program's icon group; none for an icon or cursor file.
GroupName GroupNameOf(icons::Source& file, uint32_t index) {
    if (file.Read(0, 1).size == 0 || icons::IsIconFile(file)) return {};
    const icons::ResourceName name = icons::IsPeFile(file) ? icons::PeGroupName(file, index) : icons::NeGroupName(file, index);
    return {name.found, name.id, name.text};
}

}  // namespace

InputFile::Icon InputFile::Describe(uint32_t index) {
    Icon described;
    if (opened_ == nullptr) return described;
    // One source for both, as one call: the headers and directories it reads serve each.
    icons::FileSource file(opened_->file);
    const icons::StoredIcon icon = icons::GroupImages(file, {false, index}, true);
    described.group = GroupNameOf(file, index);
    std::vector<StoredImageFacts>& images = described.images;
    for (const icons::StoredImage& image : icon.images) {
        imaging::ImageFacts facts;
        StoredImageFacts f;
        if (imaging::PeekImage(image.image, &facts)) {
            f = {facts.width, facts.height, facts.bitsPerPixel,
                 facts.png ? StoredImageFacts::Kind::Png : StoredImageFacts::Kind::Bitmap};
        } else {
            f = {image.width, image.height, image.bitCount, StoredImageFacts::Kind::Missing};
        }
        f.storedBytes = image.stored.size;
        images.push_back(f);
    }
    return described;
}

std::vector<uint8_t> InputFile::SavedBytes(uint32_t index, iconfile::SaveKind kind, int size) {
    if (opened_ == nullptr || index >= count_) return {};
    icons::FileSource file(opened_->file);
    if (kind != iconfile::SaveKind::SixteenColours) return iconfile::StoredIconFileBytes(file, index, kind, size);
    const win::HICON icon = icons::ExtractIconFrom(file, index);
    std::vector<uint8_t> bytes;
    if (icon != 0) {
        win::SixteenColourIconFile(icon, &bytes);
        win::DestroyIcon(icon);
    }
    return bytes;
}

}  // namespace cli
