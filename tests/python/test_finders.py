"""The line and circle finders through the module: calling forms, defaults the binding passes,
argument errors, help texts, results read into caller objects, and searches on synthetic images."""

import ctypes
import io
import math

import numpy as np
import pytest

import _pyovix
import pyovix
from conftest import blurred, count_text, mat_from, overload_text, raises_text
from rim_peer import rim_peer

LINE = "ovix::FindLine::"
CIRCLE = "ovix::FindCircle::"


def read_double(view):
    return ctypes.c_double.from_address(int(view)).value


def rect(cx, cy, w, h, angle=0.0):
    return pyovix.RotateRect2f(pyovix.Point2f(cx, cy), pyovix.Size2f(w, h), pyovix.Radian(angle))


@pytest.fixture(scope="module")
def line_image():
    # A rising edge across y = 100.4 + 0.05 (x - 100).
    return blurred(200, lambda x, y: y - (100.4 + 0.05 * (x - 100)))


@pytest.fixture(scope="module")
def circle_image():
    return blurred(200, lambda x, y: 60.3 - np.hypot(x - 101.2, y - 98.7))


def test_line_search(line_image):
    f = pyovix.FindLine()
    assert f.set_roi(rect(100, 100, 160, 40)) is True
    seg, rms = pyovix.Segment2f(), pyovix.OvMatx11d()
    assert f.execute(line_image, seg, rms.val) is True
    a, b = seg.first, seg.second
    assert (a.x, b.x) == (pytest.approx(20, abs=1e-3), pytest.approx(180, abs=1e-3))
    assert a.y == pytest.approx(100.4 - 4, abs=0.1) and b.y == pytest.approx(100.4 + 4, abs=0.1)
    assert 0 < read_double(rms.val) < 0.3
    pts, mask = pyovix.MultiPoint2f(), pyovix.BoolVec()
    assert f.get_edge_points(pts, mask) is True
    assert len(pts) == len(mask) == len(f.get_caliper_rects()) and all(mask)
    assert f.execute(line_image, seg) is True and f.execute(line_image, seg, None) is True


def test_circle_search(circle_image):
    f = pyovix.FindCircle()
    assert f.set_roi(pyovix.Arc2f(pyovix.Point2f(100, 100), 40, pyovix.Radian(0), pyovix.Radian(2 * math.pi)), 2)
    arc = pyovix.Arc2f()
    assert f.execute(circle_image, arc) is True
    assert (arc.center.x, arc.center.y, arc.radius) == (pytest.approx(101.2, abs=0.1), pytest.approx(98.7, abs=0.1),
                                                        pytest.approx(60.3, abs=0.1))
    assert arc.end_angle.radian == pytest.approx(2 * math.pi)
    # Inwards the rim runs from dark to light: the circle is light inside.
    assert f.set_roi(pyovix.Point2f(100, 100), 80, 40, pyovix.Radian(0), pyovix.Radian(math.pi)) is True
    f.set_edge_polarity(pyovix.EdgePolarityType_kDarkToLight)
    assert f.execute(circle_image, arc) is True
    f.set_edge_polarity(pyovix.EdgePolarityType_kLightToDark)
    assert f.execute(circle_image, arc) is False


def test_jpeg_edges_keep_their_points():
    # The 8 x 8 blocks of a JPEG of quality 30 bend a straight edge's profiles a little away from
    # a clean step: the calipers still give their points (a blemish aside), and the line lies on
    # the edge.
    Image = pytest.importorskip("PIL.Image")
    for seed in range(8):
        rng = np.random.default_rng([seed, 11])
        ang = rng.uniform(-0.5, 0.5) + (math.pi / 2 if seed % 2 else 0)
        lx, ly = 110 + rng.uniform(-2, 2), 110 + rng.uniform(-2, 2)
        yy, xx = np.mgrid[0:220, 0:220].astype(float)
        d = -(xx - lx) * math.sin(ang) + (yy - ly) * math.cos(ang)
        v = 60 + 50 * (1 + np.vectorize(math.erf)(d / math.sqrt(2))) + rng.normal(0, 2, d.shape)
        buf = io.BytesIO()
        Image.fromarray(np.clip(np.rint(v), 0, 255).astype(np.uint8)).save(buf, format="JPEG", quality=30)
        img = np.ascontiguousarray(np.array(Image.open(io.BytesIO(buf.getvalue())).convert("L")))
        f = pyovix.FindLine()
        assert f.set_roi(rect(lx, ly, 160, 40, ang)) is True
        seg, pts = pyovix.Segment2f(), pyovix.MultiPoint2f()
        assert f.execute(mat_from(img), seg) is True, seed
        assert f.get_edge_points(pts) is True
        assert len(pts) >= len(f.get_caliper_rects()) - 2, (seed, len(pts))
        for end in (seg.first, seg.second):
            assert abs(-(end.x - lx) * math.sin(ang) + (end.y - ly) * math.cos(ang)) < 0.1, seed


def test_settings_and_defaults_passed():
    for f in (pyovix.FindLine(), pyovix.FindCircle()):
        assert f.set_outliers_ratio(0.5) is True and f.set_outliers_ratio() is True
        assert f.get_outliers_ratio() == 0.3
        assert f.set_outliers_ratio(0) is True and f.get_outliers_ratio() == 0.0
        assert f.set_outliers_ratio(1) is False
        assert f.set_caliper_auto(False) is True and f.is_caliper_auto() is False
        assert f.set_caliper_auto() is True and f.is_caliper_auto() is True
        assert f.set_edge_polarity(7) is False and f.get_edge_polarity() == pyovix.EdgePolarityType_kBoth
        assert f.set_edge_threshold(0) is False and f.set_edge_threshold(30) is True
        assert type(f.get_edge_threshold()) is float and f.get_edge_threshold() == 30.0
        assert f.set_edge_order(2) is None and f.get_edge_order() == 2
        assert f.set_edge_width(3) is True and f.get_edge_width() == 3
        assert f.set_caliper_width(0) is False and f.set_caliper_space(4) is True and f.get_caliper_space() == 4


def test_line_calling_forms():
    f = pyovix.FindLine()
    name = "FindLine_set_caliper_auto"
    raises_text(TypeError, overload_text(name, [LINE + "set_caliper_auto(bool)", LINE + "set_caliper_auto()"]),
                getattr(_pyovix, name), f, 1)
    name = "FindLine_execute"
    protos = [LINE + "execute(ovix::Mat const &,meridex::geometry::Segment2f &,double *)",
              LINE + "execute(ovix::Mat const &,meridex::geometry::Segment2f &)"]
    raises_text(TypeError, overload_text(name, protos), getattr(_pyovix, name), f, pyovix.Mat(),
                pyovix.Segment2f(), 1.0)
    raises_text(TypeError, overload_text(name, protos), getattr(_pyovix, name), f, None, pyovix.Segment2f())
    raises_text(TypeError, count_text(name, 4, 5, protos), getattr(_pyovix, name), f, pyovix.Mat(),
                pyovix.Segment2f(), None, None)
    name = "FindLine_get_edge_points"
    with pytest.raises(TypeError, match=r"in method 'FindLine_get_edge_points', argument 3 of type "
                                        r"'std::vector< bool,std::allocator< bool > > \*'"):
        f.get_edge_points(pyovix.MultiPoint2f(), [True, False])
    protos = [LINE + "get_edge_points(meridex::geometry::MultiPoint2f &,std::vector< bool,std::allocator< bool > > *) const",
              LINE + "get_edge_points(meridex::geometry::MultiPoint2f &) const"]
    raises_text(TypeError, overload_text(name, protos), getattr(_pyovix, name), f, pyovix.MultiPoint2f(), [1, 0])
    raises_text(TypeError, "invalid null reference in method 'FindLine_set_roi', argument 2 of type "
                           "'meridex::geometry::RotateRect2f const &'", _pyovix.FindLine_set_roi, f, None)
    raises_text(TypeError, "in method 'FindLine_set_roi', argument 2 of type 'meridex::geometry::RotateRect2f const &'",
                _pyovix.FindLine_set_roi, f, pyovix.Rect2f())
    raises_text(OverflowError, "in method 'FindLine_set_edge_polarity', argument 2 of type 'ovix::EdgePolarityType'",
                _pyovix.FindLine_set_edge_polarity, f, 2**31)
    with pytest.raises(TypeError, match="FindLine_set_roi expected 2 arguments, got 3"):
        _pyovix.FindLine_set_roi(f, rect(0, 0, 1, 1), 1)
    r = rect(1, 2, 3, 4)
    assert f.get_roi(r) is None and r.size.w == 0
    assert _pyovix.delete_FindLine(None) is None


def test_circle_region_forms():
    f = pyovix.FindCircle()
    angle, span = pyovix.Radian(0.5), pyovix.Radian(2.0)
    assert f.set_roi(pyovix.Point2f(10, 20), 30, 60, angle, span) is True
    angle.radian = 9  # the finder holds a copy
    arc, scale = pyovix.Arc2f(), pyovix.OvMatx11d()
    assert f.get_roi(arc, scale.val) is None
    assert (arc.radius, read_double(scale.val), arc.start_angle.radian) == (30, 2.0, 0.5)
    assert arc.end_angle.radian == pytest.approx(2.5)
    centre, r0, r1, a, s = pyovix.Point2f(), pyovix.OvMatx11d(), pyovix.OvMatx11d(), pyovix.Radian(), pyovix.Radian()
    f.get_roi(centre, r0.val, r1.val, a, s)
    assert (centre.x, read_double(r0.val), read_double(r1.val), s.radian) == (10, 30, 60, 2.0)
    set_protos = [CIRCLE + "set_roi(meridex::geometry::Arc2f const &,double)",
                  CIRCLE + "set_roi(meridex::geometry::Point2f const &,double,double,meridex::geometry::Radian,"
                           "meridex::geometry::Radian)"]
    get_protos = [CIRCLE + "get_roi(meridex::geometry::Arc2f &,double &) const",
                  CIRCLE + "get_roi(meridex::geometry::Point2f &,double &,double &,meridex::geometry::Radian &,"
                           "meridex::geometry::Radian &)"]
    raises_text(TypeError, overload_text("FindCircle_set_roi", set_protos), _pyovix.FindCircle_set_roi, f,
                pyovix.Point2f(), 1, 2, 0.0, 1.0)
    raises_text(TypeError, overload_text("FindCircle_set_roi", set_protos), _pyovix.FindCircle_set_roi, f,
                pyovix.Segment2f(), 2)
    raises_text(TypeError, overload_text("FindCircle_get_roi", get_protos), _pyovix.FindCircle_get_roi, f,
                arc, None)
    raises_text(TypeError, count_text("FindCircle_get_roi", 6, 7, get_protos), _pyovix.FindCircle_get_roi, f,
                1, 2, 3, 4, 5, 6)
    assert f.set_roi(arc, 2) is True


def test_help_texts():
    assert _pyovix.FindLine_get_roi.__doc__ == "get roi"
    assert _pyovix.FindLine_set_caliper_space.__doc__ == "set/get space(in pixel) between adjacent calipers"
    assert _pyovix.FindCircle_set_edge_width.__doc__ == "the width of the edge"
    assert _pyovix.FindCircle_set_roi.__doc__.startswith("\n*Overload 1:*\n\nset/get the circle search region\n")
    assert _pyovix.FindLine_get_edge_width.__doc__ is None


def test_views_and_copies():
    f = pyovix.FindLine()
    f.set_roi(rect(50, 50, 100, 20))
    rects = f.get_caliper_rects()
    assert isinstance(rects, pyovix.RotateRect2fVec) and len(rects) == 20
    rects.clear()
    assert len(f.get_caliper_rects()) == 20
    mask = f.get_mask_region()
    del f
    assert len(mask) == 0


def test_tip_position():
    # A bright wedge whose tip points down, searched upwards from below.
    img = blurred(200, lambda x, y: 60 + 0.4 * np.abs(x - 101.5) - y, lo=40, hi=190)
    tip = pyovix.TipPosition()
    assert tip.get_edge_order() == pyovix.EdgeOrderType_kFirstEdge
    assert len(tip.get_caliper_rects()) == 0
    assert tip.set_roi(rect(100, 80, 120, 60, math.pi)) is True
    assert len(tip.get_caliper_rects()) > 0
    roi = tip.get_roi()
    assert roi.center.y == 80
    tip.set_roi(rect(100, 80, 120, 60, math.pi))
    assert tip.set_caliper_auto() is None and tip.is_caliper_auto() is True
    res = pyovix.TipPositionResults()
    assert tip.execute(img, res) is True
    offsets = list(res.offsets)
    assert len(res.edge_pts) == len(offsets) > 10
    assert res.edge_pts[res.max_offset_idx].x == pytest.approx(101.5, abs=3)
    assert offsets[res.max_offset_idx] == max(offsets) == pytest.approx(20, abs=1)
    other = pyovix.TipPositionResults()
    other.caliper_indexs = res.caliper_indexs
    copy = pyovix.TipPosition(tip)  # shares the tool's settings
    assert copy.set_edge_threshold(300) is False and copy.set_edge_threshold(200) is True
    assert tip.get_edge_threshold() == 200.0
    assert tip.execute(img, res) is False and res.max_offset_idx == -1


def test_tip_position_arguments():
    fresh = pyovix.TipPositionResults()
    assert (len(fresh.edge_pts), len(fresh.offsets), fresh.max_offset_idx, fresh.min_offset_idx) == (0, 0, 0, 0)
    tip = pyovix.TipPosition()
    protos = ["ovix::TipPosition::set_caliper_auto(bool)", "ovix::TipPosition::set_caliper_auto()"]
    raises_text(TypeError, overload_text("TipPosition_set_caliper_auto", protos), _pyovix.TipPosition_set_caliper_auto,
                tip, 1)
    protos = ["ovix::TipPosition::TipPosition()", "ovix::TipPosition::TipPosition(ovix::TipPosition const &)"]
    raises_text(TypeError, overload_text("new_TipPosition", protos), _pyovix.new_TipPosition, None)
    with pytest.raises(TypeError, match="TipPosition_execute expected 3 arguments, got 4"):
        _pyovix.TipPosition_execute(tip, pyovix.Mat(), fresh, 1)
    raises_text(TypeError, "in method 'TipPositionResults_offsets_set', argument 2 of type "
                           "'std::vector< double,std::allocator< double > > *'",
                _pyovix.TipPositionResults_offsets_set, fresh, [1.0])
    raises_text(OverflowError, "in method 'TipPositionResults_max_offset_idx_set', argument 2 of type 'int'",
                _pyovix.TipPositionResults_max_offset_idx_set, fresh, 2**31)
    raises_text(TypeError, "invalid null reference in method 'TipPosition_execute', argument 3 of type "
                           "'ovix::TipPositionResults &'", _pyovix.TipPosition_execute, tip, pyovix.Mat(), None)
    assert _pyovix.TipPositionResults_offsets_get.__doc__ == "offset of each point in the direction of ROI"
    assert _pyovix.TipPosition_get_roi.__doc__ == "get roi"


def test_edge_width_measure():
    # A light stripe from x = 90.3 to x = 111.9.
    img = blurred(200, lambda x, y: np.minimum(x - 90.3, 111.9 - x))
    line = pyovix.LineProfileCaliperSet()
    assert line.set_lineseg(pyovix.Segment2f(pyovix.Point2f(100, 140), pyovix.Point2f(100, 60)))
    line.set_caliper_height(60)
    m = pyovix.EdgeWidthMeasure(line)
    del line  # the tool keeps its own copy
    assert m.execute(img) is True
    res = pyovix.EdgeWidthMeasureResult()
    widths = res.edges_width  # a view, filled in place
    assert m.get_measure_result(res) is True
    assert len(widths) == len(res.edges_points) == 4
    assert all(w[0].width == pytest.approx(21.6, abs=0.1) for w in widths)
    assert 0 <= res.max_width_id < 4 and 0 <= res.min_width_id < 4
    lo, hi = pyovix.OvMatx11d(), pyovix.OvMatx11d()
    assert m.set_edge_width_range(5, 10) is True
    m.get_edge_width_range(lo.val, hi.val)
    assert (read_double(lo.val), read_double(hi.val)) == (5.0, 10.0)
    assert m.execute(img) is False
    params = m.get_edge_score_param()
    params.pair_size = 3
    assert m.get_edge_score_param().pair_size == 10.0
    m.set_edge_polarity(0, 2)
    assert (m.get_edge1_polarity(), m.get_edge2_polarity()) == (0, 2)
    m.set_dual_edge_type(7)
    assert m.get_dual_edge_type() == 0


def test_edge_width_arguments():
    fresh, width = pyovix.EdgeWidthMeasureResult(), pyovix.EdgeWidth()
    assert (len(fresh.edges_points), len(fresh.edges_width), fresh.max_width_id, fresh.min_width_id) == (0, 0, 0, 0)
    assert width.width == 0.0 and width.width_seg.first.x == 0
    raises_text(TypeError, "invalid null reference in method 'new_EdgeWidthMeasure', argument 1 of type "
                           "'ovix::ProfileCaliperSet const &'", _pyovix.new_EdgeWidthMeasure, None)
    m = pyovix.EdgeWidthMeasure(pyovix.CircleProfileCaliperSet())
    raises_text(TypeError, "in method 'EdgeWidthMeasure_get_edge_width_range', argument 2 of type 'double &'",
                _pyovix.EdgeWidthMeasure_get_edge_width_range, m, 1.0, 2.0)
    raises_text(OverflowError, "in method 'EdgeWidthMeasure_set_dual_edge_type', argument 2 of type 'ovix::DualEdgeType'",
                _pyovix.EdgeWidthMeasure_set_dual_edge_type, m, 2**31)
    raises_text(TypeError, "in method 'EdgeWidthMeasureResult_edges_points_set', argument 2 of type "
                           "'std::vector< meridex::geometry::MultiPoint2f,std::allocator< meridex::geometry::MultiPoint2f > > *'",
                _pyovix.EdgeWidthMeasureResult_edges_points_set, fresh, [])
    assert m.get_profile_caliperset(pyovix.LineProfileCaliperSet()) is False
    assert m.get_profile_caliperset(pyovix.CircleProfileCaliperSet()) is True
    assert _pyovix.EdgeWidthMeasure_get_filter_half_size.__doc__ == "\nGet filter half size.\nSee also: set_filter_half_size\n"


def test_ellipse_finder():
    c, s = math.cos(0.4), math.sin(0.4)

    def rim(x, y):
        u, v = c * (x - 101.3) + s * (y - 98.6), -s * (x - 101.3) + c * (y - 98.6)
        f = u * u / 60**2 + v * v / 40**2 - 1
        return -f / (2 * np.sqrt(u * u / 60**4 + v * v / 40**4) + 1e-12)

    img = blurred(200, rim)
    f = pyovix.FindEllipse()
    anchor = pyovix.Ellipse2f(pyovix.Point2f(100, 100), 64, 37, pyovix.Radian(0.45))
    assert f.set_roi(anchor, pyovix.Radian(0), pyovix.Radian(2 * math.pi), 30, pyovix.CaliperDirectionType_kInnerToOuter)
    assert f.set_caliper_auto() is None and f.set_caliper_auto(False) is None and f.is_caliper_auto() is False
    f.set_caliper_auto(True)
    res = pyovix.Ellipse2f()
    assert f.execute(img, res) is True
    assert (res.center.x, res.center.y) == (pytest.approx(101.3, abs=0.1), pytest.approx(98.6, abs=0.1))
    assert (res.axis.w, res.axis.h, res.radian.radian) == (pytest.approx(60, abs=0.15), pytest.approx(40, abs=0.15),
                                                           pytest.approx(0.4, abs=0.005))
    pts = pyovix.MultiPoint2f()
    assert f.get_edge_points(pts) is True and len(pts) == len(f.get_caliper_rects())
    orientation = f.get_expected_orientation()
    orientation.radian = 2
    assert f.get_expected_orientation().radian == 0
    f.set_fit_constraint(pyovix.FindEllipse_kExpectedOrientation)
    assert f.get_fit_constraint() == 3
    with pytest.raises(TypeError, match=r"invalid null reference in method 'FindEllipse_get_roi', argument 6 of type "
                                        r"'ovix::CaliperDirectionType &'"):
        f.get_roi(pyovix.Ellipse2f(), pyovix.Radian(), pyovix.Radian(), pyovix.OvMatx11d().val, None)
    with pytest.raises(TypeError, match=r"invalid null reference in method 'FindEllipse_execute', argument 3"):
        f.execute(img, None)
    with pytest.raises(TypeError, match=r"in method 'FindEllipse_set_roi', argument 3 of type "
                                        r"'meridex::geometry::Radian const &'"):
        f.set_roi(anchor, 0.0, pyovix.Radian(1), 30, 0)
    assert f.set_roi(anchor, pyovix.Radian(0), pyovix.Radian(1), 30, 7) is False


def test_real_rims_are_found_and_textures_refused():
    # Rims no perfect circle: the cell of skimage.data.cell, coins of skimage.data.coins (rough
    # annuli about each), against the scikit-image way.
    data = pytest.importorskip("skimage.data")
    cases = [(data.cell(), 428, 373, 64)] + [(data.coins(), x, y, r) for x, y, r in
                                             ((333.9, 43.5, 28.4), (155.2, 50.8, 23.1), (270.9, 118.8, 24.2),
                                              (44.7, 124.2, 20.5), (347.6, 185.9, 31.1), (244.2, 263.5, 23.4))]
    for img, x, y, r in cases:
        px, py, pr = rim_peer(img, x, y, 0.6 * r, 1.35 * r, rays=90, trials=500)
        f = pyovix.FindCircle()
        f.set_roi(pyovix.Point2f(x + 1.5, y - 1), 0.7 * r, 1.3 * r, pyovix.Radian(0), pyovix.Radian(2 * math.pi))
        arc = pyovix.Arc2f()
        assert f.execute(mat_from(img), arc) is True, (x, y)
        assert math.hypot(arc.center.x - px, arc.center.y - py) < 0.8 and abs(arc.radius - pr) < 0.8, (x, y)
    # Grass and gravel hold no circle, line or tip.
    for img in (data.grass()[100:300, 100:300], data.gravel()[100:300, 100:300]):
        m = mat_from(np.ascontiguousarray(img))
        f = pyovix.FindCircle()
        f.set_roi(pyovix.Point2f(100, 100), 20, 50, pyovix.Radian(0), pyovix.Radian(2 * math.pi))
        assert f.execute(m, pyovix.Arc2f()) is False
        line = pyovix.FindLine()
        line.set_roi(rect(100, 100, 120, 40, 0.3))
        assert line.execute(m, pyovix.Segment2f()) is False
        tip = pyovix.TipPosition()
        tip.set_roi(rect(100, 100, 100, 60))
        assert tip.execute(m, pyovix.TipPositionResults()) is False


def test_rim_with_fringed_stretches_is_measured_all_round():
    # The field-of-view rim of skimage.data.retina (green): a bright fringe inside most of the rim
    # makes its edges look like blends of nearby steps, over whole stretches of a rim a little out
    # of round.  The flagged edges agree with their clean neighbours, so the rim is measured all
    # round (as the scikit-image way does) whichever region is drawn about it.
    data = pytest.importorskip("skimage.data")
    img = np.ascontiguousarray(data.retina()[:, :, 1])
    ys, xs = np.nonzero(img > 20)
    cx, cy, r = xs.mean(), ys.mean(), math.sqrt(len(xs) / math.pi)
    px, py, pr = rim_peer(img, cx, cy, 0.85 * r, 1.1 * r, rays=360, trials=300)
    m = mat_from(img)
    rng = np.random.default_rng(61)
    for k in range(48):
        x, y = cx + rng.uniform(-6, 6), cy + rng.uniform(-6, 6)
        width = (0.05, 0.1, 0.15)[k % 3]
        f = pyovix.FindCircle()
        f.set_roi(pyovix.Point2f(x, y), (1 - width) * r, (1 + width) * r, pyovix.Radian(0), pyovix.Radian(2 * math.pi))
        arc = pyovix.Arc2f()
        assert f.execute(m, arc) is True, k
        assert math.hypot(arc.center.x - px, arc.center.y - py) < 0.2 and abs(arc.radius - pr) < 0.2, (k, x, y)
