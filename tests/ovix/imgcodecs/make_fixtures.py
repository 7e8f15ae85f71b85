"""Writes the hand-made image files of the codec tests (run from anywhere; the files are kept in the
repository, so this only documents how they were made):

- bmp-rle4.bmp: a 4-bit run-length (BI_RLE4) bitmap of 37 x 21 pixels, coded with runs, two-index
  runs and absolute stretches, an end code per row and one for the bitmap;
- ../../fuzz/regressions/png-*-interlaced-first-pass-only.png: Adam7 images whose data holds only
  the first pass, claiming a gigabyte (gray, 32767 x 32767) and half of one (16-bit RGBA,
  8192 x 8192).

The other files are a camera-style JPEG (jpeg-base.jpg), the same with four stray bytes between
two header segments (jpeg-junk-before-dqt.jpg), an 8-bit run-length bitmap as Pillow's tests
carry it (bmp-rle8.bmp) and a 1 x 150,000,000 PNG without image data.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REGRESSIONS = os.path.join(HERE, "..", "..", "fuzz", "regressions")


def rle4_image():
    """Palette indices (rows top to bottom): flat bands, a ramp and a checkered patch."""
    w, h = 37, 21
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if y < 5:
                v = 3
            elif y < 10:
                v = (x // 3) % 16
            elif y < 15:
                v = (x + y) % 2 * 9 + 1 if 4 <= x < 30 else 7
            else:
                v = (x * 7 + y * 3) % 16
            row.append(v)
        rows.append(row)
    return w, h, rows


def rle4_row(row):
    """One row in RLE4 codes: runs of three or more equal indices as runs, the rest as absolute
    stretches of an even count of four or more, and what remains as runs of one or two indices."""
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        r = 1
        while i + r < n and row[i + r] == row[i] and r < 255:
            r += 1
        if r >= 3:
            out += bytes([r, row[i] << 4 | row[i]])
            i += r
            continue
        j = i
        while j < n and not (j + 2 < n and row[j] == row[j + 1] == row[j + 2]):
            j += 1
        stretch = row[i:j]
        while len(stretch) >= 4:
            k = min(len(stretch) // 2 * 2, 254)
            part, stretch = stretch[:k], stretch[k:]
            coded = bytes(part[m] << 4 | part[m + 1] for m in range(0, k, 2))
            out += bytes([0, k]) + coded + (b"\0" if len(coded) % 2 else b"")
        while stretch:
            part, stretch = stretch[:2], stretch[2:]
            out += bytes([len(part), part[0] << 4 | (part[1] if len(part) > 1 else 0)])
        i = j
    return bytes(out)


def write_rle4():
    w, h, rows = rle4_image()
    palette = [(16 * i, 255 - 16 * i, (97 * i) % 256) for i in range(16)]  # R G B
    data = bytearray()
    for k, row in enumerate(reversed(rows)):  # bottom-up
        data += rle4_row(row) + (b"\0\1" if k == h - 1 else b"\0\0")
    offset = 14 + 40 + 4 * 16
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 2, len(data), 2835, 2835, 16, 0)
    pal = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    with open(os.path.join(HERE, "bmp-rle4.bmp"), "wb") as f:
        f.write(header + info + pal + bytes(data))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def first_pass_only(name, w, h, depth, color, bytes_per_pixel):
    cols, rows = (w + 7) // 8, (h + 7) // 8
    raw = (b"\0" * (1 + cols * bytes_per_pixel)) * rows
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, color, 0, 0, 1)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(REGRESSIONS, name), "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_rle4()
    first_pass_only("png-gray-interlaced-first-pass-only.png", 32767, 32767, 8, 0, 1)
    first_pass_only("png-rgba16-interlaced-first-pass-only.png", 8192, 8192, 16, 6, 8)
