"""Hostile inputs, laid out byte by byte: icon files, PE and NE files, PNG streams.

Each builder returns the file's bytes; the runner writes them into its temporary folder, so
nothing large is ever committed. The layouts are those of platform/shell/tests/crafted_files.cpp
and tests/fixtures/tools/make_ne.py (which the NE builder reuses).
"""
import os
import struct
import sys
import zlib

RT_ICON, RT_GROUP_ICON = 3, 14
HIGH_BIT = 0x80000000
RSRC_RVA = 0x1000


def align(value, to):
    return (value + to - 1) // to * to


# --- images -----------------------------------------------------------------------------------

def bitmap(width, height, bits=32, fill=b'\x10\x20\x30\xff'):
    """A BITMAPINFOHEADER image of an icon: header, colour table, colour rows and AND mask."""
    table = (1 << bits) * 4 if bits <= 8 else 0
    xor_stride = (width * bits + 31) // 32 * 4
    and_stride = (width + 31) // 32 * 4
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    rows = (fill * (xor_stride * height // len(fill) + 1))[:xor_stride * height]
    return header + bytes(table) + rows + bytes(and_stride * height)


def png_chunk(kind, data, bad_crc=False):
    crc = zlib.crc32(kind + data)
    if bad_crc:
        crc ^= 0x5A5A5A5A
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', crc)


def png(width, height, depth=8, colour=6, idats=1, bad_crc_idat=None, bad_adler=False):
    """A PNG of a smooth picture; its stream cut into `idats` IDAT chunks, the one numbered
    `bad_crc_idat` (from 0; -1 the last) with a wrong CRC, or the zlib stream's Adler-32 wrong."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    sample = depth // 8
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            px = bytes(((x * 7 + y * 3 + c * 50) & 0xFF) for c in range(channels))
            if colour in (4, 6):
                px = px[:-1] + b'\xff'
            rows += px if sample == 1 else bytes(b for v in px for b in (v, v ^ 0x5A))
    stream = bytearray(zlib.compress(bytes(rows), 9))
    if bad_adler:
        stream[-1] ^= 0x01
    out = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 0))
    step = max(1, -(-len(stream) // idats))
    pieces = [bytes(stream[i:i + step]) for i in range(0, len(stream), step)]
    bad = None if bad_crc_idat is None else bad_crc_idat % len(pieces)
    for k, piece in enumerate(pieces):
        out += png_chunk(b'IDAT', piece, bad_crc=(k == bad))
    return out + png_chunk(b'IEND', b'')


def png_flat16(side, cut=False):
    """A 16-bit RGBA PNG of side x side, one colour: a large picture in a few kilobytes. When
    `cut`, its zlib stream stops (flushed, without its end) one row short, its chunk whole and
    CRC right: a reader inflates every other row before it finds the last one missing."""
    row = b'\x00' + b'\x12\x34\x56\x78\x9a\xbc\xff\xff' * side
    if cut:
        z = zlib.compressobj(9)
        stream = z.compress(row * (side - 1)) + z.flush(zlib.Z_SYNC_FLUSH)
    else:
        stream = zlib.compress(row * side, 9)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 16, 6, 0, 0, 0)) +
            png_chunk(b'IDAT', stream) + png_chunk(b'IEND', b''))


def png_problems(data):
    """What a checking reader (libpng's rules: every chunk CRC, the zlib Adler-32) finds wrong in
    a PNG; an empty list when it is sound. The runner's own reference for the checksum rows."""
    problems, at, stream = [], 8, b''
    while at + 8 <= len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        body = data[at + 4:at + 8 + length]
        (crc,) = struct.unpack_from('>I', data, at + 8 + length)
        if zlib.crc32(body) != crc:
            problems.append('CRC of %s at %d' % (kind.decode('latin-1'), at))
        if kind == b'IDAT':
            stream += body[4:]
        at += 12 + length
    try:
        zlib.decompress(stream)
    except zlib.error as e:
        problems.append('zlib: %s' % e)
    return problems


# --- icon files and groups --------------------------------------------------------------------

def entry_fields(image):
    """Width, height, colours, planes, bits of an image as a directory entry describes it."""
    if image[:8] == b'\x89PNG\r\n\x1a\n':
        w, h, depth, colour = struct.unpack_from('>IIBB', image, 16)
        bits = depth * {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    else:
        _, w, h2, _, bits = struct.unpack_from('<IiiHH', image, 0)
        h = h2 // 2
    return (w if w < 256 else 0), (h if h < 256 else 0), 0, 1, min(bits, 32)


def icon_file(images, entries=None, kind=1, size_cut=0):
    """An icon file holding `images`; `entries` lists for each directory entry the index of the
    image it names (default: one entry each), so many entries may name one image. `size_cut`
    bytes are taken off each entry's size."""
    entries = list(range(len(images))) if entries is None else entries
    at = 6 + 16 * len(entries)
    offsets = []
    for image in images:
        offsets.append(at)
        at += len(image)
    out = bytearray(struct.pack('<HHH', 0, kind, len(entries)))
    for i in entries:
        w, h, colours, planes, bits = entry_fields(images[i])
        out += struct.pack('<BBBBHHII', w, h, colours, 0, planes, bits, len(images[i]) - size_cut, offsets[i])
    for image in images:
        out += image
    return bytes(out)


def group_data(named_ids, images):
    """An icon group: one 14-byte entry per id in `named_ids`, describing images[id]."""
    out = bytearray(struct.pack('<HHH', 0, 1, len(named_ids)))
    for icon_id in named_ids:
        w, h, colours, planes, bits = entry_fields(images[icon_id])
        out += struct.pack('<BBBBHHIH', w, h, colours, 0, planes, bits, len(images[icon_id]), icon_id)
    return bytes(out)


# --- PE --------------------------------------------------------------------------------------

def _sorted_entries(items):
    """A directory's entries in the order a resource compiler writes them: names, then ids."""
    named = sorted((k for k in items if isinstance(k[0], str)), key=lambda k: k[0])
    ids = sorted((k for k in items if not isinstance(k[0], str)), key=lambda k: k[0])
    return named, ids


def resource_tree(types):
    """The .rsrc section for {type id: [(name or id, bytes)]}; one language each. Items that are
    the same bytes object share one language directory and one data entry."""
    dirs, blobs = [], {}
    for type_id in sorted(types):
        named, ids = _sorted_entries(types[type_id])
        dirs.append((type_id, len(named), len(ids), named + ids))
        for _, data in types[type_id]:
            blobs.setdefault(id(data), data)
    at = 16 + 8 * len(dirs)
    type_at = []
    for _, n, i, _ in dirs:
        type_at.append(at)
        at += 16 + 8 * (n + i)
    lang_at, entry_at = {}, {}
    for key in blobs:
        lang_at[key] = at
        at += 24
    for key in blobs:
        entry_at[key] = at
        at += 16
    name_at, names = {}, bytearray()
    for _, _, _, items in dirs:
        for name, _ in items:
            if isinstance(name, str) and name not in name_at:
                raw = name.encode('utf-16-le', 'surrogatepass')
                name_at[name] = at + len(names)
                names += struct.pack('<H', len(raw) // 2) + raw
    at = align(at + len(names), 8)
    data_at = {}
    for key, data in blobs.items():
        data_at[key] = at
        at = align(at + len(data), 8)
    out = bytearray(at)

    def directory(pos, n_named, n_ids):
        struct.pack_into('<IIHHHH', out, pos, 0, 0, 0, 0, n_named, n_ids)

    directory(0, 0, len(dirs))
    for k, (type_id, n, i, items) in enumerate(dirs):
        struct.pack_into('<II', out, 16 + 8 * k, type_id, HIGH_BIT | type_at[k])
        directory(type_at[k], n, i)
        for j, (name, data) in enumerate(items):
            ident = HIGH_BIT | name_at[name] if isinstance(name, str) else name
            struct.pack_into('<II', out, type_at[k] + 16 + 8 * j, ident, HIGH_BIT | lang_at[id(data)])
    for key, data in blobs.items():
        directory(lang_at[key], 0, 1)
        struct.pack_into('<II', out, lang_at[key] + 16, 0x409, entry_at[key])
        struct.pack_into('<IIII', out, entry_at[key], RSRC_RVA + data_at[key], len(data), 0, 0)
        out[data_at[key]:data_at[key] + len(data)] = data
    start = min(name_at.values()) if name_at else 0
    out[start:start + len(names)] = names
    return bytes(out)


def pe_file(groups, images):
    """A 32-bit DLL whose one section holds RT_ICON `images` {id: bytes} and RT_GROUP_ICON
    `groups` [(name or id, group bytes)]."""
    tree = resource_tree({RT_ICON: list(images.items()), RT_GROUP_ICON: groups})
    tree += bytes(align(len(tree), 0x200) - len(tree))
    head = bytearray(0x200)
    optional = 0x58
    head[0:2] = b'MZ'
    struct.pack_into('<I', head, 0x3C, 0x40)
    struct.pack_into('<IHHIIIHH', head, 0x40, 0x4550, 0x14C, 1, 0, 0, 0, 224, 0x2102)
    struct.pack_into('<H', head, optional, 0x10B)
    struct.pack_into('<I', head, optional + 56, RSRC_RVA + len(tree))     # size of the image
    struct.pack_into('<I', head, optional + 60, 0x200)                    # size of the headers
    struct.pack_into('<I', head, optional + 92, 16)
    struct.pack_into('<II', head, optional + 96 + 16, RSRC_RVA, len(tree))
    section = optional + 224
    struct.pack_into('<8sIIIIIIHHI', head, section, b'.rsrc', len(tree), RSRC_RVA, len(tree), 0x200,
                     0, 0, 0, 0, 0x40000040)
    return bytes(head) + tree


def pe_many_groups(count, image):
    """A DLL of `count` groups, all the same bytes naming one image. A directory counts its named
    and its numbered entries in 16 bits each: past 65,535 groups the rest are named."""
    group = group_data([1], {1: image})
    ids = min(count, 0xFFFF)
    named = [('G%06d' % k, group) for k in range(count - ids)]
    return pe_file(named + [(k + 1, group) for k in range(ids)], {1: image})


def pe_one_group_naming(times, image):
    """A DLL of one group whose `times` entries all name the one image."""
    return pe_file([(1, group_data([1] * times, {1: image}))], {1: image})


# --- NE, through the fixtures' own tool --------------------------------------------------------

def _make_ne():
    tools = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fixtures', 'tools')
    if tools not in sys.path:
        sys.path.insert(0, tools)
    import make_ne
    # Names as raw bytes (a str of code points 0 to 255), so a name may hold any byte at all.
    make_ne.pascal = lambda text: bytes([len(text)]) + text.encode('latin-1')
    return make_ne


def ne_file(groups, icon_path):
    """An NE DLL of [(name as a str of bytes 0-255, or an id)] groups, each the icon file at
    `icon_path`."""
    return _make_ne().build(True, [(name, icon_path) for name in groups], 'ATTACK')
