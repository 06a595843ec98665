/*
 * Builds, in memory, icon and cursor files, 32-bit and 16-bit DLLs, and the PNG images and bitmaps
 * to put in them, with counts, sizes and orders that are costly for a reader. Small helpers write
 * fields at byte offsets into a growing vector. Each container builder lays out its directories,
 * places the image bytes and stores their offsets in the entries. The PNG and bitmap builders are
 * independent of the containers, and AllShapes and SeedShapes combine the two into named sets.
 * Nothing is random: noise comes from fixed seeds and hashes, so a shape can be rebuilt from its
 * parameters.
 */
#include "platform/shell/tests/crafted_files.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace crafted {

namespace {

// A 40-byte header, 16 colours of 4 bytes, 32 rows of 16 bytes and 32 mask rows of 4 bytes: 744
// bytes.
constexpr uint32_t kSmallImage = 40 + 16 * 4 + 32 * 16 + 32 * 4;  // 32 x 32, 4 bits, with mask
// In a resource directory entry this bit makes the target a subdirectory instead of a data entry,
// and makes the name an offset to a string instead of a number.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kEightMiB = 8u << 20;

// Little-endian. Grows the buffer when the field lies past its end, so iterators and pointers into
// it may not survive a call. Only the low 16 bits of v are stored: 65,536 is written as 0.
void Put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// Rounds up to a multiple of `to`, which need not be a power of two but must not be 0. Align(4102,
// 4096) is 8192, and an exact multiple stays as it is.
size_t Align(size_t v, size_t to) { return (v + to - 1) / to * to; }

// The header of a 32 x 32 4-bit bitmap at `at`; the colour table and rows are the zeros after it.
void PutImageHeader(Bytes& b, size_t at) {
    // Only ever grows the buffer, so a header can be placed inside the range that an earlier image
    // claims without cutting that range short.
    if (b.size() < at + kSmallImage) b.resize(at + kSmallImage);
    Put32(b, at, 40);
    Put32(b, at + 4, 32);
    // Twice the 32 rows, because the height in an icon's bitmap counts the colour rows and the
    // mask rows together.
    Put32(b, at + 8, 64);
    Put16(b, at + 12, 1);
    Put16(b, at + 14, 4);
}

// The first eight bytes of a directory entry, shared by icon files and icon groups: 32 x 32,
// 16 colours, one plane, `bits` bits per pixel.
void PutEntryDescription(Bytes& b, size_t e, uint32_t bits) {
    // These three bytes are stored without growing the buffer, so the caller must have made room
    // for the entry first.
    b[e] = 32;
    b[e + 1] = 32;
    b[e + 2] = 16;
    // A cursor file keeps its hotspot in these two fields, so there the values 1 and 4 read as the
    // point (1, 4) and say nothing about depth.
    Put16(b, e + 4, 1);
    Put16(b, e + 6, bits);
}

// The six-byte header and `images` 14-byte entries of an icon group, ids 1 ... images; the
// first entry is the best by its description (32 bits).
Bytes GroupData(uint32_t images, uint32_t imageBytes) {
    Bytes g(6 + size_t{images} * 14, 0);
    Put16(g, 2, 1);
    Put16(g, 4, images);
    for (uint32_t i = 0; i < images; ++i) {
        const size_t e = 6 + size_t{i} * 14;
        PutEntryDescription(g, e, i == 0 ? 32 : 4);
        Put32(g, e + 8, imageBytes);
        // Ids are 16 bits wide and start at 1, so 65,535 images is the most that a group can name
        // without repeating or wrapping.
        Put16(g, e + 12, i + 1);
    }
    return g;
}

// A resource tree under construction; offsets are from its start.
struct Tree {
    // The address at which the section is mapped. Directory entries hold offsets from the start of
    // the tree, but data entries hold image addresses, so only the latter have this added.
    static constexpr uint32_t kRva = 0x1000;
    Bytes b;

    // Reserves a 16-byte header and 8 bytes for each entry, all zero, and returns its offset. The
    // entries are filled in later through Entry. Callers keep offsets and not pointers, since each
    // later addition may move the buffer.
    uint32_t Directory(uint32_t named, uint32_t ids) {
        const uint32_t at = static_cast<uint32_t>(Align(b.size(), 4));
        b.resize(at + 16 + 8 * size_t{named + ids}, 0);
        Put16(b, at + 12, named);
        Put16(b, at + 14, ids);
        return at;
    }
    // Index i runs over the named entries first and then the numbered ones, as the format stores
    // them. The target needs kHighBit when it is a directory.
    void Entry(uint32_t dir, uint32_t i, uint32_t name, uint32_t target) {
        Put32(b, dir + 16 + 8 * size_t{i}, name);
        Put32(b, dir + 16 + 8 * size_t{i} + 4, target);
    }
    // Takes an offset from the start of the tree and stores it as an address: 0x200 becomes
    // 0x1200. The last eight bytes of the entry stay zero.
    uint32_t Data(uint32_t offset, uint32_t size) {
        const uint32_t at = static_cast<uint32_t>(Align(b.size(), 4));
        b.resize(at + 16, 0);
        Put32(b, at, kRva + offset);
        Put32(b, at + 4, size);
        return at;
    }
    uint32_t Append(const Bytes& data) {
        const uint32_t at = static_cast<uint32_t>(Align(b.size(), 4));
        b.resize(at);
        b.insert(b.end(), data.begin(), data.end());
        return at;
    }
};

}  // namespace

// The images must number at least 1, because images - 1 is unsigned. Neighbouring images overlap
// whenever spacing is smaller than imageBytes.
Bytes IconFile(uint16_t type, uint32_t images, uint32_t imageBytes, uint32_t spacing) {
    const size_t base = Align(6 + size_t{images} * 16, 4096);
    // Ends exactly where the last image's claim ends, so every claim lies within the file. With
    // 256 images of 8 MiB at 4 KiB spacing, base is 8192 and the file is 9,441,280 bytes, though
    // the claims add up to 2 GiB.
    Bytes f(base + size_t{images - 1} * spacing + imageBytes, 0);
    Put16(f, 2, type);
    Put16(f, 4, images);
    for (uint32_t i = 0; i < images; ++i) {
        const size_t e = 6 + size_t{i} * 16;
        // In an icon file the first entry is the best by its description.
        PutEntryDescription(f, e, type == 1 && i == 0 ? 32 : 4);
        Put32(f, e + 8, imageBytes);
        Put32(f, e + 12, static_cast<uint32_t>(base + size_t{i} * spacing));
        PutImageHeader(f, base + size_t{i} * spacing);
    }
    return f;
}

namespace {

// PeFile, with `image` (when not empty, and the languages shared) as the one image in place of
// the small bitmap.
Bytes PeFileWith(const PeShape& s, const Bytes& image) {
    const bool shared = s.sharedLanguages > 0;
    Tree t;
    const uint32_t root = t.Directory(0, 2);
    const uint32_t groupType = t.Directory(0, s.groups);
    const uint32_t iconType = t.Directory(0, s.images);
    // One language directory, and below it one copy of the group's data, serves all the groups.
    // More groups therefore cost 8 bytes each and no further image entries.
    const uint32_t groupLanguages = t.Directory(0, 1);
    // Resource type 3 is an icon and 14 an icon group; the entries of a directory are expected in
    // ascending order of id.
    t.Entry(root, 0, 3, kHighBit | iconType);
    t.Entry(root, 1, 14, kHighBit | groupType);
    for (uint32_t k = 0; k < s.groups; ++k) t.Entry(groupType, k, k + 1, kHighBit | groupLanguages);
    // An image passed in is used only with shared languages; without them each icon gets its own
    // small bitmap header and s.imageBytes as its size.
    const bool ownImage = shared && !image.empty();
    const auto sharedBytes = static_cast<uint32_t>(ownImage ? image.size() : kSmallImage);
    const Bytes group = GroupData(s.images, shared ? sharedBytes : s.imageBytes);
    const uint32_t groupAt = t.Append(group);
    // Data grows the tree before Entry writes to it, which does no harm because both work from
    // offsets.
    t.Entry(groupLanguages, 0, 0, t.Data(groupAt, static_cast<uint32_t>(group.size())));

    // One slot more than there are icons, because ids start at 1 and slot 0 is never looked up.
    std::vector<uint32_t> languagesOf(s.images + 1);  // by icon id
    if (shared) {
        // Half the entries have names and the rest have numbers: 6,000 gives 3,000 of each, while
        // 1 gives no named entry and a single numbered one.
        const uint32_t named = s.sharedLanguages / 2, ids = s.sharedLanguages - named;
        const uint32_t languages = t.Directory(named, ids);
        // A resource name is a 16-bit length followed by UTF-16 characters, here the one letter X.
        // All the named entries point to this same string.
        const uint32_t name = t.Append({1, 0, 'X', 0});
        uint32_t imageAt = static_cast<uint32_t>(Align(t.b.size(), 4));
        if (ownImage) {
            imageAt = t.Append(image);
        } else {
            PutImageHeader(t.b, imageAt);
        }
        const uint32_t data = t.Data(imageAt, sharedBytes);
        for (uint32_t i = 0; i < named; ++i) t.Entry(languages, i, kHighBit | name, data);
        // Numbers fall from high to low and never go below 0x800, so neither 0 (neutral) nor 0x409
        // (US English) occurs. For 3,000 entries they run from 5047 down to 2048. The remainder
        // keeps them within 16 bits; past 61,440 entries the numbers start to repeat.
        for (uint32_t i = 0; i < ids; ++i) t.Entry(languages, named + i, 0x800 + (ids - 1 - i) % 0xF000, data);
        std::fill(languagesOf.begin(), languagesOf.end(), languages);
    } else {
        std::vector<uint32_t> entries(s.images + 1);
        for (uint32_t id = 1; id <= s.images; ++id) {
            languagesOf[id] = t.Directory(0, 1);
            entries[id] = t.Data(0, s.imageBytes);
        }
        // Every directory and data entry has to exist before this point. The images begin after
        // them at a fixed spacing, so anything added later would land among the images.
        const size_t base = Align(t.b.size(), 4096);
        for (uint32_t id = 1; id <= s.images; ++id) {
            const size_t at = base + size_t{id - 1} * s.spacing;
            PutImageHeader(t.b, at);
            // Replaces the provisional address given when the data entry was made, now that the
            // image's place is known.
            Put32(t.b, entries[id], Tree::kRva + static_cast<uint32_t>(at));
            t.Entry(languagesOf[id], 0, 0, entries[id]);
        }
        // Extends the tree to the end of the last image's claim, since writing a header adds only
        // the 744 bytes of the small bitmap.
        t.b.resize(base + size_t{s.images - 1} * s.spacing + s.imageBytes, 0);
    }
    for (uint32_t k = 0; k < s.images; ++k) {
        // With three images, descending stores 3, 2, 1. A reader cannot then rely on a binary
        // search by id and has to go through the directory.
        const uint32_t id = s.descending ? s.images - k : k + 1;
        t.Entry(iconType, k, id, kHighBit | languagesOf[id]);
    }

    // All headers fit in the first 0x200 bytes and the tree follows them. The optional header
    // begins at 0x40 + 4 (signature) + 20 (file header) = 0x58.
    constexpr size_t kRsrcFile = 0x200, kOptional = 0x58;
    Bytes f(kRsrcFile, 0);
    f[0] = 'M';
    f[1] = 'Z';
    Put32(f, 0x3C, 0x40);
    Put32(f, 0x40, 0x00004550);  // "PE\0\0"
    Put16(f, 0x44, 0x14C);       // i386
    Put16(f, 0x46, 1);           // one section
    Put16(f, 0x54, 224);         // optional header size
    Put16(f, 0x56, 0x2102);      // a DLL
    Put16(f, kOptional, 0x10B);  // PE32
    Put32(f, kOptional + 92, 16);
    const auto treeSize = static_cast<uint32_t>(Align(t.b.size(), 0x200));
    // The data directories start 96 bytes into the optional header at 8 bytes each, and the
    // resource directory is number 2, hence the 16.
    Put32(f, kOptional + 96 + 16, Tree::kRva);
    Put32(f, kOptional + 96 + 20, treeSize);
    const size_t section = kOptional + 224;
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, f.begin() + section);
    Put32(f, section + 8, treeSize);
    Put32(f, section + 12, Tree::kRva);
    Put32(f, section + 16, treeSize);
    Put32(f, section + 20, kRsrcFile);
    Put32(f, section + 36, 0x40000040u);
    // Pads the tree to the size already declared in the section header, so that the section's raw
    // data is wholly in the file.
    t.b.resize(treeSize, 0);
    f.insert(f.end(), t.b.begin(), t.b.end());
    return f;
}

}  // namespace

Bytes PeFile(const PeShape& s) { return PeFileWith(s, {}); }

Bytes NeFile(const NeShape& s) {
    constexpr size_t kNe = 0x40, kTable = kNe + 0x40;
    constexpr uint32_t kTableLimit = 0x10000;  // the most of a resource table that a reader reads
    // Offsets and sizes in a 16-bit resource table are counted in units of 1 << shift bytes. Units
    // of 4096 let successive images start 4 KiB apart by adding 1 to the offset.
    const unsigned shift = s.manyIcons ? 9 : 12;
    const uint32_t unit = 1u << shift;
    const uint32_t groupBlock = 8 + 12 * s.groups;
    // Fills the table up to its limit. Taken off are the shift word, the block of groups, the
    // 8-byte head of the icon block and the closing zero word. With 50 groups that leaves 64,916
    // bytes, or 5,409 entries of 12 bytes.
    const uint32_t icons = s.manyIcons ? (kTableLimit - 2 - groupBlock - 8 - 2) / 12 : s.images;
    const size_t tableEnd = kTable + 2 + groupBlock + 8 + 12 * size_t{icons} + 2;

    Bytes f(tableEnd + 1, 0);
    f[0] = 'M';
    f[1] = 'Z';
    Put32(f, 0x3C, kNe);
    f[kNe] = 'N';
    f[kNe + 1] = 'E';
    Put16(f, kNe + 0x24, static_cast<uint32_t>(kTable - kNe));
    Put16(f, kNe + 0x26, static_cast<uint32_t>(tableEnd - kNe));  // resident names after it
    Put16(f, kTable, shift);

    const Bytes group = GroupData(s.images, s.manyIcons ? kSmallImage : s.imageBytes);
    const size_t groupAt = Align(f.size(), unit);
    f.resize(groupAt);
    f.insert(f.end(), group.begin(), group.end());
    // The size field has 16 bits and counts units: a group of 65,535 images takes 917,496 bytes,
    // which is 1,792 units of 512.
    const auto groupUnits = static_cast<uint32_t>(Align(group.size(), unit) / unit);

    size_t at = kTable + 2;
    // The high bit marks a type given by number, here 14 for icon groups; the ids below and the
    // icon type 3 are marked the same way.
    Put16(f, at, 0x800E);
    Put16(f, at + 2, s.groups);
    for (uint32_t k = 0; k < s.groups; ++k) {
        const size_t e = at + 8 + 12 * size_t{k};
        // Every group entry points to the same data, as in the 32-bit DLL.
        Put16(f, e, static_cast<uint32_t>(groupAt / unit));
        Put16(f, e + 2, groupUnits);
        Put16(f, e + 4, 0x1C30);
        Put16(f, e + 6, 0x8000 | (k + 1));
    }
    at += groupBlock;
    Put16(f, at, 0x8003);
    Put16(f, at + 2, icons);
    const size_t imagesAt = Align(f.size(), unit);
    for (uint32_t k = 0; k < icons; ++k) {
        const size_t e = at + 8 + 12 * size_t{k};
        if (s.manyIcons) {
            // All the entries share one image, and their ids run from the highest down to 1. Ids
            // in the group above the number of icons have no entry here.
            Put16(f, e, static_cast<uint32_t>(imagesAt / unit));
            Put16(f, e + 2, static_cast<uint32_t>(Align(kSmallImage, unit) / unit));
            Put16(f, e + 6, 0x8000 | (icons - k));
        } else {
            Put16(f, e, static_cast<uint32_t>(imagesAt / unit + k));
            // The division rounds down, so imageBytes should be a multiple of 4096; 8 MiB gives
            // 2,048 units.
            Put16(f, e + 2, s.imageBytes / unit);
            Put16(f, e + 6, 0x8000 | (k + 1));
        }
        Put16(f, e + 4, 0x1C30);
    }
    if (s.manyIcons) {
        PutImageHeader(f, imagesAt);
    } else {
        for (uint32_t k = 0; k < icons; ++k) PutImageHeader(f, imagesAt + size_t{k} * unit);
        f.resize(imagesAt + size_t{icons - 1} * unit + s.imageBytes, 0);
    }
    return f;
}

Bytes PeFileOf(uint32_t groups, const Bytes& image) {
    // Asking for one shared language is what makes PeFileWith take the image; the image size and
    // spacing play no part in that mode.
    return PeFileWith({.groups = groups, .images = 1, .descending = false, .sharedLanguages = 1, .imageBytes = 0, .spacing = 0},
                      image);
}

Bytes IconFileOf(const Bytes& image) { return IconFileNamingOnce(1, image); }

Bytes IconFileNamingOnce(uint32_t entries, const Bytes& image) {
    Bytes f(6 + size_t{entries} * 16, 0);
    Put16(f, 2, 1);
    Put16(f, 4, entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t e = 6 + size_t{i} * 16;
        PutEntryDescription(f, e, 32);
        Put32(f, e + 8, static_cast<uint32_t>(image.size()));
        // While the loop runs the buffer holds only the header and entries, so its size is the
        // offset at which the image will start: 22 for one entry, 16,006 for 1,000. Appending the
        // image any earlier would spoil this.
        Put32(f, e + 12, static_cast<uint32_t>(f.size()));
    }
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

Bytes PeGroupNamingOnce(uint32_t entries, const Bytes& image) {
    // The group has a different id for each entry, but all those ids lead through one language
    // directory to a single copy of the image.
    return PeFileWith({.groups = 1, .images = entries, .descending = false, .sharedLanguages = 1, .imageBytes = 0, .spacing = 0},
                      image);
}

namespace {

// PNG stores its integers with the high byte first, unlike the other formats here. This one
// appends and does not write at an offset.
void PutBigEndian(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}


// zlib's stream of `data` followed by `zeros` zero bytes; without `finish`, the stream is flushed
// after `data` and stops there, its end missing.
Bytes Deflate(const Bytes& data, uint64_t zeros, bool finish) {
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit");
    Bytes out;
    uint8_t buffer[64 * 1024];
    static const uint8_t kZeros[64 * 1024] = {};
    // Runs deflate until the input is used up and a call leaves room in the output buffer; a full
    // buffer may mean that more output is waiting.
    auto pump = [&](const uint8_t* in, size_t length, int flush) {
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(length);
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || z.avail_in != 0);
    };
    // The sync flush is needed only when the data is the last input of an unfinished stream. It
    // brings out everything compressed so far, so the data can be decoded although the final block
    // and checksum are absent.
    pump(data.data(), data.size(), finish || zeros > 0 ? Z_NO_FLUSH : Z_SYNC_FLUSH);
    for (uint64_t left = zeros; left > 0;) {
        // Feeding the zeros from one 64 KiB block means that a trailing gigabyte never has to be
        // held in memory.
        const size_t n = left < sizeof kZeros ? static_cast<size_t>(left) : sizeof kZeros;
        pump(kZeros, n, Z_NO_FLUSH);
        left -= n;
    }
    if (finish) pump(nullptr, 0, Z_FINISH);
    if (!finish && zeros > 0) pump(nullptr, 0, Z_SYNC_FLUSH);
    deflateEnd(&z);
    return out;
}

Bytes Deflated(size_t bytes, uint8_t value) { return Deflate(Bytes(bytes, value), 0, true); }

}  // namespace

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
    PutBigEndian(png, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length is written.
    const size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian(png, static_cast<uint32_t>(crc32(0, png.data() + at, static_cast<uInt>(png.size() - at))));
}

uint32_t PngPixel(uint32_t x, uint32_t y) {
    // Opaque and see-through squares of 4 pixels, each colour a mix of both coordinates.
    const uint32_t alpha = ((x / 4 + y / 4) % 3 == 0) ? 0x00 : 0xFF;
    // The layout is alpha, red, green, blue from the top byte. At (4, 0) the square is opaque, red
    // is 148, green 20 and blue 52, giving 0xFF941434.
    return (alpha << 24) | ((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 + y * 71) & 0xFF) << 8 | ((x ^ y) * 13 & 0xFF);
}

uint64_t PngRowBytes(uint32_t width, uint32_t height) { return uint64_t{height} * (1 + uint64_t{width} * 4); }

Bytes PngStream(const PngShape& s) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    PutBigEndian(header, s.width);
    PutBigEndian(header, s.height);
    const uint8_t colourType = s.grey ? 0 : s.alpha ? 6 : 2;
    header.insert(header.end(), {static_cast<uint8_t>(s.sixteenBits ? 16 : 8), colourType, 0, 0, 0});  // not interlaced
    PutChunk(png, "IHDR", header);
    // Compressed once and reused in each text chunk, so many texts cost little to build though a
    // reader may inflate every one.
    const Bytes text = s.texts > 0 ? Deflated(s.textBytes, 'A') : Bytes{};
    for (uint32_t i = 0; i < s.texts; ++i) {
        Bytes chunk;
        const char* keyword = "Comment";
        chunk.insert(chunk.end(), keyword, keyword + 8);  // with its NUL
        if (i % 2 == 0) {
            chunk.push_back(0);  // zTXt: the method, then the stream
        } else {
            chunk.insert(chunk.end(), {1, 0, 0, 0});  // iTXt: compressed, method, no language or translation
        }
        chunk.insert(chunk.end(), text.begin(), text.end());
        PutChunk(png, i % 2 == 0 ? "zTXt" : "iTXt", chunk);
    }
    if (s.texts > 0) {
        // The NUL inside separates the keyword from the text and is kept; only the literal's
        // closing NUL is dropped, leaving 13 bytes.
        const char plain[] = "Title\0crafted";
        PutChunk(png, "tEXt", Bytes(plain, plain + sizeof plain - 1));
        PutChunk(png, "vpAg", Deflated(s.textBytes, 0));
    }
    Bytes rows;
    // A reservation only, computed for 8-bit RGBA. Rows of 16-bit samples are longer and make the
    // vector grow.
    rows.reserve(static_cast<size_t>(PngRowBytes(s.width, s.height)));
    // Filters predict from the same byte of the pixel to the left, so the distance is a whole
    // pixel: 1 for 8-bit grey, 8 for 16-bit RGBA.
    const size_t bpp = (s.grey ? 1 : s.alpha ? 4 : 3) * (s.sixteenBits ? 2 : 1);
    Bytes prior(s.width * bpp, 0), raw;
    for (uint32_t y = 0; y < s.height; ++y) {
        raw.clear();
        for (uint32_t x = 0; x < s.width; ++x) {
            uint32_t p = PngPixel(x, y);
            if (s.noise) {
                // Samples that do not compress: a hash of the coordinates, opaque.
                uint32_t h = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u);
                h ^= h >> 15;
                h *= 0x2C1B3C6Du;
                h ^= h >> 12;
                p = 0xFF000000u | (h & 0xFFFFFF);
            }
            // A 16-bit sample is the 8-bit one over a low byte of its own.
            auto sample = [&](uint8_t v) {
                raw.push_back(v);
                if (s.sixteenBits) raw.push_back(static_cast<uint8_t>(v ^ x ^ 0x5A));
            };
            if (s.grey) {
                sample(static_cast<uint8_t>(p >> 8));
                continue;
            }
            sample(static_cast<uint8_t>(p >> 16));
            sample(static_cast<uint8_t>(p >> 8));
            sample(static_cast<uint8_t>(p));
            if (s.alpha) sample(static_cast<uint8_t>(p >> 24));
        }
        rows.push_back(s.filter);
        for (size_t i = 0; i < raw.size(); ++i) {
            // Left, above and above-left, counted as 0 outside the image. They are taken from the
            // unfiltered bytes, which is what a decoder has at that point.
            const int a = i >= bpp ? raw[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            int predicted = 0;
            switch (s.filter) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: {
                // Distances of a + b - c from a, b and c, with ties going to a and then b. For a =
                // 10, b = 20, c = 12 they are 8, 2 and 6, so b is chosen.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: break;
            }
            // The difference wraps at 256 and the decoder's addition wraps back: 5 predicted as 10
            // is stored as 251, and 251 + 10 gives 5 again.
            rows.push_back(static_cast<uint8_t>(raw[i] - predicted));
        }
        prior = raw;
    }
    const Bytes stream = Deflate(rows, s.trailingBytes, s.complete);
    // A decoder joins the IDAT chunks into one stream, so the cuts may fall anywhere. idatBytes
    // must be at least 1 for the loop to advance; each chunk adds 12 bytes around its data.
    for (size_t at = 0; at < stream.size(); at += s.idatBytes) {
        const size_t n = std::min<size_t>(s.idatBytes, stream.size() - at);
        PutChunk(png, "IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                    stream.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
    if (s.complete) PutChunk(png, "IEND", {});
    return png;
}

Bytes FailingPng(uint32_t side) {
    Bytes png = PngStream({.width = side, .height = side, .complete = false});
    // An incomplete PNG has no IEND, so the byte removed is the last of the final IDAT chunk's
    // checksum.
    png.pop_back();
    return png;
}

Bytes NoiseBitmap(uint32_t width, uint32_t height, uint16_t bits, bool bitfields, bool mask) {
    const size_t table = bits <= 8 ? size_t{1} << bits : 0;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits need 30 bytes and take 32.
    const size_t xorStride = (size_t{width} * bits + 31) / 32 * 4, andStride = (size_t{width} + 31) / 32 * 4;
    const size_t masks = bitfields ? 12 : 0;
    Bytes b(40 + masks + table * 4 + xorStride * height + (mask ? andStride * height : 0), 0);
    uint32_t seed = 0x2545F491u;
    // Covers everything after the header, colour table and mask included. The channel masks have
    // to be written after this loop, which would otherwise overwrite them.
    for (size_t i = 40; i < b.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(seed >> 24);
    }
    Put32(b, 0, 40);
    Put32(b, 4, width);
    // Doubled even when the mask is left out, so in that case the header promises mask rows that
    // the data lacks.
    Put32(b, 8, height * 2);
    Put16(b, 12, 1);
    Put16(b, 14, bits);
    Put32(b, 16, bitfields ? 3 : 0);
    Put32(b, 32, 0);
    if (bitfields) {
        // Channels of 5, 6 and 3 bits at 16 bits; of 10, 11 and 7 bits at 32.
        const uint32_t m16[3] = {0xF800, 0x07E0, 0x0007}, m32[3] = {0xFFC00000u, 0x003FF800u, 0x0000007Fu};
        // Any depth other than 16 gets the 32-bit masks, the 1-bit image included. Bits 3 and 4 at
        // 16 bits, and 7 to 10 at 32, belong to no channel but still hold noise.
        for (int i = 0; i < 3; ++i) Put32(b, 40 + 4 * static_cast<size_t>(i), bits == 16 ? m16[i] : m32[i]);
    }
    return b;
}

std::vector<Named> LargeImages(uint32_t side) {
    const std::string size = std::to_string(side);
    std::vector<Named> images;
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        images.push_back({size + "-" + std::to_string(bits) + "bit", NoiseBitmap(side, side, bits, false)});
        // Channel masks are added at 16 and 32 bits, where they select the colours, and at 1 bit,
        // where a colour table follows them.
        if (bits == 1 || bits == 16 || bits == 32) {
            images.push_back({size + "-" + std::to_string(bits) + "bit-bitfields", NoiseBitmap(side, side, bits, true)});
        }
    }
    images.push_back({size + "-32bit-nomask", NoiseBitmap(side, side, 32, false, false)});
    images.push_back({size + "-png", PngStream({.width = side, .height = side})});
    images.push_back({size + "-png-rgb", PngStream({.width = side, .height = side, .alpha = false})});
    images.push_back({size + "-png-paeth", PngStream({.width = side, .height = side, .filter = 4})});
    return images;
}

std::vector<Named> AllShapes() {
    std::vector<Named> shapes;
    shapes.push_back({"cursor-256x8MiB.cur", IconFile(2, 256, kEightMiB, 4096)});
    shapes.push_back({"icon-256x8MiB.ico", IconFile(1, 256, kEightMiB, 4096)});
    shapes.push_back({"pe-group65535-outoforder.dll", PeFile({})});
    shapes.push_back({"pe-256x8MiB.dll", PeFile({.images = 256, .descending = false, .sharedLanguages = 0,
                                                 .imageBytes = kEightMiB, .spacing = 4096})});
    shapes.push_back({"ne-group65535-outoforder.dll", NeFile({})});
    shapes.push_back({"ne-256x8MiB.dll", NeFile({.images = 256, .manyIcons = false})});
    // PNG images whose text chunks or trailing data would be inflated: about 1 MB each.
    const Bytes texts = PngStream({.texts = 1000, .textBytes = 1u << 20});
    const Bytes trailing = PngStream({.trailingBytes = uint64_t{1} << 30});
    shapes.push_back({"icon-png-1000texts.ico", IconFileOf(texts)});
    shapes.push_back({"pe-png-1000texts.dll", PeFileOf(50, texts)});
    shapes.push_back({"icon-png-trailing1GiB.ico", IconFileOf(trailing)});
    shapes.push_back({"pe-png-trailing1GiB.dll", PeFileOf(50, trailing)});
    // 50 groups that share one image of the largest size, of every depth and layout.
    for (const auto& [name, image] : LargeImages(1024)) shapes.push_back({"pe-" + name + ".dll", PeFileOf(50, image)});
    // 2000 groups that share one PNG image whose stream is cut into one-byte IDAT chunks (about
    // 160,000 of them), or one of 8 MiB of 16-bit Paeth rows.
    shapes.push_back({"pe-2000-png-onebyte-idat.dll",
                      PeFileOf(2000, PngStream({.width = 390, .height = 390, .idatBytes = 1, .grey = true, .noise = true}))});
    shapes.push_back({"pe-2000-png-16bit-paeth.dll",
                      PeFileOf(2000, PngStream({.width = 1024, .height = 1024, .filter = 4, .sixteenBits = true}))});
    return shapes;
}

std::vector<Named> SeedShapes(uint32_t maxBytes) {
    // Images and entries in proportion to the room: 64 images of 2 MiB in 4 MiB, 16 of 128 KiB
    // in 256 KiB; groups of 65,535 images where they fit, of 4,096 otherwise.
    const bool large = maxBytes >= (4u << 20);
    // maxBytes only chooses between two sets of sizes; no result is measured against it. The
    // larger icon file is 4,096 + 63 x 4,096 + 2 MiB = 2,359,296 bytes, the smaller one 196,608.
    const uint32_t images = large ? 64 : 16, imageBytes = large ? 2u << 20 : 128u << 10;
    const uint32_t group = large ? 65535 : 4096;
    std::vector<Named> shapes;
    shapes.push_back({"cursor", IconFile(2, images, imageBytes, 4096)});
    shapes.push_back({"icon", IconFile(1, images, imageBytes, 4096)});
    // The languages are split evenly into named and numbered, so 2 x 65,535 fills both 16-bit
    // counts to their maximum.
    shapes.push_back({"pe-group-outoforder", PeFile({.images = group, .sharedLanguages = 2 * group})});
    shapes.push_back({"pe-overlapping", PeFile({.images = images, .descending = false, .sharedLanguages = 0,
                                                .imageBytes = imageBytes, .spacing = 4096})});
    shapes.push_back({"ne-group-outoforder", NeFile({.images = group})});
    shapes.push_back({"ne-overlapping", NeFile({.images = images, .manyIcons = false, .imageBytes = imageBytes})});
    // PNG images with text chunks and trailing data, in an icon file and shared by a DLL's groups,
    // and a stream that lacks its end; each well inside the room.
    const uint32_t texts = large ? 1000 : 100;
    const uint64_t trailing = large ? uint64_t{1} << 30 : uint64_t{64} << 20;
    const Bytes textPng = PngStream({.texts = texts, .textBytes = 1u << 20});
    const Bytes trailingPng = PngStream({.trailingBytes = trailing});
    shapes.push_back({"icon-png-texts", IconFileOf(textPng)});
    shapes.push_back({"pe-png-texts", PeFileOf(50, textPng)});
    shapes.push_back({"icon-png-trailing", IconFileOf(trailingPng)});
    shapes.push_back({"pe-png-trailing", PeFileOf(50, trailingPng)});
    shapes.push_back({"icon-png-unended", IconFileOf(PngStream({.complete = false}))});
    // Images of every depth and layout at 256 x 256: their paths are those of the largest
    // size, while an input stays quick enough to decode some twenty times (the target's calls)
    // under the fuzzer's instrumentation, which makes each pixel a hundred times dearer.
    for (const auto& [name, image] : LargeImages(256)) shapes.push_back({"pe-" + name, PeFileOf(4, image)});
    return shapes;
}

}  // namespace crafted
