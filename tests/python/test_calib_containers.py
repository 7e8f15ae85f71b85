"""The calibrators' containers: maps keyed by view index, the per-camera list of such maps and the
camera model list.  Values are copied in; element access answers views that find their element
anew, so a view of an erased entry raises instead of reaching freed memory, and iterators notice
a map that changed under them."""

import numpy as np
import pytest

from conftest import array_of, mat_from
import pyovix as m


def pose(tx, ty, tz):
    p = m.Pose3DRT()
    p.set_translation(tx, ty, tz)
    return p


def translation(p):
    return tuple(array_of(p.get_translation()).ravel())


def features(n):
    img, obj = m.Point2fVec(), m.OvPoint3fVec()
    for k in range(n):
        img.append(m.Point2f(10.0 * k, 5.0))
        obj.append(m.OvPoint3f(0.01 * k, 0.0, 0.0))
    return m.CameraViewFeatures(img, obj)


def test_double_map_behaves_as_a_map_of_view_indices():
    d = m.OvIntDoubleMap()
    d[7], d[-2], d[3] = 0.5, 2, 1.25                  # an int value is stored as a float
    assert list(d) == [-2, 3, 7] and d.keys() == [-2, 3, 7]
    assert d[-2] == 2.0 and type(d[-2]) is float
    assert dict(d.items()) == {-2: 2.0, 3: 1.25, 7: 0.5} == d.asdict()
    assert list(d.itervalues()) == [2.0, 1.25, 0.5]
    assert 3 in d and 4 not in d and len(d) == 3
    del d[3]
    assert d.keys() == [-2, 7]
    with pytest.raises(IndexError, match="key not found"):
        d[3]
    with pytest.raises(OverflowError):
        d[2 ** 31]
    for key, value in ((2 ** 31, 1.0), (1, "x")):      # no form of the insert fits
        with pytest.raises(TypeError, match="Wrong number or type"):
            d[key] = value
    assert m.OvIntDoubleMap({1: 2.0}).asdict() == {1: 2.0}


def test_pose_map_copies_values_in_and_answers_views():
    poses = m.OvIntPose3DRTMap()
    original = pose(1, 2, 3)
    poses[5] = original
    original.set_translation(9, 9, 9)
    assert translation(poses[5]) == (1, 2, 3)
    view = poses[5]
    view.set_translation(4, 5, 6)
    assert translation(poses[5]) == (4, 5, 6)
    for k in range(200):                               # other entries come and go: still found
        poses[k + 10] = pose(k, 0, 0)
    assert translation(view) == (4, 5, 6)
    copies = poses.itervalues()
    first = next(copies)
    first.set_translation(0, 0, 0)                     # values and items answer copies
    assert translation(poses[5]) == (4, 5, 6)


@pytest.mark.parametrize("remove", [
    lambda p: p.__delitem__(5),
    lambda p: p.erase(p.find(5)),
    lambda p: p.erase(5),
    lambda p: p.clear(),
])
def test_view_of_an_erased_entry_raises(remove):
    poses = m.OvIntPose3DRTMap()
    poses[5], poses[6] = pose(1, 2, 3), pose(0, 0, 1)
    view = poses[5]
    remove(poses)
    with pytest.raises(IndexError, match="element this view refers to is gone"):
        view.get_translation()
    poses[5] = pose(7, 8, 9)                            # the key again: found anew
    assert translation(view) == (7, 8, 9)


def test_view_keeps_its_map_alive():
    poses = m.OvIntPose3DRTMap()
    poses[1] = pose(1, 2, 3)
    view = poses[1]
    del poses
    assert translation(view) == (1, 2, 3)


def test_iterators_notice_a_changed_map():
    d = m.OvIntDoubleMap({1: 1.0, 2: 2.0, 3: 3.0})
    keys = iter(d)
    assert next(keys) == 1
    del d[2]
    with pytest.raises(RuntimeError, match="changed"):
        next(keys)
    found = d.find(3)
    d[9] = 0.0
    with pytest.raises(RuntimeError, match="changed"):
        d.erase(found)
    with pytest.raises(IndexError):
        d.erase(d.end())
    assert d.find(42) == d.end()
    d.erase(d.find(3))
    assert d.keys() == [1, 9]


def test_features_map_list_holds_one_map_per_camera():
    per_camera = m.OvIntCameraViewFeaturesMapVec()
    per_camera.push_back(m.OvIntCameraViewFeaturesMap())
    first = per_camera[0]
    first[4] = features(3)
    for _ in range(50):                                # the list moves its maps as it grows
        per_camera.push_back(m.OvIntCameraViewFeaturesMap())
    view = per_camera[0][4]
    assert len(first) == 1 and len(view.get_image_pts()) == 3
    per_camera.clear()
    with pytest.raises(IndexError):
        len(first)
    with pytest.raises(IndexError):
        view.get_image_pts()


def test_camera_model_list_copies_models_in():
    intr = m.CameraIntrinParamNoneLinear(640, 480, 800.0, 800.0, 320.0, 240.0)
    model = m.CameraModel(intr, "left")
    models = m.OvCameraModelVec()
    models.push_back(model)
    models.append(m.CameraModel(intr, "right"))
    model.set_camera_pose(pose(0, 0, 1))
    assert translation(models[0].get_camera_pose()) == (0, 0, 0)
    models[0].set_camera_pose(pose(1, 0, 0))
    assert translation(models[0].get_camera_pose()) == (1, 0, 0)
    assert len(models) == 2 and models[1].is_valid()
