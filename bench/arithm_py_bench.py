"""Array functions from Python against numpy on 4096x4096 frames, in one run, with a plain copy of
the same bytes to show how close each one comes to the memory bandwidth.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/arithm_py_bench.py
"""

import os
import sys
import timeit

import numpy as np

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402

IA, OA = P._InputArray, P._OutputArray
N = 4096


def best(f, repeat=7):
    f()
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
u1 = rng.integers(0, 256, (N, N), dtype=np.uint8)
u2 = rng.integers(0, 256, (N, N), dtype=np.uint8)
c1 = rng.integers(0, 256, (N, N, 3), dtype=np.uint8)
c2 = rng.integers(0, 256, (N, N, 3), dtype=np.uint8)
f1 = rng.uniform(0.1, 10, (N, N)).astype(np.float32)
f2 = rng.uniform(0.1, 10, (N, N)).astype(np.float32)
U1, U2, C1, C2, F1, F2 = map(mat_from, (u1, u2, c1, c2, f1, f2))
d = P.Mat()
scalar_mean, scalar_sd = P.OvScalar(), P.OvScalar()
nu, nc, nf = np.empty_like(u1), np.empty_like(c1), np.empty_like(f1)


def np_add_sat():
    np.add(u1, u2, out=nu, dtype=np.uint16, casting="unsafe")  # numpy has no saturating add
    np.minimum(u1.astype(np.uint16) + u2, 255, out=nu, casting="unsafe")


cases = [
    # name, ovix, numpy, bytes moved (read + written)
    ("add 8UC1 saturating", lambda: P.add(IA(U1), IA(U2), OA(d)), np_add_sat, 3 * N * N),
    ("add_weighted 8UC3", lambda: P.add_weighted(C1, 0.3, C2, 0.7, 5, d),
     lambda: np.clip(np.rint(c1 * 0.3 + c2 * 0.7 + 5), 0, 255, out=nc, casting="unsafe"), 9 * N * N),
    ("multiply 32FC1 scale 0.5", lambda: P.multiply(IA(F1), IA(F2), OA(d), 0.5),
     lambda: np.multiply(np.multiply(f1, f2, out=nf), 0.5, out=nf), 12 * N * N),
    ("absdiff 8UC1", lambda: P.absdiff(IA(U1), IA(U2), OA(d)),
     lambda: np.subtract(np.maximum(u1, u2), np.minimum(u1, u2), out=nu), 3 * N * N),
    ("sqrt 32FC1", lambda: P.sqrt(F1, d), lambda: np.sqrt(f1, out=nf), 8 * N * N),
    ("exp 32FC1", lambda: P.exp(F1, d), lambda: np.exp(f1, out=nf), 8 * N * N),
    ("norm L2 32FC1", lambda: P.norm(IA(F1), P.kNormL2), lambda: np.sqrt(np.dot(f1.ravel().astype(np.float64), f1.ravel())),
     4 * N * N),
    ("mean_std_dev 8UC3", lambda: P.mean_std_dev(C1, scalar_mean, scalar_sd),
     lambda: (c1.reshape(-1, 3).mean(axis=0), c1.reshape(-1, 3).std(axis=0)), 3 * N * N),
]
copy_src, copy_dst = mat_from(c1), P.Mat()
t_copy = best(lambda: P.copy_to(IA(copy_src), OA(copy_dst)))
t_np_copy = best(lambda: np.copyto(nc, c1))
bandwidth = 2 * 3 * N * N / t_copy / 1e9
print(f"threads: {P.get_thread_num()}, cores: {os.cpu_count()}")
print(f"plain copy of {3 * N * N >> 20} MiB: ovix {t_copy * 1e3:.1f} ms, numpy {t_np_copy * 1e3:.1f} ms, "
      f"{bandwidth:.1f} GB/s read + written")
for name, ours, peer, moved in cases:
    t_ours, t_peer = best(ours), best(peer, 3)
    print(f"{name:26s} ovix {t_ours * 1e3:7.1f} ms  numpy {t_peer * 1e3:7.1f} ms  ratio {t_peer / t_ours:5.1f}x  "
          f"{moved / t_ours / 1e9:5.1f} GB/s")

# The cost of one call: 1x1 operands, where the binding and the library's fixed costs are all.
t1a, t1b, t1c = np.ones((1, 1), np.uint8), np.ones((1, 1), np.uint8), np.empty((1, 1), np.uint8)
T1A, T1B, T1D = mat_from(t1a), mat_from(t1b), P.Mat()
ia, ib, od = IA(T1A), IA(T1B), OA(T1D)


def per_call(f, number=20000):
    f()
    return min(timeit.repeat(f, number=number, repeat=7)) / number


t_np = per_call(lambda: np.add(t1a, t1b, out=t1c))
for name, f in [("add 1x1, adaptors made once", lambda: P.add(ia, ib, od)),
                ("add 1x1, adaptors per call", lambda: P.add(IA(T1A), IA(T1B), OA(T1D)))]:
    t = per_call(f)
    print(f"{name:30s} ovix {t * 1e9:7.0f} ns  numpy add(out=) {t_np * 1e9:7.0f} ns  ovix/numpy {t / t_np:5.2f}")
