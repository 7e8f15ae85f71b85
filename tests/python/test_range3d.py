"""Range images and the plane, volume and height tools on synthetic scenes, against numpy sums and
statistics of the same cells; their calling forms and archives."""

import gc
import math

import numpy as np
import pytest

from conftest import array_of, count_text, mat_from, overload_text, raises_text
import pyovix as m

c = m._pyovix
P3, V3 = m.OvPoint3d, m.OvVec3d
RES, ZRES = 0.1, 0.001          # mm per cell, mm per unit of value
A, BX, BY = 20.0, 0.02, -0.03    # base plane z = A + BX x + BY y


def scene(noise=0.0, missing=0.0, seed=3, dtype=np.uint16):
    """A tilted plane with a 3 mm box, a 2 mm cylinder of radius 4 mm and a hemisphere of radius
    5 mm standing on it along z; missing cells are 0 (or NaN for floats)."""
    rows, cols = 500, 600
    y, x = np.mgrid[0:rows, 0:cols] * RES
    z = A + BX * x + BY * y
    box = (x >= 5) & (x < 15) & (y >= 6) & (y < 14)
    z = z + np.where(box, 3.0, 0.0)
    z = z + np.where(np.hypot(x - 30, y - 30) <= 4, 2.0, 0.0)
    z = z + np.sqrt(np.clip(25 - (x - 45) ** 2 - (y - 12) ** 2, 0, None))
    rng = np.random.default_rng(seed)
    z = z + rng.normal(0, noise, z.shape) if noise else z
    v = z / ZRES
    if dtype == np.uint16:
        v = np.rint(v)
    v = v.astype(dtype)
    if missing:
        v[rng.random(v.shape) < missing] = np.nan if dtype != np.uint16 else 0
    img = m.RangeImage()
    assert img.set_image_data(mat_from(v), True)
    img.set_resolution(RES, RES, ZRES)
    return img, v


def base_plane():
    return m.Plane3D(P3(0, 0, A), V3(-BX, -BY, 1))


def unit(v):
    v = np.asarray(v, float)
    return v / np.linalg.norm(v)


def rect(x, y, w, h):
    return m.Rect2i(m.Point2i(x, y), w, h)


def heights(v, x0, y0, w, h):
    """Heights along the normal and along z of the measured cells of a region, as numpy computes them."""
    sub = v[y0:y0 + h, x0:x0 + w].astype(np.float64)
    y, x = np.mgrid[y0:y0 + h, x0:x0 + w] * RES
    ok = sub != 0 if v.dtype == np.uint16 else np.isfinite(sub)
    hz = sub * ZRES - (A + BX * x + BY * y)
    n = unit((-BX, -BY, 1))
    return (hz * n[2])[ok], hz[ok]


def test_range_image_data_frame_and_clone():
    img, v = scene()
    assert not img.empty() and (img.size().width, img.size().height) == (600, 500)
    data = mat_from(np.zeros((2, 3), np.float32))
    img.set_image_data(data)                     # shared: writes show through
    data.set_to(m.OvScalar(4.0))
    assert array_of(img.get_image_data())[1, 2] == 4.0
    deep = img.clone()
    data.set_to(m.OvScalar(5.0))
    assert array_of(deep.get_image_data())[0, 0] == 4.0
    img.set_offset(1, 2, 3)
    out = m.OvVec3d()
    img.get_offset(out(0), out(1), out(2))
    assert (out[0], out[1], out[2]) == (1, 2, 3)
    raises_text(TypeError, "in method 'RangeImage_get_offset', argument 2 of type 'double &'",
                img.get_offset, 1.0, 2.0, 3.0)
    raises_text(TypeError, "invalid null reference in method 'RangeImage_get_offset', argument 2 of type 'double &'",
                img.get_offset, None, out(1), out(2))
    protos = ["ovix::RangeImage::set_image_data(ovix::Mat const &,bool)",
              "ovix::RangeImage::set_image_data(ovix::Mat const &)"]
    raises_text(TypeError, overload_text("RangeImage_set_image_data", protos), img.set_image_data, data, 1)
    raises_text(TypeError, overload_text("RangeImage_set_image_data", protos), img.set_image_data, None)
    assert not img.set_image_data(mat_from(np.zeros((2, 2, 3), np.uint8)))
    assert c.delete_RangeImage(None) is None


def test_plane_estimation_of_noisy_plane():
    img, _ = scene(noise=0.005, missing=0.05)
    est = m.Plane3DEstimator()
    est.set_keep_fit_points()
    assert est.keep_fit_points() is True
    plane = m.Plane3D()
    assert est.execute(img, rect(0, 350, 600, 150), plane)
    n = plane.norm()
    angle = math.degrees(math.acos(abs(np.dot(unit((n[0], n[1], n[2])), unit((-BX, -BY, 1))))))
    assert angle < 0.05
    assert est.get_rms() == pytest.approx(0.005, rel=0.1)
    fitted = est.get_fitted_points()
    assert isinstance(fitted, m.OvPoint3dVec) and not fitted.thisown
    assert 0.9 * 90000 < len(fitted) < 0.99 * 90000

    pts = m.Point2iVec([m.Point2i(x, y) for y in range(360, 500, 15) for x in range(10, 600, 25)])
    est.set_points_sample_type(m.Plane3DEstimator_kNeighborhoodMedian)
    assert est.set_neighbor_window(m.OvSize(5, 4))
    assert est.execute(img, pts, plane)
    assert est.execute(img, m.MultiPoint2i(list(pts)), plane)
    protos = ["ovix::Plane3DEstimator::execute(ovix::RangeImage const &,std::vector< meridex::geometry::Point2i,"
              "std::allocator< meridex::geometry::Point2i > > const &,ovix::Plane3D &)",
              "ovix::Plane3DEstimator::execute(ovix::RangeImage const &,meridex::geometry::Rect2i const &,"
              "ovix::Plane3D &)"]
    raises_text(TypeError, overload_text("Plane3DEstimator_execute", protos), est.execute, img, list(pts), plane)
    raises_text(TypeError, overload_text("Plane3DEstimator_execute", protos), est.execute, img,
                m.Rect2f(m.Point2f(0, 0), 5, 5), plane)
    raises_text(TypeError, overload_text("Plane3DEstimator_execute", protos), est.execute, img, pts, None)
    keep = ["ovix::Plane3DEstimator::set_keep_fit_points(bool)", "ovix::Plane3DEstimator::set_keep_fit_points()"]
    raises_text(TypeError, overload_text("Plane3DEstimator_set_keep_fit_points", keep), est.set_keep_fit_points, 1)
    est.set_points_sample_type(5)
    assert est.get_points_sample_type() == 5
    with pytest.raises(OverflowError):
        est.set_points_sample_type(2 ** 31)
    off = est.get_mask_offset()
    off.x = 9
    assert est.get_mask_offset().x == 0


def test_volumes_against_numpy_and_analytic():
    img, v = scene(noise=0.002, missing=0.02)
    calc = m.VolumeCalculator()
    assert calc.set_minimum_height(0.02)
    cases = [((40, 50, 120, 100), 10 * 8 * 3.0), ((250, 250, 100, 100), math.pi * 16 * 2),
             ((390, 60, 120, 120), 2 / 3 * math.pi * 125)]
    out, count = m.OvVec1d(), m.OvVec1i()
    for (x, y, w, h), analytic in cases:
        assert calc.execute(img, rect(x, y, w, h), base_plane(), out(0), count(0))
        hn, hz = heights(v, x, y, w, h)
        keep = (hn > 0) & (hn >= 0.02)
        want = np.sum(hz[keep]) * RES * RES
        assert out[0] == pytest.approx(want, rel=1e-9)
        assert count[0] == np.count_nonzero(keep)
        # missing cells take their share of the volume with them
        assert out[0] / 0.98 == pytest.approx(analytic, rel=0.005 + 0.004)
    protos = ["ovix::VolumeCalculator::execute(ovix::RangeImage const &,meridex::geometry::Rect2i const &,"
              "ovix::Plane3D const &,double &,int *)",
              "ovix::VolumeCalculator::execute(ovix::RangeImage const &,meridex::geometry::Rect2i const &,"
              "ovix::Plane3D const &,double &)"]
    raises_text(TypeError, overload_text("VolumeCalculator_execute", protos), calc.execute, img, rect(0, 0, 5, 5),
                base_plane(), 1.0)
    raises_text(TypeError, count_text("VolumeCalculator_execute", 6, 7, protos), c.VolumeCalculator_execute,
                calc, img, rect(0, 0, 5, 5), base_plane(), out(0), None, 1)
    assert calc.execute(img, rect(40, 50, 120, 100), base_plane(), out(0), None)
    raises_text(TypeError, "in method 'VolumeCalculator_set_minimum_height', argument 2 of type 'double'",
                calc.set_minimum_height, "1")
    assert calc.set_minimum_height(-1) is False


def test_volume_of_a_whole_scene_without_noise():
    img, v = scene()
    out = m.OvVec1d()
    assert m.VolumeCalculator().execute(img, rect(0, 0, 600, 500), base_plane(), out(0))
    total = 10 * 8 * 3.0 + math.pi * 16 * 2 + 2 / 3 * math.pi * 125
    assert out[0] == pytest.approx(total, rel=0.005)


@pytest.mark.parametrize("filter_type,lo,hi,fracs", [
    (0, 0, 0, (0.0, 0.0)), (0, 0, 0, (0.1, 0.25)), (1, 1.0, 5.0, (0.05, 0.05)), (2, 1.0, 5.0, (0.3, 0.0))])
def test_height_statistics_against_numpy(filter_type, lo, hi, fracs):
    img, v = scene(noise=0.01, missing=0.02)
    calc = m.HeightCalculator()
    calc.set_height_filter_type(filter_type)
    assert calc.set_height_range(lo, hi)
    assert calc.set_tail_frac(*fracs)
    assert calc.execute(img, rect(30, 40, 160, 130), base_plane())
    h, _ = heights(v, 30, 40, 160, 130)
    inside = (h >= lo) & (h <= hi)
    h = h[inside] if filter_type == 1 else h[~inside] if filter_type == 2 else h
    assert calc.get_used_pixel_count() == h.size
    assert calc.get_mean() == pytest.approx(h.mean(), abs=1e-12)
    assert calc.get_median() == pytest.approx(np.median(h), abs=1e-12)
    assert calc.get_minimum() == pytest.approx(h.min(), abs=1e-12)
    assert calc.get_maximum() == pytest.approx(h.max(), abs=1e-12)
    assert calc.get_low_tail() == pytest.approx(np.quantile(h, fracs[0], method="lower"), abs=1e-12)
    assert calc.get_high_tail() == pytest.approx(np.quantile(h, 1 - fracs[1], method="higher"), abs=1e-12)
    assert calc.get_sigma() == pytest.approx(h.std(), abs=1e-12)


def test_height_histogram_and_calling_forms():
    img, v = scene(noise=0.01)
    calc = m.HeightCalculator()
    hist = m.ULongLongVec()
    assert calc.execute(img, rect(30, 40, 160, 130), base_plane())
    assert calc.compute_histogram(10, -1, 4, hist) is False   # histogram not asked for
    c.HeightCalculator_need_histogram(calc)
    assert calc.get_need_histogram() is True
    assert calc.execute(img, rect(30, 40, 160, 130), base_plane())
    # edges away from the quantised heights, which both sides compute to rounding only
    edges = (-1.00003, 3.99997)
    assert calc.compute_histogram(10, *edges, hist)
    h, _ = heights(v, 30, 40, 160, 130)
    assert list(hist) == list(np.histogram(h, bins=10, range=edges)[0])
    protos = ["ovix::HeightCalculator::need_histogram(bool)", "ovix::HeightCalculator::need_histogram()"]
    raises_text(TypeError, overload_text("HeightCalculator_need_histogram", protos), calc.need_histogram, 1)
    raises_text(TypeError, "in method 'HeightCalculator_compute_histogram', argument 5 of type "
                "'std::vector< unsigned long long,std::allocator< unsigned long long > > &'",
                calc.compute_histogram, 3, 0.0, 1.0, [])
    lo_hi = m.OvVec2d()
    calc.get_tail_frac(lo_hi(0), lo_hi(1))
    assert (lo_hi[0], lo_hi[1]) == (0, 0)
    raises_text(TypeError, "in method 'HeightCalculator_get_tail_frac', argument 2 of type 'double &'",
                calc.get_tail_frac, 0.0, lo_hi(1))
    calc.set_height_filter_type(5)
    assert calc.get_height_filter_type() == 5
    with pytest.raises(OverflowError):
        calc.set_height_filter_type(2 ** 40)
    assert calc.set_tail_frac(0, 1) is False
    assert c.delete_HeightCalculator(None) is None


def test_processor_transform_and_filter():
    img, v = scene()
    dst = m.RangeImage()
    assert m.RangeImageProcessor.transform_height(img, dst, base_plane(), True, 0.5)
    out = array_of(dst.get_image_data())
    assert out.dtype == np.uint16
    assert abs(int(out[100, 100]) - 3500) <= 1 and abs(int(out[400, 500]) - 500) <= 1
    assert c.RangeImageProcessor_transform_height(img, dst, base_plane())
    assert c.RangeImageProcessor_transform_height(img, dst, base_plane(), False, 0, 7) is False
    protos = ["ovix::RangeImageProcessor::transform_height(ovix::RangeImage const &,ovix::RangeImage &,"
              "ovix::Plane3D const &,bool,double,ovix::RangeImageProcessor::OuterFillType)",
              "ovix::RangeImageProcessor::transform_height(ovix::RangeImage const &,ovix::RangeImage &,"
              "ovix::Plane3D const &,bool,double)",
              "ovix::RangeImageProcessor::transform_height(ovix::RangeImage const &,ovix::RangeImage &,"
              "ovix::Plane3D const &,bool)",
              "ovix::RangeImageProcessor::transform_height(ovix::RangeImage const &,ovix::RangeImage &,"
              "ovix::Plane3D const &)"]
    raises_text(TypeError, overload_text("RangeImageProcessor_transform_height", protos),
                c.RangeImageProcessor_transform_height, img, dst, base_plane(), 1)
    raises_text(TypeError, overload_text("RangeImageProcessor_transform_height", protos),
                c.RangeImageProcessor_transform_height, img, dst, base_plane(), True, 0.0, 2 ** 31)
    assert c.RangeImageProcessor_range_filter(img, dst, base_plane(), 1, 5)
    f = array_of(dst.get_image_data())
    assert f[100, 100] == v[100, 100] and f[400, 500] == 0
    with pytest.raises(TypeError) as err:
        c.RangeImageProcessor_range_filter(img, dst, base_plane(), 1, 5, True, True, 0, 1)
    assert "expected at most 8 arguments, got 9" in str(err.value)


def test_archives_of_range_objects():
    img, _ = scene()
    img.set_offset(1, 2, 3)
    hc = m.HeightCalculator()
    assert hc.set_tail_frac(0.1, 0.2) and hc.set_height_range(-1, 4)
    hc.set_mask(mat_from(np.ones((3, 3), np.uint8)))
    pe = m.Plane3DEstimator()
    pe.set_neighbor_window(m.OvSize(5, 2))
    vc = m.VolumeCalculator()
    vc.set_minimum_height(0.5)
    ar = m.BinaryOutputArchive()
    for o in (img, hc, pe, vc):
        ar & o
    ia = m.BinaryInputArchive(ar.pop_buffer())
    back = [m.RangeImage(), m.HeightCalculator(), m.Plane3DEstimator(), m.VolumeCalculator()]
    for o in back:
        ia & o
    assert np.array_equal(array_of(back[0].get_image_data()), array_of(img.get_image_data()))
    out = m.OvVec3d()
    back[0].get_offset(out(0), out(1), out(2))
    assert (out[0], out[1], out[2]) == (1, 2, 3)
    t = m.OvVec2d()
    back[1].get_tail_frac(t(0), t(1))
    assert (t[0], t[1]) == (0.1, 0.2)
    assert back[1].get_mask().rows == 3
    assert back[2].get_neighbor_window().width == 5
    assert back[3].get_minimum_height() == 0.5
    # a volume calculator alone: version word, the mask (empty), offset, minimum height
    ar.write(m.VolumeCalculator())
    mat = m.BinaryOutputArchive()
    mat.write(m.Mat())
    assert ar.pop_buffer().byte_size() == 4 + mat.pop_buffer().byte_size() + 8 + 8


def test_fitted_points_are_a_view_that_keeps_the_estimator():
    img, _ = scene()
    est = m.Plane3DEstimator()
    est.set_keep_fit_points(True)
    fitted = est.get_fitted_points()
    assert len(fitted) == 0
    assert est.execute(img, rect(0, 400, 10, 5), m.Plane3D())
    assert len(fitted) == 50  # the list as it is now
    p = fitted[49]
    assert (p.x, p.y) == pytest.approx((9 * RES, 404 * RES))
    del est
    gc.collect()
    assert len(fitted) == 50 and fitted[0].z == pytest.approx(A + BY * 400 * RES)


def test_fitted_point_views_follow_the_next_execute():
    img, _ = scene()
    est = m.Plane3DEstimator()
    est.set_keep_fit_points(True)
    fitted = est.get_fitted_points()
    assert est.execute(img, rect(0, 400, 10, 5), m.Plane3D())
    last, first = fitted[49], fitted.front()
    assert est.execute(img, rect(0, 400, 2, 2), m.Plane3D())   # fewer points: the 50th is gone
    with pytest.raises(IndexError, match="element this view refers to is gone"):
        last.x
    assert est.execute(img, rect(20, 300, 40, 30), m.Plane3D())   # more points, stored anew
    assert (last.x, last.y) == pytest.approx((29 * RES, 301 * RES))
    assert (first.x, first.y) == pytest.approx((20 * RES, 300 * RES))
