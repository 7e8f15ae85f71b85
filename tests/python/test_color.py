"""Colour conversion and demosaicing against colour formulas computed here in numpy (float64) from
the published definitions (BT.601 luma, JFIF YCbCr, sRGB with D65 white, CIE 1976 L*a*b* and
L*u*v*), and against scikit-image where its conventions are ours (rgb2hsv, rgb2yuv: same
definitions; rgb2lab, rgb2luv: same matrix and curve, a white point differing in the fifth
digit)."""

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, count_text, mat_from, overload_text

TOP = {np.uint8: 255.0, np.uint16: 65535.0, np.float32: 1.0}
KR, KB = 0.299, 0.114
KG = 1 - KR - KB
RGB_TO_XYZ = np.array([[0.412453, 0.357580, 0.180423],
                       [0.212671, 0.715160, 0.072169],
                       [0.019334, 0.119193, 0.950227]])
WHITE = RGB_TO_XYZ.sum(axis=1)  # D65 as the matrix's image of (1, 1, 1)


def noise(shape, dtype, seed=0):
    rng = np.random.default_rng(seed)
    if dtype in (np.float32, np.float64):
        return rng.random(shape).astype(dtype)
    return rng.integers(0, int(TOP.get(dtype, 100)) + 1, shape).astype(dtype)


def convert(a, code, *more):
    dst = P.Mat()
    P.cvt_color(mat_from(a), dst, code, *more)
    return array_of(dst)


def stored(v, dtype):
    """Natural values v (already in stored units) as the library stores them."""
    if dtype is np.float32:
        return v.astype(np.float32)
    return np.clip(np.rint(v), 0, TOP[dtype]).astype(dtype)


def assert_close(got, want, dtype, tol8=1, rel32=1e-4, atol32=1e-4):
    assert got.shape == want.shape and got.dtype == want.dtype
    if dtype is np.float32:
        np.testing.assert_allclose(got, want, rtol=rel32, atol=atol32)
    else:
        assert np.abs(got.astype(np.int64) - want.astype(np.int64)).max() <= tol8


def rgb_of(a, blue):
    """(R, G, B) float64 planes of a colour image whose blue channel is `blue`."""
    a = a.astype(np.float64)
    return a[..., 2 - blue], a[..., 1], a[..., blue]


def srgb_to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


# ---- grey, channel order and alpha ------------------------------------------------------------

@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
@pytest.mark.parametrize("code,cn,blue", [(P.kColorBGR2Gray, 3, 0), (P.kColorRGB2Gray, 3, 2),
                                          (P.kColorBGRA2Gray, 4, 0), (P.kColorRGBA2Gray, 4, 2)])
def test_gray_is_the_bt601_luma(code, cn, blue, dtype):
    a = noise((13, 37, cn), dtype)
    r, g, b = rgb_of(a, blue)
    assert_close(convert(a, code), stored(KR * r + KG * g + KB * b, dtype), dtype)


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
def test_gray_takes_user_weights_applied_to_b_g_r_in_that_order(dtype):
    a = noise((9, 11, 3), dtype, seed=3)
    w = (0.2, 0.3, 0.5, 0.0)
    for code, blue in [(P.kColorBGR2Gray, 0), (P.kColorRGB2Gray, 2)]:
        r, g, b = rgb_of(a, blue)
        want = stored(w[0] * b + w[1] * g + w[2] * r, dtype)
        assert_close(convert(a, code, 0, P.OvScalar(*w)), want, dtype)
    # all zero is the request for the built-in weights
    r, g, b = rgb_of(a, 0)
    assert_close(convert(a, P.kColorBGR2Gray, 1, P.OvScalar(0, 0, 0, 0)),
                 stored(KR * r + KG * g + KB * b, dtype), dtype)


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
@pytest.mark.parametrize("code,scn,order,alpha", [
    (P.kColorBGR2BGRA, 3, [0, 1, 2], True), (P.kColorBGRA2BGR, 4, [0, 1, 2], False),
    (P.kColorBGR2RGBA, 3, [2, 1, 0], True), (P.kColorRGBA2BGR, 4, [2, 1, 0], False),
    (P.kColorBGR2RGB, 3, [2, 1, 0], False), (P.kColorBGRA2RGBA, 4, [2, 1, 0, 3], False),
    (P.kColorGray2BGR, 1, [0, 0, 0], False), (P.kColorGray2BGRA, 1, [0, 0, 0], True),
])
def test_channel_orders_and_alpha(code, scn, order, alpha, dtype):
    a = noise((6, 10, scn) if scn > 1 else (6, 10), dtype)
    planes = a[..., None] if scn == 1 else a
    want = planes[..., order]
    if alpha:
        want = np.concatenate([want, np.full(want.shape[:2] + (1,), TOP[dtype], dtype)], axis=2)
    np.testing.assert_array_equal(convert(a, code), want)


def test_premultiplied_alpha_and_back():
    a = noise((8, 16, 4), np.uint8, seed=5)
    m = convert(a, P.kColorRGBA2mRGBA)
    alpha = a[..., 3:].astype(np.float64)
    np.testing.assert_array_equal(m[..., :3], np.rint(a[..., :3] * alpha / 255).astype(np.uint8))
    np.testing.assert_array_equal(m[..., 3], a[..., 3])
    back = convert(m, P.kColormRGBA2RGBA)
    safe = np.where(alpha == 0, 1, alpha)
    want = np.where(alpha == 0, 0, np.clip(np.floor(m[..., :3] * 255.0 / safe + 0.5), 0, 255)).astype(np.uint8)
    np.testing.assert_array_equal(back[..., :3], want)
    f = noise((4, 5, 4), np.float32)
    np.testing.assert_allclose(convert(f, P.kColorRGBA2mRGBA)[..., :3], f[..., :3] * f[..., 3:], rtol=1e-6)
    np.testing.assert_allclose(convert(convert(f, P.kColorRGBA2mRGBA), P.kColormRGBA2RGBA), f, rtol=1e-5)


@pytest.mark.parametrize("green_bits,to_code,from_code", [(6, P.kColorBGR2BGR565, P.kColorBGR5652BGR),
                                                          (5, P.kColorBGR2BGR555, P.kColorBGR5552BGR)])
def test_packed_16_bit_layouts(green_bits, to_code, from_code):
    a = noise((5, 9, 3), np.uint8, seed=7)
    b, g, r = (a[..., k].astype(np.uint16) for k in range(3))
    if green_bits == 6:
        word = (b >> 3) | ((g >> 2) << 5) | ((r >> 3) << 11)
    else:
        word = (b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10)
    packed = convert(a, to_code)
    np.testing.assert_array_equal(packed[..., 0].astype(np.uint16) | (packed[..., 1].astype(np.uint16) << 8), word)
    # unpacking keeps the high bits: exact on colours without low bits
    masks = np.array([0xF8, 0xFC if green_bits == 6 else 0xF8, 0xF8], np.uint8)
    np.testing.assert_array_equal(convert(packed, from_code), a & masks)
    np.testing.assert_array_equal(convert(packed, from_code + 1), (a & masks)[..., ::-1])  # ...2RGB
    rgba = convert(packed, from_code + 4)  # ...2BGRA
    np.testing.assert_array_equal(rgba[..., 3], 255)
    grey = convert(packed, to_code + 9)  # ...2Gray
    q = (a & masks).astype(np.float64)
    assert np.abs(grey.astype(int) - np.rint(KB * q[..., 0] + KG * q[..., 1] + KR * q[..., 2])).max() <= 1
    from_grey = convert(a[..., 1].copy(), to_code + 8)  # Gray2...
    np.testing.assert_array_equal(convert(from_grey, from_code), np.repeat(a[..., 1:2], 3, axis=2) & masks)


# ---- XYZ, YCrCb, YUV ---------------------------------------------------------------------------

def ycrcb_ref(r, g, b, top):
    """JFIF's full-range YCbCr (Y, Cr, Cb), chroma centred on half the range."""
    centre = {255.0: 128.0, 65535.0: 32768.0, 1.0: 0.5}[top]
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cr = 0.5 * r - 0.418688 * g - 0.081312 * b + centre
    cb = -0.168736 * r - 0.331264 * g + 0.5 * b + centre
    return np.stack([y, cr, cb], axis=-1)


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
@pytest.mark.parametrize("blue", [0, 2])
def test_xyz_and_ycrcb_against_their_matrices(dtype, blue):
    a = noise((7, 19, 3), dtype, seed=11)
    r, g, b = rgb_of(a, blue)
    xyz = np.stack([r, g, b], axis=-1) @ RGB_TO_XYZ.T
    assert_close(convert(a, P.kColorRGB2XYZ if blue == 2 else P.kColorBGR2XYZ), stored(xyz, dtype), dtype,
                 tol8=1 if dtype is np.uint8 else 2)
    ycc = ycrcb_ref(r, g, b, TOP[dtype])
    assert_close(convert(a, P.kColorRGB2YCrCb if blue == 2 else P.kColorBGR2YCrCb), stored(ycc, dtype), dtype,
                 tol8=1 if dtype is np.uint8 else 2)


@pytest.mark.parametrize("dtype", [np.uint8, np.float32])
def test_yuv_against_skimage(dtype):
    skcolor = pytest.importorskip("skimage.color")
    a = noise((6, 17, 3), dtype, seed=13)
    yuv = skcolor.rgb2yuv(a[..., ::-1].astype(np.float64) / TOP[dtype])
    want = (yuv + [0, 0.5, 0.5]) if dtype is np.float32 else yuv * 255 + [0, 128, 128]
    assert_close(convert(a, P.kColorBGR2YUV), stored(want, dtype), dtype)


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
@pytest.mark.parametrize("forward,inverse", [(P.kColorBGR2XYZ, P.kColorXYZ2BGR), (P.kColorRGB2XYZ, P.kColorXYZ2RGB),
                                             (P.kColorBGR2YCrCb, P.kColorYCrCb2BGR),
                                             (P.kColorRGB2YCrCb, P.kColorYCrCb2RGB),
                                             (P.kColorBGR2YUV, P.kColorYUV2BGR), (P.kColorRGB2YUV, P.kColorYUV2RGB)])
def test_linear_spaces_round_trip(forward, inverse, dtype):
    a = noise((9, 14, 3), dtype, seed=17)
    if dtype is not np.float32:  # keep the colours inside what the 8- and 16-bit forms can hold
        a = (a * 0.6 + TOP[dtype] * 0.2).astype(dtype)
    assert_close(convert(convert(a, forward), inverse), a, dtype, tol8=2 if dtype is np.uint8 else 3,
                 atol32=1e-5)


# ---- HSV and HLS -------------------------------------------------------------------------------

def hue_ref(r, g, b):
    vmax, vmin = np.maximum(np.maximum(r, g), b), np.minimum(np.minimum(r, g), b)
    diff = vmax - vmin
    safe = np.where(diff > 0, diff, 1)
    h = np.where(vmax == r, (g - b) / safe, np.where(vmax == g, 2 + (b - r) / safe, 4 + (r - g) / safe))
    h = np.where(diff > 0, h * 60, 0)
    return np.where(h < 0, h + 360, h), vmax, vmin, diff


def hsv_ref(r, g, b):
    h, vmax, _, diff = hue_ref(r, g, b)
    return h, np.where(vmax > 0, diff / np.where(vmax > 0, vmax, 1), 0), vmax


def hls_ref(r, g, b):
    h, vmax, vmin, diff = hue_ref(r, g, b)
    s_, l = vmax + vmin, (vmax + vmin) / 2
    den = np.where(l < 0.5, s_, 2 - s_)
    return h, l, np.where(diff > 0, diff / np.where(den > 0, den, 1), 0)


def assert_hue_close(got, want, turn, tol):
    d = np.abs(got.astype(np.float64) - want) % turn
    assert np.minimum(d, turn - d).max() <= tol


@pytest.mark.parametrize("family,ref", [("HSV", hsv_ref), ("HLS", hls_ref)])
@pytest.mark.parametrize("full", [False, True])
@pytest.mark.parametrize("blue", [0, 2])
def test_hue_spaces_against_the_hexcone(family, ref, full, blue):
    code = getattr(P, "kColor%s2%s%s" % ("BGR" if blue == 0 else "RGB", family, "Full" if full else ""))
    a = noise((16, 64, 3), np.uint8, seed=19)
    a[0, :4] = [[10, 10, 10], [0, 0, 0], [255, 255, 255], [255, 0, 0]]  # greys and a pure primary
    r, g, b = rgb_of(a, blue)
    h, c1, c2 = ref(r / 255, g / 255, b / 255)
    got = convert(a, code)
    turn = 256 if full else 180
    assert_hue_close(got[..., 0], h * turn / 360, turn, 1)
    assert got[..., 0].max() < turn
    assert np.abs(got[..., 1:].astype(int) - np.rint(np.stack([c1, c2], -1) * 255)).max() <= 1
    f = a.astype(np.float32) / 255
    got = convert(f, code)  # float: hue in degrees whatever the range of the code
    assert_hue_close(got[..., 0], h, 360, 1e-3)
    np.testing.assert_allclose(got[..., 1:], np.stack([c1, c2], -1), atol=1e-5)


def test_hsv_against_skimage():
    skcolor = pytest.importorskip("skimage.color")
    a = noise((10, 30, 3), np.float32, seed=23)
    want = skcolor.rgb2hsv(a.astype(np.float64))
    got = convert(a, P.kColorRGB2HSV)
    assert_hue_close(got[..., 0], want[..., 0] * 360, 360, 1e-3)
    np.testing.assert_allclose(got[..., 1:], want[..., 1:], atol=1e-5)


@pytest.mark.parametrize("forward,inverse,turn", [
    (P.kColorBGR2HSV, P.kColorHSV2BGR, 180), (P.kColorRGB2HSVFull, P.kColorHSV2RGBFull, 256),
    (P.kColorBGR2HLS, P.kColorHLS2BGR, 180), (P.kColorRGB2HLSFull, P.kColorHLS2RGBFull, 256)])
def test_hue_spaces_round_trip(forward, inverse, turn):
    f = noise((12, 40, 3), np.float32, seed=29)
    np.testing.assert_allclose(convert(convert(f, forward), inverse), f, atol=1e-5)
    a = noise((12, 40, 3), np.uint8, seed=29)
    # 8 bits of hue per turn lose up to half a step of hue: a few levels on saturated colours
    assert np.abs(convert(convert(a, forward), inverse).astype(int) - a).max() <= 5 * 180 // turn + 1
    # every stored hue comes back through the inverse where the colour has a well-defined hue
    hsv = noise((8, 64, 3), np.uint8, seed=31)
    hsv[..., 0] = hsv[..., 0] % turn
    back = convert(hsv, inverse)
    again = convert(back, forward)
    hsv_codes = (P.kColorHSV2BGR, P.kColorHSV2RGBFull)
    sat, level = (hsv[..., 1], hsv[..., 2]) if inverse in hsv_codes else (hsv[..., 2], hsv[..., 1])
    keep = (sat > 100) & (level > 100) & (level < 200)
    assert keep.sum() > 20
    assert_hue_close(again[..., 0][keep], hsv[..., 0][keep].astype(np.float64), turn, 3)


def test_hue_inverse_takes_alpha_on_request_and_wraps_float_hues():
    f = np.array([[[30.0, 1.0, 1.0], [390.0, 1.0, 1.0], [-330.0, 1.0, 1.0]]], np.float32)
    out = convert(f, P.kColorHSV2RGB, 4)
    np.testing.assert_allclose(out[..., :3], [[[1, 0.5, 0]] * 3], atol=1e-6)
    np.testing.assert_array_equal(out[..., 3], 1.0)


@pytest.mark.parametrize("shape", [(1, 1), (1, 300), (300, 1), (3, 63), (5, 65), (40, 257)])
@pytest.mark.parametrize("code,blue,turn", [(P.kColorBGR2HSV, 0, 180), (P.kColorRGB2HSVFull, 2, 256)])
def test_eight_bit_hsv_rows_of_every_length(shape, code, blue, turn):
    """8-bit HSV runs on its own row loop: lengths below, at and past its blocks, thread counts."""
    a = noise(shape + (3,), np.uint8, seed=23)
    r, g, b = rgb_of(a, blue)
    h, sat, val = hsv_ref(r / 255, g / 255, b / 255)
    got = convert(a, code)
    assert_hue_close(got[..., 0], h * turn / 360, turn, 1)
    assert np.abs(got[..., 1:].astype(int) - np.rint(np.stack([sat, val], -1) * 255)).max() <= 1
    P.set_thread_num(1)
    try:
        assert np.array_equal(convert(a, code), got)
    finally:
        P.set_thread_num(-1)


# ---- Lab and Luv -------------------------------------------------------------------------------

def lab_ref(rgb, srgb=True):
    lin = srgb_to_linear(rgb) if srgb else rgb
    xyz = lin @ RGB_TO_XYZ.T / WHITE
    f = np.where(xyz > 0.008856, np.cbrt(xyz), (903.3 * xyz + 16) / 116)
    y = xyz[..., 1]
    L = np.where(y > 0.008856, 116 * np.cbrt(y) - 16, 903.3 * y)
    return np.stack([L, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def luv_ref(rgb, srgb=True):
    lin = srgb_to_linear(rgb) if srgb else rgb
    xyz = lin @ RGB_TO_XYZ.T
    x, y, z = xyz[..., 0], xyz[..., 1], xyz[..., 2]
    L = np.where(y > 0.008856, 116 * np.cbrt(y) - 16, 903.3 * y)
    d = x + 15 * y + 3 * z
    dn = WHITE[0] + 15 + 3 * WHITE[2]
    safe = np.where(d > 0, d, 1)
    u = np.where(d > 0, 13 * L * (4 * x / safe - 4 * WHITE[0] / dn), 0)
    v = np.where(d > 0, 13 * L * (9 * y / safe - 9 / dn), 0)
    return np.stack([L, u, v], -1)


LAB_8U = (np.array([255 / 100, 1, 1]), np.array([0, 128, 128]))
LUV_8U = (np.array([255 / 100, 255 / 354, 255 / 262]), np.array([0, 134 * 255 / 354, 140 * 255 / 262]))


@pytest.mark.parametrize("shape", [(1, 1), (1, 300), (300, 1), (3, 255), (2, 257), (30, 600)])
@pytest.mark.parametrize("code,blue,linear", [(P.kColorBGR2Lab, 0, False), (P.kColorLRGB2Lab, 2, True)])
def test_eight_bit_lab_rows_of_every_length(shape, code, blue, linear):
    """8-bit Lab runs on its own row loop: lengths below, at and past its blocks, thread counts."""
    a = noise(shape + (3,), np.uint8, seed=29)
    r, g, b = rgb_of(a, blue)
    want = lab_ref(np.stack([r, g, b], -1) / 255, srgb=not linear) * LAB_8U[0] + LAB_8U[1]
    got = convert(a, code)
    assert np.abs(got.astype(int) - np.clip(np.rint(want), 0, 255)).max() <= 1
    P.set_thread_num(1)
    try:
        assert np.array_equal(convert(a, code), got)
    finally:
        P.set_thread_num(-1)


@pytest.mark.parametrize("name,ref,scale8", [("Lab", lab_ref, LAB_8U), ("Luv", luv_ref, LUV_8U)])
@pytest.mark.parametrize("linear", [False, True])
@pytest.mark.parametrize("blue", [0, 2])
def test_cie_spaces_against_their_definitions(name, ref, scale8, linear, blue):
    code = getattr(P, "kColor%s%s2%s" % ("L" if linear else "", "BGR" if blue == 0 else "RGB", name))
    f = noise((10, 33, 3), np.float32, seed=37)
    # black, white, the linear toe, and float colours outside 0..1
    f[0, :5] = [[0, 0, 0], [1, 1, 1], [0.001, 0.002, 0.003], [1.2, 0.5, -0.05], [2.0, 1.5, 1.1]]
    r, g, b = rgb_of(f, blue)
    want = ref(np.stack([r, g, b], -1), srgb=not linear)
    np.testing.assert_allclose(convert(f, code), want, atol=2e-3, rtol=1e-4)
    a = noise((10, 33, 3), np.uint8, seed=41)
    r, g, b = rgb_of(a, blue)
    want = ref(np.stack([r, g, b], -1) / 255, srgb=not linear) * scale8[0] + scale8[1]
    assert np.abs(convert(a, code).astype(int) - np.clip(np.rint(want), 0, 255)).max() <= 1


def test_cie_spaces_against_skimage():
    skcolor = pytest.importorskip("skimage.color")
    f = noise((8, 20, 3), np.float32, seed=43)
    # scikit-image's D65 white is (0.95047, 1, 1.08883): equal to ours to 2e-5
    np.testing.assert_allclose(convert(f, P.kColorRGB2Lab), skcolor.rgb2lab(f.astype(np.float64)), atol=0.02)
    np.testing.assert_allclose(convert(f, P.kColorRGB2Luv), skcolor.rgb2luv(f.astype(np.float64)), atol=0.02)


@pytest.mark.parametrize("forward,inverse", [
    (P.kColorBGR2Lab, P.kColorLab2BGR), (P.kColorRGB2Lab, P.kColorLab2RGB), (P.kColorLBGR2Lab, P.kColorLab2LBGR),
    (P.kColorLRGB2Lab, P.kColorLab2LRGB), (P.kColorBGR2Luv, P.kColorLuv2BGR), (P.kColorRGB2Luv, P.kColorLuv2RGB),
    (P.kColorLBGR2Luv, P.kColorLuv2LBGR), (P.kColorLRGB2Luv, P.kColorLuv2LRGB)])
def test_cie_spaces_round_trip(forward, inverse):
    f = noise((9, 30, 3), np.float32, seed=47)
    np.testing.assert_allclose(convert(convert(f, forward), inverse), f, atol=2e-4)
    # 8-bit L*a*b* and L*u*v* steps are coarse near the gamut's edges (and the sRGB curve is steep
    # near black): check the middle of the cube there
    a = (noise((9, 30, 3), np.uint8, seed=47) // 2 + 64).astype(np.uint8)
    assert np.abs(convert(convert(a, forward), inverse).astype(int) - a).max() <= 3


# ---- 4:2:0 and 4:2:2 YUV layouts -----------------------------------------------------------

def video_yuv(rgb):
    """BT.601 video range Y, U, V (float64) of 0..255 colours."""
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    y = KR * r + KG * g + KB * b
    return (16 + 219 / 255 * y, 128 + 224 / 255 * (b - y) / (2 * (1 - KB)),
            128 + 224 / 255 * (r - y) / (2 * (1 - KR)))


def video_rgb(y, u, v):
    """The inverse: 0..255 colours (float64, unclipped)."""
    yl, pb, pr = (y - 16) * 255 / 219, (u - 128) * 255 / 224, (v - 128) * 255 / 224
    r, b = yl + 2 * (1 - KR) * pr, yl + 2 * (1 - KB) * pb
    return np.stack([r, (yl - KR * r - KB * b) / KG, b], -1)


def layout_420(y, u, v, layout):
    h, w = y.shape
    if layout in ("NV12", "NV21"):
        pair = (u, v) if layout == "NV12" else (v, u)
        return np.vstack([y, np.stack(pair, -1).reshape(h // 2, w)])
    planes = (u, v) if layout == "IYUV" else (v, u)
    return np.vstack([y] + [p.reshape(h // 4, w) for p in planes])


@pytest.mark.parametrize("layout", ["NV12", "NV21", "IYUV", "YV12"])
@pytest.mark.parametrize("target,order,cn", [("RGB", [0, 1, 2], 3), ("BGR", [2, 1, 0], 3), ("RGBA", [0, 1, 2], 4),
                                             ("BGRA", [2, 1, 0], 4)])
def test_420_layouts_to_colour(layout, target, order, cn):
    rng = np.random.default_rng(53)
    h, w = 8, 12
    y = rng.integers(16, 236, (h, w)).astype(np.uint8)
    u, v = (rng.integers(16, 241, (h // 2, w // 2)).astype(np.uint8) for _ in range(2))
    got = convert(layout_420(y, u, v, layout), getattr(P, "kColorYUV2%s_%s" % (target, layout)))
    up = lambda c: np.repeat(np.repeat(c.astype(np.float64), 2, 0), 2, 1)  # noqa: E731
    want = np.clip(np.rint(video_rgb(y.astype(np.float64), up(u), up(v))), 0, 255)[..., order]
    assert got.shape == (h, w, cn)
    assert np.abs(got[..., :3].astype(int) - want).max() <= 1
    if cn == 4:
        assert (got[..., 3] == 255).all()
    np.testing.assert_array_equal(convert(layout_420(y, u, v, layout), P.kColorYUV2Gray420), y)


@pytest.mark.parametrize("layout,code", [("IYUV", P.kColorRGB2YUV_I420), ("YV12", P.kColorRGB2YUV_YV12)])
def test_colour_to_420_planes(layout, code):
    a = noise((8, 10, 3), np.uint8, seed=59)
    got = convert(a, code)
    y, u, v = video_yuv(a.astype(np.float64))
    block = lambda c: c.reshape(4, 2, 5, 2).mean(axis=(1, 3))  # noqa: E731
    # the chroma of each 2x2 block is the chroma of its mean colour (the map is linear)
    want = layout_420(np.rint(y), np.rint(block(u)), np.rint(block(v)), layout)
    assert got.shape == (12, 10)
    assert np.abs(got.astype(int) - want).max() <= 1
    # and back: exact for flat 2x2 blocks up to the 8-bit rounding of both ways
    flat = np.repeat(np.repeat(noise((4, 5, 3), np.uint8, seed=61) // 2 + 64, 2, 0), 2, 1)
    back = convert(convert(flat, code), P.kColorYUV2RGB_IYUV if layout == "IYUV" else P.kColorYUV2RGB_YV12)
    assert np.abs(back.astype(int) - flat).max() <= 2
    bgra = np.concatenate([a[..., ::-1], np.zeros((8, 10, 1), np.uint8)], -1)
    np.testing.assert_array_equal(convert(bgra, P.kColorBGRA2YUV_I420 if layout == "IYUV" else P.kColorBGRA2YUV_YV12),
                                  got)


@pytest.mark.parametrize("layout,y0,u,v,code", [
    ("UYVY", 1, 0, 2, P.kColorYUV2RGB_UYVY), ("YUY2", 0, 1, 3, P.kColorYUV2RGB_YUY2),
    ("YVYU", 0, 3, 1, P.kColorYUV2RGB_YVYU)])
def test_422_layouts_to_colour(layout, y0, u, v, code):
    rng = np.random.default_rng(67)
    raw = rng.integers(0, 256, (5, 8, 2)).astype(np.uint8)
    groups = raw.reshape(5, 4, 4).astype(np.float64)
    ys = np.stack([groups[..., y0], groups[..., y0 + 2]], -1).reshape(5, 8)
    us, vs = np.repeat(groups[..., u], 2, 1), np.repeat(groups[..., v], 2, 1)
    want = np.clip(np.rint(video_rgb(ys, us, vs)), 0, 255)
    assert np.abs(convert(raw, code).astype(int) - want).max() <= 1
    assert np.abs(convert(raw, code + 1).astype(int) - want[..., ::-1]).max() <= 1  # ...2BGR
    gray = P.kColorYUV2GrayUYVY if layout == "UYVY" else P.kColorYUV2GrayYUY2
    np.testing.assert_array_equal(convert(raw, gray), ys.astype(np.uint8))


# ---- Bayer -------------------------------------------------------------------------------------

# Position of red in the 2x2 tile that starts the image, by the pattern letters of the code.
RED_AT = {"BG": (0, 0), "GB": (0, 1), "GR": (1, 0), "RG": (1, 1)}


def mosaic(bgr, pattern):
    """The Bayer image of a BGR image: the letters name the colours of the second row's second
    and third pixels."""
    ry, rx = RED_AT[pattern]
    raw = bgr[..., 1].copy()
    raw[ry::2, rx::2] = bgr[ry::2, rx::2, 2]
    raw[1 - ry::2, 1 - rx::2] = bgr[1 - ry::2, 1 - rx::2, 0]
    return raw


def bilinear_ref(raw, pattern):
    """Bilinear demosaicing (BGR, float64) with mirrored borders, by normalised convolution."""
    from scipy import ndimage
    ry, rx = RED_AT[pattern]
    masks = np.zeros((3,) + raw.shape)
    masks[2, ry::2, rx::2] = 1
    masks[0, 1 - ry::2, 1 - rx::2] = 1
    masks[1] = 1 - masks[0] - masks[2]
    k = np.array([[0.25, 0.5, 0.25], [0.5, 1, 0.5], [0.25, 0.5, 0.25]])
    out = []
    for c in range(3):
        num = ndimage.convolve(raw * masks[c], k, mode="mirror")
        den = ndimage.convolve(masks[c], k, mode="mirror")
        out.append(np.where(masks[c] == 1, raw, num / den))
    return np.stack(out, -1)


@pytest.mark.parametrize("pattern", ["BG", "GB", "RG", "GR"])
@pytest.mark.parametrize("dtype", [np.uint8, np.uint16])
def test_bilinear_demosaicing_against_normalised_convolution(pattern, dtype):
    pytest.importorskip("scipy")
    raw = noise((10, 14), dtype, seed=71)
    want = bilinear_ref(raw.astype(np.float64), pattern)
    got = convert(raw, getattr(P, "kColorBayer%s2BGR" % pattern))
    assert np.abs(got.astype(np.int64) - np.rint(want)).max() <= 1
    # the same code by its other name: the pattern read with red and blue swapped
    rgb = convert(raw, getattr(P, "kColorBayer%s2RGB" % pattern.translate(str.maketrans("RB", "BR"))))
    np.testing.assert_array_equal(rgb, got)
    bgra = convert(raw, getattr(P, "kColorBayer%s2BGRA" % pattern))
    np.testing.assert_array_equal(bgra[..., :3], got)
    assert (bgra[..., 3] == TOP[dtype]).all()
    gray = convert(raw, getattr(P, "kColorBayer%s2Gray" % pattern))
    luma = want @ [KB, KG, KR]
    assert np.abs(gray.astype(np.int64) - np.rint(luma)).max() <= 1


@pytest.mark.parametrize("method", ["", "_VNG", "_EA"])
@pytest.mark.parametrize("pattern", ["BG", "GB", "RG", "GR"])
def test_every_method_reproduces_flat_colours_and_linear_ramps(method, pattern):
    code = getattr(P, "kColorBayer%s2BGR%s" % (pattern, method))
    flat = np.tile(np.array([40, 120, 200], np.uint8), (9, 12, 1))
    dst = P.Mat()
    P.demosaicing(mat_from(mosaic(flat, pattern)), dst, code)
    np.testing.assert_array_equal(array_of(dst), flat)
    # a grey ramp along both axes is recovered exactly away from the mirrored border
    yy, xx = np.mgrid[0:16, 0:20]
    ramp = np.repeat((20 + 4 * xx + 3 * yy)[..., None], 3, -1).astype(np.uint16)
    P.demosaicing(mat_from(mosaic(ramp, pattern)), dst, code)
    np.testing.assert_array_equal(array_of(dst)[2:-2, 2:-2], ramp[2:-2, 2:-2])


@pytest.mark.parametrize("method", ["_VNG", "_EA"])
def test_gradient_methods_beat_bilinear_at_edges(method):
    # a diagonal-free scene of sharp vertical and horizontal edges between colours
    rng = np.random.default_rng(73)
    colours = rng.integers(30, 226, (4, 3))
    yy, xx = np.mgrid[0:40, 0:40]
    scene = colours[(xx // 10 + yy // 20) % 4].astype(np.uint8)
    raw = mosaic(scene, "BG")
    err = {}
    for m in ("", method):
        got = convert(raw, getattr(P, "kColorBayerBG2BGR%s" % m))
        err[m] = np.abs(got.astype(int) - scene)[2:-2, 2:-2].mean()
    assert err[method] < 0.7 * err[""]


def test_demosaicing_takes_only_bayer_codes_of_8_or_16_bits():
    raw, dst = mat_from(noise((6, 8), np.uint8)), P.Mat()
    P.demosaicing(raw, dst, P.kColorBayerGB2BGR_EA, 3)
    assert (dst.rows, dst.cols, dst.channels()) == (6, 8, 3)
    for code in (P.kColorBGR2Gray, P.kColorYUV2Gray420, 42):
        with pytest.raises(P.ArgumentsError):
            P.demosaicing(raw, dst, code)
    with pytest.raises(P.ArgumentsError):
        P.demosaicing(mat_from(noise((6, 8), np.float32)), dst, P.kColorBayerBG2BGR)
    with pytest.raises(P.ArgumentsError):
        P.demosaicing(mat_from(noise((1, 8), np.uint8)), dst, P.kColorBayerBG2BGR)


# ---- every code, the checks and the binding ----------------------------------------------------

def source_for(name):
    """An 8-bit source image (8 x 12 pixels) fitting the code `name`."""
    src = name[len("kColor"):].split("2", 1)[0]
    rng = np.random.default_rng(79)
    if src == "YUV" and "_" not in name and "Gray" not in name:
        return rng.integers(0, 256, (8, 12, 3)).astype(np.uint8)
    if src.startswith("YUV"):
        packed = any(k in name for k in ("UYVY", "Y422", "UYNV", "YUY2", "YVYU", "YUYV", "YUNV"))
        return rng.integers(0, 256, (8, 12, 2) if packed else (12, 12)).astype(np.uint8)
    channels = {"Gray": 1, "BGR565": 2, "BGR555": 2, "BGRA": 4, "RGBA": 4, "mRGBA": 4}.get(src, 3)
    if src.startswith("Bayer"):
        channels = 1
    shape = (8, 12, channels) if channels > 1 else (8, 12)
    return rng.integers(0, 256, shape).astype(np.uint8)


CODE_NAMES = sorted(n for n in dir(P) if n.startswith("kColor") and n != "kColorColorCvtMax")


def test_every_named_code_converts():
    assert len(CODE_NAMES) == 205
    for name in CODE_NAMES:
        dst = P.Mat()
        P.cvt_color(mat_from(source_for(name)), dst, getattr(P, name))
        assert not dst.empty(), name


@pytest.mark.parametrize("code", [42, 43, 109, 110, 113, 114, 143, -1, 500])
def test_codes_that_name_no_conversion_are_refused(code):
    dst = P.Mat(2, 2, 0, 1)
    with pytest.raises(P.ArgumentsError):
        P.cvt_color(mat_from(noise((4, 4, 3), np.uint8)), dst, code)
    assert (dst.rows, dst.cols) == (2, 2)  # untouched


@pytest.mark.parametrize("dtype,cn,code,more", [
    (np.uint16, 3, P.kColorBGR2HSV, ()),       # HSV, HLS, Lab, Luv: 8U and 32F only
    (np.uint16, 3, P.kColorLab2BGR, ()),
    (np.int16, 3, P.kColorBGR2Gray, ()),       # signed and double images are not colour images here
    (np.float64, 3, P.kColorBGR2RGB, ()),
    (np.uint16, 2, P.kColorBGR5652BGR, ()),    # packed and video layouts: 8U only
    (np.float32, 1, P.kColorYUV2BGR_NV12, ()),
    (np.uint8, 4, P.kColorBGR2Gray, ()),       # channel count fixed by the code
    (np.uint8, 3, P.kColorBGRA2BGR, ()),
    (np.uint8, 1, P.kColorBGR2HSV, ()),
    (np.uint8, 3, P.kColorBGR2Gray, (3,)),     # dstcn that does not fit
    (np.uint8, 3, P.kColorBGR2HSV, (4,)),
    (np.uint8, 3, P.kColorBGR2BGRA, (3,)),
    (np.uint8, 3, P.kColorGray2BGR, ()),
])
def test_unsuitable_images_and_channel_counts_are_refused(dtype, cn, code, more):
    with pytest.raises(P.ArgumentsError):
        convert(noise((6, 8, cn) if cn > 1 else (6, 8), dtype), code, *more)


def test_video_layouts_need_even_sizes():
    for shape, code in [((9, 8), P.kColorYUV2BGR_NV12), ((12, 7), P.kColorYUV2BGR_I420),
                        ((15, 8), P.kColorYUV2Gray420), ((4, 5, 2), P.kColorYUV2BGR_UYVY),
                        ((5, 4, 3), P.kColorBGR2YUV_I420), ((4, 5, 3), P.kColorBGR2YUV_YV12)]:
        with pytest.raises(P.ArgumentsError):
            convert(noise(shape, np.uint8), code)


def test_in_place_conversions():
    a = noise((12, 16, 3), np.uint8, seed=83)
    m = mat_from(a)
    P.cvt_color(m, m, P.kColorBGR2RGB)
    np.testing.assert_array_equal(array_of(m), a[..., ::-1])
    m = mat_from(a)
    P.cvt_color(m, m, P.kColorBGR2HSV)
    np.testing.assert_array_equal(array_of(m), convert(a, P.kColorBGR2HSV))
    raw = noise((12, 16), np.uint8, seed=89)
    for code in (P.kColorBayerBG2Gray, P.kColorYUV2Gray420):
        m = mat_from(raw)
        P.cvt_color(m, m, code)
        np.testing.assert_array_equal(array_of(m), convert(raw, code))
    # a destination overlapping the source in one block
    tall = noise((24, 16), np.uint8, seed=91)
    block = mat_from(tall)
    src, dst = block.row_range(0, 12), block.row_range(6, 18)
    P.cvt_color(src, dst, P.kColorBayerGR2Gray)
    np.testing.assert_array_equal(array_of(block)[6:18], convert(tall[:12], P.kColorBayerGR2Gray))


def test_results_do_not_depend_on_the_thread_count():
    a = noise((300, 257, 3), np.uint8, seed=97)
    raw = noise((300, 257), np.uint16, seed=97)
    before = P.get_thread_num()
    try:
        results = []
        for threads in (1, 4):
            P.set_thread_num(threads)
            results.append([convert(a, P.kColorBGR2HSV), convert(a, P.kColorBGR2Lab), convert(a, P.kColorBGR2Gray),
                            convert(raw, P.kColorBayerBG2BGR_VNG), convert(raw, P.kColorBayerBG2BGR_EA)])
        for x, y in zip(*results):
            np.testing.assert_array_equal(x, y)
    finally:
        P.set_thread_num(before)


CVT_PROTOS = ["ovix::cvt_color(ovix::Mat const &,ovix::Mat &,ovix::ColorConversionCodes,int,ovix::Scalar)",
              "ovix::cvt_color(ovix::Mat const &,ovix::Mat &,ovix::ColorConversionCodes,int)",
              "ovix::cvt_color(ovix::Mat const &,ovix::Mat &,ovix::ColorConversionCodes)"]
DEMOSAIC_PROTOS = ["ovix::demosaicing(ovix::Mat const &,ovix::Mat &,ovix::ColorConversionCodes,int)",
                   "ovix::demosaicing(ovix::Mat const &,ovix::Mat &,ovix::ColorConversionCodes)"]


def test_dispatch_texts_and_argument_kinds():
    src, dst = mat_from(noise((4, 6, 3), np.uint8)), P.Mat()
    for args in [(), (src, dst), (src, dst, P.kColorBGR2Gray, 0, None),
                 (src, dst, P.kColorBGR2Gray, 0, (0.1, 0.6, 0.3)), (src, dst, 2 ** 31), (src, dst, 6.0),
                 (src, None, 6), ((1, 2), dst, 6)]:
        with pytest.raises(TypeError) as err:
            P.cvt_color(*args)
        assert str(err.value) == overload_text("cvt_color", CVT_PROTOS)
    with pytest.raises(TypeError) as err:
        P.cvt_color(src, dst, 6, 0, P.OvScalar(), 1)
    assert str(err.value) == count_text("cvt_color", 5, 6, CVT_PROTOS)
    with pytest.raises(TypeError) as err:
        P.demosaicing(src, dst)
    assert str(err.value) == overload_text("demosaicing", DEMOSAIC_PROTOS)
    with pytest.raises(TypeError) as err:
        P.demosaicing(src, dst, 48, 0, 0)
    assert str(err.value) == count_text("demosaicing", 4, 5, DEMOSAIC_PROTOS)
    with pytest.raises(TypeError):
        P.cvt_color(src, dst, P.kColorBGR2Gray, dstcn=1)  # positional only
    assert P.cvt_color(src, dst, P.kColorBGR2Gray, True) is None  # True is the int 1
    assert dst.channels() == 1
    assert P.cvt_color.__doc__.startswith("\n Converts an image from one color space to another.")
    assert P.demosaicing.__doc__.startswith("\n main function for all demosaicing processes")
    assert P.kColorBayerBG2BGR == P.kColorBayerRG2RGB == 48 and P.kColorColorCvtMax == 143
