"""Image files and encoded buffers: round trips per format, depth and channels; Pillow as an
independent reader and writer; damaged input; the argument rules of the wrappers."""

import io
import os
import subprocess
import sys
import zlib

import numpy as np
import pytest
from PIL import Image

import pyovix
from conftest import overload_text
from tiff_files import one_strip_gray_tiff, zstd_rle_frame

DEPTHS = {np.dtype(np.uint8): pyovix.OV_8U, np.dtype(np.uint16): pyovix.OV_16U, np.dtype(np.float32): pyovix.OV_32F}
DTYPES = {v: k for k, v in DEPTHS.items()}


def to_mat(array):
    array = np.ascontiguousarray(array)
    channels = array.shape[2] if array.ndim == 3 else 1
    m = pyovix.Mat()
    assert m.from_chars(array.tobytes(), array.shape[0], array.shape[1], DEPTHS[array.dtype], channels)
    return m


def to_input(array):
    """The image argument of imwrite and imencode: an adaptor naming the matrix (it keeps it alive)."""
    return pyovix._InputArray(to_mat(array))


def to_array(m):
    assert not m.empty()
    out = bytearray(m.total() * m.elem_size())
    m.to_chars(out, len(out))
    a = np.frombuffer(bytes(out), DTYPES[m.depth()]).reshape(m.rows, m.cols, m.channels())
    return a[:, :, 0] if m.channels() == 1 else a


def sample(shape, dtype, seed=3):
    rng = np.random.default_rng(seed)
    if dtype == np.float32:
        return rng.uniform(-2, 5, shape).astype(np.float32)
    base = np.add.outer(np.arange(shape[0]), np.arange(shape[1])) * 3
    if len(shape) == 3:
        base = base[:, :, None] + np.arange(shape[2]) * 40
    noise = rng.integers(0, 16, shape)
    scale = 1 if dtype == np.uint8 else 251
    return ((base + noise) * scale % np.iinfo(dtype).max).astype(dtype)


def smooth(shape, seed=4):
    """A gradient with mild noise: what a lossy coder is meant for."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[:shape[0], :shape[1]]
    base = 60 + 100 * np.sin(x / 9.0) * np.cos(y / 13.0)
    if len(shape) == 3:
        base = base[:, :, None] + np.arange(shape[2]) * 30
    return np.clip(base + rng.integers(0, 4, shape), 0, 255).astype(np.uint8)


def encode(ext, array, params=()):
    buf = pyovix.ByteVec()
    assert pyovix.imencode(ext, to_input(array), buf, list(params)) is True
    return bytes(buf)


def decode(data, flags=pyovix.kImreadUnchanged):
    return pyovix.imdecode(data, flags)


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


LOSSLESS = [(ext, dtype, cn) for ext in (".png", ".tif") for dtype in (np.uint8, np.uint16) for cn in (1, 3, 4)]
LOSSLESS += [(".tif", np.float32, 1), (".tif", np.float32, 4)] + [(".bmp", np.uint8, cn) for cn in (1, 3, 4)]


@pytest.mark.parametrize("ext, dtype, cn", LOSSLESS)
@pytest.mark.parametrize("shape", [(1, 1), (13, 29)])
def test_lossless_round_trips(ext, dtype, cn, shape):
    array = sample(shape + ((cn,) if cn > 1 else ()), dtype)
    np.testing.assert_array_equal(to_array(decode(encode(ext, array))), array)


@pytest.mark.parametrize("cn", [1, 3])
def test_jpeg_round_trip_above_30_db(cn):
    array = smooth((64, 48) + ((3,) if cn == 3 else ()))
    back = to_array(decode(encode(".jpg", array, [pyovix.kImwriteJpegQuality, 90])))
    assert back.shape == array.shape and psnr(back, array) > 30


def test_float_color_tiff_is_logluv():
    array = np.abs(sample((8, 9, 3), np.float32)) + 0.05
    data = encode(".tiff", array)
    assert data[:4] == b"II*\0"
    ifd = int.from_bytes(data[4:8], "little")
    entries = [data[ifd + 2 + 12 * i: ifd + 14 + 12 * i] for i in range(int.from_bytes(data[ifd:ifd + 2], "little"))]
    tags = {int.from_bytes(e[:2], "little"): int.from_bytes(e[8:10], "little") for e in entries}
    assert tags[262] == 32845  # photometric LogLuv (Pillow cannot open it)
    np.testing.assert_allclose(to_array(decode(data)), array, rtol=0.03, atol=0.1)  # LogLuv is lossy


# --- Pillow as the other side -------------------------------------------------------------

def pil_array(data):
    with Image.open(io.BytesIO(data)) as im:
        return np.asarray(im)


@pytest.mark.parametrize("ext", [".png", ".bmp", ".tif"])
@pytest.mark.parametrize("cn", [1, 3, 4])
def test_pillow_reads_what_we_write_in_rgb_order(ext, cn):
    array = sample((11, 7) + ((cn,) if cn > 1 else ()), np.uint8)
    got = pil_array(encode(ext, array))
    expected = array if cn == 1 else array[:, :, [2, 1, 0, 3][:cn]]
    np.testing.assert_array_equal(got, expected)


def test_pillow_reads_our_16_bit_gray_png_and_jpeg():
    array = sample((9, 10), np.uint16)
    np.testing.assert_array_equal(pil_array(encode(".png", array)).astype(np.uint16), array)
    rgb = smooth((32, 32, 3))
    assert psnr(pil_array(encode(".jpg", rgb)), rgb[:, :, ::-1]) > 30


def pil_bytes(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


RGB = sample((10, 12, 3), np.uint8, seed=5)
RGBA = sample((10, 12, 4), np.uint8, seed=6)
GRAY = sample((10, 12), np.uint8, seed=7)


@pytest.mark.parametrize("fmt, options", [
    ("PNG", {}), ("PNG", {"optimize": True}), ("BMP", {}), ("TIFF", {}), ("TIFF", {"compression": "tiff_lzw"}),
    ("TIFF", {"compression": "tiff_adobe_deflate"}), ("TIFF", {"compression": "packbits"}),
])
@pytest.mark.parametrize("mode, array", [("RGB", RGB), ("RGBA", RGBA), ("L", GRAY)])
def test_we_read_what_pillow_writes_in_bgr_order(fmt, options, mode, array):
    data = pil_bytes(Image.fromarray(array, mode), fmt, **options)
    got = to_array(decode(data))
    expected = array if mode == "L" else array[:, :, [2, 1, 0, 3][:array.shape[2]]]
    if fmt == "BMP" and mode == "RGBA":
        pytest.skip("Pillow writes no alpha into BMP")
    np.testing.assert_array_equal(got, expected)


@pytest.mark.parametrize("fmt", ["PNG", "TIFF", "BMP"])
def test_pillow_palettes_and_bilevel(fmt):
    pal = Image.fromarray(RGB).convert("P", palette=Image.ADAPTIVE, colors=16)
    expected = np.asarray(pal.convert("RGB"))[:, :, ::-1]
    np.testing.assert_array_equal(to_array(decode(pil_bytes(pal, fmt))), expected)
    bw = Image.fromarray(GRAY).convert("1")
    np.testing.assert_array_equal(to_array(decode(pil_bytes(bw, fmt), pyovix.kImreadGrayscale)),
                                  np.asarray(bw.convert("L")))


def test_pillow_16_bit_and_float_tiff_and_png():
    g16 = sample((6, 5), np.uint16)
    for fmt in ("PNG", "TIFF"):
        np.testing.assert_array_equal(to_array(decode(pil_bytes(Image.fromarray(g16), fmt))), g16)
    f = sample((6, 5), np.float32)
    np.testing.assert_array_equal(to_array(decode(pil_bytes(Image.fromarray(f), "TIFF"))), f)


@pytest.mark.parametrize("mode, progressive", [("RGB", False), ("RGB", True), ("L", False), ("CMYK", False)])
def test_we_read_pillow_jpeg_as_pillow_does(mode, progressive):
    image = Image.fromarray(RGB).convert(mode)
    data = pil_bytes(image, "JPEG", quality=92, progressive=progressive)
    with Image.open(io.BytesIO(data)) as im:
        expected = np.asarray(im.convert("RGB" if mode == "CMYK" else mode))
    got = to_array(decode(data))
    if mode != "L":
        expected = expected[:, :, ::-1]
    assert np.abs(got.astype(int) - expected.astype(int)).max() <= (2 if mode == "CMYK" else 1)


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ovix", "imgcodecs")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def pil_bgr(data):
    """Pillow's pixels of a file, in our channel order (B G R with alpha last, or one gray channel)."""
    with Image.open(io.BytesIO(data)) as im:
        if im.mode == "L":
            return np.asarray(im)
        if "A" in im.mode:
            return np.asarray(im.convert("RGBA"))[:, :, [2, 1, 0, 3]]
        return np.asarray(im.convert("RGB"))[:, :, ::-1]


# Files of other writers: a JPEG with stray bytes between two header segments (as cameras write
# them), run-length bitmaps (8-bit from Pillow's tests; 4-bit made by make_fixtures.py).
@pytest.mark.parametrize("name", ["jpeg-junk-before-dqt.jpg", "bmp-rle8.bmp", "bmp-rle4.bmp"])
def test_we_read_other_writers_files_as_pillow_does(name):
    data = fixture(name)
    np.testing.assert_array_equal(to_array(decode(data)), pil_bgr(data))


def png_chunk(kind, data):
    return len(data).to_bytes(4, "big") + kind + data + zlib.crc32(kind + data).to_bytes(4, "big")


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def interlaced_png(array, passes=7):
    """An Adam7 PNG of an 8-bit gray or RGB array, holding its first passes only when passes < 7."""
    raw = b""
    for x0, y0, dx, dy in ADAM7[:passes]:
        sub = array[y0::dy, x0::dx]
        if sub.size:
            raw += b"".join(b"\0" + row.tobytes() for row in sub)
    color = 2 if array.ndim == 3 else 0
    ihdr = array.shape[1].to_bytes(4, "big") + array.shape[0].to_bytes(4, "big") + bytes([8, color, 0, 0, 1])
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(raw)) +
            png_chunk(b"IEND", b""))


@pytest.mark.parametrize("array", [RGB, GRAY, RGB[:5, :3]], ids=["rgb", "gray", "small"])
def test_interlaced_png_as_pillow_reads_it(array):
    data = interlaced_png(array)
    np.testing.assert_array_equal(to_array(decode(data)), pil_bgr(data))
    # Without its last pass the data cannot fill the rows: refused, as a truncated file is.
    assert decode(interlaced_png(array, 6)).empty()

# --- TIFF layouts of other writers ------------------------------------------------------

@pytest.mark.parametrize("name", [
    "tile256-on-100x40.tif",  # tiles reaching past the image, as tiffcp -t writes small images
    "associated-alpha-2x1.tif",  # premultiplied colour
    "gray-separate-planes-4x4.tif",  # one sample, planar configuration 2
    "hopper-bigtiff.tif",
])
def test_tiff_files_read_as_pillow_reads_them(name):
    data = fixture(name)
    np.testing.assert_array_equal(to_array(decode(data)), pil_bgr(data))


def test_tiff_associated_alpha_is_divided_out():
    got = to_array(decode(fixture("associated-alpha-2x1.tif")))
    assert got[0, 0].tolist() == [39, 99, 199, 128]  # stored 20 50 100 128


def test_tiff_gray_with_alpha_as_pillow_writes_it():
    la = np.dstack([GRAY, 255 - GRAY])
    data = pil_bytes(Image.fromarray(la, "LA"), "TIFF", compression="tiff_lzw")
    np.testing.assert_array_equal(to_array(decode(data)), np.dstack([GRAY, GRAY, GRAY, 255 - GRAY]))


def test_tiff_tall_zstd_strip():
    rows = 17 << 20  # a strip above 16 MiB, of 136 bytes a million rows
    got = decode(one_strip_gray_tiff(1, rows, 50000, zstd_rle_frame(rows)))
    assert (got.rows, got.cols, got.type()) == (rows, 1, pyovix.OV_8UC1)
    np.testing.assert_array_equal(to_array(got)[::1 << 16, 0], (np.arange(rows >> 16) // 2) % 256)
    # The same strip under an image of one more row: its data ends short.
    assert decode(one_strip_gray_tiff(1, rows + 1, 50000, zstd_rle_frame(rows))).empty()


def test_read_modes():
    data = encode(".png", sample((5, 6, 4), np.uint16))
    types = {pyovix.kImreadUnchanged: pyovix.OV_16UC4, pyovix.kImreadGrayscale: pyovix.OV_8UC1,
             pyovix.kImreadColor: pyovix.OV_8UC3, pyovix.kImreadAnyDepth: pyovix.OV_16UC1,
             pyovix.kImreadAnyColor: pyovix.OV_8UC3, pyovix.kImreadAnyDepth | pyovix.kImreadAnyColor: pyovix.OV_16UC3}
    for flags, t in types.items():
        assert decode(data, flags).type() == t, flags
    gray = decode(encode(".png", GRAY), pyovix.kImreadColor)
    np.testing.assert_array_equal(to_array(gray), np.repeat(GRAY[:, :, None], 3, axis=2))


# --- damaged input ---------------------------------------------------------------------

@pytest.mark.parametrize("ext", [".png", ".jpg", ".tif", ".bmp"])
def test_truncated_and_corrupted_buffers_give_an_empty_matrix(ext):
    data = encode(ext, RGB)
    for keep in (0, 1, 8, len(data) // 2, len(data) - 1):
        assert decode(data[:keep]).empty(), keep
    rng = np.random.default_rng(11)
    for _ in range(200):  # random damage: any answer but a crash; mostly empty
        damaged = bytearray(data)
        for i in rng.integers(0, len(data), 4):
            damaged[i] = rng.integers(0, 256)
        decode(bytes(damaged))
    assert decode(b"not an image at all").empty()


# --- files ------------------------------------------------------------------------------

def test_files_with_non_ascii_paths(tmp_path):
    array = sample((4, 5, 3), np.uint8)
    wide = str(tmp_path / "\u00e9t\U0001F600.png")
    assert pyovix.imwrite(wide, to_input(array)) is True
    assert os.path.exists(wide)
    np.testing.assert_array_equal(to_array(pyovix.imread(wide, pyovix.kImreadUnchanged)), array)
    np.testing.assert_array_equal(to_array(pyovix.imread_ascii(wide)), array)
    assert pyovix.have_image_reader(wide) is True
    narrow = str(tmp_path / "n\u00e4rrow.tif")
    assert pyovix.imwrite_ascii(narrow, to_input(array), [pyovix.kImwriteTiffCompression, 8]) is True
    np.testing.assert_array_equal(to_array(pyovix.imread_ascii(narrow, -1)), array)
    missing = pyovix.imread(str(tmp_path / "missing.png"))
    assert isinstance(missing, pyovix.Mat) and missing.empty()
    assert pyovix.imwrite(str(tmp_path / "x.gif"), to_input(array)) is False
    assert pyovix.imwrite(str(tmp_path / "bad\0.png"), to_input(array)) is False
    assert sorted(os.listdir(tmp_path)) == sorted(["\u00e9t\U0001F600.png", "n\u00e4rrow.tif"])
    assert [pyovix.have_image_writer(n) for n in ("a.jpg", "a.tiff", "a.dib", "a.gif")] == [True, True, True, False]
    assert pyovix.have_image_reader(str(tmp_path)) is False


# Each reader of a path given a FIFO that no process writes to.  Opening such a FIFO for reading
# waits for a writer, so every call runs in a child with SIGINT ignored (as in a background job):
# it must answer by itself.
FIFO_READERS = [
    ("imread", "pyovix.imread(path).empty()", "True"),
    ("imread_ascii", "pyovix.imread_ascii(path).empty()", "True"),
    ("have_image_reader", "pyovix.have_image_reader(path)", "False"),
    ("OvImage.parse_from_file", "pyovix.OvImage().parse_from_file(path)", "False"),
    ("Label.parse_from_file", "pyovix.Label().parse_from_file(path)", "False"),
]


@pytest.mark.parametrize("name,call,answer", FIFO_READERS, ids=[r[0] for r in FIFO_READERS])
def test_path_readers_refuse_a_fifo_without_waiting(tmp_path, name, call, answer):
    path = str(tmp_path / "pipe.png")
    os.mkfifo(path)
    code = ("import signal, sys; signal.signal(signal.SIGINT, signal.SIG_IGN); import pyovix; "
            "path = sys.argv[1]; print(%s)" % call)
    try:
        done = subprocess.run([sys.executable, "-c", code, path], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        pytest.fail(name + " waits on a FIFO")
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == answer


def test_imdecode_destination_and_inputs():
    data = encode(".png", GRAY)
    dst = pyovix.Mat()
    got = pyovix.imdecode(data, -1, dst)
    assert got is not dst and dst.rows == 10 and got.rows == 10
    assert pyovix.imdecode(data, -1, None).rows == 10
    for source in (bytearray(data), list(data), iter(list(data))):
        np.testing.assert_array_equal(to_array(pyovix.imdecode(source, -1)), GRAY)
    vec = pyovix.ByteVec()
    assert pyovix.imencode("png", to_input(GRAY), vec) is True
    np.testing.assert_array_equal(to_array(pyovix.imdecode(vec, -1)), GRAY)


IMREAD = ["ovix::imread(std::wstring const &,ovix::ImreadModes)", "ovix::imread(std::wstring const &)"]
IMENCODE = ["ovix::imencode(ovix::String const &,ovix::InputArray,std::vector< uchar,std::allocator< uchar > > &,"
            "std::vector< int,std::allocator< int > > const &)",
            "ovix::imencode(ovix::String const &,ovix::InputArray,std::vector< uchar,std::allocator< uchar > > &)"]
IMWRITE = ["ovix::imwrite(std::wstring const &,ovix::InputArray,std::vector< int,std::allocator< int > > const &)",
           "ovix::imwrite(std::wstring const &,ovix::InputArray)"]
IMDECODE = ["ovix::imdecode(ovix::InputArray,ovix::ImreadModes)",
            "ovix::imdecode(std::vector< uchar,std::allocator< uchar > > const &,ovix::ImreadModes)",
            "ovix::imdecode(ovix::InputArray,ovix::ImreadModes,ovix::Mat *)",
            "ovix::imdecode(std::vector< uchar,std::allocator< uchar > > const &,ovix::ImreadModes,ovix::Mat *)"]
READER = ["ovix::have_image_reader(ovix::String const &)", "ovix::have_image_reader(std::wstring const &)"]


def test_argument_errors():
    m = to_input(GRAY)
    cases = [
        (pyovix.imread, (None,), "invalid null reference in method 'imread', argument 1 of type 'std::wstring const &'"),
        (pyovix.imread, ("x.png", 2 ** 31), overload_text("imread", IMREAD)),
        (pyovix.imread, (), overload_text("imread", IMREAD)),
        (pyovix.imread, (5,), overload_text("imread", IMREAD)),
        (pyovix.imread, ("a", 1, 2), "imread expected at most 2 arguments, got 3\nAdditional information:\n"
         + overload_text("imread", IMREAD)),
        (pyovix.imencode, (None, m, pyovix.ByteVec()),
         "invalid null reference in method 'imencode', argument 1 of type 'ovix::String const &'"),
        (pyovix.imencode, (".png", m, bytearray()), overload_text("imencode", IMENCODE)),
        (pyovix.imencode, (".png", m, pyovix.ByteVec(), [1.5]), overload_text("imencode", IMENCODE)),
        (pyovix.imencode, (".png", m, pyovix.ByteVec(), None), "invalid null reference in method 'imencode', "
         "argument 4 of type 'std::vector< int,std::allocator< int > > const &'"),
        (pyovix.imencode, (".png", to_mat(GRAY), pyovix.ByteVec()), overload_text("imencode", IMENCODE)),
        (pyovix.imencode, (".png", None, pyovix.ByteVec()), overload_text("imencode", IMENCODE)),
        (pyovix.imwrite, ("x.png", to_mat(GRAY)), overload_text("imwrite", IMWRITE)),
        (pyovix.imwrite, ("x.png", m, None), "invalid null reference in method 'imwrite', "
         "argument 3 of type 'std::vector< int,std::allocator< int > > const &'"),
        (pyovix.imdecode, (None, 1), "invalid null reference in method 'imdecode', argument 1 of type "
         "'std::vector< uchar,std::allocator< uchar > > const &'"),
        (pyovix.imdecode, ([256], 1), overload_text("imdecode", IMDECODE)),
        (pyovix.imdecode, ([-1], 1), overload_text("imdecode", IMDECODE)),
        (pyovix.imdecode, (b"x",), overload_text("imdecode", IMDECODE)),
        (pyovix.have_image_reader, (None,),
         "invalid null reference in method 'have_image_reader', argument 1 of type 'std::wstring const &'"),
        (pyovix.have_image_reader, (), overload_text("have_image_reader", READER)),
        (pyovix.imread_ascii, ("\udc80",), overload_text("imread_ascii", [
            "ovix::imread(ovix::String const &,ovix::ImreadModes)", "ovix::imread(ovix::String const &)"])),
    ]
    for function, args, text in cases:
        with pytest.raises(TypeError) as err:
            function(*args)
        assert str(err.value) == text, (function.__name__, args)


def test_docstrings():
    assert pyovix.imread.__doc__ is None and pyovix.imwrite.__doc__ is None
    assert pyovix.imread_ascii.__doc__.startswith(" Loads an image from a file.")
    assert "By default number of pixels must be less than 2^30." in pyovix.imread_ascii.__doc__
    assert pyovix.imwrite_ascii.__doc__.startswith(" Saves an image to a specified file.")
    assert pyovix.imdecode.__doc__.startswith(" Reads an image from a buffer in memory.")
    assert pyovix.imencode.__doc__.startswith(" Encodes an image into a memory buffer.")
    assert "*Overload 2:*" in pyovix.have_image_writer.__doc__


def test_images_through_every_adaptor(tmp_path):
    """imwrite and imencode take any of the three adaptors; a list of matrices makes the pages
    of one TIFF file; imdecode reads the bytes an adaptor names."""
    gray = to_mat(GRAY)
    for adaptor in (pyovix._InputArray(gray), pyovix._OutputArray(gray), pyovix._InputOutputArray(gray)):
        buf = pyovix.ByteVec()
        assert pyovix.imencode(".png", adaptor, buf) is True
        np.testing.assert_array_equal(to_array(pyovix.imdecode(bytes(buf), -1)), GRAY)
    pages = [sample((6, 7, 3), np.uint8, seed) for seed in (1, 2, 3)]
    stack = pyovix.OvMatVec()
    for page in pages:
        stack.append(to_mat(page))
    path = str(tmp_path / "pages.tif")
    assert pyovix.imwrite(path, pyovix._InputArray(stack)) is True
    with Image.open(path) as tif:
        assert tif.n_frames == 3
        for i, page in enumerate(pages):
            tif.seek(i)
            np.testing.assert_array_equal(np.asarray(tif.convert("RGB"))[:, :, ::-1], page)
    assert pyovix.imwrite(str(tmp_path / "pages.png"), pyovix._InputArray(stack)) is False
    # imdecode's adaptor form: the bytes of an 8-bit matrix, row by row.
    data = encode(".png", GRAY)
    row = np.frombuffer(data, np.uint8)[None, :]
    got = pyovix.imdecode(pyovix._InputArray(to_mat(row)), -1)
    np.testing.assert_array_equal(to_array(got), GRAY)
    wide = to_mat(np.zeros((1, 8), np.uint16))
    assert pyovix.imdecode(pyovix._InputArray(wide), -1).empty()
