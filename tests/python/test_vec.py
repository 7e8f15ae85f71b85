"""The short vectors OvVec{1-4}{b,c,s,w,i,f,d}: construction, element access and arithmetic over a
table of classes, checked against numpy computed in a wider type and then saturated or wrapped;
element pointers as views; the failing forms and a seeded fuzz of the constructors."""

import gc
import random

import numpy as np
import pytest

import pyovix
from conftest import _pyovix

# suffix: element dtype, how integer results come back (None: floating), element type text
KINDS = {
    "b": (np.uint8, "saturate", "unsigned char"),
    "c": (np.int8, "wrap", "char"),
    "s": (np.int16, "saturate", "short"),
    "w": (np.uint16, "saturate", "unsigned short"),
    "i": (np.int32, "wrap", "int"),
    "f": (np.float32, None, "float"),
    "d": (np.float64, None, "double"),
}
CLASSES = [(f"OvVec{n}{t}", n, t) for t in KINDS for n in (1, 2, 3, 4)]
IDS = [c[0] for c in CLASSES]
CHECK = pyovix.GeneralOvixAssertException


def cls(name):
    return getattr(pyovix, name)


def element(value, t):
    """An element as a number: `char` elements read back as one-character str."""
    if t == "c":
        return int(np.frombuffer(value.encode("utf-8", "surrogateescape"), np.int8)[0])
    return value


def elements(v, n, t):
    return np.array([element(v[i], t) for i in range(n)], dtype=KINDS[t][0])


def sample(n, t, seed):
    dtype = KINDS[t][0]
    rng = np.random.default_rng(seed)
    if KINDS[t][1] is None:
        return rng.uniform(-1e3, 1e3, n).astype(dtype)
    info = np.iinfo(dtype)
    # Extremes always take part: they are where saturation and wrapping show.
    extremes = np.array([info.min, info.max, 0, info.max // 2 + 1], dtype=np.int64)
    return np.where(rng.random(n) < 0.5, rng.choice(extremes, n), rng.integers(info.min, info.max, n, endpoint=True)).astype(dtype)


def make(name, values):
    return cls(name)(*[v.item() for v in values])


def brought_back(wide, t):
    """numpy's model of the element rule: the wide result saturated or wrapped into the type."""
    dtype, rule, _ = KINDS[t]
    if rule is None:
        return wide.astype(dtype)
    if rule == "saturate":
        info = np.iinfo(dtype)
        return np.clip(wide, info.min, info.max).astype(dtype)
    return wide.astype(np.int64).astype(dtype)


def widened(a, t):
    return a.astype(KINDS[t][0] if KINDS[t][1] is None else np.int64)


@pytest.mark.parametrize("name,n,t", CLASSES, ids=IDS)
def test_constants_help_texts_and_prototypes(name, n, t):
    assert getattr(pyovix, f"{name}_channels") == n
    assert getattr(pyovix, f"{name}__dummy_enum_finalizer") == 0
    assert len(getattr(_pyovix, f"new_{name}").__doc__) == 557
    assert getattr(_pyovix, f"{name}_mul").__doc__ == "per-element multiplication"
    assert getattr(_pyovix, f"{name}___call__").__doc__ is None
    with pytest.raises(TypeError) as failure:
        cls(name)(1.5 if t not in "fd" else "x")
    text = str(failure.value)
    assert text.count("\n    ovix::Vec< ") == 17
    expected_length = {"b": 1892, "c": 1191, "s": 1284, "w": 1985}.get(t)
    if expected_length:
        assert len(text) == expected_length


@pytest.mark.parametrize("name,n,t", CLASSES, ids=IDS)
def test_value_constructors_fill_in_order_and_fail_the_check_beyond_the_count(name, n, t):
    v = sample(10, t, 1)
    for k in range(0, n + 1):
        got = elements(make(name, v[:k]), n, t)
        assert got.tolist() == v[:k].tolist() + [0] * (n - k)
    for k in list(range(n + 1, 11)) + [14]:
        values = np.resize(v, k)
        with pytest.raises(CHECK, match=rf"^CHECK channels >= {k} FAIL$"):
            make(name, values)


@pytest.mark.parametrize("name,n,t", CLASSES, ids=IDS)
def test_arithmetic_matches_numpy_in_a_wider_type(name, n, t):
    for seed in range(20):
        a, b = sample(n, t, seed), sample(n, t, seed + 100)
        va, vb = make(name, a), make(name, b)
        wa, wb = widened(a, t), widened(b, t)
        np.testing.assert_array_equal(elements(cls(name)(va, vb, pyovix.Matx_AddOp()), n, t), brought_back(wa + wb, t))
        np.testing.assert_array_equal(elements(cls(name)(va, vb, pyovix.Matx_SubOp()), n, t), brought_back(wa - wb, t))
        np.testing.assert_array_equal(elements(va.mul(vb), n, t), brought_back(wa * wb, t))
        # conj negates modulo 2^bits for every integer type.
        conj = np.concatenate([wa[:1], -wa[1:]]).astype(KINDS[t][0])
        np.testing.assert_array_equal(elements(va.conj(), n, t), conj)
        if n == 3:
            cross = np.array([wa[1] * wb[2] - wa[2] * wb[1], wa[2] * wb[0] - wa[0] * wb[2], wa[0] * wb[1] - wa[1] * wb[0]])
            np.testing.assert_array_equal(elements(va.cross(vb), n, t), brought_back(cross, t))
        else:
            with pytest.raises(CHECK, match=r"^CHECK cn == 3 FAIL$"):
                va.cross(vb)
        # Operands are never changed, and results share nothing with them.
        np.testing.assert_array_equal(elements(va, n, t), a)


@pytest.mark.parametrize(
    "name,a,b,op,expected",
    [
        ("OvVec3b", (200, 100, 0), (100, 100, 255), "Add", (255, 200, 255)),
        ("OvVec3b", (10, 20, 30), (20, 20, 20), "Sub", (0, 0, 10)),
        ("OvVec2s", (30000, -30000), (10000, 10000), "Add", (32767, -20000)),
        ("OvVec2s", (30000, -30000), (10000, 10000), "Sub", (20000, -32768)),
        ("OvVec1c", (127,), (1,), "Add", (-128,)),
        ("OvVec1c", (-100,), (100,), "Sub", (56,)),
        ("OvVec1i", (2147483647,), (1,), "Add", (-2147483648,)),
        ("OvVec3b", (10, 20, 30), (10, 13, 9), "mul", (100, 255, 255)),
        ("OvVec1w", (65535,), (65535,), "mul", (65535,)),
        ("OvVec1s", (-32768,), (-1,), "mul", (32767,)),
        ("OvVec1c", (127,), (127,), "mul", (1,)),
        ("OvVec2i", (65536, -3), (65536, 5), "mul", (0, -15)),
        ("OvVec3d", (1, 2, 3), (4, 5, 6), "cross", (-3, 6, -3)),
        ("OvVec3b", (1, 2, 3), (4, 5, 6), "cross", (0, 6, 0)),
        ("OvVec3c", (100, 2, 3), (4, 100, 6), "cross", (-32, -76, 8)),
    ],
)
def test_worked_examples(name, a, b, op, expected):
    n, t = int(name[5]), name[6]
    va, vb = cls(name)(*a), cls(name)(*b)
    if op in ("Add", "Sub"):
        r = cls(name)(va, vb, getattr(pyovix, f"Matx_{op}Op")())
    else:
        r = getattr(va, op)(vb)
    assert type(r) is cls(name)
    assert elements(r, n, t).tolist() == list(expected)


def test_conj_and_float_results():
    assert elements(pyovix.OvVec3b(10, 20, 30).conj(), 3, "b").tolist() == [10, 236, 226]
    assert elements(pyovix.OvVec4s(1, 2, -32768, 32767).conj(), 4, "s").tolist() == [1, -2, -32768, -32767]
    assert elements(pyovix.OvVec3w(5, 1, 65535).conj(), 3, "w").tolist() == [5, 65535, 1]
    assert elements(pyovix.OvVec3i(-2147483648, -2147483648, 5).conj(), 3, "i").tolist() == [-2147483648, -2147483648, -5]
    z = pyovix.OvVec2f(0, 0).conj()
    assert np.signbit(z[1]) and not np.signbit(z[0])
    assert pyovix.OvVec3f(1e20, 2, 3).mul(pyovix.OvVec3f(1e20, 2, 3))[0] == float("inf")
    assert pyovix.OvVec3d(1e20, 2, 3).mul(pyovix.OvVec3d(1e20, 2, 3))[0] == 1e40
    assert pyovix.OvVec3f(0.1)[0] == 0.10000000149011612


@pytest.mark.parametrize("name,n,t", CLASSES, ids=IDS)
def test_element_writes_convert_first_and_check_the_index(name, n, t):
    v = cls(name)()
    v[n - 1] = 1
    assert element(v[n - 1], t) == 1
    for index in (n, -1, 2147483647):
        with pytest.raises(CHECK, match=r"^CHECK \(unsigned\)i < \(unsigned\)cn FAIL$"):
            v[index]
        with pytest.raises(CHECK):
            v[index] = 0
        with pytest.raises(CHECK):
            v(index)
    with pytest.raises(OverflowError, match=rf"^in method '{name}___getitem__', argument 2 of type 'int'$"):
        v[2**31]
    with pytest.raises(TypeError, match=rf"^in method '{name}___getitem__', argument 2 of type 'int'$"):
        v[1.0]
    if KINDS[t][1] is not None:
        info = np.iinfo(KINDS[t][0])
        for bad in (int(info.max) + 1, int(info.min) - 1):
            with pytest.raises(OverflowError, match=rf"^in method '{name}___setitem__', argument 3 of type '{KINDS[t][2]}'$"):
                v[n + 5] = bad
            with pytest.raises(TypeError, match=rf"^Wrong number or type of arguments for overloaded function 'new_{name}'"):
                cls(name)(bad)
        with pytest.raises(TypeError, match=rf"^in method '{name}_all', argument 1 of type '{KINDS[t][2]}'$"):
            cls(name).all(1.0)
    assert element(v[n - 1], t) == 1


def test_char_views_are_read_no_further_than_they_reach():
    v = pyovix.OvVec4c("xyz")
    # A view of one character and its terminator is that character; a longer text is a text.
    assert elements(pyovix.OvVec4c(v(2)), 4, "c").tolist() == [ord("z"), 0, 0, 0]
    with pytest.raises(ValueError, match="reaches fewer elements"):
        pyovix.OvVec4c(v(1))
    assert elements(pyovix.OvVec4c(v(0)), 4, "c").tolist() == [ord("x"), ord("y"), ord("z"), 0]
    # The last element has no terminator within reach: it is read as one character.
    w = pyovix.OvVec2c("ab")
    assert elements(pyovix.OvVec3c(w(1)), 3, "c").tolist() == [ord("b"), 0, 0]
    w[1] = "c"
    assert w[1] == "c"
    w[0] = w(1)
    assert w[0] == "c"


def test_char_elements_are_text_or_signed_bytes():
    assert elements(pyovix.OvVec3c("abc"), 3, "c").tolist() == [97, 98, 99]
    assert elements(pyovix.OvVec3c("a"), 3, "c").tolist() == [97, 0, 0]
    assert elements(pyovix.OvVec3c(None), 3, "c").tolist() == [0, 0, 0]
    assert elements(pyovix.OvVec2c("\u00e9"), 2, "c").tolist() == [-61, -87]
    assert elements(pyovix.OvVec1c("xyz"), 1, "c").tolist() == [120]
    # A short text is zero-filled, never read past its end.
    assert elements(pyovix.OvVec4c("ab"), 4, "c").tolist() == [97, 98, 0, 0]
    v = pyovix.OvVec3c(-56)
    assert v[0] == "\udcc8"
    with pytest.raises(TypeError, match=r"^in method 'OvVec3c___setitem__', argument 3 of type 'char'$"):
        v[1] = v[0]
    v[1] = "A"
    assert v[1] == "A"


@pytest.mark.parametrize("name,n,t", CLASSES, ids=IDS)
def test_element_pointers_are_views_that_know_their_reach(name, n, t):
    v = make(name, sample(n, t, 3))
    first = v(0)
    if t != "c":  # a `char *` view of one character is that character (see the char tests)
        np.testing.assert_array_equal(elements(cls(name)(first), n, t), elements(v, n, t))
    if n > 1 and t != "c":
        with pytest.raises(ValueError, match="reaches fewer elements"):
            cls(name)(v(1))
        assert int(v(1)) - int(v(0)) == np.dtype(KINDS[t][0]).itemsize
    # The pointer keeps its vector alive.
    expected = elements(v, n, t)
    del v
    gc.collect()
    if t != "c":
        np.testing.assert_array_equal(elements(cls(name)(first), n, t), expected)
    else:
        assert element(_pyovix.OvVec1c___getitem__(pyovix.OvVec1c(first), 0), t) in (expected[0], 0)
    with pytest.raises(TypeError, match="invalid null reference" if t != "c" else ""):
        cls(name)(None) if t != "c" else cls(name)(pyovix.OvVec1b())
    # A foreign pointer, and the copy of another class, are refused.
    with pytest.raises((TypeError, ValueError)):
        cls(name)(pyovix.OvVec4d()(0) if t != "d" else pyovix.OvVec4f()(0))


def test_vectors_of_other_classes_never_combine():
    with pytest.raises(TypeError, match=r"^in method 'OvVec3b_mul', argument 2 of type 'ovix::Vec< unsigned char,3 > const &'$"):
        pyovix.OvVec3b().mul(pyovix.OvVec3c())
    with pytest.raises(TypeError, match=r"^in method 'OvVec3b_cross', argument 2 of type 'ovix::Vec< uchar,3 > const &'$"):
        pyovix.OvVec3b().cross(pyovix.OvVec3w())
    with pytest.raises(TypeError, match=r"^in method 'delete_OvVec3f', argument 1 of type 'ovix::Vec< float,3 > \*'$"):
        _pyovix.delete_OvVec3f(pyovix.OvVec3d())
    with pytest.raises(TypeError, match="Wrong number or type"):
        pyovix.OvVec3b(pyovix.OvVec4b())
    # A vector passes for its column matrix, a Scalar for its four-element double vector.
    assert pyovix.OvMatx31f(1, 2, 3).dot(pyovix.OvVec3f(1, 1, 1)) == 6.0
    s = pyovix.OvScalar()
    assert elements(pyovix.OvVec4d(s), 4, "d").tolist() == [0, 0, 0, 0]
    assert elements(pyovix.OvVec4d(1, 1, 1, 1).mul(s), 4, "d").tolist() == [0, 0, 0, 0]
    with pytest.raises(TypeError):
        pyovix.OvVec4f(s)


def test_fifteen_values_add_the_count_message():
    with pytest.raises(TypeError) as failure:
        pyovix.OvVec3b(*range(15))
    assert str(failure.value).startswith("new_OvVec3b expected at most 14 arguments, got 15\nAdditional information:\n")


def test_fuzzed_constructor_arguments_raise_cleanly():
    rng = random.Random(1234)
    tags = [pyovix.Matx_AddOp(), pyovix.Matx_SubOp()]
    errors = (TypeError, ValueError, OverflowError, CHECK)
    for name, n, t in CLASSES:
        own = [cls(name)(), cls(name)(1), cls(name)()(0)]
        pool = [None, 0, 1, -1, True, 2**31, -(2**31) - 1, 2**64, 10**400, 1e308, -1e39, float("nan"), float("inf"),
                "", "a", "abc", "\udcff", b"x", [], (1, 2), object(), pyovix.OvVec4d(), pyovix.OvMatx31f()] + own + tags
        for _ in range(300):
            count = rng.choice([0, 1, 1, 2, 3, 3, 4, 5, 9, 10, 11, 14, 15, 20])
            args = [rng.choice(pool) for _ in range(count)]
            try:
                v = cls(name)(*args)
            except errors:
                continue
            assert type(v) is cls(name)
            elements(v, n, t)


def check_info(f):
    with pytest.raises(CHECK) as failure:
        f()
    info = failure.value.get_info()
    return info.func, info.line, info.msg


@pytest.mark.parametrize("name,n,t", CLASSES, ids=IDS)
def test_checks_name_the_member_and_line(name, n, t):
    v = cls(name)()
    element_type = KINDS[t][2]
    index_check = "CHECK (unsigned)i < (unsigned)cn FAIL"
    assert check_info(lambda: v[n]) == (f"ovix::Vec<{element_type},{n}>::get", 1012, index_check)
    assert check_info(lambda: v.__setitem__(-1, 0)) == (f"ovix::Vec<{element_type},{n}>::set", 1019, index_check)
    assert check_info(lambda: v(n)) == (f"ovix::Vec<{element_type},{n}>::operator ()", 1004, index_check)
    if n != 3:
        assert check_info(lambda: v.cross(v)) == (f"ovix::Vec<{element_type},{n}>::cross", 952, "CHECK cn == 3 FAIL")
    assert check_info(lambda: cls(name)(*([0] * 10))) == (f"ovix::Matx<{element_type},{n},1>::Matx", 525,
                                                          "CHECK channels >= 10 FAIL")


def test_self_must_be_a_live_vector_of_the_class():
    v = pyovix.OvVec3b(1, 2, 3)
    text = r"^in method 'OvVec3b_{}', argument 1 of type 'ovix::Vec< uchar,3 > const \*'"
    for member in ("mul", "cross"):
        with pytest.raises(TypeError, match=text.format(member)):
            getattr(_pyovix, f"OvVec3b_{member}")(None, v)
    with pytest.raises(TypeError, match=text.format("conj")):
        _pyovix.OvVec3b_conj(pyovix.OvVec3c())
    assert _pyovix.delete_OvVec3b(None) is None
    with pytest.raises(TypeError, match=r"^in method 'delete_OvVec3b', argument 1 of type 'ovix::Vec< uchar,3 > \*'$"):
        _pyovix.delete_OvVec3b(pyovix.OvVec3w())
    pointer = v(0)
    _pyovix.delete_OvVec3b(v)
    with pytest.raises(TypeError):
        v[0]
    # The free waits for the view: the pointer still reads the elements.
    assert elements(pyovix.OvVec3b(pointer), 3, "b").tolist() == [1, 2, 3]
    with pytest.raises(TypeError, match=r"^OvVec3b___call__ expected at most 2 arguments, got 3\nAdditional information:\n"):
        _pyovix.OvVec3b___call__(pyovix.OvVec3b(), 1, 2)
    with pytest.raises(TypeError, match=r"^Wrong number or type of arguments for overloaded function 'OvVec3b___call__'"):
        pyovix.OvVec3b()(2**31)


def test_overload_messages_list_the_prototypes_in_declaration_order():
    vec, element, matx = "ovix::Vec< uchar,3 >", "unsigned char", "ovix::Matx< unsigned char,3,1 > const &"
    prototypes = [f"{vec}::Vec()"] + [f"{vec}::Vec({','.join([element] * k)})" for k in list(range(1, 11)) + [14]] + [
        f"{vec}::Vec(unsigned char const *)",
        f"{vec}::Vec(std::initializer_list< unsigned char >)",
        f"{vec}::Vec(ovix::Vec< unsigned char,3 > const &)",
        f"{vec}::Vec({matx},{matx},ovix::Matx_AddOp)",
        f"{vec}::Vec({matx},{matx},ovix::Matx_SubOp)",
    ]
    expected = ("Wrong number or type of arguments for overloaded function 'new_OvVec3b'.\n  Possible C/C++ prototypes are:\n"
                + "".join(f"    {p}\n" for p in prototypes))
    with pytest.raises(TypeError) as failure:
        pyovix.OvVec3b(*range(11))
    assert str(failure.value) == expected
    with pytest.raises(TypeError) as failure:
        pyovix.OvVec3b()("1")
    assert str(failure.value) == (
        "Wrong number or type of arguments for overloaded function 'OvVec3b___call__'.\n  Possible C/C++ prototypes are:\n"
        f"    {vec}::operator ()(int) const\n    {vec}::operator ()(int)\n")
