// ExtractIconA: counts the icons of a file or hands out one of them as a new icon handle.
//
// Each call opens the file, reads only the structures that lead to the icon asked for, and
// closes it again; nothing is cached between calls. Only regular files are read: the
// path is checked with stat before it is opened (so a FIFO cannot block the open), opened
// without blocking, and checked again on the open descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <vector>

#include "platform/shell/icon_reader.h"
#include "platform/shell/shell.h"

namespace win {

namespace icons {

namespace {

constexpr UINT kCountIndex = 0xFFFFFFFFu;

enum class Kind { None, IconFile, Pe, Ne };

Kind KindOf(Source& file) {
    if (IsIconFile(file)) return Kind::IconFile;
    if (IsPeFile(file)) return Kind::Pe;
    if (IsNeFile(file)) return Kind::Ne;
    return Kind::None;
}

bool ImagesOf(Source& file, Kind kind, GroupRef ref, ImageList* images) {
    switch (kind) {
        case Kind::IconFile:
            return !ref.byId && ref.value == 0 && IconFileImages(file, images);
        case Kind::Pe:
            return PeGroupImages(file, ref, images);
        case Kind::Ne:
            return NeGroupImages(file, ref, images);
        case Kind::None:
            break;
    }
    return false;
}

// Makes the icon: the image nearest the standard size, resampled to it when it differs. A
// black-and-white 1-bit image of the standard size becomes a monochrome icon.
HICON MakeIcon(const ImageList& images) {
    const int chosen = ChooseImage(images);
    if (chosen < 0) return 0;
    DecodedImage decoded;
    if (!DecodeImage(images[static_cast<size_t>(chosen)], &decoded)) return 0;
    IconImage& image = decoded.image;
    if (image.width == kStandardIconSize && image.height == kStandardIconSize) {
        image.monochrome = decoded.blackAndWhite;
        return CreateIconFromImage(image);
    }
    return CreateIconFromImage(Resample(image, kStandardIconSize, kStandardIconSize));
}

uint32_t CountIcons(Source& file) {
    switch (KindOf(file)) {
        case Kind::IconFile:
            return 1;
        case Kind::Pe:
            return PeGroupCount(file);
        case Kind::Ne:
            return NeGroupCount(file);
        case Kind::None:
            break;
    }
    return 0;
}

}  // namespace

HICON ExtractIconFrom(Source& file, UINT index) {
    if (index == kCountIndex) return CountIcons(file);
    GroupRef ref;
    if (static_cast<int32_t>(index) < 0) {
        ref.byId = true;
        ref.value = static_cast<uint32_t>(-static_cast<int64_t>(static_cast<int32_t>(index)));
        if (ref.value > 0xFFFF) return 0;
    } else {
        ref.value = index;
    }
    ImageList images;
    if (!ImagesOf(file, KindOf(file), ref, &images)) return 0;
    return MakeIcon(images);
}

HICON ExtractIconFromBytes(Bytes file, UINT index) {
    MemorySource source(file);
    return ExtractIconFrom(source, index);
}

}  // namespace icons

namespace {

// A regular file read piece by piece with pread. The first few kilobytes, where every format
// keeps its headers, are read at once; every other piece is read when a reader asks for it and
// kept until the call ends. Nothing is mapped: on some kernels setting up and tearing down a
// mapping costs more than the few reads an icon needs.
class FileSource : public icons::Source {
public:
    explicit FileSource(const char* path) {
        struct stat before {};
        if (path == nullptr || stat(path, &before) != 0 || !S_ISREG(before.st_mode)) return;
        fd_ = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return;
        struct stat now {};
        if (fstat(fd_, &now) != 0 || !S_ISREG(now.st_mode) || now.st_size <= 0) return;
        size_ = static_cast<uint64_t>(now.st_size);
        head_.resize(static_cast<size_t>(size_ < kHeadBytes ? size_ : kHeadBytes));
        if (!ReadExactly(0, head_.data(), head_.size())) size_ = 0;
    }
    ~FileSource() override {
        if (fd_ >= 0) close(fd_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t Size() const override { return size_; }

    icons::Bytes Read(uint64_t offset, uint64_t length) override {
        if (length == 0 || !Has(offset, length)) return {};
        if (offset + length <= head_.size()) return {head_.data() + offset, static_cast<size_t>(length)};
        pieces_.emplace_back(static_cast<size_t>(length));
        std::vector<uint8_t>& piece = pieces_.back();
        if (!ReadExactly(offset, piece.data(), piece.size())) {
            pieces_.pop_back();
            return {};
        }
        return {piece.data(), piece.size()};
    }

private:
    static constexpr uint64_t kHeadBytes = 4096;

    bool ReadExactly(uint64_t offset, uint8_t* out, size_t length) const {
        while (length > 0) {
            const ssize_t got = pread(fd_, out, length, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // an error, or the file shrank meanwhile
            out += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<size_t>(got);
        }
        return true;
    }

    int fd_ = -1;
    uint64_t size_ = 0;
    std::vector<uint8_t> head_;
    std::list<std::vector<uint8_t>> pieces_;  // a list, so earlier views stay where they are
};

}  // namespace

HICON ExtractIconA(HINSTANCE, const char* path, UINT index) {
    FileSource file(path);
    if (file.Size() == 0) return 0;
    return icons::ExtractIconFrom(file, index);
}

}  // namespace win
