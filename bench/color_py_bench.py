"""Colour conversion from Python against numpy and scikit-image on the same 4096x4096 8-bit BGR
image, in one run.  The peers convert to the same stored form (8-bit grey; 8-bit HSV with the hue
halved), so both sides pay for their own rounding and packing.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/color_py_bench.py
"""

import os
import sys
import timeit

import numpy as np
import skimage.color as skcolor

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


bgr = np.random.default_rng(0).integers(0, 256, (4096, 4096, 3), dtype=np.uint8)
raw = bgr[..., 1].copy()
m, r, d = mat_from(bgr), mat_from(raw), P.Mat()
weights = np.array([0.114, 0.587, 0.299], np.float32)


def numpy_gray():
    return np.rint(bgr @ weights).astype(np.uint8)


def skimage_gray():
    return np.rint(skcolor.rgb2gray(bgr[..., ::-1]) * 255).astype(np.uint8)


def skimage_hsv():
    hsv = skcolor.rgb2hsv(bgr[..., ::-1])
    return np.rint(hsv * [180, 255, 255]).astype(np.uint8)


def skimage_lab():
    lab = skcolor.rgb2lab(bgr[..., ::-1])
    return np.rint(lab * [2.55, 1, 1] + [0, 128, 128]).astype(np.uint8)


cases = [
    ("BGR->gray (numpy)", lambda: P.cvt_color(m, d, P.kColorBGR2Gray), numpy_gray),
    ("BGR->gray (skimage)", lambda: P.cvt_color(m, d, P.kColorBGR2Gray), skimage_gray),
    ("BGR->HSV (skimage)", lambda: P.cvt_color(m, d, P.kColorBGR2HSV), skimage_hsv),
    ("BGR->Lab (skimage)", lambda: P.cvt_color(m, d, P.kColorBGR2Lab), skimage_lab),
]
print(f"threads: {P.get_thread_num()} (of {os.cpu_count()} cores; the pool shrinks on a loaded machine), "
      f"load average {os.getloadavg()[0]:.1f}")
for name, ours, peer in cases:
    t_ours, t_peer = best(ours), best(peer, 2)
    print(f"{name:22s} ovix {t_ours * 1e3:8.1f} ms   peer {t_peer * 1e3:8.1f} ms   ratio {t_peer / t_ours:6.1f}x")
for name, code in [("Bayer bilinear", P.kColorBayerBG2BGR), ("Bayer VNG", P.kColorBayerBG2BGR_VNG),
                   ("Bayer edge-aware", P.kColorBayerBG2BGR_EA)]:
    print(f"{name:22s} ovix {best(lambda: P.demosaicing(r, d, code), 3) * 1e3:8.1f} ms")
