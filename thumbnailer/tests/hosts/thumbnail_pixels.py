"""What a thumbnail of the fixtures' first icon must show, read with GdkPixbuf as a file manager
reads it: the index-encoding icon of group 0 (tests/fixtures/README.md), every pixel a square of
size / 32: row 0 black (x < 16) then red, the body maroon, the bottom-right 4 x 4 corner
transparent."""
import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402


def expected(x, y, scale):
    sx, sy = x // scale, y // scale
    if sx >= 28 and sy >= 28:
        return None  # transparent: any colour at alpha 0
    if sy == 0:
        return (0, 0, 0, 255) if sx < 16 else (255, 0, 0, 255)
    return (128, 0, 0, 255)


def problems(path, size):
    """What is wrong with the PNG file at path as the thumbnail at size; an empty list if nothing."""
    try:
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    except Exception as error:  # a missing or unreadable file
        return [f"{path}: {error}"]
    width, height = pixbuf.get_width(), pixbuf.get_height()
    if (width, height) != (size, size):
        return [f"{path}: {width}x{height}, not {size}x{size}"]
    if not pixbuf.get_has_alpha() or pixbuf.get_n_channels() != 4 or pixbuf.get_bits_per_sample() != 8:
        return [f"{path}: not 8-bit RGBA"]
    data, stride, scale = pixbuf.get_pixels(), pixbuf.get_rowstride(), size // 32
    wrong = []
    for y in range(height):
        for x in range(width):
            pixel = tuple(data[y * stride + x * 4: y * stride + x * 4 + 4])
            want = expected(x, y, scale)
            if (want is None and pixel[3] != 0) or (want is not None and pixel != want):
                wrong.append(f"{path}: pixel {x},{y} is {pixel}, not {want or 'transparent'}")
                if len(wrong) >= 5:
                    return wrong
    return wrong


if __name__ == "__main__":
    import sys

    found = problems(sys.argv[1], int(sys.argv[2]))
    print("\n".join(found) if found else f"{sys.argv[1]}: the first icon at {sys.argv[2]} px")
    sys.exit(1 if found else 0)
