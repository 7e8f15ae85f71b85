"""Seeded synthetic scenes for the shape search, drawn with numpy: an L-shaped plate with a round
hole (or any part built from polygons and circles, `Part`) at given poses, 4x4 supersampled, with
square clutter and occluders, an illumination gradient (a gain changing by `gradient` across the
image, kept below saturation) and Gaussian noise.  Shared by the tests and the benchmarks in
bench/."""

import math

import numpy as np


def plate_value(u, v):
    """The L-shaped plate with a round hole: its grey value, NaN outside."""
    inside = ((u >= -40) & (u <= 40) & (v >= -30) & (v <= 0)) | ((u >= -40) & (u <= 10) & (v >= 0) & (v <= 30))
    value = np.where((u + 18) ** 2 + (v - 8) ** 2 <= 100, 90.0, 200.0)
    return np.where(inside, value, np.nan)


class Part:
    """A flat part: filled polygons and discs (u, v, radius) of given greys, painted in order over
    each other, in the part's own frame (its reference point at (0, 0)).  Called as a value
    function like `plate_value`: the grey value at (u, v), NaN outside."""

    def __init__(self, pieces):
        self.pieces = [(np.asarray(shape, float), grey) for shape, grey in pieces]
        self.reach = max(float(np.max(np.hypot(s[:, 0], s[:, 1]))) if s.ndim == 2 else math.hypot(s[0], s[1]) + s[2]
                         for s, _ in self.pieces) + 1

    def __call__(self, u, v):
        value = np.full(np.broadcast(u, v).shape, np.nan)
        for shape, grey in self.pieces:
            if shape.ndim == 1:
                inside = (u - shape[0]) ** 2 + (v - shape[1]) ** 2 <= shape[2] ** 2
            else:
                inside = np.zeros(value.shape, bool)  # even-odd rule over the edges
                for (x1, y1), (x2, y2) in zip(shape, np.roll(shape, -1, axis=0)):
                    if y1 != y2:
                        inside ^= ((y1 > v) != (y2 > v)) & (u < (x2 - x1) * (v - y1) / (y2 - y1) + x1)
            value = np.where(inside, grey, value)
        return value

    def outline(self, step=1.0):
        """Points along the outline of every piece, about `step` apart (part frame)."""
        out = []
        for shape, _ in self.pieces:
            if shape.ndim == 1:
                n = max(8, int(2 * math.pi * shape[2] / step))
                t = 2 * math.pi * np.arange(n) / n
                out.append(np.stack([shape[0] + shape[2] * np.cos(t), shape[1] + shape[2] * np.sin(t)], 1))
            else:
                for a, b in zip(shape, np.roll(shape, -1, axis=0)):
                    n = max(1, int(math.hypot(*(b - a)) / step))
                    t = np.arange(n)[:, None] / n
                    out.append(a + t * (b - a))
        return np.concatenate(out)


def render(rows, cols, shapes, clutter=(), occluders=(), noise=0.0, gradient=0.0, seed=1, part=plate_value):
    """shapes: (x, y, angle, scale) of each part (the plate unless `part` says otherwise); clutter
    and occluders: (x, y, half side, grey)."""
    sub = np.full((rows * 4, cols * 4), 60.0, np.float32)  # 4x4 samples per pixel

    def window(x, y, reach):
        """The samples within reach of (x, y): their index slices and coordinates."""
        i0, i1 = max(0, int((x - reach + 0.5) * 4) - 1), min(cols * 4, int((x + reach + 0.5) * 4) + 2)
        j0, j1 = max(0, int((y - reach + 0.5) * 4) - 1), min(rows * 4, int((y + reach + 0.5) * 4) + 2)
        xs = (np.arange(i0, i1)[None, :] + 0.5) / 4 - 0.5
        ys = (np.arange(j0, j1)[:, None] + 0.5) / 4 - 0.5
        return (slice(j0, j1), slice(i0, i1)), xs, ys

    def squares(items):
        for x, y, half, grey in items:
            cells, xs, ys = window(x, y, half)
            part = sub[cells]
            part[(np.abs(xs - x) <= half) & (np.abs(ys - y) <= half)] = grey

    squares(clutter)
    for x, y, angle, scale in shapes:
        cells, xs, ys = window(x, y, getattr(part, "reach", 51) * scale)
        c, s = math.cos(angle), math.sin(angle)
        dx, dy = xs - x, ys - y
        value = part((c * dx + s * dy) / scale, (-s * dx + c * dy) / scale)
        sub[cells] = np.where(np.isnan(value), sub[cells], value)
    squares(occluders)
    img = sub.reshape(rows, 4, cols, 4).mean(axis=(1, 3), dtype=np.float64)
    img *= 1.0 + gradient * (np.arange(cols)[None, :] / cols - 0.5)  # illumination falling across the image
    img += np.random.default_rng(seed).normal(0.0, noise, img.shape) if noise else 0
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


# Three parts of polygons and circles, none of them symmetric, about 100 pixels across.
PARTS = {
    "plate": Part([([(-45, -30), (40, -35), (50, 10), (15, 38), (-30, 30)], 190.0), ((-15, -5, 11), 80.0),
                   ((25, -15, 6), 120.0)]),
    "key": Part([([(-50, -12), (20, -12), (20, 12), (-20, 12), (-20, 22), (-32, 22), (-32, 12), (-50, 12)], 180.0),
                 ((30, 0, 22), 180.0), ((33, 0, 8), 70.0)]),
    "wedge": Part([([(-45, 35), (45, 35), (-10, -45)], 170.0), ((5, 12, 13), 230.0),
                   ([(-30, 20), (-12, 20), (-12, 28), (-30, 28)], 90.0)]),
}
