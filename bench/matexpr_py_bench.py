"""Matrix expressions from Python against numpy on the same operands, in one run.

Each ovix timing builds the expression and evaluates it into a matrix that already has the
result's size and type (as a loop reusing its output does); numpy allocates its result.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/matexpr_py_bench.py
"""

import os
import sys
import timeit

import numpy as np

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=7):
    return min(timeit.repeat(f, number=1, repeat=repeat))


def evaluate_into(out, build):
    def run():
        e = build()
        e.op.assign(e, out)

    return run


rng = np.random.default_rng(0)
a8, b8 = (rng.integers(0, 256, (4096, 4096), dtype=np.uint8) for _ in range(2))
af, bf = (rng.standard_normal((4096, 4096)).astype(np.float32) for _ in range(2))
pa, pb = (rng.standard_normal((512, 512)).astype(np.float32) for _ in range(2))
m8, n8, mf, nf, ma, mb = (mat_from(x) for x in (a8, b8, af, bf, pa, pb))
out = P.Mat()

cases = [
    ("a+b 8U saturating (numpy clip)", evaluate_into(out, lambda: m8 + n8),
     lambda: np.minimum(a8.astype(np.uint16) + b8, 255).astype(np.uint8)),
    ("a+b 8U (numpy wrapping)", evaluate_into(out, lambda: m8 + n8), lambda: a8 + b8),
    ("a*0.5+b 32F", evaluate_into(out, lambda: mf * 0.5 + nf), lambda: af * np.float32(0.5) + bf),
    ("a>b 8U", evaluate_into(out, lambda: m8 > n8), lambda: (a8 > b8).view(np.uint8) * np.uint8(255)),
    ("a&b 8U", evaluate_into(out, lambda: m8 & n8), lambda: a8 & b8),
    ("512x512 32F product", evaluate_into(out, lambda: ma * mb), lambda: pa @ pb),
]
threads = P.get_num_threads() if hasattr(P, "get_num_threads") else "default (one per core)"
print(f"threads: ovix {threads}, cores {os.cpu_count()}, OMP_NUM_THREADS={os.environ.get('OMP_NUM_THREADS', 'unset')}")
for name, ours, peer in cases:
    ours()
    t_ours, t_peer = best(ours), best(peer)
    print(f"{name:32s} ovix {t_ours * 1e3:8.2f} ms   numpy {t_peer * 1e3:8.2f} ms   numpy/ovix {t_peer / t_ours:5.2f}x")
