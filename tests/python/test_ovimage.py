"""OvImage: string and file round trips, the image list as an OvMatVec, clones, and the argument
rules of the wrappers."""

import gc
import os

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, array_of, mat_from, raises_text

VEC = "std::vector< ovix::Mat,std::allocator< ovix::Mat > > const &"


def mat_vec(*arrays):
    v = pyovix.OvMatVec()
    for a in arrays:
        v.append(mat_from(a))
    return v


def arrays_of(vec):
    return [array_of(m) for m in vec]


SAMPLES = [np.arange(24, dtype=np.uint8).reshape(4, 6),
           np.random.default_rng(1).integers(0, 65536, (3, 5, 3)).astype(np.uint16),
           np.random.default_rng(2).normal(size=(2, 7, 4)).astype(np.float32),
           np.random.default_rng(3).normal(size=(5, 1)).astype(np.float64)]


@pytest.mark.parametrize("sample", SAMPLES, ids=lambda a: f"{a.dtype}x{a.shape}")
def test_string_round_trip(sample):
    images = pyovix.OvImage()
    assert images.set_images(mat_vec(sample, sample[::-1].copy())) is True
    text = images.serialize_to_string()
    assert isinstance(text, str) and text.isascii() and text.startswith("OVIMG 1 2\n")
    other = pyovix.OvImage()
    assert other.parse_from_string(text) is True
    got = arrays_of(other.get_images())
    np.testing.assert_array_equal(got[0], sample)
    np.testing.assert_array_equal(got[1], sample[::-1])
    assert other.serialize_to_string() == text


def test_refused_strings():
    images = pyovix.OvImage()
    assert images.set_images(mat_vec(SAMPLES[0])) is True
    text = images.serialize_to_string()
    # Malformed forms are the library's refusal: False, and the container keeps its images.
    for bad in ("", text[:-2], text + "x", text.replace("OVIMG", "OVIMX"), text + "\0"):
        assert images.parse_from_string(bad) is False
    np.testing.assert_array_equal(array_of(images.get_images()[0]), SAMPLES[0])
    # No UTF-8 form, or not a str: refused by the wrapper.
    for bad in (text + "\udcff", text.encode()):
        raises_text(TypeError, "in method 'OvImage_parse_from_string', argument 2 of type 'std::string const &'",
                    images.parse_from_string, bad)
    raises_text(TypeError, "invalid null reference in method 'OvImage_parse_from_string', argument 2 of type "
                "'std::string const &'", images.parse_from_string, None)


def test_files(tmp_path):
    images = pyovix.OvImage()
    assert images.set_images(mat_vec(*[SAMPLES[1]] * 3)) is True
    path = str(tmp_path / "st\u00e4ck.ovimg")
    assert images.save_to_file(path) is True
    with open(path, encoding="ascii") as f:
        assert f.read() == images.serialize_to_string()
    back = pyovix.OvImage()
    assert back.parse_from_file(path) is True
    assert len(back.get_images()) == 3
    assert back.parse_from_file(str(tmp_path / "missing.ovimg")) is False
    # A NUL would cut the path short: refused, and no file appears.
    assert images.save_to_file(str(tmp_path / "cut\0.ovimg")) is False
    assert os.listdir(tmp_path) == ["st\u00e4ck.ovimg"]
    raises_text(TypeError, "invalid null reference in method 'OvImage_parse_from_file', argument 2 of type "
                "'std::string const &'", back.parse_from_file, None)
    raises_text(TypeError, "invalid null reference in method 'OvImage_save_to_file', argument 2 of type "
                "'std::string const &'", back.save_to_file, None)


def test_image_list():
    images = pyovix.OvImage()
    a, b = SAMPLES[0], SAMPLES[0] + 1
    assert images.set_images(mat_vec(a, b)) is True
    got = images.get_images()
    assert isinstance(got, pyovix.OvMatVec) and len(got) == 2
    got.append(mat_from(a))  # a separate list
    assert len(images.get_images()) == 2
    assert images.set_images(mat_vec(a, a[:, :5].copy())) is False  # sizes differ
    assert images.set_images(mat_vec(a, a.astype(np.uint16))) is False  # depths differ
    assert len(images.get_images()) == 2
    raises_text(TypeError, f"in method 'OvImage_set_images', argument 2 of type '{VEC}'",
                images.set_images, [mat_from(a)])
    raises_text(TypeError, f"invalid null reference in method 'OvImage_set_images', argument 2 of type '{VEC}'",
                images.set_images, None)
    assert images.set_images(pyovix.OvMatVec()) is True
    assert len(images.get_images()) == 0


def test_clone_is_deep_and_released_in_any_order():
    source = pyovix.OvImage()
    assert source.set_images(mat_vec(SAMPLES[2])) is True
    clone = source.clone()
    assert isinstance(clone, pyovix.OvImage)
    clone.get_images()[0].set_to(pyovix.OvScalar(0))  # the clone's own pixels
    np.testing.assert_array_equal(array_of(source.get_images()[0]), SAMPLES[2])
    assert clone.set_images(pyovix.OvMatVec()) is True
    assert len(source.get_images()) == 1
    del source
    gc.collect()
    assert clone.serialize_to_string() == "OVIMG 1 0\n"
    again = clone.clone()
    del clone
    gc.collect()
    assert len(again.get_images()) == 0


def test_wrong_self_and_help_texts():
    raises_text(TypeError, "in method 'OvImage_save_to_file', argument 1 of type 'ovix::extend::OvImage const *'",
                _pyovix.OvImage_save_to_file, pyovix.ByteVec(), "x")
    raises_text(TypeError, "in method 'OvImage_parse_from_file', argument 1 of type 'ovix::extend::OvImage *'",
                _pyovix.OvImage_parse_from_file, pyovix.ByteVec(), "x")
    raises_text(TypeError, "OvImage_set_images expected 2 arguments, got 1", _pyovix.OvImage_set_images,
                pyovix.OvImage())
    assert _pyovix.delete_OvImage(None) is None
    assert _pyovix.OvImage_clone.__doc__.startswith("deep copy of this OvImage")
    assert _pyovix.OvImage_parse_from_file.__doc__.startswith("parse from a .ovimg file")
    assert _pyovix.new_OvImage.__doc__ is None
