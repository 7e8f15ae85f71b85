"""The spatial predicates from Python: every overload of intersects, disjoint, within, covered_by,
equals, crosses, overlaps and touches answers the library's verdict for its pair of classes, in
the declared trial order, and calls that fit no overload fail with the full prototype list."""

import pytest

import _pyovix as c
import pyovix as m
from conftest import G

# ---------------------------------------------------------------------------------------------
# The overload lists.  A family row (first family, second families) stands for the float run
# followed by the integer run; a pair row ("=", first class, second class) names the classes.
# ---------------------------------------------------------------------------------------------
POINT_TO_CIRCLE = ("Point", "LineString", "Ring", "Polygon", "Rect", "RotateRect", "Circle")
AREAL = ("Ring", "Polygon", "Rect", "RotateRect", "Circle")
AREAL4 = ("Ring", "Polygon", "Rect", "RotateRect")
FAMILIES7 = ("Point", "LineString", "Ring", "Polygon", "Rect", "RotateRect", "Circle")


def family(first, seconds):
    return [(first + k, s + k) for k in ("2f", "2i") for s in seconds]


def run(first, k, seconds):
    return [(first + k, s + k) for s in seconds]


OVERLOADS = {
    "within": (
        family("Point", POINT_TO_CIRCLE) + family("LineString", ("LineString",) + AREAL)
        + [p for f in ("Ring", "Polygon", "Rect", "RotateRect", "Circle") for p in family(f, AREAL)]
        + [("MultiPolygon2f", "MultiPolygon2f"), ("MultiPolygon2f", "Ring2f"), ("MultiPolygon2f", "Polygon2f"),
           ("Ring2f", "MultiPolygon2f"), ("Polygon2f", "MultiPolygon2f")]),
    "covered_by": (
        family("Point", POINT_TO_CIRCLE) + family("LineString", ("LineString",) + AREAL4)
        + [p for f in AREAL4 for p in family(f, AREAL4)] + family("Circle", ("Circle",))
        + [(a, "MultiPolygon2f") for a in ("Point2f", "LineString2f", "Ring2f", "Polygon2f", "MultiPolygon2f")]),
    "disjoint": (
        [p for f in FAMILIES7 for p in family(f, FAMILIES7)]
        + [("Line2f", "Line2f")]
        + [("MultiPolygon2f", b) for b in ("Point2f", "LineString2f", "Ring2f", "Polygon2f", "MultiPolygon2f")]
        + [("Line2f", "Ellipse2f"), ("Ellipse2f", "Line2f")]),
    "crosses": (
        family("LineString", FAMILIES7) + [("LineString2f", "MultiPolygon2f"), ("MultiPolygon2f", "LineString2f")]),
    "touches": (
        run("Ring", "2f", ("Ring", "Polygon")) + run("Polygon", "2f", ("Ring", "Polygon"))
        + run("Ring", "2i", ("Ring", "Polygon")) + run("Polygon", "2i", ("Ring", "Polygon"))
        + [("MultiPolygon2f", b) for b in ("MultiPolygon2f", "Ring2f", "Polygon2f")]),
    "equals": (
        family("Point", ("Point", "Vector")) + family("LineString", ("LineString",))
        + [p for f in AREAL4 for p in family(f, AREAL4)] + family("Circle", ("Circle",))
        + family("Vector", ("Point", "Vector"))
        + [("Line2f", "Line2f"), ("MultiPolygon2f", "MultiPolygon2f"), ("MultiPolygon2f", "Polygon2f"),
           ("Polygon2f", "MultiPolygon2f")]),
    "intersects": (
        [p for f in FAMILIES7 for p in family(f, FAMILIES7)]
        + [("Line2f", "Line2f"), ("MultiPolygon2f", "MultiPolygon2f"), ("MultiPolygon2f", "Ring2f"),
           ("MultiPolygon2f", "Polygon2f"), ("Line2f", "Ellipse2f"), ("Ellipse2f", "Line2f"),
           ("MultiPolygon2i", "MultiPolygon2i")]),
    "overlaps": (
        family("Ring", ("Ring", "Polygon")) + family("Polygon", ("Ring", "Polygon")) + family("Rect", ("Rect",))
        + [("MultiPolygon2f", b) for b in ("MultiPolygon2f", "Ring2f", "Polygon2f")]),
}


def test_overload_counts():
    assert {n: len(v) for n, v in OVERLOADS.items()} == {
        "within": 81, "covered_by": 63, "disjoint": 106, "crosses": 16,
        "touches": 11, "equals": 48, "intersects": 105, "overlaps": 13}


def no_fit_text(name):
    lines = "".join(f"    {G}{name}({G}{a} const &,{G}{b} const &)\n" for a, b in OVERLOADS[name])
    return (f"Wrong number or type of arguments for overloaded function '{name}'.\n"
            f"  Possible C/C++ prototypes are:\n{lines}")


# ---------------------------------------------------------------------------------------------
# Sample values: every class built around a centre (cx, cy) with a half-extent h.  Point-like
# classes sit at the centre, line strings and lines run horizontally through it, areal classes
# are the square (or the circle of radius h) around it.
# ---------------------------------------------------------------------------------------------
def square(k, cx, cy, h):
    P = getattr(m, "Point" + k)
    return getattr(m, "Ring" + k)([P(cx - h, cy - h), P(cx + h, cy - h), P(cx + h, cy + h), P(cx - h, cy + h)])


def make(cls, cx, cy, h):
    base, k = cls[:-2], cls[-2:]
    P, S = getattr(m, "Point" + k), getattr(m, "Size" + k)
    if base in ("Point", "Vector"):
        return getattr(m, cls)(cx, cy)
    if base == "LineString":
        return getattr(m, cls)([P(cx - h, cy), P(cx + h, cy)])
    if base == "Ring":
        return square(k, cx, cy, h)
    if base == "Polygon":
        poly = getattr(m, cls)()
        poly.outer = square(k, cx, cy, h)
        return poly
    if base == "MultiPolygon":
        polys = getattr(m, cls)()
        polys.append(make("Polygon" + k, cx, cy, h))
        return polys
    if base == "Rect":
        return getattr(m, cls)(P(cx - h, cy - h), S(2 * h, 2 * h))
    if base == "RotateRect":
        return getattr(m, cls)(P(cx, cy), S(2 * h, 2 * h))
    if base == "Circle":
        return getattr(m, cls)(P(cx, cy), h)
    if base == "Line":
        return m.Line2f(0.0, 1.0, -float(cy))
    if base == "Ellipse":
        return m.Ellipse2f(P(cx, cy), float(h), h / 2.0)
    raise AssertionError(cls)


def small(cls):
    return make(cls, 5, 5, 1)


def big(cls):
    return make(cls, 5, 5, 5)


def far(cls):
    return make(cls, 105, 105, 1)


def crossing(cls):
    """A line string from outside the big values through their centre to outside."""
    P = getattr(m, "Point" + cls[-2:])
    return getattr(m, cls)([P(5, -5), P(5, 20)])


# ---------------------------------------------------------------------------------------------
# One row per overload and predicate: the arguments of each case and the expected answer.
# ---------------------------------------------------------------------------------------------
def cases(name, a, b):
    if name in ("within", "covered_by"):
        yield "inside", small(a), big(b), True
        yield "apart", far(a), big(b), False
        if a.startswith("Point") and not b.startswith(("Point", "MultiPolygon")):
            # The left end of the big line string lies on its boundary, as on every areal one.
            yield "on the boundary", make(a, 0, 5, 1), big(b), name == "covered_by"
    elif name in ("intersects", "disjoint"):
        hit = name == "intersects"
        yield "inside", small(a), big(b), hit
        yield "apart", far(a), big(b), not hit
    elif name == "crosses":
        if a.startswith("LineString"):
            yield "crossing", crossing(a), big(b), not b.startswith("Point")
            yield "apart", far(a), big(b), False
        else:
            yield "crossing", big(a), crossing(b), True
            yield "apart", far(a), crossing(b), False
    elif name == "equals":
        yield "same", small(a), small(b), True
        yield "apart", far(a), small(b), False
    elif name in ("overlaps", "touches"):
        yield "overlapping", make(a, 6, 6, 1), small(b), name == "overlaps"
        yield "side by side", make(a, 7, 5, 1), small(b), name == "touches"
        yield "apart", far(a), small(b), False


ROWS = [pytest.param(name, a, b, id=f"{name}-{a}-{b}") for name, pairs in OVERLOADS.items() for a, b in pairs]


@pytest.mark.parametrize("name, a, b", ROWS)
def test_every_overload_answers_the_library_verdict(name, a, b):
    fn = getattr(m, name)
    for label, x, y, expected in cases(name, a, b):
        answer = fn(x, y)
        assert answer is expected, (label, answer)


def test_the_first_argument_is_the_first_operand():
    assert m.within(small("Ring2f"), big("Polygon2f")) is True
    assert m.within(big("Polygon2f"), small("Ring2f")) is False
    assert m.covered_by(big("Point2i"), small("Circle2i")) is True
    assert m.within(big("Rect2i"), small("RotateRect2i")) is False


@pytest.mark.parametrize("k", ["2f", "2i"])
def test_a_big_circle_is_not_within_a_small_one(k):
    C, P = getattr(m, "Circle" + k), getattr(m, "Point" + k)
    outer = C(P(5, 5), 5)
    # (inner circle, within, covered_by)
    for inner, inside, covered in [
        (C(P(5, 5), 1), True, True),
        (C(P(8, 5), 1), True, True),
        (C(P(9, 5), 1), False, True),       # touches the boundary from inside
        (C(P(10, 5), 1), False, False),     # reaches out
        (C(P(5, 5), 5), False, True),       # the same circle
    ]:
        assert (m.within(inner, outer), m.covered_by(inner, outer)) == (inside, covered)
    assert m.within(outer, C(P(5, 5), 1)) is False
    assert m.covered_by(outer, C(P(5, 5), 1)) is False


def test_equal_values_of_equal_classes():
    assert m.equals(m.Point2f(1.0, 0.0), m.Vector2f(1.0000001192092896, 0.0)) is True
    assert m.equals(m.Vector2f(1.0, 0.0), m.Point2f(1.000000238418579, 0.0)) is False
    assert m.equals(m.Line2f(1, 1, 1), m.Line2f(2, 2, 2)) is False
    assert m.equals(m.Circle2f(m.Point2f(0, 0), 1.0), m.Circle2f(m.Point2f(0, 0), 1.000005)) is True


def test_empty_and_aliased_arguments_reach_the_library():
    assert m.within(m.Ring2f(), big("Circle2f")) is True
    assert m.within(big("Circle2f"), m.Ring2f()) is False
    r = small("Ring2i")
    assert m.equals(r, r) is True and m.intersects(r, r) is True


def test_views_and_subclass_instances_pass_as_their_class():
    class MyRing(m.Ring2i):
        pass

    sub = MyRing([m.Point2i(4, 4), m.Point2i(6, 4), m.Point2i(6, 6), m.Point2i(4, 6)])
    poly = big("Polygon2i")
    view = poly.outer
    assert m.within(sub, view) is True and m.within(view, sub) is False
    assert m.intersects(sub, poly) is True


# ---------------------------------------------------------------------------------------------
# Calls that fit no overload.
# ---------------------------------------------------------------------------------------------
def no_fit_calls(name):
    a, b = OVERLOADS[name][0]
    return [
        (), (small(a),), (None, small(b)), (small(a), None), (None, None),
        (small(a), m.Point2f(0, 0) if b.endswith("2i") else m.Point2i(0, 0)),   # float beside integer
        (small(a), [m.Point2f(0, 0)]), (3, 4),
    ]


@pytest.mark.parametrize("name", list(OVERLOADS))
def test_calls_that_fit_no_overload(name):
    fn = getattr(m, name)
    for args in no_fit_calls(name):
        with pytest.raises(TypeError) as err:
            fn(*args)
        assert str(err.value) == no_fit_text(name), args


@pytest.mark.parametrize("name", list(OVERLOADS))
def test_too_many_arguments(name):
    a, b = OVERLOADS[name][0]
    with pytest.raises(TypeError) as err:
        getattr(m, name)(small(a), small(b), small(b))
    assert str(err.value) == (f"{name} expected at most 2 arguments, got 3\nAdditional information:\n"
                              + no_fit_text(name))


@pytest.mark.parametrize("name, a, b", [
    ("intersects", "Ring2i", "Point2f"), ("intersects", "MultiPolygon2i", "Ring2i"),
    ("intersects", "Ellipse2f", "Ellipse2f"), ("intersects", "Segment2f", "Segment2f"),
    ("within", "Point2f", "MultiPolygon2f"), ("within", "MultiPolygon2f", "Rect2f"),
    ("within", "Circle2f", "Point2f"), ("within", "Ring2f", "LineString2f"),
    ("covered_by", "Circle2f", "Ring2f"), ("equals", "Polygon2i", "MultiPolygon2i"),
    ("overlaps", "Rect2f", "Ring2f"), ("overlaps", "Ring2f", "MultiPolygon2f"),
    ("touches", "Rect2f", "Rect2f"), ("crosses", "Point2f", "LineString2f"),
    ("disjoint", "MultiPolygon2i", "MultiPolygon2i"), ("disjoint", "MultiPoint2f", "Point2f"),
])
def test_pairs_without_an_overload(name, a, b):
    def value(cls):
        if cls == "Segment2f":
            return m.Segment2f(m.Point2f(0, 0), m.Point2f(1, 1))
        if cls == "MultiPoint2f":
            return m.MultiPoint2f([m.Point2f(0, 0)])
        return small(cls)

    with pytest.raises(TypeError) as err:
        getattr(m, name)(value(a), value(b))
    assert str(err.value) == no_fit_text(name)


def deleted(cls):
    value = small(cls)
    getattr(c, "delete_" + cls)(value)
    return value


@pytest.mark.parametrize("name, a, b", [
    ("intersects", "Ring2i", "Ring2i"), ("within", "Circle2i", "Circle2i"),
    ("equals", "Point2f", "Vector2f"), ("overlaps", "MultiPolygon2f", "Polygon2f"),
    ("touches", "Ring2f", "Ring2f"), ("covered_by", "Point2f", "Point2f"),
    ("crosses", "MultiPolygon2f", "LineString2f"), ("disjoint", "Ellipse2f", "Line2f"),
])
def test_a_proxy_without_a_value_is_a_null_reference(name, a, b):
    fn = getattr(m, name)
    for args, position, cls in [((deleted(a), small(b)), 1, a), ((small(a), deleted(b)), 2, b),
                                ((deleted(a), deleted(b)), 1, a)]:
        with pytest.raises(TypeError) as err:
            fn(*args)
        assert str(err.value) == (f"invalid null reference in method '{name}', argument {position} "
                                  f"of type '{G}{cls} const &'")


@pytest.mark.parametrize("name", list(OVERLOADS))
def test_predicates_take_two_positional_arguments_and_have_no_help_text(name):
    fn = getattr(c, name)
    assert getattr(m, name) is fn and fn.__doc__ is None
    a, b = OVERLOADS[name][0]
    with pytest.raises(TypeError, match="no keyword arguments"):
        fn(small(a), b=small(b))


def test_an_object_of_several_classes_takes_the_first_fitting_overload():
    # The proxy chain holds a big polygon, then a small ring: (Ring2f, Circle2f) comes before
    # (Polygon2f, Circle2f) in the trial order, so the ring answers.
    circle = make("Circle2f", 5, 5, 2)
    both = big("Polygon2f")
    assert m.within(both, circle) is False
    both.this.append(small("Ring2f").this)
    assert m.within(both, circle) is True


# ---- integer rotated rectangles whose corners leave the 32-bit range ------------------------

WHOLE = (m.Point2i(0, 0), m.Size2i(2 ** 32 - 1, 2 ** 32 - 1))   # corners at +-2**31
BAND = (m.Point2i(0, 0), m.Size2i(2 ** 32 - 1, 10))             # y from -5 to 5


@pytest.mark.parametrize("call,expected", [
    (lambda w, b: m.intersects(w, m.Point2i(2 ** 31 - 1, -2 ** 31 + 1)), True),
    (lambda w, b: m.disjoint(b, m.Point2i(0, 6)), True),
    (lambda w, b: m.intersects(w, b), True),
    (lambda w, b: m.distance(m.Point2i(7, 105), b), 100.0),
    (lambda w, b: m.equals(w, w), True),
    (lambda w, b: m.crosses(m.LineString2i([m.Point2i(0, -100), m.Point2i(0, 100)]), b), True),
    (lambda w, b: m.within(m.Point2i(2 ** 31 - 1, -2 ** 31 + 1), w), True),
    (lambda w, b: m.covered_by(m.Point2i(0, 5), b), True),
    (lambda w, b: m.within(m.Rect2i(m.Point2i(-2, -2), m.Size2i(4, 4)), b), True),
], ids=["intersects", "disjoint", "both", "distance", "equals", "crosses", "within", "covered_by", "box"])
def test_rotated_rectangles_beyond_the_integer_range_are_judged(call, expected):
    assert call(m.RotateRect2i(*WHOLE), m.RotateRect2i(*BAND)) == expected


def test_rotated_rectangles_beyond_the_integer_range_refuse_only_what_cannot_be_held():
    band = m.RotateRect2i(*BAND)
    with pytest.raises(OverflowError, match="^bad numeric conversion: positive overflow: a coordinate does not fit "
                                            "the 32-bit integer range$"):
        band.to_ring()
    out = m.MultiPolygon2i()
    m.intersection(band, m.Ring2i([m.Point2i(*p) for p in ((0, 0), (10, 0), (10, 10), (0, 10))]), out)
    assert m.area(out) == 50.0
