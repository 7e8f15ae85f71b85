"""Fourier and cosine transforms and template matching from Python against scipy.fft, numpy.fft and
skimage, in one run, each time also given as a multiple of numpy copying the same bytes.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/fourier_py_bench.py

- dft of a 1024 x 1024 32FC1 image (packed spectrum, and the full complex one) against
  scipy.fft.rfft2 / fft2 in float and numpy.fft.rfft2 (numpy computes in double);
- the inverse back to real data against scipy.fft.irfft2;
- dft of a 1,000,003-point (prime) 32-bit signal against numpy.fft.fft;
- dct of a 2048 x 2048 32FC1 image against scipy.fft.dctn (type II, orthonormal);
- match_template (kTMCCoeffNormed) of 8 x 8, 32 x 32 and 128 x 128 templates in a 1024 x 1024
  image against skimage.feature.match_template.
The run is made with the default thread team, then again with one thread (a second process); the
peers run on one thread.
"""

import os

import numpy as np
import scipy.fft
from skimage.feature import match_template as skimage_match

import pyovix as P
from py_bench_support import best, run_with_both_teams, thread_label
from conftest import mat_from  # noqa: E402  (py_bench_support puts tests/python on the path)


def main():
    rng = np.random.default_rng(0)
    image = rng.standard_normal((1024, 1024)).astype(np.float32)
    big = rng.standard_normal((2048, 2048)).astype(np.float32)
    signal = rng.standard_normal((1, 1000003)).astype(np.float32)
    scene = rng.integers(0, 256, (1024, 1024)).astype(np.float32)
    m_image, m_big, m_signal, m_scene, out = mat_from(image), mat_from(big), mat_from(signal), mat_from(scene), P.Mat()
    spectrum = P.Mat()
    P.dft(m_image, spectrum)
    half = scipy.fft.rfft2(image)

    def matching(size):
        templ = scene[300:300 + size, 400:400 + size].copy()
        m_templ = mat_from(templ)
        return (f"match_template {size}x{size}", "skimage match_template",
                lambda: P.match_template(m_scene, m_templ, out, P.kTMCCoeffNormed), lambda: skimage_match(scene, templ),
                scene)

    cases = [
        ("dft 1024x1024 32FC1", "scipy rfft2 float32", lambda: P.dft(m_image, out),
         lambda: scipy.fft.rfft2(image), image),
        ("dft 1024x1024 32FC1", "numpy rfft2", lambda: P.dft(m_image, out), lambda: np.fft.rfft2(image), image),
        ("dft complex output", "scipy fft2 float32", lambda: P.dft(m_image, out, P.kDftComplexOutput),
         lambda: scipy.fft.fft2(image), image),
        ("idft 1024x1024 to real", "scipy irfft2 float32", lambda: P.idft(spectrum, out, P.kDftScale),
         lambda: scipy.fft.irfft2(half, image.shape), image),
        ("dft 1,000,003 points", "numpy fft", lambda: P.dft(m_signal, out), lambda: np.fft.fft(signal[0]), signal),
        ("dct 2048x2048 32FC1", "scipy dctn float32", lambda: P.dct(m_big, out),
         lambda: scipy.fft.dctn(big, norm="ortho"), big),
        ("idct 2048x2048 32FC1", "scipy idctn float32", lambda: P.idct(m_big, out),
         lambda: scipy.fft.idctn(big, norm="ortho"), big),
        matching(8),
        matching(32),
        matching(128),
    ]
    print(f"threads: {thread_label()} (pool {P.get_thread_num()})")
    for name, peer_name, ours, peer, data in cases:
        copy = best(lambda: data.copy(), 10)
        t_ours, t_peer = best(ours), best(peer)
        print(f"{name:24s} ovix {t_ours * 1e3:8.2f} ms ({t_ours / copy:6.1f}x copy)   {peer_name:22s} "
              f"{t_peer * 1e3:8.2f} ms ({t_peer / copy:6.1f}x copy)   ovix/peer {t_ours / t_peer:5.2f}")


if __name__ == "__main__":
    run_with_both_teams(main, os.path.abspath(__file__))
