"""Raw buffers, character case mapping, raw scalars and the stream operator."""

import pytest

import pyovix as P
from conftest import overload_text


def test_fast_malloc_and_free():
    p = P.fast_malloc(64)
    assert p is not None
    assert P.fast_free(p) is None
    with pytest.raises(P.ArgumentsError):  # a second free is refused, not a heap corruption
        P.fast_free(p)
    assert P.fast_free(None) is None
    q = P.fast_malloc(True)  # one byte
    P.fast_free(q)
    for arg, error in [(-1, OverflowError), (1.5, TypeError), ("8", TypeError), (2**64, OverflowError)]:
        with pytest.raises(error) as err:
            P.fast_malloc(arg)
        assert str(err.value) == "in method 'fast_malloc', argument 1 of type 'size_t'"


def test_fast_free_takes_only_raw_buffers():
    with pytest.raises(TypeError) as err:
        P.fast_free(P.Mat())
    assert str(err.value) == "in method 'fast_free', argument 1 of type 'void *'"
    with pytest.raises(TypeError):
        P.fast_free(5)
    for alloc in (P.alloc_singleton_buffer, P.alloc_singleton_new_buffer):
        p = alloc(16)
        assert p is not None
        with pytest.raises(P.ArgumentsError):
            P.fast_free(p)
        with pytest.raises(OverflowError) as err:
            alloc(-1)
        assert str(err.value) == "in method '%s', argument 1 of type 'size_t'" % alloc.__name__


def test_pointer_object_outlives_nothing():
    p = P.fast_malloc(8)
    alias = p
    del p  # releasing a pointer object frees nothing
    P.fast_free(alias)


@pytest.mark.parametrize("fn, arg, want", [
    (P.char_tolower, "A", "a"), (P.char_tolower, "a", "a"), (P.char_tolower, "1", "1"),
    (P.char_tolower, "", "\0"), (P.char_tolower, None, "\0"), (P.char_tolower, 65, "a"),
    (P.char_toupper, "z", "Z"), (P.char_toupper, 90, "Z"), (P.char_toupper, -56, "\udcc8"),
])
def test_char_case(fn, arg, want):
    assert fn(arg) == want


@pytest.mark.parametrize("fn", [P.char_tolower, P.char_toupper])
def test_char_case_refusals(fn):
    name = fn.__name__
    for arg, error in [(200, OverflowError), ("ab", TypeError), ("\u00e4", TypeError), (1.0, TypeError)]:
        with pytest.raises(error) as err:
            fn(arg)
        assert str(err.value) == "in method '%s', argument 1 of type 'char'" % name


SCALAR = ["ovix::scalar_to_raw_data(ovix::Scalar const &,void *,int,int)",
          "ovix::scalar_to_raw_data(ovix::Scalar const &,void *,int)"]


def test_scalar_to_raw_data():
    buf = P.fast_malloc(32)
    try:
        assert P.scalar_to_raw_data(P.OvScalar(1, 2, 3, 4), buf, P.OV_64FC4) is None
        assert P.scalar_to_raw_data(P.OvScalar(1, 2, 3, 4), buf, P.OV_8UC3, 12) is None
        with pytest.raises(ValueError):  # 5 doubles do not fit 32 bytes
            P.scalar_to_raw_data(P.OvScalar(1), buf, P.OV_64FC2, 5)
        with pytest.raises(P.ArgumentsError):  # more than 4 values per channel
            P.scalar_to_raw_data(P.OvScalar(1), buf, P.OV_8UC1, 5)
        m = P.Mat()
        with pytest.raises(ValueError):  # memory that is no raw buffer (here a matrix header) is never written
            P.scalar_to_raw_data(P.OvScalar(1), P._InputArray(m).get_obj(), P.OV_8UC1)
    finally:
        P.fast_free(buf)
    with pytest.raises(ValueError):  # a freed buffer
        P.scalar_to_raw_data(P.OvScalar(1), buf, P.OV_8UC1)
    with pytest.raises(P.ArgumentsError):
        P.scalar_to_raw_data(P.OvScalar(1), None, P.OV_8UC1)
    for args in [(P.OvScalar(1), None), (P.OvScalar(1), P.Mat(), 0), (None, None, 0), (P.OvScalar(1), None, 0, 1.0)]:
        with pytest.raises(TypeError) as err:
            P.scalar_to_raw_data(*args)
        assert str(err.value) == overload_text("scalar_to_raw_data", SCALAR)


def test_lshift_refuses_what_is_no_stream():
    m, raw = P.Mat(), P.fast_malloc(1)
    for first in (m, raw):
        with pytest.raises(TypeError) as err:
            P.__lshift__(first, m)
        assert str(err.value) == "in method '__lshift__', argument 1 of type 'std::ostream &'"
    P.fast_free(raw)
    with pytest.raises(TypeError) as err:
        P.__lshift__(None, m)
    assert str(err.value) == "invalid null reference in method '__lshift__', argument 1 of type 'std::ostream &'"
    with pytest.raises(TypeError) as err:
        P.__lshift__(m)
    assert str(err.value) == "__lshift__ expected 2 arguments, got 1"


# The first line of each help text; the overloaded mix_channels opens with its first section.
SUMMARIES = {
    "min_max_loc": "Finds the global minimum and maximum in an array.",
    "min_max_idx": "Finds the global minimum and maximum in an array",
    "check_range": "Checks every element of an input array for invalid values.",
    "patch_nans": "converts NaNs to the given number",
    "batch_distance": "naive nearest neighbor finder",
    "reduce": "Reduces a matrix to a vector.",
    "count_non_zero": "Counts non-zero array elements.",
    "find_non_zero": "Returns the list of locations of non-zero pixels",
    "compare": "Performs the per-element comparison of two arrays or an array and scalar value.",
    "in_range": "Checks if array elements lie between the elements of two other arrays.",
    "merge": "Creates one multi-channel array out of several single-channel ones.",
    "split": "Divides a multi-channel array into several single-channel arrays.",
    "extract_channel": "Extracts a single channel from src (coi is 0-based index)",
    "insert_channel": "Inserts a single channel to dst (coi is 0-based index) (rewrite dst channel, don't add channel)",
    "flip": "Flips a 2D array around vertical, horizontal, both axes or diagonal.",
    "transpose": "Transposes a matrix.",
    "lut": "Performs a look-up table transform of an array.",
    "repeat": "Fills the output array with repeated copies of the input array.",
    "hconcat": "Applies horizontal concatenation to given matrices.",
    "vconcat": "Applies vertical concatenation to given matrices.",
    "tile_images": "To tile multiple input image objects into a large image,",
    "sort": "Sorts each row or each column of a matrix.",
    "sort_idx": "Sorts each row or each column of a matrix.",
    "integral": "Calculates the integral of an image.",
    "fast_malloc": "--addtogroup core_utils",
    "fast_free": "Deallocates a memory buffer.",
    "alloc_singleton_buffer": "Allocate memory buffers which will not be freed, ease filtering memcheck issues. "
                              "Uses fast_malloc() call.",
    "alloc_singleton_new_buffer": "Allocate memory buffers which will not be freed, ease filtering memcheck issues. "
                                  "Uses generic malloc() call.",
}


def test_help_texts():
    from conftest import _pyovix
    for name, summary in SUMMARIES.items():
        assert getattr(_pyovix, name).__doc__.startswith("\n " + summary + "\n"), name
    assert _pyovix.mix_channels.__doc__.startswith(
        "\n*Overload 1:*\nCopies specified channels from input arrays to the specified channels of\noutput arrays.\n")
    assert "\n\n|\n\n*Overload 2:*\n" in _pyovix.mix_channels.__doc__
    assert _pyovix.swap.__doc__ == "Swaps two matrices"
    assert _pyovix.char_tolower.__doc__ == "Conditional comment: IGNORED"
    for name in ("char_toupper", "scalar_to_raw_data", "__lshift__"):
        assert not getattr(_pyovix, name).__doc__, name
    with pytest.raises(TypeError):
        _pyovix.count_non_zero(P.Mat(), P.Mat())  # one argument, checked by the interpreter
