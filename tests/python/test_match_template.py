"""Template matching against a numpy brute force of the six methods and against
skimage.feature.match_template, and its Python binding."""

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, mat_from, overload_text

PROTOTYPES = [
    "ovix::match_template(ovix::Mat const &,ovix::Mat const &,ovix::Mat &,ovix::TemplateMatchModes,ovix::Mat const &)",
    "ovix::match_template(ovix::Mat const &,ovix::Mat const &,ovix::Mat &,ovix::TemplateMatchModes)",
]
METHODS = [P.kTMSqDiff, P.kTMSqDiffNormed, P.kTMCCorr, P.kTMCCorrNormed, P.kTMCCoeff, P.kTMCCoeffNormed]


def brute_force(image, templ, method, mask=None):
    """Every position by the definitions, in float64.  Where a normed divisor is 0 the score is 0,
    except for kTMSqDiffNormed: 0 when the template and the window are both blank, 1 otherwise."""
    img = image.astype(np.float64)
    t = templ.astype(np.float64)
    if img.ndim == 2:
        img, t = img[..., None], t[..., None]
    h, w, cn = t.shape
    if mask is None:
        m = np.ones_like(t)
    else:
        m = (mask != 0).astype(np.float64) if mask.dtype == np.uint8 else mask.astype(np.float64)
        m = np.repeat(m[..., None], cn, axis=2) if m.ndim == 2 else m
    sw = m.sum(axis=(0, 1))
    t_mean = (m * t).sum(axis=(0, 1)) / np.where(sw == 0, 1, sw)
    out = np.zeros((img.shape[0] - h + 1, img.shape[1] - w + 1))
    for y in range(out.shape[0]):
        for x in range(out.shape[1]):
            win = img[y:y + h, x:x + w]
            if method in (P.kTMSqDiff, P.kTMSqDiffNormed):
                v, d = (m * (t - win) ** 2).sum(), np.sqrt((m * t * t).sum() * (m * win * win).sum())
            elif method in (P.kTMCCorr, P.kTMCCorrNormed):
                v, d = (m * t * win).sum(), np.sqrt((m * t * t).sum() * (m * win * win).sum())
            else:
                w_mean = (m * win).sum(axis=(0, 1)) / np.where(sw == 0, 1, sw)
                v = (m * (t - t_mean) * (win - w_mean)).sum()
                d = np.sqrt((m * (t - t_mean) ** 2).sum() * (m * (win - w_mean) ** 2).sum())
            if method % 2 == 0:
                out[y, x] = v
            elif d > 0:
                out[y, x] = v / d
            else:
                out[y, x] = 1.0 if method == P.kTMSqDiffNormed and v > 0 else 0.0
    return out


def match(image, templ, method, mask=None):
    result = P.Mat()
    if mask is None:
        P.match_template(mat_from(image), mat_from(templ), result, method)
    else:
        P.match_template(mat_from(image), mat_from(templ), result, method, mat_from(mask))
    return array_of(result)


def picture(shape, dtype, seed):
    r = np.random.default_rng(seed)
    if dtype == np.uint8:
        return r.integers(0, 256, shape).astype(np.uint8)
    return (r.standard_normal(shape) * 40 + 100).astype(np.float32)


def mask_of(kind, tshape, seed):
    r = np.random.default_rng(seed)
    if kind == "binary":
        return (r.random(tshape[:2]) > 0.3).astype(np.uint8) * 200
    if kind == "weights":
        return r.random(tshape[:2]).astype(np.float32)
    return (r.random(tshape) > 0.3).astype(np.uint8)  # "per-channel"


# (image rows, cols, template rows, cols): small templates (matched directly; result rows shorter
# than a block of the vector loop, of whole blocks and a tail, a two-row template) and a large one
# (matched through the Fourier transform).
SIZES = [(21, 24, 3, 4), (40, 75, 5, 6), (14, 50, 2, 9), (130, 120, 100, 90)]


@pytest.mark.parametrize("size", SIZES)
@pytest.mark.parametrize("channels", [1, 3])
@pytest.mark.parametrize("dtype", [np.uint8, np.float32])
@pytest.mark.parametrize("mask_kind", [None, "binary", "weights", "per-channel"])
def test_methods_against_brute_force(size, channels, dtype, mask_kind):
    rows, cols, h, w = size
    image = picture((rows, cols) if channels == 1 else (rows, cols, channels), dtype, 1)
    templ = image[5:5 + h, 7:7 + w].copy()
    mask = None if mask_kind is None else mask_of(mask_kind, templ.shape, 2)
    for method in METHODS:
        got = match(image, templ, method, mask)
        expected = brute_force(image, templ, method, mask)
        assert got.dtype == np.float32 and got.shape == (rows - h + 1, cols - w + 1)
        scale = max(1.0, np.abs(expected).max())
        assert np.abs(got - expected).max() <= 2e-5 * scale, method


def test_normed_correlation_is_skimages():
    feature = pytest.importorskip("skimage.feature")
    image = picture((120, 130), np.float32, 3)
    for h, w in ((6, 9), (90, 100)):
        templ = image[20:20 + h, 10:10 + w].copy()
        got = match(image, templ, P.kTMCCoeffNormed)
        assert np.abs(got - feature.match_template(image, templ)).max() < 1e-4


@pytest.mark.parametrize("size", SIZES)
def test_best_match_is_where_the_template_was_cut(size):
    rows, cols, h, w = size
    image = picture((rows, cols, 3), np.uint8, 4)
    templ = image[9:9 + h, 11:11 + w].copy()
    for method in METHODS:
        r = match(image, templ, method)
        best = r.argmin() if method in (P.kTMSqDiff, P.kTMSqDiffNormed) else r.argmax()
        if method != P.kTMCCorr:  # a plain correlation prefers bright patches
            assert np.unravel_index(best, r.shape) == (9, 11), method


@pytest.mark.parametrize("size", SIZES)
def test_flat_and_blank_regions_give_defined_scores(size):
    """A window or template without variance divides by zero in the normed methods."""
    rows, cols, h, w = size
    image = picture((rows, cols), np.float32, 5)
    image[:, : cols // 2] = 7.0      # flat left half
    image[: rows // 3, :] = 0.0      # blank top
    flat = np.full((h, w), 3.0, np.float32)
    textured = picture((h, w), np.float32, 6)
    for templ in (flat, textured, np.zeros((h, w), np.float32)):
        for method in (P.kTMSqDiffNormed, P.kTMCCorrNormed, P.kTMCCoeffNormed):
            r = match(image, templ, method)
            assert np.isfinite(r).all()
            expected = brute_force(image, templ, method)
            assert np.abs(r - expected).max() < 1e-4, method
            if method != P.kTMSqDiffNormed:
                assert np.abs(r).max() <= 1.0


def test_refused_input():
    image = picture((20, 20), np.uint8, 7)
    cases = [
        (image, picture((21, 5), np.uint8, 0), None),                # taller than the image
        (image, picture((5, 5), np.float32, 0), None),               # another type
        (image.astype(np.int16), image[:5, :5].astype(np.int16), None),  # unsupported depth
        (image, image[:5, :5], np.ones((4, 5), np.uint8)),           # mask of another size
        (image, image[:5, :5], np.ones((5, 5), np.int16)),           # mask of another depth
        (image, image[:5, :5], np.ones((5, 5, 2), np.uint8)),        # mask of other channels
    ]
    for img, templ, mask in cases:
        with pytest.raises(P.ArgumentsError):
            match(img, templ, P.kTMSqDiff, mask)
    with pytest.raises(P.ArgumentsError):
        match(image, image[:5, :5], 7)


def test_result_may_be_the_image():
    image = picture((12, 12), np.float32, 8)
    m = mat_from(image)
    expected = match(image, image[:1, :1], P.kTMCCorr)
    P.match_template(m, mat_from(image[:1, :1]), m, P.kTMCCorr)
    assert np.array_equal(array_of(m), expected)


def test_binding_dispatch_errors():
    image = mat_from(picture((10, 10), np.uint8, 9))
    templ = mat_from(picture((3, 3), np.uint8, 9))
    bad_calls = [
        (image, templ, P.Mat(), 0, None),
        (image, templ, P.Mat(), 1.0),
        (image, templ, P.Mat()),
    ]
    for args in bad_calls:
        with pytest.raises(TypeError) as e:
            P.match_template(*args)
        assert str(e.value) == overload_text("match_template", PROTOTYPES)
    with pytest.raises(TypeError) as e:
        P.match_template(image, templ, P.Mat(), 0, P.Mat(), 0)
    assert str(e.value).startswith("match_template expected at most 5 arguments, got 6\nAdditional information:\n")
    # the four-argument form passes an empty mask
    result = P.Mat()
    assert P.match_template(image, templ, result, P.kTMSqDiff) is None
    assert array_of(result).shape == (8, 8)
