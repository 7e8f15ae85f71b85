"""Conversions, transforms, the 3x3 transform matrix with its builders, and the geometry
exception classes as Python sees them."""

import gc
import math

import pytest

import pyovix
from conftest import _pyovix, G, count_text, overload_text, pts, raises_text

P2f, P2i = pyovix.Point2f, pyovix.Point2i


def sample(name):
    """A small non-trivial instance of a geometry class, by class name."""
    f = name.endswith("2f")
    P = P2f if f else P2i
    pts = [P(0, 0), P(4, 0), P(4, 3), P(0, 3)]
    if name in ("Point2f", "Point2i"):
        return P(1, 2)
    if name in ("Vector2f", "Vector2i"):
        return getattr(pyovix, name)(1, 2)
    if name in ("Segment2f", "Segment2i"):
        return getattr(pyovix, name)(P(1, 2), P(3, 4))
    if name in ("LineString2f", "LineString2i", "Ring2f", "Ring2i", "MultiPoint2f", "MultiPoint2i"):
        return getattr(pyovix, name)(pts)
    if name in ("Polygon2f", "Polygon2i"):
        poly = getattr(pyovix, name)()
        poly.outer = sample("Ring" + name[-2:])
        return poly
    if name in ("MultiPolygon2f", "MultiPolygon2i", "MultiLineString2f", "MultiLineString2i"):
        multi = getattr(pyovix, name)()
        multi.append(sample(name[5:]))
        return multi
    if name in ("Rect2f", "Rect2i"):
        return getattr(pyovix, name)(P(1, 2), 3, 4)
    if name in ("RotateRect2f", "RotateRect2i"):
        size = pyovix.Size2f(4, 2) if f else pyovix.Size2i(4, 2)
        return getattr(pyovix, name)(P(5, 5), size, pyovix.Radian(0))
    if name == "Ellipse2f":
        return pyovix.Ellipse2f(P2f(1, 1), 3, 2, pyovix.Radian(0))
    if name == "Arc2f":
        return pyovix.Arc2f(P2f(1, 1), 2, pyovix.Radian(0), pyovix.Radian(1))
    if name == "Circle2f":
        return pyovix.Circle2f(P2f(1, 1), 2)
    if name == "Line2f":
        return pyovix.Line2f(1, 0, 0)
    raise KeyError(name)


SNAPSHOT_FIELDS = [("x", "y"), ("w", "h"), ("first", "second"), ("outer", "inners"), ("min_corner", "size"),
                   ("center", "radius", "start_angle", "end_angle"), ("center", "size", "radian"),
                   ("center", "axis", "radian"), ("center", "radius"), ("radian",)]


def snapshot(obj):
    """The value of a geometry object as nested tuples of numbers."""
    for fields in SNAPSHOT_FIELDS:
        if all(hasattr(obj, f) for f in fields):
            return tuple(snapshot(getattr(obj, f)) for f in fields)
    if hasattr(obj, "__len__"):
        return tuple(snapshot(item) for item in obj)
    return obj


def matrix(*values):
    return pyovix.Matrix3f(*[float(v) for v in values])


# --- exception classes -----------------------------------------------------------------------

def test_geometry_exception_classes_are_python_exceptions():
    assert issubclass(pyovix.GeometryException, Exception)
    assert issubclass(pyovix.WktReadError, pyovix.GeometryException)


@pytest.mark.parametrize("make, what, code, info, name", [
    (lambda: pyovix.GeometryException(), "", -20000, ("", "", "", 0, -20000), "class meridex::geometry::Exception"),
    (lambda: pyovix.GeometryException(-1, "m", "f", "x.cpp", 7), "m", -1, ("m", "f", "x.cpp", 7, -1),
     "class meridex::geometry::Exception"),
    (lambda: pyovix.WktReadError("bad", "g", "w.cpp", 3), "bad", -20000, ("bad", "g", "w.cpp", 3, -20000),
     "class meridex::geometry::WktReadError"),
])
def test_exception_constructors(make, what, code, info, name):
    e = make()
    assert (_pyovix.GeometryException_what(e), e.err_code(), e.name()) == (what, code, name)
    i = e.get_info()
    assert (i.msg, i.func, i.file, i.line, i.err_code) == info
    assert str(e) == what


GEOMETRY_EXCEPTION_PROTOTYPES = [
    G + "Exception::Exception()",
    G + "Exception::Exception(int,std::string const &,std::string const &,std::string const &,int)",
]


@pytest.mark.parametrize("args", [(-1, "m", "f", "x"), (1.0, "m", "f", "x", 7), ("a",)])
def test_exception_constructor_without_a_fitting_form(args):
    raises_text(TypeError, overload_text("new_GeometryException", GEOMETRY_EXCEPTION_PROTOTYPES),
                _pyovix.new_GeometryException, *args)


def test_exception_constructor_with_too_many_arguments():
    raises_text(TypeError, count_text("new_GeometryException", 5, 6, GEOMETRY_EXCEPTION_PROTOTYPES),
                _pyovix.new_GeometryException, -1, "m", "f", "x", 7, 8)


def test_info_view_writes_through_and_keeps_its_exception_alive():
    e = pyovix.GeometryException(-1, "m", "f", "x", 7)
    info = e.get_info()
    info.msg = "changed"
    assert e.what() == "changed"
    del e
    gc.collect()
    assert info.msg == "changed" and info.line == 7


@pytest.mark.parametrize("setter, value, error, text", [
    (_pyovix.ExceptionInfo_line_set, 2 ** 31, OverflowError, "in method 'ExceptionInfo_line_set', argument 2 of type 'int'"),
    (_pyovix.ExceptionInfo_line_set, 1.0, TypeError, "in method 'ExceptionInfo_line_set', argument 2 of type 'int'"),
    (_pyovix.ExceptionInfo_err_code_set, "1", TypeError, "in method 'ExceptionInfo_err_code_set', argument 2 of type 'int'"),
    (_pyovix.ExceptionInfo_msg_set, 5, TypeError, "in method 'ExceptionInfo_msg_set', argument 2 of type 'std::string const &'"),
])
def test_info_field_setters_refuse_bad_values(setter, value, error, text):
    raises_text(error, text, setter, pyovix.ExceptionInfo(), value)


def test_info_defaults_and_setter_on_none():
    i = pyovix.ExceptionInfo()
    assert (i.msg, i.func, i.file, i.line, i.err_code) == ("", "", "", 0, -20000)
    assert _pyovix.ExceptionInfo_msg_set(None, "x") is None


@pytest.mark.parametrize("call", [
    _pyovix.GeometryException_what, _pyovix.GeometryException_name, _pyovix.GeometryException_err_code,
    _pyovix.GeometryException_get_info, _pyovix.ExceptionInfo_msg_get, _pyovix.ExceptionInfo_line_get,
])
def test_none_as_the_object_is_refused(call):
    with pytest.raises(TypeError):
        call(None)


def test_handle_error_and_enable_exception():
    assert pyovix.geo_handle_error(pyovix.WktReadError("a", "b", "c", 1)) is None
    raises_text(TypeError, "invalid null reference in method 'geo_handle_error', argument 1 of type "
                "'meridex::geometry::Exception &'", pyovix.geo_handle_error, None)
    raises_text(TypeError, "in method 'geo_handle_error', argument 1 of type 'meridex::geometry::Exception &'",
                pyovix.geo_handle_error, 5)


# --- Matrix3f --------------------------------------------------------------------------------

MATRIX_PROTOTYPES = [
    G + "Matrix3f::Matrix3f(float)",
    G + "Matrix3f::Matrix3f()",
    G + "Matrix3f::Matrix3f(std::array< float,3 > const &,std::array< float,3 > const &,std::array< float,3 > const &)",
    G + "Matrix3f::Matrix3f(float,float,float,float,float,float,float,float,float)",
    G + "Matrix3f::Matrix3f(" + G + "Matrix3f const &)",
    G + "Matrix3f::Matrix3f(" + G + "Matrix3f &&)",
]


@pytest.mark.parametrize("args, expected", [
    ((), (1, 0, 0, 0, 1, 0, 0, 0, 1)),
    ((2,), (2, 0, 0, 0, 2, 0, 0, 0, 2)),
    ((True,), (1, 0, 0, 0, 1, 0, 0, 0, 1)),
    (tuple(range(9)), tuple(range(9))),
])
def test_matrix_constructors(args, expected):
    assert pyovix.Matrix3f(*args) == matrix(*expected)


def test_matrix_copy_is_deep():
    a = matrix(*range(9))
    b = pyovix.Matrix3f(a)
    assert b == a and b.this != a.this
    b2 = b * pyovix.Matrix3f(2)
    assert not (b2 == a) and b == a


@pytest.mark.parametrize("args", [(1e39,), (1, 2), tuple(range(5)), tuple(range(8)), (1,) * 8 + ("x",),
                                  ([1, 0, 0], [0, 1, 0], [0, 0, 1]), (None,)])
def test_matrix_constructor_without_a_fitting_form(args):
    raises_text(TypeError, overload_text("new_Matrix3f", MATRIX_PROTOTYPES), _pyovix.new_Matrix3f, *args)


def test_matrix_constructor_with_ten_arguments():
    raises_text(TypeError, count_text("new_Matrix3f", 9, 10, MATRIX_PROTOTYPES), _pyovix.new_Matrix3f, *range(10))


@pytest.mark.parametrize("delta, equal", [(1e-6, True), (1e-4, False), (float("nan"), False)])
def test_matrix_equality_is_tolerant(delta, equal):
    assert (matrix(*range(9)) == matrix(*[v + delta for v in range(9)])) is equal


def test_matrix_product_is_row_by_column():
    a, b = matrix(1, 2, 0, 0, 1, 0, 0, 0, 1), matrix(1, 0, 0, 3, 1, 0, 0, 0, 1)
    assert a * b == matrix(7, 2, 0, 3, 1, 0, 0, 0, 1)
    assert b * a == matrix(1, 2, 0, 3, 7, 0, 0, 0, 1)
    assert a == matrix(1, 2, 0, 0, 1, 0, 0, 0, 1)


@pytest.mark.parametrize("call", [
    lambda m: _pyovix.Matrix3f___eq__(m, 5), lambda m: _pyovix.Matrix3f___eq__(m, None),
    lambda m: _pyovix.Matrix3f___mul__(m, 2), lambda m: _pyovix.Matrix3f___mul__(m),
])
def test_matrix_operators_answer_not_implemented(call):
    assert call(pyovix.Matrix3f()) is NotImplemented


AT_PROTOTYPES = [G + "Matrix3f::at(size_t,size_t)", G + "Matrix3f::at(size_t,size_t) const"]


def test_matrix_at_answers_an_element_record():
    record = _pyovix.Matrix3f_at(pyovix.Matrix3f(), 0, 0)
    assert not isinstance(record, float) and "float *" in repr(record)


@pytest.mark.parametrize("args", [(-1, 0), (1.0, 0), (0,)])
def test_matrix_at_without_a_fitting_form(args):
    raises_text(TypeError, overload_text("Matrix3f_at", AT_PROTOTYPES), _pyovix.Matrix3f_at, pyovix.Matrix3f(), *args)


@pytest.mark.parametrize("row, col", [(3, 0), (0, 3), (2 ** 40, 0)])
def test_matrix_at_beyond_the_matrix(row, col):
    with pytest.raises(ValueError):
        _pyovix.Matrix3f_at(pyovix.Matrix3f(), row, col)


def test_matrix_at_and_delete_with_none():
    with pytest.raises(TypeError):
        _pyovix.Matrix3f_at(None, 0, 0)
    assert _pyovix.delete_Matrix3f(None) is None


# --- transform-matrix builders ---------------------------------------------------------------

C, S = math.cos(0.5), math.sin(0.5)


@pytest.mark.parametrize("call, expected", [
    (lambda: pyovix.get_scale_transform(2, 3), (2, 0, 0, 0, 3, 0, 0, 0, 1)),
    (lambda: pyovix.get_scale_transform(P2f(1, 1), 2, 3), (2, 0, -1, 0, 3, -2, 0, 0, 1)),
    (lambda: pyovix.get_flip_transform(pyovix.Line2f(1, 0, 0)), (-1, 0, 0, 0, 1, 0, 0, 0, 1)),
    (lambda: pyovix.get_translate_transform(5, -2), (1, 0, 5, 0, 1, -2, 0, 0, 1)),
    (lambda: pyovix.get_rotate_transform(pyovix.Radian(0)), (1, 0, 0, 0, 1, 0, 0, 0, 1)),
    (lambda: pyovix.get_rotate_transform(pyovix.Radian(0.5)), (C, -S, 0, S, C, 0, 0, 0, 1)),
    (lambda: pyovix.get_rotate_transform(P2f(1, 2), pyovix.Radian(0.5)),
     (C, -S, (1 - C) * 1 + S * 2, S, C, -S * 1 + (1 - C) * 2, 0, 0, 1)),
    (lambda: pyovix.get_inverse_transform(matrix(2, 0, 4, 0, 4, 8, 0, 0, 1)), (0.5, 0, -2, 0, 0.25, -2, 0, 0, 1)),
    (lambda: pyovix.get_affine_transform([P2f(0, 0), P2f(1, 0), P2f(0, 1)], [P2f(1, 1), P2f(3, 1), P2f(1, 4)]),
     (2, 0, 1, 0, 3, 1, 0, 0, 1)),
    (lambda: pyovix.get_perspective_transform([P2f(0, 0), P2f(1, 0), P2f(1, 1), P2f(0, 1)],
                                              [P2f(0, 0), P2f(2, 0), P2f(2, 2), P2f(0, 2)]),
     (2, 0, 0, 0, 2, 0, 0, 0, 1)),
])
def test_builders(call, expected):
    result = call()
    assert type(result) is pyovix.Matrix3f and result.thisown
    assert result == matrix(*expected)


def test_affine_takes_any_point_list():
    src, dst = [P2f(0, 0), P2f(1, 0), P2f(0, 1)], [P2f(1, 1), P2f(3, 1), P2f(1, 4)]
    expected = pyovix.get_affine_transform(src, dst)
    for s, d in [(pyovix.Point2fVec(src), pyovix.Point2fVec(dst)), (pyovix.Ring2f(src), tuple(dst)),
                 (pyovix.MultiPoint2f(src), pyovix.LineString2f(dst))]:
        assert pyovix.get_affine_transform(s, d) == expected


VECTOR = "std::vector< meridex::geometry::Point2f,std::allocator< meridex::geometry::Point2f > > const &"


@pytest.mark.parametrize("call, error, text", [
    (lambda: pyovix.get_affine_transform([P2f(0, 0), 1, P2f(0, 1)], [P2f()] * 3), TypeError,
     "in method 'get_affine_transform', argument 1 of type '%s'" % VECTOR),
    (lambda: pyovix.get_perspective_transform([P2f()] * 4, None), TypeError,
     "invalid null reference in method 'get_perspective_transform', argument 2 of type '%s'" % VECTOR),
    (lambda: pyovix.get_translate_transform(1e39, 0), OverflowError,
     "in method 'get_translate_transform', argument 1 of type 'float'"),
    (lambda: pyovix.get_flip_transform(None), TypeError,
     "invalid null reference in method 'get_flip_transform', argument 1 of type 'meridex::geometry::Line2f const &'"),
    (lambda: pyovix.get_inverse_transform(5), TypeError,
     "in method 'get_inverse_transform', argument 1 of type 'meridex::geometry::Matrix3f const &'"),
    (lambda: pyovix.get_scale_transform(1e39, 1), TypeError, overload_text("get_scale_transform", [
        G + "get_scale_transform(float,float)", G + "get_scale_transform(meridex::geometry::Point2f const &,float,float)"])),
    (lambda: pyovix.get_rotate_transform(0.5), TypeError, overload_text("get_rotate_transform", [
        G + "get_rotate_transform(meridex::geometry::Radian const &)",
        G + "get_rotate_transform(meridex::geometry::Point2f const &,meridex::geometry::Radian const &)"])),
])
def test_builder_argument_errors(call, error, text):
    raises_text(error, text, call)


@pytest.mark.parametrize("call", [
    lambda: pyovix.get_affine_transform([P2f(0, 0), P2f(1, 0)], [P2f(0, 0), P2f(1, 0), P2f(0, 1)]),
    lambda: pyovix.get_affine_transform([], []),
    lambda: pyovix.get_perspective_transform([P2f()] * 4, [P2f()] * 3),
])
def test_builders_refuse_too_few_points(call):
    with pytest.raises(ValueError):
        call()


@pytest.mark.parametrize("call", [
    lambda: pyovix.get_inverse_transform(pyovix.Matrix3f(0)),
    lambda: pyovix.get_affine_transform([P2f(0, 0), P2f(1, 1), P2f(2, 2)], [P2f(0, 0), P2f(1, 0), P2f(0, 1)]),
])
def test_singular_systems_raise(call):
    with pytest.raises(Exception):
        call()


# --- convert ---------------------------------------------------------------------------------

CONVERT_ROWS = [
    ("Point2f", "Point2f"), ("Point2f", "Vector2f"), ("Point2i", "Point2f"), ("Point2i", "Point2i"),
    ("Point2i", "Vector2i"), ("LineString2f", "LineString2f"), ("LineString2f", "Ring2f"),
    ("LineString2f", "Polygon2f"), ("LineString2i", "LineString2i"), ("LineString2i", "Ring2i"),
    ("LineString2i", "Polygon2i"), ("Ring2f", "LineString2f"), ("Ring2f", "Ring2f"), ("Ring2f", "Polygon2f"),
    ("Ring2i", "LineString2i"), ("Ring2i", "Ring2i"), ("Ring2i", "Polygon2i"), ("Polygon2f", "Polygon2f"),
    ("Polygon2i", "Polygon2i"), ("Rect2f", "Ring2f"), ("Rect2f", "Polygon2f"), ("Rect2f", "Rect2f"),
    ("Rect2i", "Ring2i"), ("Rect2i", "Polygon2i"), ("Rect2i", "Rect2i"), ("RotateRect2f", "Ring2f"),
    ("RotateRect2f", "Polygon2f"), ("RotateRect2i", "Ring2i"), ("RotateRect2i", "Polygon2i"),
    ("Arc2f", "Circle2f"), ("Vector2f", "Vector2f"), ("Vector2i", "Vector2i"), ("Vector2i", "Vector2f"),
    ("Segment2f", "Segment2f"), ("Segment2i", "Segment2i"), ("Segment2i", "Segment2f"),
    ("LineString2i", "LineString2f"), ("Ring2i", "Ring2f"), ("Polygon2i", "Polygon2f"), ("Rect2i", "Rect2f"),
    ("MultiPolygon2i", "MultiPolygon2f"), ("MultiLineString2i", "MultiLineString2f"),
]
CONVERT_PROTOTYPES = ["%sconvert(%s%s const &,%s%s &)" % (G, G, a, G, b) for a, b in CONVERT_ROWS]


# What the output of some rows holds afterwards, read from the output.
CONVERT_RESULTS = {
    ("Point2f", "Vector2f"): lambda out: (out.x, out.y) == (1, 2),
    ("Point2i", "Point2f"): lambda out: (out.x, out.y) == (1.0, 2.0) and isinstance(out.x, float),
    ("LineString2f", "Polygon2f"): lambda out: len(out.outer) == 4 and len(out.inners) == 0,
    ("Ring2i", "Ring2f"): lambda out: pts(out) == [(0, 0), (4, 0), (4, 3), (0, 3)],
    ("Rect2i", "Rect2f"): lambda out: (out.min_corner.x, out.min_corner.y, out.size.w, out.size.h) == (1, 2, 3, 4),
    ("Arc2f", "Circle2f"): lambda out: (out.center.x, out.center.y, out.radius) == (1, 1, 2),
    ("MultiPolygon2i", "MultiPolygon2f"): lambda out: len(out) == 1 and len(out[0].outer) == 4,
}


@pytest.mark.parametrize("a, b", CONVERT_ROWS)
def test_convert_fills_the_output_in_place(a, b):
    source, output = sample(a), getattr(pyovix, b)()
    assert pyovix.convert(source, output) is None
    assert type(output) is getattr(pyovix, b)
    if (a, b) in CONVERT_RESULTS:
        assert CONVERT_RESULTS[(a, b)](output)
    if a == b:
        assert snapshot(output) == snapshot(source)
    assert snapshot(source) == snapshot(sample(a))


def test_convert_replaces_a_polygon_and_writes_through_views():
    poly = sample("Polygon2f")
    poly.inners = pyovix.RingVec2f([sample("Ring2f")]) if hasattr(pyovix, "RingVec2f") else poly.inners
    pyovix.convert(pyovix.Ring2f([P2f(0, 0), P2f(1, 0), P2f(0, 1)]), poly)
    assert len(poly.outer) == 3 and len(poly.inners) == 0
    holder = sample("Polygon2i")
    view = holder.outer
    pyovix.convert(pyovix.Ring2i([P2i(0, 0), P2i(9, 0), P2i(0, 9)]), view)
    assert pts(holder.outer) == [(0, 0), (9, 0), (0, 9)]


@pytest.mark.parametrize("args", [
    (sample("Ring2f"), pyovix.Ring2i()), (sample("Ring2f"), None), (None, pyovix.Ring2f()),
    (sample("Ring2f"), pyovix.Rect2f()), (sample("Ring2f"),), ((1, 2), pyovix.Point2f()),
])
def test_convert_without_a_fitting_pair(args):
    raises_text(TypeError, overload_text("convert", CONVERT_PROTOTYPES), pyovix.convert, *args)


def test_convert_with_three_arguments():
    raises_text(TypeError, count_text("convert", 2, 3, CONVERT_PROTOTYPES), pyovix.convert, P2f(), P2f(), P2f())


def test_convert_one_object_as_source_and_output():
    ring = sample("Ring2i")
    pyovix.convert(ring, ring)
    assert pts(ring) == [(0, 0), (4, 0), (4, 3), (0, 3)]


# --- convert_to_int --------------------------------------------------------------------------

TO_INT_ROWS = [("Vector2f", "Vector2i"), ("Point2f", "Point2i"), ("Segment2f", "Segment2i"),
               ("LineString2f", "LineString2i"), ("Ring2f", "Ring2i"), ("Polygon2f", "Polygon2i"),
               ("Rect2f", "Rect2i"), ("MultiPolygon2f", "MultiPolygon2i"), ("MultiLineString2f", "MultiLineString2i")]
TO_INT_PROTOTYPES = [p for f, _ in TO_INT_ROWS for p in (
    "%sconvert_to_int(%s%s const &,%sGeoConvertToIntStrategy)" % (G, G, f, G), "%sconvert_to_int(%s%s const &)" % (G, G, f))]


@pytest.mark.parametrize("f, i", TO_INT_ROWS)
@pytest.mark.parametrize("strategy", [(), (0,), (1,)])
def test_convert_to_int_gives_a_new_integer_object(f, i, strategy):
    value = sample(f)
    a, b = pyovix.convert_to_int(value, *strategy), pyovix.convert_to_int(value, *strategy)
    assert type(a) is getattr(pyovix, i) and a.thisown and a.this != b.this


@pytest.mark.parametrize("x, y, strategy, expected", [
    (2.5, -2.5, (), (3, -2)),
    (2.7, -2.7, (pyovix.kRetainIntPart,), (2, -2)),
    (2.7, -2.7, (True,), (2, -2)),
    (2.7, -2.7, (False,), (3, -3)),
    (2.7, -2.7, (7,), (3, -3)),
    (2.7, -2.7, (-1,), (3, -3)),
])
def test_convert_to_int_rounding(x, y, strategy, expected):
    p = pyovix.convert_to_int(P2f(x, y), *strategy)
    assert (p.x, p.y) == expected


@pytest.mark.parametrize("x, strategy", [(3e9, 0), (-3e9, 0), (3e9, 1), (float("nan"), 0), (float("inf"), 1)])
def test_convert_to_int_beyond_32_bits_raises_overflow(x, strategy):
    with pytest.raises(OverflowError):
        pyovix.convert_to_int(P2f(x, 0), strategy)


def test_convert_to_int_of_a_polygon_keeps_its_inner_rings():
    poly = sample("Polygon2f")
    poly.inners.append(pyovix.Ring2f([P2f(1, 1), P2f(1, 2), P2f(2, 2)]))
    result = pyovix.convert_to_int(poly)
    assert len(result.inners) == 1 and len(pyovix.convert_to_int(pyovix.Ring2f())) == 0


@pytest.mark.parametrize("args", [(P2f(), 1.0), (P2f(), 2 ** 31), (P2f(), None), (P2i(1, 2),),
                                  (pyovix.RotateRect2f(),), (None,), ()])
def test_convert_to_int_without_a_fitting_form(args):
    raises_text(TypeError, overload_text("convert_to_int", TO_INT_PROTOTYPES), pyovix.convert_to_int, *args)


def test_convert_to_int_with_three_arguments():
    raises_text(TypeError, count_text("convert_to_int", 2, 3, TO_INT_PROTOTYPES), pyovix.convert_to_int, P2f(), 0, 0)


# --- rotation, scaling and translation -------------------------------------------------------

ROTATE_ROWS = [("Point2f", "Point2f"), ("LineString2f", "LineString2f"), ("Ring2f", "Ring2f"),
               ("Polygon2f", "Polygon2f"), ("RotateRect2f", "RotateRect2f"), ("Ellipse2f", "Ellipse2f"),
               ("Vector2f", "Vector2f"), ("Segment2f", "Segment2f"), ("MultiPoint2f", "MultiPoint2f"),
               ("MultiPolygon2f", "MultiPolygon2f"), ("Rect2f", "RotateRect2f"), ("Point2i", "Point2i"),
               ("LineString2i", "LineString2i"), ("Ring2i", "Ring2i"), ("Polygon2i", "Polygon2i"),
               ("RotateRect2i", "RotateRect2i"), ("Vector2i", "Vector2i"), ("Segment2i", "Segment2i"),
               ("MultiPoint2i", "MultiPoint2i"), ("MultiPolygon2i", "MultiPolygon2i"), ("Rect2i", "RotateRect2i")]
SCALE_ROWS = [("Point2f", "Point2f"), ("LineString2f", "LineString2f"), ("Ring2f", "Ring2f"),
              ("Polygon2f", "Polygon2f"), ("Rect2f", "Rect2f"), ("Vector2f", "Vector2f"), ("Segment2f", "Segment2f"),
              ("MultiPoint2f", "MultiPoint2f"), ("MultiPolygon2f", "MultiPolygon2f"), ("RotateRect2f", "Ring2f"),
              ("Point2i", "Point2i"), ("LineString2i", "LineString2i"), ("Ring2i", "Ring2i"),
              ("Polygon2i", "Polygon2i"), ("Rect2i", "Rect2i"), ("Vector2i", "Vector2i"), ("Segment2i", "Segment2i"),
              ("MultiPoint2i", "MultiPoint2i"), ("MultiPolygon2i", "MultiPolygon2i"), ("RotateRect2i", "Ring2i")]
TRANSLATE_ROWS = [(c, c) for c in (
    "Point2f", "LineString2f", "Ring2f", "Polygon2f", "Rect2f", "RotateRect2f", "Ellipse2f", "Vector2f", "Segment2f",
    "MultiPoint2f", "MultiPolygon2f", "Point2i", "LineString2i", "Ring2i", "Polygon2i", "Rect2i", "RotateRect2i",
    "Vector2i", "Segment2i", "MultiPoint2i", "MultiPolygon2i")]

FAMILIES = {
    "transform_rotate": (ROTATE_ROWS, ",meridex::geometry::Radian const &", lambda: (pyovix.Radian(0.5),)),
    "transform_scale": (SCALE_ROWS, ",float,float", lambda: (2, 0.5)),
    "transform_translate": (TRANSLATE_ROWS, ",float,float", lambda: (True, -3)),
}


def family_prototypes(name):
    rows, tail, _ = FAMILIES[name]
    return ["%s%s(%s%s const &%s)" % (G, name, G, g, tail) for g, _ in rows]


TRANSFORM_CASES = [(name, g, r) for name, (rows, _, _) in FAMILIES.items() for g, r in rows]


@pytest.mark.parametrize("name, g, result_class", TRANSFORM_CASES)
def test_transform_gives_a_new_object_of_the_result_class(name, g, result_class):
    value = sample(g)
    result = getattr(pyovix, name)(value, *FAMILIES[name][2]())
    assert type(result) is getattr(pyovix, result_class) and result.thisown and result.this != value.this
    assert snapshot(value) == snapshot(sample(g))
    kept = snapshot(result)
    del value
    gc.collect()
    assert snapshot(result) == kept


@pytest.mark.parametrize("call, expected", [
    (lambda: pyovix.transform_rotate(P2i(2, 0), pyovix.Radian(math.pi / 2)), (0, 2)),
    (lambda: pyovix.transform_rotate(P2f(2, 0), pyovix.Radian(0)), (2, 0)),
    (lambda: pyovix.transform_scale(P2i(3, 5), 0.5, 2), (2, 10)),
    (lambda: pyovix.transform_scale(P2f(3, 5), True, 2), (3, 10)),
    (lambda: pyovix.transform_translate(P2i(3, 5), 0.4, -1), (3, 4)),
    (lambda: pyovix.transform_translate(pyovix.Vector2f(3, 5), 7, 7), (3, 5)),
])
def test_transform_values(call, expected):
    result = call()
    assert (result.x, result.y) == pytest.approx(expected, abs=1e-6)


def test_transform_scale_accepts_infinity_and_nan():
    assert math.isinf(pyovix.transform_scale(P2f(1, 1), float("inf"), 1).x)
    assert math.isnan(pyovix.transform_scale(P2f(1, 1), float("nan"), 1).x)


def test_rotating_an_ellipse_that_cannot_be_rebuilt_raises_value_error():
    with pytest.raises(ValueError):
        pyovix.transform_rotate(pyovix.Ellipse2f(), pyovix.Radian(1))


@pytest.mark.parametrize("name, args", [
    ("transform_rotate", (P2f(), 0.5)), ("transform_rotate", (None, pyovix.Radian(0))),
    ("transform_rotate", (P2f(), None)), ("transform_rotate", (P2f(),)),
    ("transform_rotate", (pyovix.Circle2f(), pyovix.Radian(0))),
    ("transform_rotate", (pyovix.MultiLineString2f(), pyovix.Radian(0))),
    ("transform_scale", (pyovix.Ellipse2f(P2f(), 2, 1), 1, 1)), ("transform_scale", (P2f(), 1e39, 1)),
    ("transform_scale", (P2f(), "1", 1)), ("transform_scale", (P2f(), 1)),
    ("transform_translate", (P2f(), None, 1)), ("transform_translate", (pyovix.Line2f(1, 0, 0), 1, 1)),
])
def test_transform_without_a_fitting_form(name, args):
    raises_text(TypeError, overload_text(name, family_prototypes(name)), getattr(pyovix, name), *args)


@pytest.mark.parametrize("name, limit", [("transform_rotate", 2), ("transform_scale", 3), ("transform_translate", 3)])
def test_transform_with_too_many_arguments(name, limit):
    args = (P2f(),) + FAMILIES[name][2]() + (1,)
    raises_text(TypeError, count_text(name, limit, limit + 1, family_prototypes(name)), getattr(pyovix, name), *args)


@pytest.mark.parametrize("name, doc", [
    ("transform_rotate", "\n*Overload 1:*\n\n\n|\n\n*Overload 2:*\n\n\n|\n\n*Overload 3:*\nnamespace geometry\n"),
    ("transform_scale", "\n*Overload 1:*\n\n\n|\n\n*Overload 2:*\n"),
    ("get_inverse_transform", "\nGet inverse transform matrix.\n\n:type mat: :py:class:`Matrix3f`\n:param mat: "
                              "Source matrix.\n:rtype: :py:class:`Matrix3f`\n:return: inverse transform matrix.\n"),
    ("Matrix3f___mul__", "\nMatrix multiplication.\n\nA * B = C.\n:type rhs: :py:class:`Matrix3f`\n:param rhs: B "
                         "matrix.\n:rtype: :py:class:`Matrix3f`\n:return: Matrix3f C matrix.\n"),
    ("GeometryException_what", "\nget error message\n:rtype: string\n:return: error message.\n"),
    ("GeometryException_name", "get current exception type name"),
])
def test_help_texts(name, doc):
    assert getattr(_pyovix, name).__doc__ == doc
