"""The region search on a textured 64 x 64 pattern placed at sub-pixel poses in a 1024 x 1024 noisy
scene, against the normalised cross-correlation computed here at the found pose; its parameters,
results and result sets; the ROI grids against numpy and their crops against
scipy.ndimage.map_coordinates; and the binding's calling conventions."""

import math

import numpy as np
import pytest
from scipy import ndimage

import pyovix as P
from conftest import array_of, mat_from, overload_text, raises_on_ctrl_c, raises_text
import region_scenes as S
from region_scenes import CORNER, ORIGIN, SIDE, corner_of

TRAIN = S.texture((256, 256), 1)


def scene_with(placements, seed=2, size=1024):
    return S.scene_of(TRAIN, placements, seed, size, 2.0)


def trained(**settings):
    return S.trained_on(TRAIN, **settings)


def ncc_at(scene, pattern, result):
    """The correlation coefficient of the pattern with the scene sampled at the result's pose."""
    t = np.array(array_of(result.get_transform()))
    j, i = np.meshgrid(np.arange(SIDE) + CORNER, np.arange(SIDE) + CORNER)
    x = t[0, 0] * j + t[0, 1] * i + t[0, 2]
    y = t[1, 0] * j + t[1, 1] * i + t[1, 2]
    window = ndimage.map_coordinates(scene.astype(np.float64), [y, x], order=3)
    return np.corrcoef(window.ravel(), pattern.astype(np.float64).ravel())[0, 1]


POSES = [
    # (placement, settings, position tolerance)
    ((400.37, 611.81, 0.0, 1.0), {}, 0.1),
    ((700.62, 250.15, 0.0, 1.0), {"set_accuracy": (P.RegionSearch_AccuracyVeryFine,)}, 0.1),
    ((300.4, 500.7, 0.3, 1.0), {"set_rotate_extent": (P.Radian(-0.5), P.Radian(0.5))}, 0.1),
    ((520.2, 480.9, -2.0, 1.0), {"set_rotate_extent": (P.Radian(-3.1415), P.Radian(3.1415)),
                                 "set_accuracy": (P.RegionSearch_AccuracyVeryFine,)}, 0.1),
    ((610.3, 390.6, 0.0, 1.12), {"set_scale_enabled": (True,)}, 0.1),
    ((611.28, 437.63, 2.1, 1.17), {"set_rotate_extent": (P.Radian(-3.1415927), P.Radian(3.1415927)),
                                   "set_scale_enabled": (True,)}, 0.1),
]


def test_small_fine_pattern_at_any_pose():
    """A 24 x 24 pattern of fine texture (correlated over about a pixel) keeps enough pixels on the
    sweep's level to be told from the background of the same texture, at any turn and scale."""
    rng = np.random.default_rng(6)

    def fine(shape):
        t = ndimage.gaussian_filter(rng.normal(size=shape), 1.0)
        return 128 + t * (50 / t.std())

    source = fine((128, 128))
    tool = P.RegionSearch()
    assert tool.train(mat_from(np.clip(np.rint(source), 0, 255).astype(np.uint8)), P.OvRect(52, 52, 24, 24),
                      P.OvPoint2f(63.5, 63.5))
    assert tool.set_rotate_extent(P.Radian(-3.1415927), P.Radian(3.1415927))
    tool.set_scale_enabled(True)
    misses = []
    for _ in range(10):
        scene = fine((256, 256))
        cx, cy = rng.uniform(50, 206, 2)
        angle, scale = rng.uniform(-math.pi, math.pi), rng.uniform(0.8, 1.25)
        y, x = np.mgrid[int(cy) - 30:int(cy) + 31, int(cx) - 30:int(cx) + 31]
        c, s = math.cos(angle) / scale, math.sin(angle) / scale
        dx, dy = x - cx, y - cy
        scene[y, x] = ndimage.map_coordinates(source, [63.5 - s * dx + c * dy, 63.5 + c * dx + s * dy], order=3)
        scene = np.clip(np.rint(scene + rng.normal(0, 4, scene.shape)), 0, 255).astype(np.uint8)
        assert tool.execute(mat_from(scene), P.OvRect(0, 0, 256, 256))
        found = tool.get_result_num() == 1
        if found:
            t = np.array(array_of(tool.get_result_set().get_result(0).get_transform()))
            found = math.hypot(t[0, 0] * 63.5 + t[0, 1] * 63.5 + t[0, 2] - cx, t[1, 0] * 63.5 + t[1, 1] * 63.5 + t[1, 2] - cy) < 0.15
        if not found:
            misses.append((cx, cy, angle, scale))
    assert not misses


@pytest.mark.parametrize("pose, settings, tolerance", POSES)
def test_sub_pixel_pose_and_score(pose, settings, tolerance):
    tool, image = trained(**settings)
    scene = scene_with([pose])
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 1024, 1024))
    assert tool.get_result_num() == 1
    r = tool.get_result_set().get_result(0)
    want = corner_of(*pose)
    got = r.get_position()
    assert abs(got.x - want[0]) < tolerance and abs(got.y - want[1]) < tolerance, (got.x, got.y, want)
    assert r.get_rotate().radian == pytest.approx(pose[2], abs=0.01)
    assert r.get_size() == pytest.approx(pose[3], abs=0.01)
    pattern = image[CORNER:CORNER + SIDE, CORNER:CORNER + SIDE]
    assert r.get_score() == pytest.approx(ncc_at(scene, pattern, r), abs=0.02)
    region = array_of(r.get_match_region())
    assert region.shape == (3, 3)
    assert region[0, 2] == pytest.approx(got.x, abs=1e-3) and region[1, 2] == pytest.approx(got.y, abs=1e-3)
    assert r.is_accepted()


# Every scale of the grid of region_scenes once, the angles and seeds taking turns (the whole grid
# is run by bench/region_scenes_bench.py); the upright scale 0.95; and the scene whose instance was
# lost on the sweep's level, where the one candidate kept at the part's place climbed to a wrong
# scale.
GRID_CASES = sorted({(S.GRID_ANGLES[i % 3], s, (i // 3) % 3) for i, s in enumerate(S.GRID_SCALES)}
                    | {(0.0, 0.95, 0), (0.0, 1.03, 0)})


@pytest.mark.parametrize("angle, scale, seed", GRID_CASES)
def test_grid_pose_at_sub_pixel_precision(angle, scale, seed):
    """Over a full turn and the scale range, a fine-textured pattern whose pixels lie half a pixel
    between whole positions: position, angle and scale as the correlation at the exact pose peaks,
    not where the whole-pixel scores of a resampled pattern do."""
    scene, pose = S.grid_scene(angle, scale, seed)
    tool, image = S.trained_on(S.grid_source(seed), **S.GRID_SETTINGS)
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 256, 256))
    assert tool.get_result_num() == 1
    found = S.found_pose(tool)
    position, turn, size = S.pose_errors(found, pose)
    assert position < 0.02 and turn < 5e-4 and size < 1e-3, (position, turn, size)
    assert found[4] == pytest.approx(S.ncc_in_place(scene, image, found), abs=0.005)


def half_masked():
    mask = np.zeros((SIDE, SIDE), np.uint8)
    mask[:, :40] = 255
    mask[50:, :] = 255
    return mask


# (name, settings, mask, inverted scene, position and relative scale tolerances)
VARIANTS = [
    ("coarse", {"set_accuracy": (P.RegionSearch_AccuracyCoarse,)}, None, False, 0.1, 3e-3),
    ("very fine", {"set_accuracy": (P.RegionSearch_AccuracyVeryFine,)}, None, False, 0.02, 1e-3),
    ("normalised correlation", {"set_algorithm": (P.RegionSearch_AlgorithmLinearCNLPAS,)}, None, False, 0.02, 1e-3),
    ("polarity ignored", {"set_ignore_polarity": (True,)}, None, True, 0.02, 1e-3),
    ("masked", {}, half_masked(), False, 0.02, 1e-3),
]


@pytest.mark.parametrize("name, settings, mask, inverted, position_tolerance, scale_tolerance", VARIANTS,
                         ids=[v[0] for v in VARIANTS])
@pytest.mark.parametrize("angle, scale, seed", [(0.4, 0.93, 1), (-2.2, 1.07, 2)])
def test_grid_pose_in_every_mode(name, settings, mask, inverted, position_tolerance, scale_tolerance, angle, scale,
                                 seed):
    """The sub-pixel pose with the coarse and very fine accuracies, the other score, the polarity
    ignored on an inverted scene and a trained mask, on noisy grid scenes."""
    scene, pose = S.grid_scene(angle, scale, seed, noise=2.0)
    if inverted:
        scene = 255 - scene
    tool, _ = S.trained_on(S.grid_source(seed), mask, **S.GRID_SETTINGS, **settings)
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 256, 256))
    assert tool.get_result_num() == 1
    position, turn, size = S.pose_errors(S.found_pose(tool), pose)
    assert position < position_tolerance and size < scale_tolerance, (position, turn, size)


@pytest.mark.parametrize("angle, scale, seed", [(0.0, 1.02, 2), (0.0, 1.03, 2), (-2.2, 0.92, 2)])
def test_grid_pose_in_a_large_scene(angle, scale, seed):
    """Grid scenes 1024 x 1024, whose background offers the sweep's level many places that score
    about as well as the part's: the part is not crowded out of the candidates."""
    scene, pose = S.grid_scene(angle, scale, seed, size=1024)
    tool, _ = S.trained_on(S.grid_source(seed), **S.GRID_SETTINGS)
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 1024, 1024))
    assert tool.get_result_num() == 1
    position, turn, size = S.pose_errors(S.found_pose(tool), pose)
    assert position < 0.02 and turn < 5e-4 and size < 1e-3, (position, turn, size)


def test_several_matches_in_every_sort_order():
    placements = [(200.3, 700.6, 0.2, 1.0), (800.5, 150.2, -0.1, 1.0), (500.7, 500.1, 0.0, 1.0),
                  (150.4, 200.8, 0.35, 1.0)]
    tool, _ = trained(set_rotate_extent=(P.Radian(-0.4), P.Radian(0.4)), set_num_to_find=(10,))
    assert tool.execute(mat_from(scene_with(placements)), P.OvRect(0, 0, 1024, 1024))
    results = tool.get_result_set()
    assert results.get_results_num() == 4
    keys = {
        "order_by_score": lambda r: -r.get_score(),
        "order_by_positonX": lambda r: r.get_position().x,
        "order_by_positonY": lambda r: r.get_position().y,
        "order_by_angle": lambda r: r.get_rotate().radian,
        "order_by_size": lambda r: r.get_size(),
    }
    for name, key in keys.items():
        before = [key(r) for r in results.get_results()]
        assert getattr(results, name)() is None
        after = [key(results.get_result(i)) for i in range(4)]
        assert after == sorted(before), name
    results.order_by_positonX()
    corners = sorted(corner_of(*p) for p in placements)
    for r, want in zip(results.get_results(), corners):
        assert r.get_position().x == pytest.approx(want[0], abs=0.1)
        assert r.get_position().y == pytest.approx(want[1], abs=0.1)


def test_results_outlive_their_set_and_tool():
    tool, _ = trained()
    assert tool.execute(mat_from(scene_with([(300.37, 211.81, 0.0, 1.0)], size=512)), P.OvRect(0, 0, 512, 512))
    results = tool.get_result_set()
    first, again = results.get_result(0), results.get_result(0)
    assert first is not again
    listed = results.get_results()
    assert isinstance(listed, P.OvRegionMatchResultVec) and len(listed) == 1
    position = first.get_position()
    assert isinstance(position, P.OvPoint2f)
    position.x = -5
    assert first.get_position().x != -5
    assert first.get_rotate() is not first.get_rotate()
    assert first.get_match_region() is not first.get_match_region()
    # Sets handed out share the tool's results; the next search starts a set of its own.
    other = tool.get_result_set()
    assert other is not results
    assert tool.execute(mat_from(scene_with([], size=512)), P.OvRect(0, 0, 512, 512))
    assert tool.get_result_num() == 0 and other.get_results_num() == 1
    del tool
    results.reset()
    assert results.get_results_num() == 0 and len(results.get_results()) == 0
    assert other.get_results_num() == 0
    assert first.get_score() == again.get_score() > 0.9
    assert listed[0].get_score() == first.get_score()
    del results, other
    assert first.get_score() > 0.9
    with pytest.raises(Exception, match="index"):
        P.RegionSearchResultSet().get_result(0)


def test_ctrl_c_stops_a_long_search():
    # A full turn with scales swept on the full-resolution level alone: minutes of work.
    tool, _ = trained(set_rotate_extent=(P.Radian(-3.1415), P.Radian(3.1415)), set_scale_enabled=(True,),
                      set_auto_pyramid_layers=(False,), set_pyramid_layers=(1,))
    raises_on_ctrl_c(tool.execute, mat_from(scene_with([])), P.OvRect(0, 0, 1024, 1024))
    assert tool.get_result_num() == 0


def test_training_read_back_and_refusals():
    tool = P.RegionSearch()
    image = np.clip(np.rint(TRAIN), 0, 255).astype(np.uint8)
    origin, rect, out = P.OvPoint2f(1, 2), P.OvRect(1, 2, 3, 4), P.Mat()
    assert not tool.is_trained()
    assert not tool.get_model_origin(origin) and (origin.x, origin.y) == (1, 2)
    assert not tool.get_train_rect_region(rect) and (rect.x, rect.width) == (1, 3)
    assert not tool.execute(mat_from(image), P.OvRect(0, 0, 256, 256))
    assert not tool.train(mat_from(image), P.OvRect(250, 0, 10, 10), P.OvPoint2f(0, 0))
    assert not tool.train(mat_from(np.full((32, 32), 9, np.uint8)), P.OvRect(0, 0, 8, 8), P.OvPoint2f(0, 0))
    mask = np.zeros((SIDE, SIDE), np.uint8)
    mask[:, :40] = 255
    roi, org = P.OvRect(CORNER, CORNER, SIDE, SIDE), P.OvPoint2f(ORIGIN, ORIGIN)
    assert tool.train(mat_from(image), mat_from(mask), roi, org)
    assert (roi.x, roi.y, roi.width, roi.height) == (CORNER, CORNER, SIDE, SIDE)
    assert (org.x, org.y) == (ORIGIN, ORIGIN)
    assert tool.is_trained()
    assert tool.get_model_origin(origin) and (origin.x, origin.y) == (ORIGIN, ORIGIN)
    assert tool.get_train_rect_region(rect) and (rect.x, rect.y, rect.width, rect.height) == (CORNER, CORNER, SIDE, SIDE)
    assert tool.get_train_src_image(out) and np.array_equal(array_of(out), image)
    assert tool.get_train_model_image(out) and np.array_equal(array_of(out), image[CORNER:CORNER + SIDE, CORNER:CORNER + SIDE])
    assert tool.get_train_mask_image(out) and np.array_equal(array_of(out), mask)
    # The masked-out part of the scene does not matter.
    scene = scene_with([(300.4, 280.7, 0.0, 1.0)], size=512)
    scene[250:320, 310:340] = 0
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 512, 512))
    assert tool.get_result_num() == 1
    assert tool.get_result_set().get_result(0).get_position().x == pytest.approx(corner_of(300.4, 280.7, 0, 1)[0], abs=0.1)
    # A search rectangle too small for the pattern; whole-image search ignores it.
    assert not tool.execute(mat_from(scene), P.OvRect(0, 0, 40, 512))
    assert tool.get_result_num() == 0
    tool.enable_full_image()
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 40, 512))
    r = tool.get_search_rect()
    assert (r.x, r.y, r.width, r.height) == (0, 0, 512, 512)
    r.width = 3
    assert tool.get_search_rect().width == 512
    assert tool.untrain() is None
    assert not tool.is_trained()


def test_parameters():
    tool = P.RegionSearch()
    # Short forms and their values.
    assert tool.set_accept_threshold(0.5) and tool.set_accept_threshold() and tool.get_accept_threshold() == 0.8
    assert tool.set_num_to_find(3) and tool.set_num_to_find() and tool.get_num_to_find() == 1
    assert tool.set_confusion_threshold(0.5) and tool.set_confusion_threshold() and tool.get_confusion_threshold() == 1.0
    assert tool.set_overlap_threshold(0.1) and tool.set_overlap_threshold() and tool.get_overlap_threshold() == 0.6
    assert tool.set_accept_threshold(1) and tool.get_accept_threshold() == 1.0
    for setter, getter in [("set_auto_pyramid_layers", "get_auto_pyramid_layers"),
                           ("set_auto_rotate_step", "get_auto_rotate_step"),
                           ("set_scale_enabled", "get_scale_enabled"),
                           ("set_auto_scale_step", "get_auto_scale_step"),
                           ("set_ignore_polarity", "get_ignore_polarity"),
                           ("enable_full_image", "get_is_full_image")]:
        assert getattr(tool, setter)(False) is None and getattr(tool, getter)() is False
        assert getattr(tool, setter)() is None and getattr(tool, getter)() is True
    low, high = P.Radian(9), P.Radian(9)
    assert tool.set_rotate_extent(P.Radian(-0.5), P.Radian(0.25))
    assert tool.get_rotate_extent(low, high) is None and (low.radian, high.radian) == (-0.5, 0.25)
    assert tool.set_rotate_extent(P.Radian(-0.5))
    tool.get_rotate_extent(low, high)
    assert (low.radian, high.radian) == (-0.5, 0.0)
    assert tool.set_rotate_extent()
    tool.get_rotate_extent(low, high)
    assert (low.radian, high.radian) == (0.0, 0.0)
    assert not tool.set_rotate_extent(P.Radian(1), P.Radian(0))
    assert tool.set_rotate_step(P.Radian(0.125)) and tool.get_rotate_step().radian == 0.125
    assert tool.get_rotate_step() is not tool.get_rotate_step()
    assert tool.set_scale_step(0.02) and tool.get_scale_step() == 0.02
    # Steps finer than the stated bound would build a grid entry per step: refused, nothing changed.
    for bad in (1e-30, 9.9e-4, 0.0, -1.0):
        assert tool.set_rotate_step(P.Radian(bad)) is False and tool.get_rotate_step().radian == 0.125
        assert tool.set_scale_step(bad) is False and tool.get_scale_step() == 0.02
    assert "0.001" in P.RegionSearch.set_rotate_step.__doc__ and "0.001" in P.RegionSearch.set_scale_step.__doc__
    assert tool.set_pyramid_layers(3) and tool.get_pyramid_layers() == 3
    assert tool.set_algorithm(P.RegionSearch_AlgorithmLinearCNLPAS) and tool.get_algorithm() == 2
    assert tool.set_accuracy(P.RegionSearch_AccuracyCoarse) and tool.get_accuracy() == 4
    assert not tool.set_algorithm(7) and not tool.set_accuracy(3) and not tool.set_pyramid_layers(0)
    assert (P.RegionSearch_AccuracyVeryFine, P.RegionSearch_AccuracyFine, P.RegionSearch_AccuracyCoarse,
            P.RegionSearch_AlgorithmLinearSearch, P.RegionSearch_AlgorithmLinearCNLPAS) == (1, 2, 4, 1, 2)


def test_binding_errors():
    tool = P.RegionSearch()
    m = P.Mat()
    S = "ovix::RegionSearch::"
    raises_text(TypeError, overload_text("RegionSearch_set_num_to_find", [S + "set_num_to_find(long)", S + "set_num_to_find()"]),
                tool.set_num_to_find, 2 ** 31)
    raises_text(OverflowError, "in method 'RegionSearch_set_pyramid_layers', argument 2 of type 'int'",
                tool.set_pyramid_layers, 2 ** 31)
    raises_text(TypeError, overload_text("RegionSearch_set_ignore_polarity",
                                         [S + "set_ignore_polarity(bool)", S + "set_ignore_polarity()"]),
                tool.set_ignore_polarity, 1)
    raises_text(TypeError, overload_text("RegionSearch_set_rotate_extent", [
        S + "set_rotate_extent(meridex::geometry::Radian const &,meridex::geometry::Radian const &)",
        S + "set_rotate_extent(meridex::geometry::Radian const &)", S + "set_rotate_extent()"]),
        tool.set_rotate_extent, 0.5)
    raises_text(TypeError, "invalid null reference in method 'RegionSearch_set_rotate_step', argument 2 of type "
                "'meridex::geometry::Radian const &'", tool.set_rotate_step, None)
    raises_text(TypeError, "invalid null reference in method 'RegionSearch_get_rotate_extent', argument 3 of type "
                "'meridex::geometry::Radian &'", tool.get_rotate_extent, P.Radian(0), None)
    raises_text(TypeError, "in method 'RegionSearch_set_scale_step', argument 2 of type 'double'", tool.set_scale_step, "x")
    train_protos = [S + "train(ovix::Mat const &,ovix::Rect,ovix::Point2f)",
                    S + "train(ovix::Mat const &,ovix::Mat const &,ovix::Rect,ovix::Point2f)"]
    raises_text(TypeError, overload_text("RegionSearch_train", train_protos), tool.train, m, P.OvRect())
    raises_text(TypeError, overload_text("RegionSearch_train", train_protos), tool.train, m, None, P.OvRect(), P.OvPoint2f())
    raises_text(TypeError, overload_text("RegionSearch_train", train_protos), tool.train, m, P.OvPoint2f(), P.OvPoint2f())
    raises_text(TypeError, "invalid null reference in method 'RegionSearch_execute', argument 3 of type 'ovix::Rect const &'",
                tool.execute, m, None)
    raises_text(TypeError, "invalid null reference in method 'RegionSearch_execute', argument 2 of type 'ovix::Mat const &'",
                tool.execute, None, P.OvRect())
    raises_text(TypeError, "in method 'RegionSearch_get_train_rect_region', argument 2 of type 'ovix::Rect &'",
                tool.get_train_rect_region, P.OvPoint2f())
    raises_text(TypeError, "invalid null reference in method 'RegionSearch_get_train_model_image', argument 2 of type "
                "'ovix::Mat &'", tool.get_train_model_image, None)
    results = P.RegionSearchResultSet()
    raises_text(TypeError, "in method 'RegionSearchResultSet_get_result', argument 2 of type 'long'", results.get_result, 1.0)
    raises_text(OverflowError, "in method 'RegionSearchResultSet_get_result', argument 2 of type 'long'",
                results.get_result, 2 ** 31)
    raises_text(TypeError, "in method 'RegionSearchResult_get_match_region', argument 1 of type "
                "'ovix::RegionSearchResult const *'", P.RegionSearchResult.get_match_region, tool)
    rois = P.ROIArray()
    raises_text(TypeError, "in method 'ROIArray_gen_rrect_array', argument 3 of type 'int'", rois.gen_rrect_array,
                P.RotateRect2f(), 2.0, 1, 1, 1, P.Radian(0), P.RotateRect2fVec())
    raises_text(TypeError, "invalid null reference in method 'ROIArray_gen_rrect_array', argument 8 of type "
                "'std::vector< meridex::geometry::RotateRect2f,std::allocator< meridex::geometry::RotateRect2f > > &'",
                rois.gen_rrect_array, P.RotateRect2f(), 1, 1, 1, 1, P.Radian(0), None)
    with pytest.raises(TypeError):
        rois.gen_rrect_array(P.RotateRect2f(), 1, 1, 1, 1, P.Radian(0), [])
    with pytest.raises(TypeError):
        rois.crop_image([P.RotateRect2f()], m, P.OvMatVec(), True)
    raises_text(TypeError, "in method 'ROIArray_crop_image', argument 5 of type 'bool'", rois.crop_image,
                P.RotateRect2fVec(), m, P.OvMatVec(), 1)


def test_roi_grid_against_numpy():
    res = P.RotateRect2fVec()
    cx, cy, w, h, turn = 200.0, 150.0, 120.0, 60.0, 0.4
    assert P.ROIArray().gen_rrect_array(P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(w, h), P.Radian(turn)),
                                        3, 4, 10, 8, P.Radian(0.1), res)
    u, v = np.meshgrid(np.linspace(-w / 2, w / 2, 4), np.linspace(-h / 2, h / 2, 3))
    want_x = cx + u * math.cos(turn) - v * math.sin(turn)
    want_y = cy + u * math.sin(turn) + v * math.cos(turn)
    got = np.array([(r.center.x, r.center.y) for r in res]).reshape(3, 4, 2)
    assert np.allclose(got[..., 0], want_x, atol=1e-3) and np.allclose(got[..., 1], want_y, atol=1e-3)
    assert all((r.size.w, r.size.h, r.radian.radian) == (10, 8, np.float32(0.1)) for r in res)
    assert not P.ROIArray().gen_rrect_array(P.RotateRect2f(), 0, 1, 1, 1, P.Radian(0), res)
    assert len(res) == 12


def test_crops_against_map_coordinates():
    rng = np.random.default_rng(5)
    src = rng.uniform(0, 1000, (80, 100)).astype(np.float32)
    rects = P.RotateRect2fVec()
    for cx, cy, w, h, a in [(30.3, 40.7, 21, 11, 0.35), (95.0, 5.0, 16, 12, -0.8), (50, 40, 9, 9, 0.0)]:
        rects.append(P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(w, h), P.Radian(a)))
    imgs = P.OvMatVec()
    assert P.ROIArray().crop_image(rects, mat_from(src), imgs, True)
    assert len(imgs) == 3
    for r, m in zip(rects, imgs):
        got = array_of(m)
        rows, cols = round(r.size.h), round(r.size.w)
        assert got.shape == (rows, cols)
        a = float(r.radian.radian)
        v, u = np.mgrid[0:rows, 0:cols]
        u, v = u - (cols - 1) / 2, v - (rows - 1) / 2
        x = r.center.x + u * math.cos(a) - v * math.sin(a)
        y = r.center.y + u * math.sin(a) + v * math.cos(a)
        want = ndimage.map_coordinates(src.astype(np.float64), [y, x], order=1, mode="grid-constant", cval=0)
        assert np.allclose(got, want, atol=1e-2)
    # Without straightening: the columns and rows that can hold a pixel centre inside the
    # rectangle, those pixels copied, the rest 0; pixels whose centres lie on an edge are left to
    # the rasteriser's rule.
    assert P.ROIArray().crop_image(rects, mat_from(src), imgs, False)
    for r, m in zip(rects, imgs):
        got = array_of(m)
        a = float(r.radian.radian)
        corners = [(r.center.x + su * r.size.w / 2 * math.cos(a) - sv * r.size.h / 2 * math.sin(a),
                    r.center.y + su * r.size.w / 2 * math.sin(a) + sv * r.size.h / 2 * math.cos(a))
                   for su in (-1, 1) for sv in (-1, 1)]
        x0, y0 = math.ceil(min(c[0] for c in corners)), math.ceil(min(c[1] for c in corners))
        x1, y1 = math.ceil(max(c[0] for c in corners)), math.ceil(max(c[1] for c in corners))
        assert got.shape == (y1 - y0, x1 - x0)
        y, x = np.mgrid[y0:y1, x0:x1]
        du, dv = x - r.center.x, y - r.center.y
        pu, pv = np.abs(du * math.cos(a) + dv * math.sin(a)), np.abs(-du * math.sin(a) + dv * math.cos(a))
        in_src = (x >= 0) & (x < src.shape[1]) & (y >= 0) & (y < src.shape[0])
        inside = (pu < r.size.w / 2 - 1e-3) & (pv < r.size.h / 2 - 1e-3) & in_src
        outside = (pu > r.size.w / 2 + 1e-3) | (pv > r.size.h / 2 + 1e-3) | ~in_src
        assert np.array_equal(got[inside], src[y[inside], x[inside]])
        assert not got[outside].any()
    # Each crop is crop_roi's, kept whole beyond the image.
    for straight in (True, False):
        assert P.ROIArray().crop_image(rects, mat_from(src), imgs, straight)
        for r, m in zip(rects, imgs):
            want, mat = P.Mat(), P.Mat()
            assert P.crop_roi(mat_from(src), r, want, mat, False, False, straight, True)
            assert np.array_equal(array_of(m), array_of(want))


# A pattern pasted alone on another background (region_scenes `paste_scene`; the whole set of 189
# is run by bench/region_scenes_bench.py --paste): each photo crop and drawn part once, and the
# scenes whose instance was lost or measured off in scale when the border pixels, blended with the
# training image's surroundings, counted; and the coffee crop's rim on a plain ground, lost when the
# coarse levels compared poses by their scores at whole positions alone (a wrong scale that put the
# rim on the grid won) or when the climb on the last level alone ended pixels off on the rim's ridge.
PASTE_CASES = sorted({(p, S.PASTE_SIGMAS[i % 3], S.PASTE_NOISES[(i // 3) % 3], i % 2)
                      for i, p in enumerate(S.PASTE_PATTERNS)}
                     | {("coffee", 2.25, 1.0, 0), ("coffee", 1.5, 2.0, 0), ("bracket", 3.0, 0.0, 2),
                        ("bracket", 3.0, 0.0, 1), ("coins", 2.25, 2.0, 0), ("camera", 2.25, 0.0, 0),
                        ("coffee", 1.5, 2.0, 2), ("coffee", 2.25, 2.0, 4)})


@pytest.mark.parametrize("case", PASTE_CASES, ids=["-".join(map(str, c)) for c in PASTE_CASES])
def test_pattern_pasted_alone_on_another_background(case):
    """The pattern's own pixels on a texture unlike its training surroundings: found, at the pose
    within 0.1 px and 0.3 % of scale."""
    scene, pose = S.paste_scene(case)
    tool, _, corner = S.paste_trained(case[0], **S.PASTE_SETTINGS)
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, scene.shape[1], scene.shape[0]))
    assert tool.get_result_num() == 1
    position, turn, size = S.pose_errors(S.paste_found(tool, corner), pose)
    assert position < 0.1 and turn < 2e-3 and size < 3e-3, (position, turn, size)


# Scenes searched for one result and for three: the first result is the same, so that no instance
# depends on how many are asked for (the sweep's candidates are kept whatever that number): the
# grid scenes in a large scene, the pasted patterns, and a fine texture in a 1024 x 1024 scene of a
# coarse one, whose place ranks below many coarse wrong places on the sweep's level.
def fine_in_coarse():
    source = S.texture((256, 256), 7, 0.8)
    scene = S.scene_of(source, [(700.37, 300.81, -0.7, 1.06)], 8, 1024, 2.0, sigma=3.0, alone=True)
    return scene, (700.37, 300.81, -0.7, 1.06), S.trained_on(source, **S.GRID_SETTINGS)[0], S.found_pose


def grid_large(angle, scale, seed):
    def make():
        scene, pose = S.grid_scene(angle, scale, seed, size=1024)
        return scene, pose, S.trained_on(S.grid_source(seed), **S.GRID_SETTINGS)[0], S.found_pose
    return make


def pasted(case):
    def make():
        scene, pose = S.paste_scene(case)
        tool, _, corner = S.paste_trained(case[0], **S.GRID_SETTINGS)
        return scene, pose, tool, lambda t, i=0: S.paste_found(t, corner, i)
    return make


NUMBER_SCENES = [("fine texture in a coarse one", fine_in_coarse), ("grid 0.4 0.97 1", grid_large(0.4, 0.97, 1)),
                 ("grid -2.2 1.08 0", grid_large(-2.2, 1.08, 0)), ("coins pasted", pasted(("coins", 1.5, 2.0, 1))),
                 ("coffee pasted", pasted(("coffee", 2.25, 1.0, 0)))]


@pytest.mark.parametrize("make", [m for _, m in NUMBER_SCENES], ids=[n for n, _ in NUMBER_SCENES])
def test_first_result_whatever_the_number_wanted(make):
    scene, pose, tool, found = make()
    firsts = []
    for num in (1, 3):
        assert tool.set_num_to_find(num)
        assert tool.execute(mat_from(scene), P.OvRect(0, 0, scene.shape[1], scene.shape[0]))
        assert 1 <= tool.get_result_num() <= num
        firsts.append(found(tool))
    assert firsts[0] == pytest.approx(firsts[1], abs=1e-9)
    position, turn, size = S.pose_errors(firsts[0], pose)
    assert position < 0.1 and size < 3e-3, (position, turn, size)


# Set rotation and scale steps, each finer than the automatic one or both (down to the finest the
# setters take), over the full turn and the scale range in a 1024 x 1024 scene.
STEP_CASES = [(0.002, 0.002), (0.001, 0.001), (0.005, 0.005), (0.001, None), (None, 0.001), (0.05, 0.05)]


@pytest.mark.parametrize("rotate_step, scale_step", STEP_CASES)
def test_set_steps_find_the_pattern(rotate_step, scale_step):
    place = (400.37, 611.81, 0.3, 1.1)
    scene = S.scene_of(S.texture((256, 256), 1), [place], 2, 1024, 2.0)
    tool, _ = S.trained_on(S.texture((256, 256), 1), **S.GRID_SETTINGS)
    if rotate_step is not None:
        tool.set_auto_rotate_step(False)
        assert tool.set_rotate_step(P.Radian(rotate_step))
    if scale_step is not None:
        tool.set_auto_scale_step(False)
        assert tool.set_scale_step(scale_step)
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 1024, 1024))
    assert tool.get_result_num() == 1
    position, turn, size = S.pose_errors(S.found_pose(tool), place)
    assert position < 0.05 and turn < 1e-3 and size < 1e-3, (position, turn, size)


# Float queries holding pixels without a value, or values of any finite range: a NaN or an
# infinity spoils only the poses that count it, the scores do not depend on the gain.
FLOAT_PLACE = (150.37, 131.81, 0.3, 1.0)


def float_scene():
    return S.scene_of(S.texture((256, 256), 1), [FLOAT_PLACE], 2, 300, 2.0).astype(np.float32)


def with_value(value, *at):
    def change(scene):
        for y, x in at:
            scene[y, x] = value
        return scene
    return change


FLOAT_CASES = [
    ("clean", lambda s: s, 1.0, True),
    ("NaN at a corner", with_value(np.nan, (0, 0)), 1.0, True),
    ("NaN at the other corner", with_value(np.nan, (299, 299)), 1.0, True),
    ("NaNs near the pattern", with_value(np.nan, (131, 100), (90, 150), (175, 150)), 1.0, True),
    ("+inf", with_value(np.inf, (0, 0)), 1.0, True),
    ("-inf", with_value(-np.inf, (10, 280)), 1.0, True),
    ("x 1e20", lambda s: s * np.float32(1e20), 1.0, True),
    ("x 1e36, trained x 1e30", lambda s: s * np.float32(1e36), 1e30, True),
    ("x 1e-20", lambda s: s * np.float32(1e-20), 1.0, True),
    ("offset 1e6", lambda s: s + np.float32(1e6), 1.0, True),
    ("NaN in the pattern", with_value(np.nan, (132, 150)), 1.0, False),
]


@pytest.mark.parametrize("change, train_gain, found", [c[1:] for c in FLOAT_CASES], ids=[c[0] for c in FLOAT_CASES])
def test_float_query_with_pixels_without_value(change, train_gain, found):
    tool = P.RegionSearch()
    tool.set_rotate_extent(P.Radian(-math.pi), P.Radian(math.pi))
    source = S.to_bytes(S.texture((256, 256), 1)).astype(np.float32) * np.float32(train_gain)
    assert tool.train(mat_from(source), P.OvRect(CORNER, CORNER, SIDE, SIDE), P.OvPoint2f(ORIGIN, ORIGIN))
    scene = change(float_scene())
    assert tool.execute(mat_from(scene), P.OvRect(0, 0, 300, 300))
    results = [S.found_pose(tool, i) for i in range(tool.get_result_num())]
    assert all(math.isfinite(r[4]) and 0 <= r[4] <= 1 for r in results)
    at_place = [r for r in results if S.pose_errors(r, FLOAT_PLACE)[0] < 2]
    if found:
        assert len(at_place) == 1
        position, turn, size = S.pose_errors(at_place[0], FLOAT_PLACE)
        assert position < 0.02 and turn < 1e-3, (position, turn)
        assert at_place[0][4] > 0.99
    else:
        assert not at_place


def test_training_refuses_a_pattern_without_values():
    """A NaN under the pattern's rectangle (or its mask) is refused; one outside it, in the
    surroundings the pyramid reads, is not, and the pattern is found."""
    source = S.to_bytes(S.texture((256, 256), 1)).astype(np.float32)
    rect, origin = P.OvRect(CORNER, CORNER, SIDE, SIDE), P.OvPoint2f(ORIGIN, ORIGIN)
    inside = source.copy()
    inside[CORNER + 10, CORNER + 20] = np.nan
    tool = P.RegionSearch()
    assert not tool.train(mat_from(inside), rect, origin)
    assert not tool.is_trained()
    mask = np.full((SIDE, SIDE), 255, np.uint8)
    mask[10, 20] = 0
    assert tool.train(mat_from(inside), mat_from(mask), rect, origin)
    around = source.copy()
    around[CORNER - 3, CORNER + 5] = np.inf
    assert tool.train(mat_from(around), rect, origin)
    tool.set_rotate_extent(P.Radian(-math.pi), P.Radian(math.pi))
    assert tool.execute(mat_from(float_scene()), P.OvRect(0, 0, 300, 300))
    assert tool.get_result_num() == 1
    assert S.pose_errors(S.found_pose(tool), FLOAT_PLACE)[0] < 0.02
