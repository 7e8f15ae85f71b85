"""The plain value classes of the vision tools as Python classes: defaults, fields, views."""

import gc

import pytest

import pyovix

_pyovix = pyovix._pyovix


# --- defaults -------------------------------------------------------------------------------

DEFAULTS = [
    (pyovix.CaliperSingleEdgeResult,
     dict(score=0.0, offset=0.0, contrast=0.0, sensitivity=0.0, polarity=0)),
    (pyovix.CaliperDualEdgeResult,
     dict(score=0.0, center_offset=0.0, two_edge_width=0.0, edge1_point_offset=0.0,
          edge1_point_contrast=0.0, edge2_point_offset=0.0, edge2_point_contrast=0.0)),
    (pyovix.EdgeWidth, dict(width=0.0)),
    (pyovix.EdgeFlaw, dict(area=0.0, size=0.0, start_calip_index=0, end_calip_index=0,
                           flaw_type=pyovix.kEdgeFlawNormal)),
    (pyovix.SingleEdgeScoreParams,
     dict(first_edge_enabled=True, strongest_edge_enabled=False, score_threshold=20)),
    (pyovix.DualEdgeScoreParams, dict(pair_size_enabled=False, pair_size=10.0)),
    (pyovix.EdgeFitParams, dict(filter_outliers_enabled=False, rescore_enabled=False,
                                refit_enabled=False, fit_distance_filter=5)),
    (pyovix.EdgeGapParams, dict(gap_enabled=True, gap_min=3.0, gap_max=1000.0, max_gaps_num=1000,
                                ignore_gap_end=False, st_sort_type=pyovix.kEdgeFlawSortByPos)),
    (pyovix.EdgePositionDefectParams,
     dict(min_distance=4.0, max_distance=1000.0, size_enabled=True, min_size=10.0,
          max_size=1000.0, area_enabled=True, min_area=10.0, max_area=1000.0,
          filter_left_defect=False, filter_right_defect=False,
          st_sort_type=pyovix.kEdgeFlawSortByPos, max_defects_num=1000)),
    (pyovix.PointFeat, dict(angle=0.0, magnitude=-1.0, weight=1.0, score=1.0, is_mod_180=False,
                            pyr_level=0)),
    (pyovix.Histogram, dict(bin_num=0, hist_min=0, hist_max=0, hist_range=0, mean=0.0,
                            std_dev=0.0, total=0)),
    (pyovix.VisionSystemCalibResult, dict(verticality_x=0.0, verticality_y=0.0,
                                          pixel_equivalent=0.0, mtf=0.0)),
    (pyovix.BarDecodeParam, dict(type=pyovix.kBarTypeNone, enable_quiet_zone=False)),
    (pyovix.BarDecodeParamCode39, dict(type=pyovix.kBarTypeCode39,
                                       check_sum_character=pyovix.kBarCheckSumTypeCheckNone,
                                       full_ascii=False)),
    (pyovix.BarcodeResult, dict(score=0.0, code_string="", error_msg="",
                                barcode_type=pyovix.kBarTypeNone)),
    (pyovix.KeyPoint, dict(name="")),
    (pyovix.LabelRegion, dict(angle=0.0, score=0.0, name="")),
    (pyovix.Label, dict(dataset_type=pyovix.Label_kUnknown, name="", score=0.0, origin_result="")),
]


@pytest.mark.parametrize("cls, fields", DEFAULTS, ids=[c.__name__ for c, _ in DEFAULTS])
def test_default_values(cls, fields):
    obj = cls()
    for name, value in fields.items():
        assert getattr(obj, name) == value, name


def test_defaults_of_class_typed_fields():
    assert pyovix.CaliperSingleEdgeResult().edge_point.x == 0.0
    result = pyovix.AnnularEdgeWidthMeasureResult()
    assert result.width.radian == 0.0
    assert (result.edge_angles.first.radian, result.edge_angles.second.radian) == (0.0, 0.0)
    single = pyovix.DualEdgeScoreParams().single_edge_score_param
    assert (single.first_edge_enabled, single.strongest_edge_enabled, single.score_threshold) == (True, False, 20)
    feat = pyovix.KeyPoint().point_feat
    assert (feat.magnitude, feat.weight, feat.score, feat.angle, feat.pt.x) == (-1.0, 1.0, 1.0, 0.0, 0.0)
    assert pyovix.LabelRegion().polygon.outer.size() == 0
    vision = pyovix.VisionSystemCalibResult()
    assert (vision.board_pos.x, vision.board_pos.y, vision.board_angle.radian) == (0.0, 0.0, 0.0)


@pytest.mark.parametrize("cls, bar_type", [
    (pyovix.BarDecodeParamCode128, pyovix.kBarTypeCode128),
    (pyovix.BarDecodeParamCode93, pyovix.kBarTypeCode93),
    (pyovix.BarDecodeParamEAN13, pyovix.kBarTypeEAN13),
    (pyovix.BarDecodeParamEAN8, pyovix.kBarTypeEAN8),
    (pyovix.BarDecodeParamUPCA, pyovix.kBarTypeUPCA),
    (pyovix.BarDecodeParamUPCE, pyovix.kBarTypeUPCE),
])
def test_decode_parameter_variants_are_decode_parameters(cls, bar_type):
    param = cls()
    assert isinstance(param, pyovix.BarDecodeParam)
    assert param.type == bar_type


def test_constructors_with_defaults_take_leading_arguments():
    fit = pyovix.EdgeFitParams(True)
    assert (fit.filter_outliers_enabled, fit.fit_distance_filter, fit.rescore_enabled) == (True, 5, False)
    fit = pyovix.EdgeFitParams(False, 9, True)
    assert (fit.fit_distance_filter, fit.rescore_enabled, fit.refit_enabled) == (9, True, False)
    gap = pyovix.EdgeGapParams(False, 1.5, 20.0, 3, True, pyovix.kEdgeFlawSortBySize)
    assert (gap.gap_enabled, gap.gap_min, gap.gap_max, gap.max_gaps_num, gap.ignore_gap_end,
            gap.st_sort_type) == (False, 1.5, 20.0, 3, True, pyovix.kEdgeFlawSortBySize)
    single = pyovix.SingleEdgeScoreParams(False, True, 7)
    dual = pyovix.DualEdgeScoreParams(single, True)
    assert dual.single_edge_score_param.score_threshold == 7
    assert (dual.pair_size_enabled, dual.pair_size) == (True, 10.0)
    defect = pyovix.EdgePositionDefectParams(1.0, 2.0, False)
    assert (defect.min_distance, defect.max_distance, defect.size_enabled, defect.min_size) == (1.0, 2.0, False, 10.0)


def test_entry_points_build_with_their_default_arguments():
    assert isinstance(pyovix.CalibBoardModel(), pyovix.CalibBoardModel)
    assert isinstance(pyovix.VisionSystemCalib(), pyovix.VisionSystemCalib)


# --- fields ---------------------------------------------------------------------------------

def test_fields_round_trip():
    result = pyovix.BarcodeResult()
    result.score = 0.5
    result.code_string = "ABC-123 \u00e9"
    result.barcode_type = pyovix.kBarTypeEAN13
    assert (result.score, result.code_string, result.barcode_type) == (0.5, "ABC-123 \u00e9", pyovix.kBarTypeEAN13)
    edge = pyovix.CaliperSingleEdgeResult()
    edge.polarity = pyovix.EdgePolarityType_kBoth
    assert edge.polarity == pyovix.EdgePolarityType_kBoth
    label = pyovix.Label()
    label.dataset_type = pyovix.Label_kDetection
    assert label.dataset_type == pyovix.Label_kDetection


def test_setting_a_class_field_copies_the_value():
    point = pyovix.Point2f(3.0, 4.0)
    edge = pyovix.CaliperSingleEdgeResult()
    edge.edge_point = point
    point.x = 9.0
    assert (edge.edge_point.x, edge.edge_point.y) == (3.0, 4.0)
    angles = pyovix.RadianPair(pyovix.Radian(0.25), pyovix.Radian(0.5))
    result = pyovix.AnnularEdgeWidthMeasureResult()
    result.edge_angles = angles
    angles.first = pyovix.Radian(2.0)
    assert (result.edge_angles.first.radian, result.edge_angles.second.radian) == (0.25, 0.5)


@pytest.mark.parametrize("obj, name, value", [
    (pyovix.EdgeGapParams(), "gap_min", "wide"),
    (pyovix.EdgeGapParams(), "max_gaps_num", 2.5),
    (pyovix.BarcodeResult(), "code_string", 5),
    (pyovix.CaliperSingleEdgeResult(), "edge_point", pyovix.Radian(1.0)),
    (pyovix.CaliperSingleEdgeResult(), "edge_point", None),
    (pyovix.KeyPoint(), "point_feat", None),
])
def test_unfit_values_are_type_errors_and_change_nothing(obj, name, value):
    before = getattr(obj, name)
    before = (before.x, before.y) if name == "edge_point" else before
    with pytest.raises(TypeError):
        setattr(obj, name, value)
    after = getattr(obj, name)
    after = (after.x, after.y) if name == "edge_point" else after
    if name != "point_feat":
        assert after == before


# --- views ----------------------------------------------------------------------------------

@pytest.mark.parametrize("make_owner, read_view, check", [
    (pyovix.CaliperDualEdgeResult, lambda o: o.edge2_point, lambda v: v.x == 0.0),
    (pyovix.DualEdgeScoreParams, lambda o: o.single_edge_score_param, lambda v: v.score_threshold == 20),
    (pyovix.KeyPoint, lambda o: o.point_feat.pt, lambda v: v.y == 0.0),
    (pyovix.AnnularEdgeWidthMeasureResult, lambda o: o.edge_angles.second, lambda v: v.radian == 0.0),
    (pyovix.BarcodeResult, lambda o: o.region.center, lambda v: v.x == 0.0),
    (pyovix.LabelRegion, lambda o: o.polygon.outer, lambda v: v.size() == 0),
    (pyovix.VisionSystemCalibResult, lambda o: o.board_angle, lambda v: v.radian == 0.0),
])
def test_field_views_keep_their_owner_alive(make_owner, read_view, check):
    owner = make_owner()
    view = read_view(owner)
    assert view.this.own() is False
    del owner
    gc.collect()
    assert check(view)


def test_writing_through_a_view_changes_the_owner():
    params = pyovix.DualEdgeScoreParams()
    params.single_edge_score_param.score_threshold = 55
    assert params.single_edge_score_param.score_threshold == 55
    key = pyovix.KeyPoint()
    key.point_feat.pt.x = 1.5
    assert key.point_feat.pt.x == 1.5


def test_deleting_an_owner_with_live_views_defers_the_free():
    owner = pyovix.EdgePositionDefectParams()
    view = pyovix.DualEdgeScoreParams().single_edge_score_param
    flaw = pyovix.EdgeFlaw()
    pos = flaw.pos
    pos.x = 2.0
    _pyovix.delete_EdgeFlaw(flaw)
    gc.collect()
    assert pos.x == 2.0
    with pytest.raises(TypeError):
        flaw.area
    _pyovix.delete_EdgePositionDefectParams(owner)
    with pytest.raises(TypeError):
        owner.min_distance
    assert view.score_threshold == 20
