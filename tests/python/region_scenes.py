"""Seeded scenes for the region search, drawn with numpy and scipy: a 64 x 64 pattern cut from a
smoothed-noise texture, placed at an exact pose (the texture resampled with cubic splines, with its
surroundings or alone) in a scene of another texture, with optional Gaussian noise; the tool
trained on that pattern and the search run with rotation and scale.  The grid `grid_scenes`
(scales 0.90 .. 1.10 in steps of 0.01, three angles, three seeds: 189 scenes) is shared by the
tests and bench/region_scenes_bench.py.
"""

import math

import numpy as np
from scipy import ndimage

import pyovix as P
from conftest import array_of, mat_from

SIDE = 64
CORNER = 96                      # the pattern's corner in the training image
ORIGIN = CORNER + (SIDE - 1) / 2  # the model origin: the pattern's centre

GRID_SCALES = tuple(round(0.90 + 0.01 * k, 2) for k in range(21))
GRID_ANGLES = (0.0, 0.4, -2.2)
GRID_SEEDS = (0, 1, 2)


def texture(shape, seed, sigma=2.0):
    """Smoothed noise, about 20 .. 235: aperiodic, correlated over a few pixels (over about a
    pixel at sigma 1)."""
    rng = np.random.default_rng(seed)
    t = ndimage.gaussian_filter(rng.normal(size=shape), sigma)
    return 128 + t * (60 / t.std())


def place(scene, source, cx, cy, angle, scale, reach=60, alone=False):
    """Draws source into scene so that source point p lands on (cx, cy) + s R(angle) (p - origin):
    within reach of (cx, cy), or (alone) only the pattern's own square, on the scene as it was."""
    y, x = np.mgrid[int(cy) - reach:int(cy) + reach + 1, int(cx) - reach:int(cx) + reach + 1]
    dx, dy = x - cx, y - cy
    c, s = math.cos(angle) / scale, math.sin(angle) / scale
    px, py = ORIGIN + c * dx + s * dy, ORIGIN - s * dx + c * dy
    drawn = ndimage.map_coordinates(source, [py, px], order=3)
    if alone:
        inside = (np.abs(px - ORIGIN) <= SIDE / 2) & (np.abs(py - ORIGIN) <= SIDE / 2)
        drawn = np.where(inside, drawn, scene[y, x])
    scene[y, x] = drawn


def corner_of(cx, cy, angle, scale):
    """Where the pattern's top-left pixel lands for the origin at (cx, cy)."""
    d = CORNER - ORIGIN
    c, s = math.cos(angle) * scale, math.sin(angle) * scale
    return cx + c * d - s * d, cy + s * d + c * d


def to_bytes(image):
    return np.clip(np.rint(image), 0, 255).astype(np.uint8)


def scene_of(source, placements, seed, size, noise, sigma=2.0, alone=False):
    """A size x size scene: texture of seed and sigma, source placed at each (cx, cy, angle, scale)
    (alone: the pattern's square only), Gaussian noise."""
    scene = texture((size, size), seed, sigma)
    for p in placements:
        place(scene, source, *p, alone=alone)
    if noise:
        scene += np.random.default_rng(seed + 10).normal(0, noise, scene.shape)
    return to_bytes(scene)


def trained_on(source, mask=None, **settings):
    """A region search trained on the pattern of source (floats), under mask (SIDE x SIDE bytes)
    if given, with settings (name: arguments)."""
    tool = P.RegionSearch()
    image = to_bytes(source)
    rect, origin = P.OvRect(CORNER, CORNER, SIDE, SIDE), P.OvPoint2f(ORIGIN, ORIGIN)
    assert tool.train(mat_from(image), rect, origin) if mask is None else tool.train(mat_from(image), mat_from(mask),
                                                                                      rect, origin)
    for name, value in settings.items():
        getattr(tool, name)(*value)
    return tool, image


GRID_SETTINGS = {"set_rotate_extent": (P.Radian(-math.pi), P.Radian(math.pi)), "set_scale_enabled": (True,)}


# The grid's texture is fine, so that a pose off by a fraction of a pixel costs score.
GRID_SIGMA = 0.8


def grid_source(seed):
    return texture((256, 256), 100 + seed, GRID_SIGMA)


def grid_pose(angle, scale, seed):
    """The pose of a grid scene: the pattern's pixels half a pixel between whole positions at the
    upright unscaled pose (the origin, a pixel centre of the training image's rectangle, half a
    pixel off one of the scene), somewhere near the middle of the 256 x 256 scene (seeded), at the
    given angle and scale."""
    rng = np.random.default_rng(1000 + seed + int(round(scale * 100)) * 7 + GRID_ANGLES.index(angle) * 1009)
    cx, cy = rng.integers(108, 148, 2)
    return float(cx) + (ORIGIN % 1) + 0.5, float(cy) + (ORIGIN % 1) + 0.5, angle, scale


def grid_scene(angle, scale, seed, noise=0.0, size=256):
    """(scene, pose) of one grid scene: seed picks the pattern's texture and the scene's."""
    pose = grid_pose(angle, scale, seed)
    shift = (size - 256) // 2
    pose = (pose[0] + shift, pose[1] + shift) + pose[2:]
    return scene_of(grid_source(seed), [pose], 200 + seed, size, noise, GRID_SIGMA, alone=True), pose


def grid_scenes(scales=GRID_SCALES, angles=GRID_ANGLES, seeds=GRID_SEEDS):
    """Every (angle, scale, seed) of the grid, seeds outermost."""
    return [(a, s, k) for k in seeds for a in angles for s in scales]


def found_pose(tool, index=0):
    """(cx, cy, angle, scale, score) of the first result (or the index-th): where the transform
    puts the origin."""
    r = tool.get_result_set().get_result(index)
    t = np.array(array_of(r.get_transform()))
    return (t[0, 0] * ORIGIN + t[0, 1] * ORIGIN + t[0, 2], t[1, 0] * ORIGIN + t[1, 1] * ORIGIN + t[1, 2],
            r.get_rotate().radian, r.get_size(), r.get_score())


def pose_errors(found, pose):
    """(position error in pixels, angle error in radians, relative scale error) of a found pose."""
    return (math.hypot(found[0] - pose[0], found[1] - pose[1]), abs(math.remainder(found[2] - pose[2], 2 * math.pi)),
            abs(found[3] / pose[3] - 1))


def ncc_in_place(scene, image, found, inset=1.0):
    """The correlation of the scene's pixels where a found pose (cx, cy, angle, scale, ...) puts
    the pattern's square, kept in from its outer pixel centres by inset (the reach of the cubic
    taps), each weighted by how deep the point it carries back to lies inside (0 on the edge, 1 a
    pattern pixel in), with the training image resampled there (cubic splines)."""
    cx, cy, angle, scale = found[:4]
    y, x = np.mgrid[0:scene.shape[0], 0:scene.shape[1]].astype(float)
    c, s = math.cos(angle) / scale, math.sin(angle) / scale
    px, py = ORIGIN + c * (x - cx) + s * (y - cy), ORIGIN - s * (x - cx) + c * (y - cy)
    depth = (SIDE - 1) / 2 - inset - np.maximum(np.abs(px - ORIGIN), np.abs(py - ORIGIN))
    w = np.clip(depth, 0, 1)
    keep = w > 0
    w, v = w[keep], scene[keep].astype(float)
    m = ndimage.map_coordinates(image.astype(float), [py[keep], px[keep]], order=3)
    v, m = v - np.average(v, weights=w), m - np.average(m, weights=w)
    return float(np.sum(w * v * m) / math.sqrt(np.sum(w * v * v) * np.sum(w * m * m)))


# ---- patterns pasted alone on another background -------------------------------------------------
# A part placed on another background: the pattern's own pixels (a crop of a photo or a drawn part,
# nothing of its training surroundings) pasted at an exact pose by bilinear interpolation onto a
# texture unlike the training image's, with optional noise.  The search is trained on the crop in
# its training image (so the surroundings it was trained with are not those it is found on).

PASTE_SIDE = 64
PASTE_SIZE = 256
# Photo crops: (data image, top-left corner of the 64 x 64 crop).
PASTE_PHOTOS = {"camera": (200, 70), "astronaut": (170, 60), "coins": (40, 20), "coffee": (260, 160)}
PASTE_PARTS = ("bracket", "flange", "plate")
PASTE_PATTERNS = tuple(PASTE_PHOTOS) + PASTE_PARTS
PASTE_SIGMAS = (1.5, 2.25, 3.0)
PASTE_NOISES = (0.0, 1.0, 2.0)
PASTE_SEEDS = (0, 1, 2)
PASTE_SCALES = (0.90, 1.10)
PASTE_ANGLES = (0.0, 0.2)
PASTE_SETTINGS = {"set_rotate_extent": (P.Radian(-0.3), P.Radian(0.3)), "set_scale_enabled": (True,)}


def _gray(name):
    from skimage import color, data
    img = getattr(data, name)()
    if img.ndim == 3:
        img = color.rgb2gray(img) * 255
    return np.asarray(img, dtype=np.float64)


def drawn_part(name, size=192):
    """A machined part drawn anti-aliased (each pixel its share of the part, 4 x 4 samples) on a
    flat light background, centred in a size x size image; its 64 x 64 box fits around it."""
    sub = 4
    y, x = (np.mgrid[0:size * sub, 0:size * sub] + 0.5) / sub - size / 2
    if name == "bracket":       # an L with a round hole and a slot
        part = ((np.abs(x + 6) < 22) & (np.abs(y - 14) < 10)) | ((np.abs(x + 18) < 10) & (np.abs(y + 4) < 26))
        part &= np.hypot(x + 18, y + 14) > 5
        part &= ~((np.abs(x - 4) < 8) & (np.abs(y - 14) < 2.5))
    elif name == "flange":      # a ring with four bolt holes and a key
        r = np.hypot(x, y)
        part = (r < 28) & (r > 11)
        for k in range(4):
            a = k * math.pi / 2 + 0.3
            part &= np.hypot(x - 20 * math.cos(a), y - 20 * math.sin(a)) > 3.5
        part |= (np.abs(x) < 3) & (y < -8) & (y > -13)
    else:                       # a plate with a window, a notch and printed marks
        part = (np.abs(x) < 27) & (np.abs(y) < 20)
        part &= ~((np.abs(x - 8) < 9) & (np.abs(y + 3) < 7))
        part &= ~((np.abs(x + 27) < 5) & (np.abs(y - 8) < 4))
        part &= ~((np.abs(x + 14) < 1.5) & (np.abs(y - 10) < 6))
    dark = part.reshape(size, sub, size, sub).mean(axis=(1, 3))
    return 200 - 140 * dark


def paste_source(name):
    """(training image as floats of byte values, top-left corner of the pattern) of a pattern."""
    if name in PASTE_PHOTOS:
        return np.rint(_gray(name)), PASTE_PHOTOS[name]
    size = 192
    return np.rint(drawn_part(name, size)), ((size - PASTE_SIDE) // 2, (size - PASTE_SIDE) // 2)


def paste_trained(name, **settings):
    """A region search trained on the pattern name (its centre the model origin); the tool, the
    training image (bytes) and the pattern's corner."""
    image, (x0, y0) = paste_source(name)
    image = to_bytes(image)
    tool = P.RegionSearch()
    origin = (x0 + (PASTE_SIDE - 1) / 2, y0 + (PASTE_SIDE - 1) / 2)
    assert tool.train(mat_from(image), P.OvRect(x0, y0, PASTE_SIDE, PASTE_SIDE), P.OvPoint2f(*origin))
    for key, value in settings.items():
        getattr(tool, key)(*value)
    return tool, image, (x0, y0)


def paste_pose(case):
    """The pose (cx, cy, angle, scale) of a case's pattern centre: seeded, near the scene's middle."""
    name, sigma, noise, seed = case
    rng = np.random.default_rng([PASTE_PATTERNS.index(name), PASTE_SIGMAS.index(sigma), PASTE_NOISES.index(noise),
                                 seed, 78])
    cx, cy = rng.uniform(PASTE_SIZE / 2 - 30, PASTE_SIZE / 2 + 30, 2)
    return float(cx), float(cy), float(rng.uniform(*PASTE_ANGLES)), float(rng.uniform(*PASTE_SCALES))


def paste_scene(case):
    """(scene bytes, pose) of a case (pattern, background sigma, noise, seed): the pattern's pixels
    alone, bilinear, at the pose on a texture of that sigma, with Gaussian noise."""
    name, sigma, noise, seed = case
    image, (x0, y0) = paste_source(name)
    pattern = to_bytes(image)[y0:y0 + PASTE_SIDE, x0:x0 + PASTE_SIDE].astype(np.float64)
    cx, cy, angle, scale = pose = paste_pose(case)
    scene = texture((PASTE_SIZE, PASTE_SIZE), 500 + 31 * seed + PASTE_PATTERNS.index(name), sigma)
    y, x = np.mgrid[0:PASTE_SIZE, 0:PASTE_SIZE].astype(np.float64)
    c, s = math.cos(angle) / scale, math.sin(angle) / scale
    half = (PASTE_SIDE - 1) / 2
    u, v = half + c * (x - cx) + s * (y - cy), half - s * (x - cx) + c * (y - cy)
    inside = (u >= 0) & (u <= PASTE_SIDE - 1) & (v >= 0) & (v <= PASTE_SIDE - 1)
    scene[inside] = ndimage.map_coordinates(pattern, [v[inside], u[inside]], order=1)
    if noise:
        scene += np.random.default_rng(900 + seed).normal(0, noise, scene.shape)
    return to_bytes(scene), pose


def paste_cases(patterns=PASTE_PATTERNS, sigmas=PASTE_SIGMAS, noises=PASTE_NOISES, seeds=PASTE_SEEDS):
    """Every (pattern, sigma, noise, seed): 189 cases with the defaults."""
    return [(p, g, n, k) for p in patterns for g in sigmas for n in noises for k in seeds]


def paste_found(tool, corner, index=0):
    """(cx, cy, angle, scale, score) of the first result (or the index-th): where the transform
    puts the pattern's centre (corner: the pattern's top-left corner in the training image)."""
    r = tool.get_result_set().get_result(index)
    t = np.array(array_of(r.get_transform()))
    ox, oy = corner[0] + (PASTE_SIDE - 1) / 2, corner[1] + (PASTE_SIDE - 1) / 2
    return (t[0, 0] * ox + t[0, 1] * oy + t[0, 2], t[1, 0] * ox + t[1, 1] * oy + t[1, 2], r.get_rotate().radian,
            r.get_size(), r.get_score())
