"""Well-known text from Python: reading into existing objects, writing, recognising the type, and
how a text the library cannot read reaches the caller."""

import os
import subprocess
import sys
import textwrap

import pytest

import pyovix
from conftest import _pyovix, G, overload_text, pts, raises_text

CLASSES = ["Point2i", "Point2f", "Polygon2i", "Polygon2f", "LineString2i", "LineString2f"]
READ_PROTOTYPES = ["%sgeometry_read_wkt(std::string const &,%s%s &)" % (G, G, c) for c in CLASSES]
WRITE_PROTOTYPES = ["%sgeometry_to_wkt(%s%s const &)" % (G, G, c) for c in CLASSES]


def value_of(obj):
    if hasattr(obj, "outer"):
        return pts(obj.outer), [pts(r) for r in obj.inners]
    if hasattr(obj, "x"):
        return obj.x, obj.y
    return pts(obj)


# One row per class: a text, the value read from it, the text written back, type code, type name.
ROUND_TRIPS = [
    ("Point2i", "POINT(3 -4)", (3, -4), "POINT(3 -4)", 5),
    ("Point2f", "POINT(1.5 -2.25)", (1.5, -2.25), "POINT(1.5 -2.25)", 4),
    ("Polygon2i", "POLYGON((0 0,4 0,4 4,0 4,0 0),(1 1,1 2,2 2,1 1))",
     ([(0, 0), (4, 0), (4, 4), (0, 4)], [[(1, 1), (1, 2), (2, 2)]]),
     "POLYGON((0 0,4 0,4 4,0 4,0 0),(1 1,1 2,2 2,1 1))", 19),
    ("Polygon2f", "POLYGON((0 0,4.5 0,4.5 4,0 0))", ([(0, 0), (4.5, 0), (4.5, 4)], []),
     "POLYGON((0 0,4.5 0,4.5 4,0 0))", 18),
    ("LineString2i", "LINESTRING(0 0,1 1,2 5)", [(0, 0), (1, 1), (2, 5)], "LINESTRING(0 0,1 1,2 5)", 27),
    ("LineString2f", "LINESTRING(0.5 0,1 1.5)", [(0.5, 0), (1, 1.5)], "LINESTRING(0.5 0,1 1.5)", 26),
]


@pytest.mark.parametrize("cls, text, value, written, code", ROUND_TRIPS)
def test_round_trip(cls, text, value, written, code):
    obj = getattr(pyovix, cls)()
    assert pyovix.geometry_read_wkt(text, obj) is None
    assert value_of(obj) == value
    assert pyovix.geometry_to_wkt(obj) == written
    again = getattr(pyovix, cls)()
    pyovix.geometry_read_wkt(pyovix.geometry_to_wkt(obj), again)
    assert value_of(again) == value
    assert pyovix.wkt_geometry_type(text) == code


@pytest.mark.parametrize("text, code, name", [
    ("POINT(1.5 2)", 4, G + "Point2f"), ("POINT(1 2)", 5, G + "Point2i"),
    ("LINESTRING(0.5 0,1 1)", 26, G + "LineString2f"), ("LINESTRING(0 0,1 1)", 27, G + "LineString2i"),
    ("POLYGON((0 0,1 0.5,1 1))", 18, G + "Polygon2f"), ("POLYGON((0 0,1 0,1 1))", 19, G + "Polygon2i"),
])
def test_type_code_and_name_agree(text, code, name):
    assert pyovix.wkt_geometry_type(text) == code
    assert pyovix.wkt_geoemtry_type_name(text) == name


def test_integer_text_reads_into_either_point_class():
    for cls in (pyovix.Point2f, pyovix.Point2i):
        p = cls()
        assert pyovix.geometry_read_wkt("POINT(7 8)", p) is None
        assert (p.x, p.y) == (7, 8) and type(p.x) is (float if cls is pyovix.Point2f else int)


HOSTILE = [
    ("truncated", "POLYGON((0 0,1 0,1 1", "Polygon2f"),
    ("truncated point", "POINT(1 2", "Point2f"),
    ("empty", "", "LineString2f"),
    ("garbage", "\x00\x01garbage", "Point2i"),
    ("surplus text", "POINT(1 2) POINT(3 4)", "Point2f"),
    ("float into integer", "POINT(1.5 2)", "Point2i"),
    ("huge float", "POINT(1e400 2)", "Point2f"),
    ("huge integer", "POINT(99999999999999999999 2)", "Point2i"),
    ("long digits", "POINT(" + "9" * 100000 + " 1)", "Point2f"),
    ("deep nesting", "POLYGON" + "(" * 100000 + "0 0" + ")" * 100000, "Polygon2f"),
    ("deep nesting line", "LINESTRING" + "(" * 100000, "LineString2i"),
    ("wrong kind", "POLYGON((0 0,1 0,1 1,0 0))", "LineString2f"),
    ("non-ascii digit", "POINT(\uff11 2)", "Point2f"),
    ("lone surrogate", "POINT(1 \udc80)", "Point2f"),
]


@pytest.mark.parametrize("case, text, cls", HOSTILE, ids=[h[0] for h in HOSTILE])
def test_unreadable_text_raises_the_read_error_and_leaves_the_output(case, text, cls):
    obj = getattr(pyovix, cls)()
    pyovix.geometry_read_wkt(next(row[1] for row in ROUND_TRIPS if row[0] == cls), obj)
    before = value_of(obj)
    try:
        pyovix.geometry_read_wkt(text, obj)
    except pyovix.WktReadError as e:
        assert e.err_code() == -20000 and e.name() == "class meridex::geometry::WktReadError"
        assert isinstance(e, pyovix.GeometryException) and str(e)
    except TypeError:
        # A str without a UTF-8 form is no text argument at all.
        assert case == "lone surrogate"
    else:
        pytest.fail("read %r" % text)
    assert value_of(obj) == before


def test_failed_read_keeps_the_previous_value():
    line = pyovix.LineString2f()
    pyovix.geometry_read_wkt("LINESTRING(1 2,3 4)", line)
    with pytest.raises(pyovix.WktReadError):
        pyovix.geometry_read_wkt("POLYGON((0 0,1 0,1 1))", line)
    assert pts(line) == [(1, 2), (3, 4)]


@pytest.mark.parametrize("text", ["MULTIPOINT((1 2))", "garbage", "", "CIRCLE(1 2 3)"])
def test_unsupported_type_texts(text):
    for call in (pyovix.wkt_geometry_type, pyovix.wkt_geoemtry_type_name):
        with pytest.raises(pyovix.WktReadError) as err:
            call(text)
        assert str(err.value) == "Error: Not support geometry type."


@pytest.mark.parametrize("args", [("POINT(1 2)",), ("POINT(1 2)", (1, 2)), (b"POINT(1 2)", pyovix.Point2f()),
                                  ("POINT(1 2)", None), ("POINT(1 2)", pyovix.Ring2f()), ()])
def test_read_without_a_fitting_form(args):
    raises_text(TypeError, overload_text("geometry_read_wkt", READ_PROTOTYPES), pyovix.geometry_read_wkt, *args)


def test_read_with_three_arguments():
    raises_text(TypeError, "geometry_read_wkt expected at most 2 arguments, got 3\nAdditional information:\n"
                + overload_text("geometry_read_wkt", READ_PROTOTYPES),
                pyovix.geometry_read_wkt, "POINT(1 2)", pyovix.Point2f(), 1)


def test_read_with_none_as_text():
    raises_text(TypeError, "invalid null reference in method 'geometry_read_wkt', argument 1 of type "
                "'std::string const &'", pyovix.geometry_read_wkt, None, pyovix.Point2i())


@pytest.mark.parametrize("arg", [pyovix.Ring2f(), pyovix.MultiPolygon2f(), None, "POINT(1 2)"])
def test_write_without_a_fitting_form(arg):
    raises_text(TypeError, overload_text("geometry_to_wkt", WRITE_PROTOTYPES), pyovix.geometry_to_wkt, arg)


@pytest.mark.parametrize("name", ["wkt_geometry_type", "wkt_geoemtry_type_name"])
def test_type_functions_refuse_non_text(name):
    call = getattr(pyovix, name)
    raises_text(TypeError, "in method '%s', argument 1 of type 'std::string const &'" % name, call, b"POINT(1 2)")
    raises_text(TypeError, "invalid null reference in method '%s', argument 1 of type 'std::string const &'" % name,
                call, None)


def test_help_texts():
    assert _pyovix.geometry_read_wkt.__doc__ == "wkt反序列化成geometry类型（失败抛异常）"
    assert _pyovix.geometry_to_wkt.__doc__ == "geometry类型序列化成wkt"
    assert _pyovix.wkt_geometry_type.__doc__ == (
        "\n返回类型名称，名称为IGeometry::type返回结果类型\nNotes: 支持Point2i/Point2f/Polygon2i/Polygon2f/"
        "LineString2i/LineString2f，不支持的类型抛异常\n")


# The library switches its terminate handler on when a read fails.  Inside the interpreter that
# must not happen behind the caller's back; only an explicit geo_enable_exception() installs it.
# std::terminate is called through ctypes in a child process to see which handler is in place.
TERMINATE_CHILD = textwrap.dedent("""
    import ctypes, sys
    import pyovix
    for text in ("garbage", "POINT(1"):
        try:
            pyovix.geometry_read_wkt(text, pyovix.Point2f())
        except pyovix.WktReadError:
            pass
    try:
        pyovix.wkt_geometry_type("garbage")
    except pyovix.WktReadError:
        pass
    if sys.argv[1] == "enable":
        pyovix.geo_enable_exception()
        pyovix.geo_enable_exception()
    sys.stderr.write("before terminate\\n")
    sys.stderr.flush()
    ctypes.CDLL("libstdc++.so.6")._ZSt9terminatev()
""")


@pytest.mark.parametrize("mode, reported", [("plain", False), ("enable", True)])
def test_failed_reads_install_no_terminate_handler(mode, reported):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.run([sys.executable, "-c", TERMINATE_CHILD, mode], capture_output=True, text=True,
                           env=env, timeout=60)
    assert child.returncode != 0 and "before terminate" in child.stderr
    assert ("Geometry Exception" in child.stderr) is reported
