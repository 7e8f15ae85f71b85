"""Shape matching through the module: point features, the model and its parameters, the degrees of
freedom, the runtime and its results, on seeded synthetic scenes drawn with numpy."""

import math

import numpy as np
import pytest

import pyovix
from conftest import array_of, count_text, mat_from, overload_text, raises_on_ctrl_c, raises_text
from shape_scenes import render

_pyovix = pyovix._pyovix
G = "meridex::geometry::"
TM = "ovix::TemplateMatchModel::"


@pytest.fixture(scope="module")
def model():
    m = pyovix.TemplateMatchModel()
    img = mat_from(render(160, 200, [(100, 80, 0.0, 1.0)]))
    assert m.train(img, pyovix.RotateRect2f(pyovix.Point2f(100, 80), pyovix.Size2f(100, 80)), 100, 80)
    return m


def runtime(model, scale=(1.0, 1.0), num=1):
    rt = pyovix.TemplateMatchRuntime()
    dof = pyovix.TemplateMatchDof()
    assert dof.set_zone_rotate(pyovix.Radian(-math.pi), pyovix.Radian(math.pi))
    assert dof.set_zone_size(*scale)
    assert rt.set_model(model) and rt.set_dof(dof) and rt.set_num_to_find(num)
    return rt


def found(rt):
    out = []
    for r in rt.get_result_set().get_results():
        t = array_of(r.get_transform())
        p = r.get_auxiliary_model_origin1()
        out.append((p.x, p.y, r.get_rotation().radian, math.hypot(t[0, 0], t[1, 0]), r))
    return out


def check_found(rt, shapes):
    results = found(rt)
    assert len(results) == len(shapes)
    for x, y, angle, scale in shapes:
        near = [r for r in results if math.hypot(r[0] - x, r[1] - y) < 3]
        assert len(near) == 1, (x, y)
        rx, ry, ra, rs, r = near[0]
        assert abs(rx - x) <= 0.2 and abs(ry - y) <= 0.2
        assert abs(math.remainder(ra - angle, 2 * math.pi)) <= math.radians(0.2)
        assert abs(rs / scale - 1) <= 0.005
        assert r.accepted() and r.is_fine_stage()


def scene(seed, rows=480, cols=640, count=None):
    """1 to 5 plates at any rotation and scales 0.9 to 1.1, the first with a corner occluded, over an
    illumination gradient, with clutter and noise."""
    rng = np.random.default_rng(seed)
    count = count or 1 + seed % 5
    cells = [(x, y) for y in range(90, rows - 60, 160) for x in range(90, cols - 60, 160)]
    picks = rng.permutation(len(cells))[:count]
    shapes = [(cells[i][0] + rng.uniform(-8, 8), cells[i][1] + rng.uniform(-8, 8), rng.uniform(-math.pi, math.pi),
               rng.uniform(0.9, 1.1)) for i in picks]
    clutter = [(rng.uniform(0, cols), rng.uniform(0, rows), rng.uniform(3, 9), rng.uniform(100, 200)) for _ in range(20)]
    x, y, a, s = shapes[0]
    occluders = [(x + math.cos(a) * 40 * s, y + math.sin(a) * 40 * s, 14, 60)]
    img = render(rows, cols, shapes, clutter, occluders, noise=4.0, gradient=0.4, seed=seed)
    return img, shapes


# --- point features ---------------------------------------------------------------------------

def test_point_feature_defaults_and_fields():
    f = pyovix.PointFeat()
    assert (f.pt.x, f.pt.y, f.angle, f.magnitude, f.weight, f.score, f.is_mod_180) == (0, 0, 0, -1, 1, 1, False)
    assert (f.size.width, f.size.height, f.pyr_level) == (0.0, 0.0, 0)
    f.angle = 3
    assert f.angle == 3.0 and isinstance(f.angle, float)
    raises_text(TypeError, "in method 'PointFeat_is_mod_180_set', argument 2 of type 'bool'", setattr, f,
                "is_mod_180", 1)
    with pytest.raises(OverflowError):
        f.pyr_level = 2 ** 31
    with pytest.raises(TypeError):
        f.pyr_level = 1.5
    raises_text(TypeError, "in method 'PointFeat_size_set', argument 2 of type 'ovix::Size2d *'", setattr, f,
                "size", pyovix.Size2f(1, 2))
    view = f.pt
    p = pyovix.Point2f(3, 4)
    f.pt = p
    assert (view.x, view.y) == (3, 4)
    view.x = 7
    assert f.pt.x == 7 and p.x == 3
    assert pyovix.OvChainInfo().is_closed is False


def test_feature_set_lists():
    s = pyovix.PointFeatArraySet()
    assert len(s.point_features) == 0 and len(s.chains_info) == 0
    with pytest.raises(TypeError):
        s.point_features = []
    chain = pyovix.OvPointFeatVec()
    chain.append(pyovix.PointFeat())
    s.point_features.append(chain)
    assert len(s.point_features) == 1
    copies = s.point_features[0]
    assert isinstance(copies, tuple) and isinstance(copies[0], pyovix.PointFeat)
    copies[0].angle = 5.0
    assert s.point_features[0][0].angle == 0.0
    s.point_features = s.point_features
    assert len(s.point_features) == 1
    s.point_features = pyovix.OvPointFeatVecVec()
    assert len(s.point_features) == 0
    s.chains_info.append(pyovix.OvChainInfo())
    s.chains_info[0].is_closed = True
    assert s.chains_info[0].is_closed


# --- model ------------------------------------------------------------------------------------

def test_model_parameter_defaults_and_checks():
    m = pyovix.TemplateMatchModel()
    for setter, getter, value in [("set_granularity", "get_granularity", 2.0),
                                  ("set_granularity_fine", "get_granularity_fine", 1.0),
                                  ("set_downsample_ratio", "get_downsample_ratio", 1.0),
                                  ("set_noise_thre", "get_noise_thre", 10),
                                  ("set_total_grad_mag_thre", "get_total_grad_mag_thre", 500),
                                  ("set_total_grad_mag_relative_thre", "get_total_grad_mag_relative_thre", 0.1)]:
        assert getattr(m, setter)() is True
        got = getattr(m, getter)()
        assert got == value and type(got) is type(value), setter
    for name in ["granularity", "downsample_ratio", "noiseThre", "total_grad_mag_thre"]:
        assert getattr(m, "set_auto_select_" + name)(False) is None
        assert getattr(m, "get_auto_select_" + name)() is False
        assert getattr(m, "set_auto_select_" + name)() is None
        assert getattr(m, "get_auto_select_" + name)() is True
    assert m.set_noise_thre(255) and m.get_noise_thre() == 255
    protos = [TM + "set_noise_thre(unsigned char)", TM + "set_noise_thre()"]
    for bad in (256, -1):
        raises_text(TypeError, overload_text("TemplateMatchModel_set_noise_thre", protos), m.set_noise_thre, bad)
    protos = [TM + "set_total_grad_mag_thre(long)", TM + "set_total_grad_mag_thre()"]
    for bad in (2 ** 31, 500.0):
        raises_text(TypeError, overload_text("TemplateMatchModel_set_total_grad_mag_thre", protos),
                    m.set_total_grad_mag_thre, bad)
    assert m.set_total_grad_mag_thre(2 ** 31 - 1) and m.get_total_grad_mag_thre() == 2 ** 31 - 1
    protos = [TM + "set_auto_select_noiseThre(bool)", TM + "set_auto_select_noiseThre()"]
    raises_text(TypeError, overload_text("TemplateMatchModel_set_auto_select_noiseThre", protos),
                m.set_auto_select_noiseThre, 1)
    protos = [TM + "set_granularity(double)", TM + "set_granularity()"]
    raises_text(TypeError, count_text("TemplateMatchModel_set_granularity", 2, 3, protos),
                _pyovix.TemplateMatchModel_set_granularity, m, 1.0, 2.0)
    assert m.set_granularity(3) and m.get_granularity() == 3.0
    assert m.set_granularity(0.5) is False
    with pytest.raises(TypeError):
        m.set_dataset_width_height_fixed(640)
    raises_text(TypeError, "in method 'TemplateMatchModel_set_dataset_width_height_fixed', argument 2 of type 'int'",
                m.set_dataset_width_height_fixed, 640.0, 480)
    raises_text(OverflowError, "in method 'TemplateMatchModel_set_dataset_width_height_fixed', argument 3 of type 'int'",
                m.set_dataset_width_height_fixed, 640, 2 ** 31)
    assert m.set_dataset_width_height_fixed(640, 480) and m.set_dataset_width_height_unfixed()


def test_training_forms_and_outputs(model):
    img = mat_from(render(160, 200, [(100, 80, 0.0, 1.0)]))
    rect = pyovix.RotateRect2f(pyovix.Point2f(100, 80), pyovix.Size2f(100, 80))
    m = pyovix.TemplateMatchModel()
    assert not m.is_trained()
    assert m.train(img, rect, 100, 80) and m.is_trained()
    assert (rect.center.x, rect.size.w, rect.radian.radian) == (100, 100, 0)
    affine = m.get_train_affine_from_unit_sq()
    assert (affine.rows, affine.cols, affine.type()) == (3, 3, pyovix.OV_64FC1)
    assert affine is not m.get_train_affine_from_unit_sq()
    assert m.train(img, affine, 100.0, 80.0)
    mask = mat_from(np.full((160, 200), 255, np.uint8))
    assert m.train(img, mask, rect, 100.0, 80.0)
    assert m.train(img, mask, affine, 100.0, 80.0)
    protos = [TM + "train(ovix::Mat const &,ovix::Mat const &,double,double)",
              TM + "train(ovix::Mat const &," + G + "RotateRect2f const,double,double)",
              TM + "train(ovix::Mat const &,ovix::Mat const &,ovix::Mat const &,double,double)",
              TM + "train(ovix::Mat const &,ovix::Mat const &," + G + "RotateRect2f const,double,double)"]
    raises_text(TypeError, overload_text("TemplateMatchModel_train", protos), m.train, img, affine)
    raises_text(TypeError, overload_text("TemplateMatchModel_train", protos), m.train, img,
                pyovix.Rect2f(pyovix.Point2f(0, 0), 10, 10), 1, 2)
    raises_text(TypeError, overload_text("TemplateMatchModel_train", protos), m.train, None, rect, 1, 2)
    with pytest.raises(TypeError, match="at most 6"):
        m.train(img, mask, rect, 1, 2, 3)
    quick, low, high = pyovix.PointFeatArraySet(), pyovix.PointFeatArraySet(), pyovix.PointFeatArraySet()
    assert model.get_train_features(quick, low, high)
    assert len(high.point_features) > 0 and len(quick.point_features) > 0
    assert quick.point_features[0][0].pyr_level > 0
    protos = [TM + "get_train_features(ovix::PointFeatArraySet &,ovix::PointFeatArraySet &,"
              "ovix::PointFeatArraySet &,bool) const",
              TM + "get_train_features(ovix::PointFeatArraySet &,ovix::PointFeatArraySet &,"
              "ovix::PointFeatArraySet &) const"]
    raises_text(TypeError, overload_text("TemplateMatchModel_get_train_features", protos),
                model.get_train_features, quick, low, high, 1)
    origin = pyovix.OvPoint2f()
    assert model.get_model_origin(origin) and (origin.x, origin.y) == (100, 80)
    raises_text(TypeError, "in method 'TemplateMatchModel_get_model_origin', argument 2 of type 'ovix::Point2f &'",
                model.get_model_origin, pyovix.Point2f())
    raises_text(TypeError, "invalid null reference in method 'TemplateMatchModel_get_train_src_image', "
                "argument 2 of type 'ovix::Mat &'", model.get_train_src_image, None)
    for getter in ("get_train_src_image", "get_train_result_image", "get_train_model_image", "get_train_mask_image"):
        out = pyovix.Mat()
        assert getattr(model, getter)(out) and (out.rows, out.cols) == (160, 200)
    assert model.get_train_info_ID() == 1 and isinstance(model.get_train_info(), str)
    flat = mat_from(np.full((160, 200), 60, np.uint8))
    assert m.train(flat, rect, 100, 80) is False and not m.is_trained()
    assert m.get_train_info_ID() != 1
    m.untrain()
    assert not m.is_trained() and m.get_train_features(quick, low, high) is False
    with pytest.raises(TypeError):
        _pyovix.new_TemplateMatchModel(1)


# --- degrees of freedom -----------------------------------------------------------------------

def test_dof_forms_and_outputs():
    dof = pyovix.TemplateMatchDof()
    low, high, dup = pyovix.Radian(), pyovix.Radian(), pyovix.Radian()
    assert dof.set_zone_rotate(pyovix.Radian(-0.5))
    assert dof.get_rotate(low, high, dup)
    assert (low.radian, high.radian, dup.radian) == (-0.5, 0.0, np.float32(6.2831855))
    assert dof.set_nominal_rotate() and dof.get_rotate(low, high, dup) and (low.radian, high.radian) == (0, 0)
    raises_text(TypeError, overload_text("TemplateMatchDof_set_nominal_rotate",
                                         ["ovix::TemplateMatchDof::set_nominal_rotate(" + G + "Radian const &)",
                                          "ovix::TemplateMatchDof::set_nominal_rotate()"]),
                dof.set_nominal_rotate, 0.5)
    with pytest.raises(TypeError, match="at most 4"):
        dof.set_zone_size(1, 1, 1, 1)
    raises_text(TypeError, "in method 'TemplateMatchDof_get_size', argument 2 of type 'double &'", dof.get_size,
                1.0, 1.0, 1.0)
    raises_text(TypeError, "invalid null reference in method 'TemplateMatchDof_get_rotate', argument 2 of type '"
                + G + "Radian &'", dof.get_rotate, None, high, dup)
    assert dof.set_zone_size() and dof.set_zone_size_x(0.8) and dof.set_nominal_size(2)
    assert dof.set_zone_size(1.2, 1.1) is False


# --- runtime ----------------------------------------------------------------------------------

def test_runtime_settings():
    rt = pyovix.TemplateMatchRuntime()
    assert rt.set_accept_threshold() and rt.get_accept_threshold() == 0.8
    assert rt.set_accept_threshold(1) and rt.get_accept_threshold() == 1.0
    assert rt.set_num_to_find() and rt.get_num_to_find() == 1
    assert rt.set_ignore_polarity() is None and rt.get_ignore_polarity() is False
    raises_text(TypeError, overload_text("TemplateMatchRuntime_set_num_to_find",
                                         ["ovix::TemplateMatchRuntime::set_num_to_find(long)",
                                          "ovix::TemplateMatchRuntime::set_num_to_find()"]),
                rt.set_num_to_find, 2 ** 31)
    raises_text(OverflowError, "in method 'TemplateMatchRuntime_set_time_limit', argument 2 of type 'long'",
                rt.set_time_limit, 2 ** 31)
    with pytest.raises(TypeError):
        rt.set_ignore_polarity(1)
    rt.set_search_mode(7)
    with pytest.raises(TypeError):
        rt.set_search_mode(1.0)
    assert rt.set_dof() and rt.set_iou_threshold(0.5) and rt.get_iou_threshold() == 0.5
    assert rt.set_iou_threshold(-0.5) is False and rt.get_iou_threshold() == -1
    with pytest.raises(TypeError):
        rt.set_dof(None)
    assert (_pyovix.TemplateMatchRuntime_kQuick, _pyovix.TemplateMatchRuntime_kFine,
            _pyovix.TemplateMatchRuntime_kRobustFine) == (0, 1, 2)
    img = mat_from(np.zeros((20, 20), np.uint8))
    protos = ["ovix::TemplateMatchRuntime::execute(ovix::Mat const &," + G + "Rect2f const &)",
              "ovix::TemplateMatchRuntime::execute(ovix::Mat const &," + G + "MultiPolygon2f const &)"]
    for args in [(img, pyovix.Polygon2f()), (img, None), (img,)]:
        raises_text(TypeError, overload_text("TemplateMatchRuntime_execute", protos), rt.execute, *args)
    raises_text(TypeError, "in method 'TemplateMatchRuntime_execute_GPU', argument 3 of type '" + G
                + "Rect2f const &'", rt.execute_GPU, img, pyovix.MultiPolygon2f())
    assert rt.execute(img, pyovix.Rect2f(pyovix.Point2f(0, 0), 20, 20)) is False  # no model
    sets = rt.get_result_set(), rt.get_result_set()
    assert sets[0] is not sets[1]
    raises_text(OverflowError, "in method 'TemplateMatchResultSet_get_result', argument 2 of type 'long'",
                sets[0].get_result, 2 ** 31)
    raises_text(TypeError, "in method 'TemplateMatchResultSet_get_result', argument 2 of type 'long'",
                sets[0].get_result, 1.0)
    assert sets[0].get_result(5).get_score() == 0


def test_search_on_seeded_scenes(model):
    for seed in range(1, 6):
        img, shapes = scene(seed)
        rt = runtime(model, (0.85, 1.15), 10)
        assert rt.execute(mat_from(img), pyovix.Rect2f(pyovix.Point2f(0, 0), 640, 480))
        check_found(rt, shapes)


def test_search_on_a_large_scene(model):
    img, shapes = scene(11, 1024, 1280, count=5)
    rt = runtime(model, (0.85, 1.15), 10)
    assert rt.execute(mat_from(img), pyovix.Rect2f(pyovix.Point2f(0, 0), 1280, 1024))
    check_found(rt, shapes)


def test_results_and_modes(model):
    shapes = [(320.5, 240.25, 0.8, 1.0)]
    img = mat_from(render(480, 640, shapes, noise=3.0))
    rt = runtime(model)
    poly = pyovix.MultiPolygon2f()
    ring = pyovix.Polygon2f()
    for x, y in [(255, 175), (385, 175), (385, 305), (255, 305)]:  # around the whole plate
        ring.outer.append(pyovix.Point2f(x, y))
    poly.append(ring)
    assert rt.execute(img, poly)
    check_found(rt, shapes)
    result_set = rt.get_result_set()
    r = result_set.get_result(0)
    for m in (r.match_region(), r.get_transform()):
        assert (m.rows, m.cols, m.type()) == (2, 3, pyovix.OV_64FC1)
    assert abs(r.get_size_x() - 100) < 0.5 and abs(r.get_size_y() - 80) < 0.5
    assert 0 < r.get_score() <= 1 and r.get_coverage() > 0.9 and r.get_contrast() > 0
    assert r.get_rotation() is not r.get_rotation()
    quick, low, high = pyovix.PointFeatArraySet(), pyovix.PointFeatArraySet(), pyovix.PointFeatArraySet()
    assert model.get_train_features(quick, low, high)
    moved = r.get_feature(high)
    assert len(moved.point_features) == len(high.point_features)
    raises_text(TypeError, "invalid null reference in method 'TemplateMatchResult_get_feature', argument 2 of type "
                "'ovix::PointFeatArraySet const &'", r.get_feature, None)
    results = result_set.get_results()
    assert isinstance(results, pyovix.OvTemplateMatchResultVec) and len(results) == 1
    del result_set
    assert r.get_score() > 0.9
    rt.set_search_mode(pyovix.TemplateMatchRuntime_kQuick)
    assert rt.execute(img, pyovix.Rect2f(pyovix.Point2f(0, 0), 640, 480))
    q = rt.get_result_set().get_result(0)
    assert not q.is_fine_stage()
    assert [q.get_weighted_score(), q.get_eval(), q.get_clutter(), q.get_coverage(), q.get_fit_error()] == [-1] * 5
    s = rt.get_result_set()
    s.reset()
    assert s.get_results_num() == 0 and len(s.get_results()) == 0


def test_time_limit_and_released_inputs():
    m = pyovix.TemplateMatchModel()
    assert m.train(mat_from(render(160, 200, [(100, 80, 0.0, 1.0)])),
                   pyovix.RotateRect2f(pyovix.Point2f(100, 80), pyovix.Size2f(100, 80)), 100, 80)
    rt = runtime(m, (0.8, 1.2), 5)
    del m
    img, shapes = scene(3)
    assert rt.set_time_limit(1)
    assert rt.execute(mat_from(img), pyovix.Rect2f(pyovix.Point2f(0, 0), 640, 480)) is False
    assert rt.get_result_set().get_results_num() <= len(shapes)
    assert rt.set_time_limit(0)
    assert rt.execute(mat_from(img), pyovix.Rect2f(pyovix.Point2f(0, 0), 640, 480))
    check_found(rt, shapes)


def test_ctrl_c_ends_a_search_with_no_results(model):
    # Seconds of work on one thread: a 2000x1600 scene of 20 plates, searched over the whole turn,
    # sizes 0.3 to 3 and widths 0.8 to 1.25.  A search that ran to its end would leave its results
    # behind the interrupt.
    shapes = [(200.5, 200.25, 0.5, 1.2)]
    tile = render(400, 400, shapes, noise=2.0)
    rt = pyovix.TemplateMatchRuntime()
    dof = pyovix.TemplateMatchDof()
    assert dof.set_zone_size(0.3, 3.0) and dof.set_zone_size_x(0.8, 1.25)
    assert rt.set_model(model) and rt.set_dof(dof)
    before = pyovix.get_thread_num()
    pyovix.set_thread_num(1)
    try:
        raises_on_ctrl_c(rt.execute, mat_from(np.tile(tile, (4, 5))), pyovix.Rect2f(pyovix.Point2f(0, 0), 2000, 1600))
    finally:
        pyovix.set_thread_num(before)
    assert rt.get_result_set().get_results_num() == 0
    narrow = pyovix.TemplateMatchDof()  # and the runtime searches as before
    assert narrow.set_zone_size(1.0, 1.2) and rt.set_dof(narrow)
    assert rt.execute(mat_from(tile), pyovix.Rect2f(pyovix.Point2f(0, 0), 400, 400))
    check_found(rt, shapes)


def test_archived_model_finds_the_same_matches(model):
    buf = pyovix.BinaryOutputArchive().write(model).pop_buffer()
    copy = pyovix.TemplateMatchModel()
    pyovix.BinaryInputArchive(buf).read(copy)
    assert copy.is_trained()
    img = mat_from(render(480, 640, [(250.5, 300.2, -1.1, 1.0)], noise=3.0))
    poses = []
    for m in (model, copy):
        rt = runtime(m)
        assert rt.execute(img, pyovix.Rect2f(pyovix.Point2f(0, 0), 640, 480))
        poses.append([r[:4] for r in found(rt)])
    assert poses[0] == poses[1] and len(poses[0]) == 1
    # A stored form cut short is refused, and the target keeps its model.
    cut = pyovix.BinaryOutputArchive().write(model).pop_buffer()
    size = cut.byte_size()
    short = pyovix.Buffer()
    assert pyovix.BinaryInputArchive(cut).read(short, size - 1)
    target = pyovix.TemplateMatchModel()
    assert target.train(mat_from(render(160, 200, [(100, 80, 0.0, 1.0)])),
                        pyovix.RotateRect2f(pyovix.Point2f(100, 80), pyovix.Size2f(100, 80)), 100, 80)
    with pytest.raises(Exception):
        pyovix.BinaryInputArchive(short).read(target)
    assert target.is_trained()
