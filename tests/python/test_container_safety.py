"""Memory safety of the wrapped containers: element views, iterators, erase/insert positions,
point-list conversion, deletes and ownership, the `this` lookup, extreme indices and the
allocator.  Each case that crashed (or read freed memory) runs in a child interpreter, so that a
regression fails its test instead of ending the run."""

import os
import subprocess
import sys
import textwrap

import pytest

import pyovix as m
from conftest import _pyovix, xy, pts


def run_child(code, timeout=300):
    """Runs `code` in a fresh interpreter with this module importable; answers its stderr."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in [os.path.dirname(os.path.abspath(m.__file__)),
                                                     os.path.dirname(os.path.abspath(__file__)),
                                                     env.get("PYTHONPATH", "")] if p)
    prelude = "import pytest\nimport pyovix as m\nfrom conftest import _pyovix, xy, pts\n"
    run = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code) + "\nprint('done')"],
                         capture_output=True, text=True, env=env, timeout=timeout)
    assert run.returncode == 0 and run.stdout.endswith("done\n"), run.stdout + run.stderr
    return run.stderr


def P(x, y):
    return m.Point2f(x, y)


def square(x0, cls=m.Ring2f):
    return cls([P(x0, 0), P(x0 + 1, 0), P(x0 + 1, 1), P(x0, 1), P(x0, 0)])


# --- element views --------------------------------------------------------------------------

GROWTH_CASES = {
    "index": "v = m.Point2fVec([P(1, 2)]); e = v[0]",
    "front": "v = m.Point2fVec([P(1, 2), P(7, 7)]); e = v.front()",
    "back": "v = m.Point2fVec([P(7, 7), P(1, 2)]); e = v.back(); v.erase(v.begin()); e = v[0]",
    "ring": "v = m.Ring2f([P(1, 2)]); e = v[0]",
    "line": "v = m.LineString2f([P(1, 2)]); e = v[0]",
    "list": "v = m.Point2fList([P(1, 2)]); e = v[0]",
}


def test_element_view_follows_its_element_when_the_container_grows():
    run_child(f"""
        P = m.Point2f
        for name, make in {GROWTH_CASES!r}.items():
            exec(make)
            for k in range(1000):
                v.push_back(P(k, k))
            assert xy(e) == (1, 2), name
            e.x = 5
            assert xy(v[0]) == (5, 2), name
    """)


def test_element_view_raises_once_its_element_is_gone():
    run_child("""
        P = m.Point2f
        v = m.Point2fVec([P(1, 2), P(3, 4)])
        e, b = v[1], v.back()
        v.pop_back()
        for view in (e, b):
            with pytest.raises(IndexError, match="element this view refers to is gone"):
                view.x
            with pytest.raises(IndexError):
                view.x = 1
            with pytest.raises(IndexError):
                m.distance(view, P(0, 0))
        v.push_back(P(8, 9))                     # an element at that index again: found anew
        assert xy(e) == (8, 9)
        v.clear()
        with pytest.raises((IndexError, TypeError)):
            m.Point2fVec([e])
    """)


def test_nested_views_follow_the_polygons_they_lie_in():
    run_child("""
        P = m.Point2f
        def square(x0):
            return m.Ring2f([P(x0, 0), P(x0 + 1, 0), P(x0 + 1, 1), P(x0, 1), P(x0, 0)])
        poly = m.Polygon2f()
        poly.outer = square(0)
        mp = m.MultiPolygon2f()
        mp.append(poly)
        outer, corner = mp[0].outer, mp[0].outer[2]
        for k in range(200):
            mp.append(poly)
        assert len(outer) == 5 and xy(corner) == (1, 1)
        corner.x = 3
        assert xy(mp[0].outer[2]) == (3, 1)

        poly.inners.append(square(10))
        inner, point = poly.inners[0], poly.inners[0][1]
        for k in range(100):
            poly.inners.append(square(k))
        assert xy(inner[0]) == (10, 0) and xy(point) == (11, 0)

        ring = poly.outer
        last = ring[4]
        poly.outer = m.Ring2f([P(0, 0)])          # the ring reassigned: its element 4 is gone
        with pytest.raises(IndexError):
            last.x
        assert xy(ring[0]) == (0, 0)
    """)


def test_views_still_write_through_and_are_no_owners():
    v = m.Point2fVec([P(1, 2)])
    e = v[0]
    e.y = 7
    assert xy(v[0]) == (1, 7) and not e.thisown
    poly = m.Polygon2f()
    poly.outer = square(0)
    poly.outer[0].x = -1
    assert xy(poly.outer[0]) == (-1, 0)


# --- iterators --------------------------------------------------------------------------------

def test_iterator_keeps_its_container_alive():
    run_child("""
        a = m.Point2fVec([m.Point2f(1, 2), m.Point2f(3, 4)])
        it = a.begin()
        del a
        assert xy(it.value()) == (1, 2)
        it.incr()
        assert xy(it.value()) == (3, 4)
    """)


STOP_CASES = [
    "a.end().value()",
    "m.Point2fVec().rbegin().value()",
    "a.begin().decr()",
    "a.end().incr()",
    "a.rend().value()",
    "a.begin().incr(3)",
    "m.Point2fList().begin().value()",
    "it = iter(a); next(it); next(it); next(it)",
    # steps of -2**63, which SWIG's iterator base would negate
    "a.begin().advance(-2**63)",
    "a.begin() + (-2**63)",
    "a.end() - (-2**63)",
    "it = a.begin(); it += -2**63",
    "it = a.end(); it -= -2**63",
]


def test_iterator_out_of_range_raises_stop_iteration():
    run_child(f"""
        a = m.Ring2f([m.Point2f(1, 2), m.Point2f(3, 4)])
        for code in {STOP_CASES!r}:
            with pytest.raises(StopIteration):
                exec(code)
            assert len(a) == 2, code
    """)


def test_iterator_raises_once_its_container_changed_or_was_deleted():
    run_child("""
        a = m.Point2fVec([m.Point2f(1, 2)])
        it = a.begin()
        a.push_back(m.Point2f(3, 4))
        for use in (it.value, it.incr, it.decr, lambda: it.equal(a.begin())):
            with pytest.raises(RuntimeError, match="changed"):
                use()
        with pytest.raises(RuntimeError, match="changed"):
            for p in a:
                a.push_back(p)
        lst = m.Point2fList([m.Point2f(1, 2)])
        it = lst.begin()
        _pyovix.delete_Point2fList(lst)
        with pytest.raises(RuntimeError, match="deleted"):
            it.value()
    """)


def test_distance_between_iterators_of_two_containers_raises_value_error():
    a, b = m.Point2fVec([P(1, 2)]), m.Point2fVec([P(3, 4)])
    for use in (lambda: a.begin().distance(b.begin()), lambda: a.end() - b.begin()):
        with pytest.raises(ValueError, match="^iterators of different containers$"):
            use()


def test_iterators_walk_as_before():
    a = m.Point2fVec([P(k, -k) for k in range(4)])
    assert pts(a) == [(k, -k) for k in range(4)]
    it = a.begin()
    it.incr(2)
    assert xy(it.value()) == (2, -2) and a.end() - a.begin() == 4 and it.distance(a.end()) == 2
    assert xy(a.rbegin().value()) == (3, -3)
    assert it.equal(a.begin() + 2) and not it.equal(a.begin())
    assert xy(it.previous()) == (1, -1)
    l = m.Point2fList([P(1, 1), P(2, 2)])
    assert pts(l) == [(1, 1), (2, 2)] and xy(l.rbegin().value()) == (2, 2)


# --- erase and insert positions -------------------------------------------------------------

BAD_POSITIONS = [
    ("m.Point2fVec", "v = C(); v.erase(v.begin())", IndexError),
    ("m.Point2fVec", "a.erase(b.begin())", ValueError),
    ("m.Point2fVec", "a.erase(a.end(), a.begin())", ValueError),
    ("m.Point2fVec", "a.erase(a.begin(), b.end())", ValueError),
    ("m.Point2fVec", "a.insert(b.begin(), item)", ValueError),
    ("m.Point2fVec", "a.insert(b.begin(), 2, item)", ValueError),
    ("m.Point2fVec", "a.erase(a.end())", IndexError),
    ("m.Point2fVec", "it = a.begin(); a.pop_back(); a.erase(it)", RuntimeError),
    ("m.Point2fVec", "a.erase(m.Polygon2fVec().begin())", TypeError),
    ("m.Point2fList", "l = C(); l.erase(l.end())", IndexError),
    ("m.Point2fList", "a.erase(b.begin())", ValueError),
    ("m.Point2fList", "a.erase(a.end(), a.begin())", ValueError),
    ("m.Point2fList", "a.insert(b.begin(), item)", ValueError),
    ("m.Ring2f", "v = C(); v.erase(v.begin())", IndexError),
    ("m.Ring2f", "a.erase(b.begin())", ValueError),
    ("m.Ring2f", "a.erase(m.Point2fVec([item]).begin())", ValueError),
    ("m.Ring2f", "a.insert(b.begin(), item)", ValueError),
    ("m.Polygon2fVec", "v = C(); v.erase(v.begin())", IndexError),
    ("m.Polygon2fVec", "a.erase(b.begin())", ValueError),
    ("m.Polygon2fVec", "a.erase(a.end(), a.begin())", ValueError),
    ("m.MultiPolygon2f", "v = C(); v.erase(v.begin())", IndexError),
    ("m.MultiPolygon2f", "a.erase(b.begin())", ValueError),
    ("m.MultiPolygon2f", "a.insert(b.begin(), item)", ValueError),
]


def test_erase_and_insert_refuse_bad_positions():
    cases = [(cls, code, error.__name__) for cls, code, error in BAD_POSITIONS]
    run_child(f"""
        for cls, code, error in {cases!r}:
            C = eval(cls)
            item = m.Polygon2f() if C in (m.Polygon2fVec, m.MultiPolygon2f) else m.Point2f(1, 2)
            a, b = C(), C()
            for c in (a, b):
                c.append(item)
                c.append(item)
            with pytest.raises(eval(error)):
                exec(code)
            assert len(a) >= 1 and len(b) == 2, code
    """)


MAP_BAD_POSITIONS = [
    ("m.StringStringMap", "e = C(); e.erase(e.begin())", IndexError),
    ("m.StringStringMap", "a.erase(b.begin())", ValueError),
    ("m.StringStringMap", "a.erase(a.end())", IndexError),
    ("m.StringStringMap", "it = a.begin(); del a[k2]; a.erase(it)", RuntimeError),
    ("m.StringStringMap", "a.erase(a.end(), a.begin())", ValueError),
    ("m.StringStringMap", "a.erase(a.begin(), b.end())", ValueError),
    ("m.StringStringMap", "it = a.find(k1); del a[k1]; a.erase(it)", RuntimeError),
    ("m.OvIntDoubleMap", "e = C(); e.erase(e.begin())", IndexError),
    ("m.OvIntDoubleMap", "a.erase(b.begin())", ValueError),
    ("m.OvIntDoubleMap", "it = a.begin(); del a[k2]; a.erase(it)", RuntimeError),
]


def test_map_erase_refuses_bad_positions():
    cases = [(cls, code, error.__name__) for cls, code, error in MAP_BAD_POSITIONS]
    run_child(f"""
        for cls, code, error in {cases!r}:
            C = eval(cls)
            k1, k2, v = ("a", "b", "x") if C is m.StringStringMap else (1, 2, 0.5)
            a, b = C(), C()
            for c in (a, b):
                c[k1] = v
                c[k2] = v
            with pytest.raises(eval(error)):
                exec(code)
            assert len(b) == 2, code
    """)


def test_string_map_iterators_walk_and_erase():
    a = m.StringStringMap()
    a["a"], a["b"], a["c"] = "x", "y", "z"
    assert a.begin().value() == ("a", "x") and list(a.iterkeys()) == ["a", "b", "c"]
    assert list(a.itervalues()) == ["x", "y", "z"] and a.find("b").value() == ("b", "y")
    a.erase(a.find("b"))
    a.erase(a.begin(), a.find("c"))
    assert list(a.keys()) == ["c"] and a["c"] == "z"


@pytest.mark.parametrize("name", ["OvPhotometricResultTypeVec", "OvBlobMorphOpTypeVec", "OvBarTypeVec",
                                  "OVEdgePolarityTypeVec"])
def test_sequences_of_enumerations_hold_ints(name):
    v = getattr(m, name)([1, 0])
    assert len(v) == 2 and v[0] == 1 and v[-1] == 0
    v.append(2)
    v[1] = 3
    v.insert(v.begin(), 4)
    assert list(v) == [4, 1, 3, 2] and list(v[1:3]) == [1, 3]
    v.resize(5)
    assert len(v) == 5 and v.pop() == 0 and v.back() == 2


def test_erase_and_insert_with_good_positions():
    a = m.Point2fVec([P(k, 0) for k in range(5)])
    it = a.erase(a.begin() + 1)
    assert xy(it.value()) == (2, 0)
    a.erase(a.begin() + 2, a.end())
    assert pts(a) == [(0, 0), (2, 0)]
    it = a.insert(a.end(), P(9, 9))
    assert xy(it.value()) == (9, 9) and pts(a) == [(0, 0), (2, 0), (9, 9)]
    a.insert(a.begin(), 2, P(7, 7))
    assert pts(a) == [(7, 7), (7, 7), (0, 0), (2, 0), (9, 9)]
    a.erase(a.begin(), a.begin())
    assert len(a) == 5
    l = m.Point2fList([P(1, 1), P(2, 2), P(3, 3)])
    l.erase(l.begin() + 1)
    l.insert(l.end(), P(4, 4))
    assert pts(l) == [(1, 1), (3, 3), (4, 4)]


# --- point-list conversion ----------------------------------------------------------------

def test_point_list_conversion_survives_a_list_that_shrinks_under_it():
    run_child("""
        keep = m.Point2f(9, 9)
        points = [m.Point2f(k, k) for k in range(50)]
        class Shrinking:
            @property
            def this(self):
                points.clear()
                return keep.this
        points.insert(0, Shrinking())
        line = m.LineString2f(points)
        assert len(line) == 51 and xy(line[0]) == (9, 9) and xy(line[50]) == (49, 49)
    """)


# --- deletes and ownership ------------------------------------------------------------------

WRONG_DELETES = [
    ("delete_Point2fVec", "m.Ring2f([m.Point2f(1, 2)])"),
    ("delete_Point2fVec", "m.LineString2f([m.Point2f(1, 2)])"),
    ("delete_Polygon2fVec", "m.MultiPolygon2f()"),
    ("delete_LineString2fVec", "m.MultiLineString2f()"),
    ("delete_Segment2fVec", "m.MultiSegment2f()"),
    ("delete_Point2iVec", "m.Ring2i()"),
]


def test_delete_frees_only_objects_of_exactly_its_type():
    run_child(f"""
        for delete, make in {WRONG_DELETES!r}:
            obj = eval(make)
            with pytest.raises(TypeError):
                getattr(_pyovix, delete)(obj)
            with pytest.raises(TypeError):
                getattr(m, delete[len("delete_"):]).__swig_destroy__(obj)
            assert obj.thisown and len(obj) == len(eval(make))
            del obj
    """)


def test_a_view_cannot_be_made_an_owner():
    run_child("""
        v = m.Point2fVec([m.Point2f(1, 2)])
        r = m.RotateRect2f(m.Point2f(1, 2), m.Size2f(3, 4))
        poly = m.Polygon2f()
        for view in (v[0], v.front(), r.center, poly.outer, poly.inners):
            with pytest.raises(ValueError, match="never owned"):
                view.thisown = True
            with pytest.raises(ValueError):
                view.this.acquire()
            assert not view.thisown
        e = v[0]
        with pytest.raises(ValueError):
            e.thisown = 1
        del e, v
        p = m.Point2f(1, 2)                       # an owner may give ownership up and take it back
        p.thisown = False
        p.thisown = True
        assert p.thisown and xy(p) == (1, 2)
    """)


# --- objects held by shared pointers -------------------------------------------------------

LINE_FIELDS = ("defects", "gaps", "defect_regions", "gap_regions")
DUAL_FIELDS = ("defects_edge1", "defects_edge2", "gaps", "defect_regions_edge1", "defect_regions_edge2",
               "gap_regions")
SHARED_RESULT_FIELDS = {
    "LineSingleEdgeInspectResult": LINE_FIELDS,
    "CircleSingleEdgeInspectResult": LINE_FIELDS,
    "LineDualEdgeInspectResult": DUAL_FIELDS,
    "CircleDualEdgeInspectResult": DUAL_FIELDS,
}


def test_list_fields_of_shared_results_keep_their_result():
    run_child(f"""
        import gc
        def element(name, field, k):
            if "regions" not in field:
                flaw = m.EdgeFlaw()
                flaw.area = k
                return flaw
            if name.startswith("Line"):
                return m.RotateRect2f(m.Point2f(k, 0), m.Size2f(1, 1))
            section = m.CircularAnnulusSection()
            section.radial_scale = k
            return section
        def value(field, e):
            return e.area if "regions" not in field else getattr(e, "radial_scale", None) or e.center.x
        def filled(name, field, count):
            result = getattr(m, name)()
            view = getattr(result, field)
            for k in range(1, count + 1):
                view.append(element(name, field, k))
            return result
        for name, fields in {SHARED_RESULT_FIELDS!r}.items():
            for field in fields:
                view = getattr(filled(name, field, 3), field)    # the result's proxy goes at once
                gc.collect()
                others = [filled(name, field, 1) for k in range(50)]   # its memory taken again
                assert [value(field, e) for e in view] == [1, 2, 3], (name, field)
                view.append(element(name, field, 4))
                assert all(len(getattr(o, field)) == 1 for o in others), (name, field)

                result = filled(name, field, 2)
                view, first = getattr(result, field), getattr(result, field)[0]
                getattr(_pyovix, "delete_" + name)(result)             # deleted while viewed
                with pytest.raises(TypeError):
                    result.clear()
                others = [filled(name, field, 1) for k in range(50)]
                assert len(view) == 2 and value(field, first) == 1, (name, field)
    """)


def test_blobs_and_hierarchies_after_their_delete():
    run_child("""
        import numpy as np
        from conftest import mat_from
        img = np.zeros((8, 8), np.uint8)
        img[1:4, 1:4] = 200
        tool = m.ExtractBlobs()
        assert tool.execute(mat_from(img), m.Rect2i(m.Point2i(0, 0), 8, 8))
        for make, call in ((m.Blob, "area"), (lambda: tool.get_blob_hierarchies(), "blob_count"),
                           (lambda: tool.get_blob_hierarchies().first_top(), "area")):
            obj = make()
            delete = getattr(_pyovix, "delete_" + type(obj).__name__)
            delete(obj)
            for k in range(2):
                with pytest.raises(TypeError, match="None or a deleted object"):
                    getattr(obj, call)()
                assert delete(obj) is None                            # a second delete: nothing
            del obj
        blobs = tool.get_blob_hierarchies().get_all_blobs()
        element = blobs[0]
        _pyovix.delete_Blob(element)                                  # an element: not its owner
        assert element.area() == 9 and blobs[0].area() == 9
    """)


# --- the runtime: `this` lookup and extreme indices -----------------------------------------

def test_this_found_through_a_property_is_kept_while_used():
    run_child("""
        class Temporary:
            @property
            def this(self):
                return m.Point2f(3, 4).this
        for k in range(200):
            assert m.distance(Temporary(), m.Point2f(0, 0)) == 5
    """)


def test_the_smallest_index_is_out_of_range():
    run_child("""
        for cls in (m.Point2fVec, m.Point2fList, m.Ring2f, m.Polygon2fVec):
            c = cls()
            for index in (-2**63, -2**63 + 1, 2**63 - 1):
                with pytest.raises(IndexError):
                    c[index]
                with pytest.raises(IndexError):
                    del c[index]
            assert len(c[-2**63:]) == 0
    """)


# --- slices ----------------------------------------------------------------------------------

SLICE_BOUNDS = (None, 0, 2, 5, 7, -1, -7, 2**63 - 1, -2**63, 10**30)
SLICE_STEPS = (None, 1, 2, -1, -3, 7, 2**63 - 1, -2**63, -2**63 + 1, -10**30)


def test_slices_select_what_a_list_selects():
    """Every slice of the bounds and steps above, read, deleted and assigned (with as many values
    as it selects and with one more) on sequences of numbers, strings, bits and points, a list and
    a class deriving from a vector, against a Python list of the same six elements."""
    run_child(f"""
        import itertools
        kinds = {{
            "IntVec": (m.IntVec, lambda k: k, lambda e: e),
            "DoubleVec": (m.DoubleVec, float, lambda e: e),
            "StringVec": (m.StringVec, str, lambda e: e),
            "BoolVec": (m.BoolVec, lambda k: k % 3 == 0, lambda e: e),
            "Point2fVec": (m.Point2fVec, lambda k: m.Point2f(k, -k), xy),
            "Point2fList": (m.Point2fList, lambda k: m.Point2f(k, -k), xy),
            "Ring2f": (m.Ring2f, lambda k: m.Point2f(k, -k), xy),
        }}
        def outcome(change, target, read):
            try:
                change(target)
            except ValueError:
                return ValueError
            return [read(e) for e in target]
        base = list(range(6))
        for name, (cls, make, read) in kinds.items():
            same = lambda k: read(make(k))
            for s in itertools.starmap(slice, itertools.product({SLICE_BOUNDS!r}, {SLICE_BOUNDS!r}, {SLICE_STEPS!r})):
                fresh = lambda: cls([make(k) for k in base])
                assert [read(e) for e in fresh()[s]] == [same(k) for k in base[s]], (name, s)
                def delete(t):
                    del t[s]
                assert outcome(delete, fresh(), read) == outcome(delete, list(base), same), (name, s)
                for extra in (0, 1):
                    value = [100 + k for k in range(len(base[s]) + extra)]
                    def assign(t):
                        t[s] = [make(k) for k in value] if isinstance(t, cls) else value
                    assert outcome(assign, fresh(), read) == outcome(assign, list(base), same), (name, s, extra)
    """, timeout=60)


# --- the allocator --------------------------------------------------------------------------

def test_get_allocator_results_are_freed():
    err = run_child("""
        for cls in (m.Point2fVec, m.Point2iVec, m.Point2fList, m.Ring2fVec, m.Polygon2fVec,
                    m.MultiPolygon2f, m.Segment2fVec, m.LineString2fVec):
            obj = cls()
            for k in range(2000):
                allocator = obj.get_allocator()
                assert allocator.own()
    """)
    assert "memory leak" not in err


def test_number_vectors_answer_numbers():
    v = m.IntVec([4, 5, 6])
    assert (v[0], v.front(), v.back(), v[-1]) == (4, 4, 6, 6)
    assert [x for x in v] == [4, 5, 6] and v.begin().value() == 4 and v.rbegin().value() == 6
    v.erase(v.begin())
    v.insert(v.end(), 7)
    assert list(v) == [5, 6, 7]
