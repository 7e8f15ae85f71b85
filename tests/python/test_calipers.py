"""The calipers through the module: enumeration constants, argument rules, results read into
caller objects, views that outlive their tool, profile caliper sets and measurements on synthetic
images."""

import ctypes
import math

import numpy as np
import pytest

import _pyovix
import pyovix
from conftest import mat_from

# ---- Images ----


def blurred_stripes(edges, size=128, lo=40.0, hi=170.0, sigma=1.0):
    """Light between each pair of x positions in `edges` ((start, end) pairs), a Gaussian blur of
    sigma; the same in every row."""
    x = np.arange(size, dtype=np.float64)
    erf = np.vectorize(math.erf)
    inside = np.zeros(size)
    for a, b in edges:
        inside += 0.5 * (1 + erf((x - a) / (sigma * math.sqrt(2)))) - 0.5 * (1 + erf((x - b) / (sigma * math.sqrt(2))))
    row = np.clip(np.rint(lo + (hi - lo) * inside), 0, 255).astype(np.uint8)
    return mat_from(np.tile(row, (size, 1)))


def rect(cx, cy, w, h, angle=0.0):
    return pyovix.RotateRect2f(pyovix.Point2f(cx, cy), pyovix.Size2f(w, h), pyovix.Radian(angle))


def read_double(view):
    """The double an element view (OvMatx11d.val, OvVec4d(i)) points at."""
    return ctypes.c_double.from_address(int(view)).value


@pytest.fixture(scope="module")
def stripe():
    return blurred_stripes([(40.3, 80.6)])


# ---- Constants and argument rules ----


def test_edge_tool_constants():
    assert pyovix.EdgePolarityType_kBoth == 2
    assert pyovix.kDualEdgeInnerDiameter == 4
    assert pyovix.FindEllipse_kExpectedOrientation == 3
    assert pyovix.CaliperMeasurePairs_SelectType_kLastOnly == 2
    assert pyovix.kCaliperEdgeSortByDirection == 1
    assert pyovix.ProfileCaliperSet_kCircleArc == 1


@pytest.mark.parametrize("value, error", [(1.0, TypeError), ("1", TypeError), (2**31, OverflowError)])
def test_polarity_argument_errors(value, error):
    c = pyovix.CaliperSingleEdge()
    with pytest.raises(error, match=r"in method 'CaliperSingleEdge_set_edge_polarity', argument 2 of type "
                                    r"'ovix::EdgePolarityType'"):
        _pyovix.CaliperSingleEdge_set_edge_polarity(c, value)


def test_polarity_values_pass_as_ints():
    c = pyovix.CaliperSingleEdge()
    _pyovix.CaliperSingleEdge_set_edge_polarity(c, -2**31)  # reaches the tool, which keeps its value
    c.set_edge_polarity(True)
    assert c.get_edge_polarity() == pyovix.EdgePolarityType_kLightToDark
    c.set_edge_polarity(7)
    assert c.get_edge_polarity() == 1
    c.set_edge_polarity(2)
    assert type(c.get_edge_polarity()) is int and c.get_edge_polarity() == pyovix.EdgePolarityType_kBoth


def test_scalar_argument_rules():
    c = pyovix.CaliperSingleEdge()
    assert c.set_sensitivity_threshold(1) is True
    assert c.get_sensitivity_threshold() == 1.0
    with pytest.raises(TypeError, match=r"'CaliperSingleEdge_set_filter_half_size', argument 2 of type 'int'"):
        c.set_filter_half_size(2.5)
    assert c.set_filter_half_size(True) is True and c.get_filter_half_size() == 1
    with pytest.raises(TypeError, match=r"'CaliperSingleEdge_enable_function_contrast', argument 2 of type 'bool'"):
        c.enable_function_contrast(1)
    with pytest.raises(TypeError, match=r"argument 2 of type 'double'"):
        c.set_contrast_threshold(10**400)
    for index in (-1, 2**32):
        with pytest.raises(OverflowError, match=r"in method 'CaliperSingleEdge_get_caliper_result', argument 2 of "
                                                r"type 'unsigned int'"):
            c.get_caliper_result(index, pyovix.CaliperSingleEdgeResult())
    with pytest.raises(TypeError, match=r"invalid null reference in method 'CaliperSingleEdge_get_caliper_result', "
                                        r"argument 3 of type 'ovix::CaliperSingleEdgeResult &'"):
        c.get_caliper_result(0, None)
    with pytest.raises(TypeError, match=r"invalid null reference in method 'CaliperSingleEdge_execute', argument 2 "
                                        r"of type 'ovix::Mat const &'"):
        c.execute(None, rect(0, 0, 10, 10))
    with pytest.raises(TypeError, match=r"invalid null reference in method 'CaliperSingleEdge_set_mask_region', "
                                        r"argument 2 of type 'meridex::geometry::MultiPolygon2f const &'"):
        c.set_mask_region(None)
    with pytest.raises(TypeError, match=r"argument 1 of type 'ovix::CaliperSingleEdge const \*'"):
        _pyovix.CaliperSingleEdge_get_edge_polarity(None)
    with pytest.raises(TypeError, match=r"argument 1 of type 'ovix::CaliperSingleEdge \*'"):
        _pyovix.CaliperSingleEdge_is_function_contrast_enabled(pyovix.CaliperDualEdge())
    assert _pyovix.delete_CaliperSingleEdge(None) is None


def test_argument_counts():
    d = pyovix.CaliperDualEdge()
    with pytest.raises(TypeError, match=r"CaliperDualEdge_set_function_width_diff_norm expected 11 arguments, got 6"):
        _pyovix.CaliperDualEdge_set_function_width_diff_norm(d, 1, 2, 3, 4, 5)
    with pytest.raises(TypeError, match=r"CaliperDualEdge_set_edge_polarity expected 3 arguments, got 2"):
        _pyovix.CaliperDualEdge_set_edge_polarity(d, 1)
    assert d.set_edge_pair_width(12) is True and d.get_edge_pair_width() == 12.0


def test_scorer_parameters_through_element_views():
    c = pyovix.CaliperSingleEdge()
    assert c.set_function_center_offset(1, 2, 3, 0.9, 0.1) is True
    outs = [pyovix.OvMatx11d() for _ in range(5)]
    assert c.get_function_center_offset(*[m.val for m in outs]) is None
    assert [read_double(m.val) for m in outs] == [1.0, 2.0, 3.0, 0.9, 0.1]
    values = [pyovix.OvVec4d(), pyovix.OvVec1d()]
    c.get_function_center_offset(values[0](0), values[0](1), values[0](2), values[0](3), values[1](0))
    assert [read_double(values[0](i)) for i in range(4)] + [read_double(values[1](0))] == [1.0, 2.0, 3.0, 0.9, 0.1]
    with pytest.raises(TypeError, match=r"in method 'CaliperSingleEdge_get_function_contrast', argument 2 of type "
                                        r"'double &'"):
        c.get_function_contrast(1.0, 2.0, 3.0, 4.0, 5.0)
    with pytest.raises(TypeError, match=r"invalid null reference in method 'CaliperSingleEdge_get_function_contrast'"
                                        r", argument 2 of type 'double &'"):
        c.get_function_contrast(None, None, None, None, None)
    # A refused parameter set (Y0 below Y1) answers False and changes nothing.
    assert c.set_function_center_offset(1, 2, 3, 0.1, 0.9) is False
    c.get_function_center_offset(values[0](0), values[0](1), values[0](2), values[0](3), values[1](0))
    assert read_double(values[0](3)) == 0.9


def test_docstrings():
    assert _pyovix.CaliperSingleEdge_set_edge_polarity.__doc__ == (
        "\nSet edge polarity.\n:type edge_polarity: int\n:param edge_polarity:  desired polarity of the edge, please "
        "see 'EdgePolarityType'\n")
    assert _pyovix.CaliperSingleEdge_get_edge_order.__doc__ == "get perferred edge order type"
    assert _pyovix.CaliperSingleEdge_is_function_dark_polarity_enabled.__doc__ == "See also: enable_function_dark_polarity"
    assert _pyovix.AnnularCaliper_set_edge_sort_type.__doc__.startswith("\nsort results by the evaluation type\uff0cif")
    assert _pyovix.CaliperSingleEdgeResult_offset_get.__doc__.startswith("the offset along the x axis")
    assert _pyovix.CaliperMeasurePairsResults_intral_distances_get.__doc__ == (
        "width of each pairs: | <-pair1-> |   | <-pair2-> |")
    assert _pyovix.CaliperDualEdge_set_mask_region.__doc__ == "set/get mask region. edges in masked region will be ignored."
    assert _pyovix.CaliperDualEdge_execute.__doc__ is None
    assert _pyovix.new_CaliperSingleEdge.__doc__ is None


# ---- Results and edge sets ----


def test_single_edge_result_fields():
    r = pyovix.CaliperSingleEdgeResult()
    r.score = 1
    assert r.score == 1.0 and type(r.score) is float
    r.polarity = 9
    assert r.polarity == 9
    r.polarity = True
    assert r.polarity == 1
    p = r.edge_point
    p.x = 3.5
    assert r.edge_point.x == 3.5
    with pytest.raises(OverflowError, match=r"'CaliperSingleEdgeResult_polarity_set', argument 2 of type "
                                            r"'ovix::EdgePolarityType'"):
        r.polarity = 2**31


def test_edge_sets_copy_their_fields():
    s = pyovix.CaliperEdgeSet()
    pts = pyovix.MultiPoint2fVec()
    for _ in range(3):
        pts.append(pyovix.MultiPoint2f())
    s.estimate_pts = pts
    pts.append(pyovix.MultiPoint2f())
    assert len(s.estimate_pts) == 3
    s.fit_pts.append(pyovix.MultiPoint2f())
    assert len(s.fit_pts) == 1
    with pytest.raises(TypeError, match=r"in method 'CaliperEdgeSet_fit_pts_set', argument 2 of type 'std::vector< "
                                        r"meridex::geometry::MultiPoint2f,std::allocator< meridex::geometry::MultiPoint2f > > \*'"):
        s.fit_pts = []
    s.clear()
    assert len(s.estimate_pts) == 0
    d = pyovix.CaliperDualEdgeSet()
    with pytest.raises(TypeError, match=r"CaliperDualEdgeSet_caliper_edges_set"):
        d.caliper_edges = [1]
    d.caliper_edges = pyovix.MultiSegment2fVec()
    assert len(d.fit_pts_edge2) == 0


# ---- Measurements ----


def test_single_edge_caliper_finds_both_edges(stripe):
    c = pyovix.CaliperSingleEdge()
    assert c.set_max_result_num(5)
    c.set_edge_order(pyovix.EdgeOrderType_kFirstEdge)
    assert c.execute(stripe, rect(64, 64, 100, 20)) is True
    assert c.get_result_num() == 2
    r = pyovix.CaliperSingleEdgeResult()
    assert c.get_caliper_result(0, r) is True
    assert r.edge_point.x == pytest.approx(40.3, abs=0.05)
    assert r.offset == pytest.approx(40.3 - 64, abs=0.05)
    assert r.polarity == pyovix.EdgePolarityType_kDarkToLight and r.contrast > 0
    assert 0 < r.score <= 1 and r.sensitivity == pytest.approx(1.0, abs=0.02)
    assert c.get_caliper_result(1, r) and r.polarity == pyovix.EdgePolarityType_kLightToDark
    assert c.get_caliper_result(2, r) is False
    # The profiles are views that keep the caliper alive.
    projected = c.get_project_image()
    del c
    assert (projected.rows, projected.cols) == (1, 100)
    assert projected.type() == pyovix.OV_64FC1


def test_calipers_answer_false_for_bad_input(stripe):
    c = pyovix.CaliperSingleEdge()
    assert c.execute(pyovix.Mat(), rect(64, 64, 100, 20)) is False
    assert c.execute(stripe, rect(64, 64, 0, 20)) is False
    assert c.execute(stripe, rect(-500, -500, 50, 20)) is False
    assert c.execute(mat_from(np.zeros((20, 20, 3), np.uint8)), rect(10, 10, 10, 10)) is False
    assert c.get_result_num() == 0


def test_dual_edge_caliper_measures_the_stripe(stripe):
    d = pyovix.CaliperDualEdge()
    assert d.set_edge_pair_width(40)
    assert d.execute(stripe, rect(64, 64, 100, 20))
    r = pyovix.CaliperDualEdgeResult()
    assert d.get_caliper_result(0, r)
    assert r.two_edge_width == pytest.approx(40.3, abs=0.1)
    assert r.center_point.x == pytest.approx(60.45, abs=0.1)
    d.enable_function_straddle(True)
    assert d.is_function_straddle_enabled() is True
    assert d.execute(stripe, rect(100, 64, 50, 20)) is False  # no pair straddles the centre


def test_measure_pairs():
    image = blurred_stripes([(20.2, 30.7), (50.1, 58.4), (80.9, 95.3)])
    tool = pyovix.CaliperMeasurePairs()
    results = pyovix.CaliperMeasurePairsResults()
    assert len(results.center_distances) == 0 and len(results.edge1_polarities) == 0
    centres = results.center_pts
    assert tool.set_contrast_threshold(20) is None
    assert tool.set_filter_half_size(2) is True
    assert tool.execute(image, rect(60, 64, 110, 20), results) is True
    assert len(centres) == 3  # the view shows what the run wrote
    assert list(results.intral_distances) == pytest.approx([10.5, 8.3, 14.4], abs=0.05)
    assert list(results.inter_distances) == pytest.approx([50.1 - 30.7, 80.9 - 58.4], abs=0.05)
    assert list(results.edge1_polarities) == [0, 0, 0]
    tool.set_select_type(7)
    assert tool.get_select_type() == pyovix.CaliperMeasurePairs_SelectType_kAll
    tool.set_select_type(pyovix.CaliperMeasurePairs_SelectType_kFirstOnly)
    assert tool.execute(image, rect(60, 64, 110, 20), results)
    assert len(results.edge2_pts) == 1
    with pytest.raises(TypeError, match=r"argument 2 of type 'std::vector< double,std::allocator< double > > \*'"):
        results.intral_distances = [1.0]
    widths = pyovix.DoubleVec([1.0, 2.0])
    results.intral_distances = widths
    widths.append(3.0)
    assert len(results.intral_distances) == 2
    with pytest.raises(TypeError, match=r"invalid null reference in method 'CaliperMeasurePairs_execute', argument 4"):
        tool.execute(image, rect(60, 64, 110, 20), None)
    with pytest.raises(TypeError, match=r"CaliperMeasurePairs_set_edge_polarity expected 3 arguments, got 2"):
        _pyovix.CaliperMeasurePairs_set_edge_polarity(tool, 1)


def test_annular_caliper():
    size, cx, cy = 160, 80.3, 79.6
    y, x = np.mgrid[0:size, 0:size]
    angle = np.arctan2(y - cy, x - cx)
    image = mat_from(np.where((angle > 0.5) & (angle < 1.3), 40, 170).astype(np.uint8))
    a = pyovix.AnnularCaliper()
    assert a.is_angle_normalization() is True
    a.set_edge_sort_type(pyovix.kCaliperEdgeSortByDirection)
    arc = pyovix.Arc2f(pyovix.Point2f(cx, cy), 40, pyovix.Radian(0.2), pyovix.Radian(1.8))
    assert a.execute(image, arc, 60) is True
    results = a.get_caliper_results()
    assert isinstance(results, pyovix.OvCaliperSingleEdgeResultVec)
    assert [r.angle.radian for r in results] == pytest.approx([0.5, 1.3], abs=0.02)
    assert results[0].offset == pytest.approx(0.3 * 50, abs=1.0)
    del a
    assert len(results) == 2
    with pytest.raises(OverflowError, match=r"in method 'AnnularCaliper_execute', argument 4 of type 'float'"):
        pyovix.AnnularCaliper().execute(image, arc, 1e39)
    with pytest.raises(TypeError, match=r"'AnnularCaliper_enable_angle_normalization', argument 2 of type 'bool'"):
        pyovix.AnnularCaliper().enable_angle_normalization(1)


# ---- Profile caliper sets ----


def test_profile_caliper_sets():
    line = pyovix.LineProfileCaliperSet()
    arc = pyovix.CircleProfileCaliperSet()
    assert _pyovix.ProfileCaliperSet_get_type(line) == 0 and _pyovix.ProfileCaliperSet_get_type(arc) == 1
    assert line.get_type() == 0 and arc.get_type() == 1
    assert line.set_lineseg(pyovix.Segment2f(pyovix.Point2f(0, 10), pyovix.Point2f(100, 10))) is True
    assert _pyovix.ProfileCaliperSet_set_caliper_width(line, 10) and line.set_caliper_space(5)
    rects = line.get_caliper_rects()
    assert isinstance(rects, pyovix.RotateRect2fVec) and len(rects) == 7
    rects.pop()
    assert len(line.get_caliper_rects()) == 7
    segment = line.get_lineseg()
    segment.first.x = 50
    assert line.get_lineseg().first.x == 0
    roi = pyovix.RotateRect2f()
    assert line.get_roi(roi) is None and roi.size.w == pytest.approx(100)
    with pytest.raises(TypeError, match=r"invalid null reference in method 'LineProfileCaliperSet_get_roi', argument 2"):
        line.get_roi(None)
    with pytest.raises(TypeError, match=r"in method 'LineProfileCaliperSet_set_lineseg', argument 1 of type "
                                        r"'ovix::LineProfileCaliperSet \*'"):
        _pyovix.LineProfileCaliperSet_set_lineseg(arc, pyovix.Segment2f())
    assert arc.set_roi(pyovix.Point2f(50, 50), 20, 40, pyovix.Radian(0.0), pyovix.Radian(math.pi)) is True
    r0, r1 = pyovix.OvMatx11d(), pyovix.OvMatx11d()
    centre, start, span = pyovix.Point2f(), pyovix.Radian(), pyovix.Radian()
    arc.get_roi(centre, r0.val, r1.val, start, span)
    assert (read_double(r0.val), read_double(r1.val), centre.x, span.radian) == (20.0, 40.0, 50.0, pytest.approx(math.pi))
    with pytest.raises(TypeError, match=r"in method 'CircleProfileCaliperSet_get_roi', argument 3 of type 'double &'"):
        arc.get_roi(centre, 1.0, 1.0, start, span)
    assert len(arc.get_caliper_rects()) > 0


def test_profile_caliper_set_release():
    line = pyovix.LineProfileCaliperSet()
    assert _pyovix.delete_LineProfileCaliperSet(None) is None
    with pytest.raises(TypeError):
        _pyovix.ProfileCaliperSet_get_type(None)
    _pyovix.delete_LineProfileCaliperSet(line)
    with pytest.raises(TypeError):
        line.get_caliper_rects()
    _pyovix.delete_LineProfileCaliperSet(line)  # a second delete does nothing
    del line
