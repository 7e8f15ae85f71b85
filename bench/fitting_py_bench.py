"""Python-level timing of the point-set fits against numpy on the same points.

Run:  PYTHONPATH=<build>/python /usr/bin/python3 bench/fitting_py_bench.py [--repeat N]

For 100 and 10,000 noisy points it times, per call, `fit_line` (total least squares), `fit_circle`
(algebraic start, geometric refinement) and `fit_ellipse` (direct fit) from Python, and the
matching numpy computations (an SVD of the centred points; a Kasa lstsq followed by ten
Gauss-Newton lstsq steps; the SVD of the conic design matrix), and prints the ratio numpy / ours
(above 1 means we are faster).  numpy's time excludes building its arrays; ours includes nothing
but the call.
"""

import argparse
import math
import timeit

import numpy as np

import _pyovix as c
import pyovix as m


def numpy_line(a):
    mean = a.mean(axis=0)
    return mean, np.linalg.svd(a - mean, full_matrices=False)[2][0]


def numpy_circle(a):
    A = np.column_stack([a[:, 0], a[:, 1], np.ones(len(a))])
    d, e, f = np.linalg.lstsq(A, -(a[:, 0] ** 2 + a[:, 1] ** 2), rcond=None)[0]
    x = np.array([-d / 2, -e / 2, math.sqrt(d * d / 4 + e * e / 4 - f)])
    for _ in range(10):
        dx, dy = a[:, 0] - x[0], a[:, 1] - x[1]
        dist = np.hypot(dx, dy)
        J = np.column_stack([-dx / dist, -dy / dist, -np.ones(len(a))])
        x = x - np.linalg.lstsq(J, dist - x[2], rcond=None)[0]
    return x


def numpy_ellipse(a):
    x, y = a[:, 0] - a[:, 0].mean(), a[:, 1] - a[:, 1].mean()
    D = np.column_stack([x * x, x * y, y * y, x, y, np.ones(len(a))])
    return np.linalg.svd(D, full_matrices=False)[2][-1]


def best_time(stmt, number, repeat):
    return min(timeit.repeat(stmt, number=number, repeat=repeat)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    rng = np.random.default_rng(0)
    print("times per call in microseconds")
    print(f"{'points':>6}  {'fit':<10}{'ours':>10}{'numpy':>10}{'ratio':>8}")
    for n in (100, 10000):
        t = rng.uniform(0, 2 * np.pi, n)
        ell = np.column_stack([30 + 20 * np.cos(t), 10 + 8 * np.sin(t)]) + rng.normal(0, 0.1, (n, 2))
        line = np.column_stack([np.linspace(0, 100, n), 0.3 * np.linspace(0, 100, n)]) + rng.normal(0, 0.1, (n, 2))
        circ = np.column_stack([30 + 20 * np.cos(t), 10 + 20 * np.sin(t)]) + rng.normal(0, 0.1, (n, 2))
        cases = [
            ("line", line, lambda p: c.fit_line(p, m.Point2f(), m.Vector2f()), numpy_line),
            ("circle", circ, lambda p: c.fit_circle(p, m.Circle2f()), numpy_circle),
            ("ellipse", ell, lambda p: c.fit_ellipse(p, m.Ellipse2f()), numpy_ellipse),
        ]
        number = 200 if n == 100 else 5
        for name, a, ours, theirs in cases:
            pts = m.MultiPoint2f([m.Point2f(float(x), float(y)) for x, y in a])
            t_ours = best_time(lambda: ours(pts), number, args.repeat)
            t_np = best_time(lambda: theirs(a), number, args.repeat)
            print(f"{n:>6}  {name:<10}{t_ours * 1e6:>10.1f}{t_np * 1e6:>10.1f}{t_np / t_ours:>8.2f}")


if __name__ == "__main__":
    main()
