#!/usr/bin/python3
"""Cost of the short vectors' everyday calls from Python against the same work on
numpy's small arrays (the peer a user would pick for three-element arithmetic):
construction from values, a saturating sum, the element-wise product, element
read and write.  Machine-bound, so both sides run in the same process and round.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/vec_py_bench.py
"""

import timeit

import numpy as np

import pyovix

NUMBER = 100_000
REPEAT = 5


def per_call_ns(stmt, names):
    return min(timeit.repeat(stmt, globals=names, number=NUMBER, repeat=REPEAT)) / NUMBER * 1e9


def main():
    a, b = pyovix.OvVec3b(200, 100, 0), pyovix.OvVec3b(100, 100, 255)
    x, y = np.array([200, 100, 0], np.uint8), np.array([100, 100, 255], np.uint8)
    fa, fb = pyovix.OvVec3f(1, 2, 3), pyovix.OvVec3f(4, 5, 6)
    nfa, nfb = np.array([1, 2, 3], np.float32), np.array([4, 5, 6], np.float32)
    names = dict(pyovix=pyovix, np=np, a=a, b=b, x=x, y=y, fa=fa, fb=fb, nfa=nfa, nfb=nfb, add=pyovix.Matx_AddOp())
    cases = [
        ("construct 3 uchar", "pyovix.OvVec3b(1, 2, 3)", "np.array((1, 2, 3), np.uint8)"),
        ("saturating sum 3 uchar", "pyovix.OvVec3b(a, b, add)",
         "np.clip(x.astype(np.int32) + y, 0, 255).astype(np.uint8)"),
        ("product 3 float", "fa.mul(fb)", "nfa * nfb"),
        ("cross 3 float", "fa.cross(fb)", "np.cross(nfa, nfb)"),
        ("read element", "a[1]", "x[1]"),
        ("write element", "a[1] = 7", "x[1] = 7"),
    ]
    print(f"{'operation':28s} {'pyovix ns':>10s} {'numpy ns':>10s} {'numpy/pyovix':>13s}")
    for label, ours, theirs in cases:
        t_ours, t_theirs = per_call_ns(ours, names), per_call_ns(theirs, names)
        print(f"{label:28s} {t_ours:10.0f} {t_theirs:10.0f} {t_theirs / t_ours:13.2f}")


if __name__ == "__main__":
    main()
