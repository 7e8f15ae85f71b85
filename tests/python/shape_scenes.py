"""Seeded synthetic scenes for the shape search, drawn with numpy: an L-shaped plate with a round
hole (or any part built from polygons and circles, `Part`) at given poses, 4x4 supersampled, with
square clutter and occluders, an illumination gradient (a gain changing by `gradient` across the
image, kept below saturation) and Gaussian noise; the scenes of the shape-search tests, the models
they train and the search they run.  Shared by the tests and the benchmarks in bench/."""

import math

import numpy as np

import pyovix
from conftest import array_of, mat_from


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


ROWS, COLS = 480, 640  # the scenes below
TRAIN = 220  # side of the square training image; the part's reference point is its centre


def posed_outline(part, pose):
    x, y, a, s = pose
    p = part.outline(2.0) * s
    c, n = math.cos(a), math.sin(a)
    return np.stack([x + c * p[:, 0] - n * p[:, 1], y + n * p[:, 0] + c * p[:, 1]], 1)


def occluder_for(part, pose, rng, low, high):
    """A ground-grey square over one stretch of the outline hiding a share in [low, high] of it."""
    pts = posed_outline(part, pose)
    for _ in range(100):
        cx, cy = pts[rng.integers(len(pts))]
        target = rng.uniform(low, high)
        for half in np.arange(3.0, 40.0, 0.5):
            share = np.mean((np.abs(pts[:, 0] - cx) <= half) & (np.abs(pts[:, 1] - cy) <= half))
            if share >= target:
                break
        if low <= share <= high:
            return (cx, cy, half, 60.0)
    raise AssertionError("no occluder fits")


def inside_image(part, pose, margin):
    pts = posed_outline(part, pose)
    return pts[:, 0].min() >= margin and pts[:, 1].min() >= margin and \
        pts[:, 0].max() <= COLS - 1 - margin and pts[:, 1].max() <= ROWS - 1 - margin


def apart(part, poses, pose, gap=6.0):
    return all(math.hypot(pose[0] - q[0], pose[1] - q[1]) >= part.reach * (pose[3] + q[3]) + gap for q in poses)


def clutter_for(rng, poses, part, count=20):
    """Small squares away from the parts."""
    out = []
    while len(out) < count:
        x, y, h = rng.uniform(0, COLS), rng.uniform(0, ROWS), rng.uniform(3, 9)
        if all(math.hypot(x - q[0], y - q[1]) > part.reach * q[3] + h * 1.5 + 4 for q in poses):
            out.append((x, y, h, rng.uniform(100, 200)))
    return out


def border_scene(seed):
    """One or two parts whose outlines come within a few pixels of a border or a corner."""
    rng = np.random.default_rng(seed)
    name = list(PARTS)[seed % 3]
    part = PARTS[name]
    sides = [(0, -1), (0, 1), (-1, 0), (1, 0), (-1, -1), (1, -1), (-1, 1), (1, 1)]
    poses = []
    for k in range(1 + seed % 2):
        sx, sy = sides[(seed + 3 * k) % len(sides)]
        a, s = rng.uniform(-math.pi, math.pi), rng.uniform(0.9, 1.1)
        pts = posed_outline(part, (0, 0, a, s))
        margin = rng.uniform(2, 6)
        x = rng.uniform(0.3, 0.7) * COLS if sx == 0 else (margin - pts[:, 0].min() if sx < 0 else
                                                          COLS - 1 - margin - pts[:, 0].max())
        y = rng.uniform(0.3, 0.7) * ROWS if sy == 0 else (margin - pts[:, 1].min() if sy < 0 else
                                                          ROWS - 1 - margin - pts[:, 1].max())
        if apart(part, poses, (x, y, a, s)):
            poses.append((x, y, a, s))
    img = render(ROWS, COLS, poses, clutter_for(rng, poses, part), noise=3.0, gradient=0.3, seed=seed, part=part)
    return name, img, poses


def pair_scene(seed):
    """Two instances side by side, the second with 7 to 25 percent of its outline hidden."""
    rng = np.random.default_rng(seed)
    name = list(PARTS)[seed % 3]
    part = PARTS[name]
    while True:
        x, y = rng.uniform(150, COLS - 150), rng.uniform(120, ROWS - 120)
        d = rng.uniform(1.05, 1.4) * 2 * part.reach
        t = rng.uniform(-math.pi, math.pi)
        poses = [(x - d / 2 * math.cos(t), y - d / 2 * math.sin(t), rng.uniform(-math.pi, math.pi), rng.uniform(0.9, 1.1)),
                 (x + d / 2 * math.cos(t), y + d / 2 * math.sin(t), rng.uniform(-math.pi, math.pi), rng.uniform(0.9, 1.1))]
        if all(inside_image(part, p, 3) for p in poses) and apart(part, poses[:1], poses[1], 2):
            break
    occluder = occluder_for(part, poses[1], rng, 0.07, 0.25)
    img = render(ROWS, COLS, poses, clutter_for(rng, poses, part), [occluder], noise=3.0, seed=seed, part=part)
    return name, img, poses


def crowd_scene(seed):
    """One to five instances at any rotation and scales 0.9 to 1.1, some with up to a quarter of
    the outline hidden, clutter, an illumination gradient and noise."""
    rng = np.random.default_rng(seed)
    name = list(PARTS)[seed % 3]
    part = PARTS[name]
    count = 1 + seed % 5
    poses = []
    while len(poses) < count:
        p = (rng.uniform(0, COLS), rng.uniform(0, ROWS), rng.uniform(-math.pi, math.pi), rng.uniform(0.9, 1.1))
        if inside_image(part, p, 3) and apart(part, poses, p):
            poses.append(p)
    occluders = [occluder_for(part, p, rng, 0.05, 0.25) for p in poses[::2]]
    img = render(ROWS, COLS, poses, clutter_for(rng, poses, part), occluders, noise=4.0, gradient=0.4, seed=seed,
                 part=part)
    return name, img, poses


def occluded_scene(seed):
    """One to five instances of a part drawn at random, each hidden up to a quarter of its outline
    with a chance of two in three, clutter, an illumination gradient and noise of random strength,
    and the phase of a full-turn search's rotation grid (the start of its range)."""
    rng = np.random.default_rng([seed, 69])
    name = list(PARTS)[rng.integers(3)]
    part = PARTS[name]
    count = int(rng.integers(1, 6))
    poses = []
    for _ in range(1000):
        if len(poses) == count:
            break
        p = (rng.uniform(0, COLS), rng.uniform(0, ROWS), rng.uniform(-math.pi, math.pi), rng.uniform(0.9, 1.1))
        if inside_image(part, p, 3) and apart(part, poses, p):
            poses.append(p)
    occluders = [occluder_for(part, p, rng, 0.02, 0.25) for p in poses if rng.uniform() < 2 / 3]
    img = render(ROWS, COLS, poses, clutter_for(rng, poses, part), occluders, noise=rng.uniform(2, 5),
                 gradient=rng.uniform(0, 0.4), seed=seed, part=part)
    return name, img, poses, rng.uniform(0, 2 * math.pi)


def trained_model(part):
    """The part trained upright in the middle of its image, the origin at the image's corner."""
    img = render(TRAIN, TRAIN, [(TRAIN / 2, TRAIN / 2, 0.0, 1.0)], part=part)
    m = pyovix.TemplateMatchModel()
    side = 2 * part.reach + 6
    assert m.train(mat_from(img), pyovix.RotateRect2f(pyovix.Point2f(TRAIN / 2, TRAIN / 2),
                                                      pyovix.Size2f(side, side)), 0.0, 0.0)
    return m


def trained_models():
    """Each part of PARTS trained as trained_model does."""
    return {name: trained_model(part) for name, part in PARTS.items()}


def search(model, img, rotate=(-math.pi, math.pi), rot_dup=None, scale=(0.9, 1.1, None), accept=None,
           mode=None):
    """The instances found over the whole image, up to ten: (x, y, angle, scale, score) of each,
    (x, y) where the part's reference point lands."""
    rt = pyovix.TemplateMatchRuntime()
    dof = pyovix.TemplateMatchDof()
    r = [pyovix.Radian(rotate[0]), pyovix.Radian(rotate[1])] + ([pyovix.Radian(rot_dup)] if rot_dup else [])
    assert dof.set_zone_rotate(*r)
    assert dof.set_zone_size(*[v for v in scale if v is not None])
    assert rt.set_model(model) and rt.set_dof(dof) and rt.set_num_to_find(10)
    if accept is not None:
        assert rt.set_accept_threshold(accept)
    if mode is not None:
        rt.set_search_mode(mode)
    assert rt.execute(mat_from(img), pyovix.Rect2f(pyovix.Point2f(0, 0), COLS, ROWS))
    out = []
    for r in rt.get_result_set().get_results():
        t = array_of(r.get_transform())
        x, y = t @ np.array([TRAIN / 2, TRAIN / 2, 1.0])
        out.append((x, y, r.get_rotation().radian, math.hypot(t[0, 0], t[1, 0]), r.get_score()))
    return out
