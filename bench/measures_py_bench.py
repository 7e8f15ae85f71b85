"""Python-level timing of the geometry measures against Shapely on the same polygons.

Run:  PYTHONPATH=<build>/python /usr/bin/python3 bench/measures_py_bench.py [--repeat N]

For polygons of 100 and 1,000 points it times, per call, `distance` (polygon to polygon),
`area`, `centroid`, `return_min_area_rect` and `is_valid` from Python, and the matching Shapely
calls (`minimum_rotated_rectangle` for the rectangle), and prints the ratio Shapely / ours (above
1 means we are faster).  Both sides get the same coordinates: a star-shaped simple polygon and a
copy of it moved clear of the first.
"""

import argparse
import math
import random
import timeit

import shapely
from shapely.geometry import Polygon as ShapelyPolygon

import pyovix as m


def star_coords(n, seed, dx=0.0):
    """n points of a simple star-shaped polygon, anticlockwise in the usual axes."""
    rng = random.Random(seed)
    coords = []
    for k in range(n):
        angle = 2 * math.pi * k / n
        radius = 50 + 40 * rng.random()
        coords.append((dx + radius * math.cos(angle), radius * math.sin(angle)))
    return coords


def our_polygon(coords):
    ring = m.Ring2f([m.Point2f(x, y) for x, y in coords])
    # The library's rings run the other way round from Shapely's exterior convention; keep the
    # orientation it takes as valid so that is_valid walks the whole ring.
    if m.area(ring) < 0:
        ring = m.Ring2f([m.Point2f(x, y) for x, y in reversed(coords)])
    polygon = m.Polygon2f()
    polygon.outer = ring
    return polygon


def best_time(stmt, number, repeat):
    return min(timeit.repeat(stmt, number=number, repeat=repeat)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    print(f"shapely {shapely.__version__}; times per call in microseconds")
    print(f"{'points':>6}  {'measure':<22}{'ours':>10}{'shapely':>10}{'ratio':>8}")
    for n in (100, 1000):
        a_coords, b_coords = star_coords(n, 1), star_coords(n, 2, dx=300.0)
        a, b = our_polygon(a_coords), our_polygon(b_coords)
        sa, sb = ShapelyPolygon(a_coords), ShapelyPolygon(b_coords)
        assert m.is_valid(a) and sa.is_valid
        assert math.isclose(abs(m.area(a)), sa.area, rel_tol=1e-5)
        assert math.isclose(m.distance(a, b), sa.distance(sb), rel_tol=1e-5)
        number = 20000 if n == 100 else 2000
        cases = [
            ("distance", lambda: m.distance(a, b), lambda: sa.distance(sb)),
            ("area", lambda: m.area(a), lambda: sa.area),
            ("centroid", lambda: m.centroid(a), lambda: sa.centroid),
            ("return_min_area_rect", lambda: m.return_min_area_rect(a), lambda: sa.minimum_rotated_rectangle),
            ("is_valid", lambda: m.is_valid(a), lambda: sa.is_valid),
        ]
        for name, ours, theirs in cases:
            calls = number // 10 if name in ("distance", "return_min_area_rect", "is_valid") else number
            t_ours = best_time(ours, calls, args.repeat)
            t_theirs = best_time(theirs, calls, args.repeat)
            print(f"{n:>6}  {name:<22}{t_ours * 1e6:>10.2f}{t_theirs * 1e6:>10.2f}{t_theirs / t_ours:>8.2f}")


if __name__ == "__main__":
    main()
