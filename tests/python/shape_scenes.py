"""Seeded synthetic scenes for the shape search, drawn with numpy: an L-shaped plate with a round
hole at given poses, 4x4 supersampled, with square clutter and occluders, an illumination gradient
(a gain changing by `gradient` across the image, kept below saturation) and Gaussian noise.  Shared by the tests and bench/template_match_py_bench.py."""

import math

import numpy as np


def plate_value(u, v):
    """The L-shaped plate with a round hole: its grey value, NaN outside."""
    inside = ((u >= -40) & (u <= 40) & (v >= -30) & (v <= 0)) | ((u >= -40) & (u <= 10) & (v >= 0) & (v <= 30))
    value = np.where((u + 18) ** 2 + (v - 8) ** 2 <= 100, 90.0, 200.0)
    return np.where(inside, value, np.nan)


def render(rows, cols, shapes, clutter=(), occluders=(), noise=0.0, gradient=0.0, seed=1):
    """shapes: (x, y, angle, scale) of each plate; clutter and occluders: (x, y, half side, grey)."""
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
        cells, xs, ys = window(x, y, 51 * scale)
        c, s = math.cos(angle), math.sin(angle)
        dx, dy = xs - x, ys - y
        value = plate_value((c * dx + s * dy) / scale, (-s * dx + c * dy) / scale)
        sub[cells] = np.where(np.isnan(value), sub[cells], value)
    squares(occluders)
    img = sub.reshape(rows, 4, cols, 4).mean(axis=(1, 3), dtype=np.float64)
    img *= 1.0 + gradient * (np.arange(cols)[None, :] / cols - 0.5)  # illumination falling across the image
    img += np.random.default_rng(seed).normal(0.0, noise, img.shape) if noise else 0
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)
