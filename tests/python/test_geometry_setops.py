"""Set operations, hulls, simplification, sampling, appending and the editors, as module-level
functions: overload order and texts, results on the output in place, returning forms, aliasing
of outputs and inputs, and the number arguments."""

import pytest

import _pyovix as c
import pyovix as m
from conftest import G, overload_text, pts, xy

P2f, P2i = m.Point2f, m.Point2i
NAN, INF = float("nan"), float("inf")


# ---- values ------------------------------------------------------------------------------------

def square(cls, x, y, s=2):
    point = P2f if cls in (m.Ring2f, m.LineString2f, m.MultiPoint2f) else P2i
    return cls([point(x, y), point(x + s, y), point(x + s, y + s), point(x, y + s)])


def polygon(ring, *holes):
    p = m.Polygon2f() if isinstance(ring, m.Ring2f) else m.Polygon2i()
    p.outer = ring
    for h in holes:
        p.inners.append(h)
    return p


def multi(*polys):
    mp = m.MultiPolygon2f() if isinstance(polys[0], m.Polygon2f) else m.MultiPolygon2i()
    for p in polys:
        mp.append(p)
    return mp


def area(mp):
    return sum(p.area() for p in mp)


def shape(kind, x, y):
    """A 2 x 2 square at (x, y) as a value of the named type."""
    f = kind.endswith("2f")
    ring_cls = m.Ring2f if f else m.Ring2i
    if kind.startswith("Ring"):
        return square(ring_cls, x, y)
    if kind.startswith("Polygon"):
        return polygon(square(ring_cls, x, y))
    if kind.startswith("MultiPolygon"):
        return multi(polygon(square(ring_cls, x, y)))
    if kind == "Rect2f":
        return m.Rect2f(P2f(x, y), m.Size2f(2, 2))
    if kind == "Rect2i":
        return m.Rect2i(P2i(x, y), m.Size2i(2, 2))
    if kind == "RotateRect2f":
        return m.RotateRect2f(P2f(x + 1, y + 1), m.Size2f(2, 2), m.Radian(0))
    if kind == "RotateRect2i":
        return m.RotateRect2i(P2i(x + 1, y + 1), m.Size2i(2, 2), m.Radian(0))
    raise AssertionError(kind)


def out_of(kind):
    return getattr(m, kind)()


# ---- overload tables, in trial order -----------------------------------------------------------

INTERSECTION = [tuple(r.split()) for r in """
Point2f Point2f MultiPoint2f|Point2f LineString2f MultiPoint2f|Point2f Ring2f MultiPoint2f
Point2f Polygon2f MultiPoint2f|Point2f Rect2f MultiPoint2f|Point2f RotateRect2f MultiPoint2f
Point2i Point2i MultiPoint2i|Point2i LineString2i MultiPoint2i|Point2i Ring2i MultiPoint2i
Point2i Polygon2i MultiPoint2i|Point2i Rect2i MultiPoint2i|Point2i RotateRect2i MultiPoint2i
LineString2f Point2f MultiPoint2f|LineString2f LineString2f MultiPoint2f|LineString2f Ring2f MultiPoint2f
LineString2f Polygon2f MultiPoint2f|LineString2f RotateRect2f MultiPoint2f
LineString2i Point2i MultiPoint2i|LineString2i LineString2i MultiPoint2i|LineString2i Ring2i MultiPoint2i
LineString2i Polygon2i MultiPoint2i|LineString2i RotateRect2i MultiPoint2i
Ring2f Point2f MultiPoint2f|Ring2f LineString2f MultiPoint2f|Ring2f Ring2f MultiPolygon2f
Ring2f Polygon2f MultiPolygon2f|Ring2f MultiPolygon2f MultiPolygon2f|Ring2f RotateRect2f MultiPolygon2f
Ring2i Point2i MultiPoint2i|Ring2i LineString2i MultiPoint2i|Ring2i Ring2i MultiPolygon2i
Ring2i Polygon2i MultiPolygon2i|Ring2i RotateRect2i MultiPolygon2i
Polygon2f Point2f MultiPoint2f|Polygon2f LineString2f MultiPoint2f|Polygon2f Ring2f MultiPolygon2f
Polygon2f Polygon2f MultiPolygon2f|Polygon2f RotateRect2f MultiPolygon2f
Polygon2i Point2i MultiPoint2i|Polygon2i LineString2i MultiPoint2i|Polygon2i Ring2i MultiPolygon2i
Polygon2i Polygon2i MultiPolygon2i|Polygon2i RotateRect2i MultiPolygon2i
RotateRect2f Point2f MultiPoint2f|RotateRect2f LineString2f MultiPoint2f|RotateRect2f Ring2f MultiPolygon2f
RotateRect2f Polygon2f MultiPolygon2f|RotateRect2f RotateRect2f MultiPolygon2f
RotateRect2i Point2i MultiPoint2i|RotateRect2i LineString2i MultiPoint2i|RotateRect2i Ring2i MultiPolygon2i
RotateRect2i Polygon2i MultiPolygon2i|RotateRect2i RotateRect2i MultiPolygon2i
Line2f Line2f Point2f|Line2f Circle2f MultiPoint2f|Circle2f Line2f MultiPoint2f
MultiPolygon2f MultiPolygon2f MultiPolygon2f|MultiPolygon2f Polygon2f MultiPolygon2f
MultiPolygon2f Ring2f MultiPolygon2f|Polygon2f MultiPolygon2f MultiPolygon2f
Ellipse2f Line2f MultiPoint2f|Line2f Ellipse2f MultiPoint2f|MultiPolygon2i MultiPolygon2i MultiPolygon2i
""".replace("\n", "|").split("|") if r.strip()]

AREAL_KINDS = ("Ring2", "Polygon2", "Rect2", "RotateRect2")
DIFFERENCE = [(a + f, b + f, "MultiPolygon2" + f) for a in AREAL_KINDS for f in "fi" for b in AREAL_KINDS] + [
    ("Ring2f", "MultiPolygon2f", "MultiPolygon2f"), ("Polygon2f", "MultiPolygon2f", "MultiPolygon2f"),
    ("MultiPolygon2f", "MultiPolygon2f", "MultiPolygon2f"), ("MultiPolygon2f", "Ring2f", "MultiPolygon2f"),
    ("MultiPolygon2f", "Polygon2f", "MultiPolygon2f")]

SYM_DIFFERENCE = [(a + f, b + f, "MultiPolygon2" + f) for f in "fi"
                  for a in ("Ring2", "Polygon2") for b in ("Ring2", "Polygon2")] + [
    ("MultiPolygon2f", "MultiPolygon2f", "MultiPolygon2f"), ("MultiPolygon2f", "Ring2f", "MultiPolygon2f"),
    ("MultiPolygon2f", "Polygon2f", "MultiPolygon2f")]
UNION = SYM_DIFFERENCE + [("Ring2f", "MultiPolygon2f", "MultiPolygon2f"),
                          ("Polygon2f", "MultiPolygon2f", "MultiPolygon2f")]

HULL = [("Ring2f", "Ring2f"), ("Ring2i", "Ring2i"), ("Polygon2f", "Ring2f"), ("Polygon2i", "Ring2i"),
        ("MultiPolygon2f", "Ring2f"), ("MultiPolygon2i", "Ring2i")]
SIMPLIFIABLE = ["LineString2f", "Ring2f", "Polygon2f", "LineString2i", "Ring2i", "Polygon2i"]
SEGMENT_SAMPLED = ["Ring2f", "Polygon2f", "MultiPolygon2f", "Ring2i", "Polygon2i", "MultiPolygon2i"]
APPEND = [(t + f, s + f) for f in "fi" for t in ("LineString2", "Ring2", "MultiPoint2")
          for s in ("Point2", "MultiPoint2")]
CLEARABLE = [t + f for f in "fi" for t in ("LineString2", "Ring2", "Polygon2", "MultiPoint2", "MultiPolygon2")]
UNIQUE = ["LineString2f", "Ring2f", "Polygon2f", "LineString2i", "Ring2i", "Polygon2i", "MultiPolygon2f"]
CORRECT = ["Ring2f", "Ring2i", "Polygon2f", "Polygon2i", "MultiPolygon2f", "MultiPolygon2i", "Ellipse2f"]


def cref(t):
    return G + t + " const &"


def ref(t):
    return G + t + " &"


def proto(name, *types):
    return G + name + "(" + ",".join(types) + ")"


PROTOTYPES = {
    "intersection": [proto("intersection", cref(a), cref(b), ref(o)) for a, b, o in INTERSECTION],
    "difference": [proto("difference", cref(a), cref(b), ref(o)) for a, b, o in DIFFERENCE],
    "sym_difference": [proto("sym_difference", cref(a), cref(b), ref(o)) for a, b, o in SYM_DIFFERENCE],
    "union_areal": [proto("union_areal", cref(a), cref(b), ref(o)) for a, b, o in UNION],
    "return_union_areal": [proto("return_union_areal", cref(a), cref(b)) for a, b, _ in UNION],
    "return_sym_difference": [proto("return_sym_difference", cref(a), cref(b)) for a, b, _ in SYM_DIFFERENCE],
    "convex_hull": [proto("convex_hull", cref(a), ref(o)) for a, o in HULL],
    "return_convex_hull": [proto("return_convex_hull", cref(a)) for a, _ in HULL],
    "simplify": [proto("simplify", ref(t), "float const &") for t in SIMPLIFIABLE],
    "return_simplify": [proto("return_simplify", cref(t), "float const &") for t in SIMPLIFIABLE],
    "sampling": [proto("sampling", cref("Circle2f"), "size_t"), proto("sampling", cref("Ellipse2f"), "size_t")],
    "segment_sampling": [proto("segment_sampling", cref(t)) for t in SEGMENT_SAMPLED],
    "append": [proto("append", ref(t), cref(s)) for t, s in APPEND],
    "clear": [proto("clear", ref(t)) for t in CLEARABLE],
    "unique": [proto("unique", ref(t)) for t in UNIQUE],
    "reverse": [proto("reverse", ref(t)) for t in UNIQUE],
    "correct": [proto("correct", ref(t)) for t in CORRECT],
    "return_unique": [proto("return_unique", cref(t)) for t in UNIQUE],
    "return_reverse": [proto("return_reverse", cref(t)) for t in UNIQUE],
    "return_correct": [proto("return_correct", cref(t)) for t in CORRECT],
}
ARITY = {"intersection": 3, "difference": 3, "sym_difference": 3, "union_areal": 3, "return_union_areal": 2,
         "return_sym_difference": 2, "convex_hull": 2, "return_convex_hull": 1, "simplify": 2,
         "return_simplify": 2, "sampling": 2, "segment_sampling": 1, "append": 2, "clear": 1, "unique": 1,
         "reverse": 1, "correct": 1, "return_unique": 1, "return_reverse": 1, "return_correct": 1}


def test_overload_counts():
    counts = {name: len(p) for name, p in PROTOTYPES.items()}
    assert counts["intersection"] == 63 and counts["difference"] == 37 and counts["union_areal"] == 13
    assert counts["sym_difference"] == 11 and sum(counts.values()) == 244


@pytest.mark.parametrize("name", sorted(PROTOTYPES))
def test_no_fit_and_count_texts(name):
    f = getattr(c, name)
    text = overload_text(name, PROTOTYPES[name])
    with pytest.raises(TypeError) as e:
        f()
    assert str(e.value) == text
    with pytest.raises(TypeError) as e:
        f(*([None] * ARITY[name]))
    assert str(e.value) == text
    n = ARITY[name] + 1
    with pytest.raises(TypeError) as e:
        f(*([None] * n))
    assert str(e.value) == ("%s expected at most %d arguments, got %d\nAdditional information:\n%s"
                            % (name, ARITY[name], n, text))
    assert f.__doc__ is None
    with pytest.raises(TypeError):
        f(x=1)


# ---- areal set operations: one row per overload -------------------------------------------------
# A is the 2 x 2 square at the origin, B the one at (1, 1): they share a 1 x 1 square.
AREA = {"intersection": 1.0, "difference": 3.0, "sym_difference": 6.0, "union_areal": 7.0}
AREAL_ROWS = ([("intersection",) + r for r in INTERSECTION if r[2].startswith("MultiPolygon")]
              + [("difference",) + r for r in DIFFERENCE] + [("sym_difference",) + r for r in SYM_DIFFERENCE]
              + [("union_areal",) + r for r in UNION])


@pytest.mark.parametrize("op,a,b,out", AREAL_ROWS, ids=["-".join(r) for r in AREAL_ROWS])
def test_areal_rows_append_the_result(op, a, b, out):
    x, y = shape(a, 0, 0), shape(b, 1, 1)
    o = out_of(out)
    former = shape("Polygon" + out[-2:], 10, 10)
    o.append(former)
    assert getattr(m, op)(x, y, o) is None
    if (op, a) == ("intersection", "MultiPolygon2i"):
        assert len(o) == 1 and area(o) == pytest.approx(1.0)   # replaces, the only such row
    else:
        assert pts(o[0].outer) == pts(former.outer)
        assert area(o) == pytest.approx(4.0 + AREA[op])
    if op in ("sym_difference", "union_areal"):
        r = getattr(m, "return_" + op)(x, y)
        assert type(r).__name__ == out and area(r) == pytest.approx(AREA[op])


@pytest.mark.parametrize("op", ["intersection", "difference", "sym_difference", "union_areal"])
def test_the_output_may_be_an_input(op):
    # The result is computed from the inputs as they were, then appended.
    mp = shape("MultiPolygon2f", 0, 0)
    getattr(m, op)(mp, shape("Ring2f", 1, 1), mp)
    assert area(mp) == pytest.approx(4.0 + AREA[op])
    both = shape("MultiPolygon2f", 0, 0)
    getattr(m, op)(both, both, both)
    assert area(both) == pytest.approx(4.0 + {"intersection": 4, "difference": 0,
                                              "sym_difference": 0, "union_areal": 4}[op])


def test_integer_multipolygon_intersection_replaces_and_may_alias():
    o = shape("MultiPolygon2i", 50, 50)
    m.intersection(shape("MultiPolygon2i", 0, 0), shape("MultiPolygon2i", 5, 5), o)
    assert len(o) == 0
    mp = shape("MultiPolygon2i", 0, 0)
    m.intersection(mp, mp, mp)
    assert len(mp) == 1 and area(mp) == 4


@pytest.mark.parametrize("op", [m.intersection, m.difference, m.sym_difference, m.union_areal])
@pytest.mark.parametrize("bad", [P2f(NAN, 0), P2f(INF, 0)], ids=["nan", "inf"])
def test_a_failing_operation_leaves_the_output_unchanged(op, bad):
    ring = m.Ring2f([P2f(0, 0), bad, P2f(2, 2), P2f(0, 2)])
    o = shape("MultiPolygon2f", 10, 10)
    with pytest.raises(RuntimeError):
        op(ring, shape("Ring2f", 1, 1), o)
    assert len(o) == 1 and pts(o[0].outer) == pts(square(m.Ring2f, 10, 10))


def test_returning_set_operations_are_independent():
    a, b = shape("Ring2f", 0, 0), shape("Ring2f", 1, 1)
    r1, r2 = m.return_union_areal(a, b), m.return_union_areal(a, b)
    m.union_areal(a, b, r1)
    assert len(r1) == 2 and len(r2) == 1
    assert len(m.return_sym_difference(a, a)) == 0
    assert type(m.return_sym_difference(shape("Ring2i", 0, 0), shape("Ring2i", 5, 5))) is m.MultiPolygon2i
    assert len(m.return_union_areal(shape("Ring2f", 0, 0), shape("MultiPolygon2f", 1, 1))) == 1
    with pytest.raises(TypeError):
        m.return_sym_difference(shape("Ring2f", 0, 0), shape("MultiPolygon2f", 1, 1))


# ---- intersections giving points --------------------------------------------------------------

def point_operand(kind):
    f = kind.endswith("2f")
    P = P2f if f else P2i
    if kind.startswith("Point"):
        return P(1, 1)
    if kind.startswith("LineString"):
        return (m.LineString2f if f else m.LineString2i)([P(-1, 1), P(3, 1)])
    return shape(kind, 0, 0)


# The point (1, 1) lies in every operand; the line string y = 1 crosses every areal operand twice
# and the line string x = 1 once.
POINT_ROWS = [r for r in INTERSECTION if r[2].startswith("MultiPoint") and "Line2f" not in r
              and "Circle2f" not in r and "Ellipse2f" not in r]


@pytest.mark.parametrize("a,b,out", POINT_ROWS, ids=["-".join(r) for r in POINT_ROWS])
def test_point_rows_append(a, b, out):
    x, y = point_operand(a), point_operand(b)
    if a.startswith("LineString") and b.startswith("LineString"):
        P = P2f if a.endswith("f") else P2i
        y = type(y)([P(1, -1), P(1, 3)])
    o = out_of(out)
    o.append((P2f if out.endswith("f") else P2i)(7, 7))
    assert m.intersection(x, y, o) is None
    assert xy(o[0]) == (7, 7)
    found = sorted(pts(o)[1:])
    if a.startswith("Point") or b.startswith("Point"):
        assert found == [(1, 1)]
    elif a.startswith("LineString") and b.startswith("LineString"):
        assert found == [(1, 1)]
    else:
        assert found == [(0, 1), (2, 1)]


def test_point_outside_appends_nothing_and_calls_accumulate():
    o = m.MultiPoint2f()
    m.intersection(P2f(5, 5), shape("Rect2f", 0, 0), o)
    assert len(o) == 0
    m.intersection(P2f(2, 1), shape("Rect2f", 0, 0), o)
    m.intersection(P2f(2, 1), P2f(2, 1), o)
    assert pts(o) == [(2, 1), (2, 1)]


def test_lines_circles_and_ellipses():
    p = P2f(9, 9)
    m.intersection(m.Line2f(1, 1, 1), m.Line2f(2, 2, 5), p)
    assert xy(p) == (9, 9)
    m.intersection(m.Line2f(1, 0, -2), m.Line2f(0, 1, -3), p)
    assert xy(p) == (2, 3)
    circle = m.Circle2f(P2f(0, 0), 2.0)
    for args, n in [((m.Line2f(0, 1, -2), circle), 1), ((circle, m.Line2f(0, 1, -2)), 1),
                    ((m.Line2f(0, 1, 0), circle), 2), ((m.Line2f(0, 1, -3), circle), 0)]:
        o = m.MultiPoint2f()
        m.intersection(*args, o)
        assert len(o) == n
    o = m.MultiPoint2f()
    m.intersection(m.Line2f(0, 1, 0), circle, o)
    assert sorted(pts(o)) == [pytest.approx((-2, 0)), pytest.approx((2, 0))]
    e = m.Ellipse2f(P2f(0, 0), 2.0, 1.0)
    for args in [(e, m.Line2f(0, 1, 0)), (m.Line2f(0, 1, 0), e)]:
        o = m.MultiPoint2f()
        m.intersection(*args, o)
        assert sorted(pts(o)) == [pytest.approx((-2, 0), abs=1e-5), pytest.approx((2, 0), abs=1e-5)]


@pytest.mark.parametrize("args", [
    (P2f(0, 0), P2f(0, 0), m.MultiPoint2i()),
    (P2i(0, 0), P2f(0, 0), m.MultiPoint2f()),
    (shape("Ring2i", 0, 0), shape("MultiPolygon2i", 0, 0), m.MultiPolygon2i()),
    (m.LineString2f(), m.LineString2f(), m.MultiPolygon2f()),
    (shape("Ring2f", 0, 0), shape("Ring2f", 0, 0), [])], ids=range(5))
def test_pairs_outside_the_table_fit_nothing(args):
    with pytest.raises(TypeError) as e:
        m.intersection(*args)
    assert str(e.value) == overload_text("intersection", PROTOTYPES["intersection"])


def test_a_proxy_without_object_gets_the_null_reference_text():
    dead = m.MultiPolygon2f()
    c.delete_MultiPolygon2f(dead)
    cases = [(m.intersection, (shape("Ring2f", 0, 0), dead, m.MultiPolygon2f()),
              "invalid null reference in method 'intersection', argument 2 of type '%s'" % cref("MultiPolygon2f")),
             (m.union_areal, (shape("Ring2f", 0, 0), shape("Ring2f", 0, 0), dead),
              "invalid null reference in method 'union_areal', argument 3 of type '%s'" % ref("MultiPolygon2f")),
             (m.return_correct, (dead,),
              "invalid null reference in method 'return_correct', argument 1 of type '%s'" % cref("MultiPolygon2f")),
             (m.clear, (dead,), "invalid null reference in method 'clear', argument 1 of type '%s'" % ref("MultiPolygon2f"))]
    for f, args, text in cases:
        with pytest.raises(TypeError) as e:
            f(*args)
        assert str(e.value) == text


# ---- convex hull --------------------------------------------------------------------------------

@pytest.mark.parametrize("kind,ring", HULL)
def test_convex_hull_rows(kind, ring):
    g = shape(kind, 0, 0)
    out = getattr(m, ring)([(P2f if ring.endswith("f") else P2i)(9, 9)])
    assert m.convex_hull(g, out) is None
    assert pts(out)[0] == (9, 9) and sorted(pts(out)[1:]) == [(0, 0), (0, 2), (2, 0), (2, 2)]
    r = m.return_convex_hull(g)
    assert type(r).__name__ == ring and sorted(pts(r)) == [(0, 0), (0, 2), (2, 0), (2, 2)]


def test_convex_hull_edges():
    ring = square(m.Ring2f, 0, 0)
    m.convex_hull(ring, ring)
    assert len(ring) == 8 and sorted(pts(ring)[4:]) == sorted(pts(ring)[:4])
    out = m.Ring2f([P2f(1, 1)])
    m.convex_hull(m.Ring2f(), out)
    assert pts(out) == [(1, 1)]
    # Only the outer ring takes part: a hole outside an empty outer ring gives an empty hull.
    assert len(m.return_convex_hull(polygon(m.Ring2f(), square(m.Ring2f, 0, 0)))) == 0
    assert len(m.return_convex_hull(m.MultiPolygon2i())) == 0
    with pytest.raises(TypeError):
        m.convex_hull(shape("Polygon2f", 0, 0), m.Ring2i())


# ---- simplification -----------------------------------------------------------------------------

def zigzag(kind):
    P = P2f if kind.endswith("f") else P2i
    coords = [(0, 0), (5, 0), (10, 0), (10, 10), (5, 10), (0, 10)]
    if kind.startswith("LineString"):
        return getattr(m, kind)([P(x, y) for x, y in coords[:3]])
    ring = getattr(m, "Ring2" + kind[-1])([P(x, y) for x, y in coords])
    return polygon(ring) if kind.startswith("Polygon") else ring


def simplified(g):
    return pts(g.outer) if hasattr(g, "outer") else pts(g)


@pytest.mark.parametrize("kind", SIMPLIFIABLE)
def test_simplify_rows(kind):
    g = zigzag(kind)
    before = simplified(g)
    r = m.return_simplify(g, 1)
    assert type(r).__name__ == kind and simplified(g) == before
    assert (5, 0) not in simplified(r) and len(simplified(r)) < len(before)
    assert m.simplify(g, 1.0) is None
    assert simplified(g) == simplified(r)


@pytest.mark.parametrize("tolerance,fits", [
    (True, True), (0, True), (-1, True), (NAN, True), (INF, True), (-INF, True), (3.4e38, True),
    (2 ** 64, True), (1e39, False), (-1e39, False), (10 ** 400, False), ("1", False), (None, False),
    (1j, False)], ids=str)
def test_simplify_tolerance(tolerance, fits):
    g = zigzag("Ring2i")
    if fits:
        assert m.simplify(g, tolerance) is None
        assert len(m.return_simplify(zigzag("Polygon2f"), tolerance).outer) >= 0
    else:
        for f in (m.simplify, m.return_simplify):
            with pytest.raises(TypeError) as e:
                f(g, tolerance)
            assert str(e.value) == overload_text(f.__name__, PROTOTYPES[f.__name__])


# ---- sampling -----------------------------------------------------------------------------------

@pytest.mark.parametrize("count,n", [(0, 3), (1, 3), (True, 3), (False, 3), (3, 3), (8, 8)])
def test_sampling_counts(count, n):
    ring = m.sampling(m.Circle2f(P2f(1, 2), 2.0), count)
    assert type(ring) is m.Ring2f and len(ring) == n
    assert xy(ring[0]) == pytest.approx((3, 2))
    ellipse = m.sampling(m.Ellipse2f(P2f(0, 0), 3.0, 1.0), count)
    assert len(ellipse) == n and xy(ellipse[0]) == pytest.approx((3, 0))


@pytest.mark.parametrize("count", [-1, 2 ** 64, 4.0, "8", None], ids=str)
def test_sampling_refuses_counts(count):
    with pytest.raises(TypeError) as e:
        m.sampling(m.Circle2f(P2f(0, 0), 1.0), count)
    assert str(e.value) == overload_text("sampling", PROTOTYPES["sampling"])


@pytest.mark.parametrize("count", [2 ** 27, 2 ** 60, 2 ** 64 - 1])
def test_sampling_counts_too_large_for_memory(count):
    with pytest.raises(MemoryError):
        m.sampling(m.Circle2f(P2f(0, 0), 1.0), count)


@pytest.mark.parametrize("kind", SEGMENT_SAMPLED)
def test_segment_sampling_rows(kind):
    segments = m.segment_sampling(shape(kind, 0, 0))
    assert type(segments) is m.MultiSegment2f and len(segments) == 2
    ends = [(xy(c.Point2fPair_first_get(s)), xy(c.Point2fPair_second_get(s))) for s in segments]
    assert ends == [((0, 0), (2, 0)), ((0, 1), (2, 1))]


def test_segment_sampling_edges():
    assert len(m.segment_sampling(square(m.Ring2f, 0, 0, 4))) == 4
    for bad in ([P2f(0, 0), P2f(NAN, 0), P2f(2, 2), P2f(0, 2)], [P2f(0, -INF), P2f(1, INF), P2f(2, 0)]):
        m.segment_sampling(m.Ring2f(bad))  # non-finite corners are skipped, never converted
    with pytest.raises(MemoryError):
        m.segment_sampling(m.Ring2f([P2f(0, -1e30), P2f(1, 1e30), P2f(2, 0)]))


# ---- append ---------------------------------------------------------------------------------------

@pytest.mark.parametrize("target,source", APPEND)
def test_append_rows(target, source):
    P = P2f if target.endswith("f") else P2i
    t = getattr(m, target)([P(0, 0)])
    s = P(5, 6) if source.startswith("Point") else getattr(m, source)([P(1, 2), P(3, 4)])
    assert m.append(t, s) is None
    assert pts(t) == [(0, 0)] + ([(5, 6)] if source.startswith("Point") else [(1, 2), (3, 4)])


@pytest.mark.parametrize("cls,P", [(m.MultiPoint2f, P2f), (m.MultiPoint2i, P2i)])
def test_append_a_multipoint_to_itself(cls, P):
    mp = cls([P(k, k) for k in range(100)])
    m.append(mp, mp)
    assert pts(mp) == [(k, k) for k in range(100)] * 2


def test_append_refuses_other_forms():
    for args in [(m.Ring2f(), P2i(0, 0)), (m.Ring2f(), [P2f(0, 0)]), (m.MultiPoint2f(), m.Ring2f())]:
        with pytest.raises(TypeError) as e:
            m.append(*args)
        assert str(e.value) == overload_text("append", PROTOTYPES["append"])


# ---- editors ------------------------------------------------------------------------------------

def filled(kind):
    f = kind.endswith("2f")
    P = P2f if f else P2i
    coords = [(0, 0), (0, 0), (2, 0), (2, 2), (2, 2), (0, 2)]
    if kind.startswith(("LineString", "Ring", "MultiPoint")):
        return getattr(m, kind)([P(x, y) for x, y in coords])
    ring = getattr(m, "Ring2" + kind[-1])([P(x, y) for x, y in coords])
    p = polygon(ring, getattr(m, "Ring2" + kind[-1])([P(x, y) for x, y in coords]))
    return multi(p) if kind.startswith("MultiPolygon") else p


def rings(g):
    if isinstance(g, (m.MultiPolygon2f, m.MultiPolygon2i)):
        return [r for p in g for r in rings(p)]
    if isinstance(g, (m.Polygon2f, m.Polygon2i)):
        return [pts(g.outer)] + [pts(r) for r in g.inners]
    return [pts(g)]


@pytest.mark.parametrize("kind", CLEARABLE)
def test_clear_rows(kind):
    g = filled(kind)
    assert m.clear(g) is None
    assert all(r == [] for r in rings(g)) and (not hasattr(g, "inners") or len(g.inners) == 0)


@pytest.mark.parametrize("kind", UNIQUE)
def test_unique_and_reverse_rows(kind):
    g = filled(kind)
    expect_unique = [[(0, 0), (2, 0), (2, 2), (0, 2)]] * len(rings(g))
    r = m.return_unique(g)
    assert type(r).__name__ == kind and rings(r) == expect_unique
    assert rings(g) != expect_unique
    m.unique(g)
    assert rings(g) == expect_unique
    before = rings(g)
    r = m.return_reverse(g)
    assert rings(r) == [list(reversed(x)) for x in before] and rings(g) == before
    m.reverse(g)
    assert rings(g) == rings(r)
    m.clear(r)
    assert rings(g) != rings(r)


CLOCKWISE = [(0, 0), (0, 1), (1, 1), (1, 0)]


@pytest.mark.parametrize("kind", CORRECT[:-1])
def test_correct_rows(kind):
    P = P2f if kind.endswith("f") else P2i
    ring = getattr(m, "Ring2" + kind[-1])([P(x, y) for x, y in CLOCKWISE])
    g = ring if kind.startswith("Ring") else polygon(ring)
    g = multi(g) if kind.startswith("Multi") else g
    r = m.return_correct(g)
    assert type(r).__name__ == kind and rings(r)[0] == list(reversed(CLOCKWISE))
    assert rings(g)[0] == CLOCKWISE
    m.correct(g)
    assert rings(g) == rings(r)


def test_correct_ellipse_and_closing_point():
    e = m.Ellipse2f(P2f(1, 1), m.Size2f(2, 5), m.Radian(0))
    r = m.return_correct(e)
    assert (r.axis.w, r.axis.h) == (5, 2) and r.radian.radian == pytest.approx(1.5707964)
    assert (e.axis.w, e.axis.h) == (2, 5)
    m.correct(e)
    assert (e.axis.w, e.axis.h) == (5, 2)
    closed = m.Ring2i([P2i(0, 0), P2i(1, 0), P2i(1, 1), P2i(0, 1), P2i(0, 0)])
    m.correct(closed)
    assert pts(closed) == [(0, 0), (1, 0), (1, 1), (0, 1)]


def test_unique_float_tolerance():
    ls = m.LineString2f([P2f(1, 1), P2f(1.0000001, 1), P2f(2, 2)])
    m.unique(ls)
    assert pts(ls) == [(1, 1), (2, 2)]


@pytest.mark.parametrize("name,arg", [("unique", m.MultiPoint2f()), ("reverse", m.MultiPoint2f()),
                                      ("correct", m.LineString2f()), ("return_unique", m.MultiPolygon2i()),
                                      ("return_reverse", m.MultiPolygon2i()),
                                      ("return_correct", m.LineString2f())])
def test_editors_refuse_types_outside_their_table(name, arg):
    with pytest.raises(TypeError) as e:
        getattr(m, name)(arg)
    assert str(e.value) == overload_text(name, PROTOTYPES[name])


# ---- integer results from non-finite or out-of-range values ----------------------------------------

@pytest.mark.parametrize("rect", [
    lambda: m.RotateRect2i(P2i(0, 0), m.Size2i(2, 2), m.Radian(NAN)),
    lambda: m.RotateRect2i(P2i(0, 0), m.Size2i(2, 2), m.Radian(INF)),
    lambda: m.RotateRect2i(P2i(2 ** 31 - 1, 0), m.Size2i(2 ** 31 - 1, 2 ** 20), m.Radian(0.5)),
    lambda: m.Rect2i(P2i(2 ** 31 - 2, 0), m.Size2i(2 ** 31 - 1, 2))], ids=["nan", "inf", "huge", "rect"])
def test_integer_corners_out_of_range_raise_and_change_nothing(rect):
    o = shape("MultiPolygon2i", 10, 10)
    with pytest.raises(OverflowError, match="32-bit integer range"):
        m.difference(rect(), shape("Ring2i", 0, 0), o)
    assert len(o) == 1 and pts(o[0].outer) == pts(square(m.Ring2i, 10, 10))


def test_returned_values_are_owned():
    results = [m.return_union_areal(shape("Ring2f", 0, 0), shape("Ring2f", 1, 1)),
               m.return_convex_hull(shape("Ring2i", 0, 0)), m.return_simplify(zigzag("Ring2f"), 1.0),
               m.sampling(m.Circle2f(P2f(0, 0), 1.0), 4), m.segment_sampling(shape("Ring2i", 0, 0)),
               m.return_unique(filled("Polygon2i")), m.return_correct(m.Ellipse2f())]
    assert all(r.thisown for r in results)
