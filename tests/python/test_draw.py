"""draw and its companions from Python: dispatch, error texts and docstrings, and the drawn pixels
checked against numpy oracles (pixel centres inside polygons and disks, exact areas and blends).

The module's OvScalar has no constructor with values yet, so shapes are drawn in the zero colour
onto images filled with a non-zero value."""

import math

import numpy as np
import pytest

from conftest import _pyovix  # noqa: F401  (loads the module the way every test does)
import pyovix as ov

G = ov  # geometry classes live in the same module
BLACK = ov.OvScalar()


def image(h, w, fill=255, dtype=np.uint8, channels=1):
    shape = (h, w) if channels == 1 else (h, w, channels)
    return ov.from_numpy(np.full(shape, fill, dtype))


def pixels(m):
    dtype = {0: np.uint8, 1: np.int8, 2: np.uint16, 3: np.int16, 4: np.int32, 5: np.float32, 6: np.float64}[m.depth()]
    out = bytearray(m.rows * m.cols * m.elem_size())
    m.to_chars(out, len(out))
    a = np.frombuffer(bytes(out), dtype)
    return a.reshape(m.rows, m.cols) if m.channels() == 1 else a.reshape(m.rows, m.cols, m.channels())


def drawn(m):
    """Mask of the pixels the zero colour reached."""
    a = pixels(m)
    return a == 0 if a.ndim == 2 else (a == 0).all(axis=2)


def ring2i(points):
    r = G.Ring2i()
    for x, y in points:
        r.append(G.Point2i(x, y))
    return r


def ring2f(points):
    r = G.Ring2f()
    for x, y in points:
        r.append(G.Point2f(x, y))
    return r


def inside_even_odd(rings, h, w):
    """Pixel centres inside the rings by the even-odd rule (numpy ray casting)."""
    ys, xs = np.mgrid[0:h, 0:w].astype(float)
    inside = np.zeros((h, w), bool)
    for ring in rings:
        pts = np.asarray(ring, float)
        for (x0, y0), (x1, y1) in zip(pts, np.roll(pts, -1, axis=0)):
            if y0 == y1:
                continue
            crosses = (ys >= min(y0, y1)) & (ys < max(y0, y1))
            xc = x0 + (ys - y0) * (x1 - x0) / (y1 - y0)
            inside ^= crosses & (xs < xc)
    return inside


def near_boundary(rings, h, w, reach=1.0):
    """Pixels whose centres lie within reach of an edge."""
    ys, xs = np.mgrid[0:h, 0:w].astype(float)
    near = np.zeros((h, w), bool)
    for ring in rings:
        pts = np.asarray(ring, float)
        for (x0, y0), (x1, y1) in zip(pts, np.roll(pts, -1, axis=0)):
            dx, dy = x1 - x0, y1 - y0
            t = np.clip(((xs - x0) * dx + (ys - y0) * dy) / max(dx * dx + dy * dy, 1e-12), 0, 1)
            near |= np.hypot(xs - (x0 + t * dx), ys - (y0 + t * dy)) <= reach
    return near


# --- pixels -------------------------------------------------------------------------------------

@pytest.mark.parametrize("x,y,w,h", [(0, 0, 1, 1), (3, 4, 10, 7), (-5, -5, 10, 10), (40, 30, 30, 30),
                                     (-100, 12, 500, 1), (0, 0, 64, 48), (70, 0, 5, 5)])
@pytest.mark.parametrize("thickness", [-1, 0])
def test_filled_rectangles_have_exact_area(x, y, w, h, thickness):
    m = image(48, 64)
    assert ov.draw(m, G.Rect2i(G.Point2i(x, y), w, h), BLACK, thickness) is True
    want = max(0, min(x + w, 64) - max(x, 0)) * max(0, min(y + h, 48) - max(y, 0))
    assert drawn(m).sum() == want


POLYGONS = [
    [(5, 5), (50, 8), (30, 40)],
    [(2.5, 3.25), (60.5, 10.75), (55.2, 44.9), (10.1, 30.3)],
    [(10, 10), (50, 10), (10, 40), (50, 40)],  # self-crossing: even-odd
    [(32, 2), (40, 20), (60, 22), (44, 32), (50, 46), (32, 36), (14, 46), (20, 32), (4, 22), (24, 20)],
]


@pytest.mark.parametrize("points", POLYGONS)
def test_filled_polygons_match_pixel_centres_except_on_the_boundary(points):
    m = image(48, 64)
    assert ov.draw(m, ring2f(points), BLACK, -1)
    want = inside_even_odd([points], 48, 64)
    interior = ~near_boundary([points], 48, 64)
    assert (drawn(m) == want)[interior].all()
    assert drawn(m)[want & interior].all()


def test_polygon_holes_and_integer_polygons():
    outer = [(4, 4), (60, 4), (60, 44), (4, 44)]
    hole = [(20, 14), (44, 14), (44, 34), (20, 34)]
    p = G.Polygon2i()
    p.outer = ring2i(outer)
    inners = G.Ring2iVec()
    inners.append(ring2i(hole))
    p.inners = inners
    m = image(48, 64)
    assert ov.draw(m, p, BLACK, -1)
    assert drawn(m).sum() == 56 * 40 - 24 * 20  # half-open: x0 <= x < x1 and y0 <= y < y1 of each ring


@pytest.mark.parametrize("cx,cy,r", [(20, 20, 7.0), (31.5, 20.25, 12.3), (0, 0, 10.0), (50, 47, 30.0)])
def test_filled_disks_hold_every_centre_within_the_radius(cx, cy, r):
    m = image(48, 64)
    assert ov.draw(m, G.Circle2f(G.Point2f(cx, cy), r), BLACK, -1)
    ys, xs = np.mgrid[0:48, 0:64]
    d2 = (xs - cx) ** 2 + (ys - cy) ** 2
    # of the centres on the circle, only those left of its centre (each row's chord is half-open)
    assert (drawn(m) == ((d2 < r * r) | ((d2 == r * r) & (xs < cx)))).all()


def test_against_skimage_polygon_and_disk():
    draw = pytest.importorskip("skimage.draw")
    points = POLYGONS[3]
    m = image(48, 64)
    ov.draw(m, ring2f(points), BLACK, -1)
    rr, cc = draw.polygon([p[1] for p in points], [p[0] for p in points], (48, 64))
    ref = np.zeros((48, 64), bool)
    ref[rr, cc] = True
    interior = ~near_boundary([points], 48, 64)
    assert (drawn(m) == ref)[interior].all()
    m = image(48, 64)
    ov.draw(m, G.Circle2f(G.Point2f(30, 22), 15.5), BLACK, -1)
    rr, cc = draw.disk((22, 30), 15.5, shape=(48, 64))
    ref = np.zeros((48, 64), bool)
    ref[rr, cc] = True
    ys, xs = np.mgrid[0:48, 0:64]
    interior = np.abs(np.hypot(xs - 30, ys - 22) - 15.5) > 1
    assert (drawn(m) == ref)[interior].all()


@pytest.mark.parametrize("a,b", [((2, 3), (60, 17)), ((60, 40), (3, 3)), ((5, 5), (5, 40)), ((0, 47), (63, 0)),
                                 ((10, 2), (13, 45))])
@pytest.mark.parametrize("line_type", [ov.kLine4, ov.kLine8])
def test_lines_are_connected_with_both_ends(a, b, line_type):
    m = image(48, 64)
    ov.draw(m, G.Segment2i(G.Point2i(*a), G.Point2i(*b)), BLACK, 1, line_type)
    d = drawn(m)
    dx, dy = abs(b[0] - a[0]), abs(b[1] - a[1])
    assert d[a[1], a[0]] and d[b[1], b[0]]
    assert d.sum() == (dx + dy + 1 if line_type == ov.kLine4 else max(dx, dy) + 1)
    # connected: a flood fill from one end reaches every pixel
    steps = [(0, 1), (1, 0), (0, -1), (-1, 0)] + ([] if line_type == ov.kLine4 else [(1, 1), (1, -1), (-1, 1), (-1, -1)])
    seen, todo = {a}, [a]
    while todo:
        x, y = todo.pop()
        for sx, sy in steps:
            q = (x + sx, y + sy)
            if 0 <= q[0] < 64 and 0 <= q[1] < 48 and d[q[1], q[0]] and q not in seen:
                seen.add(q)
                todo.append(q)
    assert len(seen) == d.sum()


@pytest.mark.parametrize("dtype,fill,opacity,want", [
    (np.uint8, 200, 0.25, 150), (np.uint8, 200, 0.5, 100), (np.uint8, 255, 0.75, 64),
    (np.uint16, 40000, 0.5, 20000), (np.int16, -1000, 0.25, -750), (np.int32, 1 << 20, 0.125, 917504),
])
@pytest.mark.parametrize("channels", [1, 3])
def test_opacity_blends_each_pixel_once(dtype, fill, opacity, want, channels):
    m = image(20, 20, fill, dtype, channels)
    mp = G.MultiPolygon2f()
    for x0 in (2, 6):  # two overlapping squares: the overlap is blended once
        p = G.Polygon2f()
        p.outer = ring2f([(x0, 2), (x0 + 8, 2), (x0 + 8, 10), (x0, 10)])
        mp.append(p)
    assert ov.draw(m, mp, BLACK, -1, ov.kLine8, opacity)
    a = pixels(m).reshape(20, 20, channels)
    covered = np.zeros((20, 20), bool)
    covered[2:10, 2:14] = True  # the pixels whose points lie inside, right and bottom edges out
    assert (a[covered] == want).all()
    assert (a[~covered] == fill).all()


FAR = [2 ** 31 - 1, -2 ** 31]


def far_shapes():
    yield G.Segment2i(G.Point2i(FAR[1], FAR[1]), G.Point2i(FAR[1], FAR[0]))
    yield G.Segment2f(G.Point2f(-1e30, -50), G.Point2f(1e30, -50))
    yield G.Circle2f(G.Point2f(-1e9, 5), 1e3)
    yield G.Rect2i(G.Point2i(100, 100), 50, 50)
    yield ring2i([(FAR[0], FAR[0]), (FAR[0], FAR[1] + 10), (FAR[0] - 5, 0)])
    yield G.Ray2f(G.Point2f(-10, -10), G.Vector2f(-1, 0.5))
    yield G.Line2f(0, 1, 1000)  # y = -1000
    yield G.Circle2f(G.Point2f(float("nan"), 5), 3)


@pytest.mark.parametrize("shape", list(far_shapes()), ids=lambda s: type(s).__name__)
@pytest.mark.parametrize("thickness", [1, 5, -1])
def test_shapes_outside_change_nothing(shape, thickness):
    m = image(30, 40)
    ov.draw(m, shape, BLACK, thickness)
    assert not drawn(m).any()


@pytest.mark.parametrize("make", [
    lambda o: G.Segment2i(G.Point2i(-30 + o, 5 + o), G.Point2i(50 + o, 38 + o)),
    lambda o: G.Circle2i(G.Point2i(3 + o, 4 + o), 11.0),
    lambda o: ring2i([(-20 + o, -5 + o), (30 + o, 10 + o), (10 + o, 45 + o)]),
    lambda o: G.Rect2i(G.Point2i(-7 + o, 20 + o), 60, 30),
])
@pytest.mark.parametrize("thickness", [1, 3, -1])
def test_shapes_crossing_the_border_set_only_their_inside_pixels(make, thickness):
    small = image(30, 40)
    ov.draw(small, make(0), BLACK, thickness)
    big = image(130, 140)
    ov.draw(big, make(50), BLACK, thickness)
    assert (drawn(small) == drawn(big)[50:80, 50:90]).all()


def test_infinite_lines_and_rays_are_cut_at_the_border():
    m = image(30, 40)
    assert ov.draw(m, G.Line2f(1, -1, 0), BLACK)  # y = x
    d = drawn(m)
    assert d.sum() == 30 and all(d[i, i] for i in range(30))
    m = image(30, 40)
    assert ov.draw(m, G.Ray2i(G.Point2i(10, 3), G.Vector2i(0, 1)), BLACK)
    d = drawn(m)
    assert d[:, 10].sum() == 27 and d.sum() == 27


def test_every_form_draws_something_inside():
    e = G.Ellipse2f(G.Point2f(20, 15), 10, 5, G.Radian(0.5))
    mls = G.MultiLineString2i()
    ls = G.LineString2i()
    for x, y in [(2, 2), (30, 5), (10, 25)]:
        ls.append(G.Point2i(x, y))
    mls.append(ls)
    mp = G.MultiPoint2f()
    mp.append(G.Point2f(10.5, 10.5))
    contours = ov.Point2iVecVec([[G.Point2i(1, 1), G.Point2i(20, 3), G.Point2i(5, 20)]])
    rr = G.RotateRect2f(G.Point2f(20, 15), G.Size2f(16, 8), G.Radian(0.3))
    forms = [
        (G.Point2i(10, 10), BLACK), (G.Point2f(10.5, 10.5), BLACK, ov.kMarkerStar, 7), (mp, BLACK),
        (G.Arc2f(G.Point2f(20, 15), 8, G.Radian(0), G.Radian(2)), BLACK),
        (e, G.Radian(0), G.Radian(7), BLACK), (ls, BLACK, 2), (mls, BLACK), (contours, BLACK),
        (rr, BLACK, -1), (G.RotateRect2i(G.Point2i(20, 15), G.Size2i(10, 6), G.Radian(1)), BLACK),
        (G.Rect2f(G.Point2f(3.5, 2.5), G.Size2f(10, 8)), BLACK, 1, ov.kLineAA),
        ("Hi", G.Point2i(3, 25), BLACK), ("Hi", G.Point2f(3, 25), BLACK, 0.8, ov.kFontHersheyScriptSimplex | ov.kFontItalic),
    ]
    for args in forms:
        m = image(30, 40)
        if isinstance(args[0], str):
            assert ov.draw(m, *args) is True
        else:
            assert ov.draw(m, args[0], *args[1:]) is True, type(args[0]).__name__
        assert (pixels(m) < 255).any(), type(args[0]).__name__
    for args in [(e, G.Radian(0), G.Radian(3), BLACK, -1), (rr, BLACK), (G.RotateRect2i(G.Point2i(9, 9), G.Size2i(8, 4), G.Radian(0)), BLACK, -1)]:
        m = image(30, 40)
        assert ov.draw_ellipse(m, *args) is True and drawn(m).any()


@pytest.mark.parametrize("text,scale,face,thickness,anchor", [
    ("Hello", 1.0, ov.kFontHersheySimplex, 1, ov.kTextAnchorBottomLeft),
    ("gjpqy", 0.6, ov.kFontHersheyComplexSmall, 1, ov.kTextAnchorTopLeft),
    ("A1 b2", 1.2, ov.kFontHersheyTriplex | ov.kFontItalic, 1, ov.kTextAnchorBottomLeft),
    ("W?", 0.9, ov.kFontHersheyPlain, 1, ov.kTextAnchorTopLeft),
])
def test_get_text_size_is_the_drawn_box(text, scale, face, thickness, anchor):
    m = image(80, 200)
    for point in (G.Point2i(10, 40), G.Point2f(10.0, 40.0)):
        m = image(80, 200)
        assert ov.draw(m, text, point, BLACK, scale, face, thickness, ov.kLine8, 1.0, anchor)
        r = ov.get_text_size(ov.OvSize(), text, point, scale, face, thickness, anchor)
        ys, xs = np.nonzero(drawn(m))
        assert (r.min_corner.x, r.min_corner.y) == (xs.min(), ys.min())
        assert (r.size.w, r.size.h) == (xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
        assert r.thisown


# --- dispatch and texts ---------------------------------------------------------------------------

def test_draw_overload_failure_lists_135_prototypes():
    with pytest.raises(TypeError) as err:
        ov.draw()
    lines = str(err.value).split("\n")
    assert lines[0] == "Wrong number or type of arguments for overloaded function 'draw'."
    prototypes = lines[2:-1]
    assert len(prototypes) == 135
    assert prototypes[0] == ("    ovix::draw(ovix::Mat &,meridex::geometry::Point2i const &,ovix::Scalar const &,"
                             "ovix::MarkerType,int,int,ovix::LineType,float)")
    assert prototypes[5] == "    ovix::draw(ovix::Mat &,meridex::geometry::Point2i const &,ovix::Scalar const &)"
    assert prototypes[-1] == ("    ovix::draw(ovix::Mat &,std::string const &,meridex::geometry::Point2f const &,"
                              "ovix::Scalar const &)")
    assert prototypes[100] == ("    ovix::draw(ovix::Mat &,meridex::geometry::MultiPolygon2i const &,ovix::Scalar const &,"
                               "bool,int,ovix::LineType,float)")
    with pytest.raises(TypeError) as many:
        ov.draw(*range(11))
    assert str(many.value).startswith("draw expected at most 10 arguments, got 11\nAdditional information:\n"
                                      "Wrong number or type of arguments for overloaded function 'draw'.")


def test_draw_docstring_has_130_entries():
    doc = ov.draw.__doc__
    entries = doc.split("\n\n|\n\n")
    assert len(entries) == 130
    assert entries[0].startswith("\n*Overload 1:*\n Draws point on image.\n\n:type img: :py:class:`Mat`\n")
    assert entries[0].endswith(":rtype: boolean\n:return: true if ok\n")
    assert entries[7] == "*Overload 8:*\n\nDraws straight line on image. Notes: When line_type = LineAA, opacity is not supported.\n"
    assert "Draws arc on image. Notes: fill is not supported." in entries[79] and "Draws arc" in entries[82] and "Draws arc" not in entries[83]
    assert entries[129].startswith("*Overload 130:*\n\nDraws text on image.")


@pytest.mark.parametrize("args", [
    lambda m: (m, None, BLACK),
    lambda m: (m, G.Point2i(1, 1), (0, 0, 0)),
    lambda m: (m, [G.Point2i(1, 1)], BLACK),
    lambda m: (m, [[G.Point2i(1, 1), G.Point2i(3, 3)]], BLACK),
    lambda m: (m, G.Point2i(1, 1), BLACK, 0, 9.0),
    lambda m: (m, G.Point2i(1, 1), BLACK, 0, 9, 1, 8, 1e39),
    lambda m: (m, G.MultiPolygon2i(), BLACK, 1),
    lambda m: (m, G.MultiPolygon2f(), BLACK, 1, 8, 1.0, 0),
    lambda m: (m, b"text", G.Point2i(1, 1), BLACK),
    lambda m: (m, "\ud800", G.Point2i(1, 1), BLACK),
    lambda m: (m, "x", G.Point2i(1, 1), BLACK, 1.0, 2 ** 31),
    lambda m: (None, G.Point2i(1, 1), BLACK),
])
def test_draw_refuses_with_the_overload_failure(args):
    m = image(10, 10)
    with pytest.raises(TypeError, match="^Wrong number or type of arguments for overloaded function 'draw'"):
        ov.draw(*args(m))


def test_draw_accepts_bools_ints_and_none_text_gives_null_reference():
    m = image(10, 10)
    assert ov.draw(m, G.MultiPolygon2i(), BLACK, True) is True
    assert ov.draw(m, G.MultiPolygon2f(), BLACK, True) is True
    assert ov.draw(m, G.Point2i(3, 3), BLACK, 0, True, 1, 8, 1) is True
    assert ov.draw(m, G.Point2i(3, 3), BLACK, 7) is False  # an unknown marker reaches the library
    with pytest.raises(TypeError) as err:
        ov.draw(m, None, G.Point2i(1, 1), BLACK)
    assert str(err.value) == "invalid null reference in method 'draw', argument 2 of type 'std::string const &'"
    with pytest.raises(TypeError):
        ov.draw(m, G.Point2i(1, 1), BLACK, opacity=0.5)


def test_get_text_size_texts():
    with pytest.raises(TypeError) as err:
        ov.get_text_size(ov.OvSize(), "a")
    lines = str(err.value).split("\n")
    assert len(lines) == 13
    assert lines[2] == ("    ovix::get_text_size(ovix::Size const &,std::string const &,meridex::geometry::Point2i const &,"
                        "double,int,int,ovix::TextAnchor)")
    doc = ov.get_text_size.__doc__
    assert doc.count("*Overload") == 6 and " Calculates the rect of a text string." in doc
    a = ov.get_text_size(ov.OvSize(), "abc", G.Point2f(1, 30))
    b = ov.get_text_size(ov.OvSize(), "abc", G.Point2f(1, 30))
    assert a is not b and a.thisown and b.thisown


def test_unicode_text_utf8_and_utf16_agree():
    for text in ["h\u00e9llo", "\U0001F600 x", "a\0b"]:
        m8, m16 = image(40, 120), image(40, 120)
        assert ov.draw_utf8(m8, text, G.Point2i(2, 30), BLACK, 20) is True
        assert ov.draw_utf16(m16, text, G.Point2i(2, 30), BLACK, 20) is True
        assert (pixels(m8) == pixels(m16)).all()
        r8 = ov.get_text_size_utf8(ov.OvSize(), text, G.Point2i(2, 30), 20)
        r16 = ov.get_text_size_utf16(ov.OvSize(), text, G.Point2i(2, 30), 20, ov.kTextAnchorBottomLeft)
        assert (r8.min_corner.x, r8.min_corner.y, r8.size.w, r8.size.h) == (r16.min_corner.x, r16.min_corner.y, r16.size.w, r16.size.h)
        ys, xs = np.nonzero(pixels(m8) < 255)
        assert r8.min_corner.x <= xs.min() and xs.max() < r8.min_corner.x + r8.size.w
        assert r8.min_corner.y <= ys.min() and ys.max() < r8.min_corner.y + r8.size.h
    m = image(40, 120)
    assert ov.draw_utf16(m, "\ud800z", G.Point2i(2, 30), BLACK, 20, ov.kTextAnchorBottomLeft) is True
    with pytest.raises(TypeError, match="overloaded function 'draw_utf8'"):
        ov.draw_utf8(m, "\ud800z", G.Point2i(2, 30), BLACK, 20)
    with pytest.raises(TypeError, match="overloaded function 'draw_utf8'"):
        ov.draw_utf8(m, "z", G.Point2f(2, 30), BLACK, 20)
    with pytest.raises(TypeError) as err:
        ov.draw_utf16(m, None, G.Point2i(2, 30), BLACK, 20)
    assert str(err.value) == "invalid null reference in method 'draw_utf16', argument 2 of type 'std::wstring const &'"
    assert ov.draw_utf8(m, "z", G.Point2i(2, 30), BLACK, 0) is False


def test_draw_marker_and_draw_ellipse_texts():
    with pytest.raises(TypeError) as err:
        ov.draw_marker(image(5, 5), G.Point2i(1, 1), BLACK)
    assert str(err.value).split("\n")[2] == (
        "    ovix::draw_marker(ovix::Mat &,ovix::Point,ovix::Scalar const &,ovix::MarkerType,int,int,ovix::LineType,float)")
    with pytest.raises(TypeError) as err:
        ov.draw_ellipse()
    lines = str(err.value).split("\n")[2:-1]
    assert len(lines) == 17
    assert lines[0] == ("    ovix::draw_ellipse(ovix::Mat &,ovix::Point const &,ovix::Size const &,"
                        "meridex::geometry::Radian const &,meridex::geometry::Radian const &,"
                        "meridex::geometry::Radian const &,ovix::Scalar const &,int,ovix::LineType,int,float)")
    assert lines[13] == ("    ovix::draw_ellipse(ovix::Mat &,meridex::geometry::Ellipse2f const &,"
                         "meridex::geometry::Radian const &,meridex::geometry::Radian const &,ovix::Scalar const &,"
                         "int,ovix::LineType,float)")


def _defaults_cases():
    e = G.Ellipse2f(G.Point2f(20, 15), 12, 6, G.Radian(0.4))
    mp = G.MultiPolygon2i()
    p = G.Polygon2i()
    p.outer = ring2i([(3, 3), (30, 5), (12, 25)])
    mp.append(p)
    rr = G.RotateRect2i(G.Point2i(20, 15), G.Size2i(20, 9), G.Radian(0.5))
    seg = G.Segment2f(G.Point2f(1.5, 2.5), G.Point2f(35.2, 27.9))
    points = G.MultiPoint2f()
    for x, y in [(5.5, 6.25), (30, 20)]:
        points.append(G.Point2f(x, y))
    return [
        (ov.draw, (G.Point2i(20, 15), BLACK), (ov.kMarkerCircle, 9, 1, ov.kLine8, 1.0)),
        (ov.draw, (points, BLACK), (ov.kMarkerCircle, 9, 1, ov.kLine8, 1.0)),
        (ov.draw, (seg, BLACK), (1, ov.kLine8, 1.0)),
        (ov.draw, (mp, BLACK), (False, 1, ov.kLine8, 1.0)),
        (ov.draw, (e, G.Radian(0.5), G.Radian(4), BLACK), (1, ov.kLine8, 1.0)),
        (ov.draw, ("Ab", G.Point2f(2, 25), BLACK), (1.0, ov.kFontHersheyComplexSmall, 1, ov.kLine8, 1.0,
                                                    ov.kTextAnchorBottomLeft)),
        (ov.draw_ellipse, (rr, BLACK), (1, ov.kLine8, 1.0)),
        (ov.draw_ellipse, (e, G.Radian(0), G.Radian(3), BLACK), (1, ov.kLine8, 1.0)),
        (ov.draw_utf8, ("Ab", G.Point2i(2, 25), BLACK, 14), (ov.kTextAnchorBottomLeft,)),
    ]


@pytest.mark.parametrize("func,given,defaults", _defaults_cases())
def test_shorter_calls_pass_the_defaults(func, given, defaults):
    """Each shorter call draws exactly what the call with the documented defaults written out draws."""
    full = image(30, 40)
    func(full, *given, *defaults)
    for n in range(len(defaults)):
        short = image(30, 40)
        assert func(short, *given, *defaults[:n]) is True
        assert (pixels(short) == pixels(full)).all(), n
    r_full = ov.get_text_size(ov.OvSize(), "Ab", G.Point2i(2, 25), 1.0, ov.kFontHersheyComplexSmall, 1,
                              ov.kTextAnchorBottomLeft)
    r = ov.get_text_size(ov.OvSize(), "Ab", G.Point2i(2, 25))
    assert (r.min_corner.x, r.min_corner.y, r.size.w, r.size.h) == (r_full.min_corner.x, r_full.min_corner.y,
                                                                    r_full.size.w, r_full.size.h)


def test_fuzz_every_form_writes_only_inside_the_image():
    rng = np.random.default_rng(5)
    whole = ov.from_numpy(np.full((60, 70, 3), 7, np.uint8))
    img = ov.Mat(whole, ov.Range(10, 40), ov.Range(10, 50))
    specials = [0.0, -1.0, 1e9, -1e9, 2.0 ** 31, -2.0 ** 31, float("nan"), float("inf"), 3e38]
    ispecials = [0, -1, 39, 2 ** 31 - 1, -2 ** 31, 1 << 30]

    def f():
        return float(specials[rng.integers(len(specials))]) if rng.random() < 0.25 else float(rng.uniform(-80, 120))

    def i():
        return int(ispecials[rng.integers(len(ispecials))]) if rng.random() < 0.25 else int(rng.integers(-80, 120))

    def pts2f(n):
        return [G.Point2f(f(), f()) for _ in range(n)]

    def pts2i(n):
        return [G.Point2i(i(), i()) for _ in range(n)]

    def seq(cls, points):
        s = cls()
        for p in points:
            s.append(p)
        return s

    def polygon(cls, ring_cls, points):
        p = cls()
        p.outer = seq(ring_cls, points)
        return p

    makers = [
        lambda: G.Point2i(i(), i()), lambda: G.Point2f(f(), f()), lambda: G.Line2f(f(), f(), f()),
        lambda: G.Segment2i(*pts2i(2)), lambda: G.Segment2f(*pts2f(2)),
        lambda: G.Ray2i(G.Point2i(i(), i()), G.Vector2i(i(), i())),
        lambda: G.Ray2f(G.Point2f(f(), f()), G.Vector2f(f(), f())),
        lambda: seq(G.LineString2i, pts2i(4)), lambda: seq(G.LineString2f, pts2f(4)),
        lambda: seq(G.Ring2i, pts2i(5)), lambda: seq(G.Ring2f, pts2f(5)),
        lambda: polygon(G.Polygon2i, G.Ring2i, pts2i(5)), lambda: polygon(G.Polygon2f, G.Ring2f, pts2f(5)),
        lambda: G.Rect2i(G.Point2i(i(), i()), abs(i()) % 2 ** 31, abs(i()) % 2 ** 31),
        lambda: G.Rect2f(G.Point2f(f(), f()), G.Size2f(f(), f())),
        lambda: G.RotateRect2i(G.Point2i(i(), i()), G.Size2i(abs(i()) % 2 ** 31, abs(i()) % 2 ** 31), G.Radian(f())),
        lambda: G.RotateRect2f(G.Point2f(f(), f()), G.Size2f(f(), f()), G.Radian(f())),
        lambda: G.Circle2i(G.Point2i(i(), i()), f()), lambda: G.Circle2f(G.Point2f(f(), f()), f()),
        lambda: G.Arc2f(G.Point2f(f(), f()), f(), G.Radian(f()), G.Radian(f())),
        lambda: seq(G.MultiPoint2i, pts2i(3)), lambda: seq(G.MultiPoint2f, pts2f(3)),
        lambda: seq(G.MultiPolygon2i, [polygon(G.Polygon2i, G.Ring2i, pts2i(4))]),
        lambda: seq(G.MultiPolygon2f, [polygon(G.Polygon2f, G.Ring2f, pts2f(4))]),
        lambda: seq(G.MultiLineString2f, [seq(G.LineString2f, pts2f(3))]),
        lambda: seq(G.MultiLineString2i, [seq(G.LineString2i, pts2i(3))]),
        lambda: ov.Point2iVecVec([pts2i(4)]),
    ]
    line_types = [ov.kFilled, ov.kLine4, ov.kLine8, ov.kLineAA, 3]
    for k in range(1500):
        shape = makers[k % len(makers)]()
        t, lt, op = int(rng.integers(-3, 12)), line_types[rng.integers(5)], float(rng.choice([1.0, 0.5]))
        if isinstance(shape, (G.Point2i, G.Point2f, G.MultiPoint2i, G.MultiPoint2f)):
            ov.draw(img, shape, BLACK, int(rng.integers(-2, 8)), i(), t, lt, op)
        elif isinstance(shape, G.MultiPolygon2i):
            ov.draw(img, shape, BLACK, bool(rng.integers(2)), t, lt, op)
        else:
            ov.draw(img, shape, BLACK, t, lt, op)
        if k % 10 == 0:
            e = G.Ellipse2f(f(), f(), 1.0, G.Point2f(f(), f()))
            ov.draw(img, e, G.Radian(f()), G.Radian(f()), BLACK, t, lt, op)
            ov.draw_ellipse(img, e, G.Radian(f()), G.Radian(f()), BLACK, t, lt, op)
            ov.draw(img, "Fuzz", G.Point2f(f(), f()), BLACK, f() / 50, int(rng.integers(0, 24)), t, lt, op, 1)
            ov.draw_utf8(img, "F\u00fc\U0001F600", G.Point2i(i(), i()), BLACK, int(rng.integers(-2, 40)))
            ov.draw_utf16(img, "\ud800x", G.Point2i(i(), i()), BLACK, int(rng.integers(-2, 40)), 1)
    a = pixels(whole)
    outside = np.ones((60, 70), bool)
    outside[10:40, 10:50] = False
    assert (a[outside] == 7).all()
    assert (a[~outside] != 7).any()


def test_markers_and_centre_axes_ellipses():
    from conftest import array_of, mat_from

    img = mat_from(np.zeros((21, 21), np.uint8))
    assert ov.draw_marker(img, ov.OvPoint(10, 10), ov.OvScalar(255, 0, 0, 0))
    a = array_of(img)
    ys, xs = np.nonzero(a)
    assert a[10, 10] == 255 and ys.min() >= 0 and (ys.max() - ys.min()) == (xs.max() - xs.min())
    img = mat_from(np.zeros((21, 21), np.uint8))
    assert ov.draw_ellipse(img, ov.OvPoint(10, 10), ov.OvSize(6, 3), ov.Radian(0.0), ov.Radian(0.0),
                           ov.Radian(2 * math.pi), ov.OvScalar(255, 0, 0, 0), -1)
    a = array_of(img) > 0
    yy, xx = np.mgrid[0:21, 0:21]
    assert np.all(a[((xx - 10) / 5.5) ** 2 + ((yy - 10) / 2.5) ** 2 <= 1])  # the core is filled
    assert not np.any(a & ~(((xx - 10) / 7.0) ** 2 + ((yy - 10) / 4.0) ** 2 <= 1))  # within a pixel
