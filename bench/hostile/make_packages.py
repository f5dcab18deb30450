#!/usr/bin/env python3
"""Builds packages that are well-formed but built to be expensive, each beside two fine
pictures, for measuring what a headless show and `sspack inspect` spend on them.

Every package is written byte by byte in the package format (sections, 520-byte header,
marker), so that entries can be stored as any writer could store them: a zlib stream that
inflates to 2 GiB within zlib's ratio, picture headers promising 10,000 x 10,000 pixels. The
files stay a few megabytes on disk.

usage: make_packages.py OUTDIR
"""

import os
import struct
import subprocess
import sys
import zlib

GiB = 1 << 30


def zero_bomb(size, cache):
    """A zlib stream of `size` zero bytes, deflated a megabyte at a time."""
    if os.path.exists(cache):
        with open(cache, "rb") as f:
            return f.read()
    deflater = zlib.compressobj(9)
    zeros = bytes(1 << 20)
    parts = []
    left = size
    while left > 0:
        n = min(left, len(zeros))
        parts.append(deflater.compress(zeros[:n]))
        left -= n
    parts.append(deflater.flush())
    data = b"".join(parts)
    with open(cache, "wb") as f:
        f.write(data)
    return data


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def solid_png(width, height, rgb):
    row = b"\x00" + bytes(rgb) * width
    raw = row * height
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def huge_png(width, height):
    """A real PNG of width x height in one colour: rows of zeros deflate to almost nothing."""
    row = bytes(1 + 3 * width)
    deflater = zlib.compressobj(9)
    parts = [deflater.compress(row) for _ in range(height)]
    parts.append(deflater.flush())
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", b"".join(parts)) + png_chunk(b"IEND", b""))


def huge_jpeg(width, height, outdir):
    """A real baseline JPEG of width x height, encoded by cjpeg from a grey picture fed to it a
    row at a time."""
    path = os.path.join(outdir, "huge-%dx%d.jpg" % (width, height))
    if not os.path.exists(path):
        with open(path, "wb") as out:
            cjpeg = subprocess.Popen(["cjpeg", "-quality", "75"], stdin=subprocess.PIPE,
                                     stdout=out)
            cjpeg.stdin.write(b"P6\n%d %d\n255\n" % (width, height))
            row = bytes([90, 120, 150]) * width
            for _ in range(height):
                cjpeg.stdin.write(row)
            cjpeg.stdin.close()
            if cjpeg.wait() != 0:
                raise SystemExit("cjpeg failed")
    with open(path, "rb") as f:
        return f.read()


def many_frame_gif(width, height, frames):
    """A GIF of `frames` frames of one pixel each on a width x height logical screen, looping,
    each shown for 10 ms."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x01, 0, 0)  # 4-colour global table
    out += bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    out += b"\x21\xFF\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for i in range(frames):
        out += b"\x21\xF9\x04\x00\x01\x00\x00\x00"  # delay 10 ms
        x, y = i % width, (i // width) % height
        out += b"\x2C" + struct.pack("<HHHHB", x, y, 1, 1, 0)
        out += b"\x02\x02\x44\x01\x00"  # LZW of one pixel of index 0
    out += b"\x3B"
    return bytes(out)


def short_string(text, capacity=250):
    data = text.encode("latin-1")[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def item_record(offset, unpacked, stored, ext, mask_index=-1):
    r = bytearray(840)
    struct.pack_into("<iii", r, 0, offset, unpacked, stored)
    r[12:12 + len(ext)] = ext.encode()
    struct.pack_into("<iiiii", r, 20, -1, 0xFFFFFF, 50, 50, 0)
    r[40:291] = short_string("")
    struct.pack_into("<ii", r, 292, -1, -1)
    r[300:551] = short_string("")
    struct.pack_into("<iiiiiiii", r, 552, 1, 1, 1, -1, -1, mask_index, -1, 0)
    r[584:835] = short_string("")
    struct.pack_into("<i", r, 836, -1)
    return bytes(r)


class Entry:
    """An entry's stored bytes and the size it unpacks to; `stored` 0 = kept as it is."""

    def __init__(self, data, unpacked=None, compressed=True):
        self.data = data
        self.unpacked = unpacked if unpacked is not None else len(data)
        self.compressed = compressed

    @staticmethod
    def packed(raw):
        return Entry(zlib.compress(raw, 9), len(raw))


def build_package(items, mask=None, melody=None, logo=None, back=None, exit_banner=None,
                  seconds=2):
    """items: list of (ext, Entry[, mask index]). logo, back, exit_banner: (ext, Entry)."""
    sections = {}
    # Sections 4, 5 and 9 are the compressed streams themselves.
    if exit_banner:
        sections[4] = exit_banner[1].data
    if logo:
        sections[5] = logo[1].data
    before_items = sum(len(sections.get(n, b"")) for n in range(1, 6))

    # Items that share an entry share its bytes, so a table of many items stays small.
    records = []
    data = []
    placed = {}
    data_length = 0
    data_start = before_items + 840 * len(items)
    for entry in items:
        ext, e = entry[0], entry[1]
        mask_index = entry[2] if len(entry) > 2 else -1
        if id(e) not in placed:
            placed[id(e)] = data_start + data_length
            data.append(e.data)
            data_length += len(e.data)
        records.append(item_record(placed[id(e)], e.unpacked,
                                   len(e.data) if e.compressed else 0, ext, mask_index))
    sections[6] = b"".join(records) + b"".join(data)
    if mask:
        start = before_items + len(sections[6]) + 16
        rec = struct.pack("<iii", start, mask.unpacked, len(mask.data) if mask.compressed else 0)
        sections[7] = rec + b"\x01\x00\x00\x00" + mask.data  # kind 1: PNG
    if back:
        sections[9] = back[1].data
    if melody:
        rec = bytearray(840)
        struct.pack_into("<iii", rec, 0, 840, melody.unpacked,
                         len(melody.data) if melody.compressed else 0)
        rec[12:16] = b".wav"
        sections[10] = bytes(rec) + melody.data
    strings = [b"Hostile", b"", b""] + [b""] * 17
    sections[11] = b"".join(struct.pack("<H", len(s)) + s for s in strings)
    named = struct.pack("<i", 0)

    body = b"".join(sections.get(n, b"") for n in range(1, 12)) + named
    h = bytearray(520)
    sizes = {28: 6, 40: 7, 44: 2, 48: 10, 52: 11, 56: 3, 60: 1, 84: 8}
    for offset, no in sizes.items():
        struct.pack_into("<i", h, offset, len(sections.get(no, b"")))
    struct.pack_into("<i", h, 0, len(body) + 530)
    struct.pack_into("<iiii", h, 8, len(items), 1 if melody else 0, 1 if mask else 0, seconds)
    struct.pack_into("<i", h, 64, 4)
    if back:
        struct.pack_into("<ii", h, 32, len(back[1].data), back[1].unpacked)
        h[142:142 + len(back[0])] = back[0].encode()
        struct.pack_into("<i", h, 104, 1)  # fit
    if exit_banner:
        struct.pack_into("<ii", h, 68, len(exit_banner[1].data), exit_banner[1].unpacked)
        h[147:147 + len(exit_banner[0])] = exit_banner[0].encode()
    if logo:
        struct.pack_into("<ii", h, 76, logo[1].unpacked, len(logo[1].data))
        h[152:152 + len(logo[0])] = logo[0].encode()
        struct.pack_into("<i", h, 208, 4)
    struct.pack_into("<ii", h, 92, 0x202020, 0x808080)  # background colours
    struct.pack_into("<i", h, 100, 1)
    struct.pack_into("<i", h, 112, 0)  # resize to fit
    h[116] = 1  # loop the music
    h[124:128] = b"\x01\x01\x01\x01"  # exit conditions
    struct.pack_into("<i", h, 136, 5)
    h[224] = 1  # presentation allowed
    return b"\x90" * 4096 + body + bytes(h) + b"RERUzu.sig"


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    red = Entry.packed(solid_png(640, 480, (200, 40, 40)))
    blue = Entry.packed(solid_png(640, 480, (40, 40, 200)))
    bomb = zero_bomb(2 * GiB - 64, os.path.join(outdir, "zero-bomb.zlib"))
    bomb_entry = Entry(bomb, 2 * GiB - 64)
    fine_logo = (".png", Entry.packed(solid_png(32, 32, (250, 250, 250))))

    packages = {
        "fine": build_package([(".png", red), (".png", blue)], logo=fine_logo),
        "bomb-item": build_package([(".png", red), (".png", bomb_entry), (".png", blue)]),
        "bomb-logo": build_package([(".png", red), (".png", blue)], logo=(".png", bomb_entry)),
        "bomb-back-picture": build_package([(".png", red), (".png", blue)],
                                           back=(".png", bomb_entry)),
        "bomb-mask": build_package([(".png", red, 0), (".png", blue)], mask=bomb_entry),
        "bomb-melody": build_package([(".png", red), (".png", blue)], melody=bomb_entry),
        "bomb-exit-banner": build_package([(".png", red), (".png", blue)],
                                          exit_banner=(".png", bomb_entry)),
        "gif-10000-frames-10000x10000": build_package(
            [(".png", red), (".gif", Entry.packed(many_frame_gif(10000, 10000, 10000))),
             (".png", blue)]),
        "gif-10000-frames-2000x2000": build_package(
            [(".png", red), (".gif", Entry.packed(many_frame_gif(2000, 2000, 10000))),
             (".png", blue)]),
        "jpeg-10000x10000-item": build_package(
            [(".png", red), (".jpg", Entry(huge_jpeg(10000, 10000, outdir), compressed=False)),
             (".png", blue)]),
        "png-10000x10000-back-picture": build_package(
            [(".png", red), (".png", blue)], back=(".png", Entry.packed(huge_png(10000, 10000)))),
        "items-100000": build_package([(".png", red)] * 50000 + [(".png", blue)] * 50000),
    }
    for name, data in packages.items():
        with open(os.path.join(outdir, name + ".scr"), "wb") as f:
            f.write(data)
        print("%-32s %10d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
