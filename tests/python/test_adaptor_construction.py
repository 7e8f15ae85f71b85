"""Construction of the array adaptors from Python: every accepted argument form builds the adaptor
the constructor function builds (same flags, same object, same extent), bad forms raise the
constructor's errors, and what an adaptor names lives exactly as long as it must."""

import gc
import sys
import weakref

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, array_of, mat_from

CLASSES = [pyovix._InputArray, pyovix._OutputArray, pyovix._InputOutputArray]
CONSTRUCTORS = {
    pyovix._InputArray: _pyovix.new__InputArray,
    pyovix._OutputArray: _pyovix.new__OutputArray,
    pyovix._InputOutputArray: _pyovix.new__InputOutputArray,
}
DTYPES = [np.uint8, np.int8, np.uint16, np.int16, np.int32, np.float32, np.float64]


def forms():
    """(name, argument tuple) of every form some adaptor class accepts, each made afresh."""
    m = mat_from(np.arange(12, dtype=np.uint8).reshape(3, 4))
    vec = pyovix.OvMatVec([mat_from(np.ones((2, 2), np.int16))])
    return [
        ("matrix", (m,)),
        ("empty matrix", (pyovix.Mat(),)),
        ("region of a matrix", (m.roi(1, 1, 3, 2),)),
        ("element of a matrix list", (vec[0],)),
        ("bare matrix proxy", (_pyovix.new_Mat(2, 5, pyovix.OV_32FC3),)),
        ("matrix list", (vec,)),
        ("expression", (pyovix.Mat.eye(3, 3, pyovix.OV_32F),)),
        ("double", (2.5,)),
        ("int", (7,)),
        ("bool list", ([True, False, True],)),
        ("bool iterator", (iter([False, True]),)),
        ("flags and matrix", (0x10000, m)),
        ("flags and nothing", (5, None)),
        ("no argument", ()),
    ]


def describe(flags_of, obj_of, size_of, adaptor):
    size = size_of(adaptor)
    return flags_of(adaptor) & 0xFFFFFFFF, obj_of(adaptor), (size.width, size.height)


def fingerprint(adaptor):
    return describe(_pyovix._InputArray_get_flags, _pyovix._InputArray_get_obj, _pyovix._InputArray_get_size,
                    adaptor)


def address(pointer):
    return None if pointer is None else int(pointer)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_every_form_builds_what_the_constructor_builds(cls):
    # Twice over: the first instance of a class may be built another way than the later ones.
    for _ in range(2):
        for (name, args), (_, again) in zip(forms(), forms()):
            try:
                expected = CONSTRUCTORS[cls](*again)
            except TypeError as error:
                with pytest.raises(TypeError) as raised:
                    cls(*args)
                assert str(raised.value) == str(error), name
                continue
            made = cls(*args)
            assert type(made) is cls and made.this.own(), name
            flags, _, size = fingerprint(expected)
            assert (made.get_flags() & 0xFFFFFFFF, (made.get_size().width, made.get_size().height)) == (flags, size), name
            if args and isinstance(args[0], pyovix.Mat):
                assert address(made.get_obj()) == int(args[0].this), name


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
@pytest.mark.parametrize("bad", [None, np.zeros((2, 2), np.uint8), [1, 2], "image", 2**1024, object(),
                                 pyovix.OvSize()], ids=lambda b: type(b).__name__)
def test_bad_arguments_raise_the_constructors_error(cls, bad):
    with pytest.raises(TypeError) as expected:
        CONSTRUCTORS[cls](bad)
    with pytest.raises(TypeError) as raised:
        cls(bad)
    assert str(raised.value) == str(expected.value)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_keywords_and_counts_are_refused_as_declared(cls):
    m = pyovix.Mat(2, 2, 0)
    with pytest.raises(TypeError, match="unexpected keyword argument 'named'"):
        cls(named=m)
    with pytest.raises(TypeError, match="unexpected keyword argument 'x'"):
        cls(m, x=1)
    with pytest.raises(TypeError, match="Wrong number or type of arguments"):
        cls(m, m, m)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_adaptor_keeps_its_matrix_and_counts_do_not_grow(cls):
    m = mat_from(np.full((2, 3), 9, np.uint8))
    before = sys.getrefcount(m)
    for _ in range(2000):
        cls(m)
    gc.collect()
    assert sys.getrefcount(m) == before
    a = cls(m)
    assert sys.getrefcount(m) == before + 1
    del m
    gc.collect()
    np.testing.assert_array_equal(array_of(a.get_mat()), np.full((2, 3), 9, np.uint8))
    proxy = a.this
    del a
    gc.collect()
    assert sys.getrefcount(proxy) == 2  # only this name and the call hold it


def test_subclasses_and_explicit_initialisation():
    class Named(pyovix._InputArray):
        pass

    class Tagged(pyovix._InputArray):
        def __init__(self, m, tag):
            super().__init__(m)
            self.tag = tag

    m = pyovix.Mat(2, 3, 0)
    cases = [(Named(m), 0x01010000), (Tagged(m, "t"), 0x01010000), (Named(2.5), 0xC1020006)]
    for a, flags in cases:
        assert a.get_flags() & 0xFFFFFFFF == flags and isinstance(a, pyovix._InputArray)
    assert Named(m).rows() == 2 and Tagged(m, "t").tag == "t"
    # A class's own __init__ still answers when called directly, as it did.
    a = pyovix._InputArray.__new__(pyovix._InputArray)
    pyovix._InputArray.__init__(a, m)
    assert a.rows() == 2


def test_explicit_delete_and_disown():
    m = pyovix.Mat(2, 2, 0)
    a = pyovix._InputArray(m)
    _pyovix.delete__InputArray(a)
    with pytest.raises(TypeError):
        a.rows()
    b = pyovix._OutputArray(m)
    b.this.disown()
    assert not b.this.own()
    b.this.acquire()
    assert b.rows() == 2


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("shape", [(1, 1), (3, 17), (2, 5, 3)])
def test_adaptors_made_per_call_give_numpys_sums(dtype, shape):
    rng = np.random.default_rng(len(shape))
    a = rng.integers(0, 50, shape).astype(dtype)
    b = rng.integers(0, 50, shape).astype(dtype)
    ma, mb, dst = mat_from(a), mat_from(b), pyovix.Mat()
    IA, OA = pyovix._InputArray, pyovix._OutputArray
    for _ in range(3):
        pyovix.add(IA(ma), IA(mb), OA(dst))
        np.testing.assert_array_equal(array_of(dst), a + b)
    pyovix.subtract(IA(ma), IA(mb), pyovix._InputOutputArray(dst))
    np.testing.assert_array_equal(array_of(dst), (a.astype(np.float64) - b).clip(*limits(dtype)).astype(dtype))
    # Through a region with a step of its own, and from numpy through the integer conversion.
    if len(shape) == 2:
        big = mat_from(np.pad(a, 1))
        pyovix.add(IA(big.roi(1, 1, shape[1], shape[0])), IA(mb), OA(dst))
        np.testing.assert_array_equal(array_of(dst), a + b)
    if np.dtype(dtype).kind in "iu":  # the integer depths convert from numpy
        pyovix.add(IA(pyovix.from_numpy(a)), IA(mb), OA(dst))
        np.testing.assert_array_equal(array_of(dst), a + b)


def limits(dtype):
    info = np.finfo(dtype) if np.dtype(dtype).kind == "f" else np.iinfo(dtype)
    return info.min, info.max


def test_many_live_adaptors_released_in_any_order():
    rng = np.random.default_rng(5)
    mats = [mat_from(np.full((1, 2), i % 251, np.uint8)) for i in range(600)]
    def counts():
        return [sys.getrefcount(m) for m in mats]

    baseline = counts()
    adaptors = [(i, cls(mats[i])) for i in range(600) for cls in (pyovix._InputArray, pyovix._OutputArray)]
    assert counts() == [b + 2 for b in baseline]
    order = rng.permutation(len(adaptors))
    for step, k in enumerate(order):
        i, a = adaptors[k]
        assert array_of(a.get_mat())[0, 0] == i % 251
        adaptors[k] = None
        del a
        if step % 97 == 0:  # the survivors still name their own matrices
            for entry in adaptors:
                if entry is not None:
                    assert int(entry[1].get_obj()) == int(mats[entry[0]].this)
    assert counts() == baseline


def test_direct_construction_keeps_the_instance_a_plain_object():
    m = mat_from(np.full((2, 2), 3, np.uint8))
    for cls in CLASSES:
        a = cls(m)
        a.note = "kept"  # instances still take attributes of their own
        assert a.note == "kept" and "this" in vars(a)
        assert repr(a).startswith("<pyovix.") and a.rows() == 2
        # The class object still answers as a class: called through type(), with keywords, or empty.
        assert type.__call__(cls, m).rows() == 2
        with pytest.raises(TypeError, match="unexpected keyword argument"):
            cls(m, named=m)
        assert cls().empty()


def test_adaptor_made_once_follows_its_matrix():
    """An adaptor names the matrix object: it reads what the matrix holds at each call, also after
    a call reallocated the matrix, and a rebound name leaves the adaptor its own matrix."""
    IA, OA = pyovix._InputArray, pyovix._OutputArray
    x = np.arange(6, dtype=np.uint8).reshape(2, 3)
    m, dst = mat_from(x), pyovix.Mat()
    ia, od = IA(m), OA(dst)
    pyovix.add(ia, ia, od)
    np.testing.assert_array_equal(array_of(dst), 2 * x)
    # m reallocated as 16-bit by a call that reads it as well.
    pyovix.add(IA(m), IA(m), OA(m), pyovix.no_array(), pyovix.OV_16S)
    assert m.type() == pyovix.OV_16SC1
    np.testing.assert_array_equal(array_of(m), 2 * x.astype(np.int16))
    pyovix.add(ia, ia, od)
    np.testing.assert_array_equal(array_of(dst), 4 * x.astype(np.int16))
    # Rebinding the name: the adaptor keeps the matrix it was made on.
    m = mat_from(np.zeros((1, 1), np.uint8))
    gc.collect()
    pyovix.add(ia, ia, od)
    np.testing.assert_array_equal(array_of(dst), 4 * x.astype(np.int16))


def test_calls_reuse_or_reallocate_the_output_and_hold_nothing():
    IA, OA = pyovix._InputArray, pyovix._OutputArray
    a = mat_from(np.full((3, 5), 200, np.uint8))
    b = mat_from(np.full((3, 5), 100, np.uint8))
    dst = pyovix.Mat()
    pyovix.add(IA(a), IA(b), OA(dst))
    first = int(dst.data)
    counts = [sys.getrefcount(x) for x in (a, b, dst)]
    for _ in range(3000):
        pyovix.add(IA(a), IA(b), OA(dst))  # same size and type: the data stays
    gc.collect()
    assert [sys.getrefcount(x) for x in (a, b, dst)] == counts
    assert int(dst.data) == first
    np.testing.assert_array_equal(array_of(dst), np.full((3, 5), 255, np.uint8))
    # Another result type reallocates; another operand size too.
    pyovix.add(IA(a), IA(b), OA(dst), pyovix.no_array(), pyovix.OV_16U)
    np.testing.assert_array_equal(array_of(dst), np.full((3, 5), 300, np.uint16))
    c = mat_from(np.ones((2, 2), np.uint8))
    pyovix.add(IA(c), IA(c), OA(dst))
    np.testing.assert_array_equal(array_of(dst), np.full((2, 2), 2, np.uint8))
    assert [sys.getrefcount(x) for x in (a, b, dst)] == counts


# Adaptors made and dropped call after call reuse what the dropped ones were made of: whatever is
# kept, a live adaptor names its own matrix, shares its object with no other live adaptor, and a
# dropped one keeps nothing alive.

def named_address(adaptor):
    return address(_pyovix._InputArray_get_obj(adaptor))


def matrices(count, dtype=np.uint8):
    return [mat_from(np.full((2, 3), i % 200, dtype)) for i in range(count)]


def assert_names_its_own(pairs):
    """pairs: (adaptor or its bare proxy, matrix) that are alive; each adaptor names its matrix and
    reads its value, and no two of them share an object."""
    objects = [int(a if type(a).__name__ == "SwigPyObject" else a.this) for a, _ in pairs]
    assert len(set(objects)) == len(objects)
    for a, m in pairs:
        assert named_address(a) == int(m.this)
        np.testing.assert_array_equal(array_of(_pyovix._InputArray_get_mat(a)), array_of(m))


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_kept_adaptors_survive_the_churn_of_dropped_ones(cls):
    rng = np.random.default_rng(11)
    mats = matrices(40)
    kept = {}
    for step in range(3000):
        i = int(rng.integers(len(mats)))
        action = rng.integers(4)
        if action == 0:
            kept[step] = (cls(mats[i]), mats[i])  # held in a container
        elif action == 1 and kept:
            del kept[list(kept)[int(rng.integers(len(kept)))]]
        else:
            cls(mats[i]).get_flags()  # made for one use and dropped
        if step % 250 == 0:
            gc.collect()
            assert_names_its_own(list(kept.values()))
    assert_names_its_own(list(kept.values()))


def test_dropped_adaptors_keep_no_matrix_alive():
    for cls in CLASSES:
        m = mat_from(np.full((2, 2), 5, np.uint8))
        gone = weakref.ref(m)
        a = cls(m)
        del m
        gc.collect()
        assert gone() is not None  # the live adaptor holds it
        del a
        assert gone() is None  # at once, without waiting for the collector
        # In a reference cycle the collector drops it and its matrix.
        m = mat_from(np.full((2, 2), 6, np.uint8))
        gone = weakref.ref(m)
        a = cls(m)
        a.cycle = a
        del a, m
        gc.collect()
        assert gone() is None
        assert named_address(cls(mat_from(np.ones((1, 1), np.uint8)))) is not None


def test_a_held_proxy_keeps_its_object_while_others_are_made():
    IA = pyovix._InputArray
    m, others = mat_from(np.full((2, 2), 7, np.uint8)), matrices(8)
    a = IA(m)
    proxy = a.this
    del a
    gc.collect()
    fresh = [(IA(x), x) for x in others]
    assert_names_its_own(fresh + [(proxy, m)])
    del m
    gc.collect()
    assert array_of(_pyovix._InputArray_get_mat(proxy))[0, 0] == 7


def test_weak_references_and_subclasses_of_dropped_adaptors():
    class Tagged(pyovix._InputArray):
        pass

    m1, m2 = mat_from(np.full((1, 2), 1, np.uint8)), mat_from(np.full((1, 2), 2, np.uint8))
    dead = weakref.ref(pyovix._InputArray(m1))
    assert dead() is None
    b = pyovix._InputArray(m2)
    assert dead() is None and named_address(b) == int(m2.this)
    watched = Tagged(m1)
    seen = weakref.ref(watched)
    for _ in range(100):
        pyovix._InputArray(m2)
        Tagged(m2)
    assert seen() is watched and named_address(watched) == int(m1.this)
    del watched
    assert seen() is None
    assert_names_its_own([(b, m2), (Tagged(m1), m1), (pyovix._OutputArray(m1), m1)])


def test_adaptors_follow_rebound_and_reallocated_matrices_after_reuse():
    IA, OA = pyovix._InputArray, pyovix._OutputArray
    x = np.arange(6, dtype=np.uint8).reshape(2, 3)
    m, dst = mat_from(x), pyovix.Mat()
    for _ in range(50):
        pyovix.add(IA(m), IA(m), OA(dst))
    held = IA(m)
    m = mat_from(np.zeros((2, 3), np.uint8))  # rebound: held keeps the first matrix
    gc.collect()
    for _ in range(50):
        pyovix.add(IA(m), IA(m), OA(dst))
        np.testing.assert_array_equal(array_of(dst), np.zeros((2, 3), np.uint8))
    pyovix.add(held, held, OA(dst))
    np.testing.assert_array_equal(array_of(dst), 2 * x)
    # The other forms, dropped between matrix adaptors, still read as themselves.
    for _ in range(20):
        assert IA(2.5).get_flags() & 0xFFFFFFFF == 0xC1020006
        IA([True, False])
        assert IA(m).get_flags() & 0xFFFFFFFF == 0x01010000


def test_deleted_and_disowned_adaptors_are_not_handed_out_again():
    IA = pyovix._InputArray
    m = mat_from(np.full((1, 1), 3, np.uint8))
    a = IA(m)
    _pyovix.delete__InputArray(a)
    b = IA(m)
    with pytest.raises(TypeError):
        a.rows()
    assert b.rows() == 1
    c = IA(m)
    proxy = c.this
    proxy.disown()
    del c
    later = [IA(m) for _ in range(40)]
    assert int(proxy) not in {int(x.this) for x in later}
    proxy.acquire()
    assert named_address(proxy) == int(m.this)


def test_what_a_dropped_adaptor_carried_never_reaches_a_new_one():
    IA, OA = pyovix._InputArray, pyovix._OutputArray
    mats = matrices(6)
    held_dicts = []
    for i in range(300):
        a = (IA if i % 2 else OA)(mats[i % 6])
        if i % 3 == 0:
            a.note = i  # an attribute of its own
        if i % 5 == 0:
            held_dicts.append((vars(a), mats[i % 6]))  # its dictionary outlives it
        del a
        fresh = IA(mats[(i + 1) % 6])
        assert list(vars(fresh)) == ["this"] and named_address(fresh) == int(mats[(i + 1) % 6].this)
        assert all(vars(fresh) is not d for d, _ in held_dicts)
    gc.collect()
    assert_names_its_own([(d["this"], m) for d, m in held_dicts])


def test_finalisers_chains_and_subclasses_with_slots_go_as_they_did():
    IA = pyovix._InputArray
    m = mat_from(np.ones((1, 1), np.uint8))
    finalised = []
    IA.__del__ = lambda self: finalised.append(named_address(self))
    try:
        for _ in range(10):
            IA(m)
    finally:
        del IA.__del__
    assert finalised == [int(m.this)] * 10
    IA(m)
    assert len(finalised) == 10

    class Slotted(IA):
        __slots__ = ("extra",)

    s = Slotted(m)
    s.extra = IA(m)
    gone = weakref.ref(s)
    del s
    assert gone() is None
    # A long chain of adaptors holding each other goes without exhausting the stack.
    head = None
    for _ in range(200000):
        a = IA(m)
        a.next = head
        head = a
    del a, head
    gc.collect()
    assert sys.getrefcount(m) == 2


def test_threads_making_and_dropping_adaptors_each_see_their_own():
    import threading

    failures = []

    def churn(seed):
        mats = matrices(5)
        held = []
        for i in range(3000):
            cls = CLASSES[(i + seed) % 3]
            a = cls(mats[i % 5])
            if named_address(a) != int(mats[i % 5].this):
                failures.append((seed, i))
            if i % 7 == 0:
                held.append((a, mats[i % 5]))
            if len(held) > 20:
                held.pop(0)
            del a
        try:
            assert_names_its_own(held)
        except AssertionError as error:
            failures.append((seed, error))

    threads = [threading.Thread(target=churn, args=(k,)) for k in range(4)]
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # the threads take turns as often as the interpreter lets them
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(interval)
    assert failures == []
