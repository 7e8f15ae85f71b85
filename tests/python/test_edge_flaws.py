"""Edge inspection through the module: flaws, results, parameters and the two tools: calling
forms, the defaults the binding passes, argument errors, results filled in the caller's object,
and inspections of synthetic edges."""

import ctypes
import math

import numpy as np
import pytest

import _pyovix
import pyovix
from conftest import blurred, count_text, overload_text, raises_text

FLAW_VEC = "std::vector< ovix::EdgeFlaw,std::allocator< ovix::EdgeFlaw > > *"
LINE_SINGLE = "ovix::SingleEdgeInspectResult< meridex::geometry::Segment2f,meridex::geometry::RotateRect2f > *"
LINE_DUAL = "ovix::DualEdgeInspectResult< meridex::geometry::Segment2f,meridex::geometry::RotateRect2f > *"
SECTION_VEC = "std::vector< ovix::CircularAnnulusSection,std::allocator< ovix::CircularAnnulusSection > > *"
DEFECT = "ovix::EdgePositionDefectParams::EdgePositionDefectParams"
GAP = "ovix::EdgeGapParams::EdgeGapParams"
FIT = "ovix::EdgeFitParams::EdgeFitParams"
SINGLE_SCORE = "ovix::SingleEdgeScoreParams::SingleEdgeScoreParams"
DUAL_SCORE = "ovix::DualEdgeScoreParams::DualEdgeScoreParams"


def read_double(p):
    return ctypes.c_double.from_address(int(p)).value


def prototypes(name, types):
    """The constructor's prototype lines from the full form down to the empty one."""
    return ["%s(%s)" % (name, ",".join(types[:n])) for n in range(len(types), -1, -1)]


DEFECT_FORMS = prototypes(DEFECT, ["double", "double", "bool", "double", "double", "bool", "double", "double",
                                   "bool", "bool", "ovix::EdgeFlawSortType", "int"])
GAP_FORMS = prototypes(GAP, ["bool", "double", "double", "int", "bool", "ovix::EdgeFlawSortType"])
FIT_FORMS = prototypes(FIT, ["bool", "int", "bool", "bool"])
SINGLE_SCORE_FORMS = prototypes(SINGLE_SCORE, ["bool", "bool", "int"])
DUAL_SCORE_FORMS = prototypes(DUAL_SCORE, ["ovix::SingleEdgeScoreParams const &", "bool", "double"])


# --- flaws and results ----------------------------------------------------------------------

def test_flaw_fields():
    flaw = pyovix.EdgeFlaw()
    assert (flaw.pos.x, flaw.pos.y, flaw.area, flaw.size) == (0.0, 0.0, 0.0, 0.0)
    assert (flaw.start_calip_index, flaw.end_calip_index, flaw.flaw_type) == (0, 0, 0)
    flaw.flaw_type = 5
    assert flaw.flaw_type == 5
    text = "in method 'EdgeFlaw_flaw_type_set', argument 2 of type 'ovix::EdgeFlawType'"
    raises_text(OverflowError, text, _pyovix.EdgeFlaw_flaw_type_set, flaw, 2**31)
    raises_text(TypeError, text, _pyovix.EdgeFlaw_flaw_type_set, flaw, 1.5)
    flaw.area = 3
    assert flaw.area == 3.0 and type(flaw.area) is float
    raises_text(TypeError, "in method 'EdgeFlaw_area_set', argument 2 of type 'double'",
                _pyovix.EdgeFlaw_area_set, flaw, "3")
    flaw.pos.x = 4
    assert flaw.pos.x == 4.0
    p = pyovix.Point2f(1, 2)
    flaw.pos = p
    p.x = 9
    assert (flaw.pos.x, flaw.pos.y) == (1.0, 2.0)
    assert (pyovix.kEdgeFlawNormal, pyovix.kEdgeFlawLeftDefect, pyovix.kEdgeFlawRightDefect,
            pyovix.kEdgeFlawGap) == (0, 1, 2, 7)
    assert (pyovix.kEdgeInspectSingleLine, pyovix.kEdgeInspectSingleCircle) == (0, 1)


def test_new_results_are_empty_and_independent():
    line = pyovix.LineSingleEdgeInspectResult()
    seg = line.fit_result
    assert (seg.first.x, seg.first.y, seg.second.x, seg.second.y) == (0.0, 0.0, 0.0, 0.0)
    assert all(len(v) == 0 for v in (line.defects, line.gaps, line.defect_regions, line.gap_regions))
    circle = pyovix.CircleDualEdgeInspectResult()
    for arc in (circle.fit_result_edge1, circle.fit_result_edge2):
        assert (arc.center.x, arc.center.y, arc.radius, arc.start_angle.radian, arc.end_angle.radian) == (0.0,) * 5
    assert all(len(v) == 0 for v in (circle.defects_edge1, circle.defects_edge2, circle.gaps,
                                     circle.defect_regions_edge1, circle.defect_regions_edge2, circle.gap_regions))
    other = pyovix.LineSingleEdgeInspectResult()
    other.defects.append(pyovix.EdgeFlaw())
    line.clear()
    assert len(other.defects) == 1


def test_clear_keeps_the_fit_and_empties_lists_in_place():
    res = pyovix.LineSingleEdgeInspectResult()
    res.fit_result = pyovix.Segment2f(pyovix.Point2f(1, 2), pyovix.Point2f(3, 4))
    flaws = pyovix.OvEdgeFlawVec()
    flaws.append(pyovix.EdgeFlaw())
    flaws.append(pyovix.EdgeFlaw())
    res.defects = flaws
    flaws.append(pyovix.EdgeFlaw())
    assert len(res.defects) == 2
    res.gap_regions = pyovix.RotateRect2fVec([pyovix.RotateRect2f()])
    regions = res.gap_regions
    res.clear()
    seg = res.fit_result
    assert (seg.first.x, seg.first.y, seg.second.x, seg.second.y) == (1.0, 2.0, 3.0, 4.0)
    assert len(res.defects) == len(res.gaps) == len(res.defect_regions) == len(regions) == 0
    regions.append(pyovix.RotateRect2f())
    assert len(res.gap_regions) == 1
    _pyovix.SingleEdgeInspectResultBase_clear(res)
    assert len(res.gap_regions) == 0


def test_result_argument_errors():
    line = pyovix.LineSingleEdgeInspectResult()
    raises_text(TypeError, "in method 'SingleEdgeInspectResultBase_defects_set', argument 2 of type '%s'" % FLAW_VEC,
                _pyovix.SingleEdgeInspectResultBase_defects_set, line, [])
    raises_text(TypeError, "in method 'LineSingleEdgeInspectResult_fit_result_set', argument 2 of type "
                           "'meridex::geometry::Segment2f *'",
                _pyovix.LineSingleEdgeInspectResult_fit_result_set, line, pyovix.Arc2f())
    circle = pyovix.CircleSingleEdgeInspectResult()
    raises_text(TypeError, "in method 'CircleSingleEdgeInspectResult_defect_regions_set', argument 2 of type '%s'"
                % SECTION_VEC, _pyovix.CircleSingleEdgeInspectResult_defect_regions_set, circle, [])
    sections = pyovix.OvCircularAnnulusSectionVec()
    for _ in range(3):
        sections.append(pyovix.CircularAnnulusSection())
    circle.defect_regions = sections
    assert len(circle.defect_regions) == 3 and circle.defect_regions[0].radial_scale == 1.0
    raises_text(TypeError, "in method 'LineDualEdgeInspectResult_clear', argument 1 of type '%s'" % LINE_DUAL,
                _pyovix.LineDualEdgeInspectResult_clear, pyovix.CircleDualEdgeInspectResult())
    dual = pyovix.LineDualEdgeInspectResult()
    dual.defects_edge1.append(pyovix.EdgeFlaw())
    view = _pyovix.DualEdgeInspectResultBase_defects_edge1_get(dual)
    assert isinstance(view, pyovix.OvEdgeFlawVec) and len(view) == 1
    assert not hasattr(_pyovix, "new_SingleEdgeInspectResultBase")
    raises_text(TypeError, "in method 'LineSingleEdgeInspectResult_clear', argument 1 of type '%s'" % LINE_SINGLE,
                _pyovix.LineSingleEdgeInspectResult_clear, dual)


def test_deleting_a_result_gives_up_its_share_once():
    res = pyovix.LineSingleEdgeInspectResult()
    defects = res.defects
    assert _pyovix.delete_SingleEdgeInspectResultBase(res) is None  # a cast's share only
    assert len(res.defects) == 0
    assert _pyovix.delete_LineSingleEdgeInspectResult(res) is None
    with pytest.raises(TypeError):
        res.clear()
    assert _pyovix.delete_LineSingleEdgeInspectResult(None) is None
    del defects, res


# --- parameters -------------------------------------------------------------------------------

def test_defect_parameters():
    d = pyovix.EdgePositionDefectParams()
    lo, hi = pyovix.OvMatx11d(), pyovix.OvMatx11d()
    d.get_defect_distance(lo.val, hi.val)
    assert (read_double(lo.val), read_double(hi.val)) == (4.0, 1000.0)
    assert pyovix.EdgePositionDefectParams(1).min_distance == 1.0
    assert pyovix.EdgePositionDefectParams(True).min_distance == 1.0
    raises_text(TypeError, overload_text("new_EdgePositionDefectParams", DEFECT_FORMS),
                _pyovix.new_EdgePositionDefectParams, 4.0, 1000.0, 1)
    raises_text(TypeError, count_text("new_EdgePositionDefectParams", 12, 13, DEFECT_FORMS),
                _pyovix.new_EdgePositionDefectParams, *([1.0] * 13))
    text = "in method 'EdgePositionDefectParams_set_defect_max_num', argument 2 of type 'int'"
    raises_text(OverflowError, text, _pyovix.EdgePositionDefectParams_set_defect_max_num, d, 2**31)
    raises_text(TypeError, text, _pyovix.EdgePositionDefectParams_set_defect_max_num, d, 1.5)
    raises_text(TypeError, "invalid null reference in method 'EdgePositionDefectParams_get_defect_distance', "
                           "argument 2 of type 'double &'",
                _pyovix.EdgePositionDefectParams_get_defect_distance, d, None, hi.val)
    # The library's acceptance: a refused value keeps the old one.
    assert d.set_defect_size(20, 10) is False and d.min_size == 10.0
    assert d.set_defect_area(1, 2) is True and (d.min_area, d.max_area) == (1.0, 2.0)
    assert d.set_defect_max_num(0) is False and d.get_defect_max_num() == 1000
    assert d.set_defects_sort_type(7) is None and d.get_defects_sort_type() == pyovix.kEdgeFlawSortByPos
    d.enable_filter_left_defect(True)
    assert d.get_filter_left_defect_enabled() is True and d.is_valid() is True
    d.max_size = -1.0
    assert d.is_valid() is False


def test_gap_and_fit_parameters():
    g = pyovix.EdgeGapParams(False, 5)
    assert (g.gap_enabled, g.gap_min, g.gap_max, g.max_gaps_num, g.ignore_gap_end, g.st_sort_type) == \
        (False, 5.0, 1000.0, 1000, False, 2)
    raises_text(TypeError, overload_text("new_EdgeGapParams", GAP_FORMS),
                _pyovix.new_EdgeGapParams, True, 3.0, 1000.0, 2**31)
    assert g.set_gaps_sort_type(7) is None and g.get_gaps_sort_type() == 2
    raises_text(TypeError, "in method 'EdgeGapParams_enable_gap', argument 2 of type 'bool'",
                _pyovix.EdgeGapParams_enable_gap, g, 1)
    assert g.set_gap_size(10, 20) is True and g.set_gap_maxnum(-1) is False
    assert _pyovix.delete_EdgeGapParams(None) is None

    f = pyovix.EdgeFitParams(True, 3, True)
    assert (f.get_filter_outliers_enabled(), f.get_fit_distance_filter(), f.get_rescore_enabled(),
            f.get_refit_enabled()) == (True, 3, True, False)
    for args in [(1,), (True, 2.5), (True, 2**31)]:
        raises_text(TypeError, overload_text("new_EdgeFitParams", FIT_FORMS), _pyovix.new_EdgeFitParams, *args)
    raises_text(TypeError, count_text("new_EdgeFitParams", 4, 5, FIT_FORMS), _pyovix.new_EdgeFitParams,
                True, 1, True, True, True)
    text = "in method 'EdgeFitParams_set_fit_distance_filter', argument 2 of type 'int'"
    raises_text(OverflowError, text, _pyovix.EdgeFitParams_set_fit_distance_filter, f, 2**31)
    raises_text(TypeError, text, _pyovix.EdgeFitParams_set_fit_distance_filter, f, "3")
    assert f.set_fit_distance_filter(0) is False and f.get_fit_distance_filter() == 3
    raises_text(TypeError, "in method 'EdgeFitParams_enable_refit', argument 2 of type 'bool'",
                _pyovix.EdgeFitParams_enable_refit, f, 1)


def test_score_parameters():
    s = pyovix.SingleEdgeScoreParams(False)
    assert (s.get_first_edge_enabled(), s.get_strongest_edge_enabled(), s.get_score_threshold()) == (False, False, 20)
    raises_text(TypeError, overload_text("new_SingleEdgeScoreParams", SINGLE_SCORE_FORMS),
                _pyovix.new_SingleEdgeScoreParams, 1)
    raises_text(TypeError, "in method 'SingleEdgeScoreParams_set_score_threshold', argument 2 of type 'int'",
                _pyovix.SingleEdgeScoreParams_set_score_threshold, s, 255.0)
    assert s.set_score_threshold(256) is False and s.set_score_threshold(255) is True
    d = pyovix.DualEdgeScoreParams(s, True, 12)
    assert (d.get_pair_size_enabled(), d.get_pair_size()) == (True, 12.0)
    assert pyovix.DualEdgeScoreParams(s, True).get_pair_size() == 10.0
    raises_text(TypeError, overload_text("new_DualEdgeScoreParams", DUAL_SCORE_FORMS),
                _pyovix.new_DualEdgeScoreParams, None)
    a, b = d.get_single_edge_score_param(), d.get_single_edge_score_param()
    assert a is not b and a.get_score_threshold() == 255
    a.set_score_threshold(3)
    assert d.get_single_edge_score_param().get_score_threshold() == 255
    raises_text(TypeError, "invalid null reference in method 'DualEdgeScoreParams_set_single_edge_score_param', "
                           "argument 2 of type 'ovix::SingleEdgeScoreParams const &'",
                _pyovix.DualEdgeScoreParams_set_single_edge_score_param, d, None)
    assert d.set_pair_size(0) is False and d.get_pair_size() == 12.0


# --- the tools --------------------------------------------------------------------------------

ANGLE = 0.3
UX, UY = math.cos(ANGLE), math.sin(ANGLE)


def along(s, across=0.0):
    """The point s along the straight test edge (from its start) and `across` to its left."""
    return (150 + (s - 120) * UX - across * UY, 150 + (s - 120) * UY + across * UX)


def straight_image(shift=lambda s: 0.0, far=None, gap=None, seed=0):
    """An edge (a stripe with `far`) through (150, 150) along ANGLE, light on its left, moved
    left by shift(s); flat mid grey over the along-range `gap`."""
    def inside(x, y):
        s = (x - 150) * UX + (y - 150) * UY + 120
        n = -(x - 150) * UY + (y - 150) * UX
        edge = n - shift(s)
        edge = edge if far is None else np.minimum(edge, far(s) - n)
        return edge if gap is None else np.where((s >= gap[0]) & (s < gap[1]), 0.0, edge)
    return blurred(300, inside, lo=40, hi=180, noise=2.0, seed=seed)


def straight_calipers():
    calipers = pyovix.LineProfileCaliperSet()
    assert calipers.set_lineseg(pyovix.Segment2f(pyovix.Point2f(*along(0)), pyovix.Point2f(*along(240))))
    calipers.set_caliper_height(40)
    calipers.set_caliper_width(2)
    calipers.set_caliper_space(0)
    return calipers


def sensitive(tool):
    defects = pyovix.EdgePositionDefectParams(1.5, 100.0, True, 4.0, 1000.0, True, 4.0, 10000.0)
    assert tool.set_defect_params(defects) is True
    assert tool.set_gap_params(pyovix.EdgeGapParams(True, 4.0)) is True


def near(p, q, tol):
    return math.hypot(p.x - q[0], p.y - q[1]) < tol


def off(p):
    """The distance of p to the left of the straight test edge."""
    return -(p.x - 150) * UY + (p.y - 150) * UX


def test_single_inspection_finds_a_bump_a_dent_and_a_gap():
    def shift(s):
        return np.where((s >= 60) & (s < 72), 4.0, np.where((s >= 150) & (s < 158), -5.0, 0.0))
    img = straight_image(shift, gap=(190, 204))
    tool = pyovix.SingleEdgeInspect(straight_calipers())
    sensitive(tool)
    assert tool.execute(img) is True
    res = pyovix.LineSingleEdgeInspectResult()
    defects = res.defects  # a view, filled in place
    assert tool.get_inspect_result(res) is True
    assert type(res) is pyovix.LineSingleEdgeInspectResult
    assert len(defects) == 2 and len(res.gaps) == 1
    assert near(res.gaps[0].pos, along(197), 2) and res.gaps[0].flaw_type == pyovix.kEdgeFlawGap
    kinds = {d.flaw_type: d for d in defects}
    assert near(kinds[pyovix.kEdgeFlawLeftDefect].pos, along(66), 2)
    assert near(kinds[pyovix.kEdgeFlawRightDefect].pos, along(154), 2)
    assert kinds[pyovix.kEdgeFlawLeftDefect].size == pytest.approx(12, abs=3)
    assert len(res.defect_regions) == 2
    assert off(res.fit_result.first) == pytest.approx(0, abs=0.1)
    assert off(res.fit_result.second) == pytest.approx(0, abs=0.1)
    assert near(res.fit_result.first, along(1), 0.1)  # the 119 calipers' span
    assert len(res.edges.caplier_results) == 119


def test_single_inspection_of_a_circle_fills_a_circle_result():
    img = blurred(300, lambda x, y: 80 - np.hypot(x - 150, y - 150), lo=40, hi=180)
    calipers = pyovix.CircleProfileCaliperSet()
    assert calipers.set_arc(pyovix.Arc2f(pyovix.Point2f(150, 150), 80, pyovix.Radian(0), pyovix.Radian(2 * math.pi)))
    calipers.set_caliper_height(30)
    tool = pyovix.SingleEdgeInspect(calipers)
    del calipers  # the tool keeps its own copy
    assert tool.execute(img) is True
    res = pyovix.CircleSingleEdgeInspectResult()
    assert tool.get_inspect_result(pyovix.LineSingleEdgeInspectResult()) is False
    assert tool.get_inspect_result(res) is True
    arc = res.fit_result
    assert (arc.center.x, arc.center.y, arc.radius) == pytest.approx((150, 150, 80), abs=0.1)
    assert len(res.defects) == len(res.gaps) == 0


def test_dual_inspection_finds_a_local_width_defect():
    img = straight_image(lambda s: -10.0, far=lambda s: np.where((s >= 100) & (s < 112), 14.0, 10.0))
    tool = pyovix.DualEdgeInspect(straight_calipers())
    sensitive(tool)
    assert tool.execute(img) is True
    res = pyovix.LineDualEdgeInspectResult()
    assert tool.get_inspect_result(res) is True
    assert len(res.defects_edge1) == 0 and len(res.gaps) == 0
    assert len(res.defects_edge2) == 1 and res.defects_edge2[0].flaw_type == pyovix.kEdgeFlawLeftDefect
    assert near(res.defects_edge2[0].pos, along(106, 10), 2)
    assert off(res.fit_result_edge1.first) == pytest.approx(-10, abs=0.1)
    assert off(res.fit_result_edge2.second) == pytest.approx(10, abs=0.1)
    assert tool.get_inspect_result(pyovix.CircleDualEdgeInspectResult()) is False


def test_single_tool_calling_forms():
    raises_text(TypeError, "invalid null reference in method 'new_SingleEdgeInspect', argument 1 of type "
                           "'ovix::ProfileCaliperSet const &'", _pyovix.new_SingleEdgeInspect, None)
    raises_text(TypeError, "in method 'new_SingleEdgeInspect', argument 1 of type 'ovix::ProfileCaliperSet const &'",
                _pyovix.new_SingleEdgeInspect, pyovix.Point2f())
    tool = pyovix.SingleEdgeInspect(pyovix.LineProfileCaliperSet())
    assert tool.set_find_direction(7) is False and tool.get_find_direction() == 0
    assert tool.set_find_direction(pyovix.kFindDirectionOutsideIn) is True
    text = "in method 'SingleEdgeInspect_set_find_direction', argument 2 of type 'ovix::FindDirectionType'"
    raises_text(OverflowError, text, _pyovix.SingleEdgeInspect_set_find_direction, tool, 2**31)
    raises_text(TypeError, text, _pyovix.SingleEdgeInspect_set_find_direction, tool, 1.0)
    raises_text(TypeError, "in method 'SingleEdgeInspect_enable_edge_fit', argument 2 of type 'bool'",
                _pyovix.SingleEdgeInspect_enable_edge_fit, tool, 1)
    assert tool.enable_edge_fit(True) is None and tool.get_edge_fit_enabled() is True
    assert tool.set_contrast_threshold(5) is True and tool.get_contrast_threshold() == 5.0
    assert tool.set_edge_polarity(pyovix.EdgePolarityType_kLightToDark) is None
    assert tool.get_edge_polarity() == pyovix.EdgePolarityType_kLightToDark
    assert tool.set_edge_base_model(pyovix.Point2f(1, 2)) is False
    assert tool.set_edge_base_model(pyovix.Circle2f(pyovix.Point2f(1, 2), 3)) is True
    circle = pyovix.Circle2f()
    assert tool.get_edge_base_model(pyovix.Line2f(1, 0, 0)) is False
    assert tool.get_edge_base_model(circle) is True and circle.radius == 3.0
    a, b = tool.get_edge_score_param(), tool.get_edge_score_param()
    assert a is not b
    a.set_score_threshold(99)
    assert tool.get_edge_score_param().get_score_threshold() == 20
    assert tool.set_gap_params(pyovix.EdgeGapParams(True, 5.0, 1.0)) is False
    assert tool.get_gap_params().gap_min == 3.0
    assert tool.get_inspect_result(None) is False
    assert tool.get_profile_caliperset(pyovix.CircleProfileCaliperSet()) is False
    assert tool.get_profile_caliperset(pyovix.LineProfileCaliperSet()) is True
    assert tool.execute(pyovix.Mat()) is False
    assert _pyovix.SingleEdgeInspect_execute.__doc__ == \
        "\nexecute edge inspect process\n:type img: :py:class:`Mat`\n:param img: input image, only support OV_8UC1\n" \
        ":rtype: boolean\n:return: true if successed\n"


def test_dual_tool_calling_forms():
    tool = pyovix.DualEdgeInspect(pyovix.CircleProfileCaliperSet())
    assert tool.set_edge_polarity(pyovix.EdgePolarityType_kBoth, pyovix.EdgePolarityType_kDarkToLight) is None
    assert (tool.get_edge1_polarity(), tool.get_edge2_polarity()) == (2, 0)
    raises_text(TypeError, "DualEdgeInspect_set_edge_polarity expected 3 arguments, got 2",
                _pyovix.DualEdgeInspect_set_edge_polarity, tool, 0)
    raises_text(TypeError, "in method 'DualEdgeInspect_set_edge_polarity', argument 3 of type 'ovix::EdgePolarityType'",
                _pyovix.DualEdgeInspect_set_edge_polarity, tool, 1, 1.0)
    assert tool.get_edge1_polarity() == 2
    raises_text(TypeError, "invalid null reference in method 'DualEdgeInspect_set_edge_base_model', argument 3 of type "
                           "'meridex::geometry::IGeometry const &'",
                _pyovix.DualEdgeInspect_set_edge_base_model, tool, pyovix.Line2f(1, 0, 0), None)
    score = tool.get_edge_score_param()
    assert score is not tool.get_edge_score_param()
    single = score.single_edge_score_param
    single.score_threshold = 3
    assert tool.get_edge_score_param().single_edge_score_param.score_threshold == 20
    # A ring: light between radii 60 and 80.
    img = blurred(300, lambda x, y: np.minimum(np.hypot(x - 150, y - 150) - 60, 80 - np.hypot(x - 150, y - 150)),
                  lo=40, hi=180)
    calipers = pyovix.CircleProfileCaliperSet()
    assert calipers.set_arc(pyovix.Arc2f(pyovix.Point2f(150, 150), 70, pyovix.Radian(0), pyovix.Radian(2 * math.pi)))
    calipers.set_caliper_height(40)
    assert tool.set_profile_caliperset(calipers) is True
    tool.set_edge_polarity(pyovix.EdgePolarityType_kDarkToLight, pyovix.EdgePolarityType_kLightToDark)
    assert tool.execute(img) is True
    res = pyovix.CircleDualEdgeInspectResult()
    assert tool.get_inspect_result(res) is True
    assert type(res) is pyovix.CircleDualEdgeInspectResult
    assert res.fit_result_edge1.radius == pytest.approx(60, abs=0.1)
    assert res.fit_result_edge2.radius == pytest.approx(80, abs=0.1)
    assert len(res.defects_edge1) == len(res.defects_edge2) == len(res.gaps) == 0
