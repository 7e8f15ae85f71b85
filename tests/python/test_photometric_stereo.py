"""Photometric stereo and its light calibration on rendered scenes (a Lambertian sphere in front of
a textured plane, a mirror sphere), each result image against its definition computed by numpy;
their calling forms."""

import gc
import math

import numpy as np
import pytest

from conftest import array_of, count_text, mat_from, overload_text, raises_text
import pyovix as m

c = m._pyovix
SIZE, CX, CY, R = 200, 100, 100, 66.0
STRENGTH = 250.0

MATS = "std::vector< ovix::Mat,std::allocator< ovix::Mat > >"
TYPES = "std::vector< ovix::PhotometricStero::ResultType,std::allocator< ovix::PhotometricStero::ResultType > >"
RADIANS = "std::vector< meridex::geometry::Radian,std::allocator< meridex::geometry::Radian > >"


def lights(count, slant0=0.3):
    t = np.arange(count) * 2 * np.pi / count + 0.2
    s = slant0 + 0.05 * np.arange(count)
    return t, s, np.stack([np.cos(t) * np.sin(s), np.sin(t) * np.sin(s), np.cos(s)], axis=1)


def surface():
    """Unit normals (rows, cols, 3) and albedo of the sphere in front of the textured plane."""
    y, x = np.mgrid[0:SIZE, 0:SIZE].astype(float)
    nx, ny = (x - CX) / R, (y - CY) / R
    inside = nx * nx + ny * ny < 1
    nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, None))
    normal = np.where(inside[..., None], np.stack([nx, ny, nz], axis=2), [0.0, 0.0, 1.0])
    albedo = np.where(inside, 0.8, 0.5 + 0.2 * np.sin(x * 0.3) * np.cos(y * 0.2))
    return normal, albedo


def render(count, slant0=0.3, seed=5):
    t, s, dirs = lights(count, slant0)
    normal, albedo = surface()
    rng = np.random.default_rng(seed)
    images = m.OvMatVec()
    for d in dirs:
        v = STRENGTH * albedo * np.clip(normal @ d, 0, None) + rng.normal(0, 1.0, albedo.shape)
        images.append(mat_from(np.clip(np.rint(v), 0, 255).astype(np.uint8)))
    return images, m.RadianVec([m.Radian(float(a)) for a in t]), m.RadianVec([m.Radian(float(a)) for a in s])


def evaluated_pixels():
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    r = np.hypot(x - CX, y - CY)
    return (r < 0.9 * R) | (r > R + 3)


def check_normals_and_albedo(ps):
    normal, albedo = surface()
    got_n, got_a = array_of(ps.get_normal()), array_of(ps.get_albedo())
    use = evaluated_pixels()
    angle = np.degrees(np.arccos(np.clip(np.sum(got_n * normal, axis=2), -1, 1)))[use]
    assert angle.mean() <= 1.0
    assert np.abs(got_a / STRENGTH / albedo - 1)[use].mean() <= 0.02


@pytest.mark.parametrize("count", [4, 6, 8])
def test_calibrated_normals_and_albedo(count):
    images, tilts, slants = render(count, slant0=0.5)
    ps = m.PhotometricStero()
    assert ps.photometric_stereo(images, m.OvPhotometricResultTypeVec(), tilts, slants) is True
    check_normals_and_albedo(ps)


@pytest.mark.parametrize("precision", [1.0, 0.1])
def test_uncalibrated_normals_and_albedo(precision):
    images, _, _ = render(8)
    ps = m.PhotometricStero()
    assert ps.set_precision(precision) is True
    assert ps.get_precision() == pytest.approx(precision)
    assert ps.photometric_stereo(images) is True
    check_normals_and_albedo(ps)


def test_result_images_follow_their_definitions():
    images, tilts, slants = render(6)
    ps = m.PhotometricStero()
    assert ps.photometric_stereo(images, m.OvPhotometricResultTypeVec([m.PhotometricStero_all_type]), tilts, slants)
    n = array_of(ps.get_normal()).astype(np.float64)
    g = array_of(ps.get_gradient()).astype(np.float64)
    facing = n[..., 2] > 0
    assert np.allclose(g[facing], -n[facing][:, :2] / n[facing][:, 2:], rtol=1e-5, atol=1e-5)
    ng = array_of(ps.get_normalized_gradient())
    assert np.allclose(ng, g / np.sqrt(1 + (g ** 2).sum(axis=2, keepdims=True)), atol=1e-6)

    p, q = g[..., 0], g[..., 1]
    for scale in (1, 2):
        # Differences over scale pixels, shorter at the borders.
        def d(f, axis):
            idx = np.arange(f.shape[axis])
            lo, hi = np.clip(idx - scale, 0, None), np.clip(idx + scale, None, f.shape[axis] - 1)
            span = (hi - lo).astype(float)
            if axis == 1:
                return (f[:, hi] - f[:, lo]) / span
            return (f[hi, :] - f[lo, :]) / span[:, None]
        px, qy, mixed = d(p, 1), d(q, 0), (d(p, 0) + d(q, 1)) / 2
        w = 1 + p * p + q * q
        mean = ((1 + q * q) * px - 2 * p * q * mixed + (1 + p * p) * qy) / (2 * w ** 1.5)
        gauss = (px * qy - mixed ** 2) / w ** 2
        assert np.allclose(array_of(ps.get_mean_shape(False, scale)), mean, rtol=1e-4, atol=1e-6)
        assert np.allclose(array_of(ps.get_gauss_shape(False, scale)), gauss, rtol=1e-4, atol=1e-7)
    yy, xx = np.mgrid[0:SIZE, 0:SIZE]
    inner = np.hypot(xx - CX, yy - CY) < 0.7 * R
    assert np.median(array_of(ps.get_mean_shape(False, 3))[inner]) == pytest.approx(-1 / R, rel=0.05)
    assert np.median(array_of(ps.get_gauss_shape(False, 3))[inner]) == pytest.approx(1 / R ** 2, rel=0.1)

    # The height solves the least-squares integration: its Laplacian (no flux across the border)
    # is the divergence of the gradient averaged between neighbours.
    z = array_of(ps.get_height()).astype(np.float64)
    assert z.min() == 0
    hp, hq = (p[:, 1:] + p[:, :-1]) / 2, (q[1:, :] + q[:-1, :]) / 2
    div = np.zeros_like(z)
    div[:, :-1] += hp
    div[:, 1:] -= hp
    div[:-1, :] += hq
    div[1:, :] -= hq
    dz_x, dz_y = z[:, 1:] - z[:, :-1], z[1:, :] - z[:-1, :]
    lap = np.zeros_like(z)
    lap[:, :-1] += dz_x
    lap[:, 1:] -= dz_x
    lap[:-1, :] += dz_y
    lap[1:, :] -= dz_y
    assert np.abs(lap - div).max() < 1e-3
    # Inside the rim (too steep for the noisy normals to follow) it is the sphere's cap.
    rr = np.hypot(xx - CX, yy - CY)
    cap = np.sqrt(np.clip(R * R - rr * rr, 0, None)) - R
    assert np.abs((z - z[CY, CX]) - cap)[rr < 0.7 * R].max() < 1.0

    visual = {"albedo": (ps.get_albedo(True), 1), "normal": (ps.get_normal(True), 3),
              "mean": (ps.get_mean_shape(True), 1), "gauss": (ps.get_gauss_shape(True, 2), 1),
              "height": (ps.get_height(True), 1)}
    for name, (img, channels) in visual.items():
        assert (img.depth(), img.channels(), img.rows, img.cols) == (0, channels, SIZE, SIZE), name
    assert array_of(ps.get_height(True)).max() == 255


def test_results_are_owned_copies_and_failures_drop_them():
    images, tilts, slants = render(4)
    ps = m.PhotometricStero()
    assert ps.get_albedo().empty()
    assert ps.photometric_stereo(images, m.OvPhotometricResultTypeVec(), tilts, slants)
    a, b = ps.get_albedo(), ps.get_albedo()
    assert a is not b and a.thisown and b.thisown
    kept = ps.get_normal()
    del ps
    gc.collect()
    assert kept.rows == SIZE and array_of(kept).shape == (SIZE, SIZE, 3)

    ps = m.PhotometricStero()
    assert ps.photometric_stereo(images, m.OvPhotometricResultTypeVec(), tilts, slants)
    assert ps.photometric_stereo(images) is False  # four images cannot be solved without lights
    assert ps.get_normal().empty()
    for bad in (9, -1):
        assert ps.photometric_stereo(images, m.OvPhotometricResultTypeVec([bad]), tilts, slants) is False
    assert ps.photometric_stereo(images, m.OvPhotometricResultTypeVec(), tilts) is False  # slants missing


def test_photometric_stereo_calling_forms():
    images, tilts, slants = render(4)
    ps = m.PhotometricStero()
    types = m.OvPhotometricResultTypeVec([m.PhotometricStero_albedo_type, 9, -1])
    assert list(types) == [1, 9, -1]
    protos = ["ovix::PhotometricStero::photometric_stereo(%s const &,%s const &,%s const &,%s const &)"
              % (MATS, TYPES, RADIANS, RADIANS),
              "ovix::PhotometricStero::photometric_stereo(%s const &,%s const &,%s const &)" % (MATS, TYPES, RADIANS),
              "ovix::PhotometricStero::photometric_stereo(%s const &,%s const &)" % (MATS, TYPES),
              "ovix::PhotometricStero::photometric_stereo(%s const &)" % MATS]
    name = "PhotometricStero_photometric_stereo"
    raises_text(TypeError, overload_text(name, protos), c.PhotometricStero_photometric_stereo, ps)
    raises_text(TypeError, count_text(name, 5, 6, protos), c.PhotometricStero_photometric_stereo,
                ps, images, types, tilts, slants, slants)
    raises_text(TypeError, overload_text(name, protos), ps.photometric_stereo, list(images))
    raises_text(TypeError, overload_text(name, protos), ps.photometric_stereo, None)
    raises_text(TypeError, overload_text(name, protos), ps.photometric_stereo, images, [1], tilts, slants)
    raises_text(TypeError, overload_text(name, protos), ps.photometric_stereo, images, types, list(tilts), slants)

    albedo = ["ovix::PhotometricStero::get_albedo(bool)", "ovix::PhotometricStero::get_albedo()"]
    raises_text(TypeError, overload_text("PhotometricStero_get_albedo", albedo), ps.get_albedo, 1)
    shape = ["ovix::PhotometricStero::get_mean_shape(bool,int)", "ovix::PhotometricStero::get_mean_shape(bool)",
             "ovix::PhotometricStero::get_mean_shape()"]
    raises_text(TypeError, overload_text("PhotometricStero_get_mean_shape", shape), ps.get_mean_shape, True, 2 ** 40)
    raises_text(TypeError, count_text("PhotometricStero_get_mean_shape", 3, 4, shape),
                c.PhotometricStero_get_mean_shape, ps, True, 1, 1)

    raises_text(OverflowError, "in method 'PhotometricStero_set_precision', argument 2 of type 'float'",
                ps.set_precision, 1e39)
    raises_text(TypeError, "in method 'PhotometricStero_set_precision', argument 2 of type 'float'",
                ps.set_precision, "0.5")
    assert ps.set_precision(0.05) is False and ps.set_precision(2) is False and ps.set_precision(1) is True
    raises_text(TypeError, "in method 'PhotometricStero_get_gradient', argument 1 of type 'ovix::PhotometricStero *'",
                c.PhotometricStero_get_gradient, m.PhotometricSteroCalib())
    assert c.delete_PhotometricStero(None) is None
    assert c.delete_PhotometricSteroCalib(None) is None


def mirror_sphere():
    """Six images of a mirror sphere (radius 55 at (96.4, 88.6)) with a sharp highlight and a faint
    diffuse term on a dark background, and the light directions."""
    cx, cy, r = 96.4, 88.6, 55.0
    t = np.arange(6) * np.pi / 3 - 0.4
    s = 0.3 + 0.08 * np.arange(6)
    dirs = np.stack([np.cos(t) * np.sin(s), np.sin(t) * np.sin(s), np.cos(s)], axis=1)
    y, x = np.mgrid[0:180, 0:200].astype(float)
    nx, ny = (x - cx) / r, (y - cy) / r
    inside = nx * nx + ny * ny < 1
    n = np.stack([nx, ny, np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, None))], axis=2)
    images = m.OvMatVec()
    for d in dirs:
        dot = n @ d
        mirrored_z = 2 * dot * n[..., 2] - d[2]
        v = 60 + 40 * np.clip(dot, 0, None) + 150 * np.clip(mirrored_z, 0, None) ** 400
        images.append(mat_from(np.where(inside, np.minimum(np.round(v), 255), 5).astype(np.uint8)))
    return images, dirs, (cx, cy, r)


def test_light_calibration_from_a_mirror_sphere():
    images, dirs, (cx, cy, r) = mirror_sphere()
    calib = m.PhotometricSteroCalib()
    assert calib.get_find_sphere_model() is True
    tilts, slants = m.RadianVec(), m.RadianVec()
    assert calib.calibration(images, tilts, slants) is True
    t = np.array([a.radian for a in tilts])
    s = np.array([a.radian for a in slants])
    got = np.stack([np.cos(t) * np.sin(s), np.sin(t) * np.sin(s), np.cos(s)], axis=1)
    assert np.degrees(np.arccos(np.clip((got * dirs).sum(axis=1), -1, 1))).max() <= 1.0
    centre, radius = m.Point2f(), m.OvVec1f()
    assert calib.get_sphere_position(centre, radius(0)) is True
    assert (centre.x, centre.y, radius[0]) == pytest.approx((cx, cy, r), abs=0.5)

    # The calibrated lights serve photometric stereo directly.
    scene, _, _ = render(6)
    ps = m.PhotometricStero()
    assert ps.photometric_stereo(scene, m.OvPhotometricResultTypeVec(), tilts, slants)

    # A sphere given by the caller is used as it is.
    assert calib.set_sphere_position(m.Point2f(cx, cy), r) is True
    assert calib.get_find_sphere_model() is False
    assert calib.calibration(images, tilts, slants, 170) is True
    assert len(tilts) == len(slants) == 6


def test_light_calibration_calling_forms():
    images, _, _ = mirror_sphere()
    calib = m.PhotometricSteroCalib()
    tilts, slants = m.RadianVec(), m.RadianVec()
    assert calib.calibration(images, tilts, slants, 300) is False
    assert calib.calibration(images, tilts, slants, -1) is False
    protos = ["ovix::PhotometricSteroCalib::calibration(%s const &,%s &,%s &,int)" % (MATS, RADIANS, RADIANS),
              "ovix::PhotometricSteroCalib::calibration(%s const &,%s &,%s &)" % (MATS, RADIANS, RADIANS)]
    name = "PhotometricSteroCalib_calibration"
    raises_text(TypeError, overload_text(name, protos), calib.calibration, images, tilts, slants, 2 ** 40)
    raises_text(TypeError, overload_text(name, protos), calib.calibration, images, [], [])
    raises_text(TypeError, count_text(name, 5, 6, protos), c.PhotometricSteroCalib_calibration,
                calib, images, tilts, slants, 1, 1)

    find = ["ovix::PhotometricSteroCalib::set_find_sphere_model(bool,int)",
            "ovix::PhotometricSteroCalib::set_find_sphere_model(bool)"]
    assert calib.set_find_sphere_model(False) is True and calib.get_find_sphere_model() is False
    assert calib.set_find_sphere_model(True, 300) is False
    raises_text(TypeError, overload_text("PhotometricSteroCalib_set_find_sphere_model", find),
                calib.set_find_sphere_model, 1)

    assert calib.set_sphere_position(m.Point2f(10, 10), 20) is True
    raises_text(TypeError, "in method 'PhotometricSteroCalib_set_sphere_position', argument 2 of type "
                "'meridex::geometry::Point2f const &'", calib.set_sphere_position, m.OvPoint2f(1, 1), 2)
    raises_text(TypeError, "invalid null reference in method 'PhotometricSteroCalib_set_sphere_position', "
                "argument 2 of type 'meridex::geometry::Point2f const &'", calib.set_sphere_position, None, 2)
    raises_text(OverflowError, "in method 'PhotometricSteroCalib_set_sphere_position', argument 3 of type 'float'",
                calib.set_sphere_position, m.Point2f(1, 1), 1e39)
    assert calib.set_sphere_position(m.Point2f(1, 1), 0) is False
    centre, radius = m.Point2f(), m.OvVec1f()
    raises_text(TypeError, "in method 'PhotometricSteroCalib_get_sphere_position', argument 3 of type 'float &'",
                calib.get_sphere_position, centre, 2.0)
    raises_text(TypeError, "invalid null reference in method 'PhotometricSteroCalib_get_sphere_position', "
                "argument 2 of type 'meridex::geometry::Point2f &'", calib.get_sphere_position, None, radius(0))
    assert calib.get_sphere_position(centre, radius(0)) is True
    assert (centre.x, centre.y, radius[0]) == (10, 10, 20)
