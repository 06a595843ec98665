#include "app/cli/icon_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/gdi/sixteen_colour_file.h"
#include "platform/shell/icon_container.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"

namespace cli {

namespace icons = win::icons;

// The input opened and its format recognised once, for every question of the run.
struct InputFile::Opened {
    explicit Opened(const std::string& path) : icons(path.c_str()) {}
    icons::IconContainer icons;
};

namespace {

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
    // Asked just now, but the readers' own opening may still fail (the last free descriptor
    // was the check's): a file that could not be read is a failure, not a file without icons.
    if (const int error = opened_->icons.OpenError(); error != 0) {
        problem_ = std::strerror(error);
        opened_.reset();
        return;
    }
    count_ = opened_->icons.Count();
}

InputFile::~InputFile() = default;

InputFile::Icon InputFile::Describe(uint32_t index, bool storedBytes) {
    Icon described;
    if (opened_ == nullptr) return described;
    // Both through one call, as one call of the readers would ask them.
    icons::IconCall call(opened_->icons);
    const icons::StoredIcon icon = call.Images({false, index}, storedBytes);
    icons::ResourceName name = call.Name(index);
    described.group = {name.found, name.id, std::move(name.text)};
    std::vector<StoredImageFacts>& images = described.images;
    images.reserve(icon.images.size());
    for (const icons::StoredImage& image : icon.images) {
        imaging::ImageFacts facts;
        StoredImageFacts f;
        if (imaging::PeekImage(image.image, &facts)) {
            f = {facts.width, facts.height, facts.bitsPerPixel,
                 facts.png ? StoredImageFacts::Kind::Png : StoredImageFacts::Kind::Bitmap, 0, {}};
        } else {
            f = {image.width, image.height, image.bitCount, StoredImageFacts::Kind::Missing, 0, {}};
        }
        f.storedBytes = image.stored.size;
        if (storedBytes && image.stored.size > 0) f.sha256 = Sha256Of(image.stored.data, image.stored.size);
        images.push_back(f);
    }
    if (storedBytes) {
        try {
            const std::vector<uint8_t> original = iconfile::StoredIconFileBytes(call, index, iconfile::SaveKind::Original);
            if (!original.empty()) described.sha256 = Sha256Of(original.data(), original.size());
        } catch (const iconfile::EIconTooLarge&) {
            // No file can be made of it, so it has no digest.
        }
    }
    return described;
}

std::vector<uint8_t> InputFile::SavedBytes(uint32_t index, iconfile::SaveKind kind, int size) {
    if (opened_ == nullptr || index >= count_) return {};
    icons::IconCall call(opened_->icons);
    if (kind != iconfile::SaveKind::SixteenColours) return iconfile::StoredIconFileBytes(call, index, kind, size);
    // The icon ExtractIconA(path, index) gives, made from the container's reading of the file.
    const win::HICON icon = call.Extract(index);
    std::vector<uint8_t> bytes;
    if (icon != 0) {
        win::SixteenColourIconFile(icon, &bytes);
        win::DestroyIcon(icon);
    }
    return bytes;
}

}  // namespace cli
