"""Translation-only pattern search: a 64 x 64 textured pattern at a sub-pixel position in a
1024 x 1024 textured scene with noise, found by RegionSearch (train once, then execute) against
skimage.feature.match_template with its peak (argmax of the correlation-coefficient map) on the same
images, in one run: times and position errors, with one thread (OMP_NUM_THREADS=1, a second
process) and with the default team.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/region_search_py_bench.py
"""

import numpy as np
from scipy import ndimage
from skimage import feature

import pyovix as P
from py_bench_support import best, run_with_both_teams, thread_label
from conftest import mat_from  # noqa: E402  (after py_bench_support, which puts it on the path)


rng = np.random.default_rng(0)


def texture(shape):
    t = ndimage.gaussian_filter(rng.normal(size=shape), 2.0)
    return 128 + t * (60 / t.std())


source = texture((256, 256))
pattern_f = source[96:160, 96:160]
tx, ty = 517.37, 402.81  # where the pattern's corner lands
scene_f = texture((1024, 1024))
y, x = np.mgrid[int(ty) - 8:int(ty) + 80, int(tx) - 8:int(tx) + 80]
scene_f[y, x] = ndimage.map_coordinates(source, [y - ty + 96, x - tx + 96], order=3)
scene = np.clip(np.rint(scene_f + rng.normal(0, 2, scene_f.shape)), 0, 255).astype(np.uint8)
pattern = np.clip(np.rint(pattern_f), 0, 255).astype(np.uint8)
scene_mat = mat_from(scene)

tool = P.RegionSearch()
assert tool.train(mat_from(np.clip(np.rint(source), 0, 255).astype(np.uint8)), P.OvRect(96, 96, 64, 64),
                  P.OvPoint2f(127.5, 127.5))
whole = P.OvRect(0, 0, 1024, 1024)


def ours():
    assert tool.execute(scene_mat, whole)
    p = tool.get_result_set().get_result(0).get_position()
    return p.x, p.y


def reference():
    scores = feature.match_template(scene, pattern)
    yy, xx = np.unravel_index(np.argmax(scores), scores.shape)
    return float(xx), float(yy)


def error(p):
    return max(abs(p[0] - tx), abs(p[1] - ty))


def main():
    threads = thread_label()
    e, e_ref = error(ours()), error(reference())
    t, t_ref = best(ours), best(reference)
    print(f"[{threads} threads] position error: RegionSearch {e:.4f} px, scikit-image {e_ref:.4f} px")
    print(f"[{threads} threads] skimage.feature.match_template {t_ref * 1e3:9.3f} ms, RegionSearch.execute "
          f"{t * 1e3:8.3f} ms, ratio {t / t_ref:.4f}")


if __name__ == "__main__":
    run_with_both_teams(main, __file__)
