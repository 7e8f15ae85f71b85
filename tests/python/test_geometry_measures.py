"""Module functions measuring geometries: distance, area, perimeter, length, center, centroid,
envelopes, validity and shape tests, azimuth, products, minimum-area rectangles, interpolation
along a line string and the discrete Frechet distance."""

import math

import numpy as np
import pytest

import _pyovix as c
import pyovix as m
from conftest import G, count_text, f32, overload_text, xy

F32_MAX = float(np.finfo(np.float32).max)


def box(r):
    return (xy(r.min_corner), (r.size.w, r.size.h))


def rrect(r):
    return (xy(r.center), (r.size.w, r.size.h), r.radian.radian)


# ---------------------------------------------------------------------------------------------
# Sample values of every class, each a little away from the origin so that distances between
# two samples are positive.
# ---------------------------------------------------------------------------------------------

def points(cls, coords):
    return [cls(x, y) for x, y in coords]


def ring(suffix, coords, P=None):
    P = P or getattr(m, "Point" + suffix)
    return getattr(m, "Ring" + suffix)(points(P, coords))


def line_string(suffix, coords, P=None):
    P = P or getattr(m, "Point" + suffix)
    return getattr(m, "LineString" + suffix)(points(P, coords))


def polygon(suffix, coords, P=None):
    p = getattr(m, "Polygon" + suffix)()
    p.outer = ring(suffix, coords, P)
    return p


SQUARE = [(0, 0), (0, 4), (4, 4), (4, 0)]


def sample(name, far=False):
    """far: the same shape moved by (100, 100), apart from every near sample."""
    suffix = name[-2:]
    shift = 100 if far else 0
    Base = getattr(m, "Point" + suffix)

    def P(x, y):
        return Base(x + shift, y + shift)

    if name == "Line2f":
        return m.Line2f(1, 0, -150) if far else m.Line2f(1, 0, 50)
    S = getattr(m, "Size" + suffix)
    kind = name[:-2]
    if kind == "Point":
        return P(20, 1)
    if kind == "LineString":
        return line_string(suffix, [(0, 10), (4, 10)], P)
    if kind == "Ring":
        return ring(suffix, SQUARE, P)
    if kind == "Polygon":
        return polygon(suffix, SQUARE, P)
    if kind == "Rect":
        return getattr(m, "Rect" + suffix)(P(0, -10), 2, 2)
    if kind == "RotateRect":
        return getattr(m, "RotateRect" + suffix)(P(-10, 0), S(2, 2))
    if kind == "Circle":
        return getattr(m, "Circle" + suffix)(P(10, 10), 1)
    if kind == "MultiPolygon":
        polygons = getattr(m, "MultiPolygon" + suffix)()
        polygons.append(polygon(suffix, [(30, 30), (30, 31), (31, 31), (31, 30)], P))
        return polygons
    if kind == "Segment":
        return getattr(m, "Segment" + suffix)(P(-5, -5), P(-6, -6))
    if kind == "Ellipse":
        return m.Ellipse2f(P(0, 0), 2, 1)
    if kind == "MultiPoint":
        return getattr(m, "MultiPoint" + suffix)([P(1, 1)])
    if kind == "Vector":
        return getattr(m, "Vector" + suffix)(3, 4)
    raise AssertionError(name)


def signatures(name, prototypes):
    return [f"{G}{name}({','.join(G + t for t in args)})" for args in prototypes]


def no_match(name, prototypes):
    return overload_text(name, signatures(name, prototypes))


def count_error(name, maximum, got, prototypes):
    return count_text(name, maximum, got, signatures(name, prototypes))


def cref(*names):
    return tuple(n + " const &" for n in names)


def deleted(obj):
    """A proxy of the same class whose record holds no object any more."""
    getattr(c, "delete_" + type(obj).__name__)(obj)
    return obj


# ---------------------------------------------------------------------------------------------
# distance
# ---------------------------------------------------------------------------------------------

SEVEN_F = ["Point2f", "LineString2f", "Ring2f", "Polygon2f", "Rect2f", "RotateRect2f", "Circle2f"]
SEVEN_I = [n[:-2] + "2i" for n in SEVEN_F]
EIGHT_F = SEVEN_F[:-1] + ["Segment2f", "MultiPolygon2f"]
EIGHT_I = SEVEN_I[:-1] + ["Segment2i", "MultiPolygon2i"]

DISTANCE_ROWS = (
    [(a, b) for fa, ia in zip(SEVEN_F, SEVEN_I) for a, group in ((fa, SEVEN_F), (ia, SEVEN_I)) for b in group]
    + [("MultiPolygon2f", b) for b in EIGHT_F]
    + [("Segment2f", b) for b in EIGHT_F]
    + [(a, "Segment2f") for a in SEVEN_F[:-1]]
    + [("Segment2i", b) for b in EIGHT_I]
    + [(a, "Segment2i") for a in SEVEN_I[:-1] + ["MultiPolygon2i"]]
    + [("Line2f", b) for b in EIGHT_F[:-1] + ["Line2f", "MultiPolygon2f"]]
    + [(a, "Line2f") for a in EIGHT_F]
)
DISTANCE_PROTOTYPES = [cref(a, b) for a, b in DISTANCE_ROWS]


def test_distance_table_has_the_documented_rows():
    assert len(DISTANCE_ROWS) == 152 == len(set(DISTANCE_ROWS))
    assert DISTANCE_ROWS[91] == ("Circle2i", "Point2i")
    assert DISTANCE_ROWS[99] == ("MultiPolygon2f", "LineString2f")
    assert DISTANCE_ROWS[-1] == ("MultiPolygon2f", "Line2f")


@pytest.mark.parametrize("a, b", DISTANCE_ROWS)
def test_distance_every_row_answers_a_float(a, b):
    near, far = sample(a), sample(b, far=True)
    d = m.distance(near, far)
    assert type(d) is float
    assert d > 0 and d == f32(d)
    if (b, a) in DISTANCE_ROWS:
        assert m.distance(far, near) == d


@pytest.mark.parametrize("a, b, expected", [
    (m.Point2f(0, 0), m.Point2f(3, 4), 5.0),
    (m.Point2f(0, 0), m.Point2f(0.1, 0), f32(0.1)),
    (m.Point2i(0, 0), m.Point2i(3, 4), 5.0),
    (m.Line2f(0, 1, 0), m.LineString2f(), F32_MAX),
    # Parallel lines whose coefficients differ in scale and sign: y = 0 and y = 2.
    (m.Line2f(0, 1, 0), m.Line2f(0, -2, 4), 2.0),
    (m.Line2f(0, 1, 0), m.Line2f(1, 1, 0), 0.0),
    # A circle never answers a negative distance, also around a point or another circle.
    (m.Circle2i(m.Point2i(0, 0), 5), m.Point2i(1, 1), 0.0),
    (m.Circle2i(m.Point2i(0, 0), 5), m.Circle2i(m.Point2i(3, 0), 5), 0.0),
    (m.Circle2i(m.Point2i(0, 0), 1), m.Circle2i(m.Point2i(10, 0), 2), 7.0),
    (m.Circle2f(m.Point2f(0, 0), 1), m.Point2f(0, 5), 4.0),
    (m.Point2f(0, 5), m.Circle2f(m.Point2f(0, 0), 1), 4.0),
    (sample("MultiPolygon2f"), m.Point2f(30.5, 30.5), 0.0),
    # A box whose far corner passes the int range is measured where it lies, not wrapped around.
    (m.Rect2i(m.Point2i(-2**31, 2**31 - 1), 53, 42), m.Point2i(0, 50), f32(math.hypot(2**31 - 53, 2**31 - 51))),
    (m.Point2i(0, 50), m.Rect2i(m.Point2i(-2**31, 2**31 - 1), 53, 42), f32(math.hypot(2**31 - 53, 2**31 - 51))),
])
def test_distance_values(a, b, expected):
    assert m.distance(a, b) == expected


@pytest.mark.parametrize("args", [
    (),
    (m.Point2f(),),
    (m.Point2i(), m.Point2f()),
    (m.Circle2f(), m.Segment2f()),
    (m.Segment2f(), m.Circle2f()),
    (m.Line2f(0, 1, 0), m.Circle2f()),
    (m.MultiPolygon2i(), m.MultiPolygon2i()),
    (m.Polygon2i(), m.MultiPolygon2i()),
    (m.Ellipse2f(), m.Point2f()),
    (m.Point2f(), None),
    (None, m.Point2f()),
    ((0, 0), m.Point2f()),
])
def test_distance_without_a_row_lists_every_prototype(args):
    with pytest.raises(TypeError) as err:
        m.distance(*args)
    assert str(err.value) == no_match("distance", DISTANCE_PROTOTYPES)


def test_distance_with_three_arguments_extends_the_count_error():
    with pytest.raises(TypeError) as err:
        m.distance(m.Point2f(), m.Point2f(), m.Point2f())
    assert str(err.value) == count_error("distance", 2, 3, DISTANCE_PROTOTYPES)


def test_distance_refuses_keywords():
    with pytest.raises(TypeError):
        m.distance(m.Point2f(), b=m.Point2f())


@pytest.mark.parametrize("a, b", [
    (m.Circle2i(), m.Ring2i()),
    (m.Circle2i(), m.LineString2i()),
    (m.MultiPolygon2f(), m.Point2f()),
    (m.Point2f(), m.LineString2f()),
])
def test_distance_of_empty_input_raises(a, b):
    with pytest.raises(RuntimeError, match="Empty-Input"):
        m.distance(a, b)


@pytest.mark.parametrize("args, position, declared", [
    ((lambda: deleted(m.Point2f()), lambda: m.Point2f()), 1, "Point2f"),
    ((lambda: m.Circle2i(), lambda: deleted(m.Circle2i())), 2, "Circle2i"),
])
def test_distance_of_a_deleted_object(args, position, declared):
    with pytest.raises(TypeError) as err:
        m.distance(*(make() for make in args))
    assert str(err.value) == (f"invalid null reference in method 'distance', argument {position} "
                              f"of type '{G}{declared} const &'")


# ---------------------------------------------------------------------------------------------
# area, perimeter, length, center, centroid: one argument, one overload per class
# ---------------------------------------------------------------------------------------------

AREA = ["Ring2f", "Polygon2f", "Rect2f", "RotateRect2f", "Ellipse2f", "Circle2f", "MultiPolygon2f",
        "Ring2i", "Polygon2i", "RotateRect2i", "Circle2i", "MultiPolygon2i", "Rect2i"]
PERIMETER = ["Ring2f", "Polygon2f", "Rect2f", "RotateRect2f", "Circle2f", "Ring2i", "Polygon2i",
             "RotateRect2i", "Circle2i", "MultiPolygon2f", "Rect2i"]
LENGTH = ["LineString2f", "LineString2i", "Vector2f", "Vector2i"]
CENTER = ["Ring2f", "Polygon2f", "Rect2f", "RotateRect2f", "Ellipse2f", "Circle2f", "Ring2i",
          "Polygon2i", "Rect2i", "RotateRect2i", "MultiPolygon2f", "MultiPolygon2i", "Circle2i"]
IS_EMPTY = ["LineString2f", "Ring2f", "Polygon2f", "MultiPoint2f", "MultiPolygon2f",
            "LineString2i", "Ring2i", "Polygon2i", "MultiPoint2i", "MultiPolygon2i"]
RING_ONLY = ["Ring2f", "Ring2i"]
FLOATS_FIRST = ["LineString2f", "Ring2f", "Polygon2f", "LineString2i", "Ring2i", "Polygon2i"]
TWINS = ["LineString2f", "LineString2i", "Ring2f", "Ring2i", "Polygon2f", "Polygon2i"]
ENVELOPE = ["LineString2f", "Ring2f", "Polygon2f", "RotateRect2f", "Ellipse2f", "LineString2i",
            "Ring2i", "Polygon2i", "RotateRect2i", "MultiPolygon2f", "MultiPolygon2i"]
MIN_AREA = ["Ring2f", "Polygon2f", "Ellipse2f", "MultiPolygon2f"]

OVERLOAD_DOC = "\n*Overload 1:*\n\n\n|\n\n*Overload 2:*\n"

# name, classes in declaration order, result type of each class (by default), help text
UNARY = [
    ("area", AREA, lambda n: int if n == "Rect2i" else float, OVERLOAD_DOC),
    ("perimeter", PERIMETER, lambda n: int if n == "Rect2i" else float, OVERLOAD_DOC),
    ("length", LENGTH, lambda n: float, None),
    ("center", CENTER, lambda n: m.Point2i if n == "Circle2i" else m.Point2f, OVERLOAD_DOC),
    ("centroid", CENTER, lambda n: m.Point2i if n == "Circle2i" else m.Point2f, OVERLOAD_DOC),
    ("return_envelope", ENVELOPE, lambda n: getattr(m, "Rect" + n[-2:]), None),
    ("return_min_area_rect", MIN_AREA, lambda n: m.RotateRect2f, None),
    ("is_empty", IS_EMPTY, lambda n: bool, None),
    ("is_rect", RING_ONLY, lambda n: bool, None),
    ("is_axial_rect", RING_ONLY, lambda n: bool, None),
    ("is_rotate_rect", RING_ONLY, lambda n: bool, None),
    ("is_simple", FLOATS_FIRST, lambda n: bool, None),
    ("return_is_simple", TWINS, lambda n: int, None),
    ("is_valid", FLOATS_FIRST, lambda n: bool, None),
    ("return_is_valid", TWINS, lambda n: int, None),
]
UNARY_ROWS = [(name, cls, result(cls)) for name, classes, result, _ in UNARY for cls in classes]


@pytest.mark.parametrize("name, cls, result_type", UNARY_ROWS)
def test_unary_every_overload_answers_its_result_type(name, cls, result_type):
    arg = sample(cls)
    out = getattr(m, name)(arg)
    assert type(out) is result_type
    assert type(arg).__name__ == cls and arg.thisown


@pytest.mark.parametrize("name, classes, doc", [(n, cl, d) for n, cl, _, d in UNARY])
def test_unary_no_match_and_count_errors(name, classes, doc):
    protos = [cref(cl) for cl in classes]
    func = getattr(m, name)
    for args in [(), (None,), ([m.Point2f()],), (0,), (m.Segment2f(),), (m.MultiPoint2f() if "MultiPoint2f" not in classes else m.Segment2i(),)]:
        with pytest.raises(TypeError) as err:
            func(*args)
        assert str(err.value) == no_match(name, protos)
    with pytest.raises(TypeError) as err:
        func(sample(classes[0]), sample(classes[0]))
    assert str(err.value) == count_error(name, 1, 2, protos)
    assert getattr(c, name).__doc__ == doc


@pytest.mark.parametrize("name, cls", [(n, cl[0]) for n, cl, _, _ in UNARY])
def test_unary_of_a_deleted_object(name, cls):
    with pytest.raises(TypeError) as err:
        getattr(m, name)(deleted(sample(cls)))
    assert str(err.value) == f"invalid null reference in method '{name}', argument 1 of type '{G}{cls} const &'"


CCW_UNIT = [(0, 0), (0, 1), (1, 1), (1, 0)]


@pytest.mark.parametrize("call, expected", [
    (lambda: m.area(m.Rect2i(m.Point2i(0, 0), 3, 4)), 12),
    (lambda: m.perimeter(m.Rect2i(m.Point2i(0, 0), 3, 4)), 14),
    (lambda: m.area(m.Rect2f(m.Point2f(0, 0), 3, 4)), 12.0),
    (lambda: m.area(m.Circle2f(m.Point2f(0, 0), 1)), 3.1415927410125732),
    (lambda: m.area(ring("2f", CCW_UNIT)), -1.0),
    (lambda: m.area(ring("2f", CCW_UNIT[::-1])), 1.0),
    (lambda: m.area(ring("2f", [(0, 0), (1, 1)])), 0.0),
    (lambda: m.area(ring("2i", SQUARE)), -16.0),
    (lambda: m.perimeter(ring("2i", SQUARE)), 16.0),
    (lambda: m.length(line_string("2f", [(0, 0), (3, 4), (3, 5)])), 6.0),
    (lambda: m.length(m.Vector2i(3, 4)), 5.0),
    # The integer box's measures are unsigned: the largest sizes stay positive.
    (lambda: m.area(m.Rect2i(m.Point2i(0, 0), 65536, 65535)), 65536 * 65535),
    (lambda: m.perimeter(m.Rect2i(m.Point2i(0, 0), 2**31 - 1, 2**31 - 1)), 2**32 - 4),
])
def test_measure_values(call, expected):
    out = call()
    assert out == expected and type(out) is type(expected)


@pytest.mark.parametrize("call, expected", [
    (lambda: m.center(ring("2f", [(0, 0), (4, 0), (0, 4)])), (2.0, 2.0)),
    (lambda: m.centroid(ring("2f", [(0, 0), (4, 0), (0, 4)])), (f32(4 / 3), f32(4 / 3))),
    (lambda: m.center(m.Ring2f()), (-math.inf, -math.inf)),
    (lambda: m.centroid(ring("2f", [(2, 3)])), (2.0, 3.0)),
    (lambda: m.centroid(ring("2f", [(5, 5), (1, 1), (3, 3)])), (5.0, 5.0)),
    (lambda: m.centroid(m.Circle2i(m.Point2i(7, -3), 2)), (7, -3)),
    (lambda: m.center(m.Rect2i(m.Point2i(0, 0), 4, 6)), (2.0, 3.0)),
    # Integer coordinates more than 2**31 apart (refused before, as Boost's int arithmetic overflowed).
    (lambda: m.centroid(ring("2i", [(0, 0), (1500000000, 0), (0, 6)])), (500000000.0, 2.0)),
    (lambda: m.centroid(ring("2i", [(-2000000000, -6), (2000000000, -6), (2000000000, 6), (-2000000000, 6)])),
     (0.0, 0.0)),
])
def test_center_and_centroid_values(call, expected):
    assert xy(call()) == expected


def test_center_answers_a_new_owning_point_each_call():
    shape = m.Circle2f(m.Point2f(1, 2), 3)
    a, b = m.center(shape), m.center(shape)
    assert a is not b and a.thisown and b.thisown
    a.x = 100
    assert xy(b) == (1.0, 2.0) and xy(shape.center) == (1.0, 2.0)
    del shape
    assert xy(b) == (1.0, 2.0)


@pytest.mark.parametrize("shape", [m.Ring2f(), m.Ring2i(), m.Polygon2f(), m.MultiPolygon2i()])
def test_centroid_of_an_empty_shape_raises(shape):
    with pytest.raises(RuntimeError, match="Centroid calculation exception"):
        m.centroid(shape)


@pytest.mark.parametrize("call, expected", [
    (lambda: m.return_is_valid(polygon("2f", [])), 17),
    (lambda: m.return_is_simple(polygon("2i", [])), 17),
    (lambda: m.return_is_valid(ring("2f", CCW_UNIT[::-1])), 0),
    (lambda: m.is_valid(ring("2f", CCW_UNIT[::-1])), True),
    (lambda: m.is_valid(ring("2f", [(0, 0), (1, 1), (0, 1), (1, 0)])), False),
    (lambda: m.is_empty(m.MultiPoint2i()), True),
    (lambda: m.is_empty(sample("MultiPolygon2f")), False),
    (lambda: m.is_rect(ring("2i", SQUARE)), True),
    (lambda: m.is_axial_rect(ring("2f", SQUARE)), True),
    (lambda: m.is_rotate_rect(ring("2f", SQUARE)), False),
    (lambda: m.is_rotate_rect(ring("2f", [(0, 2), (2, 4), (4, 2), (2, 0)])), True),
])
def test_shape_test_values(call, expected):
    out = call()
    assert out == expected and type(out) is type(expected)


def test_shape_test_constants_combine_the_failure_flags():
    assert m.return_is_valid(polygon("2f", [])) == m.kPolygonOuterFailure | m.kEmpty


# ---------------------------------------------------------------------------------------------
# envelope, return_envelope
# ---------------------------------------------------------------------------------------------

ENVELOPE_PROTOTYPES = [(n + " const &", "Rect" + n[-2:] + " &") for n in ENVELOPE]


@pytest.mark.parametrize("cls", ENVELOPE)
def test_envelope_matches_return_envelope(cls):
    shape = sample(cls)
    out = getattr(m, "Rect" + cls[-2:])(getattr(m, "Point" + cls[-2:])(100, 100), 1, 1)
    assert m.envelope(shape, out) is None
    fresh = m.return_envelope(shape)
    assert box(out) == box(fresh) and fresh.thisown


@pytest.mark.parametrize("call, expected", [
    (lambda out: m.envelope(line_string("2f", [(1, 5), (3, 2), (2, 7)]), out), ((1.0, 2.0), (2.0, 5.0))),
    (lambda out: m.envelope(m.Ellipse2f(m.Point2f(1, 1), 2, 1), out), ((-1.0, 0.0), (4.0, 2.0))),
    (lambda out: m.envelope(m.LineString2f(), out), ((F32_MAX, F32_MAX), (-math.inf, -math.inf))),
])
def test_envelope_values(call, expected):
    out = m.Rect2f(m.Point2f(100, 100), 1, 1)
    call(out)
    assert box(out) == expected


def test_envelope_of_integer_extremes_spans_the_unsigned_size():
    out = m.return_envelope(line_string("2i", [(-2**31, 0), (2**31 - 1, 5)]))
    assert box(out) == ((-2**31, 0), (2**32 - 1, 5))


def test_envelope_writes_through_every_reference_to_its_output():
    out = m.Rect2f()
    alias = out
    m.envelope(ring("2f", SQUARE), out)
    assert box(alias) == ((0.0, 0.0), (4.0, 4.0))


@pytest.mark.parametrize("args", [
    (m.Ring2f(),),
    (m.Ring2f(), m.Rect2i()),
    (m.Ring2i(), m.Rect2f()),
    (m.Rect2f(), m.Rect2f()),
    (m.Ring2f(), None),
])
def test_envelope_without_a_row(args):
    before = [box(a) for a in args if isinstance(a, (m.Rect2f, m.Rect2i))]
    with pytest.raises(TypeError) as err:
        m.envelope(*args)
    assert str(err.value) == no_match("envelope", ENVELOPE_PROTOTYPES)
    assert before == [box(a) for a in args if isinstance(a, (m.Rect2f, m.Rect2i))]


def test_envelope_count_error_and_null_output():
    with pytest.raises(TypeError) as err:
        m.envelope(m.Ring2f(), m.Rect2f(), m.Rect2f())
    assert str(err.value) == count_error("envelope", 2, 3, ENVELOPE_PROTOTYPES)
    with pytest.raises(TypeError) as err:
        m.envelope(m.Ring2f(), deleted(m.Rect2f()))
    assert str(err.value) == f"invalid null reference in method 'envelope', argument 2 of type '{G}Rect2f &'"


# ---------------------------------------------------------------------------------------------
# azimuth, dot_product, cross_product, vertical
# ---------------------------------------------------------------------------------------------

AZIMUTH_PROTOTYPES = [cref("Point2f", "Point2f"), cref("Point2i", "Point2i"), cref("Vector2f", "Vector2f"),
                      cref("Vector2i", "Vector2i"), cref("Vector2f"), cref("Vector2i")]
DOT_PROTOTYPES = [cref(n, n) for n in ("Point2f", "Point2i", "Vector2f", "Vector2i")]
CROSS_PROTOTYPES = [cref(n, n) for n in ("Point2f", "Point2i")]
VERTICAL_PROTOTYPES = [cref("Point2f", "Line2f"), cref("Line2f", "Point2f")]


@pytest.mark.parametrize("call, expected", [
    (lambda: m.azimuth(m.Point2f(1, 1), m.Point2f(1, 3)), f32(math.pi / 2)),
    (lambda: m.azimuth(m.Point2i(0, 0), m.Point2i(-1, 0)), f32(math.pi)),
    (lambda: m.azimuth(m.Vector2f(1, 0), m.Vector2f(1, -1)), f32(-math.pi / 2)),
    (lambda: m.azimuth(m.Vector2i(0, 0), m.Vector2i(0, 2)), f32(math.pi / 2)),
    (lambda: m.azimuth(m.Vector2f(0, -1)), f32(-math.pi / 2)),
    (lambda: m.azimuth(m.Vector2i(-1, 0)), f32(math.pi)),
])
def test_azimuth_answers_a_new_radian(call, expected):
    out = call()
    assert type(out) is m.Radian and out.thisown
    assert out.radian == expected


@pytest.mark.parametrize("call, expected", [
    (lambda: m.dot_product(m.Point2f(1.5, 2), m.Point2f(2, 0.1)), f32(f32(3.0) + f32(f32(2) * f32(0.1)))),
    (lambda: m.dot_product(m.Point2i(3, 4), m.Point2i(5, 6)), 39),
    (lambda: m.dot_product(m.Vector2f(1, 2), m.Vector2f(3, 4)), 11.0),
    (lambda: m.dot_product(m.Vector2i(-1, 2), m.Vector2i(3, 4)), 5),
    # Integer products are formed in 32-bit arithmetic and wrap.
    (lambda: m.dot_product(m.Point2i(65536, 0), m.Point2i(65536, 0)), 0),
    (lambda: m.dot_product(m.Vector2i(2**31 - 1, 2**31 - 1), m.Vector2i(2**31 - 1, 1)), -2**31),
    (lambda: m.cross_product(m.Point2i(1, 0), m.Point2i(0, 1)), 1),
    (lambda: m.cross_product(m.Point2f(1, 0), m.Point2f(0, 1)), 1.0),
    (lambda: m.cross_product(m.Point2i(-2**31, 0), m.Point2i(0, -2**31)), 0),
])
def test_product_values(call, expected):
    out = call()
    assert out == expected and type(out) is type(expected)


@pytest.mark.parametrize("args", [
    (m.Point2f(3, 4), m.Line2f(0, 1, 0)),
    (m.Line2f(0, 1, 0), m.Point2f(3, 4)),
])
def test_vertical_answers_a_new_point(args):
    out = m.vertical(*args)
    assert type(out) is m.Point2f and out.thisown and xy(out) == (3.0, 0.0)
    out.x = 9
    assert xy(args[0] if isinstance(args[0], m.Point2f) else args[1]) == (3.0, 4.0)


@pytest.mark.parametrize("name, args, prototypes", [
    ("azimuth", (), AZIMUTH_PROTOTYPES),
    ("azimuth", (m.Point2f(),), AZIMUTH_PROTOTYPES),
    ("azimuth", (m.Point2f(), m.Vector2f()), AZIMUTH_PROTOTYPES),
    ("azimuth", (None,), AZIMUTH_PROTOTYPES),
    ("dot_product", (m.Point2f(), m.Point2i()), DOT_PROTOTYPES),
    ("dot_product", (m.Point2f(),), DOT_PROTOTYPES),
    ("dot_product", ((1, 2), (3, 4)), DOT_PROTOTYPES),
    ("cross_product", (m.Vector2f(), m.Vector2f()), CROSS_PROTOTYPES),
    ("vertical", (m.Point2f(), m.Point2f()), VERTICAL_PROTOTYPES),
    ("vertical", (m.Line2f(0, 1, 0), None), VERTICAL_PROTOTYPES),
])
def test_product_family_without_a_match(name, args, prototypes):
    with pytest.raises(TypeError) as err:
        getattr(m, name)(*args)
    assert str(err.value) == no_match(name, prototypes)


@pytest.mark.parametrize("name, prototypes, doc", [
    ("azimuth", AZIMUTH_PROTOTYPES, OVERLOAD_DOC),
    ("dot_product", DOT_PROTOTYPES, None),
    ("cross_product", CROSS_PROTOTYPES, None),
    ("vertical", VERTICAL_PROTOTYPES, None),
])
def test_product_family_count_error_and_help(name, prototypes, doc):
    with pytest.raises(TypeError) as err:
        getattr(m, name)(m.Point2f(), m.Point2f(), m.Point2f())
    assert str(err.value) == count_error(name, 2, 3, prototypes)
    assert getattr(c, name).__doc__ == doc


def test_product_of_a_deleted_object():
    with pytest.raises(TypeError) as err:
        m.dot_product(m.Vector2i(), deleted(m.Vector2i()))
    assert str(err.value) == f"invalid null reference in method 'dot_product', argument 2 of type '{G}Vector2i const &'"


# ---------------------------------------------------------------------------------------------
# min_area_rect, return_min_area_rect, line_interpolate, discrete_frechet_distance
# ---------------------------------------------------------------------------------------------

MIN_AREA_PROTOTYPES = [(n + " const &", "RotateRect2f &") for n in MIN_AREA]
INTERPOLATE_PROTOTYPES = [("LineString2f const &", "float const &", "Point2f &"),
                          ("LineString2i const &", "float const &", "Point2i &"),
                          ("LineString2f const &", "float const &", "MultiPoint2f &"),
                          ("LineString2i const &", "float const &", "MultiPoint2i &")]
FRECHET_PROTOTYPES = [cref("LineString2f", "LineString2f"), cref("LineString2i", "LineString2i")]


def plain_prototypes(name, rows):
    # The float length is not a geometry type: no namespace in front of it.
    text = no_match(name, rows)
    return text.replace(G + "float const &", "float const &")


@pytest.mark.parametrize("cls", MIN_AREA)
def test_min_area_rect_matches_return_min_area_rect(cls):
    out = m.RotateRect2f(m.Point2f(9, 9), m.Size2f(1, 1))
    assert m.min_area_rect(sample(cls), out) is None
    a, b = m.return_min_area_rect(sample(cls)), m.return_min_area_rect(sample(cls))
    assert rrect(out) == rrect(a) == rrect(b) and a is not b and a.thisown


@pytest.mark.parametrize("shape, expected", [
    (ring("2f", [(0, 0), (1, 1)]), ((0.0, 0.0), (0.0, 0.0), 0.0)),
    (m.Ring2f(), ((0.0, 0.0), (0.0, 0.0), 0.0)),
    (m.Ellipse2f(m.Point2f(1, 2), m.Size2f(3, 2), m.Radian(0.5)), ((1.0, 2.0), (6.0, 4.0), 0.5)),
])
def test_min_area_rect_values(shape, expected):
    out = m.RotateRect2f(m.Point2f(9, 9), m.Size2f(1, 1))
    m.min_area_rect(shape, out)
    assert rrect(out) == rrect(m.return_min_area_rect(shape)) == expected


def test_min_area_rect_of_a_square_has_its_area():
    r = m.return_min_area_rect(ring("2f", SQUARE))
    assert r.size.w * r.size.h == pytest.approx(16.0)


@pytest.mark.parametrize("name, args, prototypes", [
    ("min_area_rect", (m.Ring2f(),), MIN_AREA_PROTOTYPES),
    ("min_area_rect", (m.Ring2i(), m.RotateRect2f()), MIN_AREA_PROTOTYPES),
    ("min_area_rect", (m.Ring2f(), None), MIN_AREA_PROTOTYPES),
    ("line_interpolate", (m.LineString2f(), "2", m.Point2f()), INTERPOLATE_PROTOTYPES),
    ("line_interpolate", (m.LineString2f(), 1e39, m.Point2f()), INTERPOLATE_PROTOTYPES),
    ("line_interpolate", (m.LineString2f(), 2**1400, m.Point2f()), INTERPOLATE_PROTOTYPES),
    ("line_interpolate", (m.LineString2f(), 1.0, m.Point2i()), INTERPOLATE_PROTOTYPES),
    ("line_interpolate", (m.LineString2f(), 1.0), INTERPOLATE_PROTOTYPES),
    ("discrete_frechet_distance", (m.LineString2f(), m.LineString2i()), FRECHET_PROTOTYPES),
])
def test_rectangle_and_interpolation_without_a_match(name, args, prototypes):
    with pytest.raises(TypeError) as err:
        getattr(m, name)(*args)
    assert str(err.value) == plain_prototypes(name, prototypes)


@pytest.mark.parametrize("name, count, maximum, prototypes", [
    ("min_area_rect", 3, 2, MIN_AREA_PROTOTYPES),
    ("return_min_area_rect", 2, 1, [cref(n) for n in MIN_AREA]),
    ("line_interpolate", 4, 3, INTERPOLATE_PROTOTYPES),
    ("discrete_frechet_distance", 3, 2, FRECHET_PROTOTYPES),
])
def test_rectangle_and_interpolation_count_errors(name, count, maximum, prototypes):
    with pytest.raises(TypeError) as err:
        getattr(m, name)(*([m.Ring2f()] * count))
    assert str(err.value) == plain_prototypes(name, prototypes).join(
        [f"{name} expected at most {maximum} arguments, got {count}\nAdditional information:\n", ""])
    assert getattr(c, name).__doc__ is None


LINE = [(0, 0), (4, 0), (4, 4)]


@pytest.mark.parametrize("suffix, distance, expected", [
    ("2f", 2, (2.0, 0.0)),
    ("2f", True, (1.0, 0.0)),
    ("2f", 6.0, (4.0, 2.0)),
    ("2f", 0, (0.0, 0.0)),
    ("2f", -3.0, (0.0, 0.0)),
    ("2f", math.inf, (4.0, 4.0)),
    ("2f", math.nan, (7.0, 7.0)),
    ("2i", 5, (4, 1)),
    ("2i", math.nan, (7, 7)),
])
def test_line_interpolate_into_a_point(suffix, distance, expected):
    out = getattr(m, "Point" + suffix)(7, 7)
    assert m.line_interpolate(line_string(suffix, LINE), distance, out) is None
    assert xy(out) == expected


@pytest.mark.parametrize("suffix, distance, appended", [
    ("2f", 4.0, [(4.0, 0.0), (4.0, 4.0)]),
    ("2f", 0.0, [(0.0, 0.0)]),
    ("2f", -1.0, [(0.0, 0.0)]),
    ("2f", math.nan, []),
    ("2i", 4, [(4, 0), (4, 4)]),
])
def test_line_interpolate_appends_to_a_multi_point(suffix, distance, appended):
    P = getattr(m, "Point" + suffix)
    out = getattr(m, "MultiPoint" + suffix)([P(9, 9)])
    line = line_string(suffix, LINE)
    m.line_interpolate(line, distance, out)
    m.line_interpolate(line, distance, out)
    assert [xy(p) for p in out] == [(9, 9)] + appended + appended


@pytest.mark.parametrize("out", [m.Point2f(7, 7), m.MultiPoint2f()])
def test_line_interpolate_along_an_empty_line_string_raises_and_changes_nothing(out):
    with pytest.raises(RuntimeError, match="Empty-Input"):
        m.line_interpolate(m.LineString2f(), 1.0, out)
    if isinstance(out, m.Point2f):
        assert xy(out) == (7.0, 7.0)
    else:
        assert len(out) == 0


def test_line_interpolate_into_a_deleted_output():
    with pytest.raises(TypeError) as err:
        m.line_interpolate(m.LineString2f(), 1.0, deleted(m.Point2f()))
    assert str(err.value) == f"invalid null reference in method 'line_interpolate', argument 3 of type '{G}Point2f &'"


@pytest.mark.parametrize("a, b, expected", [
    (line_string("2f", [(0, 0), (1, 0)]), line_string("2f", [(0, 2), (1, 2)]), 2.0),
    (line_string("2i", [(0, 0), (4, 0)]), line_string("2i", [(0, 3), (4, 3)]), 3.0),
])
def test_discrete_frechet_distance(a, b, expected):
    out = m.discrete_frechet_distance(a, b)
    assert out == expected and type(out) is float
    with pytest.raises(RuntimeError, match="Empty-Input"):
        m.discrete_frechet_distance(type(a)(), b)
