"""Binary archives from Python: Buffer, BinaryOutputArchive and BinaryInputArchive, the byte
layouts of every archivable class the module has, chained operators and their lifetimes, and
short, damaged or hostile input."""

import gc
import os
import struct

import numpy as np
import pytest

from conftest import _pyovix, mat_from, raises_text
import pyovix as m

TABLE = os.path.join(os.path.dirname(__file__), "..", "..", "python", "serialize", "archivable.tsv")


def bytes_of(buf):
    out = bytearray(buf.byte_size())
    assert buf.dump_data(out, len(out))
    return bytes(out)


def buffer_of(data):
    """A Buffer holding exactly these bytes (text cannot carry them: it goes through UTF-8)."""
    padded = data + b"\0" * (-len(data) % 8)
    ar = m.BinaryOutputArchive()
    for i in range(0, len(padded), 8):
        ar.write(m.Point2i(*struct.unpack("<ii", padded[i:i + 8])))
    full = ar.pop_buffer()
    out = m.Buffer()
    m.BinaryInputArchive(full).read(out, len(data))
    return out


def written(*values):
    ar = m.BinaryOutputArchive()
    for v in values:
        ar & v
    return bytes_of(ar.pop_buffer())


def short(n, read):
    return f"Failed to read {n} bytes from input stream! Read {read}"


# ---- Buffer ----

@pytest.mark.parametrize("text, count, stored, view", [
    ("abc", 3, b"abc", "abc"),
    ("abc", 4, b"abc\0", "abc"),
    ("abc", 2, b"ab", "ab"),
    ("\u00e9", 2, b"\xc3\xa9", "\u00e9"),
    ("", 1, b"\0", ""),
    (None, 0, b"", ""),
])
def test_buffer_from_text(text, count, stored, view):
    b = m.Buffer(text, count)
    assert bytes_of(b) == stored
    assert b.byte_size() == len(stored)
    assert b.data() == view


@pytest.mark.parametrize("data, view", [
    (b"\xff", "\udcff"),
    (b"a\0b", "a"),
    (b"\xc3\x28", "\udcc3("),
    (b"\0\0\0\0", ""),
    (b"xyz", "xyz"),
])
def test_buffer_text_view_stops_at_zero_and_escapes(data, view):
    assert buffer_of(data).data() == view


def test_buffer_refusals():
    with pytest.raises(TypeError, match="new_Buffer"):
        m.Buffer(b"abc", 3)
    with pytest.raises(TypeError, match="new_Buffer"):
        m.Buffer("\udcc3(", 2)  # no UTF-8 form
    with pytest.raises(ValueError, match="exceeds the 4 bytes"):
        m.Buffer("abc", 5)
    with pytest.raises(ValueError):
        m.Buffer(None, 1)
    with pytest.raises(TypeError, match="new_Buffer"):
        m.Buffer("abc", -1)  # the dispatcher tests the count first
    b = m.Buffer("ab", 2)
    with pytest.raises(ValueError):
        b.append("xy", 4)
    assert bytes_of(b) == b"ab"


def test_buffer_append_and_dump():
    b = m.Buffer("ab", 2)
    b.append("xy", 2)
    other = m.Buffer("cd", 2)
    b.append(other)
    assert bytes_of(b) == b"abxycd" and bytes_of(other) == b"cd"
    assert m.Buffer().empty() and m.Buffer().byte_size() == 0
    out = bytearray(3)
    assert b.dump_data(out, 2, 3) is True and out == b"xyc"
    assert b.dump_data(out, 5, 3) is False and out == b"xyc"  # outside: nothing copied
    with pytest.raises(ValueError):
        b.dump_data(bytearray(2), 3)  # storage too small
    with pytest.raises(TypeError):
        b.dump_data("abc", 3)  # a str is never written into
    with pytest.raises(TypeError):
        b.dump_data(b"abc", 3)


def test_call_forms_and_their_texts():
    b = m.Buffer("ab", 2)
    overload = ("Wrong number or type of arguments for overloaded function 'Buffer_dump_data'.\n"
                "  Possible C/C++ prototypes are:\n"
                "    ovix::serialize::Buffer::dump_data(char *,size_t,size_t)\n"
                "    ovix::serialize::Buffer::dump_data(char *,size_t)\n")
    raises_text(TypeError, overload, _pyovix.Buffer_dump_data, b, 1, 2, 3)
    raises_text(TypeError, "in method 'Buffer_dump_data', argument 1 of type 'ovix::serialize::Buffer *'",
                _pyovix.Buffer_dump_data, None, bytearray(2), 2)
    raises_text(TypeError, "new_BinaryOutputArchive expected 0 arguments, got 1", _pyovix.new_BinaryOutputArchive, 1)
    assert isinstance(m.BinaryOutputArchive(), m.BinaryOutputArchive)
    ar = m.BinaryOutputArchive()
    with pytest.raises(TypeError) as err:
        ar.write(None)  # None is no value of any archivable type
    assert type(err.value) is TypeError
    assert str(err.value).startswith("Wrong number or type of arguments for overloaded function "
                                      "'BinaryOutputArchive_write'.\n  Possible C/C++ prototypes are:\n")
    assert ar.pop_buffer().byte_size() == 0


# The vision-library objects in the order of the archives' prototype lists (the base decoder
# before the decoders derived from it).
OBJECT_PROTOTYPE_ORDER = [
    "RangeImage", "Plane3D", "Sphere3D", "Line3D", "LineSeg3D", "Circle3D", "AlignedBox3D", "Box3D",
    "Cylinder3D", "CalibBoardModel", "CameraIntrinParamNoneLinear", "CameraModel", "PointPairCameraModel",
    "Pose3DRT", "CameraModelPack", "HeightCalculator", "Plane3DEstimator", "VolumeCalculator",
    "Code2DDecoderBase", "DMCodeDecoder", "QRCodeDecoder", "OvvCode2DDecoder"]


@pytest.mark.parametrize("call, prefix, form", [
    (lambda: m.BinaryOutputArchive().write(None), "ovix::serialize::BinaryOutputArchive::write(", " const &)"),
    (lambda: m.BinaryInputArchive(m.Buffer()).read(None), "ovix::serialize::BinaryInputArchive::read(", " &)"),
])
def test_prototype_lists_follow_the_archivable_order(call, prefix, form):
    with pytest.raises(TypeError) as err:
        call()
    types = [line.strip()[len(prefix):-len(form)] for line in str(err.value).splitlines()
             if line.strip().startswith(prefix + "ovix::") and line.endswith(form)]
    after_model = types[types.index("ovix::TemplateMatchModel") + 1:]
    assert after_model == ["ovix::" + name for name in OBJECT_PROTOTYPE_ORDER]


# ---- archives ----

def test_pop_buffer_and_clear():
    ar = m.BinaryOutputArchive()
    ar.write("abc", 3)
    assert bytes_of(ar.pop_buffer()) == b"abc"
    assert ar.pop_buffer().byte_size() == 0
    ar.write("abc", 4).write(m.Buffer("de", 2))
    assert bytes_of(ar.pop_buffer()) == b"abc\0de"
    ar.write("zz", 2)
    ar.clear()
    assert ar.pop_buffer().empty()
    with pytest.raises(TypeError):
        _pyovix.new_BinaryOutputArchive(1)


def test_answers_are_new_proxies_of_the_same_archive():
    ar = m.BinaryOutputArchive()
    view = ar.write(m.Point2f(1.5, -2))
    assert view is not ar
    view.write(m.Point2f(1.5, -2))
    (ar & m.Ring2f()) & m.Ring2fVec()
    assert bytes_of(ar.pop_buffer()) == bytes.fromhex("0000c03f000000c0") * 2 + bytes(16)


def test_chains_keep_their_archive_alive():
    # The owning proxy of the archive goes at once; the answers must keep the archive.
    view = m.BinaryOutputArchive().write(m.Point2i(1, 2)).write(m.Point2i(3, 4))
    gc.collect()
    buf = view.pop_buffer()
    ia = m.BinaryInputArchive(buf)
    p, q = m.Point2i(), m.Point2i()
    ia &= p
    gc.collect()
    ia &= q
    assert (p.x, p.y, q.x, q.y) == (1, 2, 3, 4)


def test_input_archive_raw_reads_and_reset():
    ia = m.BinaryInputArchive("abcdef", 6)
    assert ia.byte_size() == 6
    out = bytearray(2)
    ia.read(out, 2)
    assert out == b"ab"
    b = m.Buffer()
    ia.read(b, 3)
    assert bytes_of(b) == b"cde"
    with pytest.raises(RuntimeError, match=short(2, 1)):
        ia.read(b, 2)
    with pytest.raises(ValueError):
        ia.read(bytearray(1), 2)
    ia.reset_buffer(m.Buffer("xy", 2))
    ia.read(out, 2)
    assert out == b"xy"
    ia.reset_buffer("é", 2)
    ia.read(out, 2)
    assert out == "é".encode()
    with pytest.raises(TypeError):
        ia.reset_buffer(None)
    with pytest.raises(TypeError):
        m.BinaryInputArchive(b"abc", 3)


# ---- geometry layouts ----

def polygon_f():
    p = m.Polygon2f()
    for x, y in [(0, 0), (0, 1), (1, 1), (1, 0)]:
        p.outer.append(m.Point2f(x, y))
    return p


@pytest.mark.parametrize("value, hexbytes", [
    (m.Radian(1.0), "0000803f"),
    (m.Point2i(1, -1), "01000000ffffffff"),
    (m.Point2f(1.5, -2), "0000c03f000000c0"),
    (m.Vector2f(1.5, -2), "0000c03f000000c0"),
    (m.Size2f(1.5, -2), "0000c03f000000c0"),
    (m.Size2i(2**32 - 1, 1), "ffffffff01000000"),
    (m.Circle2i(m.Point2i(1, 2), 2.5), "010000000200000000002040"),
    (m.Ring2f(), "00" * 8),
    (m.LineString2i(), "00" * 8),
    (m.Point2fVec(), "00" * 8),
    (m.Polygon2i(), "00" * 16),
    (polygon_f(), "0400000000000000" + "00000000" * 2 + "000000000000803f" + "0000803f" * 2
     + "0000803f00000000" + "00" * 8),
])
def test_geometry_worked_bytes(value, hexbytes):
    assert written(value) == bytes.fromhex(hexbytes)
    ar = m.BinaryOutputArchive()
    ar.write(value)
    assert bytes_of(ar.pop_buffer()) == bytes.fromhex(hexbytes)


def test_sequence_classes_are_archived_as_themselves():
    pts = [m.Point2f(1, 2), m.Point2f(3, 4)]
    assert written(m.Ring2f(pts)) == written(m.Point2fVec(pts)) == written(m.LineString2f(pts))
    with pytest.raises(TypeError, match="Possible C/C\\+\\+ prototypes"):
        m.BinaryOutputArchive().write(pts)
    with pytest.raises(TypeError, match="unsupported operand"):
        m.BinaryOutputArchive() & pts
    with pytest.raises(TypeError, match="unsupported operand"):
        m.BinaryOutputArchive() & 1
    with pytest.raises(TypeError, match="BinaryOutputArchive_write"):
        m.BinaryOutputArchive().write(1)
    with pytest.raises(TypeError, match="BinaryInputArchive_read"):
        m.BinaryInputArchive("", 0).read(pts)
    with pytest.raises(TypeError):
        m.BinaryOutputArchive() & m.MultiLineString2f()


def test_reading_fills_in_place_and_converts_nothing():
    ring = m.Ring2f([m.Point2f(9, 9)] * 5)
    m.BinaryInputArchive(buffer_of(written(m.Ring2f([m.Point2f(1, 2), m.Point2f(3, 4)])))) & ring
    assert [(p.x, p.y) for p in ring] == [(1, 2), (3, 4)]
    pi = m.Point2i()
    m.BinaryInputArchive(buffer_of(written(m.Point2f(1.0, 0.0)))).read(pi)
    assert (pi.x, pi.y) == (0x3F800000, 0)
    seg = m.Segment2f(m.Point2f(0, 0), m.Point2f(0, 0))
    m.BinaryInputArchive(buffer_of(written(m.Rect2f(m.Point2f(1, 2), m.Size2f(3, 4))))) & seg
    assert (seg.second.x, seg.second.y) == (3, 4)
    poly = m.Polygon2f()
    m.BinaryInputArchive(buffer_of(written(m.Ring2f([m.Point2f(5, 6)])))) & poly.outer
    assert poly.outer[0].x == 5


def test_geometry_short_reads():
    p = m.Point2f(7, 8)
    with pytest.raises(RuntimeError, match=short(4, 3)):
        m.BinaryInputArchive(buffer_of(b"\1\2\3")) & p
    assert p.y == 8
    ring = m.Ring2f()
    with pytest.raises(RuntimeError, match=short(4, 0)):
        m.BinaryInputArchive(buffer_of(struct.pack("<Qff", 3, 1.5, 2.5))) & ring
    assert [(q.x, q.y) for q in ring] == [(1.5, 2.5), (0, 0), (0, 0)]
    rect = m.Rect2f(m.Point2f(0, 0), m.Size2f(5, 6))
    with pytest.raises(RuntimeError, match=short(4, 0)):
        m.BinaryInputArchive(buffer_of(struct.pack("<ff", 1, 2))).read(rect)
    assert (rect.min_corner.x, rect.size.w) == (1, 5)


@pytest.mark.parametrize("cls", ["Ring2f", "Point2iVec", "MultiSegment2f", "Ring2fVec", "MultiPolygon2i"])
def test_hostile_counts_fail_before_allocating(cls):
    target = getattr(m, cls)()
    with pytest.raises(RuntimeError, match="Failed to read"):
        m.BinaryInputArchive(buffer_of(struct.pack("<Q", 2**62) + b"\1" * 8)) & target
    assert len(target) == 0


# ---- vision values ----

def test_version_words():
    assert written(m.OvSize(), m.OvSize()) == bytes(20)
    assert written(m.OvVec3b(1, 2, 255)) == bytes.fromhex("00000000" "0102ff")
    assert written(m.Range(2, 5)) == bytes.fromhex("00000000" "02000000" "05000000")
    assert written(m.OvScalar()) == bytes(36)
    assert written(m.OvSize(), m.OvRect(), m.OvSize()) == bytes(4 + 8 + 4 + 16 + 8)
    ar = m.BinaryOutputArchive()
    ar & m.Range(1, 2)
    ar.pop_buffer()
    ar & m.Range(1, 2)  # a fresh byte sequence has its own version words
    assert ar.pop_buffer().byte_size() == 12


def test_value_reads():
    s = m.OvSize()
    m.BinaryInputArchive(buffer_of(struct.pack("<Iii", 7, 5, 6))) & s  # any version word
    assert (s.width, s.height) == (5, 6)
    r = m.Range(1, 2)
    with pytest.raises(RuntimeError, match=short(4, 0)):
        m.BinaryInputArchive("", 0) & r
    assert (r.start, r.end) == (1, 2)
    # The second value alone: its first field is taken for the version word.
    with pytest.raises(RuntimeError, match=short(4, 0)):
        m.BinaryInputArchive(buffer_of(struct.pack("<ii", 3, 4))) & r
    ia = m.BinaryInputArchive(buffer_of(struct.pack("<Iiiii", 0, 1, 2, 3, 4)))
    a, b = m.OvSize(), m.OvSize()
    ia.read(a) & b
    assert (a.width, b.height) == (1, 4)
    # A vision value read back as a geometry value: the version word is taken for x.
    q = m.Point2i()
    size = m.OvSize()
    size.width, size.height = 5, 6
    m.BinaryInputArchive(buffer_of(written(size))) & q
    assert (q.x, q.y) == (0, 5)
    v = m.OvVec3d()
    nan_bits = struct.pack("<Q", 0x7FF8000000000123)
    m.BinaryInputArchive(buffer_of(b"\0" * 4 + nan_bits + struct.pack("<dd", -0.0, float("inf")))) & v
    assert written(v)[4:12] == nan_bits
    assert struct.unpack("<d", written(v)[12:20])[0] == 0.0 and np.signbit(v[1])


# ---- round trips over every archivable class the module has ----

def samples():
    P, Pi = m.Point2f, m.Point2i
    ring_f = m.Ring2f([P(0, 0), P(0, 1), P(1, 1)])
    ring_i = m.Ring2i([Pi(0, 0), Pi(0, 1), Pi(1, 1)])
    poly_f = m.Polygon2f()
    poly_f.outer = ring_f
    poly_f.inners.append(ring_f)
    poly_i = m.Polygon2i()
    poly_i.outer = ring_i
    mp_f = m.MultiPolygon2f()
    mp_f.append(poly_f)
    mp_f.append(poly_f)
    mp_i = m.MultiPolygon2i()
    mp_i.append(poly_i)
    ms = m.MultiSegment2f()
    ms.append(m.Segment2f(P(1, 2), P(3, float("nan"))))
    mat = m.Mat()
    assert mat.from_chars(bytes(range(24)), 2, 4, 0, 3)
    size, rect = m.OvSize(), m.OvRect()
    pose = m.Pose3DRT()
    range_image = m.RangeImage()
    range_image.set_image_data(mat_from(np.arange(12, dtype=np.uint16).reshape(3, 4)))
    range_image.set_offset(1, 2, 3)
    height = m.HeightCalculator()
    height.set_tail_frac(0.1, 0.2)
    height.set_mask(mat_from(np.ones((2, 2), np.uint8)))
    estimator = m.Plane3DEstimator()
    estimator.set_neighbor_window(m.OvSize(5, 2))
    volume = m.VolumeCalculator()
    volume.set_minimum_height(0.5)
    pose.rotate(m.OvPoint3d(1, 0, 0), m.OvVec3d(1, 2, 3), m.Radian(0.7)).translate(1, -2, 3)
    size.width, rect.height = -3, 7
    template = np.full((60, 80), 40, np.uint8)
    template[15:45, 20:60] = 200
    template[25:35, 30:40] = 90
    model = m.TemplateMatchModel()
    assert model.train(mat_from(template), m.RotateRect2f(P(40, 30), m.Size2f(60, 44)), 40, 30)
    intrinsics = m.CameraIntrinParamNoneLinear(640, 480, 800, 790, 320.5, 240, -0.2, 0.1, 0.001, 0.002, -0.01)
    point_pair = m.PointPairCameraModel(m.PointPairCameraModel_kAffine)
    point_pair.set_model(mat_from(np.array([[2, -1, 3], [0.5, 2, 4], [0, 0, 1.0]])))

    def decoder(cls):
        d = cls()
        d.set_module_width_range(2, 9)
        d.set_polarity(m.Code2DPolarity_kLightInDark)
        d.set_time_limit(300)
        return d

    return {
        "Radian": m.Radian(0.5), "Vector2f": m.Vector2f(1, -0.0), "Vector2i": m.Vector2i(1, 2),
        "Point2f": P(1.5, -2), "Point2i": Pi(-1, 2**31 - 1),
        "Segment2f": m.Segment2f(P(1, 2), P(3, 4)), "Segment2i": m.Segment2i(Pi(1, 2), Pi(3, 4)),
        "Line2f": m.Line2f(1, 2, 3), "Ray2f": m.Ray2f(P(1, 2), m.Vector2f(0, 1)),
        "Ray2i": m.Ray2i(Pi(1, 2), m.Vector2i(0, 1)), "Size2f": m.Size2f(1, 2), "Size2i": m.Size2i(2**32 - 1, 2),
        "Rect2f": m.Rect2f(P(1, 2), m.Size2f(3, 4)), "Rect2i": m.Rect2i(Pi(1, 2), m.Size2i(3, 4)),
        "RotateRect2f": m.RotateRect2f(P(1, 2), m.Size2f(3, 4), m.Radian(0.5)),
        "RotateRect2i": m.RotateRect2i(Pi(1, 2), m.Size2i(3, 4), m.Radian(0.5)),
        "Arc2f": m.Arc2f(P(1, 2), 3, m.Radian(0.1), m.Radian(0.2)), "Circle2f": m.Circle2f(P(1, 2), 3),
        "Circle2i": m.Circle2i(Pi(1, 2), 2.5), "Ellipse2f": m.Ellipse2f(P(1, 2), m.Size2f(3, 4), m.Radian(0.5)),
        "Point2fVec": m.Point2fVec([P(1, 2), P(3, 4)]), "Point2iVec": m.Point2iVec([Pi(1, 2)]),
        "LineString2f": m.LineString2f([P(1, 2)]), "LineString2i": m.LineString2i([Pi(1, 2), Pi(5, 6)]),
        "Ring2f": ring_f, "Ring2i": ring_i, "MultiPoint2f": m.MultiPoint2f([P(1, 2)]),
        "MultiPoint2i": m.MultiPoint2i([Pi(1, 2)]), "MultiSegment2f": ms,
        "Ring2fVec": m.Ring2fVec([ring_f, ring_f]), "Ring2iVec": m.Ring2iVec([ring_i]),
        "Polygon2f": poly_f, "Polygon2i": poly_i, "MultiPolygon2f": mp_f, "MultiPolygon2i": mp_i,
        "OvVec3b": m.OvVec3b(1, 2, 255), "OvVec3f": m.OvVec3f(1, float("inf"), 3),
        "OvVec3d": m.OvVec3d(1, 2, -0.0), "OvSize": size, "OvScalar": m.OvScalar(), "OvRect": rect,
        "Range": m.Range(5, 2), "Mat": mat,
        "OvPoint": m.OvPoint(-1, 2**31 - 1), "OvPoint2f": m.OvPoint2f(1.5, float("-inf")),
        "OvPoint2d": m.OvPoint2d(0.1, -2), "OvPoint3": m.OvPoint3(1, -2, 3),
        "OvPoint3f": m.OvPoint3f(1.25, 2, -0.0), "OvPoint3d": m.OvPoint3d(1e300, 2, 3),
        "OvSize2f": m.OvSize2f(1.5, 2), "OvSize2d": m.OvSize2d(-1, 2.5),
        "Plane3D": m.Plane3D(m.OvPoint3d(1, 2, 3), m.OvVec3d(0, 3, 4)),
        "Sphere3D": m.Sphere3D(m.OvPoint3d(1, 2, 3), -0.5), "Line3D": m.Line3D(m.OvPoint3d(1, 2, 3), m.OvVec3d(0, 0, 0)),
        "LineSeg3D": m.LineSeg3D(m.OvPoint3d(1, 2, 3), m.OvPoint3d(1, 2, 3)),
        "Circle3D": m.Circle3D(m.OvPoint3d(1, 2, 3), m.OvVec3d(1, 0, 0), 2),
        "AlignedBox3D": m.AlignedBox3D(m.OvPoint3d(1, 2, 3), m.OvVec3d(4, 5, 6)),
        "Box3D": m.Box3D(pose, m.OvVec3d(1, 2, 3)), "Cylinder3D": m.Cylinder3D(pose, 2, 5), "Pose3DRT": pose,
        # No proxy is of the base class itself: a DataMatrix decoder stands for it.
        "Code2DDecoderBase": decoder(m.DMCodeDecoder), "DMCodeDecoder": decoder(m.DMCodeDecoder),
        "QRCodeDecoder": decoder(m.QRCodeDecoder), "OvvCode2DDecoder": decoder(m.OvvCode2DDecoder),
        "RangeImage": range_image, "HeightCalculator": height, "Plane3DEstimator": estimator,
        "VolumeCalculator": volume, "TemplateMatchModel": model,
        "VolumeCalculator": volume, "CalibBoardModel": m.CalibBoardModel(),
        "CameraIntrinParamNoneLinear": intrinsics, "CameraModel": m.CameraModel(intrinsics, "left", pose),
        "PointPairCameraModel": point_pair, "CameraModelPack": m.CameraModelPack(),
    }


def blank(cls):
    return m.DMCodeDecoder() if cls == "Code2DDecoderBase" else getattr(m, cls)()


def wrapped_classes():
    with open(TABLE, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
    return [cls for cls, _, status in rows if status == "wrapped"]


def test_every_wrapped_class_has_a_sample():
    assert sorted(samples()) == sorted(wrapped_classes())


@pytest.mark.parametrize("cls", wrapped_classes())
def test_round_trip(cls):
    value = samples()[cls]
    first = written(value, value)
    target = blank(cls) if cls not in ("Line2f", "Ray2f", "Ray2i", "Segment2f", "Segment2i") else \
        samples()["Rect2f" if cls == "Segment2f" else cls]
    if cls == "Segment2i":
        target = m.Segment2i(m.Point2i(0, 0), m.Point2i(0, 0))
    other = blank(cls) if cls not in ("Line2f", "Ray2f", "Ray2i", "Segment2f", "Segment2i") else target
    ia = m.BinaryInputArchive(buffer_of(first))
    ia & target
    if other is not target:
        ia.read(other)
        assert written(target, other) == first
    else:
        assert written(target, target) == first


# ---- matrices ----

DEPTHS = [np.uint8, np.int8, np.uint16, np.int16, np.int32, np.float32, np.float64, np.float16]


def make_mat(depth, cn, rows=5, cols=7, seed=0):
    data = np.random.default_rng(seed).integers(0, 256, rows * cols * cn * np.dtype(DEPTHS[depth]).itemsize,
                                                dtype=np.uint8).tobytes()
    mat = m.Mat()
    # from_chars makes no 16-bit float matrix: fill a 16-bit integer one and relabel its depth.
    assert mat.from_chars(data, rows, cols, 2 if depth == 7 else depth, cn)
    if depth == 7:
        mat.flags = mat.flags | 7
    assert mat.depth() == depth
    return mat, data


def mat_bytes(mat):
    n = mat.total() * mat.elem_size()
    out = bytearray(n)
    mat.to_chars(out, n)
    return bytes(out)


@pytest.mark.parametrize("depth", range(8))
@pytest.mark.parametrize("cn", [1, 2, 3, 4])
def test_matrices_round_trip_bit_exact(depth, cn):
    mat, data = make_mat(depth, cn, seed=depth * 4 + cn)
    buf = m.BinaryOutputArchive().write(mat).write(mat).pop_buffer()
    a, b = m.Mat(), m.Mat()
    m.BinaryInputArchive(buf) & a & b
    for back in (a, b):
        assert (back.rows, back.cols, back.type()) == (mat.rows, mat.cols, mat.type())
        assert mat_bytes(back) == data


def test_matrix_views_round_trip():
    mat, data = make_mat(2, 3, rows=40, cols=30)
    view = m.Mat(mat, m.Range(3, 37), m.Range(5, 21))
    back = m.Mat()
    m.BinaryInputArchive(buffer_of(written(view))) & back
    full = np.frombuffer(data, np.uint16).reshape(40, 30, 3)
    assert mat_bytes(back) == full[3:37, 5:21].tobytes()


def test_empty_and_bad_matrices():
    assert written(m.Mat()) == bytes(12)
    mat, data = make_mat(0, 1)
    m.BinaryInputArchive(buffer_of(bytes(12))) & mat
    assert mat.empty()
    mat, data = make_mat(0, 1)
    with pytest.raises(RuntimeError, match=short(100, 60)):
        m.BinaryInputArchive(buffer_of(struct.pack("<IQ", 0, 100) + bytes(60))) & mat
    assert mat_bytes(mat) == data
    with pytest.raises(m.IOError if hasattr(m, "IOError") else Exception):
        m.BinaryInputArchive(buffer_of(struct.pack("<IQ", 0, 8) + b"II*\0\0\0\0\0")) & mat
    assert mat_bytes(mat) == data
    with pytest.raises(Exception, match="Error when encode Mat to tif."):
        m.BinaryOutputArchive() & m.Mat([2, 2, 2], 0)
