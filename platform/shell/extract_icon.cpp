// ExtractIconA: counts the icons of a file or hands out one of them as a new icon handle.
//
// Each call opens the file, reads only the structures that lead to the icon asked for, and
// closes it again; nothing of the file is kept between calls (the imaging layer keeps a few
// decoded PNG images by their bytes, see DecodeImage). Only regular files are read, and nothing
// else is ever opened (opening a FIFO wakes a writer waiting on it, and opening some devices has
// effects of its own): see FileSource.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/shell/icon_readers.h"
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

// The image to make the icon from: the best of an icon file, or of a program's icon group.
Bytes ImageOf(Source& file, Kind kind, GroupRef ref) {
    switch (kind) {
        case Kind::IconFile:
            return ref.byId || ref.value != 0 ? Bytes{} : IconFileImage(file);
        case Kind::Pe:
            return PeGroupImage(file, ref);
        case Kind::Ne:
            return NeGroupImage(file, ref);
        case Kind::None:
            break;
    }
    return {};
}

// Makes the icon from the chosen image, scaled to the standard size as it is decoded when its
// size differs. A 1-bit image whose table is black and white becomes a monochrome icon at every
// size, as on the platform.
HICON MakeIcon(Source& file, Bytes chosen) {
    DecodedImage decoded;
    if (chosen.size == 0 ||
        !DecodeImage(chosen, &decoded, {.width = kStandardIconSize, .height = kStandardIconSize, .budget = &file})) {
        return 0;
    }
    decoded.image.monochrome = decoded.blackAndWhite;
    return CreateIconFromImage(std::move(decoded.image));
}

uint32_t CountIcons(Source& file) {
    switch (KindOf(file)) {
        case Kind::IconFile:
            return IconFileCount(file);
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

Bytes Source::Read(uint64_t offset, uint64_t length) {
    if (length == 0 || !Has(offset, length) || spent()) return {};
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
        if (offset >= it->offset && offset + length <= it->offset + it->bytes.size) {
            return it->bytes.Sub(offset - it->offset, length);
        }
    }
    const uint64_t begin = offset & ~(kBlock - 1);
    const uint64_t blocksEnd = (offset + length + kBlock - 1) & ~(kBlock - 1);
    const uint64_t size = (blocksEnd < Size() ? blocksEnd : Size()) - begin;
    if (!MayRead(size)) return {};
    Piece piece{begin, {}, nullptr};
    piece.bytes = Fetch(begin, static_cast<size_t>(size), &piece.owner);
    if (piece.bytes.size != size) return {};
    CountRead(size);
    pieces_.push_back(std::move(piece));
    return pieces_.back().bytes.Sub(offset - begin, length);
}

HICON ExtractIconFrom(Source& file, UINT index) {
    // The first block, where every format has its headers, read first by every kind of source
    // alike, so that a file and the same bytes in memory keep the same account of their reads.
    if (file.Read(0, 1).size == 0) return 0;
    if (index == kCountIndex) {
        const uint32_t count = CountIcons(file);
        return file.work().exhausted ? 0 : count;
    }
    GroupRef ref;
    if (static_cast<int32_t>(index) < 0) {
        ref.byId = true;
        ref.value = static_cast<uint32_t>(-static_cast<int64_t>(static_cast<int32_t>(index)));
        if (ref.value > 0xFFFF) return 0;
    } else {
        ref.value = index;
    }
    const Bytes chosen = ImageOf(file, KindOf(file), ref);
    return file.work().exhausted ? 0 : MakeIcon(file, chosen);
}

HICON ExtractIconFromBytes(Bytes file, UINT index) {
    MemorySource source(file);
    return ExtractIconFrom(source, index);
}

namespace {

// A regular file, read piece by piece with pread as Source::Read asks. Nothing is mapped:
// setting up and tearing down a mapping costs more than the few reads an icon needs, and a
// mapped file that shrinks meanwhile would fault.
//
// The path is looked up once, following links, into a descriptor that only names what stands
// there (O_PATH: nothing is opened, so a FIFO or device sees no open). That descriptor's fstat
// says what it is, and only a regular file is then opened for reading, through the descriptor
// itself (its /proc/self/fd link, which names that very file, not the path again). A name
// swapped for something else in between therefore changes nothing: what was checked is what is
// read. Without /proc the file is opened by its path, without blocking, and read only if it is
// still the file that was checked.
class FileSource : public Source {
public:
    explicit FileSource(const char* path) {
        if (path == nullptr) return;
        const int located = open(path, O_PATH | O_CLOEXEC);
        if (located < 0) return;
        struct stat checked {};
        if (fstat(located, &checked) == 0 && S_ISREG(checked.st_mode) && checked.st_size > 0) {
            fd_ = OpenChecked(located, path, checked);
        }
        close(located);
        if (fd_ >= 0) size_ = static_cast<uint64_t>(checked.st_size);
    }
    ~FileSource() override {
        if (fd_ >= 0) close(fd_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t Size() const override { return size_; }

protected:
    Bytes Fetch(uint64_t offset, size_t length, std::unique_ptr<uint8_t[]>* owner) override {
        *owner = std::make_unique_for_overwrite<uint8_t[]>(length);
        uint8_t* out = owner->get();
        for (size_t done = 0; done < length;) {
            const ssize_t got = pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return {};  // an error, or the file shrank meanwhile
            done += static_cast<size_t>(got);
        }
        return {out, length};
    }

private:
    // The regular file `located` (an O_PATH descriptor of `path`, whose fstat was `checked`)
    // opened for reading, or -1.
    static int OpenChecked(int located, const char* path, const struct stat& checked) {
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", located);
        int fd = open(self, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == ENOENT) fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat now {};
        if (fd >= 0 && (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != checked.st_dev ||
                        now.st_ino != checked.st_ino)) {
            close(fd);
            fd = -1;
        }
        return fd;
    }

    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace

HICON ExtractIconFromPath(const char* path, UINT index, Work* work) {
    FileSource file(path);
    const HICON result = file.Size() == 0 ? 0 : ExtractIconFrom(file, index);
    if (work) *work = file.work();
    return result;
}

}  // namespace icons

HICON ExtractIconA(HINSTANCE, const char* path, UINT index) {
    return icons::ExtractIconFromPath(path, index, nullptr);
}

}  // namespace win
