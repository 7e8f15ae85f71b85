"""Morphology against scipy.ndimage and numpy computed in the test."""

import sys

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, mat_from

ndimage = pytest.importorskip("scipy.ndimage")

MODES = {P.kBorderReplicate: "nearest", P.kBorderReflect: "reflect", P.kBorderReflect101: "mirror"}


@pytest.mark.parametrize("dtype", [np.uint8, np.int16, np.float32])
@pytest.mark.parametrize("shape", [P.kMorphologyRect, P.kMorphologyCross, P.kMorphologyEllipse])
@pytest.mark.parametrize("mode", list(MODES))
def test_erode_dilate_against_ndimage(dtype, shape, mode):
    a = (np.random.default_rng(shape * 7 + mode).random((23, 31)) * 200 - 50).astype(dtype)
    k = P.get_structuring_element(shape, P.OvSize(5, 3))
    footprint = array_of(k).astype(bool)
    for ours, theirs in ((P.erode, ndimage.grey_erosion), (P.dilate, ndimage.grey_dilation)):
        dst = P.Mat()
        ours(mat_from(a), dst, k, P.OvPoint(-1, -1), 1, mode)
        np.testing.assert_array_equal(array_of(dst), theirs(a, footprint=footprint, mode=MODES[mode]))


def test_iterations_stop_at_the_fixed_point():
    a = np.zeros((8, 8), np.uint8)
    a[1:6, 1:7] = 255
    settled, many = P.Mat(), P.Mat()
    P.erode(mat_from(a), settled, P.Mat(), P.OvPoint(-1, -1), 8)
    P.dilate(mat_from(a), many, P.Mat(), P.OvPoint(-1, -1), 2**30)  # returns once nothing changes
    assert (array_of(many) == 255).all()
    P.erode(mat_from(a), many, P.Mat(), P.OvPoint(-1, -1), 2**30)
    np.testing.assert_array_equal(array_of(many), array_of(settled))


def test_default_border_and_operations():
    a = np.random.default_rng(1).integers(0, 256, (20, 24), dtype=np.uint8)
    dst = P.Mat()
    P.erode(mat_from(a), dst, P.Mat())  # empty element: 3 x 3; the default border never wins
    np.testing.assert_array_equal(array_of(dst), ndimage.grey_erosion(a, size=(3, 3), mode="constant", cval=255))
    P.dilate(mat_from(a), dst, P.Mat(), P.OvPoint(-1, -1), 2)
    np.testing.assert_array_equal(array_of(dst), ndimage.grey_dilation(a, size=(5, 5), mode="constant", cval=0))
    P.erode(mat_from(a), dst, P.Mat(), P.OvPoint(-1, -1), 1, P.kBorderConstant, P.OvScalar(7, 0, 0, 0))
    np.testing.assert_array_equal(array_of(dst), ndimage.grey_erosion(a, size=(3, 3), mode="constant", cval=7))
    opened = ndimage.grey_dilation(ndimage.grey_erosion(a, size=(3, 3), mode="constant", cval=255),
                                   size=(3, 3), mode="constant", cval=0)
    P.morphology(mat_from(a), dst, P.kMorphologyOpen, P.Mat())
    np.testing.assert_array_equal(array_of(dst), opened)
    P.morphology(mat_from(a), dst, P.kMorphologyTopHat, P.Mat())
    np.testing.assert_array_equal(array_of(dst), a - opened)
    d = ndimage.grey_dilation(a, size=(3, 3), mode="constant", cval=0)
    e = ndimage.grey_erosion(a, size=(3, 3), mode="constant", cval=255)
    P.morphology(mat_from(a), dst, P.kMorphologyGradient, P.Mat())
    np.testing.assert_array_equal(array_of(dst), d - e)
    m = mat_from(a)
    P.dilate(m, m, P.Mat())  # in place
    np.testing.assert_array_equal(array_of(m), d)


def test_default_border_value_is_a_fresh_scalar():
    v = P.morphology_default_border_value()
    assert [v[i] for i in range(4)] == [sys.float_info.max] * 4
    v[0] = 1
    assert P.morphology_default_border_value()[0] == sys.float_info.max
    with pytest.raises(TypeError):
        P.morphology_default_border_value(1)


def test_skeleton_and_region_form():
    bar = np.zeros((9, 20), np.uint8)
    bar[2:7, 2:18] = 255
    dst = P.Mat()
    assert P.skeleton(mat_from(bar), dst) is True
    s = array_of(dst)
    assert s[bar == 0].max() == 0 and 8 < np.count_nonzero(s) < 20
    assert P.skeleton(mat_from(bar.astype(np.uint16)), dst) is False
    with pytest.raises(TypeError, match="invalid null reference in method 'skeleton', argument 1 of type 'ovix::Mat const &'"):
        P.skeleton(None, dst)
    res = P.MultiPolygon2i()
    res.push_back(P.Polygon2i())
    P.morphology(P.MultiPolygon2i(), res, P.kMorphologyErode, P.OvSize(3, 3))  # built: an empty set stays empty
    assert len(res) == 0


def test_overload_choice_texts():
    m = mat_from(np.zeros((4, 4), np.uint8))
    with pytest.raises(TypeError) as e:
        P.erode(m, m, m, P.OvPoint(-1, -1), 1, 0, P.OvScalar(0, 0, 0, 0), 9)
    assert str(e.value).startswith("erode expected at most 7 arguments, got 8\nAdditional information:\n"
                                   "Wrong number or type of arguments for overloaded function 'erode'.\n"
                                   "  Possible C/C++ prototypes are:\n"
                                   "    ovix::erode(ovix::Mat const &,ovix::Mat &,ovix::Mat const &,ovix::Point,int,"
                                   "ovix::BorderTypes,ovix::Scalar const &)\n")
    with pytest.raises(TypeError) as e:
        P.morphology(m, m, 0)
    assert ("    ovix::morphology(meridex::geometry::MultiPolygon2i const &,meridex::geometry::MultiPolygon2i &,"
            "ovix::MorphologyTypes,ovix::Size const &)\n") in str(e.value)
    with pytest.raises(TypeError) as e:
        P.get_structuring_element(0, (3, 3))
    assert "    ovix::get_structuring_element(ovix::MorphShapes,ovix::Size)\n" in str(e.value)
    assert P.erode.__doc__.startswith("\n Erodes an image by using a specific structuring element.")
