#!/usr/bin/python3
"""Cost of the fixed-size matrices from Python, per call, next to numpy doing the same on
4-element arrays: construction from four numbers, `dot` of two prebuilt values, and the two
together.  OvMatx41d has no `dot`, so the dot products are timed on OvMatx41f (float, against a
float32 array) and OvMatx31d (double, against a 3-element float64 array); construction is timed on
OvMatx41d.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/matx_py_bench.py
"""

import timeit

import numpy as np

import pyovix as m

REPEAT = 7


def per_call_ns(stmt, env):
    timer = timeit.Timer(stmt, globals=env)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=REPEAT, number=number)) / number * 1e9


def row(label, ours_stmt, numpy_stmt, env):
    ours = per_call_ns(ours_stmt, env)
    peer = per_call_ns(numpy_stmt, env)
    print(f"{label:<34} {ours:9.0f} ns {peer:9.0f} ns   numpy/ours {peer / ours:5.2f}")


def main():
    env = {
        "m": m, "np": np,
        "a41f": m.OvMatx41f(1.5, 2.5, 3.5, 4.5), "b41f": m.OvMatx41f(0.5, -1.0, 2.0, 0.25),
        "a31d": m.OvMatx31d(1.5, 2.5, 3.5), "b31d": m.OvMatx31d(0.5, -1.0, 2.0),
        "x4f": np.array([1.5, 2.5, 3.5, 4.5], np.float32), "y4f": np.array([0.5, -1.0, 2.0, 0.25], np.float32),
        "x3d": np.array([1.5, 2.5, 3.5]), "y3d": np.array([0.5, -1.0, 2.0]),
        "f32": np.float32,
        "Matx41d": m.OvMatx41d, "Matx41f": m.OvMatx41f,
    }
    print(f"{'operation':<34} {'pyovix':>12} {'numpy':>12}")
    row("construct OvMatx41d / np.array", "Matx41d(1.5, 2.5, 3.5, 4.5)", "np.array((1.5, 2.5, 3.5, 4.5))", env)
    row("dot OvMatx41f / float32 dot", "a41f.dot(b41f)", "x4f.dot(y4f)", env)
    row("dot OvMatx31d / float64 dot", "a31d.dot(b31d)", "x3d.dot(y3d)", env)
    row("construct + dot OvMatx41f", "Matx41f(1.5, 2.5, 3.5, 4.5).dot(b41f)",
        "np.array((1.5, 2.5, 3.5, 4.5), f32).dot(y4f)", env)


if __name__ == "__main__":
    main()
