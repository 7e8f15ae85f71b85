"""The image matrix from Python against numpy, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/mat_py_bench.py

- a 4096 x 4096 8-bit image filled with a scalar: new_Mat with an OvScalar against np.full;
- create + to_chars into a bytearray against np.empty + tobytes, and to_chars of an existing
  image against tobytes of an existing array (the bytearray is made once: tobytes allocates its
  result, to_chars writes into the caller's);
- a header copy and a region view of a small and a large image: their cost must not depend on
  the image size.
"""

import timeit

import numpy as np

import pyovix

N = 4096
zero = pyovix.OvScalar()
array = np.full((N, N), 0, np.uint8)
target = bytearray(N * N)
small = pyovix.Mat(64, 64, 0)
large = pyovix.Mat(N, N, 0)
rows = pyovix.Range(1, 3)


def filled():
    pyovix.Mat(N, N, 0, zero)


def create_to_chars():
    m = pyovix.Mat()
    m.create(N, N, 0)
    m.to_chars(target, N * N)


PAIRS = [
    ("fill 4096x4096 u8", filled, lambda: np.full((N, N), 0, np.uint8)),
    ("create + to_chars / np.empty + tobytes", create_to_chars, lambda: np.empty((N, N), np.uint8).tobytes()),
    ("to_chars / tobytes of an existing image", lambda: large.to_chars(target, N * N), lambda: array.tobytes()),
]

SINGLES = [
    ("header copy, 64x64", lambda: pyovix.Mat(small)),
    ("header copy, 4096x4096", lambda: pyovix.Mat(large)),
    ("row region, 64x64", lambda: pyovix.Mat(small, rows)),
    ("row region, 4096x4096", lambda: pyovix.Mat(large, rows)),
]


def best_ms(fn, number, repeat=9):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number * 1e3


def main():
    print(f"{'case':48s} {'pyovix ms':>10s} {'numpy ms':>10s} {'ratio':>7s}")
    for name, ours, theirs in PAIRS:
        a = best_ms(ours, 5)
        b = best_ms(theirs, 5)
        print(f"{name:48s} {a:10.3f} {b:10.3f} {a / b:7.2f}")
    print()
    for name, fn in SINGLES:
        print(f"{name:48s} {best_ms(fn, 20000) * 1e3:10.3f} us")


if __name__ == "__main__":
    main()
