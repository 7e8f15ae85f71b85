"""The first-generation blob extraction tool, its hierarchies and blobs: the tree of a scene with
nested blobs, ownership of the results, and the calling forms of the binding."""

import numpy as np
import pytest

from conftest import G, array_of, mat_from, overload_text, raises_text

import pyovix

_pyovix = pyovix._pyovix


def scene():
    """A ring holding a square in its hole, a bar and a square at the corner."""
    img = np.full((12, 16), 10, np.uint8)
    img[1:7, 1:8] = 200
    img[2:6, 2:7] = 10
    img[3:5, 3:5] = 200
    img[8, 2:12] = 200
    img[10:12, 12:14] = 200
    return img


def run(**settings):
    tool = pyovix.ExtractBlobs()
    if "minimum" in settings:
        tool.set_minimum_area(settings["minimum"])
    assert tool.execute(mat_from(scene()), pyovix.Rect2i(pyovix.Point2i(0, 0), 16, 12))
    return tool.get_blob_hierarchies()


def test_tree_of_blobs_and_holes():
    h = run()
    assert h.blob_count() == 5
    ring = h.first_top()
    assert (ring.id(), ring.label(), ring.area(), ring.child_count()) == (1, 1, 22, 1)
    assert ring.parent() is None and ring.prev_sibling() is None
    hole = ring.first_child()
    assert (hole.label(), hole.area()) == (0, 16)
    inner = hole.first_child()
    assert inner.area() == 4 and inner.parent().id() == hole.id()
    assert ring.next_sibling().area() == 10
    assert h.last_top().get_bbox().min_corner.x == 12
    assert all(h.get_blob(i) is None for i in (0, 6, -1, -2**31, 2**31 - 1))
    assert h.get_blob(1).get_avg_gray_val() == 200
    polygons = pyovix.MultiPolygon2i()
    assert h.to_multipolygon(polygons) and len(polygons) == 4
    drawn = pyovix.Mat()
    assert h.draw_blob(drawn)
    assert np.array_equal(array_of(drawn) != 0, scene() == 200)
    assert len(h.get_all_blobs()) == 5 and isinstance(h.get_all_blobs(), pyovix.OvBlobVec)
    assert isinstance(h.get_contours(), pyovix.Ring2iVec)
    h.set_filter(pyovix.BlobHierarchies_kArea, 5, 100)
    assert not ring.filtered() and inner.filtered()
    h.sort(pyovix.BlobHierarchies_kArea, False)
    assert h.get_all_blobs()[0].area() == 22


def test_results_own_their_data():
    tool = pyovix.ExtractBlobs()
    assert tool.get_blob_hierarchies() is None
    assert tool.execute(mat_from(scene()), pyovix.Circle2f(pyovix.Point2f(8, 6), 100))
    h = tool.get_blob_hierarchies()
    first, again = h.first_top(), h.first_top()
    assert first is not again and first.id() == again.id()
    _pyovix.delete_Blob(again)
    assert first.area() == 22
    assert tool.execute(mat_from(np.zeros((4, 4), np.uint8)), pyovix.Rect2i(pyovix.Point2i(0, 0), 4, 4))
    del tool
    assert h.blob_count() == 5 and first.first_child().area() == 16
    assert pyovix.Blob().empty() and pyovix.Blob().area() == 0


def test_steps_mask_and_minimum_area():
    ops = pyovix.OvBlobMorphOpTypeVec()
    ops.append(pyovix.ExtractBlobs_kDilate3x1)
    assert pyovix.ExtractBlobs.get_morph_ops_vec(ops, pyovix.ExtractBlobs_kOpen, pyovix.OvSize(5, 5))
    assert len(ops) == 5
    steps = list(ops)
    assert steps[0] == ops[0] == pyovix.ExtractBlobs_kDilate3x1 and all(type(step) is int for step in steps)
    assert not pyovix.ExtractBlobs.get_morph_ops_vec(ops, pyovix.ExtractBlobs_kOpen, pyovix.OvSize(4, 4))
    with pytest.raises(TypeError):
        pyovix.ExtractBlobs.get_morph_ops_vec([], pyovix.ExtractBlobs_kOpen, pyovix.OvSize(5, 5))
    assert run(minimum=5).blob_count() == 3  # the two small squares go
    tool = pyovix.ExtractBlobs()
    mask = np.zeros((12, 16), np.uint8)
    mask[8, :] = 255
    assert tool.set_mask(mat_from(mask))
    assert tool.execute(mat_from(scene()), pyovix.Rect2i(pyovix.Point2i(0, 0), 16, 12))
    assert tool.get_blob_hierarchies().blob_count() == 4
    assert not tool.set_mask(pyovix.Mat())


def test_calling_forms():
    tool = pyovix.ExtractBlobs()
    protos = ["ovix::ExtractBlobs::execute(ovix::Mat const &," + G + "Rect2i const &)",
              "ovix::ExtractBlobs::execute(ovix::Mat const &," + G + "Circle2f const &)",
              "ovix::ExtractBlobs::execute(ovix::Mat const &," + G + "Ring2i const &)"]
    raises_text(TypeError, overload_text("ExtractBlobs_execute", protos), _pyovix.ExtractBlobs_execute, tool,
                mat_from(scene()), None)
    with pytest.raises(TypeError):
        tool.segment_thresh(100, 1)
    h = run()
    with pytest.raises(TypeError, match="argument 3 of type 'bool'"):
        h.sort(pyovix.BlobHierarchies_kArea, 1)
    h.set_filter(pyovix.BlobHierarchies_kArea, 1, 2)
    with pytest.raises(TypeError, match="argument 1 of type 'ovix::BlobHierarchies const \\*'"):
        _pyovix.BlobHierarchies_blob_count(h.first_top())
    with pytest.raises(TypeError, match="argument 1 of type 'ovix::Blob const \\*'"):
        _pyovix.Blob_area(h)
    assert _pyovix.delete_Blob(None) is None


INT_MIN, INT_MAX = -2**31, 2**31 - 1
P = pyovix.Point2i


@pytest.mark.parametrize("roi", [pyovix.Rect2i(P(0, 0), -5, 12), pyovix.Rect2i(P(0, 0), 16, -1),
                                 pyovix.Rect2i(P(0, 0), INT_MIN, INT_MIN), pyovix.Rect2i(P(INT_MIN, INT_MIN), P(INT_MAX, INT_MAX)),
                                 pyovix.Rect2i(P(INT_MIN, 0), P(0, 12))],
                         ids=["negative width", "negative height", "both -2^31", "INT_MIN to INT_MAX corners",
                              "2^31 wide"])
def test_roi_whose_size_is_negative_or_overflows_is_refused_and_keeps_the_last_result(roi):
    tool = pyovix.ExtractBlobs()
    img = mat_from(scene())
    assert tool.execute(img, pyovix.Rect2i(P(0, 0), 16, 12))
    raises_text(pyovix.ArgumentsError, "the region of interest's width or height is negative or overflows the int range",
                tool.execute, img, roi)
    assert tool.get_blob_hierarchies().blob_count() == 5


@pytest.mark.parametrize("roi", [pyovix.Rect2i(P(-10**9, -10**9), P(10**9, 10**9)), pyovix.Rect2i(P(0, 0), INT_MAX, INT_MAX),
                                 pyovix.Rect2i(P(-5, -5), P(INT_MAX - 5, INT_MAX - 5))])
def test_roi_far_beyond_the_image_is_cut_to_it(roi):
    tool = pyovix.ExtractBlobs()
    assert tool.execute(mat_from(scene()), roi)
    assert tool.get_blob_hierarchies().blob_count() == 5
    beyond = pyovix.Rect2i(P(INT_MAX - 10, 0), 10, 12)
    assert tool.execute(mat_from(scene()), beyond) and tool.get_blob_hierarchies().blob_count() == 0
