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


def found_pose(tool):
    """(cx, cy, angle, scale, score) of the first result: where the transform puts the origin."""
    r = tool.get_result_set().get_result(0)
    t = np.array(array_of(r.get_transform()))
    return (t[0, 0] * ORIGIN + t[0, 1] * ORIGIN + t[0, 2], t[1, 0] * ORIGIN + t[1, 1] * ORIGIN + t[1, 2],
            r.get_rotate().radian, r.get_size(), r.get_score())


def pose_errors(found, pose):
    """(position error in pixels, angle error in radians, relative scale error) of a found pose."""
    return (math.hypot(found[0] - pose[0], found[1] - pose[1]), abs(math.remainder(found[2] - pose[2], 2 * math.pi)),
            abs(found[3] / pose[3] - 1))


def ncc_in_place(scene, image, found):
    """The correlation of the scene's pixels inside the pattern's square placed at a found pose
    (cx, cy, angle, scale, ...), each weighted by how deep it lies inside (0 on the edge, 1 from a
    pixel in), with the training image resampled (cubic splines) where the pose carries them back."""
    cx, cy, angle, scale = found[:4]
    y, x = np.mgrid[0:scene.shape[0], 0:scene.shape[1]].astype(float)
    c, s = math.cos(angle) / scale, math.sin(angle) / scale
    px, py = ORIGIN + c * (x - cx) + s * (y - cy), ORIGIN - s * (x - cx) + c * (y - cy)
    depth = (SIDE / 2 - np.maximum(np.abs(px - ORIGIN), np.abs(py - ORIGIN))) * scale
    w = np.clip(depth, 0, 1)
    keep = w > 0
    w, v = w[keep], scene[keep].astype(float)
    m = ndimage.map_coordinates(image.astype(float), [py[keep], px[keep]], order=3)
    v, m = v - np.average(v, weights=w), m - np.average(m, weights=w)
    return float(np.sum(w * v * m) / math.sqrt(np.sum(w * v * v) * np.sum(w * m * m)))
