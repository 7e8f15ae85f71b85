"""Barcode and 2-D code reading from Python: the decode parameters (shared with the reader), the
barcode result, both barcode readers on symbols written by zint, the 2-D code values, the QR, Micro
QR and DataMatrix decoders on symbols written by python3-qrcode, zint and dmtxwrite (turned, their
rings started at each corner), their argument rules and their archives."""

import gc
import math
import os
import shutil
import subprocess
import tempfile

import numpy as np
import pytest

import pyovix
from conftest import (_pyovix, array_of, count_text, f32, mat_from, overload_text, raises_text, render_plane,
                      rotation)

G = "meridex::geometry::"


def run_tool(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw)


def png_gray(path):
    return pyovix.imread(str(path), pyovix.kImreadGrayscale)


def symbol_scene(symbol_path, scale=3, pad=40):
    """The symbol scaled by `scale`, dark 40 on light 215, on a light canvas with `pad` pixels
    around it, and its corners."""
    a = array_of(png_gray(symbol_path))
    a = np.kron(a, np.ones((scale, scale), dtype=np.uint8))
    a = np.where(a < 128, 40, 215).astype(np.uint8)
    a = np.pad(a, pad, constant_values=215)
    ys, xs = np.nonzero(a < 128)
    corners = [(xs.min() - 0.5, ys.min() - 0.5), (xs.max() + 0.5, ys.min() - 0.5),
               (xs.max() + 0.5, ys.max() + 0.5), (xs.min() - 0.5, ys.max() + 0.5)]
    return a, corners


def ring_of(corners):
    ring = pyovix.Ring2f()
    for x, y in corners:
        ring.push_back(pyovix.Point2f(x, y))
    return ring


needs_zint = pytest.mark.skipif(shutil.which("zint") is None, reason="zint is not installed")
needs_dmtx = pytest.mark.skipif(shutil.which("dmtxwrite") is None, reason="dmtxwrite is not installed")


@pytest.fixture
def code128(tmp_path):
    out = tmp_path / "c128.png"
    run_tool(["zint", "-b", "CODE128", "--notext", "--scale=0.5", "--height=30", "--quietzones", "-o", str(out),
              "-d", "Ovix-128"])
    return out


@pytest.fixture
def qr_symbol(tmp_path):
    qrcode = pytest.importorskip("qrcode")
    q = qrcode.QRCode(box_size=1, border=4)
    q.add_data("https://example.org/ovix?q=2D")
    q.make(fit=True)
    out = tmp_path / "qr.png"
    q.make_image().convert("L").save(str(out))
    return out


@pytest.fixture
def dm_symbol(tmp_path):
    if shutil.which("dmtxwrite") is None:
        pytest.skip("dmtxwrite is not installed")
    out = tmp_path / "dm.png"
    run_tool(["dmtxwrite", "-d", "1", "-m", "4", "-o", str(out)], input=b"OVIX DataMatrix")
    return out


# --- barcode decode parameters ----------------------------------------------------------------

PARAM_CLASSES = [
    (pyovix.BarDecodeParamCode128, pyovix.kBarTypeCode128),
    (pyovix.BarDecodeParamCode39, pyovix.kBarTypeCode39),
    (pyovix.BarDecodeParamCode93, pyovix.kBarTypeCode93),
    (pyovix.BarDecodeParamEAN13, pyovix.kBarTypeEAN13),
    (pyovix.BarDecodeParamEAN8, pyovix.kBarTypeEAN8),
    (pyovix.BarDecodeParamUPCA, pyovix.kBarTypeUPCA),
    (pyovix.BarDecodeParamUPCE, pyovix.kBarTypeUPCE),
]


@pytest.mark.parametrize("cls, bar_type", PARAM_CLASSES)
def test_parameter_objects_are_shared_pointers(cls, bar_type):
    p = cls()
    assert "std::shared_ptr< ovix::%s > *" % cls.__name__ in repr(p.this)
    assert p.type == bar_type
    # The base's accessors take every subclass.
    _pyovix.BarDecodeParam_enable_quiet_zone_set(p, True)
    assert _pyovix.BarDecodeParam_enable_quiet_zone_get(p) is True


def test_base_accessor_changes_the_same_object():
    p = pyovix.BarDecodeParamCode39()
    p.check_sum_character = pyovix.kBarCheckSumTypeVerify
    p.full_ascii = True
    _pyovix.BarDecodeParam_type_set(p, 9)
    assert (p.type, p.check_sum_character, p.full_ascii) == (9, pyovix.kBarCheckSumTypeVerify, True)
    p.type = -1
    assert p.type == -1


def test_parameter_value_conversions():
    p = pyovix.BarDecodeParam()
    raises_text(OverflowError, "in method 'BarDecodeParam_type_set', argument 2 of type 'ovix::BarType'",
                _pyovix.BarDecodeParam_type_set, p, 2 ** 31)
    raises_text(TypeError, "in method 'BarDecodeParam_type_set', argument 2 of type 'ovix::BarType'",
                _pyovix.BarDecodeParam_type_set, p, 1.0)
    with pytest.raises(TypeError):
        p.enable_quiet_zone = 1
    c = pyovix.BarDecodeParamCode39()
    with pytest.raises(TypeError):
        c.full_ascii = 1
    c.full_ascii = False
    assert c.full_ascii is False
    raises_text(TypeError, "in method 'BarDecodeParamCode39_full_ascii_get', argument 1 of type "
                "'ovix::BarDecodeParamCode39 *'", _pyovix.BarDecodeParamCode39_full_ascii_get, p)
    raises_text(TypeError, "in method 'delete_BarDecodeParamUPCA', argument 1 of type 'ovix::BarDecodeParamUPCA *'",
                _pyovix.delete_BarDecodeParamUPCA, c)


def test_parameter_shares_and_release():
    reader = pyovix.BarcodeReader()
    mine = pyovix.BarDecodeParamCode39()
    assert reader.set_decode_param(mine) is True
    theirs = reader.get_decode_param(pyovix.kBarTypeCode39)
    assert type(theirs) is pyovix.BarDecodeParam
    with pytest.raises(TypeError):
        _pyovix.BarDecodeParamCode39_check_sum_character_get(theirs)
    theirs.enable_quiet_zone = True
    assert mine.enable_quiet_zone is True
    del mine
    gc.collect()
    assert theirs.enable_quiet_zone is True
    # An explicit delete releases the proxy's share once: the proxy's own release later does not.
    assert _pyovix.delete_BarDecodeParam(theirs) is None
    with pytest.raises(TypeError):
        theirs.type
    _pyovix.BarDecodeParam_type_set(theirs, 3)  # a setter on a deleted proxy stores nothing
    del theirs
    gc.collect()
    again = reader.get_decode_param(pyovix.kBarTypeCode39)
    assert again.enable_quiet_zone is True
    assert _pyovix.delete_BarDecodeParam(None) is None
    assert reader.set_decode_param(None) is False
    assert reader.get_decode_param(0) is None


# --- barcode result -------------------------------------------------------------------------------

def test_barcode_result_fields():
    r = pyovix.BarcodeResult()
    with pytest.raises(OverflowError):
        r.score = 1e39
    r.score = math.inf
    assert r.score == math.inf
    r.score = 3
    assert r.score == 3.0 and type(r.score) is float
    r.code_string = "\u00e9"
    assert r.code_string == "\u00e9"
    raises_text(TypeError, "invalid null reference in method 'BarcodeResult_code_string_set', argument 2 of type "
                "'std::string const &'", _pyovix.BarcodeResult_code_string_set, r, None)
    raises_text(TypeError, "in method 'BarcodeResult_error_msg_set', argument 2 of type 'std::string const &'",
                _pyovix.BarcodeResult_error_msg_set, r, b"abc")
    view = r.region
    r.region = pyovix.RotateRect2f(pyovix.Point2f(5, 6), pyovix.Size2f(7, 8), pyovix.Radian(0.5))
    assert (view.center.x, view.size.h) == (5.0, 8.0)
    view.center = pyovix.Point2f(1, 2)
    assert r.region.center.y == 2.0
    assert _pyovix.delete_BarcodeResult(None) is None


# --- barcode readers ----------------------------------------------------------------------------

def test_reader_settings_and_argument_rules():
    reader = pyovix.BarcodeReader()
    raises_text(TypeError, "in method 'BarcodeReader_set_barcode_types', argument 2 of type "
                "'std::vector< ovix::BarType,std::allocator< ovix::BarType > > const &'",
                reader.set_barcode_types, [1, 2])
    types = pyovix.OvBarTypeVec()
    types.append(pyovix.kBarTypeCode128)
    types.append(pyovix.kBarTypeCode39)
    reader.set_barcode_types(types)
    back = reader.get_barcode_types()
    assert list(back) == [1, 2] and back is not types
    back.append(5)
    assert list(reader.get_barcode_types()) == [1, 2]
    reader.set_decode_model_type(7)
    assert reader.get_decode_model_type() == 7
    raises_text(TypeError, "in method 'BarcodeReader_set_decode_model_type', argument 2 of type "
                "'ovix::BarDecodeModelType'", reader.set_decode_model_type, 1.0)
    raises_text(OverflowError, "in method 'BarcodeReader_set_num_scanlines', argument 2 of type 'int'",
                reader.set_num_scanlines, 2 ** 31)
    assert reader.set_num_scanlines(0) is False
    assert reader.set_num_scanlines(8) is True and reader.get_num_scanlines() == 8
    raises_text(TypeError, "in method 'BarcodeReader_get_decode_param', argument 2 of type 'ovix::BarType'",
                reader.get_decode_param, "2")
    image = pyovix.Mat()
    results = pyovix.OvBarcodeResultVec()
    raises_text(TypeError, "BarcodeReader_detect_and_decode expected 4 arguments, got 3",
                _pyovix.BarcodeReader_detect_and_decode, reader, image, results)
    raises_text(TypeError, "in method 'BarcodeReader_detect_and_decode', argument 4 of type 'bool'",
                reader.detect_and_decode, image, results, 1)
    raises_text(TypeError, "invalid null reference in method 'BarcodeReader_decode', argument 4 of type "
                "'ovix::BarcodeResult &'", reader.decode, image, pyovix.RotateRect2f(), None)
    raises_text(TypeError, "invalid null reference in method 'BarcodeReader_decode', argument 2 of type "
                "'ovix::Mat const &'", reader.decode, None, pyovix.RotateRect2f(), pyovix.BarcodeResult())
    raises_text(TypeError, "in method 'BarcodeReader_detect', argument 3 of type "
                "'std::vector< " + G + "RotateRect2f,std::allocator< " + G + "RotateRect2f > > &'",
                reader.detect, image, [])
    # An empty image: the reader's own false.
    assert reader.detect(image, pyovix.RotateRect2fVec()) is False
    assert _pyovix.delete_BarcodeReader(None) is None


@needs_zint
def test_reader_reads_a_zint_symbol(code128):
    a, corners = symbol_scene(code128)
    image = mat_from(a)
    reader = pyovix.BarcodeReader()
    results = pyovix.OvBarcodeResultVec()
    assert reader.detect_and_decode(image, results, False) is True
    assert len(results) == 1
    r = results[0]
    assert (r.code_string, r.barcode_type) == ("Ovix-128", pyovix.kBarTypeCode128)
    got = [(p.x, p.y) for p in r.region.to_ring()]
    for x, y in corners:
        assert min(math.hypot(x - gx, y - gy) for gx, gy in got) <= 2.0
    regions = pyovix.RotateRect2fVec()
    assert reader.detect(image, regions) is True and len(regions) == 1
    result = pyovix.BarcodeResult()
    assert reader.decode(image, regions[0], result) is True
    assert result.code_string == "Ovix-128"

    single = pyovix.OvvBarcodeReader()
    assert single.get_barcode_type() == pyovix.kBarTypeCode128 == 1
    assert single.set_barcode_type(pyovix.kBarTypeNone) is False
    assert single.set_barcode_type(pyovix.kBarTypeCode39) is True
    assert single.get_barcode_type() == 2
    assert single.decode(image, regions[0], result) is False
    assert result.barcode_type == pyovix.kBarTypeNone
    raises_text(TypeError, "in method 'OvvBarcodeReader_set_enable_quiet_zone', argument 2 of type 'bool'",
                single.set_enable_quiet_zone, 1)
    single.set_enable_quiet_zone(True)
    assert single.get_enable_quiet_zone() is True
    raises_text(TypeError, "OvvBarcodeReader_decode expected 4 arguments, got 3",
                _pyovix.OvvBarcodeReader_decode, single, image, regions[0])
    raises_text(TypeError, "in method 'OvvBarcodeReader_decode', argument 3 of type '" + G + "RotateRect2f const &'",
                single.decode, image, regions, result)
    raises_text(TypeError, "in method 'OvvBarcodeReader_get_barcode_type', argument 1 of type "
                "'ovix::OvvBarcodeReader const *'", _pyovix.OvvBarcodeReader_get_barcode_type, reader)


_BARS = {}


def zint_bars(kind, data):
    """The modules (True dark) of a linear symbol written by zint, from its first bar to its last."""
    if (kind, data) not in _BARS:
        with tempfile.TemporaryDirectory() as tmp:
            out = "%s/bars.png" % tmp
            run_tool(["zint", "-b", kind, "--notext", "--scale=0.5", "--height=10", "-o", out, "-d", data])
            a = array_of(png_gray(out))
        row = a[a.shape[0] // 2] < 128
        dark = np.nonzero(row)[0]
        _BARS[kind, data] = row[dark[0]:dark[-1] + 1]
    return _BARS[kind, data]


def labelled_symbol(bars, module_px, degrees, tilt, blur, noise, seed, invert=False):
    """Bars (module units, 60 pixels tall) on a light label with a dark frame, twelve modules of
    quiet zone on either side, on a blocky grey background; seen turned by degrees and leaning by
    tilt degrees about a random axis, blurred by a Gaussian of blur pixels, with noise; inverted
    (light bars on a dark label) if asked.  The image and the bars' corners (first bar's top-left,
    last bar's top-right, ...)."""
    rng = np.random.default_rng(seed)
    w, rows = len(bars), max(12.0, 60.0 / module_px)
    x0, x1, y0, y1, frame = -16, w + 16, -7, rows + 7, 3
    side = int(math.hypot(x1 - x0, y1 - y0) * module_px + 30)
    f = 3000.0
    k = np.array([[f, 0, side / 2 - 0.5], [0, f, side / 2 - 0.5], [0, 0, 1]])
    axis = rng.uniform(0, 2 * math.pi)
    r = rotation([0, 0, math.radians(degrees)]) @ rotation([math.radians(tilt) * math.cos(axis),
                                                            math.radians(tilt) * math.sin(axis), 0])
    unit = module_px / f
    h = k @ np.column_stack([r[:, 0] * unit, r[:, 1] * unit, np.array([0, 0, 1.0]) - r @ [w * unit / 2, rows * unit / 2, 0]])
    blocks = rng.uniform(60, 190, (64, 64))

    def shade(x, y):
        j = np.floor(x).astype(int)
        on_bars = (j >= 0) & (j < w) & (y >= 0) & (y < rows)
        dark = np.zeros(x.shape, bool)
        dark[on_bars] = bars[j[on_bars]]
        label = (x >= x0) & (x < x1) & (y >= y0) & (y < y1)
        inner = (x >= x0 + frame) & (x < x1 - frame) & (y >= y0 + frame) & (y < y1 - frame)
        ground = blocks[np.floor(y / 3).astype(int) % 64, np.floor(x / 3).astype(int) % 64]
        return np.where(label, np.where(dark | ~inner, 35.0, 225.0), ground)
    a = array_of(render_plane(h, shade, noise=0, size=(side, side), sub=3, seed=seed)).astype(float)
    if blur:
        taps = np.exp(-np.arange(-4, 5) ** 2 / (2 * blur ** 2))
        taps /= taps.sum()
        for ax in (0, 1):
            a = np.apply_along_axis(lambda line: np.convolve(line, taps, "same"), ax, a)
    if invert:
        a = 255 - a
    a = np.clip(np.rint(a + rng.normal(0, noise, a.shape)), 0, 255).astype(np.uint8)
    c = h @ np.array([[0, 0, 1], [w, 0, 1], [w, rows, 1], [0, rows, 1]], float).T
    return a, (c[:2] / c[2]).T


@needs_zint
@pytest.mark.parametrize("invert", [False, True])
@pytest.mark.parametrize("kind, data, module_px, degrees, tilt, blur, noise, seed", [
    ("CODE128", "OV-12", 3.1, 180, 6.0, 1.2, 2, 0),
    ("CODE128", "OV-12", 2.5, 302, 4.7, 0.7, 2, 1),
    ("CODE128", "OV-12", 4.2, 269, 0.4, 0.0, 2, 2),
    ("CODE128", "OV-12", 3.3, 17, 0.8, 0.0, 5, 3),
    ("CODE39", "OVX39", 3.2, 141, 5.0, 0.7, 2, 4),
    ("CODE39", "OVX39", 2.8, 57, 3.6, 1.2, 5, 5),
    ("CODE39", "OVX39", 2.6, 16, 4.5, 1.2, 5, 6),
    ("EANX", "590123412345", 3.3, 337, 4.9, 0.7, 2, 7),
    ("EANX", "590123412345", 2.6, 288, 2.5, 0.0, 2, 8),
    ("UPCA", "03600029145", 3.8, 172, 0.5, 0.0, 2, 9),
    ("UPCA", "03600029145", 3.0, 199, 9.5, 0.0, 5, 10),
    ("UPCA", "03600029145", 2.4, 25, 3.0, 0.7, 2, 11),
    ("UPCA", "02394243101", 3.3, 104, 1.0, 1.7, 11, 348958),
    ("EANX", "978020137962", 2.9, 91, 8.9, 1.7, 8, 56492),
    ("EANX", "590123412345", 3.2, 194, 2.0, 1.3, 2, 375458),
])
def test_reader_finds_each_symbol_once_and_its_area(kind, data, module_px, degrees, tilt, blur, noise, seed, invert):
    """In every model; Advance also reads the areas found along the label's edges across, whose
    thin lines catch the bars' ends."""
    image, truth = labelled_symbol(zint_bars(kind, data), module_px, degrees, tilt, blur, noise, seed, invert)
    for model in MODELS:
        results = pyovix.OvBarcodeResultVec()
        assert reader_of(model).detect_and_decode(mat_from(image), results, False) is True
        assert [r.code_string[:len(data)] for r in results] == [data], model
        corners = [(p.x, p.y) for p in results[0].region.to_ring()]
        for x, y in truth:
            assert min(math.hypot(x - cx, y - cy) for cx, cy in corners) <= 2.0, model


PHOTOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "code_photos")
MODELS = [pyovix.kBarDecodeModelTypeFast, pyovix.kBarDecodeModelTypeStandard, pyovix.kBarDecodeModelTypeAdvance]


@needs_zint
@pytest.mark.parametrize("kind, data, module_px, degrees, tilt, blur, noise, seed, read_in", [
    ("UPCE", "0496580", 3.0, 140, 5.0, 1.8, 9, 521525, MODELS[1:]),
    ("UPCE", "0123456", 2.9, 298, 0.1, 1.9, 10, 727831, MODELS[1:]),
    ("EANX", "978020137962", 2.6, 227, 7.8, 1.7, 5, 84632, MODELS[1:]),
    ("UPCA", "03600029145", 2.3, 291, 2.0, 1.5, 11, 620571, MODELS[1:]),
    ("EANX", "978020137962", 3.0, 109, 2.1, 2.0, 4, 605683, MODELS),
    ("EANX", "978020137962", 2.5, 201, 1.5, 1.6, 8, 289277, MODELS),
])
def test_reader_reads_blurred_ean_and_upc_scenes(kind, data, module_px, degrees, tilt, blur, noise, seed, read_in):
    """EAN and UPC symbols of narrow modules blurred by more than half a module, leaning, noisy, on
    a blocky ground: no two lines of one binarisation read them, single lines of several do (or a
    line a pixel thin beside one), each following the number's bars; read once in the models listed,
    nothing else in any model."""
    image, _ = labelled_symbol(zint_bars(kind, data), module_px, degrees, tilt, blur, noise, seed)
    for model in MODELS:
        results = pyovix.OvBarcodeResultVec()
        assert reader_of(model).detect_and_decode(mat_from(image), results, False) is True
        read = [r.code_string[:len(data)] for r in results]
        assert read == [data] if model in read_in else read in ([], [data]), (model, read)


def photo(name):
    from PIL import Image
    return np.asarray(Image.open(os.path.join(PHOTOS, name)).convert("L"))


def reader_of(model):
    reader = pyovix.BarcodeReader()
    reader.set_decode_model_type(model)
    return reader


@pytest.mark.parametrize("model", MODELS)
@pytest.mark.parametrize("name, symbols", [
    ("zxing-code128-1-3.webp", [(pyovix.kBarTypeCode128, "102030405060708090")]),
    ("zxing-code128-3-1.png", [(pyovix.kBarTypeCode128, "10064908")]),
    ("zxing-code93-1-1.png", [(pyovix.kBarTypeCode93, "1234567890")]),
    ("zxing-ean8-1-3.png", [(pyovix.kBarTypeEAN8, "12345670")]),
    ("zxing-ean8-1-5.webp", [(pyovix.kBarTypeEAN8, "80674313")]),
    ("pyzbar-code128.png", [(pyovix.kBarTypeCode128, "Rana temporaria"), (pyovix.kBarTypeCode128, "Foramenifera")]),
])
def test_reader_reads_symbols_up_to_the_image_border(name, symbols, model):
    """Bars a few pixels from the border (or touching it): the image ends in the quiet zone, and the
    area found reaches past the border; read as they are, each once, as clean symbols."""
    a = photo(name)
    image = mat_from(a)
    reader = reader_of(model)
    results = pyovix.OvBarcodeResultVec()
    assert reader.detect_and_decode(image, results, False) is True
    assert sorted((r.barcode_type, r.code_string) for r in results) == sorted(symbols)
    assert all(r.score >= 0.9 for r in results), [r.score for r in results]
    if len(symbols) == 1:
        # A region given around the whole image and beyond it reads the symbol too.
        rows, cols = a.shape
        roomy = pyovix.RotateRect2f(pyovix.Point2f((cols - 1) / 2, (rows - 1) / 2), pyovix.Size2f(cols + 30, rows + 30),
                                    pyovix.Radian(0))
        result = pyovix.BarcodeResult()
        assert reader.decode(image, roomy, result) is True, result.error_msg
        assert (result.barcode_type, result.code_string) == symbols[0]
        assert result.score >= 0.9


@pytest.mark.parametrize("model", MODELS)
@pytest.mark.parametrize("name, symbol, read_in", [
    ("zxing-upca-4-6.webp", "023942431015", ()),
    ("zxing-upca-4-7.webp", "023942431015", (pyovix.kBarDecodeModelTypeStandard, pyovix.kBarDecodeModelTypeAdvance)),
    ("zxing-upca-4-1.webp", "023942431015", ()),
    ("zxing-upca-2-31.webp", "899684001003", ()),
])
def test_reader_answers_no_other_symbol_than_the_one_there(name, symbol, read_in, model):
    """Photos of UPC-A symbols (blurred, unevenly lit): a few scan lines of them, read backwards
    or with thinned bars, make a valid EAN-13 of other digits (of 4-1, 4-6 and 4-7 8574731738478, of
    2-31 5866683007003), single lines in several binarisations and lines a pixel thin among them, on
    which the other number's bars lie within a module; no such reading is answered, neither in the areas found nor in a region given
    around the symbol.  Of 4-7 a few pixel rows are sharp enough to read (thin lines, read where the
    banded lines fail): the models that read thin lines answer it, once, and in the region given."""
    a = photo(name)
    image = mat_from(a)
    reader = reader_of(model)
    results = pyovix.OvBarcodeResultVec()
    assert reader.detect_and_decode(image, results, False) is True
    read = [(r.barcode_type, r.code_string) for r in results]
    assert all(r == (pyovix.kBarTypeUPCA, symbol) for r in read), \
        [(r.barcode_type, r.code_string, r.score) for r in results]
    assert len(read) <= 1 and (read or model not in read_in)
    rows, cols = a.shape
    given = pyovix.RotateRect2f(pyovix.Point2f((cols - 1) / 2, (rows - 1) / 2), pyovix.Size2f(cols, rows),
                                pyovix.Radian(0))
    result = pyovix.BarcodeResult()
    if reader.decode(image, given, result):
        assert (result.barcode_type, result.code_string) == (pyovix.kBarTypeUPCA, symbol)
    else:
        assert model not in read_in, result.error_msg


FAST, STANDARD, ADVANCE = pyovix.kBarDecodeModelTypeFast, pyovix.kBarDecodeModelTypeStandard, \
    pyovix.kBarDecodeModelTypeAdvance


@pytest.mark.parametrize("name, bar_type, text, read_in", [
    # modules of 1.5 pixels, an EAN-5 add-on beside
    ("zxing-ean13-4-02.webp", pyovix.kBarTypeEAN13, "9780441014989", (FAST, STANDARD, ADVANCE)),
    # blurred until narrow elements beside wide ones merge on the line: read on the lines sharpened
    ("zxing-ean13-4-20.webp", pyovix.kBarTypeEAN13, "9780441014989", (STANDARD, ADVANCE)),
    ("zxing-upca-2-41.webp", pyovix.kBarTypeUPCA, "012546619592", (STANDARD, ADVANCE)),
    # blur shifting the edges of narrow elements by more than half a module
    ("zxing-ean13-1-10.webp", pyovix.kBarTypeEAN13, "8480010001136", (FAST, STANDARD, ADVANCE)),
    ("zxing-upca-2-01.webp", pyovix.kBarTypeUPCA, "890444000335", (FAST, STANDARD, ADVANCE)),
    ("zxing-upca-2-16.webp", pyovix.kBarTypeUPCA, "051000000675", (FAST, STANDARD, ADVANCE)),
    # faint or blurred: no two lines of one binarisation read them, single lines of different ones
    # do (and lines a pixel thin)
    ("zxing-ean13-4-07.webp", pyovix.kBarTypeEAN13, "9780441014989", (STANDARD, ADVANCE)),
    ("zxing-upca-2-07.webp", pyovix.kBarTypeUPCA, "890444000335", (FAST, STANDARD, ADVANCE)),
    ("zxing-upce-3-01.webp", pyovix.kBarTypeUPCE, "04965802", (STANDARD, ADVANCE)),
    ("zxing-upce-3-11.webp", pyovix.kBarTypeUPCE, "04965802", (FAST, STANDARD, ADVANCE)),
])
def test_reader_reads_ean_and_upc_photos(name, bar_type, text, read_in):
    """Photos of goods' EAN-13 and UPC-A symbols (fine modules, blur, uneven light, curved
    packs): the lines that read them follow the number's bar pattern as far as such photos show
    it; read once, in the models listed, and nothing else in any model."""
    a = photo(name)
    for model in MODELS:
        results = pyovix.OvBarcodeResultVec()
        assert reader_of(model).detect_and_decode(mat_from(a), results, False) is True
        read = [(r.barcode_type, r.code_string) for r in results]
        assert read == [(bar_type, text)] if model in read_in else read in ([], [(bar_type, text)]), (model, read)


# --- 2-D code values ----------------------------------------------------------------------------

def test_code2d_parameter_defaults_and_fields():
    p = pyovix.Code2DDecoderParameter()
    assert (p.same_class_count, p.version, p.polarity) == (0, -1, 0)
    assert (p.module_width_range.start, p.module_width_range.end) == (-1, -1)
    assert (p.control_bit, p.increment) == (2, -1)
    assert (p.mirrory, p.amplification, p.reduction) == (False, 1.0, -1.0)
    with pytest.raises(TypeError):
        p.mirrory = 1
    p.mirrory = True
    assert p.mirrory is True
    p.polarity = 7
    assert p.polarity == 7
    with pytest.raises(OverflowError):
        p.version = 2 ** 31
    with pytest.raises(OverflowError):
        p.amplification = 1e39
    p.amplification = math.inf
    assert p.amplification == math.inf
    p.amplification = 0.1
    assert p.amplification == f32(0.1)
    p.module_width_range.start = 3
    assert p.module_width_range.start == 3
    p.module_width_range = pyovix.Range(4, 9)
    assert (p.module_width_range.start, p.module_width_range.end) == (4, 9)


def test_code2d_result_and_ecb():
    r = pyovix.Code2DResult()
    assert (r.valid, r.info, r.code_string, r.raw_result.size(), r.boundary.size()) == (False, 0, "", 0, 0)
    with pytest.raises(TypeError):
        r.valid = 1
    r.code_string = "gr\u00fc\u00df"
    assert r.code_string == "gr\u00fc\u00df"
    with pytest.raises(TypeError):
        r.code_string = b"x"
    with pytest.raises(TypeError):
        r.raw_result = [1, 2]
    src = pyovix.ByteVec()
    src.append(7)
    r.raw_result = src
    src.append(8)
    assert list(r.raw_result) == [7]
    r.raw_result.append(9)
    assert list(r.raw_result) == [7, 9]
    ring = ring_of([(0, 0), (1, 0), (1, 1)])
    made = pyovix.Code2DResult(True, 1, "a", b"\x01\x02", ring)
    assert list(made.raw_result) == [1, 2] and made.boundary.size() == 3 and made.valid is True
    prototypes = ["ovix::Code2DResult::Code2DResult()",
                  "ovix::Code2DResult::Code2DResult(bool,ovix::Code2DReaderInfos,std::string const &,"
                  "std::vector< uchar,std::allocator< uchar > > const &," + G + "Ring2f const &)"]
    raises_text(TypeError, overload_text("new_Code2DResult", prototypes),
                _pyovix.new_Code2DResult, True, 1, "a", b"\x01\x02", None)
    raises_text(TypeError, "invalid null reference in method 'new_Code2DResult', argument 3 of type "
                "'std::string const &'", _pyovix.new_Code2DResult, True, 1, None, b"\x01\x02", ring)

    e = pyovix.ECB(1, 2, 3, 4)
    assert (e.number_total_codewords, e.number_data_codewords, e.capacity_correctable_error, e.p_value) == (1, 2, 3, 4)
    ecb_prototypes = ["ovix::ECB::ECB()", "ovix::ECB::ECB(uchar const,uchar const,uchar const,uchar const)"]
    raises_text(TypeError, overload_text("new_ECB", ecb_prototypes), _pyovix.new_ECB, 256, 0, 0, 0)
    raises_text(TypeError, overload_text("new_ECB", ecb_prototypes), _pyovix.new_ECB, 1, 2, 3)
    raises_text(TypeError, count_text("new_ECB", 4, 5, ecb_prototypes), _pyovix.new_ECB, 1, 2, 3, 4, 5)
    for bad in (-1, 256):
        with pytest.raises(OverflowError):
            e.p_value = bad
    assert _pyovix.delete_ECB(None) is None


# --- 2-D code decoders --------------------------------------------------------------------------

def test_decoder_argument_rules():
    dm, qr, ovv = pyovix.DMCodeDecoder(), pyovix.QRCodeDecoder(), pyovix.OvvCode2DDecoder()
    # The shared help of execute and train names what each decoder reads.
    for method in (pyovix.QRCodeDecoder.execute, pyovix.QRCodeDecoder.train):
        assert "QR with a QRCodeDecoder" in method.__doc__ or "QR for a QRCodeDecoder" in method.__doc__
    for d in (dm, qr):
        _pyovix.Code2DDecoderBase_set_time_limit(d, 5)
        assert _pyovix.Code2DDecoderBase_get_time_limit(d) == 5
    raises_text(TypeError, "in method 'Code2DDecoderBase_execute', argument 1 of type 'ovix::Code2DDecoderBase *'",
                _pyovix.Code2DDecoderBase_execute, pyovix.Code2DResult(), pyovix.Mat(), pyovix.Ring2fVec(),
                pyovix.OvCode2DResultVec())
    raises_text(TypeError, "in method 'Code2DDecoderBase_get_polarity', argument 1 of type "
                "'ovix::Code2DDecoderBase const *'", _pyovix.Code2DDecoderBase_get_polarity, ovv)
    raises_text(TypeError, "in method 'Code2DDecoderBase_execute', argument 3 of type 'std::vector< " + G +
                "Ring2f,std::allocator< " + G + "Ring2f > > const &'",
                dm.execute, pyovix.Mat(), [ring_of([(0, 0), (1, 0), (1, 1), (0, 1)])], pyovix.OvCode2DResultVec())
    raises_text(TypeError, "in method 'Code2DDecoderBase_execute', argument 4 of type 'std::vector< "
                "ovix::Code2DResult,std::allocator< ovix::Code2DResult > > &'",
                dm.execute, pyovix.Mat(), pyovix.Ring2fVec(), [])
    raises_text(TypeError, "invalid null reference in method 'Code2DDecoderBase_execute', argument 2 of type "
                "'ovix::Mat const &'", dm.execute, None, pyovix.Ring2fVec(), pyovix.OvCode2DResultVec())
    raises_text(TypeError, "in method 'Code2DDecoderBase_get_module_width_range', argument 2 of type 'int &'",
                dm.get_module_width_range, 1, 2)
    cells = pyovix.OvVec2i()
    assert dm.set_module_width_range(2, 9) is True
    assert dm.get_module_width_range(cells(0), cells(1)) is None
    assert (cells[0], cells[1]) == (2, 9)
    dm.set_polarity(99)
    assert dm.get_polarity() == 99
    raises_text(OverflowError, "in method 'Code2DDecoderBase_set_polarity', argument 2 of type 'ovix::Code2DPolarity'",
                dm.set_polarity, 2 ** 31)
    raises_text(TypeError, "in method 'QRCodeDecoder_set_model_type', argument 1 of type 'ovix::QRCodeDecoder *'",
                _pyovix.QRCodeDecoder_set_model_type, dm, 0)
    with pytest.raises(TypeError):
        _pyovix.new_DMCodeDecoder(1)
    assert _pyovix.delete_DMCodeDecoder(None) is None
    assert not hasattr(_pyovix, "new_Code2DDecoderBase")

    assert ovv.set_module_width_range(0, 200) is False
    raises_text(TypeError, "in method 'OvvCode2DDecoder_execute', argument 1 of type 'ovix::OvvCode2DDecoder *'",
                _pyovix.OvvCode2DDecoder_execute, dm, pyovix.Mat(), pyovix.Ring2fVec(), pyovix.OvCode2DResultVec())
    raises_text(TypeError, "in method 'OvvCode2DDecoder_get_time_limit', argument 1 of type "
                "'ovix::OvvCode2DDecoder const *'", _pyovix.OvvCode2DDecoder_get_time_limit, dm)
    raises_text(TypeError, "in method 'OvvCode2DDecoder_train', argument 2 of type "
                "'std::vector< ovix::Mat,std::allocator< ovix::Mat > > const &'",
                ovv.train, [pyovix.Mat()], pyovix.Ring2fVec(), pyovix.StringVec())
    raises_text(TypeError, "invalid null reference in method 'OvvCode2DDecoder_train', argument 4 of type "
                "'std::vector< std::string,std::allocator< std::string > > &'",
                ovv.train, pyovix.OvMatVec(), pyovix.Ring2fVec(), None)
    with pytest.raises(TypeError):
        _pyovix.new_OvvCode2DDecoder(1)
    assert _pyovix.delete_OvvCode2DDecoder(None) is None
    # Refusals of the library: no image, bad rings.
    results = pyovix.OvCode2DResultVec()
    rings = pyovix.Ring2fVec()
    rings.append(ring_of([(0, 0), (1, 0), (1, 1)]))
    assert dm.execute(pyovix.Mat(), rings, results) is False
    assert results[0].info == pyovix.Code2DReaderInfos_kInvalidImageType
    assert dm.execute(mat_from(np.full((30, 30), 200, np.uint8)), rings, results) is True
    assert results[0].info == pyovix.Code2DReaderInfos_kInvalidROI


def _decode(decoder, path, invert=False):
    a, corners = symbol_scene(path)
    if invert:
        a = 255 - a
    rings = pyovix.Ring2fVec()
    rings.append(ring_of(corners))
    results = pyovix.OvCode2DResultVec()
    assert decoder.execute(mat_from(a), rings, results) is True
    assert len(results) == 1
    return results[0], corners, a, rings


def test_qr_decoder_reads_a_qrcode_symbol(qr_symbol):
    r, corners, _, _ = _decode(pyovix.QRCodeDecoder(), qr_symbol)
    assert (r.valid, r.info, r.code_string) == (True, 0, "https://example.org/ovix?q=2D")
    assert bytes(r.raw_result) == b"https://example.org/ovix?q=2D"
    for (x, y), p in zip(sorted(corners), sorted((p.x, p.y) for p in r.boundary)):
        assert math.hypot(x - p[0], y - p[1]) <= 2.0
    inverted, _, _, _ = _decode(pyovix.QRCodeDecoder(), qr_symbol, invert=True)
    assert inverted.valid is True
    dark_only = pyovix.QRCodeDecoder()
    dark_only.set_polarity(pyovix.Code2DPolarity_kDarkInLight)
    refused, _, _, _ = _decode(dark_only, qr_symbol, invert=True)
    assert (refused.valid, refused.info) == (False, pyovix.Code2DReaderInfos_kDecodeFailure)


def qr_modules(version, text):
    """The module matrix (True dark) of a QR symbol of that version (None: the smallest that holds
    the text), without its quiet zone."""
    qrcode = pytest.importorskip("qrcode")
    q = qrcode.QRCode(version=version, box_size=1, border=0)
    q.add_data(text)
    q.make(fit=False)
    return np.array(q.get_matrix(), bool)


def seen_symbol(modules, module_px, degrees, tilt, blur=0.0, noise=1.0, invert=False, size=(300, 300), seed=0):
    """A symbol (True dark, module units) through a pinhole camera: centred, modules of about
    module_px pixels, turned by degrees and leaning by tilt degrees, blurred by a Gaussian of blur
    pixels, with noise; the image and the symbol's outline corners in the symbol's order."""
    n = modules.shape[0]
    f = 800.0
    k = np.array([[f, 0, size[1] / 2 - 0.5], [0, f, size[0] / 2 - 0.5], [0, 0, 1]])
    r = rotation([0, 0, math.radians(degrees)]) @ rotation([math.radians(tilt), math.radians(tilt) / 2, 0])
    unit = module_px / f
    h = k @ np.column_stack([r[:, 0] * unit, r[:, 1] * unit, np.array([0, 0, 1.0]) - r @ [n * unit / 2, n * unit / 2, 0]])

    def shade(x, y):
        i, j = np.floor(y).astype(int), np.floor(x).astype(int)
        inside = (i >= 0) & (i < n) & (j >= 0) & (j < n)
        dark = np.zeros(x.shape, bool)
        dark[inside] = modules[i[inside], j[inside]]
        return np.where(dark != invert, 40.0, 215.0)
    a = array_of(render_plane(h, shade, noise=0, size=size, seed=seed)).astype(float)
    if blur:
        taps = np.exp(-np.arange(-4, 5) ** 2 / (2 * blur ** 2))
        taps /= taps.sum()
        for axis in (0, 1):
            a = np.apply_along_axis(lambda line: np.convolve(line, taps, "same"), axis, a)
    a = np.clip(np.rint(a + np.random.default_rng(seed).normal(0, noise, a.shape)), 0, 255).astype(np.uint8)
    c = h @ np.array([[0, 0, 1], [n, 0, 1], [n, n, 1], [0, n, 1]], float).T
    return a, (c[:2] / c[2]).T


@pytest.mark.parametrize("version, module_px, degrees, tilt, blur, noise, invert, seed", [
    (1, 6.0, 0, 0, 0.0, 1, False, 0),
    (1, 6.9, 291, 0, 0.0, 1, False, 0),
    (1, 2.7, 18, 25, 0.0, 3, True, 3),
    (2, 5.6, 98, 0, 0.0, 1, False, 0),
    (2, 4.3, 290, 0, 0.0, 1, False, 6),
    (4, 3.8, 115, 20, 0.6, 3, False, 1),
    (4, 3.0, 304, 0, 0.6, 1, False, 4),
    (4, 4.5, 342, 10, 1.0, 3, False, 5),
    (4, 5.7, 200, 0, 0.0, 1, False, 6),
    (7, 4.4, 287, 5, 0.0, 3, True, 3),
    (10, 3.4, 146, 2, 0.6, 3, True, 7),
    (10, 2.8, 297, 0, 1.0, 1, False, 2),
])
def test_qr_decoder_outlines_the_symbol_to_a_fraction_of_a_module(version, module_px, degrees, tilt, blur, noise, invert,
                                                                 seed):
    modules = qr_modules(version, "OVIX-%d" % version * 3)
    image, truth = seen_symbol(modules, module_px, degrees, tilt, blur, noise, invert, seed=seed)
    centre = truth.mean(axis=0)
    rings = pyovix.Ring2fVec()
    rings.append(ring_of(centre + 1.15 * (truth - centre)))  # a loose ring around the symbol
    results = pyovix.OvCode2DResultVec()
    assert pyovix.QRCodeDecoder().execute(mat_from(image), rings, results) is True
    assert results[0].valid is True
    found = np.array([(p.x, p.y) for p in results[0].boundary])
    assert len(found) == 4
    error = [np.hypot(*(found - corner).T).min() for corner in truth]
    assert max(error) < 0.25 * module_px


def test_dm_decoders_read_and_train_on_a_dmtx_symbol(dm_symbol):
    for decoder in (pyovix.DMCodeDecoder(), pyovix.OvvCode2DDecoder()):
        r, _, a, rings = _decode(decoder, dm_symbol, invert=True)
        assert (r.valid, r.code_string) == (True, "OVIX DataMatrix")
        images = pyovix.OvMatVec()
        images.append(mat_from(a))
        infos = pyovix.StringVec()
        assert decoder.train(images, rings, infos) is True
        assert list(infos) == [""]
        assert decoder.get_polarity() == pyovix.Code2DPolarity_kLightInDark
        decoder.reset_trained_params()
        assert decoder.get_polarity() == pyovix.Code2DPolarity_kAnyPolarity


def quarter_turned(a, corners, turns):
    """The image a turned counterclockwise on screen by `turns` quarter turns (exactly, numpy.rot90),
    and the points `corners` where they land."""
    cols = a.shape[1]
    for _ in range(turns):
        corners = [(y, cols - 1 - x) for x, y in corners]
        a = np.rot90(a)
        cols = a.shape[1]
    return np.ascontiguousarray(a), corners


def modules_png(modules, module_px, quiet):
    """Modules (True dark) drawn dark 40 on light 215, `module_px` pixels a module, with `quiet`
    light modules around."""
    a = np.pad(np.kron(modules, np.ones((module_px, module_px), bool)), quiet * module_px)
    return np.where(a, 40, 215).astype(np.uint8)


def tool_modules(args, data):
    """The modules (True dark) of a symbol written, one pixel a module, by zint or dmtxwrite."""
    from PIL import Image
    tool = args[0]
    if shutil.which(tool) is None:
        pytest.skip(tool + " is not installed")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "s.png")
        if tool == "zint":
            run_tool(args + ["--scale=0.5", "-o", out, "-d", data])
        else:
            run_tool(args + ["-d", "1", "-o", out], input=data.encode())
        a = np.asarray(Image.open(out).convert("L")) < 128
    ys, xs = np.nonzero(a)
    return a[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def whole(a):
    """The image and its ring: the whole image, corner pixel to corner pixel."""
    rows, cols = a.shape
    return a, [(0, 0), (cols - 1, 0), (cols - 1, rows - 1), (0, rows - 1)]


def seen_in_ring(modules, module_px, degrees, tilt, blur, grow, seed):
    """A symbol seen by seen_symbol, and a ring `grow` times its outline about its centre."""
    a, truth = seen_symbol(modules, module_px, degrees, tilt, blur, 2, size=(120, 120), seed=seed)
    centre = truth.mean(axis=0)
    return a, [tuple(p) for p in centre + grow * (truth - centre)]


def micro_qr_modules(text):
    return tool_modules(["zint", "-b", "MICROQR"], text)


def dm_modules(text):
    return tool_modules(["zint", "-b", "DATAMATRIX", "--square"], text)


# Symbols filling the image with their quiet zone, the image given whole as the ring (within a
# module or two of the symbol's edges), small modules, so that the warp enlarges them by a
# fraction; and symbols seen turned and leaning, in a ring of no whole number of pixels.
TURN_CASES = [
    ("Micro QR M3 (zint), 1 px modules", "qr", lambda: whole(modules_png(micro_qr_modules("OVIX 2D abc"), 1, 1)),
     "OVIX 2D abc"),
    ("Micro QR M3 (zint), 2 px modules", "qr", lambda: whole(modules_png(micro_qr_modules("OVIX 2D abc"), 2, 2)),
     "OVIX 2D abc"),
    ("Micro QR M2 (zint)", "qr", lambda: whole(modules_png(micro_qr_modules("12345"), 1, 2)), "12345"),
    ("Micro QR M4 (zxing-cpp's sample)", "qr", lambda: whole(photo("zxing-microqrcode-1-M4-Mixed.png")), "1234 ABCD abcd"),
    ("QR (python3-qrcode)", "qr", lambda: whole(modules_png(qr_modules(None, "https://example.org/ovix?q=2D"), 2, 2)),
     "https://example.org/ovix?q=2D"),
    ("QR seen leaning", "qr", lambda: seen_in_ring(qr_modules(None, "OVIX-2D"), 1.74, 102.8, 15.2, 0.6, 1.209, 19),
     "OVIX-2D"),
    ("Data Matrix 18 x 18 (zint)", "dm", lambda: whole(modules_png(dm_modules("OVIX DataMatrix"), 3, 2)), "OVIX DataMatrix"),
    ("Data Matrix 18 x 18 seen leaning", "dm",
     lambda: seen_in_ring(dm_modules("OVIX DataMatrix"), 1.6, 152.7, 13.4, 0.0, 1.15, 36), "OVIX DataMatrix"),
    ("Data Matrix 20 x 20 (dmtxwrite)", "dm",
     lambda: whole(modules_png(tool_modules(["dmtxwrite", "-m", "1"], "OVIX DataMatrix"), 3, 1)), "OVIX DataMatrix"),
    ("Data Matrix photo (zxing-cpp's sample)", "dm", lambda: whole(photo("zxing-datamatrix-2-04.webp")), "http://google.com/m"),
]


@pytest.mark.parametrize("name, kind, scene, text", TURN_CASES, ids=[c[0] for c in TURN_CASES])
def test_2d_decoders_read_wherever_the_ring_starts_and_however_the_symbol_is_turned(name, kind, scene, text):
    """The image turned by 0, 90, 180 and 270 degrees, and its ring started at each of its four
    corners: all 16 placements read the same text, and outline the same four points of the symbol
    (its own first corner first)."""
    a, corners = scene()
    rows, cols = a.shape
    answers, outlines = {}, {}
    for turns in range(4):
        turned, ring = quarter_turned(a, corners, turns)
        image_mat = mat_from(turned)
        for start in range(4):
            if kind == "dm":
                decoder = pyovix.DMCodeDecoder()
            else:
                decoder = pyovix.QRCodeDecoder()
                decoder.set_model_type(pyovix.Code2DModelType_kAnyType)
            rings = pyovix.Ring2fVec()
            rings.append(ring_of(ring[start:] + ring[:start]))
            results = pyovix.OvCode2DResultVec()
            assert decoder.execute(image_mat, rings, results) is True
            r = results[0]
            answers[turns * 90, start] = r.code_string if r.valid else None
            if r.valid:
                # The outline turned back into the upright image.
                back = [(p.x, p.y) for p in r.boundary]
                for j in reversed(range(turns)):
                    width = cols if j % 2 == 0 else rows
                    back = [(width - 1 - y, x) for x, y in back]
                outlines[turns * 90, start] = np.array(back)
    assert all(t == text for t in answers.values()), answers
    first = outlines[0, 0]
    module = np.hypot(*(first[1] - first[0])) / 10
    assert all(np.abs(o - first).max() <= module for o in outlines.values()), outlines


# --- archives -------------------------------------------------------------------------------------

def test_decoder_archives():
    dm = pyovix.DMCodeDecoder()
    dm.set_module_width_range(2, 9)
    dm.set_polarity(pyovix.Code2DPolarity_kLightInDark)
    dm.set_time_limit(300)
    out = pyovix.BinaryOutputArchive()
    out.write(dm)
    first = out.pop_buffer()
    assert first.byte_size() == 4 + 38
    back = pyovix.DMCodeDecoder()
    pyovix.BinaryInputArchive(first).read(back)
    cells = pyovix.OvVec2i()
    back.get_module_width_range(cells(0), cells(1))
    assert ((cells[0], cells[1]), back.get_polarity(), back.get_time_limit()) == ((2, 9), 1, 300)
    # Each decoder class has its own version entry, whichever proxy class holds it.
    out.write(dm).write(pyovix.QRCodeDecoder()).write(dm)
    assert out.pop_buffer().byte_size() == (4 + 38) + (4 + 38) + 38
    ovv = pyovix.OvvCode2DDecoder()
    out & ovv
    data = out.pop_buffer()
    assert data.byte_size() == 4 + 4 + 38
    raw = bytearray(data.byte_size())
    data.dump_data(raw, data.byte_size())
    assert bytes(raw[:8]) == bytes(8)
    pyovix.BinaryInputArchive(data).read(ovv)
