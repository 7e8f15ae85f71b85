"""EvaluateImageSharpness against numpy oracles (every method ranks a sharp image above its blurred
copies) and img_enhancement_LEP with its parameters; the argument rules of both."""

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, array_of, mat_from, raises_text

S = pyovix.EvaluateImageSharpness
P = pyovix.ImgEnhancementLEPParam


def scene(rows=80, cols=96, seed=5):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[:rows, :cols]
    blocks = np.where((x // 12 + y // 9) % 2, 150, 70)
    return (blocks + rng.integers(0, 32, (rows, cols)) * 3).astype(np.uint8)


def blur(img, sigma):
    out = pyovix.Mat()
    pyovix.gaussian_blur(mat_from(img), out, pyovix.OvSize(0, 0), sigma, sigma)
    return array_of(out)


def rect(x, y, w, h):
    return pyovix.Rect2i(pyovix.Point2i(x, y), w, h)


# numpy oracles of the scores (see the library's header for the definitions).
def step_differ(a, dx, dy):
    a = a.astype(float)
    parts = []
    if dx:
        parts.append((a[:, dx:] - a[:, :-dx]).ravel())
    if dy:
        parts.append((a[dy:, :] - a[:-dy, :]).ravel())
    d = np.concatenate(parts)
    return np.mean(d * d)


def vollath(a):
    a = a.astype(float)
    x = (a[:, :-2] * (a[:, 1:-1] - a[:, 2:])).ravel()
    y = (a[:-2, :] * (a[1:-1, :] - a[2:, :])).ravel()
    return np.concatenate([x, y]).mean()


def band_power(a, low, high):
    a = a.astype(float)
    f = np.fft.fft2(a - a.mean())
    fy = np.fft.fftfreq(a.shape[0])[:, None]
    fx = np.fft.fftfreq(a.shape[1])[None, :]
    r = np.hypot(fx, fy)
    band = (r >= low) & (r <= high) & (r > 0)
    return np.sum(np.abs(f[band]) ** 2) / a.size ** 2


def score(tool, img, roi):
    assert tool.execute(mat_from(img), roi) is True
    result = tool.get_result()
    assert isinstance(result, float)
    return result


def test_scores_match_numpy_and_rank_sharp_above_blurred():
    sharp = scene()
    roi = rect(5, 3, 67, 71)  # a prime width: no FFT size favoured
    cut = (slice(3, 74), slice(5, 72))
    methods = [
        (lambda t: t.set_differ_step(1, 1), lambda a: step_differ(a, 1, 1), 1e-9),
        (lambda t: t.set_differ_step(3, 0), lambda a: step_differ(a, 3, 0), 1e-9),
        (lambda t: t.set_sharpness_method(pyovix.EvaluateImageSharpness_kSelfCorrelation), vollath, 1e-9),
        (lambda t: t.set_sharpness_method(pyovix.EvaluateImageSharpness_kBandPassFilter),
         lambda a: band_power(a, 0.1, 0.5), 1e-4),
        (lambda t: t.set_sharpness_method(pyovix.EvaluateImageSharpness_kBandPassFilter)
         and t.set_bandpass_filter_range(0.02, 0.2), lambda a: band_power(a, 0.02, 0.2), 1e-4),
        (lambda t: t.set_sharpness_method(pyovix.EvaluateImageSharpness_kGradientEnergy), None, None),
    ]
    images = [sharp, blur(sharp, 0.8), blur(sharp, 1.6), blur(sharp, 3.2)]
    # The whole image too: an even width takes the band score's real-input transform.
    for roi, cut in ((roi, cut), (rect(0, 0, 96, 80), (slice(None), slice(None)))):
        for configure, oracle, rtol in methods:
            tool = S()
            assert configure(tool) is True
            scores = [score(tool, img, roi) for img in images]
            assert scores == sorted(scores, reverse=True) and scores[-1] > 0
            if oracle:
                np.testing.assert_allclose(scores, [oracle(img[cut]) for img in images], rtol=rtol)


def test_gradient_energy_follows_the_smoothing():
    sharp = scene()
    tool = S()
    tool.set_sharpness_method(pyovix.EvaluateImageSharpness_kGradientEnergy)
    energies = []
    for sigma in (0.6, 1.0, 2.0, 4.0):
        assert tool.set_gradient_smooth_sigma(sigma, sigma) is True
        energies.append(score(tool, sharp, rect(0, 0, 96, 80)))
    assert energies == sorted(energies, reverse=True)
    # Smoothing with sigma s equals blurring first with sigma s' and smoothing the rest.
    assert tool.set_gradient_smooth_sigma(1.0, 1.0) is True
    np.testing.assert_allclose(score(tool, blur(sharp, 1.0), rect(10, 10, 60, 50)),
                               score(tool, blur(blur(sharp, 0.7), 0.714), rect(10, 10, 60, 50)), rtol=0.05)


def test_sharpness_parameters_and_outputs():
    tool = S()
    assert tool.get_sharpness_method() == pyovix.EvaluateImageSharpness_kStepDiffer
    assert tool.set_sharpness_method(7) is False  # passed on; the library refuses it
    assert tool.set_sharpness_method(pyovix.EvaluateImageSharpness_kBandPassFilter) is True
    assert tool.get_sharpness_method() == 3
    step = pyovix.OvVec2i()
    assert tool.set_differ_step(2, 5) is True and tool.set_differ_step(0, 0) is False
    assert tool.get_differ_step(step(0), step(1)) is None
    assert (step[0], step[1]) == (2, 5)
    sig = pyovix.OvVec2d()
    assert tool.set_gradient_smooth_sigma(1, 2) is True  # ints pass as doubles
    tool.get_gradient_smooth_sigma(sig(0), sig(1))
    assert (sig[0], sig[1]) == (1.0, 2.0)
    band = pyovix.OvVec2d()
    assert tool.set_bandpass_filter_range(0.3, 0.2) is False
    tool.get_bandpass_filter_range(band(0), band(1))
    assert (band[0], band[1]) == (0.1, 0.5)
    # A failed run answers False and clears the score.
    img = scene(20, 20)
    assert tool.execute(mat_from(img), rect(0, 0, 20, 20)) is True and tool.get_result() > 0
    assert tool.execute(mat_from(np.zeros((4, 4, 3), np.uint8)), rect(0, 0, 4, 4)) is False
    assert tool.execute(mat_from(img), rect(10, 10, 20, 20)) is False
    assert tool.get_result() == 0.0


def test_sharpness_argument_errors():
    tool = S()
    m = mat_from(scene(8, 8))
    raises_text(TypeError, "in method 'EvaluateImageSharpness_get_differ_step', argument 2 of type 'int &'",
                tool.get_differ_step, 1, 2)
    i2 = pyovix.OvVec2i()
    raises_text(TypeError, "in method 'EvaluateImageSharpness_get_gradient_smooth_sigma', argument 2 of type "
                "'double &'", tool.get_gradient_smooth_sigma, i2(0), i2(1))
    raises_text(TypeError, "invalid null reference in method 'EvaluateImageSharpness_get_differ_step', "
                "argument 2 of type 'int &'", tool.get_differ_step, None, i2(1))
    raises_text(TypeError, "invalid null reference in method 'EvaluateImageSharpness_execute', argument 2 of "
                "type 'ovix::Mat const &'", tool.execute, None, 5)
    raises_text(TypeError, "in method 'EvaluateImageSharpness_execute', argument 3 of type "
                "'meridex::geometry::Rect2i const &'", tool.execute, m, pyovix.OvRect(0, 0, 2, 2))
    raises_text(OverflowError, "in method 'EvaluateImageSharpness_set_differ_step', argument 3 of type 'int'",
                tool.set_differ_step, 1, 2 ** 31)
    raises_text(TypeError, "in method 'EvaluateImageSharpness_set_sharpness_method', argument 2 of type "
                "'ovix::EvaluateImageSharpness::SharpnessMethod'", tool.set_sharpness_method, 1.0)
    raises_text(TypeError, "in method 'EvaluateImageSharpness_get_result', argument 1 of type "
                "'ovix::EvaluateImageSharpness const *'", _pyovix.EvaluateImageSharpness_get_result, P())
    raises_text(TypeError, "EvaluateImageSharpness_execute expected 3 arguments, got 2",
                _pyovix.EvaluateImageSharpness_execute, tool, m)
    assert _pyovix.delete_EvaluateImageSharpness(None) is None
    assert _pyovix.EvaluateImageSharpness_execute.__doc__.startswith("compute image sharpness in roi region")
    assert "only used with 'kStepDiffer'" in _pyovix.EvaluateImageSharpness_set_differ_step.__doc__


# --- enhancement ------------------------------------------------------------------------

@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
@pytest.mark.parametrize("channels", [1, 3])
def test_enhancement_keeps_the_type_in_place(dtype, channels):
    base = scene(40, 48).astype(np.float64)
    if channels == 3:
        base = np.stack([base, base * 0.8, 255 - base], axis=2)
    src = {np.uint8: base, np.uint16: base * 100, np.float32: base / 255 - 0.5}[dtype].astype(dtype)
    dst = pyovix.Mat()
    assert pyovix.img_enhancement_LEP(mat_from(src), dst, P()) is True
    out = array_of(dst)
    assert out.dtype == src.dtype and out.shape == src.shape
    if dtype == np.float32:  # the source's own range
        assert (out.min(), out.max()) == (src.min(), src.max())
    else:
        assert (out.min(), out.max()) == (0, np.iinfo(dtype).max)
    # Order is kept in the large: the plateaus of the scene stay apart.
    bright = src[..., 0] > src[..., 0].mean() if channels == 3 else src > src.mean()
    o = out[..., 0] if channels == 3 else out
    assert o[bright].astype(float).mean() > o[~bright].astype(float).mean()


def test_enhancement_refusals():
    dst = pyovix.Mat()
    for src in (np.zeros((4, 4), np.int16), np.zeros((4, 4, 2), np.uint8), np.zeros((4, 4), np.float64)):
        assert pyovix.img_enhancement_LEP(mat_from(src), dst, P()) is False
    assert dst.empty()
    nan = np.zeros((4, 4), np.float32)
    nan[1, 1] = np.nan
    assert pyovix.img_enhancement_LEP(mat_from(nan), dst, P()) is False


def test_enhancement_parameters():
    p = P()
    assert p.set_clip_type(pyovix.ImgEnhancementLEPParam_kClipByFullScaleRate) is True
    assert p.get_clip_type() == 1
    assert p.set_clip_type(5) is False and p.get_clip_type() == 1
    assert p.set_detail_enhance_scale(2) is True and p.get_detail_enhance_scale() == 2.0
    assert p.set_base_keep_rate(0.1) is True
    assert p.get_base_keep_rate() == 0.10000000149011612
    assert p.set_detail_feat_size(3) is True and p.get_detail_feat_size() == 3
    assert p.set_rough_feat_size(0) is False
    assert p.set_cdf_keep_rate(0.01, 0.9) is True
    v = pyovix.OvVec2f()
    assert p.get_cdf_keep_rate(v(0), v(1)) is None
    assert (v[0], v[1]) == (np.float32(0.01), np.float32(0.9))
    assert p.set_fs_keep_rate(0.2, 0.1) is False
    p.get_fs_keep_rate(v(0), v(1))
    assert (v[0], v[1]) == (0.0, 1.0)
    raises_text(OverflowError, "in method 'ImgEnhancementLEPParam_set_detail_enhance_scale', argument 2 of "
                "type 'float'", p.set_detail_enhance_scale, 1e39)
    d = pyovix.OvVec2d()
    raises_text(TypeError, "in method 'ImgEnhancementLEPParam_get_fs_keep_rate', argument 2 of type 'float &'",
                p.get_fs_keep_rate, d(0), d(1))
    raises_text(TypeError, "in method 'ImgEnhancementLEPParam_set_clip_type', argument 2 of type "
                "'ovix::ImgEnhancementLEPParam::ClipType'", p.set_clip_type, "1")
    raises_text(TypeError, "in method 'ImgEnhancementLEPParam_get_clip_type', argument 1 of type "
                "'ovix::ImgEnhancementLEPParam const *'", _pyovix.ImgEnhancementLEPParam_get_clip_type, S())
    m = mat_from(scene(8, 8))
    raises_text(TypeError, "invalid null reference in method 'img_enhancement_LEP', argument 2 of type "
                "'ovix::Mat &'", pyovix.img_enhancement_LEP, m, None, 5)
    raises_text(TypeError, "in method 'img_enhancement_LEP', argument 1 of type 'ovix::Mat const &'",
                pyovix.img_enhancement_LEP, p, m, p)
    raises_text(TypeError, "in method 'img_enhancement_LEP', argument 3 of type "
                "'ovix::ImgEnhancementLEPParam const &'", pyovix.img_enhancement_LEP, m, m, m)
    assert _pyovix.delete_ImgEnhancementLEPParam(None) is None
    assert pyovix.img_enhancement_LEP.__doc__.startswith(" X-ray image or low contrast image enhancement")
    assert _pyovix.ImgEnhancementLEPParam_set_base_keep_rate.__doc__ is None
