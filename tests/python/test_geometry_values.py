"""Python classes of the geometry values: points, vectors, sizes, angles, rotated rectangles,
polygons, the geometry base, and the point arithmetic functions."""

import gc
import math

import pytest

import _pyovix as c
import pyovix as m
from conftest import G, f32, overload_text, overloads, wh, xy

INT_MIN, INT_MAX = -2**31, 2**31 - 1


def ring(cls, pts, pcls):
    r = cls()
    for x, y in pts:
        r.append(pcls(x, y))
    return r


# --------------------------------------------------------------------------------------------
# Constructors and their overload choice
# --------------------------------------------------------------------------------------------

CONSTRUCTED = [
    (m.Point2f, (), xy, (0.0, 0.0)),
    (m.Point2f, (1, 2), xy, (1.0, 2.0)),
    (m.Point2f, (lambda: m.Point2i(3, 4),), xy, (3.0, 4.0)),
    (m.Point2f, (lambda: m.Vector2f(5, 6),), xy, (5.0, 6.0)),
    (m.Point2f, (float("inf"), 0), xy, (float("inf"), 0.0)),
    (m.Point2i, (), xy, (0, 0)),
    (m.Point2i, (lambda: m.Point2f(1.4, -1.6),), xy, (1, -2)),
    (m.Point2i, (lambda: m.Point2f(-2.5, 2.5),), xy, (-2, 3)),
    (m.Point2i, (True, INT_MIN), xy, (1, INT_MIN)),
    (m.Point2i, (lambda: m.Vector2i(7, 8),), xy, (7, 8)),
    (m.Vector2f, (), xy, (0.0, 0.0)),
    (m.Vector2f, (3, 4), xy, (3.0, 4.0)),
    (m.Vector2f, (lambda: m.Point2f(1.5, 2),), xy, (1.5, 2.0)),
    (m.Vector2f, (lambda: m.Vector2i(1, 2),), xy, (1.0, 2.0)),
    (m.Vector2f, (lambda: m.Vector2f(0.5, 2),), xy, (0.5, 2.0)),
    (m.Vector2i, (), xy, (0, 0)),
    (m.Vector2i, (1, -2), xy, (1, -2)),
    (m.Vector2i, (lambda: m.Point2i(3, 4),), xy, (3, 4)),
    (m.Vector2i, (lambda: m.Vector2i(5, 6),), xy, (5, 6)),
    (m.Size2f, (), wh, (0.0, 0.0)),
    (m.Size2f, (3, 4), wh, (3.0, 4.0)),
    (m.Size2f, (lambda: m.Size2i(4294967295, 16777217),), wh, (4294967296.0, 16777216.0)),
    (m.Size2i, (), wh, (0, 0)),
    (m.Size2i, (4294967295, 0), wh, (4294967295, 0)),
    (m.Size2i, (lambda: m.Size2f(2.5, -1.6),), wh, (3, 4294967294)),
    (m.Radian, (), lambda r: r.radian, 0.0),
    (m.Radian, (1,), lambda r: r.radian, 1.0),
    (m.Radian, (True,), lambda r: r.radian, 1.0),
    (m.Radian, (0.1,), lambda r: r.radian, f32(0.1)),
]


@pytest.mark.parametrize("cls,args,read,expected", CONSTRUCTED)
def test_constructor_picks_the_overload(cls, args, read, expected):
    args = [a() if callable(a) else a for a in args]
    obj = cls(*args)
    assert obj.thisown
    assert read(obj) == expected


P2F = [G + "Point2f::Point2f()", G + "Point2f::Point2f(meridex::geometry::Point2i const &)",
       G + "Point2f::Point2f(meridex::geometry::Point2f::Elem const &,meridex::geometry::Point2f::Elem const &)",
       G + "Point2f::Point2f(meridex::geometry::Point2f::Vector const &)"]
P2I = [G + "Point2i::Point2i()", G + "Point2i::Point2i(meridex::geometry::Point2f const &)",
       G + "Point2i::Point2i(meridex::geometry::Point2i::Elem const &,meridex::geometry::Point2i::Elem const &)",
       G + "Point2i::Point2i(meridex::geometry::Point2i::Vector const &)"]
V2F = [G + "Vector2f::Vector2f()",
       G + "Vector2f::Vector2f(meridex::geometry::Vector2f::Elem const &,meridex::geometry::Vector2f::Elem const &)",
       G + "Vector2f::Vector2f(meridex::geometry::Vector2f::Point const &)",
       G + "Vector2f::Vector2f(meridex::geometry::Vector2i const &)",
       G + "Vector2f::Vector2f(meridex::geometry::Vector2f const &)"]
V2I = [G + "Vector2i::Vector2i()",
       G + "Vector2i::Vector2i(meridex::geometry::Vector2i::Elem const &,meridex::geometry::Vector2i::Elem const &)",
       G + "Vector2i::Vector2i(meridex::geometry::Point2i const &)",
       G + "Vector2i::Vector2i(meridex::geometry::Vector2i const &)"]
S2F = [G + "Size2f::Size2f()", G + "Size2f::Size2f(meridex::geometry::Size2i const &)",
       G + "Size2f::Size2f(meridex::geometry::Size2f::Elem,meridex::geometry::Size2f::Elem)"]
S2I = [G + "Size2i::Size2i()", G + "Size2i::Size2i(meridex::geometry::Size2f const &)",
       G + "Size2i::Size2i(meridex::geometry::Size2i::Elem,meridex::geometry::Size2i::Elem)"]
RAD = [G + "Radian::Radian(float)", G + "Radian::Radian()"]


def rr_prototypes(cls, other):
    q = G + cls + "::"
    return [q + cls + "()", q + cls + "(" + G + other + " const &)",
            q + cls + "(" + q + "Point," + q + "Size," + G + "Radian)",
            q + cls + "(" + q + "Point," + q + "Size)",
            q + cls + "(" + q + "Point," + q + "Elem," + q + "Elem," + G + "Radian)",
            q + cls + "(" + q + "Point," + q + "Elem," + q + "Elem)"]


def polygon_prototypes(cls, other):
    q = G + cls + "::"
    return [q + cls + "()", q + cls + "(" + G + other + " const &)",
            q + cls + "(std::initializer_list< " + q + "Ring > const &)",
            q + cls + "(std::list< " + q + "Ring,std::allocator< " + q + "Ring > > const &)"]


REFUSED = [
    (m.Point2f, (lambda: m.Point2f(),), "new_Point2f", P2F),
    (m.Point2f, (None,), "new_Point2f", P2F),
    (m.Point2f, (1e39, 0), "new_Point2f", P2F),
    (m.Point2f, ("1", 0), "new_Point2f", P2F),
    (m.Point2i, (2**31, 0), "new_Point2i", P2I),
    (m.Point2i, (1.0, 2), "new_Point2i", P2I),
    (m.Point2i, (lambda: m.Vector2f(),), "new_Point2i", P2I),
    (m.Vector2f, (None,), "new_Vector2f", V2F),
    (m.Vector2f, ("x",), "new_Vector2f", V2F),
    (m.Vector2f, (1e39, 0), "new_Vector2f", V2F),
    (m.Vector2i, (1.5, 2), "new_Vector2i", V2I),
    (m.Vector2i, (2**31, 0), "new_Vector2i", V2I),
    (m.Size2f, (lambda: m.Size2f(),), "new_Size2f", S2F),
    (m.Size2f, (1,), "new_Size2f", S2F),
    (m.Size2i, (-1, 2), "new_Size2i", S2I),
    (m.Size2i, (1.5, 2), "new_Size2i", S2I),
    (m.Radian, ("1",), "new_Radian", RAD),
    (m.Radian, (1e39,), "new_Radian", RAD),
    (m.Radian, (lambda: m.Radian(),), "new_Radian", RAD),
    (m.RotateRect2f, (lambda: m.RotateRect2f(),), "new_RotateRect2f", rr_prototypes("RotateRect2f", "RotateRect2i")),
    (m.RotateRect2f, (None,), "new_RotateRect2f", rr_prototypes("RotateRect2f", "RotateRect2i")),
    (m.RotateRect2f, (lambda: m.Point2f(), lambda: m.Size2f(), 0.5), "new_RotateRect2f",
     rr_prototypes("RotateRect2f", "RotateRect2i")),
    (m.RotateRect2i, (lambda: m.Point2i(), 4.0, 2.0), "new_RotateRect2i", rr_prototypes("RotateRect2i", "RotateRect2f")),
    (m.RotateRect2i, (lambda: m.Point2i(), 3.0, 3), "new_RotateRect2i", rr_prototypes("RotateRect2i", "RotateRect2f")),
    (m.Polygon2f, (lambda: m.Polygon2f(),), "new_Polygon2f", polygon_prototypes("Polygon2f", "Polygon2i")),
    (m.Polygon2f, (lambda: m.Ring2f(),), "new_Polygon2f", polygon_prototypes("Polygon2f", "Polygon2i")),
    (m.Polygon2f, ([],), "new_Polygon2f", polygon_prototypes("Polygon2f", "Polygon2i")),
    (m.Polygon2i, (lambda: m.Polygon2i(),), "new_Polygon2i", polygon_prototypes("Polygon2i", "Polygon2f")),
]


@pytest.mark.parametrize("cls,args,name,prototypes", REFUSED)
def test_constructor_without_fitting_overload(cls, args, name, prototypes):
    args = [a() if callable(a) else a for a in args]
    with pytest.raises(TypeError) as err:
        cls(*args)
    assert str(err.value) == overload_text(name, prototypes)


def test_too_many_constructor_arguments_head_the_overload_text():
    with pytest.raises(TypeError) as err:
        c.new_Radian(1, 2)
    assert str(err.value) == ("new_Radian expected at most 1 arguments, got 2\nAdditional information:\n"
                              + overload_text("new_Radian", RAD))


ROTATE_RECTS = [
    (lambda: m.RotateRect2f(), (0.0, 0.0), (0.0, 0.0), 0.0),
    (lambda: m.RotateRect2f(m.Point2f(1, 2), m.Size2f(3, 4)), (1.0, 2.0), (3.0, 4.0), 0.0),
    (lambda: m.RotateRect2f(m.Point2f(1, 2), m.Size2f(3, 4), m.Radian(0.5)), (1.0, 2.0), (3.0, 4.0), 0.5),
    (lambda: m.RotateRect2f(m.Point2f(0, 0), 4.0, 2.0), (2.0, 1.0), (4.0, 2.0), 0.0),
    (lambda: m.RotateRect2f(m.Point2f(10, 20), 4, 2, m.Radian.FromDegree(30)),
     (f32(11.232051), f32(21.866026)), (4.0, 2.0), f32(math.pi / 6)),
    (lambda: m.RotateRect2f(m.RotateRect2i(m.Point2i(1, 2), m.Size2i(3, 4))), (1.0, 2.0), (3.0, 4.0), 0.0),
    (lambda: m.RotateRect2i(), (0, 0), (0, 0), 0.0),
    (lambda: m.RotateRect2i(m.Point2i(0, 0), m.Size2i(3, 3)), (0, 0), (3, 3), 0.0),
    (lambda: m.RotateRect2i(m.Point2i(0, 0), 3, 3), (1, 1), (3, 3), 0.0),
    (lambda: m.RotateRect2i(m.Point2i(-5, -5), 3, 3), (-3, -3), (3, 3), 0.0),
    (lambda: m.RotateRect2i(m.RotateRect2f(m.Point2f(1.5, -1.5), m.Size2f(2.5, 3))), (2, -1), (3, 3), 0.0),
]


@pytest.mark.parametrize("make,center,size,angle", ROTATE_RECTS)
def test_rotate_rect_constructors(make, center, size, angle):
    r = make()
    assert xy(r.center) == pytest.approx(center, abs=2e-6)
    assert wh(r.size) == size
    assert r.radian.radian == pytest.approx(angle, abs=1e-7)


def test_constructor_arguments_are_copied():
    p, s, a = m.Point2f(1, 2), m.Size2f(3, 4), m.Radian(0.5)
    r = m.RotateRect2f(p, s, a)
    p.x, s.w, a.radian = 9, 9, 9
    assert (xy(r.center), wh(r.size), r.radian.radian) == ((1.0, 2.0), (3.0, 4.0), 0.5)


# --------------------------------------------------------------------------------------------
# Type codes and the geometry base
# --------------------------------------------------------------------------------------------

TYPED = [
    (m.Radian, 0, "Radian"), (m.Size2f, 2, "Size2f"), (m.Size2i, 3, "Size2i"),
    (m.Point2f, 4, "Point2f"), (m.Point2i, 5, "Point2i"), (m.Vector2f, 6, "Vector2f"),
    (m.Vector2i, 7, "Vector2i"), (m.Ring2f, 14, "Ring2f"), (m.Ring2i, 15, "Ring2i"),
    (m.Polygon2f, 18, "Polygon2f"), (m.Polygon2i, 19, "Polygon2i"),
    (m.RotateRect2f, 20, "RotateRect2f"), (m.RotateRect2i, 21, "RotateRect2i"),
]


@pytest.mark.parametrize("cls,code,name", TYPED)
def test_type_codes_and_names(cls, code, name):
    obj = cls()
    assert obj.type() == code == getattr(m, "IGeometry_k" + name)
    assert getattr(c, name + "_type")(obj) == code
    assert c.IGeometry_type(obj) == code
    assert c.IGeometry_type_name(obj) == G + name


def test_type_of_a_view_is_its_own_class():
    r = m.RotateRect2f()
    assert c.IGeometry_type(r.center) == 4
    assert c.IGeometry_type(r.radian) == 0


BASE_ERRORS = [
    (c.Radian_type, lambda: m.Point2f(), "in method 'Radian_type', argument 1 of type '" + G + "Radian const *'"),
    (c.IGeometry_type, lambda: 5, "in method 'IGeometry_type', argument 1 of type '" + G + "IGeometry const *'"),
    (c.IGeometry_type_name, lambda: "x", "in method 'IGeometry_type_name', argument 1 of type '" + G + "IGeometry const *'"),
    (c.Point2f_type, lambda: m.Vector2f(), "in method 'Point2f_type', argument 1 of type '" + G + "Point2f const *'"),
    (c.Size2f_area, lambda: m.Size2i(), "in method 'Size2f_area', argument 1 of type '" + G + "Size2f const *'"),
]


@pytest.mark.parametrize("func,arg,message", BASE_ERRORS)
def test_wrong_class_as_self(func, arg, message):
    with pytest.raises(TypeError) as err:
        func(arg())
    assert str(err.value) == message


@pytest.mark.parametrize("func", [c.IGeometry_type, c.Point2f_x_get, c.Point2i_type, c.Vector2f_length,
                                  c.Size2f_area, c.Radian_degree, c.RotateRect2f_center_get,
                                  c.Polygon2f_outer_get, c.Polygon2i_area])
def test_none_as_self_is_refused(func):
    with pytest.raises(TypeError) as err:
        func(None)
    assert "argument 1 of type" in str(err.value)


# --------------------------------------------------------------------------------------------
# Fields
# --------------------------------------------------------------------------------------------

FIELD_ERRORS = [
    (m.Point2f, "x", 1e39, OverflowError, "Point2f_x_set", G + "Point2f::Elem"),
    (m.Point2f, "y", "1", TypeError, "Point2f_y_set", G + "Point2f::Elem"),
    (m.Point2i, "x", 2**31, OverflowError, "Point2i_x_set", G + "Point2i::Elem"),
    (m.Point2i, "x", 1.0, TypeError, "Point2i_x_set", G + "Point2i::Elem"),
    (m.Vector2i, "x", 2**31, OverflowError, "Vector2i_x_set", G + "Vector2i::Elem"),
    (m.Vector2i, "y", 1.5, TypeError, "Vector2i_y_set", G + "Vector2i::Elem"),
    (m.Vector2f, "x", 1e39, OverflowError, "Vector2f_x_set", G + "Vector2f::Elem"),
    (m.Size2i, "w", -1, OverflowError, "Size2i_w_set", G + "Size2i::Elem"),
    (m.Size2i, "h", 2**32, OverflowError, "Size2i_h_set", G + "Size2i::Elem"),
    (m.Size2i, "w", 2.0, TypeError, "Size2i_w_set", G + "Size2i::Elem"),
    (m.Size2f, "w", 1e39, OverflowError, "Size2f_w_set", G + "Size2f::Elem"),
    (m.Radian, "radian", 1e39, OverflowError, "Radian_radian_set", "float"),
    (m.RotateRect2f, "center", m.Point2i(), TypeError, "RotateRect2f_center_set", G + "RotateRect2f::Point *"),
    (m.RotateRect2f, "radian", 0.5, TypeError, "RotateRect2f_radian_set", G + "Radian *"),
    (m.RotateRect2i, "size", m.Size2f(), TypeError, "RotateRect2i_size_set", G + "RotateRect2i::Size *"),
    (m.Polygon2f, "outer", m.Ring2i(), TypeError, "Polygon2f_outer_set", G + "Polygon2f::Ring *"),
    (m.Polygon2f, "outer", [], TypeError, "Polygon2f_outer_set", G + "Polygon2f::Ring *"),
    (m.Polygon2f, "inners", [m.Ring2f()], TypeError, "Polygon2f_inners_set", G + "Polygon2f::RingList *"),
    (m.Polygon2i, "inners", m.Ring2iVec(), None, None, None),
]


@pytest.mark.parametrize("cls,field,value,exc,name,declared", FIELD_ERRORS)
def test_field_setter_conversion(cls, field, value, exc, name, declared):
    obj = cls()
    before = getattr(obj, field)
    before = before if isinstance(before, (int, float)) else None
    if exc is None:
        setattr(obj, field, value)
        return
    with pytest.raises(exc) as err:
        setattr(obj, field, value)
    assert str(err.value) == "in method '%s', argument 2 of type '%s'" % (name, declared)
    if before is not None:
        assert getattr(obj, field) == before


@pytest.mark.parametrize("setter,cls", [(c.RotateRect2f_center_set, m.RotateRect2f), (c.RotateRect2i_radian_set, m.RotateRect2i),
                                        (c.Polygon2f_outer_set, m.Polygon2f), (c.Polygon2i_inners_set, m.Polygon2i)])
def test_class_field_setter_refuses_none(setter, cls):
    with pytest.raises(TypeError):
        setter(cls(), None)


def test_field_setters_with_none_self_check_the_value_and_do_nothing():
    assert c.Point2i_x_set(None, 7) is None
    assert c.Polygon2f_outer_set(None, m.Ring2f()) is None
    with pytest.raises(OverflowError):
        c.Point2i_x_set(None, 2**31)


def test_field_accepts_infinity_and_bool():
    p, q = m.Point2f(), m.Point2i()
    p.x, q.x = float("inf"), True
    assert (p.x, q.x) == (float("inf"), 1)


# --------------------------------------------------------------------------------------------
# Views into rectangles and polygons, and their lifetime
# --------------------------------------------------------------------------------------------

def test_member_views_change_the_rectangle():
    r = m.RotateRect2f(m.Point2f(1, 2), m.Size2f(3, 4))
    center, size, angle = r.center, r.size, r.radian
    assert not center.thisown and not size.thisown and not angle.thisown
    center.x = 5
    size *= 2
    angle += m.Radian(1)
    center += m.Vector2f(1, 1)
    c.add_point(r.center, m.Point2f(1, 0))
    assert (xy(r.center), wh(r.size), r.radian.radian) == ((7.0, 3.0), (6.0, 8.0), 1.0)
    assert not r.size.thisown and r.thisown


def test_views_keep_their_owner_alive():
    r = m.RotateRect2i(m.Point2i(3, 4), m.Size2i(1, 2))
    center = r.center
    inners = m.Polygon2f().inners
    del r
    gc.collect()
    junk = [m.RotateRect2i(m.Point2i(9, 9), m.Size2i(9, 9)) for _ in range(50)]
    assert xy(center) == (3, 4)
    assert len(inners) == 0
    del junk


def test_setters_copy_the_value():
    r = m.RotateRect2f()
    p = m.Point2f(1, 2)
    r.center = p
    p.x = 7
    assert xy(r.center) == (1.0, 2.0)


def test_deleting_views_and_deleting_twice_frees_nothing_it_does_not_own():
    r = m.RotateRect2f(m.Point2f(1, 2), m.Size2f(3, 4))
    view = r.center
    assert c.delete_Point2f(view) is None
    assert xy(r.center) == (1.0, 2.0)
    p = m.Point2f(1, 2)
    assert c.delete_Point2f(p) is None
    assert c.delete_Point2f(p) is None
    assert c.delete_Point2f(None) is None
    with pytest.raises(TypeError):
        p.x
    poly = m.Polygon2f()
    assert c.delete_IGeometry(poly.outer) is None
    assert c.delete_IGeometry(poly) is None
    with pytest.raises(TypeError):
        poly.area()


def test_polygon_rings_are_views():
    poly = m.Polygon2f()
    assert (poly.type(), len(poly.outer), len(poly.inners)) == (18, 0, 0)
    outer = poly.outer
    square = ring(m.Ring2f, [(0, 0), (4, 0), (4, 4), (0, 4)], m.Point2f)
    poly.outer = square
    assert [xy(p) for p in outer] == [(0, 0), (4, 0), (4, 4), (0, 4)]
    poly.outer = poly.outer
    assert len(poly.outer) == 4
    poly.inners.append(ring(m.Ring2f, [(1, 1), (1, 2), (2, 2), (2, 1)], m.Point2f))
    assert (poly.area(), poly.perimeter()) == (15.0, 20.0)
    other = m.Polygon2f()
    other.inners = poly.inners
    poly.inners[0][0].x = 9
    assert other.inners[0][0].x == 1.0


def test_polygon_conversions():
    poly = m.Polygon2f()
    poly.outer = ring(m.Ring2f, [(0.5, -0.5), (2.5, -1.5), (1.49, 0)], m.Point2f)
    poly.inners.append(ring(m.Ring2f, [(0.4, 0.6)], m.Point2f))
    rounded = m.Polygon2i(poly)
    assert [xy(p) for p in rounded.outer] == [(1, 0), (3, -1), (1, 0)]
    assert xy(rounded.inners[0][0]) == (0, 1)
    back = m.Polygon2f(rounded)
    assert [xy(p) for p in back.outer] == [(1.0, 0.0), (3.0, -1.0), (1.0, 0.0)]


# --------------------------------------------------------------------------------------------
# Operators
# --------------------------------------------------------------------------------------------

BINARY = [
    (lambda: m.Point2f(1, 2) + m.Vector2f(0.5, 1), m.Point2f, (1.5, 3.0)),
    (lambda: m.Point2f(1, 2) - m.Vector2f(0.5, 1), m.Point2f, (0.5, 1.0)),
    (lambda: m.Point2f(1, 2) * 2, m.Point2f, (2.0, 4.0)),
    (lambda: m.Point2f(1, 2) / 4, m.Point2f, (0.25, 0.5)),
    (lambda: m.Point2f(1, -1) / 0.0, m.Point2f, (float("inf"), float("-inf"))),
    (lambda: m.Point2i(7, -7) / 2, m.Point2i, (3, -3)),
    (lambda: m.Point2i(INT_MAX, 0) + m.Vector2i(1, 0), m.Point2i, (INT_MIN, 0)),
    (lambda: m.Point2i(INT_MAX, 2) * 2, m.Point2i, (-2, 4)),
    (lambda: m.Vector2i(-7, 7) / 2, m.Vector2i, (-3, 3)),
    (lambda: m.Vector2i(1, 2) * 3, m.Vector2i, (3, 6)),
    (lambda: -m.Vector2i(INT_MIN, 1), m.Vector2i, (INT_MIN, -1)),
    (lambda: m.Vector2f(1, 2) * True, m.Vector2f, (1.0, 2.0)),
    (lambda: m.Vector2f(1, 2) - m.Vector2f(3, 5), m.Vector2f, (-2.0, -3.0)),
    (lambda: m.Vector2f(1, 0) / 0, m.Vector2f, (float("inf"), None)),
]


@pytest.mark.parametrize("expr,cls,expected", BINARY)
def test_binary_operators_answer_new_owned_values(expr, cls, expected):
    r = expr()
    assert type(r) is cls and r.thisown
    for got, want in zip(xy(r), expected):
        assert math.isnan(got) if want is None else got == want


SCALARS = [
    (lambda: m.Point2f(1, 2) * m.Point2f(3, 4), 11.0),
    (lambda: m.Point2i(2, 3) * m.Point2i(4, 5), 23),
    (lambda: m.Point2i(65536, 0) * m.Point2i(65536, 0), 0),
    (lambda: m.Vector2f(1, 0) * m.Vector2f(0, 1), 1.0),
    (lambda: m.Vector2f(0, 1) * m.Vector2f(1, 0), -1.0),
    (lambda: m.Vector2i(2, 3) * m.Vector2i(4, 5), -2),
    (lambda: m.Vector2i(1, 2) * m.Vector2i(3, 4), -2),
    (lambda: m.Vector2i(3, 4).length(), 5.0),
    (lambda: m.Vector2f(3, 4).length(), 5.0),
    (lambda: m.Vector2i(INT_MIN, INT_MIN).length(), f32(math.hypot(2**31, 2**31))),
]


@pytest.mark.parametrize("expr,expected", SCALARS)
def test_products_and_lengths(expr, expected):
    r = expr()
    assert type(r) is type(expected) and r == expected


EQUALITY = [
    (lambda: m.Point2f(0, 0) == m.Point2f(0.000005, 0), True),
    (lambda: m.Point2f(0, 0) == m.Point2f(1e-5, 0), False),
    (lambda: m.Point2i(1, 2) == m.Point2i(1, 2), True),
    (lambda: m.Point2f(1, 2) == m.Point2i(1, 2), False),
    (lambda: m.Point2f(1, 2) == m.Vector2f(1, 2.000001), True),
    (lambda: m.Point2i(1, 2) == m.Vector2i(1, 2), True),
    (lambda: m.Vector2i(1, 2) == m.Vector2i(1, 2), True),
    (lambda: m.Vector2i(1, 2) != m.Vector2i(1, 2), False),
    (lambda: m.Vector2i(1, 2) == (1, 2), False),
    (lambda: m.Vector2f(0, 0) == m.Vector2f(0.000009, -0.000009), True),
    (lambda: m.Size2f(1, 1) == m.Size2f(1.000001, 1), True),
    (lambda: m.Size2f(1, 1) == m.Size2f(1.0001, 1), False),
    (lambda: m.Size2f(1, 1) == m.Size2i(1, 1), False),
    (lambda: m.Radian(0) == m.Radian(0.000009), True),
    (lambda: m.Radian(0) != m.Radian(0.000009), False),
    (lambda: m.Radian(0) == m.Radian(1e-5), False),
    (lambda: m.Radian(0) == m.Radian(6.2831855), False),
    (lambda: m.Radian(1) == 1.0, False),
    (lambda: m.Radian(1) != 1.0, True),
    (lambda: m.RotateRect2f() == m.RotateRect2f(), True),
    (lambda: m.RotateRect2f() == m.RotateRect2i(), False),
    (lambda: m.Point2f() == None, False),  # noqa: E711
]


@pytest.mark.parametrize("expr,expected", EQUALITY)
def test_comparisons(expr, expected):
    assert expr() is expected


NOT_IMPLEMENTED = [
    (c.Point2f___add__, lambda: (m.Point2f(), m.Point2f())),
    (c.Point2f___add__, lambda: (None, m.Vector2f())),
    (c.Point2f___mul__, lambda: (m.Point2f(), 1e39)),
    (c.Point2f___mul__, lambda: (m.Point2f(), "2")),
    (c.Point2i___mul__, lambda: (m.Point2i(), 2.5)),
    (c.Point2i___mul__, lambda: (m.Point2i(), 2**40)),
    (c.Point2i___truediv__, lambda: (m.Point2i(), 2.5)),
    (c.Point2f___eq__, lambda: (m.Point2f(), m.Point2i())),
    (c.Point2f___eq__, lambda: (None, m.Point2f())),
    (c.Vector2i___mul__, lambda: (m.Vector2i(), 2**40)),
    (c.Vector2f___mul__, lambda: (m.Vector2f(), m.Point2f())),
    (c.Vector2f___mul__, lambda: (m.Vector2f(),)),
    (c.Vector2f___mul__, lambda: (m.Vector2f(), 1, 2)),
    (c.Vector2f___eq__, lambda: (m.Vector2f(), m.Point2f())),
    (c.Vector2f___truediv__, lambda: (m.Vector2f(), "x")),
    (c.Vector2i___add__, lambda: (m.Vector2i(), 1)),
    (c.Vector2f___neg__, lambda: (m.Point2f(),)),
    (c.Size2f___mul__, lambda: (m.Size2f(), m.Size2f())),
    (c.Size2f___eq__, lambda: (m.Size2f(), m.Size2i())),
    (c.Radian___add__, lambda: (m.Radian(), 1.0)),
    (c.Radian___ne__, lambda: (m.Radian(), None)),
    (c.Radian___neg__, lambda: (None,)),
    (c.RotateRect2f___eq__, lambda: (m.RotateRect2f(), m.RotateRect2i())),
]


@pytest.mark.parametrize("func,args", NOT_IMPLEMENTED)
def test_operators_answer_not_implemented_for_unfit_operands(func, args):
    assert func(*args()) is NotImplemented


@pytest.mark.parametrize("expr", [
    lambda: m.Point2f() + m.Point2f(),
    lambda: m.Point2i() * 2.5,
    lambda: m.Vector2i() / 2.5,
    lambda: m.Vector2i() + 1,
    lambda: m.Vector2i() * 2**40,
    lambda: m.Size2f() * "2",
    lambda: 2 * m.Vector2f(),
    lambda: m.Radian() + 1.0,
])
def test_unsupported_operands_end_in_pythons_type_error(expr):
    with pytest.raises(TypeError, match="unsupported operand|can't multiply"):
        expr()


OPERATOR_OVERFLOW = [
    (lambda: m.Point2f(1, 1) / 1e39, "Point2f___truediv__", G + "Point2f::Elem"),
    (lambda: m.Point2i(1, 1) / 2**40, "Point2i___truediv__", G + "Point2i::Elem"),
    (lambda: m.Vector2i(1, 1) / 2**40, "Vector2i___truediv__", G + "Vector2i::Elem"),
    (lambda: m.Vector2f(1, 1) / 1e39, "Vector2f___truediv__", G + "Vector2f::Elem"),
    (lambda: m.Size2f(1, 1) * 1e39, "Size2f___mul__", G + "Size2f::Elem"),
    (lambda: m.Size2f(1, 1) / 1e39, "Size2f___truediv__", G + "Size2f::Elem"),
]


@pytest.mark.parametrize("expr,name,declared", OPERATOR_OVERFLOW)
def test_out_of_range_operand_raises_overflow(expr, name, declared):
    with pytest.raises(OverflowError) as err:
        expr()
    assert str(err.value) == "in method '%s', argument 2 of type '%s'" % (name, declared)


# --------------------------------------------------------------------------------------------
# In-place operators
# --------------------------------------------------------------------------------------------

IN_PLACE = [
    (lambda: m.Point2f(1, 2), lambda a: a.__iadd__(m.Vector2f(1, 1)), xy, (2.0, 3.0)),
    (lambda: m.Point2f(1, 2), lambda a: a.__isub__(m.Vector2f(1, 1)), xy, (0.0, 1.0)),
    (lambda: m.Point2f(1, 2), lambda a: a.__imul__(3), xy, (3.0, 6.0)),
    (lambda: m.Point2f(1, 2), lambda a: a.__itruediv__(2), xy, (0.5, 1.0)),
    (lambda: m.Point2i(7, -7), lambda a: a.__itruediv__(2), xy, (3, -3)),
    (lambda: m.Point2i(INT_MAX, 1), lambda a: a.__iadd__(m.Vector2i(1, 1)), xy, (INT_MIN, 2)),
    (lambda: m.Point2i(INT_MAX, 1), lambda a: a.__imul__(2), xy, (-2, 2)),
    (lambda: m.Vector2i(1, 2), lambda a: a.__isub__(m.Vector2i(2, 2)), xy, (-1, 0)),
    (lambda: m.Vector2f(1, 2), lambda a: a.__imul__(2), xy, (2.0, 4.0)),
    (lambda: m.Vector2f(1, 0), lambda a: a.__itruediv__(0), xy, (float("inf"), None)),
    (lambda: m.Size2f(3, 4), lambda a: a.__imul__(2), wh, (6.0, 8.0)),
    (lambda: m.Size2f(3, 4), lambda a: a.__itruediv__(4), wh, (0.75, 1.0)),
    (lambda: m.Radian(1), lambda a: a.__iadd__(m.Radian(2)), lambda r: (r.radian,), (3.0,)),
    (lambda: m.Radian(3), lambda a: a.__isub__(m.Radian(0.5)), lambda r: (r.radian,), (2.5,)),
]


@pytest.mark.parametrize("make,op,read,expected", IN_PLACE)
def test_in_place_operators_answer_the_same_proxy(make, op, read, expected):
    a = make()
    alias = a
    result = op(a)
    assert result is alias and a.thisown
    for got, want in zip(read(alias), expected):
        assert math.isnan(got) if want is None else got == want


def test_in_place_statement_keeps_other_names_bound():
    p = m.Point2f(1, 1)
    q = p
    p += m.Vector2f(1, 2)
    assert p is q and xy(q) == (2.0, 3.0)


IN_PLACE_ERRORS = [
    (lambda: m.Point2f(1, 2), lambda a: a.__iadd__(m.Point2f()), TypeError, "Point2f___iadd__", G + "Point2f::Vector const &"),
    (lambda: m.Point2f(1, 2), lambda a: a.__imul__(m.Point2f()), TypeError, "Point2f___imul__", G + "Point2f::Elem"),
    (lambda: m.Point2f(1, 2), lambda a: a.__itruediv__(1e39), OverflowError, "Point2f___itruediv__", G + "Point2f::Elem"),
    (lambda: m.Point2i(1, 2), lambda a: a.__imul__(2.5), TypeError, "Point2i___imul__", G + "Point2i::Elem"),
    (lambda: m.Vector2i(1, 2), lambda a: a.__iadd__(1), TypeError, "Vector2i___iadd__", G + "Vector2i const &"),
    (lambda: m.Vector2f(1, 2), lambda a: a.__iadd__(None), TypeError, "Vector2f___iadd__", G + "Vector2f const &"),
    (lambda: m.Size2f(1, 2), lambda a: a.__imul__("x"), TypeError, "Size2f___imul__", G + "Size2f::Elem"),
    (lambda: m.Radian(1), lambda a: a.__iadd__(1.0), TypeError, "Radian___iadd__", G + "Radian const &"),
]


@pytest.mark.parametrize("make,op,exc,name,declared", IN_PLACE_ERRORS)
def test_in_place_errors_are_raised_and_change_nothing(make, op, exc, name, declared):
    a = make()
    before = [getattr(a, f) for f in ("x", "y", "w", "h", "radian") if hasattr(a, f)]
    with pytest.raises(exc) as err:
        op(a)
    assert str(err.value).endswith("in method '%s', argument 2 of type '%s'" % (name, declared))
    assert [getattr(a, f) for f in ("x", "y", "w", "h", "radian") if hasattr(a, f)] == before
    assert a.thisown


# --------------------------------------------------------------------------------------------
# Integer division that the processor cannot carry out
# --------------------------------------------------------------------------------------------

UNDIVIDABLE = [
    (lambda: m.Point2i(7, 7), lambda p: p / 0, ZeroDivisionError),
    (lambda: m.Point2i(INT_MIN, 0), lambda p: p / -1, OverflowError),
    (lambda: m.Point2i(7, 7), lambda p: p.__itruediv__(0), ZeroDivisionError),
    (lambda: m.Point2i(0, INT_MIN), lambda p: p.__itruediv__(-1), OverflowError),
    (lambda: m.Vector2i(7, 7), lambda v: v / 0, ZeroDivisionError),
    (lambda: m.Vector2i(1, INT_MIN), lambda v: v.__itruediv__(-1), OverflowError),
    (lambda: m.Point2i(7, 7), lambda p: c.divide_value(p, 0), ZeroDivisionError),
    (lambda: m.Point2i(5, INT_MIN), lambda p: c.divide_value(p, -1), OverflowError),
    (lambda: m.Point2i(7, 7), lambda p: c.divide_point(p, m.Point2i(1, 0)), ZeroDivisionError),
    (lambda: m.Point2i(5, INT_MIN), lambda p: c.divide_point(p, m.Point2i(1, -1)), OverflowError),
]


@pytest.mark.parametrize("make,op,exc", UNDIVIDABLE)
def test_undefined_integer_division_raises_and_leaves_the_value(make, op, exc):
    p = make()
    before = xy(p)
    with pytest.raises(exc):
        op(p)
    assert xy(p) == before


UNREPRESENTABLE = [
    lambda: m.Point2i(m.Point2f(float("nan"), 0)),
    lambda: m.Point2i(m.Point2f(0, 3e9)),
    lambda: m.Point2i(m.Point2f(-3e9, 0)),
    lambda: m.Size2i(m.Size2f(float("nan"), 0)),
    lambda: m.Size2i(m.Size2f(1e10, 0)),
    lambda: m.RotateRect2i(m.RotateRect2f(m.Point2f(float("inf"), 0), m.Size2f())),
    lambda: m.Polygon2i(_polygon_with_point(float("nan"))),
]


def _polygon_with_point(v):
    poly = m.Polygon2f()
    poly.outer.append(m.Point2f(v, 0))
    return poly


@pytest.mark.parametrize("expr", UNREPRESENTABLE)
def test_unrepresentable_float_to_int_raises_overflow(expr):
    with pytest.raises(OverflowError):
        expr()


# --------------------------------------------------------------------------------------------
# In-place point arithmetic functions
# --------------------------------------------------------------------------------------------

ARITHMETIC = [
    ("add_point", lambda: m.Point2f(1, 2), lambda: m.Point2f(0.5, 0.25), (1.5, 2.25)),
    ("subtract_point", lambda: m.Point2i(5, 5), lambda: m.Point2i(1, 7), (4, -2)),
    ("multiply_point", lambda: m.Point2f(2, 3), lambda: m.Point2f(4, -1), (8.0, -3.0)),
    ("divide_point", lambda: m.Point2i(7, -7), lambda: m.Point2i(2, 2), (3, -3)),
    ("divide_point", lambda: m.Point2f(1, 1), lambda: m.Point2f(0, 2), (float("inf"), 0.5)),
    ("add_value", lambda: m.Point2i(INT_MAX, 0), lambda: 1, (INT_MIN, 1)),
    ("subtract_value", lambda: m.Point2f(1, 2), lambda: 0.5, (0.5, 1.5)),
    ("multiply_value", lambda: m.Point2f(1.5, 2), lambda: 2, (3.0, 4.0)),
    ("multiply_value", lambda: m.Point2i(3, -4), lambda: 2, (6, -8)),
    ("multiply_value", lambda: m.Point2i(INT_MAX, 1), lambda: INT_MAX, (1, INT_MAX)),
    ("divide_value", lambda: m.Point2i(7, -7), lambda: 2, (3, -3)),
    ("divide_value", lambda: m.Point2f(-1, 1), lambda: 0.0, (float("-inf"), float("inf"))),
]


@pytest.mark.parametrize("name,make_p,make_q,expected", ARITHMETIC)
def test_point_arithmetic_changes_the_first_point(name, make_p, make_q, expected):
    p, q = make_p(), make_q()
    q_before = xy(q) if hasattr(q, "x") else q
    assert getattr(c, name)(p, q) is None
    assert xy(p) == expected
    assert (xy(q) if hasattr(q, "x") else q) == q_before


def test_same_point_twice():
    p = m.Point2f(3, 4)
    c.subtract_point(p, p)
    assert xy(p) == (0.0, 0.0)
    q = m.Point2i(3, 4)
    c.add_point(q, q)
    assert xy(q) == (6, 8)


def arithmetic_prototypes(name):
    if name.endswith("_point"):
        return [G + name + "(meridex::geometry::Point2f &,meridex::geometry::Point2f const &)",
                G + name + "(meridex::geometry::Point2i &,meridex::geometry::Point2i const &)"]
    return [G + name + "(meridex::geometry::Point2f &,float const &)",
            G + name + "(meridex::geometry::Point2i &,int32_t const &)"]


ARITHMETIC_REFUSED = [
    ("subtract_value", (m.Point2i(), 2.5)),
    ("subtract_value", (m.Point2i(), 2**31)),
    ("add_value", (m.Point2f(), 1e39)),
    ("add_value", (m.Point2f(), "1")),
    ("add_point", (None, m.Point2f())),
    ("multiply_point", (m.Vector2f(), m.Point2f())),
    ("divide_point", (m.Point2f(), m.Point2i())),
    ("multiply_value", (m.Point2f(),)),
]


@pytest.mark.parametrize("name,args", ARITHMETIC_REFUSED)
def test_point_arithmetic_without_fitting_overload(name, args):
    with pytest.raises(TypeError) as err:
        getattr(c, name)(*args)
    assert str(err.value) == overload_text(name, arithmetic_prototypes(name))


def test_point_arithmetic_with_three_arguments():
    with pytest.raises(TypeError) as err:
        c.add_value(m.Point2f(), 1, 2)
    assert str(err.value) == ("add_value expected at most 2 arguments, got 3\nAdditional information:\n"
                              + overload_text("add_value", arithmetic_prototypes("add_value")))


# --------------------------------------------------------------------------------------------
# Free operators between points, vectors and scalars
# --------------------------------------------------------------------------------------------

FREE_OPERATORS = [
    ("vector2f_eq_point2f", lambda: (m.Vector2f(0, 0), m.Point2f(0.000009, 0)), True),
    ("vector2f_eq_point2f", lambda: (m.Vector2f(0, 0), m.Point2f(f32(1e-5), 0)), False),
    ("vector2f_eq_point2f", lambda: (m.Vector2f(float("nan"), 0), m.Point2f(float("nan"), 0)), False),
    ("vector2i_eq_point2i", lambda: (m.Vector2i(1, 2), m.Point2i(1, 3)), False),
    ("vector2f_add_point2f", lambda: (m.Vector2f(1, 2), m.Point2f(3, 4)), (m.Point2f, (4.0, 6.0))),
    ("vector2i_add_point2i", lambda: (m.Vector2i(1, 2), m.Point2i(INT_MAX, 4)), (m.Point2i, (INT_MIN, 6))),
    ("point2i_add_vector2f", lambda: (m.Point2i(1, 2), m.Vector2f(0.5, 0.5)), (m.Point2f, (1.5, 2.5))),
    ("vector2f_add_point2i", lambda: (m.Vector2f(0.5, 0.5), m.Point2i(1, 2)), (m.Point2f, (1.5, 2.5))),
    ("point2f_minus_point2f", lambda: (m.Point2f(1, 2), m.Point2f(3, 5)), (m.Vector2f, (-2.0, -3.0))),
    ("point2i_minus_point2i", lambda: (m.Point2i(INT_MIN, 2), m.Point2i(1, 5)), (m.Vector2i, (INT_MAX, -3))),
    ("point2i_minus_vector2f", lambda: (m.Point2i(1, 2), m.Vector2f(0.5, 0.5)), (m.Point2f, (0.5, 1.5))),
    ("Point2i_minus_point2f", lambda: (m.Point2i(1, 2), m.Point2f(0.5, 0.5)), (m.Vector2f, (0.5, 1.5))),
    ("point2f_minus_Point2i", lambda: (m.Point2f(0.5, 0.5), m.Point2i(1, 2)), (m.Vector2f, (-0.5, -1.5))),
    ("float_mutiply_point2f", lambda: (2, m.Point2f(1, 2)), (m.Point2f, (2.0, 4.0))),
    ("float_mutiply_point2f", lambda: (float("inf"), m.Point2f(1, 0)), (m.Point2f, (float("inf"), None))),
    ("int32_mutiply_point2i", lambda: (True, m.Point2i(1, 2)), (m.Point2i, (1, 2))),
    ("float_mutiply_vector2f", lambda: (0.5, m.Vector2f(1, 2)), (m.Vector2f, (0.5, 1.0))),
    ("int32_mutiply_vector2i", lambda: (3, m.Vector2i(1, -2)), (m.Vector2i, (3, -6))),
    ("point2i_mutiply_float", lambda: (m.Point2i(3, -2), 0.5), (m.Point2f, (1.5, -1.0))),
    ("float_mutiply_point2i", lambda: (0.5, m.Point2i(3, -2)), (m.Point2f, (1.5, -1.0))),
    ("vector2i_mutiply_float", lambda: (m.Vector2i(3, -2), 0.5), (m.Vector2f, (1.5, -1.0))),
    ("float_mutiply_vector2i", lambda: (0.5, m.Vector2i(3, -2)), (m.Vector2f, (1.5, -1.0))),
]


@pytest.mark.parametrize("name,args,expected", FREE_OPERATORS)
def test_free_operators(name, args, expected):
    args = args()
    before = [repr(xy(a)) for a in args if hasattr(a, "x")]
    r = getattr(c, name)(*args)
    if isinstance(expected, bool):
        assert r is expected
    else:
        cls, values = expected
        assert type(r) is cls and r.thisown
        for got, want in zip(xy(r), values):
            assert math.isnan(got) if want is None else got == want
        assert all(r is not a for a in args)
    assert [repr(xy(a)) for a in args if hasattr(a, "x")] == before


@pytest.mark.parametrize("name,args", [
    ("vector2f_eq_point2f", (m.Vector2f(), 5)),
    ("vector2f_add_point2f", (m.Vector2f(), None)),
    ("vector2f_add_point2f", (m.Point2f(), m.Vector2f())),
    ("int32_mutiply_point2i", (1.5, m.Point2i())),
    ("point2i_minus_point2i", (m.Point2i(),)),
    ("float_mutiply_vector2i", (1, m.Vector2i(), 3)),
])
def test_free_operators_answer_not_implemented(name, args):
    assert getattr(c, name)(*args) is NotImplemented


@pytest.mark.parametrize("name,args,message", [
    ("int32_mutiply_point2i", (2**31, m.Point2i()), "in method 'int32_mutiply_point2i', argument 1 of type 'int32_t'"),
    ("int32_mutiply_vector2i", (-2**31 - 1, m.Vector2i()), "in method 'int32_mutiply_vector2i', argument 1 of type 'int32_t'"),
    ("float_mutiply_point2f", (1e39, m.Point2f()), "in method 'float_mutiply_point2f', argument 1 of type 'float'"),
    ("point2i_mutiply_float", (m.Point2i(), 1e39), "in method 'point2i_mutiply_float', argument 2 of type 'float'"),
])
def test_free_operators_raise_overflow(name, args, message):
    with pytest.raises(OverflowError) as err:
        getattr(c, name)(*args)
    assert str(err.value) == message


# --------------------------------------------------------------------------------------------
# Sizes, angles and rotated rectangles
# --------------------------------------------------------------------------------------------

MEASURES = [
    (lambda: m.Size2f(3, 4).area(), 12.0),
    (lambda: m.Size2i(70000, 70000).area(), 605032704),
    (lambda: m.Size2i(65536, 65536).area(), 0),
    (lambda: m.RotateRect2f(m.Point2f(), m.Size2f(2.5, 4)).area(), 10.0),
    (lambda: m.RotateRect2f(m.Point2f(), m.Size2f(2.5, 4)).perimeter(), 13.0),
    (lambda: m.RotateRect2f().area(), 0.0),
    (lambda: m.RotateRect2i(m.Point2i(), m.Size2i(4294967294, 3)).area(), 4294967290),
    (lambda: m.RotateRect2i(m.Point2i(), m.Size2i(4294967294, 3)).perimeter(), 2),
    (lambda: m.RotateRect2i(m.Point2i(), m.Size2i(4294967294, 3)).long_side(), 4294967294),
    (lambda: m.RotateRect2i(m.Point2i(), m.Size2i(5, 3)).short_side(), 3),
    (lambda: m.RotateRect2f(m.Point2f(), m.Size2f(5, 3)).long_side(), 5.0),
    (lambda: m.Radian.FromDegree(180).radian, f32(math.pi)),
    (lambda: m.Radian.FromDegree(90).radian, 1.5707963705062866),
    (lambda: m.Radian(f32(math.pi)).degree(), 180.0),
    (lambda: m.Radian.FromDegree(30).degree(), 30.0),
    (lambda: m.Radian(1).degree(), f32(57.295776)),
    (lambda: m.Radian(7).norm().radian, f32(0.7168145)),
    (lambda: m.Radian(-1).norm().radian, f32(5.2831855)),
    (lambda: m.Radian(-1e-8).norm().radian, f32(6.2831855)),
    (lambda: m.Radian(1).norm(0.5).radian, 0.0),
    (lambda: math.copysign(1, m.Radian(-6.2831855).norm().radian), -1.0),
    (lambda: math.isnan(m.Radian(1).norm(0).radian), True),
    (lambda: math.copysign(1, (-m.Radian(0)).radian), -1.0),
    (lambda: xy(m.Radian(0).unit_vector()), (1.0, 0.0)),
    (lambda: xy(m.Radian.FromDegree(90).unit_vector()), (f32(-4.371139e-08), 1.0)),
    (lambda: m.Vector2f(0, 1).azimuth().radian, f32(math.pi / 2)),
    (lambda: m.Vector2f(-1, -1).azimuth().radian, f32(-3 * math.pi / 4)),
    (lambda: m.Vector2i(0, 1).azimuth().radian, f32(math.pi / 2)),
]


@pytest.mark.parametrize("expr,expected", MEASURES)
def test_measures(expr, expected):
    assert expr() == expected


def test_size_scaling_keeps_the_operand():
    s = m.Size2f(3, 4)
    assert (wh(s * 2), wh(s / 2), wh(s)) == ((6.0, 8.0), (1.5, 2.0), (3.0, 4.0))
    inf_nan = m.Size2f(1, 0) / 0
    assert inf_nan.w == float("inf") and math.isnan(inf_nan.h)


def test_radian_from_degree_answers_a_view_of_the_same_angle():
    a = m.Radian()
    b = a.from_degree(90)
    assert not b.thisown and a.radian == b.radian == 1.5707963705062866
    b.radian = 0
    assert a.radian == 0.0
    neg = -m.Radian(2)
    assert neg.radian == -2.0 and neg.thisown


def test_rotate_rect_results_by_value():
    r = m.RotateRect2f(m.Point2f(0, 0), m.Size2f(4, 2), m.Radian(f32(3 * math.pi / 4)))
    corners = r.to_ring()
    assert type(corners) is m.Ring2f and len(corners) == 4 and corners.thisown
    r.center.x = 100
    assert all(abs(p.x) < 10 for p in corners)
    assert type(r.bounding_box()) is m.Rect2f
    n = r.norm()
    assert type(n) is m.RotateRect2f and wh(n.size) == (2.0, 4.0)
    assert n.radian.radian == pytest.approx(math.pi / 4, abs=1e-6)
    assert type(r.norm_compatible_opencv()) is m.RotateRect2f
    ri = m.RotateRect2i(m.Point2i(0, 0), m.Size2i(2, 2))
    assert type(ri.to_ring()) is m.Ring2i and type(ri.bounding_box()) is m.Rect2i
    assert not hasattr(ri, "norm") and not hasattr(c, "RotateRect2i_norm")


# --------------------------------------------------------------------------------------------
# Help texts of the method table
# --------------------------------------------------------------------------------------------

CENTRE = "根据旋转矩形中心点，大小和方位角构造旋转矩形."
CORNER = "根据旋转矩形的原点、宽高及方向创建图形（仅为兼容，已不建议使用）"
DOCS = [
    ("new_Point2f", overloads("Default constructor,no initialization.", "Construct a new Point with number type conversion.",
                              "Constructor to set two values.", "Constructor to set a Vector.")),
    ("new_Point2i", overloads("Default constructor,no initialization.",
                              "Construct a new Point with number type conversion (round to the nearest integer number).",
                              "Constructor to set two values.", "Constructor to set a Vector.")),
    ("Point2f___eq__", "Numerical comparison with vectors of the same type."),
    ("Point2i___eq__", "\nNumerical comparison with vectors of the same type.\n\n:type rhs: :py:class:`Vector`\n"
                       ":param rhs: Vector to compare\n:rtype: boolean\n:return: true if equal\n:rtype: boolean\n:return: false\n"),
    ("Point2i___isub__", "Translation of points"),
    ("Point2f___itruediv__", "Point coordinates reduced"),
    ("Point2i___imul__", "Enlarge point coordinates"),
    ("Point2f___mul__", overloads("Enlarge point coordinates", "点积")),
    ("Point2i___mul__", overloads("Enlarge point coordinates", "dot product")),
    ("Point2f_type", None),
    ("new_RotateRect2f", overloads(" Default constructor,no initialization.", " Construct a new Point with number type conversion.",
                                   CENTRE, CENTRE, CORNER, CORNER)),
    ("new_RotateRect2i", overloads(" Default constructor,no initialization.", CENTRE, CENTRE, CORNER, CORNER)),
    ("RotateRect2i___eq__", "任意对角两点描述平行矩形."),
    ("RotateRect2f_bounding_box", "Get the bounding box"),
    ("RotateRect2i_bounding_box", "Get the bounding box."),
    ("RotateRect2i_long_side", "Convert the long side length of the rectangle."),
    ("RotateRect2f_center_set", "中心点."),
    ("RotateRect2i_radian_get", "偏转角度"),
    ("RotateRect2f_size_get", None),
    ("RotateRect2f_norm", "\nNormalize the radian into (0, kPi / 2].\n\nWidth and height will be exchanged due to angle change.\n"
                          ":rtype: :py:class:`RotateRect2f`\n:return: RotateRect2f with radian in (0, kPi / 2].\n"),
    ("new_Vector2i", overloads("Default constructor.", "Constructor to set two values.", "Constructor to set a Point.")),
    ("new_Vector2f", overloads("Default constructor,no initialization.", "Constructor to set two values.",
                               "Constructor to set a Point.", "Construct a new Vecotr with number type conversion.")),
    ("Vector2f___neg__", "Inversion of vectors"),
    ("Vector2i___iadd__", "Addition of vectors"),
    ("Vector2f___sub__", "Subtraction of vectors"),
    ("Vector2i___truediv__", "Reduction of vectors"),
    ("Vector2f___imul__", "Amplification of vectors"),
    ("Vector2f___mul__", overloads("Amplification of vectors", "vector product")),
    ("Vector2i_azimuth", "Azimuth of vectors"),
    ("Vector2f_length", "\nModulus of a vector\n\n:rtype: float\n:return: float Modulus length.\n"),
    ("Vector2i_length", "\nModulus of a vector\n\n:rtype: float\n:return: float Modulus length\n"),
    ("new_Polygon2f", overloads(" Default constructor,creating an empty Polygon.", " Construct a new Polygon with number type conversion.",
                                "Constructor taking std::initializer_list,filling the Polygon.")),
    ("new_Polygon2i", overloads(" Default constructor,creating an empty Polygon.",
                                "Constructor taking std::initializer_list,filling the Polygon.")),
    ("Polygon2i_inners_set", "零个或多个内环,方向与外环相反."),
    ("new_Size2f", overloads(" Construct a new Point with number type conversion.",
                             "\nConstruct a new Size 2f object.\n\n:type w: float\n:param w: Width (cols).\n"
                             ":type h: float\n:param h: Height (rows).")),
    ("new_Size2i", overloads(" Construct a new Point with number type conversion (round to the nearest integer number).",
                             "\nConstruct a new Size2i object.\n\n:type w: int\n:param w: Width (cols).\n"
                             ":type h: int\n:param h: Height (rows).")),
    ("Size2f_w_set", "Width (cols) and height (rows)."),
    ("Size2i_w_get", "Width and height."),
    ("Size2f_h_get", None),
    ("new_Radian", "\nConstruct a new Radian object.\n\n:type radian: float, optional\n:param radian: Radian.\n"),
    ("Radian_norm", "\nNormalize the radian into [0, mod)\n\n:type mod: float, optional\n:param mod: Divisor.\n"
                    ":rtype: :py:class:`Radian`\n:return: NO_DISCARD Radian in [0, mod)\n"),
    ("Radian___ne__", "\nCheck if two Radian are not equal to each other.\n\n:type other: :py:class:`Radian`\n:param other:\n"
                      ":rtype: boolean\n:return: true if not equal\n"),
    ("Radian_radian_get", "Radian data."),
    ("Radian___neg__", "\nGet negative Radian.\n\n:rtype: :py:class:`Radian`\n:return: Radian negative Radian.\n"),
    ("Radian___eq__", "\nCheck if two Radian are equal.\n\n:type rhs: :py:class:`Radian`\n:param rhs: Other Radian.\n"
                      ":rtype: boolean\n:return: true if two Radian are equal.\n"),
    ("Radian_FromDegree", "\nConstruct radian from degree.\n\n:type degree: float\n:param degree:\n"
                          ":rtype: :py:class:`Radian`\n:return: Radian\n"),
    ("Radian_from_degree", "\nSet the radian of the degree conversion.\n\n:type degree: float\n:param degree: Degree.\n"
                           ":rtype: :py:class:`Radian`\n:return: Radian& reference to this object.\n"),
    ("Radian_unit_vector", "\nGet Radian correspond to unit vector.\n\nThe direction of the unit vector is the same as the "
                           "direction of\nthe Radian, i.e. from the positive direction of the x-axis to the positive\n"
                           "direction of the y-axis is positive direction of the angle defination.\n"
                           ":rtype: :py:class:`Vector2f`\n:return: NO_DISCARD Vector2f unit vector in the same direction as the\n"
                           "    Radian.\n"),
    ("Radian_degree", "\nGet the degree of the radian conversion.\n\n:rtype: float\n:return: NO_DISCARD float degree.\n"),
    ("Radian_type", None),
    ("Vector2f_azimuth", "\nAzimuth of vectors\n\n:rtype: :py:class:`Radian`\n:return: The radian of the rotation of the vector "
                         "from the positive\n    direction of the x-axis to the positive direction of the y-axis(±π).\n"),
    ("RotateRect2i_to_ring", "\nconvert the rotate rectangle to ring. The order of the points is\nconsistent with the order in which "
                             "the rays from the center point are\nrotated in the positive direction and scanned in the positive "
                             "direction.\n"),
    ("RotateRect2f_norm_compatible_opencv", "\nNormalize the radian into (0, kPi / 2] like opencv.\n\nWidth and height will be "
                                            "exchanged due to angle change.\n:rtype: :py:class:`RotateRect2f`\n"
                                            ":return: RotateRect2f with radian in (0, kPi / 2].\n"),
    ("Polygon2f_area", "\n多边形面积\n\nWarning: \n如果内环描述不正确,如与外环相同方向,则计算面积时会重复计算内环面积.\n"
                       "可以通过 see correct() 来修正几何图形,以得到正确的期望结果.\n内环相互相切或与外环相切时仍可以得到正确的多边形面积.\n"),
    ("Polygon2i_perimeter", "\n多边形周长\n\nWarning: 如果内环互相相切,或与外环相切,则计算周长时会重复计算相切边长.\n"),
    ("Polygon2f_outer_get", "外环,从x轴正方向向y轴正方向描述各点,开包."),
    ("Polygon2i_type", None),
    ("Radian___iadd__", None),
    ("IGeometry_type", "\nEnumerate value of geometry types.\n\n:rtype: int\n:return: GeometryType\n"),
    ("IGeometry_type_name", "\nName of geometry types.\n\n:rtype: string\n:return: const char*\n"),
    ("add_point", None),
    ("float_mutiply_point2f", None),
]


@pytest.mark.parametrize("name,text", DOCS)
def test_help_texts(name, text):
    assert getattr(c, name).__doc__ == text
