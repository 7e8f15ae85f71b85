"""The edge-pair finder, the annular edge-width measure with its result, the annulus section and
the polar warp tool through the module: calling forms, defaults the binding passes, argument
errors, help texts, ownership, and measurements on synthetic images."""

import ctypes
import math

import numpy as np
import pytest

import _pyovix
import pyovix
from conftest import count_text, mat_from, overload_text, raises_text

WARP = "ovix::WarpCirclePolar::"


def read_double(view):
    return ctypes.c_double.from_address(int(view)).value


def render(inside, size=200, lo=40.0, hi=180.0, sigma=1.0, noise=2.0, seed=0):
    """lo + (hi - lo) * inside(x, y) per pixel centre (inside in [0, 1], blurred by the caller),
    with Gaussian noise."""
    y, x = np.mgrid[0:size, 0:size].astype(np.float64)
    v = lo + (hi - lo) * inside(x, y) + np.random.default_rng(seed).normal(0, noise, (size, size))
    return mat_from(np.clip(np.rint(v), 0, 255).astype(np.uint8))


_erf = np.vectorize(math.erf)


def step(d, sigma=1.0):
    return 0.5 * (1 + _erf(d / (sigma * math.sqrt(2))))


def pt(x, y):
    return pyovix.Point2f(x, y)


def line_set(a, b, height=80, width=5, space=1):
    s = pyovix.LineProfileCaliperSet()
    assert s.set_lineseg(pyovix.Segment2f(pt(*a), pt(*b)))
    s.set_caliper_height(height)
    s.set_caliper_width(width)
    s.set_caliper_space(space)
    return s


# ---- Edge-pair finder ----

def test_edge_pair_lines_of_a_stripe():
    # A light stripe from x = 90.3 to x = 111.9, a dark blob inside it on one caliper.
    def inside(x, y):
        return step(x - 90.3) * step(111.9 - x) * (1 - step(4 - np.hypot(x - 101, y - 80)))

    img = render(inside)
    f = pyovix.FindEdgePair(line_set((100, 150), (100, 50)))
    assert f.execute(img) is True
    first, second = pyovix.Segment2f(), pyovix.Segment2f()
    assert f.get_line_edge_pair(first, second) is True
    for p in (first.first, first.second):
        assert p.x == pytest.approx(90.3, abs=0.1)
    for p in (second.first, second.second):
        assert p.x == pytest.approx(111.9, abs=0.1)
    assert (first.first.y, first.second.y) == (pytest.approx(150, abs=1e-3), pytest.approx(50, abs=1e-3))
    pts, mask = pyovix.MultiPoint2f(), pyovix.BoolVec()
    assert f.get_edge2_points(pts, mask) is True and len(pts) == len(mask) == len(f.get_caliper_rects())
    assert 1 <= list(mask).count(False) <= 2  # the blob's calipers
    assert f.get_edge1_points(pts, None) is True
    assert f.get_arc_edge_pair(pyovix.Arc2f(), pyovix.Arc2f()) is False


# side, fleck: light flecks (fleck of the stripe's contrast) ahead of a light stripe in the find
# direction in every caliper, the first pairs there: the stripe's pair is the calipers' strongest.
# Without the stripe the flecks form no pair of lines.
@pytest.mark.parametrize("side, fleck", [(-1, 0.35), (-1, 0.8), (1, 0.35), (1, 0.8)])
@pytest.mark.parametrize("stripe", [True, False])
def test_edge_pair_of_a_stripe_behind_flecks(side, fleck, stripe):
    rng = np.random.default_rng(5)
    spots = [(101 + side * rng.uniform(18, 32), y) for y in np.arange(147.5, 50, -6)]

    def inside(x, y):
        v = step(x - 90.3) * step(111.9 - x) if stripe else 0 * x
        for sx, sy in spots:
            v = v + fleck * (1 - step(np.hypot(x - sx, y - sy) - 1.5))
        return v

    f = pyovix.FindEdgePair(line_set((100, 150), (100, 50)))
    if side > 0:
        assert f.set_find_direction(pyovix.kFindDirectionRightToLeft)
        f.set_edge_polarity(pyovix.EdgePolarityType_kLightToDark, pyovix.EdgePolarityType_kDarkToLight)
    assert f.execute(render(inside)) is stripe
    if not stripe:
        return
    first, second = pyovix.Segment2f(), pyovix.Segment2f()
    assert f.get_line_edge_pair(first, second) is True
    near, far = (90.3, 111.9) if side < 0 else (111.9, 90.3)
    for p in (first.first, first.second):
        assert p.x == pytest.approx(near, abs=0.1)
    for p in (second.first, second.second):
        assert p.x == pytest.approx(far, abs=0.1)


def test_edge_pair_circles_of_a_ring():
    def inside(x, y):
        r = np.hypot(x - 101.3, y - 98.6)
        return step(r - 41.2) * step(58.7 - r)

    s = pyovix.CircleProfileCaliperSet()
    assert s.set_roi(pt(100, 100), 30, 70, pyovix.Radian(0), pyovix.Radian(2 * math.pi))
    f = pyovix.FindEdgePair(s)
    assert f.execute(render(inside)) is True
    inner, outer = pyovix.Arc2f(), pyovix.Arc2f()
    assert f.get_arc_edge_pair(inner, outer) is True
    assert (inner.center.x, inner.center.y, inner.radius) == (pytest.approx(101.3, abs=0.1),
                                                              pytest.approx(98.6, abs=0.1), pytest.approx(41.2, abs=0.1))
    assert outer.radius - inner.radius == pytest.approx(17.5, abs=0.1)
    assert f.get_line_edge_pair(pyovix.Segment2f(), pyovix.Segment2f()) is False


def test_edge_pair_sets_and_settings():
    line = line_set((0, 0), (50, 0))
    f = pyovix.FindEdgePair(line)
    del line  # the finder keeps its own set
    assert len(f.get_caliper_rects()) > 0
    assert pyovix.FindEdgePair(pyovix.CircleProfileCaliperSet()).get_caliper_rects() is not None
    out = pyovix.LineProfileCaliperSet()
    alias = out  # another name of the same set sees the result
    assert f.get_profile_caliperset(out) is True and alias.get_lineseg().second.x == 50
    assert f.get_profile_caliperset(pyovix.CircleProfileCaliperSet()) is False
    assert f.set_profile_caliperset(pyovix.CircleProfileCaliperSet()) is True
    assert f.get_pair_size_enabled() is False and f.get_pair_size() == 10.0
    assert f.enable_pair_size(True) is None and f.get_pair_size_enabled() is True
    assert f.set_pair_size(0) is False and f.set_pair_size(12) is True and f.get_pair_size() == 12.0
    assert f.set_find_direction(pyovix.kFindDirectionOutsideIn) is True and f.get_find_direction() == 3
    assert f.set_find_direction(4) is False
    assert f.set_contrast_percent_threshold(1.5) is False and f.set_contrast_percent_threshold(0.5) is True
    assert f.get_contrast_percent_threshold() == 0.5
    assert f.set_edge_polarity(pyovix.EdgePolarityType_kBoth, pyovix.EdgePolarityType_kDarkToLight) is None
    assert (f.get_edge1_polarity(), f.get_edge2_polarity()) == (2, 0)
    assert f.set_contrast_threshold(20) is True and f.get_contrast_threshold() == 20.0
    assert f.set_filter_half_size(0) is False and f.get_filter_half_size() == 2
    assert f.set_outlier_ratio(1) is False and f.get_outlier_ratio() == 0.3
    rects = f.get_caliper_rects()
    assert isinstance(rects, pyovix.RotateRect2fVec) and f.get_caliper_rects() is not rects
    mask = f.get_mask_region()
    assert f.set_mask_region(pyovix.MultiPolygon2f()) is None and len(mask) == 0
    assert _pyovix.delete_FindEdgePair(None) is None


def test_edge_pair_argument_errors():
    f = pyovix.FindEdgePair(pyovix.LineProfileCaliperSet())
    raises_text(TypeError, "invalid null reference in method 'new_FindEdgePair', argument 1 of type "
                           "'ovix::ProfileCaliperSet const &'", _pyovix.new_FindEdgePair, None)
    raises_text(TypeError, "in method 'new_FindEdgePair', argument 1 of type 'ovix::ProfileCaliperSet const &'",
                _pyovix.new_FindEdgePair, pyovix.RotateRect2f())
    raises_text(TypeError, "invalid null reference in method 'FindEdgePair_set_profile_caliperset', argument 2 of "
                           "type 'ovix::ProfileCaliperSet const &'", _pyovix.FindEdgePair_set_profile_caliperset, f,
                None)
    raises_text(TypeError, "in method 'FindEdgePair_enable_pair_size', argument 2 of type 'bool'",
                _pyovix.FindEdgePair_enable_pair_size, f, 1)
    raises_text(TypeError, "FindEdgePair_get_edge1_points expected 3 arguments, got 2",
                _pyovix.FindEdgePair_get_edge1_points, f, pyovix.MultiPoint2f())
    raises_text(TypeError, "in method 'FindEdgePair_get_edge1_points', argument 3 of type "
                           "'std::vector< bool,std::allocator< bool > > *'", _pyovix.FindEdgePair_get_edge1_points,
                f, pyovix.MultiPoint2f(), [True])
    raises_text(TypeError, "in method 'FindEdgePair_execute', argument 1 of type 'ovix::FindEdgePair *'",
                _pyovix.FindEdgePair_execute, pyovix.LineProfileCaliperSet(), pyovix.Mat())
    raises_text(TypeError, "in method 'FindEdgePair_get_pair_size', argument 1 of type 'ovix::FindEdgePair const *'",
                _pyovix.FindEdgePair_get_pair_size, None)
    raises_text(TypeError, "FindEdgePair_set_edge_polarity expected 3 arguments, got 2",
                _pyovix.FindEdgePair_set_edge_polarity, f, 0)
    raises_text(OverflowError, "in method 'FindEdgePair_set_find_direction', argument 2 of type "
                               "'ovix::FindDirectionType'", _pyovix.FindEdgePair_set_find_direction, f, 2**31)
    raises_text(TypeError, "invalid null reference in method 'FindEdgePair_execute', argument 2 of type "
                           "'ovix::Mat const &'", _pyovix.FindEdgePair_execute, f, None)
    assert f.execute(pyovix.Mat()) is False


# ---- Annular edge-width measure, its result and the annulus section ----

def sectors(spans, cx=100.4, cy=99.3):
    """Light sectors of the ring between radii 35 and 75 around (cx, cy), between the given angles."""
    def inside(x, y):
        r = np.hypot(x - cx, y - cy)
        v = 0
        for a, b in spans:
            da = -(x - cx) * math.sin(a) + (y - cy) * math.cos(a)
            db = (x - cx) * math.sin(b) - (y - cy) * math.cos(b)
            v = v + step(da) * step(db)
        return v * step(r - 35) * step(75 - r)

    return render(inside)


def test_annular_widths():
    img = sectors([(0.5, 1.1), (1.7, 2.6)])
    m = pyovix.AnnularEdgeWidthMeasure()
    roi = pyovix.Arc2f(pt(100.4, 99.3), 50, pyovix.Radian(0), pyovix.Radian(2 * math.pi))
    assert m.execute(img, roi, 60) is True and m.get_edges_num() == 4
    res = pyovix.AnnularEdgeWidthMeasureResult()
    width = res.width  # a view, filled in place
    assert m.get_width(pyovix.kDualEdgeOuter, res) is True
    assert width.radian * 55 == pytest.approx(2.1 * 55, abs=0.1)
    assert res.edge_angles.first.radian == pytest.approx(0.5, abs=2e-3)
    assert m.get_width(pyovix.kDualEdgeMaxScore, res) is True and res.width.radian * 55 == pytest.approx(33, abs=0.1)
    assert m.get_specifies_edges_width(1, 2, res) is True and res.width.radian * 55 == pytest.approx(33, abs=0.1)
    assert m.get_specifies_edges_width(1, 4, res) is False
    assert m.execute(img, roi, math.inf) is False


def test_annular_settings_and_errors():
    m = pyovix.AnnularEdgeWidthMeasure()
    assert m.set_contrast_threshold(30) is None and m.get_contrast_threshold() == 30.0
    assert m.set_sensitivity_threshold(2) is False and m.set_sensitivity_threshold(0.5) is True
    assert m.set_filter_half_size(3) is True and m.get_filter_half_size() == 3
    assert m.set_edge_polarity(1) is None and m.get_edge_polarity() == 1
    roi = pyovix.Arc2f(pt(50, 50), 20, pyovix.Radian(0), pyovix.Radian(1))
    raises_text(OverflowError, "in method 'AnnularEdgeWidthMeasure_execute', argument 4 of type 'float'",
                _pyovix.AnnularEdgeWidthMeasure_execute, m, pyovix.Mat(), roi, 1e39)
    raises_text(TypeError, "invalid null reference in method 'AnnularEdgeWidthMeasure_execute', argument 2 of type "
                           "'ovix::Mat const &'", _pyovix.AnnularEdgeWidthMeasure_execute, m, None, roi, 30)
    raises_text(TypeError, "invalid null reference in method 'AnnularEdgeWidthMeasure_execute', argument 3 of type "
                           "'meridex::geometry::Arc2f const &'", _pyovix.AnnularEdgeWidthMeasure_execute, m,
                pyovix.Mat(), None, 30)
    raises_text(TypeError, "AnnularEdgeWidthMeasure_execute expected 4 arguments, got 3",
                _pyovix.AnnularEdgeWidthMeasure_execute, m, pyovix.Mat(), roi)
    raises_text(TypeError, "in method 'AnnularEdgeWidthMeasure_get_width', argument 3 of type "
                           "'ovix::AnnularEdgeWidthMeasureResult &'", _pyovix.AnnularEdgeWidthMeasure_get_width, m,
                0, pyovix.CircularAnnulusSection())
    raises_text(OverflowError, "in method 'AnnularEdgeWidthMeasure_get_specifies_edges_width', argument 2 of type "
                               "'int'", _pyovix.AnnularEdgeWidthMeasure_get_specifies_edges_width, m, 2**31, 0,
                pyovix.AnnularEdgeWidthMeasureResult())
    raises_text(TypeError, "invalid null reference in method 'AnnularEdgeWidthMeasure_get_specifies_edges_width', "
                           "argument 4 of type 'ovix::AnnularEdgeWidthMeasureResult &'",
                _pyovix.AnnularEdgeWidthMeasure_get_specifies_edges_width, m, 0, 1, None)
    raises_text(TypeError, "in method 'AnnularEdgeWidthMeasure_get_edges_num', argument 1 of type "
                           "'ovix::AnnularEdgeWidthMeasure const *'", _pyovix.AnnularEdgeWidthMeasure_get_edges_num,
                None)
    assert m.get_width(7, pyovix.AnnularEdgeWidthMeasureResult()) is False
    assert _pyovix.delete_AnnularEdgeWidthMeasure(None) is None


def test_annular_result_and_section_values():
    res = pyovix.AnnularEdgeWidthMeasureResult()
    assert (res.width.radian, res.edge_angles.first.radian, res.edge_angles.second.radian) == (0, 0, 0)
    angle = pyovix.Radian(0.25)
    res.width = angle
    angle.radian = 3
    assert res.width.radian == 0.25
    res.edge_angles = pyovix.RadianPair(pyovix.Radian(0.5), pyovix.Radian(1.5))
    assert (res.edge_angles.first.radian, res.edge_angles.second.radian) == (0.5, 1.5)
    s = pyovix.CircularAnnulusSection()
    assert s.radial_scale == 1.0 and type(s.radial_scale) is float
    arc = s.arc
    assert (arc.center.x, arc.center.y, arc.radius, arc.start_angle.radian, arc.end_angle.radian) == (0, 0, 0, 0, 0)
    given = pyovix.Arc2f(pt(1, 2), 3, pyovix.Radian(0.5), pyovix.Radian(1.5))
    s.arc = given
    given.radius = 9
    assert (s.arc.center.y, s.arc.radius, s.arc.end_angle.radian) == (2, 3, 1.5)
    s.radial_scale = 2
    assert s.radial_scale == 2.0 and type(s.radial_scale) is float
    raises_text(TypeError, "in method 'CircularAnnulusSection_arc_set', argument 2 of type "
                           "'meridex::geometry::Arc2f *'", _pyovix.CircularAnnulusSection_arc_set, s, pt(0, 0))
    assert _pyovix.CircularAnnulusSection_radial_scale_set(None, 3) is None
    sections = pyovix.OvCircularAnnulusSectionVec()
    sections.append(s)
    sections[0].radial_scale = 4
    assert sections[0].radial_scale == 4.0 and s.radial_scale == 2.0


# ---- Polar warp tool ----

def annulus(tool):
    c, r0, r1, a, s = pyovix.Point2f(), pyovix.OvMatx11d(), pyovix.OvMatx11d(), pyovix.Radian(), pyovix.Radian()
    assert tool.get_annular(c, r0.val, r1.val, a, s) is None
    return c.x, c.y, read_double(r0.val), read_double(r1.val), a.radian, s.radian


def test_polar_tool_construction():
    assert isinstance(pyovix.WarpCirclePolar(), pyovix.WarpCirclePolar)
    tool = pyovix.WarpCirclePolar(pt(10, 20), 10, 30, pyovix.Radian(0.5), pyovix.Radian(-2))
    assert annulus(tool) == (10, 20, 10.0, 30.0, 0.5, -2)
    copy = pyovix.WarpCirclePolar(tool)
    assert copy.set_annular(pt(1, 2), 3, 4, pyovix.Radian(0), pyovix.Radian(1)) is True
    assert annulus(tool)[0] == 10 and annulus(copy)[0] == 1
    assert copy.set_annular(pt(1, 2), -3, 4, pyovix.Radian(0), pyovix.Radian(1)) is False
    protos = [WARP + "WarpCirclePolar()",
              WARP + "WarpCirclePolar(meridex::geometry::Point2f const &,double,double,meridex::geometry::Radian "
                     "const &,meridex::geometry::Radian const &)",
              WARP + "WarpCirclePolar(ovix::WarpCirclePolar const &)"]
    for args in ((pt(0, 0), 1), (pt(0, 0), 1, 2), (pt(0, 0), 1, 2, pyovix.Radian())):
        raises_text(TypeError, overload_text("new_WarpCirclePolar", protos), _pyovix.new_WarpCirclePolar, *args)
    raises_text(TypeError, count_text("new_WarpCirclePolar", 5, 6, protos), _pyovix.new_WarpCirclePolar, 1, 2, 3, 4,
                5, 6)
    raises_text(TypeError, "invalid null reference in method 'WarpCirclePolar_set_annular', argument 2 of type "
                           "'meridex::geometry::Point2f const &'", _pyovix.WarpCirclePolar_set_annular, tool, None, 1,
                2, pyovix.Radian(), pyovix.Radian())
    raises_text(TypeError, "in method 'WarpCirclePolar_set_annular', argument 3 of type 'double'",
                _pyovix.WarpCirclePolar_set_annular, tool, pt(0, 0), "1", 2, pyovix.Radian(), pyovix.Radian())
    raises_text(TypeError, "in method 'WarpCirclePolar_set_annular', argument 1 of type 'ovix::WarpCirclePolar *'",
                _pyovix.WarpCirclePolar_set_annular, None, pt(0, 0), 1, 2, pyovix.Radian(), pyovix.Radian())
    raises_text(TypeError, "WarpCirclePolar_set_annular expected 6 arguments, got 5",
                _pyovix.WarpCirclePolar_set_annular, tool, pt(0, 0), 1, 2, pyovix.Radian())
    raises_text(TypeError, "in method 'delete_WarpCirclePolar', argument 1 of type 'ovix::WarpCirclePolar *'",
                _pyovix.delete_WarpCirclePolar, pt(0, 0))
    assert _pyovix.delete_WarpCirclePolar(None) is None
    assert _pyovix.new_WarpCirclePolar.__doc__ == "constructor 'set_annular'"
    assert _pyovix.WarpCirclePolar_circle_spread.__doc__.startswith("\nwrap circle spread(cart to polar)\n")
    assert "\t" in _pyovix.WarpCirclePolar_set_annular.__doc__


def test_polar_tool_get_annular_forms():
    tool = pyovix.WarpCirclePolar(pt(10, 20), 10, 30, pyovix.Radian(0.5), pyovix.Radian(2))
    c = pyovix.Point2f()
    assert tool.get_annular(c) is None and (c.x, c.y) == (10, 20)
    a, s = pyovix.Radian(), pyovix.Radian()
    tool.get_annular(c, None, None, a, s)
    assert (a.radian, s.radian) == (0.5, 2)
    v = pyovix.OvVec2d()
    tool.get_annular(c, v(0), v(1))
    assert (v[0], v[1]) == (10.0, 30.0)
    protos = [WARP + "get_annular(meridex::geometry::Point2f &,double *,double *,meridex::geometry::Radian *,"
                     "meridex::geometry::Radian *) const",
              WARP + "get_annular(meridex::geometry::Point2f &,double *,double *,meridex::geometry::Radian *) const",
              WARP + "get_annular(meridex::geometry::Point2f &,double *,double *) const",
              WARP + "get_annular(meridex::geometry::Point2f &,double *) const",
              WARP + "get_annular(meridex::geometry::Point2f &) const"]
    raises_text(TypeError, overload_text("WarpCirclePolar_get_annular", protos), _pyovix.WarpCirclePolar_get_annular,
                tool, c, 1.0)
    raises_text(TypeError, overload_text("WarpCirclePolar_get_annular", protos), _pyovix.WarpCirclePolar_get_annular,
                tool, None)
    raises_text(TypeError, count_text("WarpCirclePolar_get_annular", 6, 7, protos),
                _pyovix.WarpCirclePolar_get_annular, tool, c, None, None, None, None, None)


def test_polar_point_mapping_is_the_analytic_one():
    cx, cy, r0, r1, a0, span = 100.25, 90.5, 20.0, 70.0, 0.3, -4.5
    cols, rows = 400, 60
    tool = pyovix.WarpCirclePolar(pt(cx, cy), r0, r1, pyovix.Radian(a0), pyovix.Radian(span))
    size = pyovix.OvSize(cols, rows)
    a0, span = float(np.float32(a0)), float(np.float32(span))
    rng = np.random.default_rng(1)
    worst = 0.0
    for u, v in zip(rng.uniform(-0.5, cols - 0.5, 50), rng.uniform(-0.5, rows - 0.5, 50)):
        t = a0 + span * (u + 0.5) / cols
        r = r0 + (r1 - r0) * (v + 0.5) / rows
        x, y = float(np.float32(cx)) + r * math.cos(t), float(np.float32(cy)) + r * math.sin(t)
        cart, polar = pyovix.Point2f(), pyovix.Point2f()
        assert tool.polar_to_cart(size, pt(u, v), cart) is True
        assert tool.cart_to_polar(size, pt(x, y), polar) is True
        worst = max(worst, math.hypot(cart.x - x, cart.y - y), math.hypot(polar.x - u, polar.y - v))
    assert worst < 1e-3
    polys_i = pyovix.MultiPolygon2i()
    assert tool.cart_to_polar(size, pyovix.MultiPolygon2i(), polys_i) is True
    assert tool.polar_to_cart(pyovix.OvSize(0, 5), pt(1, 1), pyovix.Point2f()) is False
    protos = [WARP + "polar_to_cart(ovix::Size const &,meridex::geometry::Point2f const &,meridex::geometry::Point2f "
                     "&) const",
              WARP + "polar_to_cart(ovix::Size const &,meridex::geometry::MultiPolygon2f const &,"
                     "meridex::geometry::MultiPolygon2f &) const",
              WARP + "polar_to_cart(ovix::Size const &,meridex::geometry::MultiPolygon2i const &,"
                     "meridex::geometry::MultiPolygon2i &) const"]
    raises_text(TypeError, overload_text("WarpCirclePolar_polar_to_cart", protos),
                _pyovix.WarpCirclePolar_polar_to_cart, tool, size, pt(0, 0), pyovix.MultiPolygon2f())
    raises_text(TypeError, count_text("WarpCirclePolar_polar_to_cart", 4, 5, protos),
                _pyovix.WarpCirclePolar_polar_to_cart, tool, size, pt(0, 0), pt(0, 0), 1)


def test_polar_tool_images():
    tool = pyovix.WarpCirclePolar(pt(32, 32), 5, 25, pyovix.Radian(0), pyovix.Radian(2 * math.pi))
    src = mat_from(np.full((64, 64), 77, np.uint8))
    polar, back = pyovix.Mat(), pyovix.Mat()
    assert tool.circle_spread(src, polar, pyovix.OvSize(100, 20)) is True
    assert (polar.cols, polar.rows) == (100, 20)
    assert tool.circle_spread(src, polar, pyovix.OvSize(), pyovix.kInterNearest) is True
    assert polar.cols > 100 and polar.rows >= 20  # the tool's own size for an empty one
    assert tool.circle_spread(src, polar, pyovix.OvSize(100, 20), 1, 0, pyovix.OvScalar(9)) is True
    with pytest.raises(pyovix.ArgumentsError, match="interpolation"):  # 99 reaches the warp, which refuses it
        tool.circle_spread(src, polar, pyovix.OvSize(100, 20), 99)
    assert tool.circle_spread_inv(polar, back, pyovix.OvSize(64, 64), pyovix.kInterLinear, 0) is True
    assert (back.cols, back.rows) == (64, 64)
    for size in [pyovix.OvSize(30000, 30000), pyovix.OvSize(16384, 16385)]:
        with pytest.raises(pyovix.ArgumentsError, match=r"at most 2\^28 pixels \(16384 x 16384\)"):
            tool.circle_spread_inv(polar, back, size)
        with pytest.raises(pyovix.ArgumentsError, match=r"at most 2\^28 pixels"):
            tool.circle_spread(src, polar, size)
    assert (back.cols, back.rows) == (64, 64)
    protos = [WARP + "circle_spread(ovix::Mat const &,ovix::Mat &,ovix::Size const &,ovix::InterMethod,"
                     "ovix::BorderTypes,ovix::Scalar const &)",
              WARP + "circle_spread(ovix::Mat const &,ovix::Mat &,ovix::Size const &,ovix::InterMethod,"
                     "ovix::BorderTypes)",
              WARP + "circle_spread(ovix::Mat const &,ovix::Mat &,ovix::Size const &,ovix::InterMethod)",
              WARP + "circle_spread(ovix::Mat const &,ovix::Mat &,ovix::Size const &)"]
    raises_text(TypeError, overload_text("WarpCirclePolar_circle_spread", protos),
                _pyovix.WarpCirclePolar_circle_spread, tool, src, polar, pyovix.OvSize(), 1.0)
    raises_text(TypeError, overload_text("WarpCirclePolar_circle_spread", protos),
                _pyovix.WarpCirclePolar_circle_spread, tool, src, polar)
    raises_text(TypeError, count_text("WarpCirclePolar_circle_spread", 7, 8, protos),
                _pyovix.WarpCirclePolar_circle_spread, tool, src, polar, pyovix.OvSize(), 1, 0, pyovix.OvScalar(), 1)


# ---- The tip-position tool's caliper rectangles ----

def test_tip_caliper_rects_are_a_view_of_the_tool():
    tip = pyovix.TipPosition()
    rects = tip.get_caliper_rects()
    assert isinstance(rects, pyovix.RotateRect2fVec) and len(rects) == 0
    assert tip.set_roi(pyovix.RotateRect2f(pt(50, 50), pyovix.Size2f(100, 20), pyovix.Radian(0))) is True
    assert len(rects) > 0  # shows what the tool holds now
    n = len(rects)
    del tip  # the view keeps the tool alive
    assert len(rects) == n and rects[0].size.h > 0


def test_deleted_caliper_sets_never_reach_the_library():
    for kind in (pyovix.LineProfileCaliperSet, pyovix.CircleProfileCaliperSet):
        s = kind()
        getattr(_pyovix, "delete_" + kind.__name__)(s)
        for make in ("FindEdgePair", "EdgeWidthMeasure"):
            raises_text(TypeError, "invalid null reference in method 'new_%s', argument 1 of type "
                                   "'ovix::ProfileCaliperSet const &'" % make, getattr(_pyovix, "new_" + make), s)
        f = pyovix.FindEdgePair(kind())
        with pytest.raises(TypeError, match="invalid null reference in method 'FindEdgePair_get_profile_caliperset'"):
            f.get_profile_caliperset(s)
        with pytest.raises(TypeError, match="argument 1 of type 'ovix::ProfileCaliperSet"):
            s.get_caliper_width()
