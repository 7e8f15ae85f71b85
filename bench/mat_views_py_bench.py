"""The matrix's data movement from Python against numpy, in one run, on 4096 x 4096 images.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/mat_views_py_bench.py
(the library's row bands run on up to one thread per core, fewer when the load average says the
cores are busy: the header line shows both; numpy's element-wise loops run on one thread).

- convert_to 8U -> 32F with alpha and beta against a.astype(np.float32) * alpha + beta;
- copy_to under an 8-bit mask into an existing image against np.copyto(dst, src, where=mask);
- set_to a number under an 8-bit mask against np.copyto(dst, value, where=mask);
- convert_to 32F -> 8U (rounded, saturated) against np.clip(np.rint(a * alpha + beta), 0, 255).astype(np.uint8);
- a region view: its cost must not depend on the image size.
"""

import os
import timeit

import numpy as np

import pyovix

N = 4096
ALPHA, BETA = 1.5, -3.25

rng = np.random.default_rng(1)
src_u8 = rng.integers(0, 256, (N, N), dtype=np.uint8)
src_f32 = rng.standard_normal((N, N)).astype(np.float32) * 100
mask_u8 = (rng.random((N, N)) < 0.5).astype(np.uint8)
mask_bool = mask_u8.astype(bool)
dst_u8 = np.zeros((N, N), np.uint8)


def mat_of(a):
    m = pyovix.Mat()
    depth = {np.dtype(np.uint8): 0, np.dtype(np.float32): 5}[a.dtype]
    assert m.from_chars(a.tobytes(), a.shape[0], a.shape[1], depth, 1)
    return m


m_u8 = mat_of(src_u8)
m_f32 = mat_of(src_f32)
m_mask = mat_of(mask_u8)
m_dst_f32 = pyovix.Mat(N, N, 5)
m_dst_u8 = pyovix.Mat(N, N, 0)
m_fill = pyovix.Mat(N, N, 0)
out_f32 = pyovix._OutputArray(m_dst_f32)
out_u8 = pyovix._OutputArray(m_dst_u8)
small = pyovix.Mat(64, 64, 0)

PAIRS = [
    ("convert_to 8U->32F alpha/beta", lambda: m_u8.convert_to(out_f32, 5, ALPHA, BETA),
     lambda: src_u8.astype(np.float32) * ALPHA + BETA),
    ("copy_to under an 8-bit mask", lambda: m_u8.copy_to(out_u8, m_mask),
     lambda: np.copyto(dst_u8, src_u8, where=mask_bool)),
    ("set_to a number under an 8-bit mask", lambda: m_fill.set_to(7.0, m_mask),
     lambda: np.copyto(dst_u8, 7, where=mask_bool)),
    ("convert_to 32F->8U alpha/beta (round, saturate)", lambda: m_f32.convert_to(out_u8, 0, ALPHA, BETA),
     lambda: np.clip(np.rint(src_f32 * ALPHA + BETA), 0, 255).astype(np.uint8)),
]

SINGLES = [
    ("roi view, 64x64", lambda: small.roi(1, 1, 8, 8)),
    ("roi view, 4096x4096", lambda: m_u8.roi(1, 1, 8, 8)),
]


def best_ms(fn, number, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number * 1e3


def main():
    print(f"library threads: up to {os.cpu_count()}, load average {os.getloadavg()[0]:.1f}")
    print(f"{'case':50s} {'pyovix ms':>10s} {'numpy ms':>10s} {'numpy/ours':>10s}")
    for name, ours, theirs in PAIRS:
        a = best_ms(ours, 5)
        b = best_ms(theirs, 5)
        print(f"{name:50s} {a:10.3f} {b:10.3f} {b / a:10.2f}")
    print()
    for name, fn in SINGLES:
        print(f"{name:50s} {best_ms(fn, 20000) * 1e3:10.3f} us")


if __name__ == "__main__":
    main()
