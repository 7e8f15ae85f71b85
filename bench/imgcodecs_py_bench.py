#!/usr/bin/python3
"""PNG and JPEG encoding and decoding of a square colour image (4096 x 4096 unless a side is given)
against Pillow, and the decoding of a run-length (RLE8) bitmap of the same picture in 16 flat
levels (Pillow writes no run-length bitmaps: the file is coded here, in runs with an end code
per row).

Both sides use the same Debian codec libraries (libpng/zlib, libjpeg-turbo) on one thread, in the
same process, on the same image (a smooth pattern with mild noise, as a photograph is).  The
settings are matched: PNG at zlib level 1 (the library's default; Pillow's default level 6 is
timed too), JPEG at quality 95 with 4:2:0 chroma.  Encoding starts from the image in memory
(Pillow from a numpy array, as a numpy user holds it) and ends with the bytes; decoding starts
from a bytes object and ends with the pixels (Pillow: a loaded image turned into a numpy array,
the library: a Mat).  Each figure is the best of several rounds.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/imgcodecs_py_bench.py [SIDE]
"""

import io
import sys
import timeit

import numpy as np
from PIL import Image

import pyovix

SIZE = int(sys.argv[1]) if len(sys.argv) > 1 else 4096
REPEAT = 5


def make_image():
    rng = np.random.default_rng(1)
    y, x = np.mgrid[:SIZE, :SIZE].astype(np.float32)
    base = 128 + 90 * np.sin(x / 150.0) * np.cos(y / 210.0)
    img = base[:, :, None] + np.array([0, 25, -25], np.float32) + rng.normal(0, 4, (SIZE, SIZE, 3))
    return np.clip(img, 0, 255).astype(np.uint8)


def best(fn):
    return min(timeit.repeat(fn, number=1, repeat=REPEAT))


def pil_encode(rgb, fmt, **options):
    out = io.BytesIO()
    Image.fromarray(rgb).save(out, fmt, **options)
    return out.getvalue()


def pil_decode(data):
    with Image.open(io.BytesIO(data)) as im:
        return np.asarray(im)


def main():
    bgr = make_image()
    rgb = np.ascontiguousarray(bgr[:, :, ::-1])
    image = pyovix._InputArray(pyovix.from_numpy(bgr))
    cases = [
        ("PNG level 1", ".png", [pyovix.kImwritePngCompression, 1], "PNG", {"compress_level": 1}),
        ("PNG level 6", ".png", [pyovix.kImwritePngCompression, 6], "PNG", {"compress_level": 6}),
        ("JPEG q95", ".jpg", [pyovix.kImwriteJpegQuality, 95], "JPEG", {"quality": 95}),
    ]
    print(f"{SIZE} x {SIZE} 8-bit colour, single-threaded codecs; best of {REPEAT}")
    print(f"{'':14s}{'pyovix ms':>11s}{'Pillow ms':>11s}{'ratio':>8s}{'our bytes':>12s}{'Pillow bytes':>14s}")
    for label, ext, params, fmt, options in cases:
        buf = pyovix.ByteVec()

        def ours_encode():
            pyovix.imencode(ext, image, buf, params)

        t_ours = best(ours_encode)
        t_pil = best(lambda: pil_encode(rgb, fmt, **options))
        ours_bytes = bytes(buf)
        pil_bytes = pil_encode(rgb, fmt, **options)
        print(f"{label + ' enc':14s}{t_ours * 1e3:11.1f}{t_pil * 1e3:11.1f}{t_ours / t_pil:8.2f}"
              f"{len(ours_bytes):12d}{len(pil_bytes):14d}")

        decoded = pyovix.imdecode(pil_bytes, pyovix.kImreadColor)
        assert decoded.rows == SIZE and decoded.cols == SIZE
        t_ours = best(lambda: pyovix.imdecode(pil_bytes, pyovix.kImreadColor))
        t_pil = best(lambda: pil_decode(pil_bytes))
        print(f"{label + ' dec':14s}{t_ours * 1e3:11.1f}{t_pil * 1e3:11.1f}{t_ours / t_pil:8.2f}")


def rle8_bmp(indices, palette):
    """A bottom-up BI_RLE8 bitmap of 8-bit palette indices: runs of at most 255, a row end code
    after each row and a bitmap end code after the last."""
    h, w = indices.shape
    coded = bytearray()
    for row in indices[::-1]:
        starts = np.concatenate(([0], np.flatnonzero(np.diff(row)) + 1))
        ends = np.concatenate((starts[1:], [w]))
        for a, b in zip(starts.tolist(), ends.tolist()):
            for c in range(a, b, 255):
                coded += bytes((min(255, b - c), int(row[c])))
        coded += b"\0\0"
    coded[-1] = 1
    offset = 14 + 40 + 4 * len(palette)
    head = b"BM" + (offset + len(coded)).to_bytes(4, "little") + bytes(4) + offset.to_bytes(4, "little")
    info = b"".join(v.to_bytes(4, "little", signed=True) for v in (40, w, h)) + (1).to_bytes(2, "little")
    info += (8).to_bytes(2, "little") + b"".join(v.to_bytes(4, "little") for v in (1, len(coded), 2835, 2835,
                                                                                    len(palette), 0))
    return head + info + b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + bytes(coded)


def bench_rle8(bgr):
    levels = (bgr[:, :, 1] // 16).astype(np.uint8)
    data = rle8_bmp(levels, [(16 * i, 255 - 16 * i, 8 * i) for i in range(16)])
    decoded = pyovix.imdecode(data, pyovix.kImreadColor)
    assert decoded.rows == SIZE and decoded.cols == SIZE
    t_ours = best(lambda: pyovix.imdecode(data, pyovix.kImreadColor))
    t_pil = best(lambda: pil_decode(data))
    print(f"{'BMP RLE8 dec':14s}{t_ours * 1e3:11.1f}{t_pil * 1e3:11.1f}{t_ours / t_pil:8.2f}{len(data):12d}")


if __name__ == "__main__":
    main()
    bench_rle8(make_image())
