"""Image filters against scipy.ndimage, scikit-image and numpy computed in the test."""

import math

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, mat_from

ndimage = pytest.importorskip("scipy.ndimage")

# border mode -> scipy.ndimage mode
MODES = {
    P.kBorderConstant: "constant",
    P.kBorderReplicate: "nearest",
    P.kBorderReflect: "reflect",
    P.kBorderWrap: "wrap",
    P.kBorderReflect101: "mirror",
}


def noise(shape, dtype, seed=0):
    rng = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        return rng.integers(max(info.min, -1000), min(info.max, 1000) + 1, shape).astype(dtype)
    return (rng.random(shape) * 200 - 100).astype(dtype)


def correlate(a, kernel, mode, anchor=None):
    """Correlation of every channel of a with kernel (anchor: (x, y) in the kernel)."""
    kernel = np.asarray(kernel, dtype=np.float64)
    kh, kw = kernel.shape
    ax, ay = anchor if anchor is not None else (kw // 2, kh // 2)
    origin = (ay - kh // 2, ax - kw // 2)
    planes = a[..., None] if a.ndim == 2 else a
    out = np.stack([ndimage.correlate(planes[..., c].astype(np.float64), kernel, mode=MODES[mode], cval=0.0,
                                      origin=origin) for c in range(planes.shape[2])], axis=-1)
    return out[..., 0] if a.ndim == 2 else out


def saturated(v, dtype):
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        return np.clip(np.rint(v), info.min, info.max).astype(dtype)
    return v.astype(dtype)


def assert_filtered(got, want, dtype):
    if np.issubdtype(dtype, np.integer):
        # float sums may round a value within float error of .5 the other way
        assert np.max(np.abs(got.astype(np.int64) - saturated(want, dtype).astype(np.int64))) <= 1
    else:
        np.testing.assert_allclose(got, want, rtol=1e-4, atol=1e-3)


@pytest.mark.parametrize("dtype", [np.uint8, np.int16, np.float32, np.float64])
@pytest.mark.parametrize("mode", list(MODES))
@pytest.mark.parametrize("channels", [1, 3])
def test_filter2d_against_ndimage(dtype, mode, channels):
    a = noise((17, 23) + ((channels,) if channels > 1 else ()), dtype, seed=mode)
    kernel = np.array([[0.5, -1, 2, 0.25], [1, -0.75, 3, 0], [-2, 1.5, 0.125, -0.5]])
    k = mat_from(kernel)
    dst = P.Mat()
    P.filter2d(mat_from(a), dst, -1, k, P.OvPoint(1, 2), 2.5, mode)
    assert_filtered(array_of(dst), correlate(a, kernel, mode, (1, 2)) + 2.5, dtype)


@pytest.mark.parametrize("mode", [P.kBorderReplicate, P.kBorderReflect, P.kBorderReflect101, P.kBorderConstant])
def test_smoothing_against_ndimage(mode):
    a = noise((31, 26, 3), np.uint8, seed=3)
    dst = P.Mat()
    P.gaussian_blur(mat_from(a), dst, P.OvSize(5, 3), 1.3, 0.8, mode)
    gx = array_of(P.get_gaussian_kernel(5, 1.3)).ravel()
    gy = array_of(P.get_gaussian_kernel(3, 0.8)).ravel()
    x = np.arange(5) - 2.0
    np.testing.assert_allclose(gx, np.exp(-x * x / (2 * 1.3**2)) / np.exp(-x * x / (2 * 1.3**2)).sum(), rtol=1e-12)
    assert_filtered(array_of(dst), correlate(a, np.outer(gy, gx), mode), np.uint8)

    P.box_filter(mat_from(a), dst, P.OvSize(4, 3).width and 6, P.OvSize(4, 3), P.OvPoint(0, 2), False, mode)
    assert_filtered(array_of(dst), correlate(a, np.ones((3, 4)), mode, (0, 2)), np.float64)

    P.sqr_box_filter(mat_from(a), dst, 6, P.OvSize(3, 3))
    assert_filtered(array_of(dst), correlate(a.astype(np.float64) ** 2, np.ones((3, 3)) / 9, P.kBorderReflect101),
                    np.float64)


@pytest.mark.parametrize("dtype, ksize", [(np.uint8, 3), (np.uint8, 7), (np.uint8, 31), (np.uint16, 5), (np.float32, 3),
                                          (np.uint8, 5), (np.uint8, 9), (np.uint8, 15), (np.uint16, 3), (np.uint16, 9),
                                          (np.float32, 5), (np.float32, 7), (np.uint8, 21), (np.uint8, 63)])
def test_median_against_ndimage(dtype, ksize):
    a = noise((40, 35), dtype, seed=ksize)
    dst = P.Mat()
    P.median_blur(mat_from(a), dst, ksize)
    np.testing.assert_array_equal(array_of(dst), ndimage.median_filter(a, size=ksize, mode="nearest"))
    # Several channels, each on its own, in an image wider than one vector of any width.
    c = noise((9, 150, 3), dtype, seed=ksize + 1)
    P.median_blur(mat_from(c), dst, ksize)
    np.testing.assert_array_equal(array_of(dst), ndimage.median_filter(c, size=(ksize, ksize, 1), mode="nearest"))


def test_derivatives_against_ndimage():
    a = noise((20, 30), np.uint8, seed=5)
    dst = P.Mat()
    P.sobel(mat_from(a), dst, 3, 1, 0)  # OV_16S
    assert_filtered(array_of(dst), correlate(a, [[-1, 0, 1], [-2, 0, 2], [-1, 0, 1]], P.kBorderReflect101), np.int16)
    P.scharr(mat_from(a), dst, 5, 0, 1, 0.5, 1.0, P.kBorderReplicate)
    assert_filtered(array_of(dst), 0.5 * correlate(a, [[-3, -10, -3], [0, 0, 0], [3, 10, 3]], P.kBorderReplicate) + 1,
                    np.float32)
    P.laplacian(mat_from(a), dst, 5)
    assert_filtered(array_of(dst), correlate(a, [[0, 1, 0], [1, -4, 1], [0, 1, 0]], P.kBorderReflect101), np.float32)
    dx, dy = P.Mat(), P.Mat()
    P.spatial_gradient(mat_from(a), dx, dy)
    assert_filtered(array_of(dy), correlate(a, [[-1, -2, -1], [0, 0, 0], [1, 2, 1]], P.kBorderReflect101), np.int16)
    kx, ky = P.Mat(), P.Mat()
    P.get_derivatives_kernels(kx, ky, 1, 0, 3)
    np.testing.assert_array_equal(array_of(kx).ravel(), [-1, 0, 1])
    np.testing.assert_array_equal(array_of(ky).ravel(), [1, 2, 1])
    g = array_of(P.get_gabor_kernel(P.OvSize(5, 5), 2.0, 0.0, 4.0, 1.0))
    x = np.arange(-2, 3)
    np.testing.assert_allclose(g[2], np.exp(-x * x / 8.0) * np.cos(2 * np.pi * x[::-1] / 4 + np.pi / 2), atol=1e-12)


def test_thresholds():
    a = noise((30, 40), np.uint8, seed=8)
    dst = P.Mat()
    assert P.threshold(mat_from(a), dst, 100.7, 200, P.kThresholdBinaryInverse) == 100
    np.testing.assert_array_equal(array_of(dst), np.where(a > 100, 0, 200))
    skimage_filters = pytest.importorskip("skimage.filters")
    bimodal = np.concatenate([np.random.default_rng(1).normal(60, 10, 600), np.random.default_rng(2).normal(180, 15, 400)])
    img = np.clip(bimodal, 0, 255).astype(np.uint8).reshape(20, 50)
    t = P.threshold(mat_from(img), dst, 0, 255, P.kThresholdBinary + P.kThresholdOtsu)
    assert abs(t - skimage_filters.threshold_otsu(img)) <= 1
    np.testing.assert_array_equal(array_of(dst), np.where(img > t, 255, 0))
    P.adaptive_threshold(mat_from(a), dst, 255, P.kAdaptiveThresholdMeanC, P.kThresholdBinary, 5, 3)
    mean = np.rint(correlate(a, np.ones((5, 5)) / 25, P.kBorderReplicate))
    np.testing.assert_array_equal(array_of(dst), np.where(a > mean - 3, 255, 0))
    P.auto_threshold(mat_from(img), dst, 8.0)
    labels = array_of(dst)
    # Labels count the histogram minima below each grey value: they never fall as the value rises,
    # start at 0, and the two populations' cores get one label each.
    order = np.argsort(img, axis=None)
    assert np.all(np.diff(labels.ravel()[order].astype(int)) >= 0)
    assert labels.ravel()[order[0]] == 0
    assert len(np.unique(labels[img < 80])) == 1 and len(np.unique(labels[img > 160])) == 1
    assert labels[img < 80][0] < labels[img > 160][0]


def test_canny_marks_the_outline_of_a_square():
    img = np.zeros((40, 40), np.uint8)
    img[10:30, 10:30] = 200
    edges = P.Mat()
    P.canny(mat_from(img), edges, 50, 150)
    e = array_of(edges)
    ys, xs = np.nonzero(e)
    assert set(np.unique(e)) == {0, 255}
    assert ys.min() >= 8 and ys.max() <= 31 and xs.min() >= 8 and xs.max() <= 31
    assert not e[13:27, 13:27].any()


def test_stack_blur_and_bilateral():
    a = noise((25, 30), np.uint8, seed=9)
    dst = P.Mat()
    P.stack_blur(mat_from(a), dst, P.OvSize(5, 5))
    tri = np.outer([1, 2, 3, 2, 1], [1, 2, 3, 2, 1]) / 81.0
    assert_filtered(array_of(dst), correlate(a, tri, P.kBorderReplicate), np.uint8)
    P.bilateral_filter(mat_from(a), dst, 5, 1e9, 1e9)  # huge sigmas: the plain mean over the disc
    disc = np.array([[x * x + y * y <= 4 for x in range(-2, 3)] for y in range(-2, 3)], float)
    assert_filtered(array_of(dst), correlate(a, disc / disc.sum(), P.kBorderReflect101), np.uint8)


PROTOTYPES = {
    "gaussian_blur": [
        "ovix::gaussian_blur(ovix::Mat const &,ovix::Mat &,ovix::Size,double,double,ovix::BorderTypes)",
        "ovix::gaussian_blur(ovix::Mat const &,ovix::Mat &,ovix::Size,double,double)",
        "ovix::gaussian_blur(ovix::Mat const &,ovix::Mat &,ovix::Size,double)",
    ],
    "box_filter": [
        "ovix::box_filter(ovix::Mat const &,ovix::Mat &,int,ovix::Size,ovix::Point,bool,ovix::BorderTypes)",
        "ovix::box_filter(ovix::Mat const &,ovix::Mat &,int,ovix::Size,ovix::Point,bool)",
        "ovix::box_filter(ovix::Mat const &,ovix::Mat &,int,ovix::Size,ovix::Point)",
        "ovix::box_filter(ovix::Mat const &,ovix::Mat &,int,ovix::Size)",
    ],
}


def no_match(name):
    return (f"Wrong number or type of arguments for overloaded function '{name}'.\n"
            "  Possible C/C++ prototypes are:\n" + "".join(f"    {p}\n" for p in PROTOTYPES[name]))


def test_argument_handling():
    m = mat_from(noise((6, 6), np.uint8))
    with pytest.raises(TypeError) as e:
        P.gaussian_blur(m, m, P.OvSize(3, 3))
    assert str(e.value) == no_match("gaussian_blur")
    with pytest.raises(TypeError) as e:
        P.gaussian_blur(m, m, P.OvSize(3, 3), 1, 1, 4, 5)
    assert str(e.value) == ("gaussian_blur expected at most 6 arguments, got 7\nAdditional information:\n"
                            + no_match("gaussian_blur"))
    for bad_flag in (1, 0):
        with pytest.raises(TypeError) as e:
            P.box_filter(m, m, -1, P.OvSize(3, 3), P.OvPoint(-1, -1), bad_flag)
        assert str(e.value) == no_match("box_filter")
    P.box_filter(m, m, -1, P.OvSize(3, 3), P.OvPoint(-1, -1), True)
    for bad_size in [(3, 3), P.OvSize2f(3, 3)]:
        with pytest.raises(TypeError, match="in method 'stack_blur', argument 3 of type 'ovix::Size'"):
            P.stack_blur(m, m, bad_size)
    with pytest.raises(TypeError, match="invalid null reference in method 'stack_blur', argument 3 of type 'ovix::Size'"):
        P.stack_blur(m, m, None)
    with pytest.raises(TypeError, match=r"stack_blur expected 3 arguments, got 2"):
        P.stack_blur(m, m)
    with pytest.raises(TypeError, match="in method 'median_blur', argument 3 of type 'int'"):
        P.median_blur(m, m, 5.0)
    with pytest.raises(OverflowError, match="in method 'median_blur', argument 3 of type 'int'"):
        P.median_blur(m, m, 2**31)
    with pytest.raises(TypeError, match="invalid null reference in method 'median_blur', argument 1 of type 'ovix::Mat const &'"):
        P.median_blur(None, m, 3)
    with pytest.raises(TypeError, match="border_interpolate expected 3 arguments, got 2"):
        P.border_interpolate(1, 2)
    with pytest.raises(OverflowError, match="in method 'border_interpolate', argument 1 of type 'int'"):
        P.border_interpolate(2**31, 10, 0)
    assert P.border_interpolate(-5, 10, P.kBorderConstant) == -1
    # What the library refuses reaches Python as its error, and leaves dst alone.
    with pytest.raises(Exception, match="ksize must be odd"):
        P.median_blur(m, m, 2)
    with pytest.raises(Exception, match="kBorderWrap is not supported"):
        P.gaussian_blur(m, m, P.OvSize(3, 3), 1.0, 1.0, P.kBorderWrap)
    assert P.gaussian_blur(m, m, P.OvSize(3, 3), 2) is None  # ints pass as reals; in place


@pytest.mark.parametrize("name, summary", [
    ("threshold", "use a global fixed threshold to binarize an image."),
    ("adaptive_threshold", "use a local adaptive threshold to binarize an image."),
    ("auto_threshold", "auto_threshold segments a single-channel image using multiple thresholding."),
    ("gaussian_blur", "Blurs an image using a Gaussian filter."),
    ("stack_blur", "Blurs an image using the stack_blur."),
    ("bilateral_filter", "Applies the bilateral filter to an image."),
    ("box_filter", "Blurs an image using the box filter.(mean filter)"),
    ("sqr_box_filter", "Calculates the normalized sum of squares of the pixel values overlapping the filter."),
    ("median_blur", "Blurs an image using the median filter."),
    ("filter2d", "Convolves an image with the kernel."),
    ("separable_filter2d", "Applies a separable linear filter to an image."),
    ("get_gaussian_kernel", "Returns Gaussian filter coefficients."),
    ("get_derivatives_kernels", "Returns filter coefficients for computing spatial image derivatives."),
    ("get_gabor_kernel", "Returns Gabor filter coefficients."),
    ("border_interpolate", "Computes the source location of an extrapolated pixel."),
    ("sobel", "Calculates the first, second, third, or mixed image derivatives using an extended sobel operator."),
    ("spatial_gradient", "Calculates the first order image derivative in both x and y using a sobel operator"),
    ("scharr", "Calculates the first x- or y- image derivative using scharr operator."),
    ("laplacian", "Calculates the laplacian of an image."),
    ("canny", "Finds edges in an image using the canny algorithm"),
])
def test_docstrings_open_with_their_summary(name, summary):
    from conftest import _pyovix
    assert getattr(_pyovix, name).__doc__.startswith("\n " + summary)
