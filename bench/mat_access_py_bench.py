#!/usr/bin/python3
"""Element access of an image matrix from Python against numpy item access on the same data:
10^6 reads and writes of the elements of a 1000 x 1000 three-channel 8-bit image through
Mat_at_vec3b, against numpy's a[i, j] on a (1000, 1000, 3) uint8 array.

Per element both sides fetch the element, read one channel and write it back incremented:
    v = at(m, i, j); v[0] = v[0] + 1          against          p = a[i, j]; p[0] = p[0] + 1
(numpy's a[i, j] on a three-channel array is a view, as the accessor's result is), and the
plain read-modify-write of one channel, a[i, j, 0] += 1.  The fetch alone, Mat_at_vec3b(m, i, j)
against a[i, j], is timed as well.  Both sides run in the same process
and round; the interpreter is single-threaded.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/mat_access_py_bench.py
"""

import time

import numpy as np

import pyovix
from _pyovix import Mat_at_vec3b

SIDE = 1000
REPEAT = 3


def walk_accessor(m):
    at = Mat_at_vec3b
    for i in range(SIDE):
        for j in range(SIDE):
            v = at(m, i, j)
            v[0] = v[0] + 1


def walk_numpy_view(a):
    for i in range(SIDE):
        for j in range(SIDE):
            p = a[i, j]
            p[0] = p[0] + 1


def walk_numpy_item(a):
    for i in range(SIDE):
        for j in range(SIDE):
            a[i, j, 0] += 1


def fetch_accessor(m):
    at = Mat_at_vec3b
    for i in range(SIDE):
        for j in range(SIDE):
            at(m, i, j)


def fetch_numpy(a):
    for i in range(SIDE):
        for j in range(SIDE):
            a[i, j]


def best_ns(fn, arg):
    best = float("inf")
    for _ in range(REPEAT):
        start = time.perf_counter()
        fn(arg)
        best = min(best, time.perf_counter() - start)
    return best / (SIDE * SIDE) * 1e9


def main():
    a = np.zeros((SIDE, SIDE, 3), np.uint8)
    m = pyovix.from_numpy(a.copy())
    ours = best_ns(walk_accessor, m)
    view = best_ns(walk_numpy_view, a)
    item = best_ns(walk_numpy_item, a)
    fetch_ours = best_ns(fetch_accessor, m)
    fetch_theirs = best_ns(fetch_numpy, a)
    # Both sides did the same increments.
    assert Mat_at_vec3b(m, 5, 7)[0] == REPEAT and a[5, 7, 0] == 2 * REPEAT
    print(f"{'per element (10^6 elements)':40s} {'ns':>8s} {'ratio to Mat_at_vec3b':>22s}")
    print(f"{'Mat_at_vec3b(m, i, j), v[0] += 1':40s} {ours:8.0f} {1.0:22.2f}")
    print(f"{'numpy p = a[i, j], p[0] += 1':40s} {view:8.0f} {view / ours:22.2f}")
    print(f"{'numpy a[i, j, 0] += 1':40s} {item:8.0f} {item / ours:22.2f}")
    print(f"{'fetch only: Mat_at_vec3b(m, i, j)':40s} {fetch_ours:8.0f}")
    print(f"{'fetch only: numpy a[i, j]':40s} {fetch_theirs:8.0f}")
    print(f"read+write: accessor / numpy a[i, j]: {ours / view:.2f}x (goal <= 1.5)")
    print(f"fetch only: accessor / numpy a[i, j]: {fetch_ours / fetch_theirs:.2f}x")


if __name__ == "__main__":
    main()
