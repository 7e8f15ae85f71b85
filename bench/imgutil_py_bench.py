"""The sharpness scores and the local edge-preserving enhancement from Python against the same
computations written with numpy and scipy.ndimage, on one 2048x2048 8-bit image, in one run.

The peers compute what the library computes (see ovix/include/ovix/imgutil/imgutil.h): the
squared neighbour steps, Vollath's autocorrelation, the band power of numpy's FFT, the gradient
energy after scipy's Gaussian smoothing, and the two-scale self-guided decomposition of the
enhancement with scipy's uniform filter (without the final percentile clip, which only adds to the
peer's time).

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/imgutil_py_bench.py
"""

import os
import sys
import timeit

import numpy as np
import scipy.ndimage as ndimage

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402

SIDE = 2048


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
y, x = np.mgrid[:SIDE, :SIDE]
a = np.clip(120 + 60 * np.sin(x / 90.0) * np.cos(y / 70.0) + rng.normal(0, 6, (SIDE, SIDE)), 0, 255).astype(np.uint8)
m = mat_from(a)
roi = P.Rect2i(P.Point2i(0, 0), SIDE, SIDE)


def tool(method, configure=None):
    t = P.EvaluateImageSharpness()
    t.set_sharpness_method(method)
    if configure:
        configure(t)
    return lambda: t.execute(m, roi)


def steps():
    f = a.astype(np.float64)
    dx, dy = np.diff(f, axis=1), np.diff(f, axis=0)
    return (np.sum(dx * dx) + np.sum(dy * dy)) / (dx.size + dy.size)


def vollath():
    f = a.astype(np.float64)
    sx = np.sum(f[:, :-2] * (f[:, 1:-1] - f[:, 2:]))
    sy = np.sum(f[:-2, :] * (f[1:-1, :] - f[2:, :]))
    return (sx + sy) / (f[:, :-2].size + f[:-2, :].size)


def band_power():
    f = a.astype(np.float32)
    spectrum = np.abs(np.fft.fft2(f - f.mean())) ** 2
    r = np.hypot(np.fft.fftfreq(SIDE)[None, :], np.fft.fftfreq(SIDE)[:, None])
    return spectrum[(r >= 0.1) & (r <= 0.5)].sum() / f.size ** 2


def gradient_energy():
    s = ndimage.gaussian_filter(a.astype(np.float32), 1.0, mode="mirror", truncate=4.0)
    gx = 0.5 * (s[1:-1, 2:] - s[1:-1, :-2])
    gy = 0.5 * (s[2:, 1:-1] - s[:-2, 1:-1])
    return np.mean(gx * gx + gy * gy)


def guided(i, radius, eps):
    box = lambda v: ndimage.uniform_filter(v, 2 * radius + 1, mode="mirror")  # noqa: E731
    mean, mean_sq = box(i), box(i * i)
    var = np.maximum(mean_sq - mean * mean, 0)
    coef = var / (var + eps)
    return box(coef) * i + box(mean * (1 - coef))


def enhancement():
    i = a.astype(np.float32)
    eps = (0.02 * (i.max() - i.min())) ** 2
    b1, b2 = guided(i, 2, eps), guided(i, 16, eps)
    mean = b2.mean()
    return mean + 0.6 * (b2 - mean) + 1.5 * (b1 - b2) + 2.0 * (i - b1)


dst = P.Mat()
param = P.ImgEnhancementLEPParam()
cases = [
    ("sharpness: steps", tool(P.EvaluateImageSharpness_kStepDiffer), steps),
    ("sharpness: Vollath", tool(P.EvaluateImageSharpness_kSelfCorrelation), vollath),
    ("sharpness: band power", tool(P.EvaluateImageSharpness_kBandPassFilter), band_power),
    ("sharpness: gradient", tool(P.EvaluateImageSharpness_kGradientEnergy), gradient_energy),
    ("LEP enhancement", lambda: P.img_enhancement_LEP(m, dst, param), enhancement),
]
print(f"{SIDE}x{SIDE} 8-bit; library threads: OMP_NUM_THREADS={os.environ.get('OMP_NUM_THREADS', 'all cores')}")
for name, ours, peer in cases:
    ours(), peer()  # warm-up: first allocations and the thread pool's start
    t_ours, t_peer = best(ours), best(peer)
    print(f"{name:24s} ovix {t_ours * 1e3:8.1f} ms   numpy/scipy {t_peer * 1e3:8.1f} ms   ratio {t_peer / t_ours:5.1f}x")
