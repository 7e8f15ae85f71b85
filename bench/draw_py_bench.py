"""Drawing from Python against Pillow's ImageDraw and skimage.draw (+ numpy assignment), in one
run, with the same shapes.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/draw_py_bench.py

- 10,000 zero-length lines (one pixel each: the cost of a call) on a 2048 x 2048 8UC3 image;
- 10,000 random one-pixel lines on a 2048 x 2048 8UC3 image;
- 1,000 random filled polygons (8 vertices) on a 2048 x 2048 8UC3 image;
- one large filled polygon (64 vertices) and 200 thick (9-pixel) lines on a 4096 x 4096 8UC1
  image.
skimage is used when it is installed.  The OMP thread count of the run is printed with the
results; drawing itself runs on the calling thread.
"""

import os
import time

import numpy as np
from PIL import Image, ImageDraw

import pyovix

try:
    import skimage.draw as skd
except ImportError:
    skd = None

rng = np.random.default_rng(7)
BLACK = pyovix.OvScalar()


def best(f, repeat=3, budget=0.25):
    """The fastest of at least repeat runs, more (up to 50) while they take less than budget seconds
    in all: short cases are otherwise timed while the caches are still cold."""
    times = []
    while len(times) < repeat or (sum(times) < budget and len(times) < 50):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def ring(points):
    r = pyovix.Ring2i()
    for x, y in points:
        r.append(pyovix.Point2i(int(x), int(y)))
    return r


def segments(n, size):
    return rng.integers(0, size, (n, 4))


def polygons(n, k, size):
    centres = rng.integers(0, size, (n, 1, 2))
    return np.clip(centres + rng.integers(-size // 8, size // 8, (n, k, 2)), 0, size - 1)


def case_lines(size=2048, n=10000):
    segs = segments(n, size)
    m = pyovix.from_numpy(np.full((size, size, 3), 255, np.uint8))
    ov_segs = [pyovix.Segment2i(pyovix.Point2i(int(a), int(b)), pyovix.Point2i(int(c), int(d))) for a, b, c, d in segs]
    img = Image.new("RGB", (size, size), (255, 255, 255))
    pd = ImageDraw.Draw(img)
    arr = np.full((size, size, 3), 255, np.uint8)

    def ours():
        for s in ov_segs:
            pyovix.draw(m, s, BLACK)

    def pil():
        for a, b, c, d in segs.tolist():
            pd.line((a, b, c, d), fill=(0, 0, 0))

    def sk():
        for a, b, c, d in segs.tolist():
            rr, cc = skd.line(b, a, d, c)
            arr[rr, cc] = 0

    return ours, pil, sk


def case_calls(size=2048, n=10000):
    """The cost of a call alone: zero-length segments, one pixel each."""
    m = pyovix.from_numpy(np.full((size, size, 3), 255, np.uint8))
    s = pyovix.Segment2i(pyovix.Point2i(5, 5), pyovix.Point2i(5, 5))
    img = Image.new("RGB", (size, size), (255, 255, 255))
    pd = ImageDraw.Draw(img)
    arr = np.full((size, size, 3), 255, np.uint8)

    def ours():
        for _ in range(n):
            pyovix.draw(m, s, BLACK)

    def pil():
        for _ in range(n):
            pd.line((5, 5, 5, 5), fill=(0, 0, 0))

    def sk():
        for _ in range(n):
            rr, cc = skd.line(5, 5, 5, 5)
            arr[rr, cc] = 0

    return ours, pil, sk


def case_polygons(size=2048, n=1000, k=8, channels=3):
    polys = polygons(n, k, size)
    shape = (size, size, channels) if channels > 1 else (size, size)
    m = pyovix.from_numpy(np.full(shape, 255, np.uint8))
    ov_polys = [ring(p) for p in polys]
    img = Image.new("RGB" if channels == 3 else "L", (size, size), 255)
    pd = ImageDraw.Draw(img)
    arr = np.full(shape, 255, np.uint8)
    fill = (0, 0, 0) if channels == 3 else 0

    def ours():
        for p in ov_polys:
            pyovix.draw(m, p, BLACK, -1)

    def pil():
        for p in polys.tolist():
            pd.polygon([tuple(q) for q in p], fill=fill)

    def sk():
        for p in polys:
            rr, cc = skd.polygon(p[:, 1], p[:, 0], (size, size))
            arr[rr, cc] = 0

    return ours, pil, sk


def case_big_polygon(size=4096, k=64):
    t = np.sort(rng.uniform(0, 2 * np.pi, k))
    r = rng.uniform(0.3, 0.5, k) * size
    pts = np.stack([size / 2 + r * np.cos(t), size / 2 + r * np.sin(t)], axis=1).astype(int)
    m = pyovix.from_numpy(np.full((size, size), 255, np.uint8))
    ov_ring = ring(pts)
    img = Image.new("L", (size, size), 255)
    pd = ImageDraw.Draw(img)
    arr = np.full((size, size), 255, np.uint8)
    return (lambda: pyovix.draw(m, ov_ring, BLACK, -1),
            lambda: pd.polygon([tuple(q) for q in pts.tolist()], fill=0),
            lambda: arr.__setitem__(skd.polygon(pts[:, 1], pts[:, 0], (size, size)), 0))


def case_thick_lines(size=4096, n=200, width=9):
    segs = segments(n, size)
    m = pyovix.from_numpy(np.full((size, size), 255, np.uint8))
    ov_segs = [pyovix.Segment2i(pyovix.Point2i(int(a), int(b)), pyovix.Point2i(int(c), int(d))) for a, b, c, d in segs]
    img = Image.new("L", (size, size), 255)
    pd = ImageDraw.Draw(img)

    def ours():
        for s in ov_segs:
            pyovix.draw(m, s, BLACK, width)

    def pil():
        for a, b, c, d in segs.tolist():
            pd.line((a, b, c, d), fill=0, width=width)

    return ours, pil, None


CASES = [
    ("10,000 zero-length lines (call cost)", case_calls),
    ("10,000 lines, 2048x2048 8UC3", case_lines),
    ("1,000 filled polygons, 2048x2048 8UC3", case_polygons),
    ("one filled 64-gon, 4096x4096 8UC1", case_big_polygon),
    ("200 lines of width 9, 4096x4096 8UC1", case_thick_lines),
]

if __name__ == "__main__":
    print(f"OMP_NUM_THREADS={os.environ.get('OMP_NUM_THREADS', 'default')}; skimage: {'yes' if skd else 'not installed'}")
    for name, make in CASES:
        ours, pil, sk = make()
        t_ours = best(ours)
        t_pil = best(pil)
        line = f"{name:40s} ovix {t_ours * 1e3:8.1f} ms | Pillow {t_pil * 1e3:8.1f} ms ({t_pil / t_ours:5.2f}x)"
        if skd and sk:
            t_sk = best(sk)
            line += f" | skimage+numpy {t_sk * 1e3:8.1f} ms ({t_sk / t_ours:5.2f}x)"
        print(line)
