"""Photometric stereo from Python against numpy's least squares over the same pixels, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/photometric_py_bench.py

Eight 8-bit images of 2048 x 2048 (a sphere in front of a textured plane under eight known
lights):
- PhotometricStero.photometric_stereo, calibrated (albedo, normals, gradient), against one
  numpy.linalg.lstsq of the 8 x 3 light matrix with every pixel a right-hand side, followed by the
  albedo and normals from its solution;
- the uncalibrated run (lights found from the images) at precision 1 and 0.1, and the height
  integrated from the gradient, for scale.
"""

import os
import timeit

import numpy as np

import pyovix as m

REPEAT = 3
N = 2048
COUNT = 8


def best(fn, number=1):
    return min(timeit.repeat(fn, number=number, repeat=REPEAT)) / number


def main():
    t = np.arange(COUNT) * 2 * np.pi / COUNT + 0.2
    s = 0.3 + 0.04 * np.arange(COUNT)
    dirs = np.stack([np.cos(t) * np.sin(s), np.sin(t) * np.sin(s), np.cos(s)], axis=1)
    y, x = np.mgrid[0:N, 0:N].astype(np.float32)
    r = N * 0.3
    nx, ny = (x - N / 2) / r, (y - N / 2) / r
    inside = nx * nx + ny * ny < 1
    nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, None))
    normal = np.where(inside[..., None], np.stack([nx, ny, nz], axis=2), np.float32([0, 0, 1]))
    albedo = np.where(inside, 0.8, 0.5 + 0.2 * np.sin(x * 0.3) * np.cos(y * 0.2)).astype(np.float32)
    rng = np.random.default_rng(1)
    raw = []
    images = m.OvMatVec()
    for d in dirs:
        v = 250 * albedo * np.clip(normal @ d.astype(np.float32), 0, None) + rng.normal(0, 1, (N, N))
        v = np.clip(np.rint(v), 0, 255).astype(np.uint8)
        raw.append(v)
        mat = m.Mat()
        assert mat.from_chars(v.tobytes(), N, N, 0, 1)
        images.append(mat)
    stack = np.stack([v.ravel() for v in raw]).astype(np.float64)  # 8 x pixels, as lstsq wants them
    tilts = m.RadianVec([m.Radian(float(a)) for a in t])
    slants = m.RadianVec([m.Radian(float(a)) for a in s])
    none = m.OvPhotometricResultTypeVec()
    ps = m.PhotometricStero()

    def ours():
        assert ps.photometric_stereo(images, none, tilts, slants)

    def numpy_lstsq():
        g = np.linalg.lstsq(dirs, stack, rcond=None)[0]  # 3 x pixels
        rho = np.linalg.norm(g, axis=0)
        return rho, g / np.where(rho > 0, rho, 1)

    def ours_uncalibrated(precision):
        def run():
            assert ps.set_precision(precision)
            assert ps.photometric_stereo(images)
        return run

    def ours_height():
        ps.get_gradient()
        return ps.photometric_stereo(images, m.OvPhotometricResultTypeVec([m.PhotometricStero_height_type]),
                                     tilts, slants)

    threads = os.environ.get("OMP_NUM_THREADS", "all")
    print(f"{COUNT} images of {N} x {N} (ms), threads {threads}: ours vs numpy.linalg.lstsq")
    a, b = best(ours), best(numpy_lstsq)
    print(f"  {'calibrated':24s} {a * 1e3:8.1f} {b * 1e3:8.1f}   ratio {a / b:5.3f}")
    for p in (1.0, 0.1):
        u = best(ours_uncalibrated(p))
        print(f"  {'uncalibrated, precision ' + str(p):24s} {u * 1e3:8.1f} {b * 1e3:8.1f}   ratio {u / b:5.3f}")
    h = best(ours_height)
    print(f"  {'calibrated with height':24s} {h * 1e3:8.1f}")


if __name__ == "__main__":
    main()
