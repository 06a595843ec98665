// The thumbnail: the image of the first icon that suits the size, drawn as RGBA, brought to fit,
// and written as a PNG file.
#include "thumbnailer/thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace thumbnail {

using win::icons::Bytes;
using win::icons::ImageFacts;
using win::icons::StoredIcon;

std::vector<size_t> Preference(const StoredIcon& icon, int size) {
    struct Candidate {
        size_t index;
        int side;  // the larger of width and height
        int64_t area;
        int bits;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < icon.images.size(); ++i) {
        ImageFacts facts;
        if (!win::icons::PeekImage(icon.images[i].image, &facts)) continue;
        candidates.push_back({i, std::max(facts.width, facts.height), int64_t{facts.width} * facts.height,
                              facts.bitsPerPixel});
    }
    // Big enough ones first, smallest first; then the others, largest first. Within a size,
    // more bits first; then directory order (the sort is stable).
    std::stable_sort(candidates.begin(), candidates.end(), [size](const Candidate& a, const Candidate& b) {
        const bool aBig = a.side >= size, bBig = b.side >= size;
        if (aBig != bBig) return aBig;
        if (a.side != b.side) return aBig ? a.side < b.side : a.side > b.side;
        if (a.area != b.area) return aBig ? a.area < b.area : a.area > b.area;
        return a.bits > b.bits;
    });
    std::vector<size_t> order;
    order.reserve(candidates.size());
    for (const Candidate& c : candidates) order.push_back(c.index);
    return order;
}

bool DecodePicture(Bytes image, win::icons::Source& budget, Picture* out) {
    win::icons::DecodedImage decoded;
    if (!win::icons::DecodeImage(image, &decoded, {.width = 0, .height = 0, .budget = &budget, .once = true})) return false;
    const win::IconImage& icon = decoded.image;
    const size_t count = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
    if (icon.width <= 0 || icon.height <= 0 || icon.colour.size() != count ||
        (!icon.andMask.empty() && icon.andMask.size() != count)) {
        return false;
    }
    out->width = icon.width;
    out->height = icon.height;
    out->rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = icon.colour[i];
        uint8_t alpha;
        if (icon.alphaChannel) {
            alpha = static_cast<uint8_t>(c >> 24);
        } else {
            alpha = !icon.andMask.empty() && icon.andMask[i] != 0 ? 0 : 255;
        }
        uint8_t* p = &out->rgba[i * 4];
        // A transparent pixel is stored black, so that its colour is nobody's business.
        p[0] = alpha == 0 ? 0 : static_cast<uint8_t>(c >> 16);
        p[1] = alpha == 0 ? 0 : static_cast<uint8_t>(c >> 8);
        p[2] = alpha == 0 ? 0 : static_cast<uint8_t>(c);
        p[3] = alpha;
    }
    return true;
}

namespace {

// Each pixel repeated as a square of factor x factor.
Picture Enlarge(const Picture& picture, int factor) {
    Picture out;
    out.width = picture.width * factor;
    out.height = picture.height * factor;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* source = &picture.rgba[static_cast<size_t>(y / factor) * picture.width * 4];
        uint8_t* row = &out.rgba[static_cast<size_t>(y) * out.width * 4];
        for (int x = 0; x < out.width; ++x) std::memcpy(row + x * 4, source + (x / factor) * 4, 4);
    }
    return out;
}

// What each of `to` new pixels takes of `from` old ones along one axis, in whole units: old
// pixel s spans [s * to, (s + 1) * to) and new pixel i spans [i * from, (i + 1) * from), so each
// old pixel weighs the length of its part inside, and the weights of a new pixel sum to `from`.
struct Tap {
    int source;
    uint32_t weight;
};
std::vector<std::vector<Tap>> Coverage(int from, int to) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const int64_t begin = int64_t{i} * from, end = begin + from;
        for (int64_t s = begin / to; s < from && s * to < end; ++s) {
            const int64_t inside = std::min(end, (s + 1) * to) - std::max(begin, s * to);
            if (inside > 0) taps[static_cast<size_t>(i)].push_back({static_cast<int>(s), static_cast<uint32_t>(inside)});
        }
    }
    return taps;
}

// A larger picture made to fit `size` by area averaging, premultiplied by alpha, in exact
// integers: each new pixel's alpha is the mean alpha of the area it covers and its colour the
// alpha-weighted mean colour there, both rounded to nearest. Made a new row at a time from its
// old rows, each summed across once, so that nothing the size of the old picture is made.
Picture Shrink(const Picture& picture, int size) {
    const int side = std::max(picture.width, picture.height);
    Picture out;
    out.width = std::max(1, static_cast<int>((static_cast<int64_t>(picture.width) * size + side / 2) / side));
    out.height = std::max(1, static_cast<int>((static_cast<int64_t>(picture.height) * size + side / 2) / side));
    const auto across = Coverage(picture.width, out.width);
    const auto down = Coverage(picture.height, out.height);
    // The area of a new pixel in the units of the weights.
    const uint64_t area = static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
    const auto width = static_cast<size_t>(out.width);
    std::vector<uint64_t> summed(width * 4), total(width * 4);
    int summedRow = -1;
    out.rgba.resize(width * static_cast<size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        std::fill(total.begin(), total.end(), 0);
        for (const Tap& row : down[static_cast<size_t>(y)]) {
            if (row.source != summedRow) {
                // One old row summed across: each channel times alpha times weight, and alpha.
                const uint8_t* pixels = &picture.rgba[static_cast<size_t>(row.source) * static_cast<size_t>(picture.width) * 4];
                for (size_t x = 0; x < width; ++x) {
                    uint64_t r = 0, g = 0, b = 0, a = 0;
                    for (const Tap& tap : across[x]) {
                        const uint8_t* p = pixels + static_cast<size_t>(tap.source) * 4;
                        const uint64_t weighted = uint64_t{p[3]} * tap.weight;
                        r += p[0] * weighted;
                        g += p[1] * weighted;
                        b += p[2] * weighted;
                        a += weighted;
                    }
                    uint64_t* into = &summed[x * 4];
                    into[0] = r;
                    into[1] = g;
                    into[2] = b;
                    into[3] = a;
                }
                summedRow = row.source;
            }
            for (size_t i = 0; i < width * 4; ++i) total[i] += summed[i] * row.weight;
        }
        // The means rounded to nearest, floor((2n + d) / 2d), through a reciprocal: a 64-bit
        // division per channel took most of the time. For pictures of up to 4096 pixels a side
        // the sums stay below 2^53, so they and 2n + d are exact doubles; the two roundings (of
        // 1 / 2d and of the product) leave the quotient, below 512, off by less than 2^-42. A
        // quotient that is not whole lies at least 1 / 2d (d below 2^33) below the next whole
        // number, so adding 2^-36 lifts a whole quotient that came out a little low back to
        // itself and no other past one: the floor is exact.
        uint8_t* pixels = &out.rgba[static_cast<size_t>(y) * width * 4];
        constexpr double kLift = 0x1p-36;
        const double perArea = 1.0 / (2.0 * static_cast<double>(area));
        for (size_t x = 0; x < width; ++x) {
            const uint64_t* t = &total[x * 4];
            uint8_t* p = pixels + x * 4;
            const auto alpha = static_cast<uint64_t>(static_cast<double>(2 * t[3] + area) * perArea + kLift);
            if (alpha == 0) {
                std::memset(p, 0, 4);
                continue;
            }
            const double perAlpha = 1.0 / (2.0 * static_cast<double>(t[3]));
            for (int c = 0; c < 3; ++c) {
                const auto mean = static_cast<uint64_t>(static_cast<double>(2 * t[c] + t[3]) * perAlpha + kLift);
                p[c] = static_cast<uint8_t>(std::min<uint64_t>(255, mean));
            }
            p[3] = static_cast<uint8_t>(alpha);
        }
    }
    return out;
}

}  // namespace

Picture Fit(const Picture& picture, int size) {
    const int side = std::max(picture.width, picture.height);
    if (side > size) return Shrink(picture, size);
    const int factor = size / side;
    return factor == 1 ? picture : Enlarge(picture, factor);
}

bool MakeThumbnail(win::icons::Source& file, int size, Picture* out) {
    if (size < 1 || size > kMaxSize) return false;
    const StoredIcon icon = win::icons::GroupImages(file, {false, 0});
    if (file.spent()) return false;
    // The best image that decodes: one that its header calls usable but that is damaged
    // further in gives way to the next.
    for (size_t index : Preference(icon, size)) {
        Picture picture;
        if (DecodePicture(icon.images[index].image, file, &picture)) {
            *out = Fit(picture, size);
            return true;
        }
        if (file.spent()) return false;
    }
    return false;
}

namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void Flush(png_structp) {}

// The PNG stream of `picture`, made whole in memory before any file is touched; false when
// libpng fails.
bool EncodePng(const Picture& picture, std::vector<uint8_t>* out) {
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png == nullptr) return false;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&picture.rgba[static_cast<size_t>(y) * picture.width * 4]);
    }
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_set_write_fn(writer.png, out, Append, Flush);
    // Thumbnails are small and read back at once: a fast deflate level costs a few per cent of
    // size and saves most of the time that the default level takes. Rows are left unfiltered:
    // an icon is flat colours and whole-pixel repeats, which deflate finds by itself, and
    // libpng's trial of every filter on every row took more time than all the rest of a run.
    png_set_compression_level(writer.png, 3);
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    png_write_image(writer.png, rows.data());
    png_write_end(writer.png, nullptr);
    return true;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Failed(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Writes into the empty regular file at `path` that the caller made for the thumbnail, when that
// is what stands there: opened without following a link and checked to be that very file, still
// empty. Some hosts (tumbler) make that file and read the thumbnail through their own open
// descriptor of it, which a file renamed over it would never reach. *handled is false when
// `path` is something else, which is then replaced as any other name.
std::string WriteIntoHostsFile(const std::string& path, const std::vector<uint8_t>& png, bool* handled) {
    *handled = false;
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != 0) return {};
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || opened.st_size != 0) {
        close(fd);
        return {};
    }
    *handled = true;
    const bool written = WriteAll(fd, png);
    const int error = errno;
    // A thumbnail written in part is taken back: the host finds the empty file it made.
    if (!written) {
        if (ftruncate(fd, 0) != 0) {
            // Nothing more can be done: the host checks the PNG as it reads it.
        }
        close(fd);
        return Failed("cannot write the PNG file", error);
    }
    return close(fd) == 0 ? std::string() : Failed("cannot write the PNG file", errno);
}

}  // namespace

std::string WritePng(const std::string& path, const Picture& picture) {
    if (path.empty() || path.back() == '/') return "no file name";
    std::vector<uint8_t> png;
    if (!EncodePng(picture, &png)) return "cannot make the PNG stream";
    bool handled = false;
    const std::string intoHosts = WriteIntoHostsFile(path, png, &handled);
    if (handled) return intoHosts;

    std::string temporary = Folder(path) + "/.morvane-thumbnail-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Failed(("cannot create a file in " + Folder(path)).c_str(), errno);
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, png);
    const int error = errno;
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        return Failed("cannot write the PNG file", written ? errno : error);
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        return Failed("cannot rename the PNG file into place", renameError);
    }
    return {};
}

}  // namespace thumbnail
