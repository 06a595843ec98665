"""An icon file whose one image is a 32 x 32 PNG of four palette colours, the first transparent
by its tRNS chunk: an image whose chunks the thumbnailer gives libpng, which it opens only for
such images. `write PATH` makes it; `check PNG SIZE` checks a thumbnail of it at SIZE (each
pixel a square of SIZE / 32), read with GdkPixbuf as a file manager reads it."""
import struct
import sys
import zlib

PALETTE = [(10, 20, 30), (200, 0, 0), (0, 150, 0), (1, 2, 250)]


def index(x, y):
    return (x + y) % 4


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png():
    rows = b"".join(b"\0" + bytes(index(x, y) for x in range(32)) for y in range(32))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)) + chunk(b"tRNS", b"\0") +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write(path):
    image = png()
    # The icon directory: one entry of a 32 x 32 image (0 means 256 only for 256), 32 bits.
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1) + entry + image)


def check(path, size):
    import gi

    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf

    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    if (pixbuf.get_width(), pixbuf.get_height()) != (size, size) or pixbuf.get_n_channels() != 4:
        return f"{path}: {pixbuf.get_width()}x{pixbuf.get_height()}, {pixbuf.get_n_channels()} channels"
    data, stride, scale = pixbuf.get_pixels(), pixbuf.get_rowstride(), size // 32
    for y in range(size):
        for x in range(size):
            i = index(x // scale, y // scale)
            pixel = tuple(data[y * stride + x * 4: y * stride + x * 4 + 4])
            if (i == 0 and pixel[3] != 0) or (i != 0 and pixel != PALETTE[i] + (255,)):
                return f"{path}: pixel {x},{y} is {pixel}, not palette colour {i}"
    return ""


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        problem = check(sys.argv[2], int(sys.argv[3]))
        if problem:
            print(problem, file=sys.stderr)
            sys.exit(1)
