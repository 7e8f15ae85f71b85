"""Fourier transforms and template matching from Python against numpy.fft and skimage, in one run.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/fourier_py_bench.py

- dft of a 1024 x 1024 32FC1 image (packed spectrum) against numpy.fft.fft2 and numpy.fft.rfft2;
- dft of a 1,000,003-point (prime) 32-bit signal against numpy.fft.fft;
- match_template (kTMCCoeffNormed) of 32 x 32 and 128 x 128 templates in a 1024 x 1024 image
  against skimage.feature.match_template.
The pool's thread count is printed; libgomp gives a region fewer threads on a loaded machine
(set OMP_DYNAMIC=false to keep them all).
"""

import os
import sys
import timeit

import numpy as np
from skimage.feature import match_template as skimage_match

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
image = rng.standard_normal((1024, 1024)).astype(np.float32)
signal = rng.standard_normal((1, 1000003)).astype(np.float32)
scene = rng.integers(0, 256, (1024, 1024)).astype(np.float32)
m_image, m_signal, m_scene, out = mat_from(image), mat_from(signal), mat_from(scene), P.Mat()


def matching(size):
    templ = scene[300:300 + size, 400:400 + size].copy()
    m_templ = mat_from(templ)
    return (f"match_template {size}x{size}", "skimage",
            lambda: P.match_template(m_scene, m_templ, out, P.kTMCCoeffNormed), lambda: skimage_match(scene, templ))


cases = [
    ("dft 1024x1024 32FC1", "numpy fft2", lambda: P.dft(m_image, out), lambda: np.fft.fft2(image)),
    ("dft 1024x1024 32FC1", "numpy rfft2", lambda: P.dft(m_image, out), lambda: np.fft.rfft2(image)),
    ("dft 1,000,003 points", "numpy fft", lambda: P.dft(m_signal, out), lambda: np.fft.fft(signal[0])),
    matching(32),
    matching(128),
]
print(f"threads: {os.cpu_count()} processors, OMP_DYNAMIC={os.environ.get('OMP_DYNAMIC', 'unset (load-adaptive)')}")
for name, peer_name, ours, peer in cases:
    t_ours, t_peer = best(ours), best(peer)
    print(f"{name:24s} ovix {t_ours * 1e3:8.1f} ms   {peer_name:12s} {t_peer * 1e3:8.1f} ms   "
          f"speed-up {t_peer / t_ours:5.2f}x")
