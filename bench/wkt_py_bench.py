"""WKT read and write of a 10,000-point polygon from Python, against Shapely on the same text.

Run: PYTHONPATH=<build>/python /usr/bin/python3 bench/wkt_py_bench.py
Prints the best time per call of each and the ratio pyovix / Shapely (below 1: pyovix faster).
"""

import math
import timeit

import pyovix
from shapely import wkt as shapely_wkt

POINTS = 10_000
REPEAT = 7


def polygon_text(n):
    # A star-shaped ring with non-trivial float coordinates, closed as WKT requires.
    coords = []
    for i in range(n):
        a = 2.0 * math.pi * i / n
        r = 1000.0 + 250.0 * math.sin(7.0 * a)
        coords.append((round(r * math.cos(a), 3), round(r * math.sin(a), 3)))
    coords.append(coords[0])
    return "POLYGON((" + ",".join("%r %r" % c for c in coords) + "))"


def best(stmt, number):
    return min(timeit.repeat(stmt, number=number, repeat=REPEAT)) / number


def main():
    text = polygon_text(POINTS)
    target = pyovix.Polygon2f()
    pyovix.geometry_read_wkt(text, target)
    shape = shapely_wkt.loads(text)
    assert len(target.outer) == POINTS and len(shape.exterior.coords) == POINTS + 1

    rows = [
        ("read", best(lambda: pyovix.geometry_read_wkt(text, target), 50),
         best(lambda: shapely_wkt.loads(text), 50)),
        ("write", best(lambda: pyovix.geometry_to_wkt(target), 50), best(lambda: shape.wkt, 50)),
    ]
    print("WKT of a %d-point polygon (%d characters), best of %d" % (POINTS, len(text), REPEAT))
    print("%-6s %14s %14s %8s" % ("", "pyovix [us]", "shapely [us]", "ratio"))
    for name, ours, theirs in rows:
        print("%-6s %14.1f %14.1f %8.2f" % (name, ours * 1e6, theirs * 1e6, ours / theirs))


if __name__ == "__main__":
    main()
