"""Blob values and the extended blob extraction tool against scipy.ndimage and
skimage.measure.regionprops on seeded scenes, plus the calling forms of the binding."""

import math

import numpy as np
import pytest

from conftest import G, add_ellipses, array_of, mat_from, overload_text, raises_text, scene_image

import pyovix

ndimage = pytest.importorskip("scipy.ndimage")
measure = pytest.importorskip("skimage.measure")

EIGHT = np.ones((3, 3), dtype=bool)


def scene(seed, rows=160, cols=200):
    """Ellipses, triangles, rings with a blob inside, corner contacts and blobs at the border."""
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:rows, 0:cols]
    fg = np.zeros((rows, cols), dtype=bool)
    add_ellipses(fg, rng, 6, 14)
    for _ in range(3):
        p = rng.uniform([0, 0], [cols, rows], size=(3, 2))
        d = [(xx - p[k][0]) * (p[(k + 1) % 3][1] - p[k][1]) - (yy - p[k][1]) * (p[(k + 1) % 3][0] - p[k][0])
             for k in range(3)]
        fg |= ((d[0] >= 0) & (d[1] >= 0) & (d[2] >= 0)) | ((d[0] <= 0) & (d[1] <= 0) & (d[2] <= 0))
    cx, cy = rng.uniform(30, cols - 30), rng.uniform(30, rows - 30)
    r2 = (xx - cx) ** 2 + (yy - cy) ** 2
    fg |= (r2 <= 20 ** 2) & (r2 >= 14 ** 2)  # a ring
    fg |= r2 <= 5 ** 2  # a blob in its hole
    fg[2:6, 2:6] = True
    fg[6:9, 6:9] = True  # touching the square above at a corner only
    fg[rows - 4:, cols - 30:cols - 20] = True  # at the border
    return fg, scene_image(fg, rng)


def extract(img, **settings):
    tool = pyovix.ExtractBlobsExc()
    tool.set_segment_thresh(128)
    if settings.get("gray"):
        tool.set_cal_gray_val(True)
    assert tool.execute(mat_from(img))
    return tool


def mask_of(blob, shape):
    return array_of(blob.to_mat(pyovix.OvSize(shape[1], shape[0]))) != 0


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_blobs_match_labels_and_regionprops(seed):
    fg, img = scene(seed)
    labels, n = ndimage.label(fg, structure=EIGHT)
    props = measure.regionprops(labels, intensity_image=img)
    tool = extract(img, gray=True)
    assert tool.blob_count() == n
    for k, p in enumerate(props):
        b = tool.get_blob(k)
        assert np.array_equal(mask_of(b, fg.shape), labels == k + 1)
        assert b.area() == p.area
        box = b.get_bbox()
        assert (box.min_corner.y, box.min_corner.x, box.min_corner.y + box.size.h, box.min_corner.x + box.size.w) == \
            tuple(p.bbox)
        c = b.get_mass_center()
        assert abs(c.x - p.centroid[1]) < 1e-4 and abs(c.y - p.centroid[0]) < 1e-4
        mu = p.moments_central
        if p.area >= 20 and abs(mu[0][2] - mu[2][0]) + abs(mu[1][1]) > 0.2 * (mu[0][2] + mu[2][0]):
            # Elongated: the principal direction agrees (modulo a half turn).
            expected = 0.5 * math.atan2(2 * mu[1][1], mu[0][2] - mu[2][0])
            diff = (b.get_angle().radian - expected + math.pi / 2) % math.pi - math.pi / 2
            assert abs(math.degrees(diff)) < 0.1
        assert b.holes_num() == 1 - p.euler_number
        values = img[labels == k + 1]
        assert b.get_min_gray_val() == values.min() and b.get_max_gray_val() == values.max()
        assert b.get_mean_gray_val() == pytest.approx(values.mean(), rel=1e-12)
        assert b.get_std_dev_gray_val() == pytest.approx(values.std(), rel=1e-9, abs=1e-9)
        assert b.get_mean_gray_val(mat_from(img)) == b.get_mean_gray_val()


def test_tree_links_of_nested_blobs():
    fg, img = scene(4)
    tool = extract(img)
    for k in range(tool.blob_count()):
        b = tool.get_blob(k)
        for child in b.all_children():
            assert tool.get_blob(child).parent() == k
        if b.parent() >= 0:
            outer = mask_of(tool.get_blob(b.parent()), fg.shape)
            filled = ndimage.binary_fill_holes(outer)
            assert np.all(filled[mask_of(b, fg.shape)])


def test_set_operations_and_morphology_against_numpy_and_ndimage():
    fg1, _ = scene(5)
    fg2, _ = scene(6)
    a = pyovix.BlobExc(mat_from(fg1.astype(np.uint8) * 255))
    b = pyovix.BlobExc(mat_from(fg2.astype(np.uint8) * 255))
    dst = pyovix.BlobExc()
    shape = fg1.shape
    pyovix.BlobExc.blob_difference(a, b, dst)
    assert np.array_equal(mask_of(dst, shape), fg1 & ~fg2)
    pyovix.BlobExc.blob_symm_difference(a, b, dst)
    assert np.array_equal(mask_of(dst, shape), fg1 ^ fg2)
    both = pyovix.OvBlobExcVec()
    both.append(a)
    both.append(b)
    pyovix.BlobExc.blob_union(both, dst)
    assert np.array_equal(mask_of(dst, shape), fg1 | fg2)
    pyovix.BlobExc.blob_intersection(both, dst)
    assert np.array_equal(mask_of(dst, shape), fg1 & fg2)
    pyovix.BlobExc.blob_complement(a, dst, pyovix.Range(0, shape[0]), pyovix.Range(0, shape[1]))
    assert np.array_equal(mask_of(dst, shape), ~fg1)
    # Morphology away from the border, where scipy's border handling cannot differ.
    inner = np.zeros_like(fg1)
    inner[20:-20, 20:-20] = fg1[20:-20, 20:-20]
    structure = np.ones((3, 5), dtype=bool)
    cases = [(pyovix.kMorphologyErode, ndimage.binary_erosion), (pyovix.kMorphologyDilate, ndimage.binary_dilation),
             (pyovix.kMorphologyOpen, ndimage.binary_opening), (pyovix.kMorphologyClose, ndimage.binary_closing)]
    for op, reference in cases:
        blob = pyovix.BlobExc(mat_from(inner.astype(np.uint8) * 255))
        blob.morphology(op, pyovix.kMorphologyRect, pyovix.OvSize(5, 3))
        assert np.array_equal(mask_of(blob, shape), reference(inner, structure=structure)), op


def test_fill_up_matches_binary_fill_holes():
    fg, img = scene(7)
    blob = pyovix.BlobExc(mat_from(img))
    filled = pyovix.BlobExc()
    pyovix.BlobExc.blob_fill_up(blob, filled)
    assert np.array_equal(mask_of(filled, fg.shape), ndimage.binary_fill_holes(fg))
    tool = pyovix.ExtractBlobsExc()
    tool.set_fill_up(True)
    assert tool.execute(mat_from(img))
    drawn = pyovix.Mat()
    tool.draw_blob(drawn)
    assert np.array_equal(array_of(drawn) != 0, ndimage.binary_fill_holes(fg))


def test_quoted_answers():
    blob = pyovix.BlobExc(pyovix.Rect2i(pyovix.Point2i(-10, -20), pyovix.Point2i(20, 10)))
    own = array_of(blob.to_mat())
    assert own.shape == (30, 30) and np.all(own == 255)
    big = array_of(blob.to_mat(pyovix.OvSize(100, 100)))
    expected = np.zeros((100, 100), dtype=np.uint8)
    expected[0:10, 0:20] = 255
    assert np.array_equal(big, expected)
    img = mat_from(np.full((10, 10), 200, dtype=np.uint8))
    empty = pyovix.BlobExc(img, 0, 255, False, pyovix.LineString2f())
    assert empty.empty() and empty.area() == 0
    assert empty.to_mat().empty()
    assert pyovix.BlobExc(img).area() == pyovix.BlobExc(img, 128, 255, False).area()

    bars = np.zeros((20, 30), dtype=np.uint8)
    bars[1, 0:10] = 255
    bars[5, 0:10] = 255
    bars[9, 0:11] = 255
    bars[13:15, 0:5] = 255
    tool = pyovix.ExtractBlobsExc()
    tool.add_filter(pyovix.ExtractBlobsExc_kArea, 10.0, 10.0)
    assert tool.execute(mat_from(bars))
    assert tool.blob_count() == 3
    assert [b.area() for b in tool.get_all_blobs()] == [10, 10, 10]
    assert tool.execute(mat_from(bars), pyovix.Rect2i(pyovix.Point2i(3, 3), 0, 0)) is True
    assert tool.blob_count() == 0
    tool.clear_filters()
    tool.set_sort(pyovix.ExtractBlobsExc_kArea)
    assert tool.execute(mat_from(bars))
    assert [b.area() for b in tool.get_all_blobs()] == [11, 10, 10, 10]


def test_tool_blobs_are_handles_on_its_blobs_and_outlive_it():
    img = np.zeros((20, 20), dtype=np.uint8)
    img[2:8, 2:8] = 255
    tool = pyovix.ExtractBlobsExc()
    assert tool.execute(mat_from(img))
    first = tool.get_blob(0)
    again = tool.get_blob(0)
    first.morphology(pyovix.kMorphologyErode, pyovix.kMorphologyRect, pyovix.OvSize(3, 3))
    assert again.area() == 16
    blobs = tool.get_all_blobs()
    del tool
    assert first.area() == 16 and blobs[0].area() == 16
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.ExtractBlobsExc().get_blob(0)


def test_calling_forms():
    prototypes = ["ovix::BlobExc::BlobExc()", "ovix::BlobExc::BlobExc(ovix::BlobExc const &)",
                  "ovix::BlobExc::BlobExc(ovix::BlobExc &&)",
                  "ovix::BlobExc::BlobExc(ovix::Mat const &,int,int,bool," + G + "IGeometry const &)",
                  "ovix::BlobExc::BlobExc(ovix::Mat const &,int,int,bool)",
                  "ovix::BlobExc::BlobExc(ovix::Mat const &,int,int)", "ovix::BlobExc::BlobExc(ovix::Mat const &,int)",
                  "ovix::BlobExc::BlobExc(ovix::Mat const &)", "ovix::BlobExc::BlobExc(" + G + "IGeometry const &)"]
    raises_text(TypeError, overload_text("new_BlobExc", prototypes), pyovix.BlobExc, None)
    img = mat_from(np.zeros((4, 4), dtype=np.uint8))
    with pytest.raises(TypeError):
        pyovix.BlobExc(img, 0, 255, 1)
    blob = pyovix.BlobExc(img, 0, 255)
    src = [blob, blob]
    raises_text(TypeError, "in method 'BlobExc_blob_intersection', argument 1 of type "
                "'std::vector< ovix::BlobExc,std::allocator< ovix::BlobExc > > const &'",
                pyovix.BlobExc.blob_intersection, src, blob)
    with pytest.raises(TypeError, match="argument 2 of type 'ovix::Point2f const &'"):
        blob.cover_point(pyovix.Point2f(1, 1))
    assert blob.all_children() == () and blob.first_child() == -1
    assert isinstance(blob.label(), int)
    with pytest.raises(TypeError):
        pyovix.ExtractBlobsExc().set_segment_thresh(100, 1)
    parts = pyovix.OvBlobExcVec()
    blob.connection(parts)
    assert len(parts) == 1 and parts[0].area() == 16
    with pytest.raises(TypeError):
        blob.connection([])
    assert isinstance(pyovix.ExtractBlobsExc().get_contours(), pyovix.Ring2iVec)
