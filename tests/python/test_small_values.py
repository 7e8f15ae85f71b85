"""The small value classes: points, 3-D points, sizes, rectangles, the scalar, Range,
TermCriteria, RotatedRect, and the rounding functions."""

import math

import numpy as np
import pytest

import pyovix as P
from conftest import _pyovix, count_text, f32, overload_text, raises_text

INF, NAN = float("inf"), float("nan")
CHECK = P.GeneralOvixAssertException


def fields(obj, names):
    return tuple(getattr(obj, n) for n in names)


def same(a, b):
    """Tuples equal, NaN matching NaN."""
    return len(a) == len(b) and all(x == y or (x != x and y != y) for x, y in zip(a, b))


# ---- constructors: (call, expected fields) --------------------------------------------------

XY, WH, XYZ, RECT = ("x", "y"), ("width", "height"), ("x", "y", "z"), ("x", "y", "width", "height")

CONSTRUCTED = [
    (lambda: P.OvPoint(), XY, (0, 0)),
    (lambda: P.OvPoint2d(1, 2), XY, (1.0, 2.0)),
    (lambda: P.OvPoint(True, -5), XY, (1, -5)),
    (lambda: P.OvPoint(P.OvSize(3, 4)), XY, (3, 4)),
    (lambda: P.OvPoint(P.OvVec2i(7, 8)), XY, (7, 8)),
    (lambda: P.OvPoint(P.Point2f(-1.7, 2.9)), XY, (-1, 2)),
    (lambda: P.OvPoint(P.Point2f(NAN, 3e9)), XY, (-2147483648, -2147483648)),
    (lambda: P.OvPoint2f(P.Point2i(16777217, 0)), XY, (16777216.0, 0.0)),
    (lambda: P.OvPoint2f(INF, 0), XY, (INF, 0.0)),
    (lambda: P.OvPoint2f(0.1, 0), XY, (f32(0.1), 0.0)),
    (lambda: P.OvPoint2d(P.Point2f(0.1, 0)), XY, (f32(0.1), 0.0)),
    (lambda: P.OvPoint3(), XYZ, (0, 0, 0)),
    (lambda: P.OvPoint3(True, 0, 0), XYZ, (1, 0, 0)),
    (lambda: P.OvPoint3(P.OvVec3i(4, 5, 6)), XYZ, (4, 5, 6)),
    (lambda: P.OvPoint3f(0.1, 0, 0), XYZ, (0.10000000149011612, 0.0, 0.0)),
    (lambda: P.OvPoint3d(P.OvVec3d(1.5, 2, 3)), XYZ, (1.5, 2.0, 3.0)),
    (lambda: P.OvSize(), WH, (0, 0)),
    (lambda: P.OvSize(P.Size2i(4294967295, 1)), WH, (-1, 1)),
    (lambda: P.OvSize(P.Size2f(2.9, -0.5)), WH, (2, 0)),
    (lambda: P.OvSize2f(P.Size2i(4294967295, 1)), WH, (4294967296.0, 1.0)),
    (lambda: P.OvSize2d(P.Size2i(4294967295, 1)), WH, (4294967295.0, 1.0)),
    (lambda: P.OvSize2f(P.OvPoint(3, -4)), WH, (3.0, -4.0)),
    (lambda: P.OvSize2f(P.OvPoint(16777217, -3)), WH, (16777216.0, -3.0)),
    (lambda: P.OvSize2d(P.OvPoint(2147483647, -2147483648)), WH, (2147483647.0, -2147483648.0)),
    (lambda: P.OvSize2d(P.Size2f(0.1, 2)), WH, (f32(0.1), 2.0)),
    (lambda: P.OvSize2f(INF, 1), WH, (INF, 1.0)),
    (lambda: P.OvRect(), RECT, (0, 0, 0, 0)),
    (lambda: P.OvRect(True, 2, 3, 4), RECT, (1, 2, 3, 4)),
    (lambda: P.OvRect(P.OvPoint(5, 7), P.OvPoint(1, 2)), RECT, (1, 2, 4, 5)),
    (lambda: P.OvRect(P.OvPoint(1, 2), P.OvPoint(5, 7)), RECT, (1, 2, 4, 5)),
    (lambda: P.OvRect(P.OvPoint(1, 2), P.OvSize(-3, 4)), RECT, (1, 2, -3, 4)),
    (lambda: P.OvRect2f(P.OvPoint(5, 1), P.OvPoint(2, 7)), RECT, (2.0, 1.0, 3.0, 6.0)),
    (lambda: P.OvRect2d(P.OvPoint(5, 1), P.OvPoint(2, 7)), RECT, (2.0, 1.0, 3.0, 6.0)),
    (lambda: P.OvRect2f(P.OvPoint(2**24 + 1, 0), P.OvPoint(0, 0)), RECT, (0.0, 0.0, 2.0**24, 0.0)),
    (lambda: P.OvRect2d(P.OvPoint(2**24 + 1, 0), P.OvPoint(0, 0)), RECT, (0.0, 0.0, 2.0**24 + 1, 0.0)),
    (lambda: P.OvRect2f(P.OvPoint(3, 4), P.OvSize2f(1.5, 2.5)), RECT, (3.0, 4.0, 1.5, 2.5)),
    (lambda: P.OvRect2f(INF, 0, 1, 1), RECT, (INF, 0.0, 1.0, 1.0)),
    (lambda: P.Range(), ("start", "end"), (0, 0)),
    (lambda: P.Range(True, 3), ("start", "end"), (1, 3)),
    (lambda: P.Range.all(), ("start", "end"), (-2147483648, 2147483647)),
    (lambda: P.TermCriteria(), ("type", "max_count", "epsilon"), (0, 0, 0.0)),
    (lambda: P.TermCriteria(3, 100, 0.000001), ("type", "max_count", "epsilon"), (3, 100, 0.000001)),
    (lambda: P.TermCriteria(0, -5, -1), ("type", "max_count", "epsilon"), (0, -5, -1.0)),
    (lambda: P.RotatedRect(), ("angle",), (0.0,)),
    (lambda: P.RotatedRect(P.OvPoint2f(1, 2), P.OvSize2f(-3, 4), 400), ("angle",), (400.0,)),
    (lambda: P.RotatedRect(P.OvPoint2f(1, 2), P.OvSize2f(3, 4), 0.1), ("angle",), (0.10000000149011612,)),
]


@pytest.mark.parametrize("make, names, expected", CONSTRUCTED)
def test_constructors(make, names, expected):
    assert same(fields(make(), names), expected)


def test_copies_are_independent():
    for cls, args, name in [(P.OvPoint, (1, 2), "x"), (P.OvPoint3d, (1, 2, 3), "x"), (P.OvSize2f, (1, 2), "width"),
                            (P.OvRect, (1, 2, 3, 4), "x")]:
        a = cls(*args)
        b = cls(a)
        setattr(b, name, 9)
        assert getattr(a, name) == 1
    s = P.OvScalar(1, 2, 3, 4)
    c = P.OvScalar(s)
    c[0] = 9
    assert s[0] == 1


REFUSED = [  # (class name, arguments, prototype count of the message)
    ("OvPoint", (2147483648, 0), 8), ("OvPoint", (1.5, 2), 8), ("OvPoint", (None,), 8),
    ("OvPoint", (P.OvPoint2f(),), 8), ("OvPoint2f", (1e39, 0), 8), ("OvPoint2f", (P.OvPoint(),), 8),
    ("OvPoint3", (1, 2), 5), ("OvPoint3", (1.5, 2, 3), 5), ("OvPoint3", (2**31, 0, 0), 5),
    ("OvPoint3", (P.OvPoint3f(),), 5), ("OvPoint3", (P.OvVec3f(),), 5), ("OvPoint3f", (3.4028235e38, 0, 0), 5),
    ("OvSize", (2147483648, 1), 7), ("OvSize", (P.OvSize2f(),), 7), ("OvSize2f", (1e39, 1.0), 7),
    ("OvSize2f", (None,), 7), ("OvSize2f", ("a",), 7), ("OvSize2f", (P.OvSize2d(),), 7), ("OvSize2f", (3,), 7),
    ("OvRect", (1, 2, 3), 6), ("OvRect", (1.0, 2, 3, 4), 6), ("OvRect", (2147483648, 2, 3, 4), 6),
    ("OvRect", (None,), 6), ("OvRect2f", (1e39, 0, 0, 0), 6), ("OvRect2f", (P.OvPoint2f(), P.OvSize2f()), 6),
    ("OvRect2f", (P.OvRect(),), 6), ("OvScalar", ("a",), 7), ("OvScalar", (None,), 7),
    ("OvScalar", (P.OvVec4d(),), 7), ("OvScalar", (10**400,), 7), ("Range", (1,), 2), ("Range", (1.0, 3), 2),
    ("Range", (0, 2**31), 2), ("TermCriteria", (1, 2), 2), ("TermCriteria", (1.0, 2, 3), 2),
    ("RotatedRect", (P.OvPoint2f(), P.OvSize2f(), 1e39), 3), ("RotatedRect", (P.Point2f(), P.OvSize2f(), 1), 3),
    ("RotatedRect", (P.OvPoint2f(), P.OvSize2f()), 3), ("Moments", (1, 2, 3), 2),
    ("Moments", tuple(range(9)) + ("a",), 2),
]


@pytest.mark.parametrize("name, args, count", REFUSED)
def test_constructors_refuse_with_the_overload_list(name, args, count):
    with pytest.raises(TypeError) as err:
        getattr(P, name)(*args)
    text = str(err.value)
    assert text.startswith("Wrong number or type of arguments for overloaded function 'new_%s'." % name)
    assert text.count("\n    ") == count


def test_too_many_arguments_add_the_count_message():
    raises_text(TypeError, count_text("new_Range", 2, 3, ["ovix::Range::Range()", "ovix::Range::Range(int,int)"]),
                P.Range, 1, 2, 3)
    raises_text(TypeError, count_text("new_TermCriteria", 3, 4, ["ovix::TermCriteria::TermCriteria()",
                                                                   "ovix::TermCriteria::TermCriteria(int,int,double)"]),
                P.TermCriteria, 1, 2, 3, 4)
    for name, limit, args in [("OvRect", 4, 5), ("OvSize2f", 2, 3), ("OvScalar", 4, 5), ("OvPoint3d", 3, 4),
                              ("RotatedRect", 3, 4), ("Moments", 10, 11)]:
        with pytest.raises(TypeError) as err:
            getattr(P, name)(*range(args))
        assert str(err.value).startswith("new_%s expected at most %d arguments, got %d\nAdditional information:\n"
                                         "Wrong number or type" % (name, limit, args))


def test_prototype_lists():
    raises_text(TypeError, overload_text("new_OvRect", [
        "ovix::Rect_< int >::Rect_()", "ovix::Rect_< int >::Rect_(int,int,int,int)",
        "ovix::Rect_< int >::Rect_(ovix::Rect_< int > const &)", "ovix::Rect_< int >::Rect_(ovix::Rect_< int > &&)",
        "ovix::Rect_< int >::Rect_(ovix::Point const &,ovix::Size_< int > const &)",
        "ovix::Rect_< int >::Rect_(ovix::Point const &,ovix::Point const &)"]), P.OvRect, 1, 2, 3)
    raises_text(TypeError, overload_text("new_OvSize2d", [
        "ovix::Size_< double >::Size_()", "ovix::Size_< double >::Size_(double,double)",
        "ovix::Size_< double >::Size_(ovix::Size_< double > const &)",
        "ovix::Size_< double >::Size_(meridex::geometry::Size2f const &)",
        "ovix::Size_< double >::Size_(meridex::geometry::Size2i const &)",
        "ovix::Size_< double >::Size_(ovix::Size_< double > &&)", "ovix::Size_< double >::Size_(ovix::Point const &)"]),
        P.OvSize2d, None)
    raises_text(TypeError, overload_text("new_OvPoint", [
        "ovix::Point_< int >::Point_()", "ovix::Point_< int >::Point_(int,int)",
        "ovix::Point_< int >::Point_(ovix::Point_< int > const &)", "ovix::Point_< int >::Point_(ovix::Point_< int > &&)",
        "ovix::Point_< int >::Point_(ovix::Size_< int > const &)", "ovix::Point_< int >::Point_(ovix::Vec< int,2 > const &)",
        "ovix::Point_< int >::Point_(meridex::geometry::Point2i const &)",
        "ovix::Point_< int >::Point_(meridex::geometry::Point2f const &)"]), P.OvPoint, "a")
    raises_text(TypeError, overload_text("new_OvScalar", [
        "ovix::Scalar_< double >::Scalar_()", "ovix::Scalar_< double >::Scalar_(double,double,double,double)",
        "ovix::Scalar_< double >::Scalar_(double,double,double)", "ovix::Scalar_< double >::Scalar_(double,double)",
        "ovix::Scalar_< double >::Scalar_(double)", "ovix::Scalar_< double >::Scalar_(ovix::Scalar_< double > const &)",
        "ovix::Scalar_< double >::Scalar_(ovix::Scalar_< double > &&)"]), P.OvScalar, None)
    raises_text(TypeError, overload_text("new_RotatedRect", [
        "ovix::RotatedRect::RotatedRect()",
        "ovix::RotatedRect::RotatedRect(ovix::Point2f const &,ovix::Size2f const &,float)",
        "ovix::RotatedRect::RotatedRect(ovix::Point2f const &,ovix::Point2f const &,ovix::Point2f const &)"]),
        P.RotatedRect, 1, 2)
    raises_text(TypeError, overload_text("OvScalar_mul", [
        "ovix::Scalar_< double >::mul(ovix::Scalar_< double > const &,double) const",
        "ovix::Scalar_< double >::mul(ovix::Scalar_< double > const &) const"]), P.OvScalar().mul, None)


# ---- members: (call, expected) --------------------------------------------------------------

MEMBERS = [
    # points
    (lambda: P.OvPoint(65536, 0).dot(P.OvPoint(65536, 0)), 0),
    (lambda: P.OvPoint(65536, 0).ddot(P.OvPoint(65536, 0)), 4294967296.0),
    (lambda: P.OvPoint(1, 0).cross(P.OvPoint(0, 1)), 1.0),
    (lambda: P.OvPoint(0, 1).cross(P.OvPoint(1, 0)), -1.0),
    (lambda: P.OvPoint2f(0.1, 0).dot(P.OvPoint2f(0.1, 0)), float(np.float32(0.1) * np.float32(0.1))),
    (lambda: P.OvPoint(0, 0).inside(P.OvRect(0, 0, 2, 5)), True),
    (lambda: P.OvPoint(2, 3).inside(P.OvRect(0, 0, 2, 5)), False),
    (lambda: P.OvPoint(0, 0).inside(P.OvRect(0, 0, 0, 5)), False),
    (lambda: P.OvPoint2f(1.5, 0).inside(P.OvRect2f(2, 0, 1, 1)), True),
    (lambda: P.OvPoint2f(2.5, 0).inside(P.OvRect2f(3, 0, 1, 1)), False),
    (lambda: P.OvPoint2d(0.4, 0.4).inside(P.OvRect2d(0, 0, 0.5, 0.5)), True),
    (lambda: P.OvPoint2d(0.6, 0).inside(P.OvRect2d(0, 0, 0.5, 0.5)), False),
    (lambda: P.OvPoint2d(NAN, 0).inside(P.OvRect2d(-3e9, -1, 6e9, 2)), True),  # NaN stands as INT_MIN
    (lambda: P.OvPoint2d(NAN, 0).inside(P.OvRect2d(-1, -1, 6e9, 2)), False),
    # 3-D points
    (lambda: P.OvPoint3(65536, 0, 0).dot(P.OvPoint3(65536, 0, 0)), 0),
    (lambda: P.OvPoint3(65536, 0, 0).ddot(P.OvPoint3(65536, 0, 0)), 4294967296.0),
    (lambda: P.OvPoint3f(4097, 0, 0).dot(P.OvPoint3f(4097, 0, 0)), 16785408.0),
    (lambda: P.OvPoint3f(4097, 0, 0).ddot(P.OvPoint3f(4097, 0, 0)), 16785409.0),
    (lambda: P.OvPoint3d(1, 2, 3).dot(P.OvPoint3d(4, 5, 6)), 32.0),
    (lambda: fields(P.OvPoint3(1, 0, 0).cross(P.OvPoint3(0, 1, 0)), XYZ), (0, 0, 1)),
    (lambda: fields(P.OvPoint3d(1, 2, 3).cross(P.OvPoint3d(2, 4, 6)), XYZ), (0.0, 0.0, 0.0)),
    (lambda: fields(P.OvPoint3(65536, 0, 0).cross(P.OvPoint3(0, 65536, 0)), XYZ), (0, 0, 0)),
    # sizes
    (lambda: P.OvSize(3, 4).area(), 12),
    (lambda: P.OvSize(65536, 65536).area(), 0),
    (lambda: P.OvSize(-2, 3).area(), -6),
    (lambda: P.OvSize(3, 4).aspect_ratio(), 0.75),
    (lambda: P.OvSize(1, 0).aspect_ratio(), INF),
    (lambda: P.OvSize(-1, 0).aspect_ratio(), -INF),
    (lambda: P.OvSize2f(0, 0).aspect_ratio(), NAN),
    (lambda: P.OvSize2f(1e20, 1e20).area(), INF),
    (lambda: P.OvSize2d(1e20, 1e20).area(), 1e40),
    (lambda: P.OvSize2f(3, 4).area(), 12.0),
    (lambda: [P.OvSize2d(w, h).empty() for w, h in [(0, 10), (10, -1), (NAN, 1), (1, 1)]], [True, True, False, False]),
    (lambda: [P.OvSize(w, h).empty() for w, h in [(0, 5), (1, 1), (-2, 3)]], [True, False, True]),
    # rectangles
    (lambda: fields(P.OvRect(1, 2, 3, 4).tl(), XY), (1, 2)),
    (lambda: fields(P.OvRect(1, 2, 3, 4).br(), XY), (4, 6)),
    (lambda: fields(P.OvRect(1, 2, 3, 4).size(), WH), (3, 4)),
    (lambda: P.OvRect(1, 2, 3, 4).area(), 12),
    (lambda: [P.OvRect(1, 2, 3, 4).contains(P.OvPoint(*p)) for p in [(1, 2), (3, 5), (4, 2), (1, 6), (0, 2)]],
     [True, True, False, False, False]),
    (lambda: P.OvRect(0, 0, 46340, 46340).area(), 2147395600),
    (lambda: P.OvRect(0, 0, -2, 3).area(), -6),
    (lambda: P.OvRect(0, 0, 0, 2147483647).area(), 0),
    (lambda: fields(P.OvRect(2147483647, 0, 1, 1).br(), XY), (-2147483648, 1)),
    (lambda: P.OvRect(1, 2, -3, 4).empty(), True),
    (lambda: P.OvRect(1, 2, -3, 4).contains(P.OvPoint(0, 3)), False),
    (lambda: (P.OvRect().empty(), P.OvRect().area()), (True, 0)),
    (lambda: (P.OvRect2f().empty(), P.OvRect2f().area(), P.OvRect2f().contains(P.OvPoint(0, 0))), (True, 0.0, False)),
    (lambda: [P.OvRect2f(0.5, 0.5, 2, 2).contains(P.OvPoint(*p)) for p in [(2, 2), (0, 0), (1, 3)]],
     [True, False, False]),
    (lambda: [P.OvRect2f(0, 0, 2, 2).contains(P.OvPoint(*p)) for p in [(0, 0), (2, 0)]], [True, False]),
    (lambda: (fields(P.OvRect2f(-1.5, -1.5, 1, 1).tl(), XY), fields(P.OvRect2f(-1.5, -1.5, 1, 1).br(), XY)),
     ((-1, -1), (0, 0))),
    (lambda: P.OvRect2f(0, 0, 0.1, 0.1).area(), 0.010000000707805157),
    (lambda: P.OvRect2d(0, 0, 0.1, 0.1).area(), 0.010000000000000002),
    (lambda: (P.OvRect2d(0, 0, NAN, 1).empty(), P.OvRect2d(0, 0, 0, NAN).empty()), (False, True)),
    (lambda: P.OvRect2d(NAN, 0, 5, 5).contains(P.OvPoint(1, 1)), False),
    (lambda: fields(P.OvRect2d(NAN, 3e9, 1, 1).tl(), XY), (-2147483648, -2147483648)),
    (lambda: fields(P.OvRect2f(0, 0, 1.5, 2.5).size(), WH), (1.5, 2.5)),
    # scalar
    (lambda: [P.OvScalar(*a)[i] for a in [(), (5,), (1, 2), (1, 2, 3), (True,)] for i in range(4)],
     [0, 0, 0, 0, 5, 0, 0, 0, 1, 2, 0, 0, 1, 2, 3, 0, 1, 0, 0, 0]),
    (lambda: [P.OvScalar.all(3)[i] for i in range(4)], [3.0] * 4),
    (lambda: [P.OvScalar(1, 2, 3, 4).mul(P.OvScalar(2, 2, 2, 2), 0.5)[i] for i in range(4)], [1.0, 2.0, 3.0, 4.0]),
    (lambda: [P.OvScalar(1, 2, 3, 4).mul(P.OvScalar(2, 2, 2, 2))[i] for i in range(4)], [2.0, 4.0, 6.0, 8.0]),
    (lambda: [math.copysign(1, P.OvScalar(1, 0, 0, 0).conj()[i]) for i in range(4)], [1.0, -1.0, -1.0, -1.0]),
    (lambda: P.OvScalar(1, 0, 0, 0).conj().is_real(), True),
    (lambda: P.OvScalar(0, 0, NAN, 0).is_real(), False),
    (lambda: P.OvScalar(7, 0, 0, 0).is_real(), True),
    (lambda: P.OvScalar(1, 2, 3, 4)[3], 4.0),
    # Range
    (lambda: (P.Range().size(), P.Range().empty()), (0, True)),
    (lambda: (P.Range(2, 5).size(), P.Range(2, 5).empty()), (3, False)),
    (lambda: (P.Range(5, 2).size(), P.Range(5, 2).empty()), (-3, False)),
    (lambda: P.Range.all().size(), -1),
    (lambda: P.Range(-2147483648, 1).size(), -2147483647),
    # TermCriteria
    (lambda: [P.TermCriteria(*a).is_valid() for a in [(), (1, 30, 0.0), (1, 0, 0.01), (2, 0, 0.0), (2, 0, NAN),
                                                        (2, 0, INF), (3, -1, NAN), (4, 100, 1.0), (2, 0, 1)]],
     [False, True, False, True, False, True, False, False, True]),
    (lambda: (P.TermCriteria_kCount, P.TermCriteria_kMaxIter, P.TermCriteria_kEps), (1, 1, 2)),
]


@pytest.mark.parametrize("call, expected", MEMBERS)
def test_members(call, expected):
    got = call()
    if isinstance(expected, float) and expected != expected:
        assert got != got
    else:
        assert got == expected
        assert type(got) is type(expected)


def test_rect_area_overflow_fails_the_check():
    for r in [(0, 0, 46341, 46341), (0, 0, -1, -2147483648), (0, 0, 2147483647, 2)]:
        with pytest.raises(CHECK) as err:
            P.OvRect(*r).area()
        assert str(err.value) == "CHECK !std::numeric_limits<_Tp>::is_integer || width == 0 || result / width == height FAIL"


def test_scalar_index_check():
    s = P.OvScalar(1, 2, 3, 4)
    for i in (4, -1):
        with pytest.raises(CHECK, match=r"^CHECK \(unsigned\)i < 4 FAIL$"):
            s[i]
    raises_text(OverflowError, "in method 'OvScalar___getitem__', argument 2 of type 'int'", s.__getitem__, 2**31)
    raises_text(TypeError, "in method 'OvScalar___setitem__', argument 3 of type 'double'", s.__setitem__, 9, "a")
    with pytest.raises(CHECK):
        s[9] = 1.0
    assert [s[i] for i in range(4)] == [1, 2, 3, 4]
    raises_text(TypeError, "in method 'OvScalar_all', argument 1 of type 'double'", P.OvScalar.all, "a")


def test_scalar_stands_for_its_vector_and_column_matrix():
    s = P.OvScalar(1, 2, 3, 4)
    assert [P.OvVec4d(s)[i] for i in range(4)] == [1, 2, 3, 4]
    total = P.OvVec4d(s, s, P.Matx_AddOp())  # the operands are column matrices
    assert [total[i] for i in range(4)] == [2, 4, 6, 8]
    with pytest.raises(TypeError):
        P.OvScalar(1, 2).mul(P.OvVec4d())


SETTERS = [  # (object, field, value, error, text)
    (P.OvRect, "x", 2147483648, OverflowError, "in method 'OvRect_x_set', argument 2 of type 'int'"),
    (P.OvRect, "x", 1.5, TypeError, "in method 'OvRect_x_set', argument 2 of type 'int'"),
    (P.OvSize2f, "width", 1e39, OverflowError, "in method 'OvSize2f_width_set', argument 2 of type 'float'"),
    (P.OvSize2d, "width", "a", TypeError, "in method 'OvSize2d_width_set', argument 2 of type 'double'"),
    (P.OvSize, "width", 2147483648, OverflowError, "in method 'OvSize_width_set', argument 2 of type 'int'"),
    (P.OvPoint, "x", 1.0, TypeError, "in method 'OvPoint_x_set', argument 2 of type 'int'"),
    (P.OvPoint3d, "x", "a", TypeError, "in method 'OvPoint3d_x_set', argument 2 of type 'double'"),
    (P.OvPoint3d, "x", 10**400, TypeError, "in method 'OvPoint3d_x_set', argument 2 of type 'double'"),
    (P.OvPoint3f, "x", 3.4028235e38, OverflowError, "in method 'OvPoint3f_x_set', argument 2 of type 'float'"),
    (P.OvRect2f, "x", 1e39, OverflowError, "in method 'OvRect2f_x_set', argument 2 of type 'float'"),
    (P.Range, "start", 2**31, OverflowError, "in method 'Range_start_set', argument 2 of type 'int'"),
    (P.Range, "start", "a", TypeError, "in method 'Range_start_set', argument 2 of type 'int'"),
    (P.TermCriteria, "max_count", 2**31, OverflowError, "in method 'TermCriteria_max_count_set', argument 2 of type 'int'"),
    (P.TermCriteria, "epsilon", "a", TypeError, "in method 'TermCriteria_epsilon_set', argument 2 of type 'double'"),
    (P.RotatedRect, "angle", 1e39, OverflowError, "in method 'RotatedRect_angle_set', argument 2 of type 'float'"),
    (P.RotatedRect, "center", P.OvPoint3d(), TypeError, "in method 'RotatedRect_center_set', argument 2 of type 'ovix::Point2f *'"),
]


@pytest.mark.parametrize("cls, field, value, error, text", SETTERS)
def test_setters_refuse_and_keep_the_field(cls, field, value, error, text):
    obj = cls()
    before = getattr(obj, field)
    raises_text(error, text, setattr, obj, field, value)
    after = getattr(obj, field)
    assert after is before or after == before or (hasattr(after, "x") and after.x == before.x)


def test_setters_store_converted_values():
    p = P.OvPoint3d()
    p.x = 3
    p.y = True
    assert (p.x, p.y) == (3.0, 1.0) and type(p.x) is float
    s = P.OvSize2d()
    s.width = 1e39
    assert s.width == 1e39
    r = P.RotatedRect()
    r.angle = 0.1
    assert r.angle == 0.10000000149011612
    r.angle = INF
    assert r.angle == INF
    # None as the object: nothing stored, no error.
    assert _pyovix.OvRect_x_set(None, 5) is None
    assert _pyovix.delete_Range(None) is None


def test_self_of_another_class():
    raises_text(TypeError, "in method 'OvRect_tl', argument 1 of type 'ovix::Rect_< int > const *'",
                _pyovix.OvRect_tl, P.OvSize())
    raises_text(TypeError, "in method 'Range_size', argument 1 of type 'ovix::Range const *'", _pyovix.Range_size,
                P.OvRect())
    raises_text(TypeError, "in method 'OvPoint_dot', argument 2 of type 'ovix::Point_< int > const &'",
                P.OvPoint().dot, P.OvPoint2f())
    raises_text(TypeError, "invalid null reference in method 'OvRect_contains', argument 2 of type 'ovix::Point const &'",
                P.OvRect().contains, None)
    raises_text(TypeError, "in method 'OvRect_contains', argument 2 of type 'ovix::Point const &'",
                P.OvRect().contains, P.OvPoint2f())


def test_corners_and_sizes_are_new_objects():
    r = P.OvRect(1, 2, 3, 4)
    tl = r.tl()
    tl.x = 100
    assert r.x == 1
    rr = P.RotatedRect(P.OvPoint2f(1, 2), P.OvSize2f(3, 4), 30)
    b = rr.bounding_rect()
    rr.center.x = 50
    assert b.x < 10


def test_rotated_rect_fields_are_views_and_setters_copy():
    p = P.OvPoint2f(1, 2)
    rr = P.RotatedRect(p, P.OvSize2f(3, 4), 30)
    p.x = 9
    assert rr.center.x == 1.0  # the constructor copied
    view = rr.center
    view.x = 5.0
    assert rr.center.x == 5.0
    rr.center = p
    p.x = 7
    assert rr.center.x == 9.0
    size = rr.size
    del rr  # the view keeps its rectangle alive
    assert (size.width, size.height) == (3.0, 4.0)


def rotated_corners(cx, cy, w, h, angle):
    """Bottom-left, top-left, top-right, bottom-right of the rectangle turned by angle degrees."""
    t = math.radians(angle)
    c, s = math.cos(t), math.sin(t)
    out = []
    for dx, dy in [(-w / 2, h / 2), (-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2)]:
        out.append((cx + dx * c - dy * s, cy + dx * s + dy * c))
    return out


@pytest.mark.parametrize("cx, cy, w, h, angle", [(1, 2, 3, 4, 30), (0, 0, 10, 2, 0), (-5.5, 7.25, 1, 8, 90),
                                                 (100, 50, 20, 5, -45), (3, 3, 0, 0, 12), (1e3, -1e3, 7, 3, 200)])
def test_rotated_rect_points_and_bounding_rect(cx, cy, w, h, angle):
    rr = P.RotatedRect(P.OvPoint2f(cx, cy), P.OvSize2f(w, h), angle)
    v = P.OvPoint2fVec(6)
    assert rr.points(v[1]) is None
    got = [(v[i].x, v[i].y) for i in range(1, 5)]
    want = rotated_corners(f32(cx), f32(cy), f32(w), f32(h), f32(angle))
    assert np.allclose(got, want, atol=1e-3 * max(1, abs(cx), abs(cy)))
    assert (v[0].x, v[5].x) == (0.0, 0.0)  # nothing written outside the four slots
    xs, ys = [p[0] for p in got], [p[1] for p in got]
    b = rr.bounding_rect()
    assert (b.x, b.y) == (math.floor(min(xs)), math.floor(min(ys)))
    # the smallest holding every corner, with x <= px < x + width
    assert (b.x + b.width - 1, b.y + b.height - 1) == (math.floor(max(xs)), math.floor(max(ys)))


def test_rotated_rect_points_refuses_short_destinations():
    rr = P.RotatedRect(P.OvPoint2f(1, 2), P.OvSize2f(3, 4), 30)
    v = P.OvPoint2fVec(4)
    for dest in (v[1], P.OvPoint2f()):
        with pytest.raises(ValueError, match="at least 4 elements"):
            rr.points(dest)
    with pytest.raises(TypeError):
        rr.points(None)
    assert [(p.x, p.y) for p in v] == [(0.0, 0.0)] * 4


def test_rotated_rect_from_three_corners():
    corners = [P.OvPoint2f(0, 0), P.OvPoint2f(4, 0), P.OvPoint2f(4, 2)]
    rr = P.RotatedRect(*corners)
    assert (rr.center.x, rr.center.y, rr.size.width, rr.size.height) == (2.0, 1.0, 4.0, 2.0)


ROUNDING = [
    (P.floor, [(2.7, 2), (-2.3, -3), (-2.0, -2), (-0.5, -1), (5, 5), (True, 1), (2147483647.5, 2147483647),
               (-2147483648.0, -2147483648)]),
    (P.ceil, [(2.1, 3), (-2.7, -2), (-0.5, 0), (3.0, 3), (-2147483648.5, -2147483648), (2147483646.5, 2147483647)]),
    (P.round, [(0.5, 0), (-0.5, 0), (1.5, 2), (2.5, 2), (-2.5, -2), (3.5, 4), (-3.5, -4), (2.6, 3), (-2.6, -3),
               (2147483647.4, 2147483647), (-2147483648.5, -2147483648)]),
]


@pytest.mark.parametrize("fn, cases", ROUNDING)
def test_rounding(fn, cases):
    assert [fn(v) for v, _ in cases] == [r for _, r in cases]
    name = fn.__name__
    for bad in ("a", None, 10**400):
        raises_text(TypeError, "in method '%s', argument 1 of type 'double'" % name, fn, bad)
    with pytest.raises(ValueError):
        fn(NAN)
    for out in (INF, -INF, 2147483648.0, -2147483649.0, 1e300):
        with pytest.raises(OverflowError):
            fn(out)


def test_rounding_edges_of_the_range():
    with pytest.raises(OverflowError):
        P.floor(-2147483648.5)
    with pytest.raises(OverflowError):
        P.ceil(2147483647.5)
    with pytest.raises(OverflowError):
        P.round(2147483647.5)  # the even neighbour is 2^31


def test_help_texts():
    assert _pyovix.new_OvSize2f.__doc__ == "default constructor"
    assert _pyovix.OvRect_area.__doc__ == "area (width*height) of the rectangle"
    assert _pyovix.OvPoint3d_x_get.__doc__ == "x coordinate of the 3D point"
    assert _pyovix.TermCriteria_epsilon_set.__doc__ == "the desired accuracy"
    assert _pyovix.round.__doc__.startswith("\nconvert value to it's nearest integer.when there are two\n")
    assert _pyovix.new_Moments.__doc__ == ("\n*Overload 1:*\nthe default constructor\n\n|\n\n*Overload 2:*\n"
                                           "the full constructor\n")


def test_delete_of_a_view_leaves_its_owner_alone():
    rr = P.RotatedRect(P.OvPoint2f(1, 2), P.OvSize2f(3, 4), 30)
    view = rr.size
    assert _pyovix.delete_OvSize2f(view) is None
    assert (rr.size.width, rr.size.height) == (3.0, 4.0)
    v = P.OvPoint2fVec(4)
    assert _pyovix.delete_OvPoint2f(v[0]) is None
    assert len(v) == 4
