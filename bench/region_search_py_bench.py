"""Region search on a 64 x 64 textured pattern in a 1024 x 1024 textured scene with noise, in two
settings, each against skimage.feature.match_template (the correlation-coefficient map and its
argmax) on the same images:

- translation only: one pattern at a sub-pixel position;
- full rotation and scale 0.8 .. 1.25: the pattern turned and scaled at a sub-pixel position.
  scikit-image has no pose search, so it is timed over a grid of templates turned and scaled with
  bilinear resampling (5-degree and 0.05 steps: 72 x 10 templates, coarser than the grid the
  search sweeps); the grid's time is the time per template, measured on 12 of them, times the
  grid's size, and its position error is that of the grid's template nearest the true pose.

Times, position, angle and scale errors, and the score against the correlation coefficient at the
found and at the true pose; with the default thread team and with one thread (OMP_NUM_THREADS=1, a second process).

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/region_search_py_bench.py
"""

import math
import time

import numpy as np
from scipy import ndimage
from skimage import feature

import pyovix as P
from py_bench_support import best, run_with_both_teams, thread_label
from conftest import array_of, mat_from  # noqa: E402  (after py_bench_support, which puts it on the path)


rng = np.random.default_rng(0)


def texture(shape):
    t = ndimage.gaussian_filter(rng.normal(size=shape), 2.0)
    return 128 + t * (60 / t.std())


source = texture((256, 256))
pattern_f = source[96:160, 96:160]
origin = (127.5, 127.5)  # the pattern's centre in the source


def place(scene_f, cx, cy, angle, scale):
    """Draws the source texture around the origin onto scene_f, its origin at (cx, cy)."""
    reach = int(64 * scale) + 4
    y, x = np.mgrid[int(cy) - reach:int(cy) + reach, int(cx) - reach:int(cx) + reach]
    c, s = math.cos(angle) / scale, math.sin(angle) / scale
    dx, dy = x - cx, y - cy
    sx, sy = origin[0] + c * dx + s * dy, origin[1] - s * dx + c * dy
    scene_f[y, x] = ndimage.map_coordinates(source, [sy, sx], order=3)


def noisy(scene_f):
    return np.clip(np.rint(scene_f + rng.normal(0, 2, scene_f.shape)), 0, 255).astype(np.uint8)


pattern = np.clip(np.rint(pattern_f), 0, 255).astype(np.uint8)
shift_scene_f = texture((1024, 1024))
tx, ty = 517.37, 402.81  # where the pattern's corner lands
place(shift_scene_f, tx + 31.5, ty + 31.5, 0.0, 1.0)
shift_scene = noisy(shift_scene_f)
pose = (611.28, 437.63, 2.1, 1.17)  # the origin's position, angle, scale
pose_scene_f = texture((1024, 1024))
place(pose_scene_f, *pose)
pose_scene = noisy(pose_scene_f)
whole = P.OvRect(0, 0, 1024, 1024)


def trained(full_turn):
    tool = P.RegionSearch()
    assert tool.train(mat_from(np.clip(np.rint(source), 0, 255).astype(np.uint8)), P.OvRect(96, 96, 64, 64),
                      P.OvPoint2f(*origin))
    if full_turn:
        assert tool.set_rotate_extent(P.Radian(-math.pi), P.Radian(math.pi))
        tool.set_scale_enabled(True)
    return tool


def found(tool, scene_mat):
    assert tool.execute(scene_mat, whole) and tool.get_result_num() == 1
    r = tool.get_result_set().get_result(0)
    t = np.array(array_of(r.get_transform()))
    centre = (t[0, 0] * origin[0] + t[0, 1] * origin[1] + t[0, 2], t[1, 0] * origin[0] + t[1, 1] * origin[1] + t[1, 2])
    return centre, r.get_rotate().radian, r.get_size(), r.get_score()


def turned_template(angle, scale):
    """The pattern turned by angle about its centre and scaled, in its bounding box (float)."""
    side = int(math.ceil(64 * scale * (abs(math.cos(angle)) + abs(math.sin(angle))))) | 1
    h = side // 2
    y, x = np.mgrid[-h:h + 1, -h:h + 1].astype(float)
    c, s = math.cos(angle) / scale, math.sin(angle) / scale
    sx, sy = origin[0] + c * x + s * y, origin[1] - s * x + c * y
    return ndimage.map_coordinates(source, [sy, sx], order=1).astype(np.float32), h


def ncc_at(scene, cx, cy, angle, scale):
    """The correlation coefficient of the pattern's pixels placed at the pose with the scene
    sampled there (bilinear)."""
    i, j = np.mgrid[96:160, 96:160].astype(float)
    c, s = math.cos(angle) * scale, math.sin(angle) * scale
    dx, dy = j - origin[0], i - origin[1]
    x, y = cx + c * dx - s * dy, cy + s * dx + c * dy
    a = ndimage.map_coordinates(scene.astype(float), [y, x], order=1).ravel()
    b = pattern_f.ravel()
    a, b = a - a.mean(), b - b.mean()
    return float(a @ b / math.sqrt((a @ a) * (b @ b)))


def main():
    threads = thread_label()
    # Translation only.
    tool = trained(False)
    scene_mat = mat_from(shift_scene)
    (cx, cy), _, _, _ = found(tool, scene_mat)
    e = max(abs(cx - 31.5 - tx), abs(cy - 31.5 - ty))

    def reference():
        scores = feature.match_template(shift_scene, pattern)
        return np.unravel_index(np.argmax(scores), scores.shape)

    yy, xx = reference()
    e_ref = max(abs(xx - tx), abs(yy - ty))
    t = best(lambda: found(tool, scene_mat))
    t_ref = best(reference)
    print(f"[{threads} threads] translation: position error RegionSearch {e:.4f} px, scikit-image {e_ref:.4f} px")
    print(f"[{threads} threads] translation: skimage.feature.match_template {t_ref * 1e3:9.3f} ms, "
          f"RegionSearch.execute {t * 1e3:8.3f} ms, ratio {t / t_ref:.4f}")

    # Full rotation and scale 0.8 .. 1.25.
    tool = trained(True)
    scene_mat = mat_from(pose_scene)
    (cx, cy), angle, scale, score = found(tool, scene_mat)
    e = math.hypot(cx - pose[0], cy - pose[1])
    e_angle = math.degrees(math.remainder(angle - pose[2], 2 * math.pi))
    truth = ncc_at(pose_scene, *pose)
    at_found = ncc_at(pose_scene, cx, cy, angle, scale)
    t = best(lambda: found(tool, scene_mat), repeat=3)
    angles = np.deg2rad(np.arange(-180, 180, 5.0))
    scales = np.arange(0.8, 1.2501, 0.05)
    sample = [(a, s) for a in angles[::12] for s in scales[::5]]
    start = time.perf_counter()
    for a, s in sample:
        templ, _ = turned_template(a, s)
        scores = feature.match_template(pose_scene, templ)
        np.unravel_index(np.argmax(scores), scores.shape)
    per_template = (time.perf_counter() - start) / len(sample)
    t_ref = per_template * len(angles) * len(scales)
    # The grid's template nearest the truth, for its pose error.
    a_near = angles[np.argmin(np.abs(np.remainder(angles - pose[2] + math.pi, 2 * math.pi) - math.pi))]
    s_near = scales[np.argmin(np.abs(scales - pose[3]))]
    templ, h = turned_template(a_near, s_near)
    scores = feature.match_template(pose_scene, templ)
    yy, xx = np.unravel_index(np.argmax(scores), scores.shape)
    e_ref = math.hypot(xx + h - pose[0], yy + h - pose[1])
    print(f"[{threads} threads] rotation and scale: RegionSearch position error {e:.4f} px, angle error "
          f"{e_angle:.4f} deg, scale error {scale - pose[3]:+.5f}, score {score:.4f} (NCC at the found pose "
          f"{at_found:.4f}, at the true pose {truth:.4f}); scikit-image's nearest grid template {e_ref:.4f} px")
    print(f"[{threads} threads] rotation and scale: skimage.feature.match_template over {len(angles)} x {len(scales)} "
          f"templates {t_ref * 1e3:9.1f} ms ({per_template * 1e3:.1f} ms each), RegionSearch.execute "
          f"{t * 1e3:8.1f} ms, ratio {t / t_ref:.5f}")


if __name__ == "__main__":
    run_with_both_teams(main, __file__)
