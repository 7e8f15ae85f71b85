#!/usr/bin/python3
"""Cost of the spatial predicates called from Python, per call, next to Shapely's same predicates
on the same inputs (`intersects` and `within`; the relate predicates `covered_by`, `crosses`,
`overlaps`, `touches` on lines and 1,000-point polygons, float and integer), and the cost of an
overload by its place in the trial order (first, middle and last variant of each list). One thread.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/predicates_py_bench.py
"""

import math
import timeit

import shapely.geometry as sg

import _pyovix
import pyovix as m

REPEAT = 15
ROUNDS = 3
# Seconds per repeat: many short repeats, as the best of them is the one a busy machine disturbed
# least.  Each case's call count is found once and kept for every round: finding it anew in each
# round (timeit's autorange takes up to 0.4 s) made a run take about five minutes.
TARGET_SECONDS = 0.01
_calls = {}


def calls_per_repeat(timer):
    """How many calls fill TARGET_SECONDS, from a first run long enough to time (10 ms)."""
    number = 1
    while True:
        t = timer.timeit(number)
        if t >= 0.01:
            return max(1, int(number * TARGET_SECONDS / t))
        number *= 10 if t < 0.001 else 2


def per_call_ns(fn, a, b):
    """Best per-call time over the repeats, in nanoseconds."""
    timer = timeit.Timer("fn(a, b)", globals={"fn": fn, "a": a, "b": b})
    key = (fn, id(a), id(b))
    if key not in _calls:
        _calls[key] = calls_per_repeat(timer)
    number = _calls[key]
    return min(timer.repeat(repeat=REPEAT, number=number)) / number * 1e9


# ---------------------------------------------------------------------------------------------
# Inputs, each built once for both libraries.
# ---------------------------------------------------------------------------------------------
def square_coords(cx, cy, h):
    return [(cx - h, cy - h), (cx + h, cy - h), (cx + h, cy + h), (cx - h, cy + h)]


def ring(cls, coords):
    point = m.Point2f if cls.endswith("2f") else m.Point2i
    return getattr(m, cls)([point(x, y) for x, y in coords])


def polygon(cls, coords):
    p = getattr(m, cls)()
    p.outer = ring("Ring" + cls[-2:], coords)
    return p


def multi_polygon(cls, coords):
    mp = getattr(m, cls)()
    mp.append(polygon("Polygon" + cls[-2:], coords))
    return mp


def star_coords(n, cx=500.0, cy=500.0):
    """A star-shaped ring of n points (alternating radii), counter-clockwise."""
    return [(cx + (400 if i % 2 else 300) * math.cos(2 * math.pi * i / n),
             cy + (400 if i % 2 else 300) * math.sin(2 * math.pi * i / n)) for i in range(n)]


def shapely_polygon(coords):
    return sg.Polygon(coords)


A_SQ, B_SQ = square_coords(5, 5, 2), square_coords(6, 6, 2)
STAR = star_coords(1000)
STAR_INT = [(round(x), round(y)) for x, y in STAR]
STAR_INT_SHIFTED = [(x + 150, y + 100) for x, y in STAR_INT]
STAR_100, STAR_100_SHIFTED = star_coords(100), star_coords(100, 700.0, 560.0)
# A zig-zag inside the 1,000-point star, one from its centre out across its edges, and one from
# the centre into the tip of the first spike (its box reaches over the spike's edges).
LINE_INSIDE = [(450.0 + 5 * i, 490.0 if i % 2 else 510.0) for i in range(20)]
LINE_OUT = [(500.0, 500.0), (650.0, 520.0), (1000.0, 540.0)]
LINE_NEAR = [(500.0, 501.0), (sum(x for x, _ in STAR[:3]) / 3, sum(y for _, y in STAR[:3]) / 3)]


def line(cls, coords):
    point = m.Point2f if cls.endswith("2f") else m.Point2i
    return getattr(m, cls)([point(x, y) for x, y in coords])


def relate_cases():
    """The relate predicates, float and integer, on the 1,000-point star."""
    out = []
    for name, label, coords in (("covered_by", "line inside", LINE_INSIDE), ("covered_by", "line out", LINE_OUT),
                                ("covered_by", "line near the edges", LINE_NEAR), ("crosses", "line out", LINE_OUT),
                                ("crosses", "line inside", LINE_INSIDE)):
        out.append((f"{name} {label}, 1000-point polygon (2f)", name, line("LineString2f", coords),
                    polygon("Polygon2f", STAR), sg.LineString(coords), shapely_polygon(STAR)))
        icoords = [(round(x), round(y)) for x, y in coords]
        out.append((f"{name} {label}, 1000-point polygon (2i)", name, line("LineString2i", icoords),
                    polygon("Polygon2i", STAR_INT), sg.LineString(icoords), shapely_polygon(STAR_INT)))
    for name in ("overlaps", "touches"):
        out.append((f"{name} two 100-point polygons (2f)", name, polygon("Polygon2f", STAR_100),
                    polygon("Polygon2f", STAR_100_SHIFTED), shapely_polygon(STAR_100),
                    shapely_polygon(STAR_100_SHIFTED)))
    out += [
        ("within point, 1000-point polygon (2i)", "within", m.Point2i(500, 500), polygon("Polygon2i", STAR_INT),
         sg.Point(500, 500), shapely_polygon(STAR_INT)),
        ("intersects two 1000-point polygons (2i)", "intersects", polygon("Polygon2i", STAR_INT),
         polygon("Polygon2i", STAR_INT_SHIFTED), shapely_polygon(STAR_INT), shapely_polygon(STAR_INT_SHIFTED)),
    ]
    return out


def cases():
    """(label, our function name, our a, our b, Shapely a, Shapely b)."""
    pt_f = m.Point2f(500, 500)
    out = []
    for name in ("intersects", "within"):
        out += [
            (f"{name} two small polygons (Polygon2f)", name, polygon("Polygon2f", A_SQ), polygon("Polygon2f", B_SQ),
             shapely_polygon(A_SQ), shapely_polygon(B_SQ)),
            (f"{name} point, 1000-point polygon", name, pt_f, polygon("Polygon2f", STAR),
             sg.Point(500, 500), shapely_polygon(STAR)),
        ]
    # The first, middle and last variants of both lists.
    out += [
        ("intersects first  (Point2f, Point2f)", "intersects", m.Point2f(1, 2), m.Point2f(1, 2),
         sg.Point(1, 2), sg.Point(1, 2)),
        ("intersects middle (Polygon2i, Polygon2i)", "intersects", polygon("Polygon2i", A_SQ),
         polygon("Polygon2i", B_SQ), shapely_polygon(A_SQ), shapely_polygon(B_SQ)),
        ("intersects last   (MultiPolygon2i, MultiPolygon2i)", "intersects", multi_polygon("MultiPolygon2i", A_SQ),
         multi_polygon("MultiPolygon2i", B_SQ), sg.MultiPolygon([shapely_polygon(A_SQ)]),
         sg.MultiPolygon([shapely_polygon(B_SQ)])),
        ("within first  (Point2f, Point2f)", "within", m.Point2f(1, 2), m.Point2f(1, 2),
         sg.Point(1, 2), sg.Point(1, 2)),
        ("within middle (Polygon2f, Circle2f)", "within", polygon("Polygon2f", A_SQ),
         m.Circle2f(m.Point2f(5, 5), 10), shapely_polygon(A_SQ), sg.Point(5, 5).buffer(10)),
        ("within last   (Polygon2f, MultiPolygon2f)", "within", polygon("Polygon2f", A_SQ),
         multi_polygon("MultiPolygon2f", square_coords(5, 5, 3)), shapely_polygon(A_SQ),
         sg.MultiPolygon([shapely_polygon(square_coords(5, 5, 3))])),
    ]
    return out


def dispatch_cases():
    """The dispatch alone: first, middle and last variants on the emptiest values of their
    classes, so that the library's work is next to nothing; with the dispatch cache on (as
    shipped) and off (the plain ordered trial)."""
    empty_mp2i = m.MultiPolygon2i()
    return [
        ("intersects first  (Point2f, Point2f)", "intersects", m.Point2f(), m.Point2f()),
        ("intersects middle (Polygon2i, Polygon2i)", "intersects", m.Polygon2i(), m.Polygon2i()),
        ("intersects last   (MultiPolygon2i, MultiPolygon2i)", "intersects", empty_mp2i, m.MultiPolygon2i()),
        ("within first  (Point2f, Point2f)", "within", m.Point2f(), m.Point2f()),
        ("within middle (Polygon2f, Circle2f)", "within", m.Polygon2f(), m.Circle2f()),
        ("within last   (Polygon2f, MultiPolygon2f)", "within", m.Polygon2f(), m.MultiPolygon2f()),
    ]


def main():
    work = cases() + relate_cases()
    dispatch = dispatch_cases()
    ours, theirs, disp = {}, {}, {}
    # Rounds over all cases keep each case's best, so that a busy moment of the machine does not
    # fall on one case only.
    for _ in range(ROUNDS):
        for label, name, a, b, sa, sb in work:
            fn = getattr(_pyovix, name)
            assert fn(a, b) == getattr(sa, name)(sb), label
            t = per_call_ns(fn, a, b)
            ours[label] = min(t, ours.get(label, t))
            st = per_call_ns(getattr(type(sa), name), sa, sb)
            theirs[label] = min(st, theirs.get(label, st))
        for cached in (True, False):
            _pyovix._dispatch_cache_enable(cached)
            for label, name, a, b in dispatch:
                t = per_call_ns(getattr(_pyovix, name), a, b)
                disp[label, cached] = min(t, disp.get((label, cached), t))
        _pyovix._dispatch_cache_enable(True)

    print(f"{'case':55} {'pyovix ns':>10} {'Shapely ns':>11} {'Shapely/pyovix':>15}")
    for label, *_ in work:
        print(f"{label:55} {ours[label]:10.0f} {theirs[label]:11.0f} {theirs[label] / ours[label]:15.1f}")

    print()
    print(f"{'dispatch on empty values':55} {'cached ns':>10} {'/ first':>8} {'uncached ns':>12} {'/ first':>8}")
    for name in ("intersects", "within"):
        first = next(label for label, n, *_ in dispatch if n == name)
        for label, n, *_ in dispatch:
            if n == name:
                on, off = disp[label, True], disp[label, False]
                print(f"{label:55} {on:10.0f} {on / disp[first, True]:8.2f} {off:12.0f} "
                      f"{off / disp[first, False]:8.2f}")


if __name__ == "__main__":
    main()
