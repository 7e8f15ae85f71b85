"""Python classes of the shapes: ellipses, arcs, lines, segments, rays, circles, axis-aligned
rectangles, and the rotated-rectangle constructor forms."""

import gc
import itertools
import math
import re

import numpy as np
import pytest

import _pyovix as c
import pyovix as m
from conftest import G, f32, overload_text, overloads, wh, xy

INT_MIN = -2**31
PI = float(np.float32(math.pi))


def ends(s):
    return (xy(c.Point2fPair_first_get(s)), xy(c.Point2fPair_second_get(s)))


def iends(s):
    return (xy(c.Point2iPair_first_get(s)), xy(c.Point2iPair_second_get(s)))


def abc(line):
    return (line.a, line.b, line.c)


def protos(cls, *params):
    q = G + cls + "::"
    return [q + cls + "(" + p.replace("@", q) + ")" for p in params]


P2f, P2i, V2f, V2i, S2f, S2i, R = m.Point2f, m.Point2i, m.Vector2f, m.Vector2i, m.Size2f, m.Size2i, m.Radian

ELLIPSE = protos("Ellipse2f", "", "@Point,float,float," + G + "Radian", "@Point,float,float",
                 "@Point,@Axis," + G + "Radian", "@Point,@Axis",
                 "@Point const &,@Point const &,@Point const &", "float,float,float,@Point",
                 "float,float,float", "float,float")
ARC = protos("Arc2f", "", "@Point,float," + G + "Radian," + G + "Radian")
LINE = protos("Line2f", "@Elem,@Elem,@Elem", "@Point const &,@Point const &", "@Point const &,@Vector const &",
              "@Segment const &", G + "Segment2i const &")
SEG2F = protos("Segment2f", "", G + "Segment2i const &", "@Point const &,@Point const &",
               "@Point const &,@Vector const &,float const &")
SEG2I = protos("Segment2i", "", "@Point const &,@Point const &", "@Point const &,@Vector const &,float const &")
RAY2F = protos("Ray2f", "@Point,@Vector const &", "@Point const &,@Point const &")
RAY2I = protos("Ray2i", "@Point,@Vector const &", "@Point const &,@Point const &")
CIRCLE2F = protos("Circle2f", "", "@Point,float")
CIRCLE2I = protos("Circle2i", "", "@Point,float")
RECT2F = protos("Rect2f", "", G + "Rect2i const &", "@Point,@Size", "@Point,@Elem const &,@Elem const &",
                "@Point const &,@Point const &")
RR2F = protos("RotateRect2f", "", G + "RotateRect2i const &", "@Point,@Size," + G + "Radian", "@Point,@Size",
              "@Point,@Elem,@Elem," + G + "Radian", "@Point,@Elem,@Elem")
RR2I = protos("RotateRect2i", "", G + "RotateRect2f const &", "@Point,@Size," + G + "Radian", "@Point,@Size",
              "@Point,@Elem,@Elem," + G + "Radian", "@Point,@Elem,@Elem")
RECT2I = protos("Rect2i", "", G + "Rect2f const &", "@Point,@Size", "@Point,@Elem const &,@Elem const &",
                "@Point const &,@Point const &")


def ellipse_fields(e):
    return (xy(e.center), wh(e.axis), e.radian.radian)


def arc_fields(a):
    return (xy(a.center), a.radius, a.start_angle.radian, a.end_angle.radian)


def rect_fields(r):
    return (xy(r.min_corner), wh(r.size))


def rr_fields(r):
    return (xy(r.center), wh(r.size), r.radian.radian)


# --------------------------------------------------------------------------------------------
# Constructors: the overload taken and what it builds
# --------------------------------------------------------------------------------------------

CONSTRUCTED = [
    # ellipse: every form, in trial order
    (m.Ellipse2f, (), ellipse_fields, ((0.0, 0.0), (0.0, 0.0), 0.0)),
    (m.Ellipse2f, (lambda: P2f(1, 2), lambda: S2f(5, 3)), ellipse_fields, ((1.0, 2.0), (5.0, 3.0), 0.0)),
    (m.Ellipse2f, (2.0, 1.0), ellipse_fields, ((0.0, 0.0), (2.0, 1.0), 0.0)),
    (m.Ellipse2f, (-2.0, 1), ellipse_fields, ((0.0, 0.0), (-2.0, 1.0), 0.0)),
    (m.Ellipse2f, (lambda: P2f(1, 2), lambda: S2f(5, 3), lambda: R(0.5)), ellipse_fields,
     ((1.0, 2.0), (5.0, 3.0), 0.5)),
    (m.Ellipse2f, (lambda: P2f(1, 2), 5, 3), ellipse_fields, ((1.0, 2.0), (5.0, 3.0), 0.0)),
    (m.Ellipse2f, (2.0, 1.0, 4.0), ellipse_fields, ((0.0, 0.0), (4.0, 2.0), 0.0)),
    (m.Ellipse2f, (lambda: P2f(1, 2), 5, 3, lambda: R(0.5)), ellipse_fields, ((1.0, 2.0), (5.0, 3.0), 0.5)),
    (m.Ellipse2f, (2.0, 1.0, 4.0, lambda: P2f(1, 2)), ellipse_fields, ((1.0, 2.0), (4.0, 2.0), 0.0)),
    (m.Ellipse2f, (lambda: P2f(-4, 0), lambda: P2f(4, 0), lambda: P2f(5, 0)), ellipse_fields,
     ((0.0, 0.0), (5.0, 3.0), 0.0)),
    # arc
    (m.Arc2f, (), arc_fields, ((0.0, 0.0), 0.0, 0.0, 0.0)),
    (m.Arc2f, (lambda: P2f(1, 2), 3, lambda: R(0.5), lambda: R(-1)), arc_fields, ((1.0, 2.0), 3.0, 0.5, -1.0)),
    # line: the two-point rule and the other forms
    (m.Line2f, (1, 2, -4), abc, (1.0, 2.0, -4.0)),
    (m.Line2f, (lambda: P2f(0, 0), lambda: P2f(1, 1)), abc, (-1.0, 1.0, 0.0)),
    (m.Line2f, (lambda: P2f(2, 0), lambda: P2f(2, 5)), abc, (-1.0, 0.0, 2.0)),
    (m.Line2f, (lambda: P2f(2, 5), lambda: P2f(2, 0)), abc, (1.0, 0.0, -2.0)),
    (m.Line2f, (lambda: P2f(0, 3), lambda: P2f(4, 3)), abc, (0.0, 1.0, -3.0)),
    (m.Line2f, (lambda: P2f(4, 3), lambda: P2f(0, 3)), abc, (0.0, -1.0, 3.0)),
    (m.Line2f, (lambda: P2f(1, 1), lambda: P2f(1, 1)), abc, (-1.0, 0.0, 1.0)),
    (m.Line2f, (lambda: P2f(0, 0), lambda: P2f(0.000005, 1)), abc, (-1.0, 0.0, 0.0)),
    (m.Line2f, (lambda: P2f(1, 1), lambda: V2f(2, 0)), abc, (0.0, 1.0, -1.0)),
    (m.Line2f, (lambda: m.Segment2f(P2f(0, 0), P2f(1, 1)),), abc, (-1.0, 1.0, 0.0)),
    (m.Line2f, (lambda: m.Segment2i(P2i(2, 0), P2i(2, 5)),), abc, (-1.0, 0.0, 2.0)),
    # segments
    (m.Segment2f, (), ends, ((0.0, 0.0), (0.0, 0.0))),
    (m.Segment2f, (lambda: m.Segment2i(P2i(1, 2), P2i(3, 4)),), ends, ((1.0, 2.0), (3.0, 4.0))),
    (m.Segment2f, (lambda: P2f(1, 2), lambda: P2f(3, 4)), ends, ((1.0, 2.0), (3.0, 4.0))),
    (m.Segment2f, (lambda: P2f(0, 0), lambda: V2f(3, 4), 10), ends, ((0.0, 0.0), (6.0, 8.0))),
    (m.Segment2f, (lambda: P2f(0, 0), lambda: V2f(3, 4), -5.0), ends, ((0.0, 0.0), (-3.0, -4.0))),
    (m.Segment2i, (), iends, ((0, 0), (0, 0))),
    (m.Segment2i, (lambda: P2i(1, 2), lambda: P2i(3, 4)), iends, ((1, 2), (3, 4))),
    (m.Segment2i, (lambda: P2i(0, 0), lambda: V2i(3, 4), 7), iends, ((0, 0), (4, 6))),
    (m.Segment2i, (lambda: P2i(0, 0), lambda: V2i(-1, 0), 2.5), iends, ((0, 0), (-2, 0))),
    # rays
    (m.Ray2f, (lambda: P2f(1, 1), lambda: V2f(2, 0)), lambda r: (xy(r.start), xy(r.direction)),
     ((1.0, 1.0), (2.0, 0.0))),
    (m.Ray2f, (lambda: P2f(1, 1), lambda: P2f(4, 5)), lambda r: (xy(r.start), xy(r.direction)),
     ((1.0, 1.0), (3.0, 4.0))),
    (m.Ray2i, (lambda: P2i(1, 1), lambda: V2i(2, 0)), lambda r: (xy(r.start), xy(r.direction)), ((1, 1), (2, 0))),
    (m.Ray2i, (lambda: P2i(1, 1), lambda: P2i(4, 5)), lambda r: (xy(r.start), xy(r.direction)), ((1, 1), (3, 4))),
    # circles
    (m.Circle2f, (), lambda k: (xy(k.center), k.radius), ((0.0, 0.0), 0.0)),
    (m.Circle2f, (lambda: P2f(1, 2), 3), lambda k: (xy(k.center), k.radius), ((1.0, 2.0), 3.0)),
    (m.Circle2i, (), lambda k: (xy(k.center), k.radius), ((0, 0), 0.0)),
    (m.Circle2i, (lambda: P2i(1, 2), 0.1), lambda k: (xy(k.center), k.radius), ((1, 2), f32(0.1))),
    # rectangles
    (m.Rect2f, (), rect_fields, ((0.0, 0.0), (0.0, 0.0))),
    (m.Rect2f, (lambda: m.Rect2i(P2i(-3, 4), S2i(5, 6)),), rect_fields, ((-3.0, 4.0), (5.0, 6.0))),
    (m.Rect2f, (lambda: P2f(1, 1), lambda: S2f(2, 3)), rect_fields, ((1.0, 1.0), (2.0, 3.0))),
    (m.Rect2f, (lambda: P2f(3, 4), lambda: P2f(1, 1)), rect_fields, ((1.0, 1.0), (2.0, 3.0))),
    (m.Rect2f, (lambda: P2f(0, 0), -2, 3), rect_fields, ((0.0, 0.0), (-2.0, 3.0))),
    (m.Rect2i, (), rect_fields, ((0, 0), (0, 0))),
    (m.Rect2i, (lambda: m.Rect2f(P2f(0.5, -0.5), S2f(1, 1)),), rect_fields, ((1, 0), (1, 1))),
    (m.Rect2i, (lambda: m.Rect2f(P2f(2, 2), S2f(-1.5, -1.5)),), rect_fields, ((1, 1), (1, 1))),
    (m.Rect2i, (lambda: P2i(1, 1), lambda: S2i(2, 3)), rect_fields, ((1, 1), (2, 3))),
    (m.Rect2i, (lambda: P2i(3, -4), lambda: P2i(1, 1)), rect_fields, ((1, -4), (2, 5))),
    (m.Rect2i, (lambda: P2i(0, 0), -5, 3), rect_fields, ((0, 0), (4294967291, 3))),
    # rotated rectangles: the centre and corner forms
    (m.RotateRect2f, (), rr_fields, ((0.0, 0.0), (0.0, 0.0), 0.0)),
    (m.RotateRect2f, (lambda: P2f(1, 2), lambda: S2f(3, 4), lambda: R(0.5)), rr_fields,
     ((1.0, 2.0), (3.0, 4.0), 0.5)),
    (m.RotateRect2f, (lambda: P2f(1, 2), lambda: S2f(3, 4)), rr_fields, ((1.0, 2.0), (3.0, 4.0), 0.0)),
    (m.RotateRect2f, (lambda: P2f(0, 0), 4, 2), rr_fields, ((2.0, 1.0), (4.0, 2.0), 0.0)),
    (m.RotateRect2f, (lambda: P2f(-5, -5), 3, 3.0), rr_fields, ((-3.5, -3.5), (3.0, 3.0), 0.0)),
    (m.RotateRect2i, (), rr_fields, ((0, 0), (0, 0), 0.0)),
    (m.RotateRect2i, (lambda: P2i(0, 0), lambda: S2i(3, 3)), rr_fields, ((0, 0), (3, 3), 0.0)),
    (m.RotateRect2i, (lambda: P2i(1, 2), lambda: S2i(3, 4), lambda: R(0.5)), rr_fields, ((1, 2), (3, 4), 0.5)),
    (m.RotateRect2i, (lambda: P2i(0, 0), 3, 3), rr_fields, ((1, 1), (3, 3), 0.0)),
    (m.RotateRect2i, (lambda: P2i(-5, -5), 3, 3), rr_fields, ((-3, -3), (3, 3), 0.0)),
]


@pytest.mark.parametrize("cls,args,read,expected", CONSTRUCTED)
def test_constructor_picks_the_form(cls, args, read, expected):
    obj = cls(*[a() if callable(a) else a for a in args])
    assert obj.thisown
    assert read(obj) == expected


@pytest.mark.parametrize("cls,args,read,expected", [
    (m.Ellipse2f, (lambda: P2f(-1, 0), lambda: P2f(1, 0), lambda: P2f(0, 1)), ellipse_fields,
     ((0.0, 0.0), (math.sqrt(2), 1.0), 0.0)),
    (m.RotateRect2f, (lambda: P2f(0, 0), 4, 2, lambda: R.FromDegree(90)), rr_fields,
     ((-1.0, 2.0), (4.0, 2.0), PI / 2)),
    (m.RotateRect2f, (lambda: P2f(10, 20), 4, 2, lambda: R.FromDegree(30)), rr_fields,
     ((11.232051, 21.866026), (4.0, 2.0), PI / 6)),
])
def test_constructor_results_within_single_precision(cls, args, read, expected):
    got = read(cls(*[a() if callable(a) else a for a in args]))

    def flat(v):
        return [x for t in v for x in (flat(t) if isinstance(t, tuple) else [t])]
    assert flat(got) == pytest.approx(flat(expected), abs=1e-6)


@pytest.mark.parametrize("make,read", [
    (lambda p, s, a: m.Ellipse2f(p, s, a), ellipse_fields),
    (lambda p, s, a: m.RotateRect2f(p, s, a), rr_fields),
    (lambda p, s, a: m.Rect2f(p, s), rect_fields),
    (lambda p, s, a: m.Arc2f(p, 1, a, a), arc_fields),
    (lambda p, s, a: m.Circle2f(p, 1), lambda k: xy(k.center)),
])
def test_constructed_objects_share_nothing_with_their_arguments(make, read):
    p, s, a = P2f(1, 2), S2f(3, 4), R(0.5)
    obj = make(p, s, a)
    before = read(obj)
    p.x, s.w, a.radian = 100, 100, 100
    assert read(obj) == before


REFUSED = [
    # one item fits no ellipse; only exact classes are points, sizes, angles
    (m.Ellipse2f, (lambda: P2f(),), ELLIPSE),
    (m.Ellipse2f, (lambda: P2i(), lambda: S2f(1, 1)), ELLIPSE),
    (m.Ellipse2f, (lambda: P2f(), lambda: S2i(1, 1)), ELLIPSE),
    (m.Ellipse2f, (lambda: P2f(), 1e39, 1), ELLIPSE),
    (m.Ellipse2f, (lambda: P2f(), 2, 1, 0.5), ELLIPSE),
    (m.Ellipse2f, (None, 1.0), ELLIPSE),
    (m.Arc2f, (lambda: P2f(), 1, lambda: R()), ARC),
    (m.Arc2f, (lambda: P2i(), 1, lambda: R(), lambda: R()), ARC),
    (m.Arc2f, (lambda: P2f(), 1e39, lambda: R(), lambda: R()), ARC),
    (m.Line2f, (), LINE),
    (m.Line2f, (lambda: P2f(),), LINE),
    (m.Line2f, (lambda: P2i(), lambda: P2f()), LINE),
    (m.Line2f, (lambda: V2f(), lambda: P2f()), LINE),
    (m.Line2f, (1, 2, 1e39), LINE),
    (m.Segment2f, (lambda: m.Segment2f(),), SEG2F),
    (m.Segment2f, (lambda: P2f(), lambda: V2f()), SEG2F),
    (m.Segment2f, (lambda: P2f(), lambda: V2f(), "1"), SEG2F),
    (m.Segment2f, (lambda: P2f(), lambda: V2f(), 1e39), SEG2F),
    (m.Segment2f, (None, lambda: P2f()), SEG2F),
    (m.Segment2i, (lambda: m.Segment2i(),), SEG2I),
    (m.Segment2i, (lambda: m.Segment2f(),), SEG2I),
    (m.Ray2f, (), RAY2F),
    (m.Ray2f, (lambda: P2f(),), RAY2F),
    (m.Ray2f, (lambda: P2f(), None), RAY2F),
    (m.Ray2f, (lambda: V2f(), lambda: P2f()), RAY2F),
    (m.Ray2f, (lambda: P2f(), lambda: P2i()), RAY2F),
    (m.Ray2i, (lambda: P2f(), lambda: V2f()), RAY2I),
    (m.Circle2f, (lambda: P2f(),), CIRCLE2F),
    (m.Circle2f, (None, 1.0), CIRCLE2F),
    (m.Circle2f, (lambda: P2i(), 1.0), CIRCLE2F),
    (m.Circle2f, (lambda: P2f(), "1"), CIRCLE2F),
    (m.Circle2f, (lambda: P2f(), 1e39), CIRCLE2F),
    (m.Circle2i, (lambda: P2f(), 1.0), CIRCLE2I),
    (m.Rect2f, (lambda: m.Rect2f(),), RECT2F),
    (m.Rect2f, (lambda: P2f(), lambda: P2i()), RECT2F),
    (m.Rect2f, (lambda: V2f(), lambda: S2f()), RECT2F),
    (m.Rect2f, (lambda: P2f(), 1e39, 1), RECT2F),
    (m.Rect2i, (lambda: P2i(), 1.5, 2), RECT2I),
    (m.Rect2i, (lambda: P2i(), 2**31, 2), RECT2I),
    (m.RotateRect2i, (lambda: P2i(), 3.0, 3), RR2I),
    (m.RotateRect2i, (lambda: P2f(), lambda: S2i()), RR2I),
    (m.RotateRect2f, (lambda: P2f(), 1.0, 1.0, 0.5), RR2F),
    (m.RotateRect2f, (lambda: P2f(), lambda: S2f(), 0.5), RR2F),
    (m.RotateRect2f, (lambda: V2f(), lambda: S2f()), RR2F),
    (m.RotateRect2f, (lambda: P2f(), None), RR2F),
]


@pytest.mark.parametrize("cls,args,prototypes", REFUSED)
def test_constructor_without_a_fitting_form(cls, args, prototypes):
    name = "new_" + cls.__name__
    with pytest.raises(TypeError) as err:
        cls(*[a() if callable(a) else a for a in args])
    assert str(err.value) == overload_text(name, prototypes)


@pytest.mark.parametrize("cls,count,limit,prototypes", [
    (m.Ellipse2f, 5, 4, ELLIPSE), (m.Arc2f, 5, 4, ARC), (m.Line2f, 4, 3, LINE), (m.Segment2f, 5, 3, SEG2F),
    (m.Segment2i, 4, 3, SEG2I), (m.Ray2f, 3, 2, RAY2F), (m.Ray2i, 3, 2, RAY2I), (m.Circle2f, 3, 2, CIRCLE2F),
    (m.Circle2i, 3, 2, CIRCLE2I), (m.Rect2f, 4, 3, RECT2F), (m.Rect2i, 4, 3, RECT2I),
])
def test_too_many_constructor_arguments(cls, count, limit, prototypes):
    name = "new_" + cls.__name__
    with pytest.raises(TypeError) as err:
        cls(*([1.0] * count))
    assert str(err.value) == ("%s expected at most %d arguments, got %d\nAdditional information:\n"
                              % (name, limit, count)) + overload_text(name, prototypes)


# --------------------------------------------------------------------------------------------
# Failures the library reports, in their sound form
# --------------------------------------------------------------------------------------------

@pytest.mark.parametrize("args", [
    (lambda: P2f(), 0.0, 1.0), (lambda: P2f(), 1.0, -1.0), (lambda: P2f(), 1, 0, lambda: R(1)),
    (lambda: P2f(), lambda: S2f(3, 0)), (lambda: P2f(), lambda: S2f(-3, 1), lambda: R(1)),
])
def test_ellipse_semi_axes_must_be_positive(args):
    with pytest.raises(ValueError) as err:
        m.Ellipse2f(*[a() if callable(a) else a for a in args])
    assert str(err.value) == "Error: major_semi_axis and minor_semi_axis must be positive value."


@pytest.mark.parametrize("make", [
    lambda: m.Segment2i(P2i(0, 0), V2i(0, 0), 1.0),
    lambda: m.Segment2i(P2i(0, 0), V2i(1, 0), 3e9),
    lambda: m.Segment2i(P2i(0, 0), V2i(1, 0), float("nan")),
    lambda: m.Rect2i(m.Rect2f(P2f(0, 0), S2f(3e9, 1))),
    lambda: m.Rect2i(m.Rect2f(P2f(float("nan"), 0), S2f(1, 1))),
    lambda: m.RotateRect2i(m.RotateRect2f(P2f(-1e10, 0), S2f(1, 1))),
    lambda: m.RotateRect2i(P2i(2**31 - 1, 0), 2**31 - 1, 3),
])
def test_float_to_int_out_of_range_raises(make):
    with pytest.raises(OverflowError):
        make()


def test_nan_semi_axes_and_negative_d_are_accepted():
    e = m.Ellipse2f(2.0, 1.0, -1.0)
    assert math.isnan(e.axis.w) and math.isnan(e.axis.h)
    s = m.Segment2f(P2f(0, 0), V2f(0, 0), 1)
    assert all(math.isnan(v) for v in ends(s)[1])


# --------------------------------------------------------------------------------------------
# Members
# --------------------------------------------------------------------------------------------

def ell(cx=0, cy=0, w=2, h=1, r=0.0):
    e = m.Ellipse2f()
    e.center, e.axis, e.radian = P2f(cx, cy), S2f(w, h), R(r)
    return e


def arc(r=2, start=0.0, end=0.0):
    return m.Arc2f(P2f(0, 0), r, R(start), R(end))


def rect(x, y, w, h):
    return m.Rect2f(P2f(x, y), S2f(w, h))


def recti(x, y, w, h):
    return m.Rect2i(P2i(x, y), S2i(w, h))


MEMBERS = [
    # (object, member call, reader, expected)
    (lambda: m.Ellipse2f(), "type", None, 32),
    (lambda: m.Ellipse2f(), "area", None, 0.0),
    (lambda: m.Ellipse2f(2.0, 1.0), "area", None, 6.2831854820251465),
    (lambda: ell(1, 1, 5, 3), "focus", ends, ((-3.0, 1.0), (5.0, 1.0))),
    (lambda: ell(1, 1, 5, 3), "ecc", None, f32(0.8)),
    (lambda: ell(w=2, h=2), "ecc", None, 0.0),
    (lambda: ell(w=0, h=1), "ecc", None, math.inf),
    (lambda: m.Arc2f(), "type", None, 22),
    (lambda: m.Arc2f(), "angle", lambda r: r.radian, 0.0),
    (lambda: m.Arc2f(), "length", None, 0.0),
    (lambda: arc(2, 0, 1.5707964), "angle", lambda r: r.radian, f32(1.5707964)),
    (lambda: arc(2, 0, 1.5707964), "length", None, f32(3.1415927)),
    (lambda: arc(2, 1.5707964, 0), "angle", lambda r: r.radian, f32(4.712389)),
    (lambda: arc(2, 0, 6.2831855), "angle", lambda r: r.radian, 0.0),
    (lambda: arc(2, 0, 6.2831855), "length", None, 0.0),
    (lambda: m.Line2f(1, 2, -4), "type", None, 10),
    (lambda: m.Line2f(1, 2, -4), "passing_point", xy, (0.0, 2.0)),
    (lambda: m.Line2f(1, 0, -3), "passing_point", xy, (3.0, 0.0)),
    (lambda: m.Line2f(P2f(0, 0), P2f(1, 1)), "azimuth", lambda r: r.radian, f32(0.7853982)),
    (lambda: m.Line2f(0, 1, 0), "azimuth", lambda r: r.radian, 0.0),
    (lambda: m.Line2f(1, 0, 0), "azimuth", lambda r: r.radian, f32(-1.5707964)),
    (lambda: m.Line2f(0, -1, 0), "azimuth", lambda r: r.radian, PI),
    (lambda: m.Segment2f(), "type", None, 8),
    (lambda: m.Segment2i(), "type", None, 9),
    (lambda: m.Segment2f(), "length", None, 0.0),
    (lambda: m.Segment2f(), "is_point", None, True),
    (lambda: m.Segment2f(P2f(0, 0), P2f(3, 4)), "length", None, 5.0),
    (lambda: m.Segment2i(P2i(INT_MIN, 0), P2i(2**31 - 1, 0)), "length", None, 4294967296.0),
    (lambda: m.Segment2f(P2f(1, 1), P2f(1.000009, 1)), "is_point", None, True),
    (lambda: m.Segment2f(P2f(1, 1), P2f(1.00002, 1)), "is_point", None, False),
    (lambda: m.Segment2i(P2i(1, 1), P2i(1, 2)), "is_point", None, False),
    (lambda: m.Segment2f(P2f(0, 0), P2f(1, 0)), "azimuth", lambda r: r.radian, 0.0),
    (lambda: m.Segment2f(P2f(0, 0), P2f(0, 1)), "azimuth", lambda r: r.radian, f32(1.5707964)),
    (lambda: m.Segment2f(P2f(0, 0), P2f(-1, -1)), "azimuth", lambda r: r.radian, f32(-2.3561945)),
    (lambda: m.Segment2f(P2f(2, 3), P2f(2, 3)), "azimuth", lambda r: r.radian, f32(1.5707964)),
    (lambda: m.Segment2i(P2i(0, 0), P2i(-1, -1)), "azimuth", lambda r: r.radian, f32(-2.3561945)),
    (lambda: m.Segment2f(P2f(0, 0), P2f(1, 1)), "in_line", abc, (-1.0, 1.0, 0.0)),
    (lambda: m.Segment2f(P2f(2, 3), P2f(2, 3)), "in_line", abc, (-1.0, 0.0, 2.0)),
    (lambda: m.Segment2i(P2i(2, 0), P2i(2, 5)), "in_line", abc, (-1.0, 0.0, 2.0)),
    (lambda: m.Ray2f(P2f(0, 0), V2f(1, 0)), "type", None, 12),
    (lambda: m.Ray2i(P2i(0, 0), V2i(1, 0)), "type", None, 13),
    (lambda: m.Ray2f(P2f(0, 0), V2f(-1, 0)), "azimuth", lambda r: r.radian, PI),
    (lambda: m.Ray2f(P2f(0, 0), V2f(0, -1)), "azimuth", lambda r: r.radian, f32(-1.5707964)),
    (lambda: m.Ray2f(P2f(0, 0), V2f(-1, -1)), "azimuth", lambda r: r.radian, f32(-2.3561945)),
    (lambda: m.Ray2f(P2f(0, 0), V2f(0, 0)), "azimuth", lambda r: r.radian, f32(1.5707964)),
    (lambda: m.Ray2i(P2i(0, 0), V2i(0, 1)), "azimuth", lambda r: r.radian, f32(1.5707964)),
    (lambda: m.Ray2f(P2f(0, 0), V2f(1, 1)), "in_line", abc, (-1.0, 1.0, 0.0)),
    (lambda: m.Ray2f(P2f(2, 3), V2f(0, 0)), "in_line", abc, (-1.0, 0.0, 2.0)),
    (lambda: m.Ray2i(P2i(0, 0), V2i(1, 1)), "in_line", abc, (-1.0, 1.0, 0.0)),
    (lambda: m.Circle2f(), "type", None, 24),
    (lambda: m.Circle2i(), "type", None, 25),
    (lambda: m.Circle2f(), "area", None, 0.0),
    (lambda: m.Circle2f(P2f(), 1), "area", None, 3.1415927410125732),
    (lambda: m.Circle2f(P2f(), 1), "perimeter", None, 6.2831854820251465),
    (lambda: m.Circle2i(P2i(), 2), "area", None, 12.566370964050293),
    (lambda: m.Circle2i(P2i(), 2), "perimeter", None, 12.566370964050293),
    (lambda: m.Circle2f(P2f(), -1), "area", None, 3.1415927410125732),
    (lambda: m.Circle2f(P2f(), -1), "perimeter", None, -6.2831854820251465),
    (lambda: m.Rect2f(), "type", None, 16),
    (lambda: m.Rect2i(), "type", None, 17),
    (lambda: m.Rect2f(), "to_ring", lambda r: [xy(p) for p in r], [(0.0, 0.0)] * 4),
    (lambda: rect(0, 0, -2, 3), "area", None, -6.0),
    (lambda: rect(0, 0, -2, 3), "perimeter", None, 2.0),
    (lambda: rect(0, 0, -2, 3), "long_side", None, 3.0),
    (lambda: rect(0, 0, -2, 3), "short_side", None, -2.0),
    (lambda: rect(0, 0, 2, 2), "long_side", None, 2.0),
    (lambda: rect(0, 0, 2, 2), "short_side", None, 2.0),
    (lambda: rect(0, 0, -2, 3), "xmin_ymin", xy, (0.0, 0.0)),
    (lambda: rect(0, 0, -2, 3), "xmax_ymin", xy, (-2.0, 0.0)),
    (lambda: rect(0, 0, -2, 3), "xmax_ymax", xy, (-2.0, 3.0)),
    (lambda: rect(0, 0, -2, 3), "xmin_ymax", xy, (0.0, 3.0)),
    (lambda: rect(0, 0, -2, 3), "to_ring", lambda r: [xy(p) for p in r],
     [(0.0, 0.0), (-2.0, 0.0), (-2.0, 3.0), (0.0, 3.0)]),
    (lambda: recti(1, 2, 3, 4), "to_ring", lambda r: [xy(p) for p in r], [(1, 2), (4, 2), (4, 6), (1, 6)]),
    (lambda: recti(1, 2, 3, 4), "xmax_ymax", xy, (4, 6)),
    (lambda: recti(2**31 - 1, 0, 1, 0), "xmax_ymin", xy, (INT_MIN, 0)),
    (lambda: recti(0, 0, 3000000000, 1), "long_side", None, -1294967296),
    (lambda: recti(0, 0, 3000000000, 1), "short_side", None, 1),
    (lambda: recti(0, 0, 70000, 70000), "area", None, 605032704),
    (lambda: recti(0, 0, 3, 4), "perimeter", None, 14),
    (lambda: m.Rect2i(P2i(0, 0), -5, 3), "long_side", None, -5),
]


@pytest.mark.parametrize("make,member,read,expected", MEMBERS)
def test_member(make, member, read, expected):
    obj = make()
    result = getattr(obj, member)()
    if read is not None:
        assert result.thisown
        result = read(result)
    assert result == expected and type(result) is type(expected)


def test_ellipse_bounding_box():
    box = ell(0, 0, 2, 1, 1.5707964).bounding_box()
    assert box.thisown
    assert [*xy(box.min_corner), *wh(box.size)] == pytest.approx([-1, -2, 2, 4], abs=1e-6)


def test_empty_ellipse_has_no_eccentricity():
    assert math.isnan(m.Ellipse2f().ecc())


@pytest.mark.parametrize("line,func,value,expected", [
    ((1, 2, -4), "intersection_by_x", 2, (2.0, 1.0)),
    ((1, 2, -4), "intersection_by_x", 4, (4.0, 0.0)),
    ((1, 0, -3), "intersection_by_x", 3, (3.0, 0.0)),
    ((1, 0, -3), "intersection_by_x", 1, (float(INT_MIN), float(INT_MIN))),
    ((1, 0, -3), "intersection_by_x", -3, (float(INT_MIN), float(INT_MIN))),
    ((0, 1, -5), "intersection_by_y", 5, (0.0, 5.0)),
    ((0, 1, -5), "intersection_by_y", 4, (float(INT_MIN), float(INT_MIN))),
    ((0, 1, -5), "intersection_by_y", -5, (float(INT_MIN), float(INT_MIN))),
    ((2, 1, -4), "intersection_by_y", 0, (2.0, 0.0)),
])
def test_line_crossings(line, func, value, expected):
    point = getattr(m.Line2f(*line), func)(value)
    assert point.thisown and xy(point) == expected
    assert all(math.copysign(1.0, v) == 1.0 for v in xy(point) if v == 0)


def test_in_place_members_answer_a_view_of_themselves():
    e = ell(w=1, h=2)
    view = c.Ellipse2f_correct(e)
    assert not view.thisown and int(view.this) == int(e.this)
    assert wh(e.axis) == (2.0, 1.0) and e.radian.radian == f32(1.5707964)
    e.correct()
    assert wh(e.axis) == (2.0, 1.0) and e.radian.radian == f32(1.5707964)
    square = ell(w=2, h=2, r=0.25)
    square.correct()
    assert (wh(square.axis), square.radian.radian) == ((2.0, 2.0), 0.25)

    a = arc(1, -1.5707964, 7.0)
    view = c.Arc2f_norm(a)
    assert not view.thisown and int(view.this) == int(a.this)
    assert (a.start_angle.radian, a.end_angle.radian) == (f32(4.712389), f32(0.7168145))
    b = arc(1, 4.0, 0.0)
    c.Arc2f_norm(b, 3.1415927)
    assert b.start_angle.radian == pytest.approx(0.8584073, abs=1e-6)
    z = arc(1, 1.0, 2.0)
    z.norm(0)
    assert math.isnan(z.start_angle.radian) and math.isnan(z.end_angle.radian)


def test_member_results_are_independent_objects():
    a = arc(2, 0, 1)
    angle = a.angle()
    angle.radian = 3
    assert a.angle().radian == 1.0
    r = m.Ray2f(P2f(0, 0), V2f(1, 1))
    line = r.in_line()
    r.direction.x = 0
    assert abc(line) == (-1.0, 1.0, 0.0)


# --------------------------------------------------------------------------------------------
# Equality
# --------------------------------------------------------------------------------------------

EQUALITY = [
    (lambda: ell(r=1.0), lambda: ell(r=f32(1.0) + f32(6.2831855)), True),
    (lambda: ell(r=0.0), lambda: ell(r=6.283184), False),
    (lambda: ell(), lambda: ell(cx=0.00002), False),
    (lambda: ell(), lambda: ell(cx=0.000009), True),
    (lambda: arc(1.0), lambda: arc(1.000009), True),
    (lambda: arc(1.0), lambda: arc(1.00002), False),
    (lambda: arc(1, 0.5), lambda: arc(1, 0.5 + 6.2831855), False),
    (lambda: m.Circle2f(P2f(0, 0), 1), lambda: m.Circle2f(P2f(0.000009, 0), 1), True),
    (lambda: m.Circle2f(P2f(0, 0), 1), lambda: m.Circle2f(P2f(0.00002, 0), 1), False),
    (lambda: m.Circle2f(P2f(0, 0), float("nan")), lambda: m.Circle2f(P2f(0, 0), float("nan")), False),
    (lambda: m.Circle2i(P2i(1, 1), 1), lambda: m.Circle2i(P2i(1, 2), 1), False),
    (lambda: m.Circle2i(P2i(1, 1), 1.0), lambda: m.Circle2i(P2i(1, 1), 1.000001), True),
    (lambda: rect(0, 0, 1, 1), lambda: rect(0.000001, 0, 1, 1), True),
    (lambda: rect(0, 0, 1, 1), lambda: rect(0.0001, 0, 1, 1), False),
    (lambda: m.Rect2f(P2f(3, 4), P2f(1, 1)), lambda: m.Rect2f(P2f(1, 1), S2f(2, 3)), True),
    (lambda: recti(0, 0, 1, 1), lambda: recti(0, 0, 1, 1), True),
    (lambda: recti(0, 0, 1, 1), lambda: recti(0, 0, 1, 2), False),
]


@pytest.mark.parametrize("a,b,equal", EQUALITY)
def test_equality(a, b, equal):
    assert (a() == b()) is equal


@pytest.mark.parametrize("cls,other", [
    (m.Ellipse2f, lambda: 5), (m.Ellipse2f, lambda: None), (m.Arc2f, lambda: m.Ellipse2f()),
    (m.Circle2f, lambda: 5), (m.Circle2f, lambda: None), (m.Circle2f, lambda: m.Circle2i()),
    (m.Circle2i, lambda: m.Circle2f()), (m.Rect2f, lambda: m.Rect2i()), (m.Rect2f, lambda: 5),
    (m.Rect2i, lambda: m.Rect2f()),
])
def test_equality_with_other_operands_is_not_implemented(cls, other):
    obj = cls()
    func = getattr(c, cls.__name__ + "___eq__")
    assert func(obj, other()) is NotImplemented
    assert func(obj) is NotImplemented
    assert func(obj, obj, obj) is NotImplemented
    assert func(None, obj) is NotImplemented
    assert (obj == other()) is False


# --------------------------------------------------------------------------------------------
# Fields: views into the object, setters copy
# --------------------------------------------------------------------------------------------

# (factory, field, value factory, reader)
FIELDS = [
    (m.Ellipse2f, "center", lambda: P2f(1, 2), xy),
    (m.Ellipse2f, "axis", lambda: S2f(3, 4), wh),
    (m.Ellipse2f, "radian", lambda: R(0.5), lambda r: r.radian),
    (m.Arc2f, "center", lambda: P2f(1, 2), xy),
    (m.Arc2f, "start_angle", lambda: R(0.5), lambda r: r.radian),
    (m.Arc2f, "end_angle", lambda: R(0.5), lambda r: r.radian),
    (lambda: m.Ray2f(P2f(), V2f()), "start", lambda: P2f(1, 2), xy),
    (lambda: m.Ray2f(P2f(), V2f()), "direction", lambda: V2f(1, 2), xy),
    (lambda: m.Ray2i(P2i(), V2i()), "start", lambda: P2i(1, 2), xy),
    (lambda: m.Ray2i(P2i(), V2i()), "direction", lambda: V2i(1, 2), xy),
    (m.Circle2f, "center", lambda: P2f(1, 2), xy),
    (m.Circle2i, "center", lambda: P2i(1, 2), xy),
    (m.Rect2f, "min_corner", lambda: P2f(1, 2), xy),
    (m.Rect2f, "size", lambda: S2f(1, 2), wh),
    (m.Rect2i, "min_corner", lambda: P2i(1, 2), xy),
    (m.Rect2i, "size", lambda: S2i(1, 2), wh),
]


def cls_name(make):
    return make().__class__.__name__


@pytest.mark.parametrize("make,field,value,read", FIELDS)
def test_field_setter_copies_and_getter_views(make, field, value, read):
    obj, v = make(), value()
    setattr(obj, field, v)
    expected = read(v)
    assert read(getattr(obj, field)) == expected
    # a later change of the value does not reach the object
    first_attr = "radian" if hasattr(v, "radian") else ("w" if hasattr(v, "w") else "x")
    setattr(v, first_attr, 7)
    assert read(getattr(obj, field)) == expected
    # a change through the view does
    view = getattr(obj, field)
    assert not view.thisown
    setattr(view, first_attr, 9)
    assert getattr(getattr(obj, field), first_attr) == 9


@pytest.mark.parametrize("make,field,value,read", FIELDS)
def test_field_errors(make, field, value, read):
    obj, name = make(), cls_name(make)
    nested = {"center": "Point", "start": "Point", "min_corner": "Point", "direction": "Vector",
              "axis": "Axis", "size": "Size"}
    arg_type = G + name + "::" + nested[field] + " *" if field in nested else G + "Radian *"
    before = read(getattr(obj, field))
    setter = getattr(c, "%s_%s_set" % (name, field))
    getter = getattr(c, "%s_%s_get" % (name, field))
    with pytest.raises(TypeError) as err:
        setter(obj, None)
    assert str(err.value) == "invalid null reference in method '%s_%s_set', argument 2 of type '%s'" % (
        name, field, arg_type)
    with pytest.raises(TypeError) as err:
        setter(obj, m.Line2f(1, 2, 3))
    assert str(err.value) == "in method '%s_%s_set', argument 2 of type '%s'" % (name, field, arg_type)
    assert read(getattr(obj, field)) == before
    assert setter(None, value()) is None
    with pytest.raises(TypeError, match=re.escape(
            "in method '%s_%s_get', argument 1 of type '%s *'" % (name, field, G + name))):
        getter(None)


@pytest.mark.parametrize("cls,field", [(m.Arc2f, "radius"), (m.Circle2f, "radius"), (m.Circle2i, "radius")])
def test_radius_field(cls, field):
    obj = cls()
    setattr(obj, field, 3)
    assert getattr(obj, field) == 3.0
    setattr(obj, field, float("inf"))
    assert getattr(obj, field) == math.inf
    setter = getattr(c, "%s_%s_set" % (cls.__name__, field))
    text = "in method '%s_%s_set', argument 2 of type 'float'" % (cls.__name__, field)
    with pytest.raises(OverflowError) as err:
        setter(obj, 1e39)
    assert str(err.value) == text
    with pytest.raises(TypeError) as err:
        setter(obj, "x")
    assert str(err.value) == text
    assert setter(None, 2.0) is None
    assert getattr(obj, field) == math.inf


@pytest.mark.parametrize("coefficient", ["a", "b", "c"])
def test_line_coefficients(coefficient):
    line = m.Line2f(1, 2, 3)
    setattr(line, coefficient, 0.1)
    assert getattr(line, coefficient) == 0.10000000149011612
    setter = getattr(c, "Line2f_%s_set" % coefficient)
    text = "in method 'Line2f_%s_set', argument 2 of type 'meridex::geometry::Line2f::Elem'" % coefficient
    with pytest.raises(OverflowError) as err:
        setter(line, 1e39)
    assert str(err.value) == text
    with pytest.raises(TypeError) as err:
        setter(line, "x")
    assert str(err.value) == text
    assert setter(None, 1.0) is None


def test_segment_ends_through_the_pair_accessors():
    s = m.Segment2f(P2f(1, 2), P2f(3, 4))
    start = c.Point2fPair_first_get(s)
    assert not start.thisown
    start.x = 10
    assert ends(s) == ((10.0, 2.0), (3.0, 4.0))
    assert c.Point2fPair_second_set(s, P2f(5, 6)) is None
    assert ends(s) == ((10.0, 2.0), (5.0, 6.0))
    si = m.Segment2i(P2i(1, 2), P2i(3, 4))
    c.Point2iPair_first_set(si, P2i(-1, -2))
    assert iends(si) == ((-1, -2), (3, 4))
    with pytest.raises(TypeError):
        c.Point2fPair_first_get(si)
    with pytest.raises(TypeError, match="invalid null reference"):
        c.Point2fPair_first_set(s, None)


PAIRS = {
    "Segment2f": lambda: m.Segment2f(P2f(1, 2), P2f(3, 4)),
    "Segment2i": lambda: m.Segment2i(P2i(1, 2), P2i(3, 4)),
    "Point2fPair": lambda: m.Point2fPair(P2f(1, 2), P2f(3, 4)),
    "Point2iPair": lambda: m.Point2iPair(P2i(1, 2), P2i(3, 4)),
    "RadianPair": lambda: m.RadianPair(m.Radian(1), m.Radian(3)),
}


def first_value(element):
    return element.radian if isinstance(element, m.Radian) else element.x


@pytest.mark.parametrize("make", PAIRS.values(), ids=PAIRS.keys())
def test_pairs_are_sequences_of_two(make):
    pair = make()
    assert [first_value(e) for e in itertools.islice(pair, 3)] == [1, 3] and len(pair) == 2
    assert [first_value(pair[i]) for i in (-2, -1, 0, 1)] == [1, 3, 1, 3]
    for index in (2, -3, 5, 2**63, -2**63):
        with pytest.raises(IndexError):
            pair[index]
        with pytest.raises(IndexError):
            pair[index] = pair[0]
    pair[-1] = make()[0]
    assert [first_value(e) for e in itertools.islice(pair, 3)] == [1, 1]


# --------------------------------------------------------------------------------------------
# Argument errors of the members and lifetime
# --------------------------------------------------------------------------------------------

SELF_TYPES = [
    ("Ellipse2f_type", "Ellipse2f const *"), ("Ellipse2f_focus", "Ellipse2f const *"),
    ("Ellipse2f_ecc", "Ellipse2f const *"), ("Ellipse2f_area", "Ellipse2f const *"),
    ("Ellipse2f_bounding_box", "Ellipse2f const *"), ("Ellipse2f_correct", "Ellipse2f *"),
    ("Arc2f_type", "Arc2f const *"), ("Arc2f_angle", "Arc2f const *"), ("Arc2f_length", "Arc2f const *"),
    ("Arc2f_radius_get", "Arc2f *"),
    ("Line2f_type", "Line2f const *"), ("Line2f_passing_point", "Line2f const *"),
    ("Line2f_azimuth", "Line2f const *"), ("Line2f_a_get", "Line2f *"),
    ("Segment2f_length", "Segment2f const *"), ("Segment2i_in_line", "Segment2i const *"),
    ("Segment2f_azimuth", "Segment2f const *"), ("Segment2i_is_point", "Segment2i const *"),
    ("Ray2f_azimuth", "Ray2f const *"), ("Ray2i_in_line", "Ray2i const *"),
    ("Circle2f_area", "Circle2f const *"), ("Circle2i_perimeter", "Circle2i const *"),
    ("Circle2f_radius_get", "Circle2f *"),
    ("Rect2f_area", "Rect2f const *"), ("Rect2i_to_ring", "Rect2i const *"),
    ("Rect2f_xmax_ymax", "Rect2f const *"), ("Rect2i_long_side", "Rect2i const *"),
]


@pytest.mark.parametrize("func,self_type", SELF_TYPES)
def test_member_argument_errors(func, self_type):
    text = "in method '%s', argument 1 of type '%s%s'" % (func, G, self_type)
    with pytest.raises(TypeError) as err:
        getattr(c, func)(m.Point2f())
    assert str(err.value) == text
    with pytest.raises(TypeError, match=re.escape(text)):
        getattr(c, func)(None)


@pytest.mark.parametrize("func,args,message", [
    ("Arc2f_norm", (None,), "in method 'Arc2f_norm', argument 1 of type 'meridex::geometry::Arc2f *'"),
    ("Arc2f_norm", (None, 1.0), "in method 'Arc2f_norm', argument 1 of type 'meridex::geometry::Arc2f *'"),
    ("Line2f_intersection_by_x", (None, 1.0),
     "in method 'Line2f_intersection_by_x', argument 1 of type 'meridex::geometry::Line2f const *'"),
])
def test_none_object_with_arguments(func, args, message):
    with pytest.raises(TypeError, match=re.escape(message)):
        getattr(c, func)(*args)


@pytest.mark.parametrize("call,error,message", [
    (lambda: c.Arc2f_norm(m.Arc2f(), "x"), TypeError,
     overload_text("Arc2f_norm", [G + "Arc2f::norm(float)", G + "Arc2f::norm()"])),
    (lambda: c.Arc2f_norm(), TypeError,
     overload_text("Arc2f_norm", [G + "Arc2f::norm(float)", G + "Arc2f::norm()"])),
    (lambda: c.Arc2f_norm(m.Arc2f(), 1.0, 2.0), TypeError,
     "Arc2f_norm expected at most 2 arguments, got 3\nAdditional information:\n"
     + overload_text("Arc2f_norm", [G + "Arc2f::norm(float)", G + "Arc2f::norm()"])),
    (lambda: c.Line2f_intersection_by_y(m.Line2f(1, 1, 1), 1e39), OverflowError,
     "in method 'Line2f_intersection_by_y', argument 2 of type 'meridex::geometry::Line2f::Elem'"),
    (lambda: c.Line2f_intersection_by_x(m.Line2f(1, 1, 1), "x"), TypeError,
     "in method 'Line2f_intersection_by_x', argument 2 of type 'meridex::geometry::Line2f::Elem'"),
    (lambda: c.Line2f_intersection_by_x(m.Line2f(1, 1, 1)), TypeError,
     "Line2f_intersection_by_x expected 2 arguments, got 1"),
    (lambda: c.delete_Ellipse2f(m.Arc2f()), TypeError,
     "in method 'delete_Ellipse2f', argument 1 of type 'meridex::geometry::Ellipse2f *'"),
    (lambda: c.delete_Rect2i(m.Rect2f()), TypeError,
     "in method 'delete_Rect2i', argument 1 of type 'meridex::geometry::Rect2i *'"),
])
def test_call_errors(call, error, message):
    with pytest.raises(error) as err:
        call()
    assert str(err.value) == message


CLASSES = ["Ellipse2f", "Arc2f", "Line2f", "Segment2f", "Segment2i", "Ray2f", "Ray2i", "Circle2f", "Circle2i",
           "Rect2f", "Rect2i"]


@pytest.mark.parametrize("name", CLASSES)
def test_delete_ignores_none(name):
    assert getattr(c, "delete_" + name)(None) is None


@pytest.mark.parametrize("make,field", [(lambda: m.Ellipse2f(), "center"), (lambda: m.Rect2f(), "size"),
                                        (lambda: m.Ray2i(P2i(), V2i()), "direction"),
                                        (lambda: m.Arc2f(), "end_angle")])
def test_views_keep_their_object_alive(make, field):
    view = getattr(make(), field)
    gc.collect()
    for attr in ("x", "w", "radian"):
        if hasattr(view, attr):
            setattr(view, attr, 4)
            assert getattr(view, attr) == 4


def test_delete_of_a_view_leaves_the_object():
    r = rect(1, 2, 3, 4)
    view = r.min_corner
    assert c.delete_Point2f(view) is None
    assert xy(r.min_corner) == (1.0, 2.0)
    e = ell(w=1, h=2)
    assert c.delete_Ellipse2f(e.correct()) is None
    assert wh(e.axis) == (2.0, 1.0)


def test_ellipse_is_an_igeometry():
    for obj, code in [(m.Ellipse2f(), 32), (m.Segment2i(), 9), (m.Rect2f(), 16), (m.Line2f(1, 1, 1), 10)]:
        assert c.IGeometry_type(obj) == code


# --------------------------------------------------------------------------------------------
# Help texts
# --------------------------------------------------------------------------------------------

ELLIPSE_AXES = ("\nConstructor to set centre point, major and minor semi-axes and\nrotation angle.\n\n\n"
                "An exception will be thrown if major_semi_axis or minor_semi_axis is not greater than 0\n"
                ":type center: :py:class:`Point`\n:param center: Centre point.\n:type major_semi_axis: float\n"
                ":param major_semi_axis: Major semi-axis.\n:type minor_semi_axis: float\n"
                ":param minor_semi_axis: Minor semi-axis.\n:type radian: :py:class:`Radian`, optional\n"
                ":param radian: Rotation angle around the centre point. same to major_semi_axis.\n"
                ":raises: meridex::excepts::InvalidArgument if major_semi_axis or\n"
                "    minor_semi_axis is not greater than 0.")
ELLIPSE_EQUATION = ("\n根据椭圆标准方程构建椭圆.\n\n\n.. math::\n\n    \\frac{(x - center.x)^2}{a^2} + "
                    "\\frac{(y - center.y)^2}{b^2} = d (a \\ge\n    b \\gt 0)\n:type a: float\n"
                    ":param a: Major semi axis.\n:type b: float\n:param b: Minor semi axis.\n"
                    ":type d: float, optional\n:param d: Scale.\n:type center: :py:class:`Point`, optional\n"
                    ":param center: 中心点.")
ELLIPSE_DOC = overloads(
    " Default constructor,no initialization.",
    ELLIPSE_AXES,
    ELLIPSE_AXES.replace(":type radian: :py:class:`Radian`, optional\n", ""),
    "\n根据两个焦点和椭圆上一点构建椭圆.\n\n:type focus1: :py:class:`Point`\n:param focus1: 椭圆其中一个焦点.\n"
    ":type focus2: :py:class:`Point`\n:param focus2: 椭圆另一个焦点.\n:type point: :py:class:`Point`\n"
    ":param point: 椭圆上一点.",
    ELLIPSE_EQUATION,
    ELLIPSE_EQUATION.replace(":type center: :py:class:`Point`, optional\n", ""),
    ELLIPSE_EQUATION.replace(":type center: :py:class:`Point`, optional\n", "").replace(
        ":type d: float, optional\n", ""),
)


@pytest.mark.parametrize("func,doc", [
    ("new_Ellipse2f", ELLIPSE_DOC),
    ("new_Arc2f", "\n*Overload 1:*\nDefault constructor,no initialization.\n\n|\n\n*Overload 2:*\n"
                  "从x轴正方向向y轴正方向描述弧圆心,半径,起始弧度和终止弧度,.\n"),
    ("new_Line2f", "\n*Overload 1:*\nConstructor to set ax+by+c=0.\n\n|\n\n*Overload 2:*\nConstructor to set two "
                   "Points.\n\n|\n\n*Overload 3:*\nConstructor to set Point and direction Vector.\n\n|\n\n"
                   "*Overload 4:*\nConstructor to set a Segment.\n\n|\n\n*Overload 5:*\nConstructor to set a Segment.\n"),
    ("new_Segment2i", "\n*Overload 1:*\nDefault constructor, no initialization.\n\n|\n\n*Overload 2:*\nConstructor "
                      "to set two Points.\n\n|\n\n*Overload 3:*\nConstructor to set Point,direction Vector and "
                      "distance.\n"),
    ("new_Rect2i", "\n*Overload 1:*\n Default constructor,no initialization.\n\n|\n\n*Overload 2:*\n Construct Rect "
                   "with min corner point and size.\n\n|\n\n*Overload 3:*\n矩形的最小顶点和矩形宽高描述矩形.\n\n|\n\n"
                   "*Overload 4:*\n任意对角两点描述矩形.\n"),
    ("new_Circle2i", "\n*Overload 1:*\n Default constructor,no initialization.\n\n|\n\n*Overload 2:*\n"
                     "Constructor to set center and radius.\n"),
    ("Line2f_intersection_by_x", "\nIntersection of a line parallel to the y-axis.\n\n\n- If there is no "
                                 "intersection it will return Point(INT_MIN, INT_MIN)\n- If there is a complete "
                                 "overlap it will return Point(value, 0)\n:type value: float\n:param value: The line "
                                 "x = value.\n:rtype: :py:class:`Point`\n:return: NO_DISCARD Point the intersection.\n"),
    ("Segment2i_is_point", "\nCheck if the Segment is equal to a Point.\n\n:rtype: boolean\n:return: NO_DISCARD true "
                           "if the ends of Segment are the same.\n"),
    ("Ellipse2f_radian_set", "指向角度, major semi axis direction."),
    ("Ray2i_direction_get", "射线对应的方向向量."),
    ("Rect2i_xmin_ymin", "x最小,y最小顶点,同 see min_corner."),
    ("Arc2f_norm", "Normalized Arc radian."),
    ("Ellipse2f_area", None), ("Line2f_a_get", None), ("Rect2f_type", None), ("delete_Circle2f", None),
])
def test_help_texts(func, doc):
    assert getattr(c, func).__doc__ == doc


@pytest.mark.parametrize("make,view_of", [
    (lambda: rect(1, 2, 3, 4), lambda r: r.min_corner),
    (lambda: ell(1, 2), lambda e: e.center),
    (lambda: m.Ray2f(P2f(1, 2), V2f()), lambda r: r.start),
    (lambda: m.Circle2f(P2f(1, 2), 1), lambda k: k.center),
    (lambda: m.Segment2f(P2f(1, 2), P2f()), c.Point2fPair_first_get),
    (lambda: m.Arc2f(P2f(1, 2), 1, R(), R()), lambda a: a.center),
])
def test_explicit_delete_of_an_object_with_views(make, view_of):
    owner = make()
    view = view_of(owner)
    name = owner.__class__.__name__
    assert getattr(c, "delete_" + name)(owner) is None
    # the owner now stands for a deleted object; the view still reads the living one
    assert int(owner.this) == 0
    with pytest.raises(TypeError, match=re.escape("argument 1 of type")):
        getattr(c, name + "_type")(owner)
    assert xy(view) == (1.0, 2.0)
    del owner
    gc.collect()
    view.x = 5
    assert xy(view) == (5.0, 2.0)
