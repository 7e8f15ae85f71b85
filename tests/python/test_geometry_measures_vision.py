"""The vision library's geometry operations as module functions: fits against numpy least
squares, region features on shapes with known values, sorting, distortion, contours, rings,
clipped lines, arc intersections and inner rectangles, and the overload choice of each name."""

import ctypes
import math

import numpy as np
import pytest

import _pyovix as c
import pyovix as m
from conftest import G, overload_text, xy

MP = G + "MultiPoint2f const &"


def mpoints(a):
    return m.MultiPoint2f([m.Point2f(float(x), float(y)) for x, y in a])


def ring_f(coords):
    return m.Ring2f([m.Point2f(float(x), float(y)) for x, y in coords])


def ring_i(coords):
    return m.Ring2i([m.Point2i(int(x), int(y)) for x, y in coords])


def noisy_line(seed=0, n=80):
    rng = np.random.default_rng(seed)
    x = np.linspace(-20, 30, n)
    y = -0.7 * x + 5 + rng.normal(0, 0.3, n)
    return np.column_stack([x, y]).astype(np.float32)


# ---------------------------------------------------------------------------------------------
# Fits against numpy.
# ---------------------------------------------------------------------------------------------

@pytest.mark.parametrize("seed", [0, 1, 2])
def test_fit_line_is_total_least_squares(seed):
    a = noisy_line(seed).astype(np.float64)
    mean = a.mean(axis=0)
    _, _, vt = np.linalg.svd(a - mean)
    direction = vt[0]
    p, v = m.Point2f(), m.Vector2f()
    assert c.fit_line(mpoints(a), p, v) is True
    assert xy(p) == pytest.approx(tuple(mean), abs=1e-4)
    assert abs(v.x * direction[1] - v.y * direction[0]) < 1e-5
    line = m.Line2f(0, 0, 0)
    assert c.fit_line(mpoints(a), line) is True
    # Every point of the numpy line lies on the fitted one.
    for t in (-10.0, 0.0, 25.0):
        q = mean + t * direction
        assert abs(line.a * q[0] + line.b * q[1] + line.c) / math.hypot(line.a, line.b) < 1e-3


@pytest.mark.parametrize("seed", [0, 3])
def test_fit_circle_minimises_geometric_distance(seed):
    rng = np.random.default_rng(seed)
    t = rng.uniform(0, 2 * np.pi, 60)
    a = np.column_stack([4 + 9 * np.cos(t), -2 + 9 * np.sin(t)]) + rng.normal(0, 0.2, (60, 2))
    circle = m.Circle2f()
    assert c.fit_circle(mpoints(a), circle) is True
    cx, cy, r = circle.center.x, circle.center.y, circle.radius

    # Oracle: Gauss-Newton in numpy from the algebraic (Kasa) solution by lstsq.
    A = np.column_stack([a[:, 0], a[:, 1], np.ones(len(a))])
    b = -(a[:, 0] ** 2 + a[:, 1] ** 2)
    d, e, f = np.linalg.lstsq(A, b, rcond=None)[0]
    x = np.array([-d / 2, -e / 2, math.sqrt(d * d / 4 + e * e / 4 - f)])
    for _ in range(50):
        dx, dy = a[:, 0] - x[0], a[:, 1] - x[1]
        dist = np.hypot(dx, dy)
        J = np.column_stack([-dx / dist, -dy / dist, -np.ones(len(a))])
        x = x - np.linalg.lstsq(J, dist - x[2], rcond=None)[0]
    assert (cx, cy, r) == pytest.approx(tuple(x), abs=2e-3)


def test_fit_ellipse_matches_numpy_direct_fit():
    rng = np.random.default_rng(7)
    t = np.linspace(0, 2 * np.pi, 90, endpoint=False)
    ang = -0.4
    u, v = 15 * np.cos(t), 6 * np.sin(t)
    a = np.column_stack([20 + math.cos(ang) * u - math.sin(ang) * v, 10 + math.sin(ang) * u + math.cos(ang) * v])
    a = a + rng.normal(0, 0.05, a.shape)
    e = m.Ellipse2f()
    assert c.fit_ellipse(mpoints(a), e) is True
    assert (e.center.x, e.center.y) == pytest.approx((20, 10), abs=0.05)
    assert (e.axis.w, e.axis.h) == pytest.approx((15, 6), abs=0.05)
    assert e.radian.radian == pytest.approx(ang, abs=5e-3)
    # The conic through numpy: the fitted ellipse's points satisfy the numpy conic closely.
    D = np.column_stack([a[:, 0] ** 2, a[:, 0] * a[:, 1], a[:, 1] ** 2, a[:, 0], a[:, 1], np.ones(len(a))])
    conic = np.linalg.svd(D)[2][-1]
    ca, sa = math.cos(e.radian.radian), math.sin(e.radian.radian)
    for s in np.linspace(0, 2 * np.pi, 8, endpoint=False):
        px = e.center.x + ca * e.axis.w * math.cos(s) - sa * e.axis.h * math.sin(s)
        py = e.center.y + sa * e.axis.w * math.cos(s) + ca * e.axis.h * math.sin(s)
        val = conic @ np.array([px * px, px * py, py * py, px, py, 1.0])
        grad = np.hypot(2 * conic[0] * px + conic[1] * py + conic[3], conic[1] * px + 2 * conic[2] * py + conic[4])
        assert abs(val / grad) < 0.05


@pytest.mark.parametrize("mode, clip, gain", [(m.kHuber, 1.0, 5), (m.kTukey, 2.0, 20)])
def test_robust_line_fits_shrug_off_outliers(mode, clip, gain):
    rng = np.random.default_rng(4)
    a = noisy_line(4).astype(np.float64)
    bad = (np.arange(len(a)) % 4 == 0) & (a[:, 0] > 5)  # gross errors on one side pull the slope
    a[bad, 1] += rng.uniform(5, 15, bad.sum())
    slope = np.polyfit(a[~bad, 0], a[~bad, 1], 1)[0]
    p, v = m.Point2f(), m.Vector2f()
    assert c.fit_line(mpoints(a), p, v) is True
    lsq_error = abs(v.y / v.x - slope)
    assert c.fit_line(mpoints(a), p, v, mode, clip) is True
    assert abs(v.y / v.x - slope) < lsq_error / gain


def test_failed_fit_answers_false_and_keeps_outputs():
    circle = m.Circle2f(m.Point2f(1, 2), 3)
    assert c.fit_circle(mpoints([(0, 0), (1, 1)]), circle) is False
    assert (xy(circle.center), circle.radius) == ((1, 2), 3)
    line = m.Line2f(1, 2, 3)
    assert c.fit_line(m.MultiPoint2f(), line, 7) is False  # unknown mode reaches the library
    assert (line.a, line.b, line.c) == (1, 2, 3)


# ---------------------------------------------------------------------------------------------
# Overload choice of the fitting names.
# ---------------------------------------------------------------------------------------------

CIRCLE = mpoints([(5 * math.cos(k), 5 * math.sin(k)) for k in np.linspace(0, 6, 30)])


def test_fit_circle_third_argument_int_is_mode_float_is_radius():
    out = m.Circle2f()
    assert c.fit_circle(CIRCLE, out, 2) is True  # mode kTukey
    assert out.radius == pytest.approx(5, abs=1e-3)
    assert c.fit_circle(CIRCLE, out, 2.0) is True  # known radius 2
    assert out.radius == 2.0
    # Too large for a mode: the radius form, which finds no centre for that radius (no TypeError).
    assert isinstance(c.fit_circle(CIRCLE, out, 2 ** 31), bool)
    assert c.fit_circle(CIRCLE, out, 1, 2) is True
    assert out.radius == pytest.approx(5, abs=1e-3)
    assert c.fit_circle(CIRCLE, out, 3.5, 1) is True
    assert out.radius == 3.5


def test_fit_ellipse_bool_picks_the_angle_form():
    t = np.linspace(0, 2 * np.pi, 40, endpoint=False)
    tilted = mpoints(np.column_stack([10 * np.cos(t) * math.cos(0.3) - 3 * np.sin(t) * math.sin(0.3),
                                      10 * np.cos(t) * math.sin(0.3) + 3 * np.sin(t) * math.cos(0.3)]))
    e = m.Ellipse2f()
    assert c.fit_ellipse(tilted, e, 1) is True  # the int is the mode kHuber: a free fit
    assert e.radian.radian == pytest.approx(0.3, abs=1e-4)
    assert c.fit_ellipse(tilted, e, True) is True  # the bool holds the angle at 0
    assert math.remainder(e.radian.radian, math.pi / 2) == pytest.approx(0, abs=1e-6)
    assert c.fit_ellipse(tilted, e, True, m.Radian(0.3)) is True
    assert (e.radian.radian, e.axis.w, e.axis.h) == pytest.approx((0.3, 10, 3), abs=1e-4)
    assert c.fit_ellipse(tilted, e, True, 2.0) is True  # no Radian: the mode form with clipping 2.0
    rr = m.RotateRect2f()
    assert c.fit_ellipse(CIRCLE, rr, True) is True  # True is the mode kHuber here
    assert rr.size.w == pytest.approx(10, abs=1e-2)
    centre, size, angle = m.Point2f(), m.OvSize2f(), m.Radian()
    assert c.fit_ellipse(CIRCLE, centre, size, angle) is True
    assert (size.width, size.height) == pytest.approx((10, 10), abs=1e-2)


FIT_LINE = [
    "ovix::fit_line(%s,%sLine2f &,ovix::FitMode,double)" % (MP, G),
    "ovix::fit_line(%s,%sLine2f &,ovix::FitMode)" % (MP, G),
    "ovix::fit_line(%s,%sLine2f &)" % (MP, G),
    "ovix::fit_line(%s,%sPoint2f &,%sVector2f &,ovix::FitMode,double)" % (MP, G, G),
    "ovix::fit_line(%s,%sPoint2f &,%sVector2f &,ovix::FitMode)" % (MP, G, G),
    "ovix::fit_line(%s,%sPoint2f &,%sVector2f &)" % (MP, G, G),
]


@pytest.mark.parametrize("args", [
    (),
    (CIRCLE,),
    (CIRCLE, m.Line2f(0, 0, 0), 1.5),
    (CIRCLE, m.Line2f(0, 0, 0), 2 ** 31),
    (CIRCLE, None),
    (m.MultiPoint2i(), m.Line2f(0, 0, 0)),
    ([m.Point2f(0, 0), m.Point2f(1, 1)], m.Line2f(0, 0, 0)),
    (CIRCLE, m.Line2f(0, 0, 0), 0, "1.0"),
])
def test_fit_line_refusals_name_every_prototype(args):
    with pytest.raises(TypeError) as e:
        c.fit_line(*args)
    assert str(e.value) == overload_text("fit_line", FIT_LINE)


# ---------------------------------------------------------------------------------------------
# Region features.
# ---------------------------------------------------------------------------------------------

def square(side, cls=ring_f):
    return cls([(0, 0), (side, 0), (side, side), (0, side)])


@pytest.mark.parametrize("region", [square(4), square(6, ring_i)])
def test_square_features(region):
    assert c.circularity(region) == pytest.approx(2 / math.pi)
    assert c.circularity_geom(region) == pytest.approx(2 / math.pi)
    assert c.compactness(region) == pytest.approx(4 / math.pi)
    assert c.convexity(region) == pytest.approx(1.0)
    assert c.rectangularity(region) == pytest.approx(1.0)


def test_roundness_writes_through_double_views_and_matches_numpy():
    pts = [(0, 0), (6, 0), (6, 2), (0, 2)]
    views = [m.OvMatx11d() for _ in range(4)]
    assert c.roundness(ring_f(pts), *[v(0) for v in views]) is True
    # numpy: the boundary cut into unit steps, distances to the centroid (3, 1).
    bound = []
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        n = int(max(abs(x1 - x0), abs(y1 - y0)))
        bound += [(x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n) for k in range(n)]
    d = np.hypot(np.array(bound)[:, 0] - 3, np.array(bound)[:, 1] - 1)
    got = [ctypes.c_double.from_address(int(v.this)).value for v in views]
    expect = [d.mean(), d.std(), 1 - d.std() / d.mean(), 1.4111 * (d.mean() / d.std()) ** 0.4724]
    assert got == pytest.approx(expect)


def test_features_of_unsupported_types_and_wrong_outputs():
    for g in (m.Circle2f(m.Point2f(0, 0), 3), m.Point2f(1, 1), m.Ring2f()):
        assert c.circularity(g) == -1.0
        assert c.convexity(g) == -1.0
        assert c.rectangularity(g) <= 0
    rad = m.Radian(0.25)
    assert c.orientation(m.Circle2f(), rad) is False
    assert rad.radian == 0.25
    with pytest.raises(TypeError, match=r"in method 'roundness', argument 2 of type 'double &'"):
        c.roundness(square(2), 1.0, 2.0, 3.0, 4.0)
    with pytest.raises(TypeError, match=r"roundness expected 5 arguments, got 4"):
        c.roundness(square(2), 1.0, 2.0, 3.0)
    with pytest.raises(TypeError, match=r"in method 'circularity', argument 1 of type 'meridex::geometry::IGeometry const &'"):
        c.circularity([1, 2])


def test_orientation_of_a_turned_rectangle():
    rr = m.RotateRect2f(m.Point2f(5, 5), m.Size2f(10, 2), m.Radian(0.3))
    out = m.Radian()
    assert c.orientation(rr.to_ring(), out) is True
    assert math.remainder(out.radian - 0.3, math.pi) == pytest.approx(0, abs=1e-5)
    assert c.rectangularity(rr.to_ring()) == pytest.approx(1, abs=1e-5)


# ---------------------------------------------------------------------------------------------
# Sorting and distortion.
# ---------------------------------------------------------------------------------------------

def test_sort_points_forms_and_refusals():
    src = mpoints([(5, 1), (1, 12), (3, 0), (2, 11), (9, 2)])
    out = m.MultiPoint2f()
    assert c.sort_geometry(src, out, 1) is True
    assert [p.x for p in out] == [1, 2, 3, 5, 9]
    assert c.sort_geometry(src, out, 0, True) is True
    assert [p.y for p in out] == [12, 11, 2, 1, 0]
    assert c.sort_geometry(src, out, 0, False, True, 5) is True  # int grid size
    assert [p.x for p in out] == [3, 5, 9, 1, 2]
    assert c.sort_geometry(src, out, 2) is False
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'sort_geometry'"):
        c.sort_geometry(src, out, 0, 1)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'sort_geometry'"):
        c.sort_geometry(src, m.MultiPoint2i(), 0)


def test_sort_polygons_by_bounding_box_centre():
    polys = m.MultiPolygon2f()
    for x in (30, 10, 20):
        p = m.Polygon2f()
        p.outer = ring_f([(x, 0), (x + 2, 0), (x + 2, 2), (x, 2)])
        polys.append(p)
    out = m.MultiPolygon2f()
    assert c.sort_geometry(polys, out, m.kSortGeomBBoxCenter, 1) is True
    assert [p.outer[0].x for p in out] == [10, 20, 30]


def test_distortions_follow_image_distortion_mapping():
    src, dst = m.MultiPoint2f(), m.MultiPoint2f()
    assert c.get_distortion_grids(m.OvSize(120, 90), src, dst, 1.5, 3, 4) is True
    p = m.Point2f(33, 41)
    out = m.Point2f()
    assert c.point_distortion(p, out, src, dst) is True
    poly = m.Polygon2f()
    poly.outer = ring_f([(33, 41), (80, 20), (60, 70)])
    moved = m.Polygon2f()
    assert c.polygon_distortion(poly, moved, src, dst, m.kDistortionGrid) is True
    assert xy(moved.outer[0]) == xy(out)
    region = m.MultiPolygon2f()
    region.append(poly)
    assert c.region_distortion(region, region, src, dst) is True  # in place
    assert xy(region[0].outer[1]) == xy(moved.outer[1])
    # The identity lattice leaves points in place.
    assert c.point_distortion(p, out, src, src) is True
    assert xy(out) == pytest.approx((33, 41), abs=1e-4)
    with pytest.raises(TypeError, match="overloaded function 'region_distortion'"):
        c.region_distortion(poly, moved, src, dst)


# ---------------------------------------------------------------------------------------------
# Contours, outlines, rings, lines, arcs, inner rectangles.
# ---------------------------------------------------------------------------------------------

def test_convert_to_connected_defaults_and_refusals():
    out = m.MultiPolygon2i()
    src = m.MultiPolygon2i()
    p = m.Polygon2i()
    p.outer = ring_i([(0, 0), (4, 0), (4, 3)])
    src.append(p)
    assert c.convert_to_connected(src, out) is None
    r = [xy(q) for q in out[0].outer]
    steps = [abs(a[0] - b[0]) + abs(a[1] - b[1]) for a, b in zip(r, r[1:] + r[:1])]
    assert set(steps) == {1}  # 4-connected, closed
    with pytest.raises(TypeError, match="overloaded function 'convert_to_connected'"):
        c.convert_to_connected(src, out, 1)
    with pytest.raises(TypeError, match="overloaded function 'convert_to_connected'"):
        c.convert_to_connected(m.Polygon2f(), m.Polygon2f())
    with pytest.raises(m.ArgumentsError):
        c.convert_to_connected(src, out, True, 6)


def test_convert_to_multipolygon_outlines():
    out = m.MultiPolygon2f()
    assert c.convert_to_multipolygon(out, m.Rect2f(m.Point2f(0, 0), m.Point2f(3, 2))) is None
    assert [xy(p) for p in out[0].outer] == [(0, 0), (1, 0), (2, 0), (3, 0), (3, 1), (3, 2), (2, 2), (1, 2), (0, 2), (0, 1)]
    c.convert_to_multipolygon(out, m.Circle2f(m.Point2f(1, 1), 4), 2)
    a = np.array([xy(p) for p in out[0].outer])
    assert np.hypot(a[:, 0] - 1, a[:, 1] - 1) == pytest.approx(4, abs=1e-5)
    assert np.hypot(*(a - np.roll(a, 1, axis=0)).T).max() <= 2
    with pytest.raises(TypeError, match="overloaded function 'convert_to_multipolygon'"):
        c.convert_to_multipolygon(out, m.Circle2f(m.Point2f(1, 1), 4))


@pytest.mark.parametrize("shape, inside", [
    (lambda: m.Rect2f(m.Point2f(1.25, 2.5), m.Point2f(7.5, 6.0)), lambda x, y: (1.25 <= x) & (x < 7.5) & (2.5 <= y) & (y < 6.0)),
    (lambda: m.Circle2f(m.Point2f(10.3, 8.9), 6.2), lambda x, y: (x - 10.3) ** 2 + (y - 8.9) ** 2 <= 6.2 ** 2),
    (lambda: m.Ellipse2f(m.Point2f(9, 7), 8.0, 3.0, m.Radian(0.6)),
     lambda x, y: ((np.cos(0.6) * (x - 9) + np.sin(0.6) * (y - 7)) / 8) ** 2
     + ((-np.sin(0.6) * (x - 9) + np.cos(0.6) * (y - 7)) / 3) ** 2 <= 1),
    (lambda: m.RotateRect2f(m.Point2f(9, 9), m.Size2f(10, 4), m.Radian(-0.4)),
     lambda x, y: (np.abs(np.cos(-0.4) * (x - 9) + np.sin(-0.4) * (y - 9)) <= 5)
     & (np.abs(-np.sin(-0.4) * (x - 9) + np.cos(-0.4) * (y - 9)) <= 2)),
], ids=["Rect2f", "Circle2f", "Ellipse2f", "RotateRect2f"])
def test_convert_to_multipolygon_pixel_regions(shape, inside):
    region = m.MultiPolygon2i()
    region.push_back(m.Polygon2i())  # replaced, not added to
    assert c.convert_to_multipolygon(region, shape()) is None
    # pixel (x, y) is centred on the point (x, y); none of these shapes has a pixel centre on its edge
    y, x = np.mgrid[-5:30, -5:30].astype(np.float64)
    want = inside(x, y)
    assert len(region) == 1 and m.area(region) == pytest.approx(np.count_nonzero(want))
    # the region's outline bounds the pixel indices: the point (x + 0.5, y + 0.5) of each selected
    # pixel lies inside it (even-odd over its rings), that of every other one outside
    y, x = y + 0.5, x + 0.5
    got = np.zeros(want.shape, bool)
    for polygon in region:
        for ring in [polygon.outer] + list(polygon.inners):
            v = np.array([xy(p) for p in ring], np.float64)
            a, b = v, np.roll(v, -1, axis=0)
            for (ax, ay), (bx, by) in zip(a, b):
                crosses = (ay > y) != (by > y)
                with np.errstate(divide="ignore", invalid="ignore"):
                    at = ax + (y - ay) * (bx - ax) / (by - ay)
                got ^= crosses & (x < at)
    np.testing.assert_array_equal(got, want)
    c.convert_to_multipolygon(region, m.Circle2f(m.Point2f(3.5, 3.5), 0.3))  # between four pixel centres
    assert len(region) == 0


def test_complement_ring_answers_new_ring():
    r = ring_i([(0, 0), (5, 0), (5, 5)])
    dense = c.complement_ring(r, 2)
    assert isinstance(dense, m.Ring2i) and dense is not r
    assert len(r) == 3
    a = np.array([xy(p) for p in dense])
    assert np.abs(a - np.roll(a, 1, axis=0)).max() <= 2
    assert len(c.complement_ring(ring_f([(0, 0), (3, 0)]))) == 6
    with pytest.raises(TypeError, match="overloaded function 'complement_ring'"):
        c.complement_ring(m.Polygon2f())


def test_clip_line_to_segment_sequences():
    line = m.Line2f(m.Point2f(0, 0), m.Point2f(1, 0))
    seg = m.Segment2f()
    for pts in (mpoints([(3, 1), (-2, 5), (7, -1)]), ring_f([(3, 1), (-2, 5), (7, -1)]),
                m.LineString2f([m.Point2f(3, 1), m.Point2f(-2, 5), m.Point2f(7, -1)])):
        assert c.clip_line_to_segment(line, pts, seg) is True
        assert (xy(seg.first), xy(seg.second)) == ((-2, 0), (7, 0))
    assert c.clip_line_to_segment(line, mpoints([(1, 1)]), seg) is False
    with pytest.raises(TypeError, match="overloaded function 'clip_line_to_segment'"):
        c.clip_line_to_segment(line, [m.Point2f(0, 0), m.Point2f(1, 1)], seg)


def test_inter_between_arcs():
    pts = m.MultiPoint2f()
    assert c.inter_between_arcs(m.Circle2f(m.Point2f(0, 0), 5), m.Circle2i(m.Point2i(8, 0), 5), pts) is False
    assert sorted(xy(p) for p in pts) == pytest.approx([(4, -3), (4, 3)])
    with pytest.raises(TypeError, match="in method 'inter_between_arcs', argument 3 of type 'meridex::geometry::MultiPoint2f &'"):
        c.inter_between_arcs(m.Circle2f(), m.Circle2f(), m.Circle2f())


def test_max_area_inner_rect_forms():
    ell = ring_i([(0, 0), (6, 0), (6, 2), (2, 2), (2, 5), (0, 5)])
    r = m.Rect2i()
    assert c.max_area_inner_rect(ell, r) is None
    assert (xy(r.min_corner), (r.size.w, r.size.h)) == ((0, 0), (6, 2))
    mp = m.MultiPolygon2i()
    p = m.Polygon2i()
    p.outer = ell
    mp.append(p)
    mp.append(p)
    rects = m.Rect2iVec()
    c.max_area_inner_rect(mp, rects)
    c.max_area_inner_rect(mp, rects)  # replaced, not appended
    assert len(rects) == 2
    with pytest.raises(TypeError, match="overloaded function 'max_area_inner_rect'"):
        c.max_area_inner_rect(mp, [])
    with pytest.raises(TypeError, match="overloaded function 'max_area_inner_rect'"):
        c.max_area_inner_rect(ring_f([(0, 0), (1, 0), (1, 1)]), r)


def test_help_texts_of_the_ring_and_rectangle_functions():
    assert c.max_area_inner_rect.__doc__.startswith(
        "\n*Overload 1:*\n\nfind the largest area of the inscribed rectangle inside the ring.\n\n")
    assert c.max_area_inner_rect.__doc__.endswith("if there are holes, the rectangle should avoid them.\n")
    assert c.complement_ring.__doc__.count("*Overload") == 3
    assert c.convert_to_connected.__doc__.count("*Overload") == 16
    assert c.clip_line_to_segment.__doc__.startswith("\n@ brief clip line to segment.")
