#!/usr/bin/python3
"""moments() of a 4096 x 4096 8-bit image against numpy computing the same ten raw moments.

numpy's side is the fast formulation a user would write: the image widened to doubles once, the
row sums of p, p*x, p*x^2 and p*x^3 as matrix-vector products (BLAS), then the ten moments as dot
products with powers of y.  Both sides run in the same process; the ratio is of the best of
several rounds.  The library runs on its pool: one thread per core, fewer when the machine is
loaded (the pool sizes itself from the load average); numpy's matrix products use BLAS's threads.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/moments_py_bench.py
"""

import os
import timeit

import numpy as np

import pyovix

SIZE = 4096
REPEAT = 7


def numpy_raw_moments(img, x_powers, y_powers):
    a = img.astype(np.float64)
    s = a @ x_powers  # rows x 4: sums of p, p*x, p*x^2, p*x^3 per row
    y0, y1, y2, y3 = y_powers
    return (s[:, 0].sum(), s[:, 1].sum(), y1 @ s[:, 0], s[:, 2].sum(), y1 @ s[:, 1], y2 @ s[:, 0],
            s[:, 3].sum(), y1 @ s[:, 2], y2 @ s[:, 1], y3 @ s[:, 0])


def main():
    img = np.random.default_rng(1).integers(0, 256, (SIZE, SIZE), dtype=np.uint8)
    mat = pyovix._InputArray(pyovix.from_numpy(img))
    x = np.arange(SIZE, dtype=np.float64)
    x_powers = np.stack([np.ones_like(x), x, x * x, x * x * x], axis=1)
    y_powers = (np.ones_like(x), x, x * x, x * x * x)

    ours = pyovix.moments(mat)
    theirs = numpy_raw_moments(img, x_powers, y_powers)
    names = ["m00", "m10", "m01", "m20", "m11", "m02", "m30", "m21", "m12", "m03"]
    worst = max(abs(getattr(ours, n) - t) / abs(t) for n, t in zip(names, theirs))

    t_ours = min(timeit.repeat(lambda: pyovix.moments(mat), number=1, repeat=REPEAT))
    t_numpy = min(timeit.repeat(lambda: numpy_raw_moments(img, x_powers, y_powers), number=1, repeat=REPEAT))
    print(f"moments of a {SIZE}x{SIZE} 8-bit image, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f} "
          f"(largest relative difference {worst:.1e})")
    print(f"  pyovix.moments {t_ours * 1e3:8.2f} ms")
    print(f"  numpy          {t_numpy * 1e3:8.2f} ms")
    print(f"  numpy/pyovix   {t_numpy / t_ours:8.1f}x")


if __name__ == "__main__":
    main()
