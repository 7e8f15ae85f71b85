"""Digest classes: agreement with hashlib, argument rules and the size check on borrowed data."""

import hashlib
import random

import pytest

import pyovix
from conftest import _pyovix

CLASSES = [
    (pyovix.MD5, hashlib.md5, 32),
    (pyovix.SHA1, hashlib.sha1, 40),
    (pyovix.SHA256, hashlib.sha256, 64),
    (lambda: pyovix.SHA3(), hashlib.sha3_256, 64),
    (lambda: pyovix.SHA3(pyovix.SHA3_kBits224), hashlib.sha3_224, 56),
    (lambda: pyovix.SHA3(pyovix.SHA3_kBits384), hashlib.sha3_384, 96),
    (lambda: pyovix.SHA3(pyovix.SHA3_kBits512), hashlib.sha3_512, 128),
]
IDS = ["md5", "sha1", "sha256", "sha3", "sha3-224", "sha3-384", "sha3-512"]


def random_texts():
    rng = random.Random(5)
    alphabet = "abcXYZ019 \x00é€😀"
    lengths = list(range(0, 70)) + [127, 128, 129, 135, 136, 137, 1000, 4099]
    return ["".join(rng.choice(alphabet) for _ in range(n)) for n in lengths]


TEXTS = random_texts()


@pytest.mark.parametrize("make, reference, length", CLASSES, ids=IDS)
def test_digests_agree_with_hashlib(make, reference, length):
    digest = make()
    assert digest.get_hash().lower() == reference(b"").hexdigest()
    running = reference()
    for text in TEXTS:
        data = text.encode("utf-8")
        assert digest(text).lower() == reference(data).hexdigest()
        assert make()(text, len(data)).lower() == reference(data).hexdigest()
        assert make()(text, len(data) // 2).lower() == reference(data[:len(data) // 2]).hexdigest()
    digest = make()
    for text in TEXTS:
        data = text.encode("utf-8")
        digest.add(text, len(data))
        running.update(data)
    assert len(digest.get_hash()) == length
    assert digest.get_hash().lower() == running.hexdigest()
    digest.reset()
    assert digest.get_hash().lower() == reference(b"").hexdigest()


def test_size_counts_utf8_bytes():
    md5 = pyovix.MD5()
    assert md5("abc", 2) == hashlib.md5(b"ab").hexdigest()
    assert md5("é") == hashlib.md5("é".encode()).hexdigest()
    assert md5("é", 1) == hashlib.md5("é".encode()[:1]).hexdigest()


@pytest.mark.parametrize("call", [
    lambda d: d("abc", 4),
    lambda d: d.add("abc", 4),
    lambda d: d.add("é", 3),
    lambda d: d(None, 1),
    lambda d: d.add(None, 1),
])
def test_a_size_beyond_the_data_is_refused(call):
    digest = pyovix.SHA256()
    digest.add("x", 1)
    before = digest.get_hash()
    with pytest.raises(ValueError, match="argument 3 of type 'size_t'"):
        call(digest)
    assert digest.get_hash() == before


def test_none_with_size_zero_digests_nothing():
    assert pyovix.MD5()(None, 0) == hashlib.md5(b"").hexdigest()


OVERLOAD_MD5 = ("Wrong number or type of arguments for overloaded function 'MD5___call__'.\n"
                "  Possible C/C++ prototypes are:\n"
                "    ovix::hash::MD5::operator ()(char const *,size_t)\n"
                "    ovix::hash::MD5::operator ()(std::string const &)\n")


@pytest.mark.parametrize("args", [(b"abc",), (bytearray(b"abc"), 3), ("abc", -1), ("\udcff",), ()])
def test_unfit_calls_end_in_the_overload_message(args):
    with pytest.raises(TypeError) as err:
        pyovix.MD5()(*args)
    assert str(err.value) == OVERLOAD_MD5


def test_too_many_items_in_a_call():
    with pytest.raises(TypeError) as err:
        pyovix.MD5()("a", 1, 2)
    assert str(err.value) == "MD5___call__ expected at most 3 arguments, got 4\nAdditional information:\n" + OVERLOAD_MD5


@pytest.mark.parametrize("args, error, message", [
    (("abc", -1), OverflowError, "in method 'MD5_add', argument 3 of type 'size_t'"),
    (("abc", 1.0), TypeError, "in method 'MD5_add', argument 3 of type 'size_t'"),
    (("\udcff", 1), TypeError, "in method 'MD5_add', argument 2 of type 'char const *'"),
    ((b"abc", 1), TypeError, "in method 'MD5_add', argument 2 of type 'char const *'"),
])
def test_add_argument_errors(args, error, message):
    with pytest.raises(error) as err:
        pyovix.MD5().add(*args)
    assert str(err.value) == message


def test_text_with_embedded_zero_is_digested_whole():
    assert pyovix.SHA1()("a\x00b") == hashlib.sha1(b"a\x00b").hexdigest()


def test_text_none_is_a_null_reference():
    with pytest.raises(TypeError) as err:
        _pyovix.MD5___call__(pyovix.MD5(), None)
    assert str(err.value) == "invalid null reference in method 'MD5___call__', argument 2 of type 'std::string const &'"


@pytest.mark.parametrize("size", [2**40, 1.5])
def test_sha3_refuses_unfit_sizes(size):
    with pytest.raises(TypeError) as err:
        pyovix.SHA3(size)
    assert str(err.value) == (
        "Wrong number or type of arguments for overloaded function 'new_SHA3'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    ovix::hash::SHA3::SHA3(ovix::hash::SHA3::Bits)\n"
        "    ovix::hash::SHA3::SHA3()\n")


def test_sha3_default_size():
    assert pyovix.SHA3()("abc") == pyovix.SHA3(256)("abc") == pyovix.SHA3(pyovix.SHA3_kBits256)("abc")


def test_docstrings():
    assert _pyovix.MD5___call__.__doc__ == (
        "\n*Overload 1:*\nbrief compute MD5 of a memory block\n\n|\n\n*Overload 2:*\n"
        "brief compute MD5 of a string, excluding final zero\n")
    assert _pyovix.SHA256_get_hash.__doc__ == "\n:rtype: string\n:return: latest hash as 64 hex characters\n"
    assert _pyovix.MD5_reset.__doc__ == "brief restart"
