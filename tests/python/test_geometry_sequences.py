"""Python classes of the point sequences and collections, the container classes they are built
on, and the float polygon's constructor and measures."""

import gc

import pytest

import _pyovix as c
import pyovix as m
from conftest import G, overload_text, overloads, pts, xy

P2f, P2i = m.Point2f, m.Point2i


def list_type(q, elem):
    return "std::list< %s%s,std::allocator< %s%s > >" % (q, elem, q, elem)


def protos(cls, twin=None, two_points=False, with_list=True, elem="Point"):
    q = G + cls + "::"
    out = [q + cls + "()"]
    if twin:
        out.append(q + cls + "(" + G + twin + " const &)")
    if two_points:
        out.append(q + cls + "(" + q + "Point const &," + q + "Point const &)")
    out.append(q + cls + "(std::initializer_list< " + q + elem + " > const &)")
    if with_list:
        out.append(q + cls + "(" + list_type(q, elem) + " const &)")
    return out


PROTOTYPES = {
    "LineString2f": protos("LineString2f", "LineString2i", two_points=True),
    "LineString2i": protos("LineString2i", two_points=True),
    "Ring2f": protos("Ring2f", "Ring2i"),
    "Ring2i": protos("Ring2i", "Ring2f"),
    "MultiPoint2f": protos("MultiPoint2f", "MultiPoint2i"),
    "MultiPoint2i": protos("MultiPoint2i", "MultiPoint2f"),
    "MultiSegment2f": protos("MultiSegment2f", with_list=False, elem="Segment"),
    "MultiLineString2f": protos("MultiLineString2f", "MultiLineString2i", with_list=False, elem="LineString"),
    "MultiLineString2i": protos("MultiLineString2i", with_list=False, elem="LineString"),
    "MultiPolygon2f": protos("MultiPolygon2f", "MultiPolygon2i", elem="Polygon"),
    "MultiPolygon2i": protos("MultiPolygon2i", "MultiPolygon2f", elem="Polygon"),
    "Polygon2f": protos("Polygon2f", "Polygon2i", elem="Ring"),
}


def seq(cls, coords, point=None):
    point = point or (P2i if cls.__name__.endswith("2i") else P2f)
    return cls([point(x, y) for x, y in coords])


def polygon(outer, *inners):
    p = m.Polygon2f()
    p.outer = seq(m.Ring2f, outer)
    for ring in inners:
        p.inners.append(seq(m.Ring2f, ring))
    return p


SQUARE = [(0, 0), (10, 0), (10, 10), (0, 10)]
HOLE = [(2, 2), (2, 4), (4, 4), (4, 2)]


# --------------------------------------------------------------------------------------------
# Point-sequence constructors
# --------------------------------------------------------------------------------------------

def gen(points):
    yield from points


POINTS = [(1.0, 2.0), (3.0, 4.0), (5.0, 6.0)]

BUILT = [
    (m.LineString2f, lambda: (), []),
    (m.LineString2f, lambda: (P2f(1, 2), P2f(3, 4)), POINTS[:2]),
    (m.LineString2f, lambda: ([P2f(x, y) for x, y in POINTS],), POINTS),
    (m.LineString2f, lambda: (tuple(P2f(x, y) for x, y in POINTS),), POINTS),
    (m.LineString2f, lambda: (gen([P2f(x, y) for x, y in POINTS]),), POINTS),
    (m.LineString2f, lambda: ([],), []),
    (m.LineString2f, lambda: (seq(m.LineString2i, [(1, 2), (3, 4)]),), POINTS[:2]),
    (m.LineString2i, lambda: (P2i(1, 2), P2i(3, 4)), [(1, 2), (3, 4)]),
    (m.LineString2i, lambda: ([P2i(1, 2)],), [(1, 2)]),
    (m.Ring2f, lambda: (), []),
    (m.Ring2f, lambda: (seq(m.Ring2i, [(1, 2)]),), [(1.0, 2.0)]),
    (m.Ring2f, lambda: (iter([P2f(1, 2)]),), [(1.0, 2.0)]),
    (m.Ring2i, lambda: (seq(m.Ring2f, [(0.5, -0.5), (2.5, -1.5), (1.49, 0)]),), [(1, 0), (3, -1), (1, 0)]),
    (m.Ring2i, lambda: (seq(m.Ring2f, [(-1.5, -2.5)]),), [(-1, -2)]),
    (m.MultiPoint2f, lambda: ((P2f(1, 2), P2f(1, 2)),), [(1.0, 2.0), (1.0, 2.0)]),
    (m.MultiPoint2f, lambda: (seq(m.MultiPoint2i, [(7, 8)]),), [(7.0, 8.0)]),
    (m.MultiPoint2i, lambda: (seq(m.MultiPoint2f, [(0.5, 1.5), (2.5, -0.5)]),), [(1, 2), (3, 0)]),
    (m.MultiPoint2i, lambda: (gen([P2i(5, 6)]),), [(5, 6)]),
]


@pytest.mark.parametrize("cls,args,expected", BUILT)
def test_point_sequence_constructor(cls, args, expected):
    obj = cls(*args())
    assert obj.thisown
    assert pts(obj) == expected


def test_point_list_proxy_is_copied_not_changed():
    points = m.Point2fList()
    points.push_back(P2f(1, 2))
    points.push_front(P2f(0, 0))
    line = m.LineString2f(points)
    assert pts(line) == [(0.0, 0.0), (1.0, 2.0)]
    assert pts(points) == [(0.0, 0.0), (1.0, 2.0)]
    line[0].x = 9
    assert pts(points)[0] == (0.0, 0.0)
    assert pts(m.Ring2i(m.Point2iList())) == []


def test_elements_are_copied_from_the_python_sequence():
    p = P2f(1, 2)
    ring = m.Ring2f([p])
    p.x = 5
    assert pts(ring) == [(1.0, 2.0)]


NOT_BUILT = [
    (m.LineString2f, lambda: ([P2f(), 5],)),
    (m.LineString2f, lambda: ([P2i()],)),
    (m.LineString2f, lambda: ([m.Vector2f()],)),
    (m.LineString2f, lambda: (P2f(),)),
    (m.LineString2f, lambda: (P2f(), None)),
    (m.LineString2f, lambda: ("ab",)),
    (m.LineString2f, lambda: (5,)),
    (m.LineString2f, lambda: (seq(m.Ring2f, [(1, 2)]),)),
    (m.LineString2f, lambda: (m.Point2fVec(),)),
    (m.LineString2f, lambda: (m.Point2iList(),)),
    (m.LineString2f, lambda: (gen([P2f(), 5]),)),
    (m.LineString2i, lambda: (seq(m.LineString2f, [(1, 2)]),)),
    (m.Ring2f, lambda: (seq(m.Ring2f, [(1, 2)]),)),
    (m.Ring2i, lambda: (seq(m.Ring2i, [(1, 2)]),)),
    (m.MultiPoint2f, lambda: (seq(m.MultiPoint2f, [(1, 2)]),)),
    (m.MultiPoint2i, lambda: ([P2f()],)),
    (m.MultiSegment2f, lambda: (m.Segment2fVec(),)),
    (m.MultiSegment2f, lambda: ([m.Segment2f()],)),
    (m.MultiSegment2f, lambda: (None,)),
    (m.MultiLineString2f, lambda: (m.MultiLineString2f(),)),
    (m.MultiLineString2i, lambda: (m.MultiLineString2f(),)),
    (m.MultiPolygon2f, lambda: ([m.Polygon2f(), m.Polygon2f()],)),
    (m.MultiPolygon2f, lambda: (m.Polygon2f(),)),
    (m.MultiPolygon2f, lambda: (None,)),
    (m.MultiPolygon2i, lambda: (m.MultiPolygon2i(),)),
    (m.Polygon2f, lambda: (seq(m.Ring2f, [(1, 2)]),)),
    (m.Polygon2f, lambda: ([seq(m.Ring2f, [(1, 2)])],)),
]


@pytest.mark.parametrize("cls,args", NOT_BUILT)
def test_constructor_without_a_fitting_form(cls, args):
    name = cls.__name__
    with pytest.raises(TypeError) as err:
        cls(*args())
    assert str(err.value) == overload_text("new_" + name, PROTOTYPES[name])


@pytest.mark.parametrize("name,count,limit", [
    ("LineString2f", 3, 2), ("LineString2i", 3, 2), ("Ring2f", 2, 1), ("Ring2i", 2, 1), ("MultiPoint2f", 2, 1),
    ("MultiPoint2i", 2, 1), ("MultiSegment2f", 2, 1), ("MultiLineString2f", 2, 1), ("MultiLineString2i", 2, 1),
    ("MultiPolygon2f", 2, 1), ("MultiPolygon2i", 2, 1), ("Polygon2f", 2, 1),
])
def test_too_many_constructor_arguments(name, count, limit):
    with pytest.raises(TypeError) as err:
        getattr(c, "new_" + name)(*([None] * count))
    assert str(err.value) == ("new_%s expected at most %d arguments, got %d\nAdditional information:\n"
                              % (name, limit, count)) + overload_text("new_" + name, PROTOTYPES[name])


@pytest.mark.parametrize("cls,point", [(m.LineString2f, P2f), (m.Ring2i, P2i), (m.MultiPoint2f, P2f)])
def test_point_list_refusals_of_the_list_form(cls, point):
    name = cls.__name__
    q = G + name + "::"
    text = "in method 'new_%s', argument 1 of type '%s const &'" % (name, list_type(q, "Point"))
    with pytest.raises(TypeError) as err:
        cls(None)
    assert str(err.value) == "invalid null reference " + text
    for bad in ([point(), None], (None,), gen([None])):
        with pytest.raises(TypeError) as err:
            cls(bad)
        assert str(err.value) == text


def test_integer_sequences_refuse_out_of_range_coordinates():
    for coords in ([(3e9, 0)], [(0, -3e9)], [(float("nan"), 0)]):
        with pytest.raises(OverflowError):
            m.Ring2i(seq(m.Ring2f, coords))
        with pytest.raises(OverflowError):
            m.MultiPoint2i(seq(m.MultiPoint2f, coords))
    mp = m.MultiPolygon2f()
    mp.append(polygon([(0, 0), (1e10, 0), (0, 1)]))
    with pytest.raises(OverflowError):
        m.MultiPolygon2i(mp)


# --------------------------------------------------------------------------------------------
# Collections and the polygon
# --------------------------------------------------------------------------------------------

def test_collection_conversions():
    lines = m.MultiLineString2i()
    lines.append(seq(m.LineString2i, [(1, 2), (3, 4)]))
    lines.append(seq(m.LineString2i, [(5, 6)]))
    floats = m.MultiLineString2f(lines)
    assert [pts(line) for line in floats] == [[(1.0, 2.0), (3.0, 4.0)], [(5.0, 6.0)]]

    polys = m.MultiPolygon2f()
    polys.append(polygon([(0.5, 0.5), (10.4, 0.5), (10.4, 9.5)], [(1.5, 1.5), (-0.5, 2)]))
    ints = m.MultiPolygon2i(polys)
    assert pts(ints[0].outer) == [(1, 1), (10, 1), (10, 10)]
    assert [pts(r) for r in ints[0].inners] == [[(2, 2), (0, 2)]]
    back = m.MultiPolygon2f(ints)
    assert pts(back[0].outer) == [(1.0, 1.0), (10.0, 1.0), (10.0, 10.0)]

    pi = m.Polygon2i()
    pi.outer = seq(m.Ring2i, [(1, 2), (3, 4)])
    pi.inners.append(seq(m.Ring2i, [(5, 6)]))
    pf = m.Polygon2f(pi)
    assert pts(pf.outer) == [(1.0, 2.0), (3.0, 4.0)] and [pts(r) for r in pf.inners] == [[(5.0, 6.0)]]


def test_collection_filled_through_its_vector_copies():
    p1, p2 = polygon(SQUARE), polygon(HOLE)
    mp = m.MultiPolygon2f()
    c.Polygon2fVec_append(mp, p1)
    mp.append(p2)
    p1.outer[0].x = 99
    assert [pts(p.outer) for p in mp] == [[(float(x), float(y)) for x, y in SQUARE],
                                         [(float(x), float(y)) for x, y in HOLE]]
    assert c.Polygon2fVec_size(mp) == 2
    ms = m.MultiSegment2f()
    c.Segment2fVec_append(ms, m.Segment2f(P2f(1, 2), P2f(3, 4)))
    assert len(ms) == 1 and xy(c.Point2fPair_second_get(ms[0])) == (3.0, 4.0)


@pytest.mark.parametrize("make,code", [
    (m.LineString2f, 26), (m.LineString2i, 27), (m.Ring2f, 14), (m.Ring2i, 15), (m.MultiPoint2f, 28),
    (m.MultiPoint2i, 29), (m.MultiSegment2f, 34), (m.MultiLineString2f, 36), (m.MultiLineString2i, 37),
    (m.MultiPolygon2f, 30), (m.MultiPolygon2i, 31), (m.Polygon2f, 18),
])
def test_type_codes_and_empty_objects(make, code):
    obj = make()
    assert obj.type() == code and c.IGeometry_type(obj) == code
    assert getattr(c, make.__name__ + "_type")(obj) == code
    if make is not m.Polygon2f:
        assert len(obj) == 0


MEASURES = [
    (lambda: m.LineString2f(), "length", 0.0),
    (lambda: seq(m.LineString2f, [(0, 0), (3, 4), (3, 0)]), "length", 9.0),
    (lambda: seq(m.LineString2f, [(0, 0), (1, 1)]), "length", 1.4142135381698608),
    (lambda: seq(m.LineString2i, [(0, 0), (3, 4)]), "length", 5.0),
    (lambda: seq(m.LineString2i, [(1, 1)]), "length", 0.0),
    (lambda: seq(m.LineString2i, [(-2**31, 0), (2**31 - 1, 0)]), "length", 4294967296.0),
    (lambda: m.Ring2f(), "area", 0.0),
    (lambda: seq(m.Ring2f, [(0, 0)]), "area", 0.0),
    (lambda: seq(m.Ring2f, [(0, 0), (3, 4)]), "area", 0.0),
    (lambda: seq(m.Ring2f, [(0, 0), (1, 0), (1, 1), (0, 1)]), "area", 1.0),
    (lambda: seq(m.Ring2f, [(0, 1), (1, 1), (1, 0), (0, 0)]), "area", -1.0),
    (lambda: seq(m.Ring2i, [(0, 0), (2, 0), (2, 2), (0, 2)]), "area", 4.0),
    (lambda: seq(m.Ring2f, [(0, 0), (1, 0), (1, 1), (0, 1)]), "perimeter", 4.0),
    (lambda: seq(m.Ring2f, [(0, 0), (3, 4)]), "perimeter", 10.0),
    (lambda: seq(m.Ring2i, [(0, 0)]), "perimeter", 0.0),
    (lambda: m.Polygon2f(), "area", 0.0),
    (lambda: m.Polygon2f(), "perimeter", 0.0),
    (lambda: polygon(SQUARE, HOLE), "area", 96.0),
    (lambda: polygon(SQUARE, HOLE[::-1]), "area", 104.0),
    (lambda: polygon(SQUARE, HOLE), "perimeter", 48.0),
    (lambda: polygon(SQUARE, HOLE[::-1]), "perimeter", 48.0),
    (lambda: polygon([(0, 0), (3, 4)]), "area", 0.0),
    (lambda: polygon([(0, 0), (3, 4)]), "perimeter", 10.0),
]


@pytest.mark.parametrize("make,member,expected", MEASURES)
def test_measures(make, member, expected):
    result = getattr(make(), member)()
    assert type(result) is float and result == expected


@pytest.mark.parametrize("func,wrong", [
    ("LineString2f_length", lambda: m.LineString2i()), ("Ring2i_area", lambda: m.Ring2f()),
    ("Ring2f_perimeter", lambda: m.LineString2f()), ("Ring2f_area", lambda: m.Ring2i()),
    ("Polygon2f_area", lambda: m.MultiPolygon2f()), ("Polygon2f_perimeter", lambda: m.Polygon2i()),
    ("MultiSegment2f_type", lambda: m.Segment2fVec()), ("MultiPoint2f_type", lambda: m.Point2fVec()),
])
def test_member_argument_errors(func, wrong):
    self_type = G + func.rsplit("_", 1)[0] + " const *"
    text = "in method '%s', argument 1 of type '%s'" % (func, self_type)
    with pytest.raises(TypeError) as err:
        getattr(c, func)(wrong())
    assert str(err.value) == text
    with pytest.raises(TypeError, match=text.replace("*", r"\*")):
        getattr(c, func)(None)


@pytest.mark.parametrize("name", ["LineString2f", "LineString2i", "Ring2f", "Ring2i", "MultiPoint2f", "MultiPoint2i",
                                  "MultiSegment2f", "MultiLineString2f", "MultiLineString2i", "MultiPolygon2f",
                                  "MultiPolygon2i"])
def test_delete(name):
    delete = getattr(c, "delete_" + name)
    assert delete(None) is None
    with pytest.raises(TypeError) as err:
        delete(m.Polygon2f())
    assert str(err.value) == "in method 'delete_%s', argument 1 of type '%s%s *'" % (name, G, name)
    obj = getattr(m, name)()
    assert delete(obj) is None and int(obj.this) == 0


def test_delete_of_an_element_view_leaves_the_container():
    poly = polygon(SQUARE, HOLE)
    assert c.delete_Ring2f(poly.outer) is None
    assert c.delete_Ring2f(poly.inners[0]) is None
    mp = m.MultiPolygon2f()
    mp.append(poly)
    assert c.delete_Polygon2f(mp[0]) is None
    assert poly.area() == 96.0 and mp[0].area() == 96.0


def test_element_views_keep_their_container_alive():
    def first_point():
        return seq(m.Ring2f, [(1, 2)])[0]
    point = first_point()
    gc.collect()
    assert xy(point) == (1.0, 2.0)


# --------------------------------------------------------------------------------------------
# The container protocol, once for every container class
# --------------------------------------------------------------------------------------------

def pf(k):
    return P2f(k, -k)


def segment(k):
    return m.Segment2f(P2f(k, 0), P2f(0, k))


def seg_key(s):
    return (xy(c.Point2fPair_first_get(s)), xy(c.Point2fPair_second_get(s)))


def poly(k, cls=m.Polygon2f, point=P2f):
    p = cls()
    p.outer.append(point(k, k))
    return p


CONTAINERS = [
    # (container factory, element factory, element key)
    (m.Point2fVec, pf, xy),
    (m.Point2iVec, lambda k: P2i(k, -k), xy),
    (m.Segment2fVec, segment, seg_key),
    (m.LineString2fVec, lambda k: m.LineString2f([P2f(k, k)]), pts),
    (m.LineString2iVec, lambda k: m.LineString2i([P2i(k, k)]), pts),
    (m.Polygon2fVec, poly, lambda p: pts(p.outer)),
    (m.Polygon2iVec, lambda k: poly(k, m.Polygon2i, P2i), lambda p: pts(p.outer)),
    (m.Ring2fVec, lambda k: m.Ring2f([P2f(k, k)]), pts),
    (m.Ring2iVec, lambda k: m.Ring2i([P2i(k, k)]), pts),
    (m.Point2fList, pf, xy),
    (m.Point2iList, lambda k: P2i(k, -k), xy),
    # the geometry classes are their element vectors
    (m.Ring2f, pf, xy),
    (m.LineString2i, lambda k: P2i(k, -k), xy),
    (m.MultiPoint2f, pf, xy),
    (m.MultiSegment2f, segment, seg_key),
    (m.MultiLineString2f, lambda k: m.LineString2f([P2f(k, k)]), pts),
    (m.MultiLineString2i, lambda k: m.LineString2i([P2i(k, k)]), pts),
    (m.MultiPolygon2f, poly, lambda p: pts(p.outer)),
    (m.MultiPolygon2i, lambda k: poly(k, m.Polygon2i, P2i), lambda p: pts(p.outer)),
]
IDS = [cls.__name__ for cls, _, _ in CONTAINERS]


@pytest.mark.parametrize("cls,elem,key", CONTAINERS, ids=IDS)
def test_container_protocol(cls, elem, key):
    box = cls()
    assert len(box) == 0 and not box and box.empty()
    for k in (1, 2, 3):
        box.append(elem(k))
    keys = [key(elem(k)) for k in (1, 2, 3)]
    assert len(box) == 3 and box.size() == 3 and bool(box)
    assert [key(e) for e in box] == keys
    assert key(box[0]) == keys[0] and key(box[-1]) == keys[2]
    part = box[1:3]
    assert type(part) is not type(None) and [key(e) for e in part] == keys[1:]
    assert [key(e) for e in box[::-1]] == keys[::-1]

    with pytest.raises(IndexError) as err:
        box[3]
    assert str(err.value) == "index out of range"
    with pytest.raises(IndexError):
        box[-4]

    box[0] = elem(7)
    assert key(box[0]) == key(elem(7))
    box.insert(box.begin(), elem(8))
    box.erase(box.begin())
    del box[0]
    assert [key(e) for e in box] == keys[1:]
    assert key(box.pop()) == keys[2]
    assert [key(e) for e in box] == keys[1:2]
    if hasattr(box, "reserve"):
        box.reserve(16)
        assert box.capacity() >= 16
    box.clear()
    assert len(box) == 0
    with pytest.raises(IndexError) as err:
        box.pop()
    assert str(err.value) == "pop from empty container"
    with pytest.raises(TypeError):
        box.append(None)
    with pytest.raises(TypeError):
        box.append(5)


@pytest.mark.parametrize("cls,elem,key", CONTAINERS, ids=IDS)
def test_container_counts_beyond_memory_raise_before_allocating(cls, elem, key):
    # A list would otherwise allocate node by node until the process is killed.
    huge = 2**40
    box = cls()
    box.append(elem(1))
    calls = [lambda: box.resize(huge), lambda: box.resize(huge, elem(2))]
    if hasattr(box, "reserve"):
        calls.append(lambda: box.reserve(huge))
    if hasattr(box, "assign"):
        calls.append(lambda: box.assign(huge, elem(2)))
    if not issubclass(cls, m.IGeometry):
        calls += [lambda: cls(huge), lambda: cls(huge, elem(2))]
    for call in calls:
        with pytest.raises(MemoryError):
            call()
    assert [key(e) for e in box] == [key(elem(1))]


@pytest.mark.parametrize("cls,elem,key", CONTAINERS, ids=IDS)
def test_container_ends_of_an_empty_container_raise(cls, elem, key):
    box = cls()
    for name in ("pop_back", "pop_front", "front", "back"):
        if hasattr(box, name):
            with pytest.raises(IndexError):
                getattr(box, name)()
    box.append(elem(1))
    assert key(box.front()) == key(box.back()) == key(elem(1))
    box.pop_back()
    assert len(box) == 0


@pytest.mark.parametrize("cls,elem,key", CONTAINERS, ids=IDS)
def test_container_elements_are_copies_read_through_views(cls, elem, key):
    box, value = cls(), elem(1)
    box.append(value)
    first = key(value)
    if hasattr(value, "x"):
        value.x = 50
        assert key(box[0]) == first
        view = box[0]
        assert not view.thisown
        view.x = 60
        assert box[0].x == 60
    else:
        assert key(box[0]) == first


def test_list_containers_grow_at_both_ends():
    points = m.Point2fList()
    points.push_back(P2f(1, 1))
    points.push_front(P2f(0, 0))
    points.append(P2f(2, 2))
    points.reverse()
    assert pts(points) == [(2.0, 2.0), (1.0, 1.0), (0.0, 0.0)]
    points.pop_front()
    assert pts(points) == [(1.0, 1.0), (0.0, 0.0)]


def test_vector_containers_take_python_sequences_of_their_elements():
    assert pts(m.Point2fVec([P2f(1, 2), P2f(3, 4)])) == [(1.0, 2.0), (3.0, 4.0)]
    with pytest.raises(TypeError):
        m.Point2fVec([P2f(1, 2), P2i(3, 4)])


# --------------------------------------------------------------------------------------------
# Help texts
# --------------------------------------------------------------------------------------------

@pytest.mark.parametrize("func,doc", [
    ("new_LineString2f", overloads("Default constructor,creating an empty LineString.",
                                   " Construct a new LineString with number type conversion.",
                                   "Constructor to set two Points.",
                                   "Constructor taking std::initializer_list,filling the LineString.")),
    ("new_Ring2i", overloads(" Default constructor,creating an empty Ring.",
                             "Constructor taking std::initializer_list,filling the Ring.")),
    ("new_MultiPoint2i", overloads(" Default constructor,no initialization.",
                                   " Construct a new Point with number type conversion (round to the nearest integer "
                                   "number).", "Constructor taking std::initializer_list,filling the MultiPoint.")),
    ("new_MultiSegment2f", overloads("Default constructor, no initialization.",
                                     "Constructor taking std::initializer_list, filling the MultiSegment.")),
    ("new_MultiLineString2f", overloads("Default constructor, no initialization.",
                                        "Construct a new MultiLineString with number type conversion.",
                                        "Constructor taking std::initializer_list, filling the MultiLineString.")),
    ("new_MultiPolygon2f", overloads(" Default constructor,no initialization.",
                                     " Construct a new MultiPolygon with number type conversion.",
                                     "Constructor taking std::initializer_list,filling the MultiPolygon.")),
    ("new_Polygon2f", overloads(" Default constructor,creating an empty Polygon.",
                                " Construct a new Polygon with number type conversion.",
                                "Constructor taking std::initializer_list,filling the Polygon.")),
    ("LineString2i_length", "折线段长度和"), ("Ring2f_area", "环面积"), ("Ring2i_perimeter", "环周长"),
    ("Ring2f_type", None), ("MultiPolygon2i_type", None), ("delete_MultiSegment2f", None),
])
def test_help_texts(func, doc):
    assert getattr(c, func).__doc__ == doc


@pytest.mark.parametrize("make", [
    lambda: seq(m.Ring2f, [(1, 2)]), lambda: seq(m.MultiPoint2f, [(1, 2)]), lambda: m.Point2fList([P2f(1, 2)]),
])
def test_explicit_delete_of_a_sequence_with_element_views(make):
    owner = make()
    view = owner[0]
    assert getattr(c, "delete_" + owner.__class__.__name__)(owner) is None
    assert int(owner.this) == 0
    assert xy(view) == (1.0, 2.0)
    del owner
    gc.collect()
    assert xy(view) == (1.0, 2.0)


def test_explicit_delete_of_a_collection_with_element_views():
    mp = m.MultiPolygon2f()
    mp.append(polygon(SQUARE, HOLE))
    outer = mp[0].outer
    c.delete_MultiPolygon2f(mp)
    assert int(mp.this) == 0 and len(outer) == 4
