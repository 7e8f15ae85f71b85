#!/usr/bin/env python3
"""Adversarial sweep of the Python module: every wrapper function of _pyovix (class methods,
constructors, field accessors and module functions alike) and every Python-level function of
pyovix is called with plausible arguments and then with hostile ones in each position (None, wrong
types, NaN, infinities, huge and negative sizes, int limits, empty and odd images, empty
containers, extreme geometries).

A finding is a crash, a call that runs longer than the time limit, a sanitizer report, a
SystemError, or an exception whose text reads like raw C++ (standard library or Boost names, an
unknown C++ exception). The argument and overload TypeErrors, whose texts quote the C++
prototypes by design, are not findings; the texts of Boost.Geometry's exceptions (which the
geometry library passes on as they are) are listed as notes.

The calls run in child processes; a child that dies or stops making progress is replaced and the
sweep goes on after the call that ended it.

The plausible arguments come from the declared types the wrappers' argument errors name, looked up
in SWIG's type table of the generated wrapper (every typedef of a class leads to its proxy):
objects from their makers (MAKERS), default constructors, constructors given plausible arguments
in turn, or a derived class; containers holding one plausible element; the array typedefs as
_InputArray objects; out-parameters as pointers into kept storage (NUMBER_STORAGE); iterators of
a fresh container made for each call; images showing a small scene, in the depths and channel
counts a call takes (IMAGE_KINDS). What remains unreached (findings-*.unreached) takes a type that
nothing in the module constructs (int and bool out-parameters, C arrays, std::ostream, abstract
classes without a director).

  scripts/sweep_python.py [--build build-asan] [--sanitizers] [--jobs 3] [--match REGEX]
                          [--timeout 10] [--report FILE]

--sanitizers preloads the address and undefined-behaviour sanitizer runtimes into the children,
as scripts/run-sanitizers.sh does for pytest (use it with the build-asan module). A request
the sanitizer's allocator refuses (beyond 4 GiB) aborts where the release build raises
MemoryError: it is listed as a note, not a finding. Exit status 1 when there are findings.
"""

import argparse
import json
import math
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

# ---------------------------------------------------------------------------------------------
# Judging exceptions
# ---------------------------------------------------------------------------------------------

# The wrappers' own argument errors quote the C++ prototypes; they are the documented texts.
ARGUMENT_TEXT = re.compile(r"^(Wrong number or type of arguments for overloaded function|in method '|"
                           r"invalid null reference in method '|.* expected (at least |at most )?\d+ arguments?, got)")
RAW_CPP = re.compile(r"std::|basic_string|vector::_M_|_M_range_check|__cxa|boost::|N5boost|St\d+[a-z_]+|"
                     r"unknown C\+\+ exception|^std::bad_alloc$|^bad_alloc$|^bad array new length$|"
                     r"^vector::reserve$|^basic_string::|^map::at$|^unordered_map::at$|^stoi$|^stod$")
# Texts of Boost.Geometry's own exception classes: not raw type names, reported apart.
BOOST_TEXT = re.compile(r"Boost\.Geometry|bad numeric conversion(?!.*32-bit integer range)")


def judge(exc):
    """None for an acceptable exception, else the kind of finding."""
    text = str(exc)
    if isinstance(exc, SystemError):
        return "system-error"
    if ARGUMENT_TEXT.match(text) or (isinstance(exc, TypeError) and "Additional information" in text):
        return None  # the argument errors (TypeError, OverflowError or ValueError) name the declared types
    if type(exc).__name__ == "GeneralOvixAssertException" and re.match(r"^CHECK .* FAIL$", text):
        return None  # the library's checks quote the condition that failed, as documented
    if RAW_CPP.search(text):
        return "raw-c++-text"
    if BOOST_TEXT.search(text):
        return "note: boost text"
    return None


# ---------------------------------------------------------------------------------------------
# Values (built in the child)
# ---------------------------------------------------------------------------------------------

INT_TYPES = re.compile(r"^(unsigned |signed )?(int|long|short|char|long long|size_t|ssize_t|ptrdiff_t|"
                       r"u?int(8|16|32|64)_t|uchar|schar|ushort|uint|int64|uint64|std::size_t)$")
FLOAT_TYPES = re.compile(r"^(float|double|long double)$")
CHAR_TYPES = ("char", "signed char", "unsigned char", "uchar", "schar", "wchar_t")
STRING_TYPES = re.compile(r"^(std::string|char|std::wstring|wchar_t|std::basic_string<.*>)$")


def bare(type_text):
    """The type without qualifiers, references and pointers, e.g. 'ovix::Mat'."""
    t = type_text.strip()
    t = re.sub(r"\bconst\b", "", t)
    t = t.replace("&", "").replace("*", "").strip()
    return re.sub(r"\s+", " ", t)


def split_scope(name):
    """'ovix::Mat::at< ovix::Vec2b >' -> ['ovix', 'Mat', 'at< ovix::Vec2b >'] (no split inside <>)."""
    parts, depth, cur, i = [], 0, "", 0
    while i < len(name):
        ch = name[i]
        depth += ch == "<"
        depth -= ch == ">"
        if depth == 0 and name.startswith("::", i):
            parts.append(cur)
            cur, i = "", i + 2
            continue
        cur += ch
        i += 1
    return parts + [cur]


def swig_type_table(raw):
    """The names SWIG knows for each wrapped type, from the type table of the generated wrapper:
    {bare name: key}, every typedef of a type ('ovix::Size', 'ovix::Size_< int >',
    'std::vector< ... >::value_type') sharing the key of its type."""
    folder = os.path.join(os.path.dirname(os.path.abspath(raw.__file__)), "generated")
    rx = re.compile(r'^static swig_type_info _swigt__(\w+) = \{"\w+", "([^"]*)"')
    names = {}
    for file in ("pyovix_wrap_raw.cxx", "pyovix_wrap_whole.cxx"):
        path = os.path.join(folder, file)
        if not os.path.exists(path):
            continue
        with open(path, errors="replace") as f:
            for line in f:
                mm = rx.match(line)
                if not mm:
                    continue
                for n in mm.group(2).split("|"):
                    n = n.strip()
                    if n.endswith("*") and not n.endswith("* *") and n.count("*") == 1:
                        names.setdefault(bare(n), mm.group(1))
        break
    return names


_NOT_AN_OBJECT = object()


class RawClass:
    """A wrapped C++ class without a Python proxy: built through its raw constructor."""

    def __init__(self, raw, name):
        self.__name__ = name
        self.new = getattr(raw, "new_" + name)

    def __call__(self, *args):
        return self.new(*args)


# The typedefs of the array arguments ('ovix::InputArray' is 'ovix::_InputArray const &').
ARRAY_TYPEDEF = re.compile(r"(?:^|::)(Input|Output|InputOutput)Array$")

# Pointers to C++ numbers the wrappers take as out-parameters ('double &'), taken from the storage
# of a small matrix the Values keep alive.
NUMBER_STORAGE = {"double": "OvMatx41d", "float": "OvMatx41f"}

# Objects no constructor of their own makes: built from the objects that hand them out.
MAKERS = {
    "_InputArray": lambda v: v.m._InputArray(v.kept(v.mat())),
    "_OutputArray": lambda v: v.m._OutputArray(v.kept(v.mat())),
    "_InputOutputArray": lambda v: v.m._InputOutputArray(v.kept(v.mat())),
    "MatOp": lambda v: v.kept(v.m.Mat(3, 3, v.m.OV_32FC1) * 2.0).op,
    "SwigPyIterator": lambda v: v.kept(v.m.IntVec([1, 2, 3])).iterator(),
    "BlobHierarchies": lambda v: v.blob_hierarchies(),
}


class Values:
    def __init__(self, module, raw):
        self.m = module
        self.c = raw
        import numpy
        self.np = numpy
        self.keep = []  # what the made objects view (kept alive for the child's lifetime)
        self.recipes = {}  # class name -> a way to make a new instance, or None
        self.names = swig_type_table(raw)
        self.classes = {}  # type key -> class (proxy or raw)
        self.raw_names = sorted(dir(raw))
        self.class_names = [n[:-len("_swigregister")] for n in self.raw_names if n.endswith("_swigregister")]
        for n in dir(raw):
            if not n.startswith("new_"):
                continue
            name = n[4:]
            proxy = getattr(module, name, None)
            cls = proxy if isinstance(proxy, type) else RawClass(raw, name)
            key = self.key_of_class(name)
            if key:
                self.classes.setdefault(key, cls)
        for name in dir(module):  # classes without a constructor (abstract bases, handed-out objects)
            proxy = getattr(module, name)
            if isinstance(proxy, type) and hasattr(raw, name + "_swigregister"):
                key = self.key_of_class(name)
                if key:
                    self.classes.setdefault(key, proxy)

    def key_of_class(self, name):
        """The type key of a class, from the type its methods report for their first argument."""
        longer = [n + "_" for n in self.class_names if n.startswith(name + "_")]
        methods = [n for n in self.raw_names if n.startswith(name + "_") and not n.endswith(("_swigregister", "_swiginit"))
                   and not any(n.startswith(o) for o in longer)]
        for meth in methods:
            try:
                getattr(self.c, meth)(_NOT_AN_OBJECT)
            except TypeError as e:
                mm = re.search(r"argument 1 of type '(.*\*)'$", str(e))
                if mm:  # self is a pointer (a static member's first parameter may be anything)
                    return self.names.get(bare(mm.group(1)))
            except Exception:
                pass
        try:  # a default-constructed object names its type
            made = getattr(self.c, "new_" + name)()
            mm = re.search(r"of type '(.*)'", repr(getattr(made, "this", made)))
            return self.names.get(bare(mm.group(1))) if mm else None
        except Exception:
            return None

    def kept(self, obj):
        self.keep.append(obj)
        return obj

    def cls(self, type_text):
        key = self.names.get(bare(type_text))
        if key in self.classes:
            return self.classes[key]
        name = bare(type_text).split("::")[-1]
        name = re.sub(r"<.*", "", name).strip()
        obj = getattr(self.m, name, None)
        return obj if isinstance(obj, type) else None

    def instance(self, cls, depth=0):
        """A new object of the class: from its maker, default-constructed, else built from plausible
        arguments of one of its constructors (found as the wrappers' argument errors describe
        them), else an object of a class derived from it."""
        name = cls.__name__
        if name in self.recipes:
            recipe = self.recipes[name]
            try:
                return recipe() if recipe else None
            except Exception:
                return None
        self.recipes[name] = None  # no recursion through the class's own constructors
        made = None
        for recipe in self.recipes_of(cls, depth):
            try:
                made = recipe()
            except Exception:
                continue
            if made is not None:
                self.recipes[name] = recipe
                break
        return made

    def recipes_of(self, cls, depth):
        name = cls.__name__
        if name in MAKERS:
            yield lambda: MAKERS[name](self)
        yield cls
        new = getattr(self.c, "new_" + name, None)
        if new is not None and depth <= 2:
            saved, self.depth = getattr(self, "depth", 0), depth + 1
            try:
                found = []
                for params in prototypes_of(new, self, lambda label, thunk: thunk()):
                    args = find_base(new, self, params, lambda label, thunk: thunk())
                    found.append(args)
            finally:
                self.depth = saved
            for args in found:
                if isinstance(cls, RawClass):
                    yield lambda args=args: cls(*args)
                else:
                    def build(args=args):
                        obj = cls.__new__(cls)
                        cls.__init__(obj, *args)
                        return obj
                    yield build
        if isinstance(cls, type):
            for sub in cls.__subclasses__():
                yield lambda sub=sub: self.instance(sub, depth + 1)

    def array(self, type_text, image):
        """The image as the array argument of this declared type: the wrappers of 'ovix::InputArray'
        and its kin take an _InputArray object, which views the image (kept alive here)."""
        mm = ARRAY_TYPEDEF.search(bare(type_text))
        if not mm or not isinstance(image, self.m.Mat):
            return image
        proxy = getattr(self.m, "_" + mm.group(1) + "Array", None)
        try:
            return proxy(self.kept(image))
        except Exception:
            return image

    def iterator(self, b):
        """An iterator of a container of the type (it points into a container kept alive here)."""
        c = self.cls(b[:-len("::iterator")])
        obj = self.instance(c) if c is not None else None
        if obj is None:
            return None
        made = self.container(c, re.match(r"std::\w+<\s*(.*?)\s*(,std::allocator<.*>)?\s*>", b).group(1))[0]
        return self.kept(made).iterator()

    def blob_hierarchies(self):
        tool = self.m.ExtractBlobs()
        tool.execute(self.scene(), self.m.Rect2i(self.m.Point2i(0, 0), 32, 32))
        return tool.get_blob_hierarchies()

    def number_pointer(self, b):
        holder = getattr(self.m, NUMBER_STORAGE[b])()
        self.keep.append(holder)
        return getattr(self.c, NUMBER_STORAGE[b] + "_val_get")(holder)

    def container(self, cls, inner):
        """The container proxy holding one plausible element, and the same as a list."""
        out = []
        elem = self.plausible(inner)[:1] if inner else []
        obj = self.instance(cls)
        if obj is not None:
            try:
                for e in elem:
                    getattr(self.c, cls.__name__ + "_append")(obj, e)
                out.append(obj)
            except Exception:
                out.append(self.instance(cls))
        out += [list(elem), []]
        return out

    def mat(self, rows=8, cols=8, typ=None):
        m = self.m
        typ = m.OV_8UC1 if typ is None else typ
        return m.Mat(rows, cols, typ)

    def scene(self, kind="OV_8UC1"):
        """A 32 x 32 image of the kind (an OV_ type name) showing a ring around a square, a bar
        and a corner square on a dark ground, so that the tools find edges, blobs and contours."""
        np, m = self.np, self.m
        img = np.full((32, 32), 20.0)
        img[4:20, 4:22] = 200.0
        img[7:17, 7:19] = 20.0
        img[10:14, 10:16] = 230.0
        img[24, 3:28] = 180.0
        img[26:31, 25:31] = 160.0
        depth, channels = re.match(r"OV_(\d+[USF])C(\d)$", kind).groups()
        dtype = {"8U": np.uint8, "8S": np.int8, "16U": np.uint16, "16S": np.int16, "32S": np.int32,
                 "32F": np.float32, "64F": np.float64}[depth]
        data = np.repeat(img[:, :, None], int(channels), axis=2).astype(dtype)
        made = m.Mat()
        if not made.from_chars(data.tobytes(), 32, 32, getattr(m, "OV_" + depth), int(channels)):
            return self.mat(32, 32, getattr(m, kind))
        return made

    def plausible(self, type_text):
        """A list of plausible candidates for a parameter of this declared type."""
        b = bare(type_text)
        ptr = "*" in type_text
        if b in NUMBER_STORAGE and re.search(r"[&*]\s*$", type_text.strip()) and \
                ("const" not in type_text or type_text.strip().endswith("*")):
            return [self.number_pointer(b)]  # an out-parameter, or numbers read through a pointer
        if b in ("uchar", "unsigned char") and type_text.strip().endswith("*"):
            return [self.c.Mat_ptr(self.kept(self.scene()))]
        if b == "bool":
            return [True]
        if INT_TYPES.match(b) and not (ptr and b in CHAR_TYPES):
            return [3]
        if FLOAT_TYPES.match(b):
            return [1.5]
        if STRING_TYPES.match(b) or (ptr and b in CHAR_TYPES):
            return ["x"]
        if b == "PyObject":
            return [self.np.zeros((8, 8), self.np.uint8), [1, 2, 3], 3, "x", None]
        if b == "void":
            return [None]
        if ARRAY_TYPEDEF.search(b):
            return [self.array(type_text, self.scene()), self.array(type_text, self.scene("OV_32FC1")),
                    self.scene(), [self.scene(), self.scene()]]
        if b.endswith("::iterator"):
            return [self.iterator(b)]
        if re.search(r"::(difference_type|size_type)$", b):
            return [0, 1]
        if b == "PySliceObject":
            return [slice(0, 1), slice(None)]
        c = self.cls(type_text)
        container = re.match(r"std::(vector|list|map|initializer_list)<\s*(.*?)\s*(,std::allocator<.*>)?\s*>$", b)
        if container:
            inner = container.group(2) if container.group(1) != "map" else ""
            if c is not None:
                return self.container(c, inner)
            return [[v] for v in self.plausible(inner)[:1]] + [[]]
        if c is not None:
            if c is getattr(self.m, "Mat", None):
                return [self.scene(), self.scene("OV_32FC1"), self.scene("OV_8UC3")]
            i = self.instance(c, getattr(self, "depth", 0))
            return [i] if i is not None else []
        # Typedefs (Point2f::Elem, ovix::DepthTypes, enums): numbers first (0 is a member of most
        # enumerations).
        return [0, 3, 1.5, True, "x", self.mat()]

    def is_image(self, type_text):
        b = bare(type_text)
        return bool(re.search(r"Array(OfArrays)?$", b)) or self.cls(type_text) is getattr(self.m, "Mat", None)

    def generic(self):
        """Candidates for a parameter whose declared type told nothing usable."""
        np, m = self.np, self.m
        out = [3, 1.5, True, "x", self.mat(), np.zeros((8, 8), np.uint8), [], [3, 4], None]
        for name in ("OvPoint", "Point2i", "Point2f", "OvSize", "OvRect", "OvScalar", "Range"):
            c = getattr(m, name, None)
            if isinstance(c, type):
                i = self.instance(c)
                if i is not None:
                    out.append(i)
        return out

    def hostile(self, type_text):
        """(label, value) pairs of hostile values for a parameter of this declared type."""
        b = bare(type_text)
        np = self.np
        out = [("None", None), ("object", object())]
        big_ints = [("0", 0), ("-1", -1), ("INT_MAX", 2**31 - 1), ("INT_MIN", -2**31), ("2^31", 2**31),
                    ("UINT_MAX", 2**32 - 1), ("2^63-1", 2**63 - 1), ("-2^63", -2**63), ("2^64", 2**64),
                    ("1<<20", 1 << 20), ("-100000", -100000)]
        floats = [("nan", math.nan), ("inf", math.inf), ("-inf", -math.inf), ("0.0", 0.0), ("-1.0", -1.0),
                  ("1e38", 1e38), ("1e308", 1e308), ("5e-324", 5e-324), ("-1e9", -1e9)]
        if INT_TYPES.match(b) or b == "bool":
            return out + big_ints + [("1.5", 1.5), ("'1'", "1")]
        if FLOAT_TYPES.match(b):
            return out + floats + [("2^64", 2**64), ("10**400", 10**400)]
        if STRING_TYPES.match(b) or ("*" in type_text and b in CHAR_TYPES):
            return out + [("''", ""), ("nul", "a\x00b"), ("long", "x" * 100000), ("surrogate", "\udcff"),
                          ("missing", "/nonexistent/dir/f.png"), ("dir", "/"), ("bytes", b"x"), ("3", 3)]
        if b == "PyObject":
            return out + [("0-d", np.zeros((), np.uint8)), ("empty", np.zeros((0, 3), np.uint8)),
                          ("4-d", np.zeros((2, 2, 2, 2), np.uint8)), ("obj", np.array([None, 1], object)),
                          ("strided", np.zeros((8, 8), np.float64)[::2, ::3]),
                          ("bool", np.zeros((3, 3), bool)), ("c16", np.zeros((3, 3), np.complex128)),
                          ("huge-ch", np.zeros((1, 1, 600), np.uint8)), ("f16", np.zeros((3, 3), np.float16)),
                          ("list", [[1, 2], [3]]), ("nan", math.nan), ("INT_MAX", 2**31 - 1), ("-1", -1),
                          ("str", "x"), ("dict", {}), ("bytes", b"\x00" * 10)]
        if self.is_image(type_text):
            m = self.m
            mats = [("empty", lambda: m.Mat()), ("1x1", lambda: self.mat(1, 1)),
                    ("64FC4", lambda: self.mat(3, 5, m.OV_64FC4)), ("32FC3", lambda: self.mat(9, 4, m.OV_32FC3)),
                    ("16SC2", lambda: self.mat(4, 4, m.OV_16SC2)), ("1x4000", lambda: self.mat(1, 4000)),
                    ("8UC3", lambda: self.mat(8, 8, m.OV_8UC3)), ("32SC1", lambda: self.mat(8, 8, m.OV_32SC1))]
            out += [(k, self.array(type_text, f())) for k, f in mats]
            try:
                out.append(("roi", self.array(type_text, m.Mat(self.mat(8, 8), m.OvRect(1, 1, 3, 3)))))
            except Exception:
                pass
            out += [("ndarray", np.zeros((4, 4), np.uint8)), ("list", []), ("int", 3)]
            return out
        if b.startswith("std::vector<") or b.startswith("std::list<"):
            return out + [("[]", []), ("[None]", [None]), ("[1e308]", [1e308]), ("[-1]", [-1]),
                          ("[[]]", [[]]), ("long", [0] * 100000), ("str", "xyz")]
        c = self.cls(type_text)
        out += [("int", 3), ("float", 1.5), ("str", "x"), ("[]", [])]
        if c is not None:
            out += [(k, v) for k, v in self.extreme_instances(c)]
        return out

    def extreme_instances(self, cls):
        """Instances of a class filled with extreme values, where the class is simple enough."""
        m = self.m
        name = cls.__name__
        if name in ("OvPoint", "OvSize", "OvRect", "OvScalar"):  # the vision library's own values
            name = name[2:]
        M, N = 2**31 - 1, -2**31
        made = []

        def add(label, f):
            try:
                made.append((label, f()))
            except Exception:
                pass
        if name in ("Point2i", "Vector2i", "Point", "Vector"):
            add("max", lambda: cls(M, M))
            add("min", lambda: cls(N, N))
        if name in ("Point2f", "Vector2f", "Point2d"):
            add("nan", lambda: cls(math.nan, math.nan))
            add("inf", lambda: cls(math.inf, -math.inf))
        if name in ("Size2i", "Size"):
            add("max", lambda: cls(2**32 - 1, 2**32 - 1) if name == "Size2i" else cls(M, M))
            add("neg", lambda: cls(-1, -1))
        if name in ("Size2f",):
            add("nan", lambda: cls(math.nan, math.inf))
        if name == "Rect":
            add("neg", lambda: cls(-5, -5, -3, -3))
            add("huge", lambda: cls(M - 1, M - 1, M, M))
        if name == "Rect2i":
            add("huge", lambda: m.Rect2i(m.Point2i(M - 1, N), m.Size2i(2**32 - 1, 2**32 - 1)))
        if name == "RotateRect2i":
            add("huge", lambda: m.RotateRect2i(m.Point2i(M, M), m.Size2i(2**32 - 1, 2**32 - 1), m.Radian(0.5)))
            add("nan", lambda: m.RotateRect2i(m.Point2i(0, 0), m.Size2i(3, 3), m.Radian(math.nan)))
        if name == "RotateRect2f":
            add("nan", lambda: m.RotateRect2f(m.Point2f(math.nan, 0), m.Size2f(math.inf, 1), m.Radian(1)))
        if name in ("Ring2i", "LineString2i", "MultiPoint2i"):
            add("limits", lambda: cls([m.Point2i(N, N), m.Point2i(M, N), m.Point2i(M, M), m.Point2i(N, M)]))
            add("one", lambda: cls([m.Point2i(M, M)]))
        if name in ("Ring2f", "LineString2f", "MultiPoint2f"):
            add("nan", lambda: cls([m.Point2f(math.nan, 0), m.Point2f(1, math.inf), m.Point2f(3e38, -3e38)]))
            add("one", lambda: cls([m.Point2f(0, 0)]))
        if name == "Polygon2i":
            def poly():
                g = m.Polygon2i()
                g.outer = m.Ring2i([m.Point2i(N, N), m.Point2i(M, N), m.Point2i(M, M)])
                return g
            add("limits", poly)
        if name == "Circle2i":
            add("huge", lambda: m.Circle2i(m.Point2i(M, N), 3e38))
        if name == "Circle2f":
            add("nan", lambda: m.Circle2f(m.Point2f(0, 0), math.nan))
        if name == "Scalar":
            add("nan", lambda: cls(math.nan, math.inf, -math.inf, 1e308))
        if name == "Range":
            add("rev", lambda: cls(5, 2))
            add("huge", lambda: cls(-M, M))
        if name == "Radian":
            add("nan", lambda: cls(math.nan))
        # A proxy without a value.
        try:
            inst = cls.__new__(cls)
            made.append(("valueless", inst))
        except Exception:
            pass
        return made


# ---------------------------------------------------------------------------------------------
# Discovering prototypes (in the child)
# ---------------------------------------------------------------------------------------------

PROTO_LINE = re.compile(r"^\s{4}(.*)\((.*)\)\s*(const)?\s*$")
ARG_ERROR = re.compile(r"in method '[^']*', argument (\d+) of type '(.*)'$")
COUNT_ERROR = re.compile(r"expected (at least |at most )?(\d+) arguments?, got (\d+)")


def split_params(text):
    params, depth, cur = [], 0, ""
    for ch in text:
        if ch == "<" or ch == "(":
            depth += 1
        elif ch == ">" or ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            params.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        params.append(cur.strip())
    return params


def prototypes_of(fn, values, step):
    """Lists of declared parameter types, one list per overload (self counted as a parameter)."""
    sentinel = object()
    try:
        step("discover", lambda: fn(sentinel, sentinel, sentinel, sentinel, sentinel, sentinel, sentinel, sentinel,
                                    sentinel, sentinel, sentinel, sentinel))
    except TypeError as e:
        text = str(e)
    except Exception:
        return []
    else:
        return []
    if "Possible C/C++ prototypes are:" in text:
        protos = []
        mm = COUNT_ERROR.search(text)
        most = int(mm.group(2)) if mm and mm.group(1) == "at most " else None
        for line in text.split("Possible C/C++ prototypes are:\n", 1)[1].splitlines():
            mm = PROTO_LINE.match(line)
            if not mm:
                continue
            qual = mm.group(1)
            params = split_params(mm.group(2))
            # Members of a class take self first (its class is the qualifier's owner).
            parts = split_scope(qual)
            owner = "::".join(parts[:-1])
            cls = values.cls(owner) if owner else None
            is_ctor = len(parts) >= 2 and parts[-1] == parts[-2]
            # (a static member takes no self: it is the overload the count limit leaves no room for)
            if cls is not None and not is_ctor and fn.__name__.startswith(cls.__name__ + "_") and \
                    (most is None or len(params) < most):
                params = [owner + " *"] + params
            protos.append(params)
        return protos
    # A single variant: the count, then each argument's type in turn.
    n = None
    mm = COUNT_ERROR.search(text)
    if mm:
        n = int(mm.group(2))
    elif "takes no arguments" in text:
        return [[]]
    elif "takes exactly one argument" in text:
        n = 1
    else:
        mm = ARG_ERROR.search(text)
        if not mm:
            return []
    if n is None:
        n = 12
    types = []
    args = [sentinel] * n
    for i in range(n):
        try:
            step("discover", lambda: fn(*args))
            break
        except TypeError as e:
            mm = ARG_ERROR.search(str(e))
            if not mm or int(mm.group(1)) != i + 1:
                break
            t = mm.group(2)
        except Exception:
            break
        types.append(t)
        cands = values.plausible(t)
        args[i] = cands[0] if cands else None
    return [types + ["?"] * (n - len(types))]


def owner_instance(values, name):
    """An instance of the class whose member a raw wrapper name is (Point2iVec_append: a Point2iVec)."""
    parts = name.split("_")
    for k in range(len(parts) - 1, 0, -1):
        cls = getattr(values.m, "_".join(parts[:k]), None)
        if isinstance(cls, type):
            return values.instance(cls)
    return None


class Fresh:
    """An argument made anew for each call: a container with one element, or an iterator of the
    container made for the same call (an erase or insert leaves a shared iterator dangling)."""

    def __init__(self, make=None, of=None):
        self.make, self.of = make, of

    def __repr__(self):
        return "Fresh(iterator)" if self.make is None else "Fresh(container)"


def resolve(args):
    out = []
    for a in args:
        if isinstance(a, Fresh):
            if a.make is not None:
                a = a.make()
            else:
                owner = out[a.of] if a.of < len(out) else None
                a = owner.iterator() if hasattr(owner, "iterator") else None
        out.append(a)
    return out


def is_argument_error(exc):
    text = str(exc)
    return isinstance(exc, TypeError) and (bool(ARGUMENT_TEXT.match(text)) or "Additional information" in text)


# The image kinds tried when a call converts its arguments but refuses the first image (a depth
# or channel count it does not take): every image argument at once is given the next kind.
IMAGE_KINDS = ("OV_8UC1", "OV_32FC1", "OV_8UC3", "OV_16UC1", "OV_16SC1", "OV_32SC1", "OV_64FC1", "OV_32FC3",
               "OV_8UC4", "OV_32FC2", "OV_64FC2")


def find_base(fn, values, params, step):
    """Plausible arguments that pass the conversion: the candidates of each position are tried in
    turn while the call reports that position's argument as unfit. An overload set does not say
    which argument it refused: each position in turn then tries its next few candidates. When the
    arguments convert but the call refuses its images, the images of other depths and channel
    counts are tried."""
    pools = []
    for i, t in enumerate(params):
        pool = list(values.plausible(t) if t != "?" else [3])
        if i == 0:
            owner = owner_instance(values, fn.__name__)
            if owner is not None:
                pool.append(owner)
        pool += values.generic()
        pools.append(pool)
    getter = getattr(values.c, fn.__name__[:-len("_set")] + "_get", None) if fn.__name__.endswith("_set") else None
    if getter is not None and len(params) == 2 and pools[0]:
        try:  # a field's setter takes what its getter answers (an opaque handle where no class fits)
            pools[1].insert(0, getter(pools[0][0]))
        except Exception:
            pass
    choice = [0] * len(params)
    base = [pool[0] if pool else None for pool in pools]
    iterators = [i for i, t in enumerate(params) if i > 0 and bare(t).endswith("::iterator")]
    if iterators and params[0] != "?":
        owner = values.cls(params[0])
        inner = re.match(r"std::\w+<\s*(.*?)\s*(,std::allocator<.*>)?\s*>", bare(params[0]))
        if owner is not None and inner:
            pools[0].insert(0, Fresh(lambda: values.container(owner, inner.group(1))[0]))
            base[0] = pools[0][0]
            for i in iterators:
                pools[i].insert(0, Fresh(of=0))
                base[i] = pools[i][0]

    def attempt():
        try:
            step("discover", lambda: fn(*resolve(base)))
            return "ok", None
        except (Exception, KeyboardInterrupt) as e:
            return ("type" if is_argument_error(e) else "ran"), e

    state, exc = attempt()
    for _ in range(4 * len(params) + 4):
        if state != "type":
            break
        mm = ARG_ERROR.search(str(exc))
        if mm:
            i = int(mm.group(1)) - 1
            if not 0 <= i < len(params) or choice[i] + 1 >= len(pools[i]):
                break
            choice[i] += 1
            base[i] = pools[i][choice[i]]
            state, exc = attempt()
            continue
        if "overloaded function" not in str(exc):
            break
        for i in range(len(params)):
            kept = base[i]
            for cand in pools[i][1:5]:
                base[i] = cand
                state, exc = attempt()
                if state != "type":
                    break
            if state != "type":
                break
            base[i] = kept
        break
    images = [i for i, t in enumerate(params) if t != "?" and values.is_image(t)]
    if state == "ran" and images:
        first = list(base)
        for kind in IMAGE_KINDS:
            for i in images:
                base[i] = values.array(params[i], values.scene(kind))
            state, exc = attempt()
            if state == "ok":
                return base
        base[:] = first
    return base


def guess_protos(values, name):
    """Parameter lists for the wrappers that answer any arguments (the binary operators return
    NotImplemented): the owner class with itself and with numbers, or the operand types the name
    spells (point2i_add_vector2f)."""
    classes = {n.lower(): n for n in dir(values.m) if isinstance(getattr(values.m, n), type)}
    numbers = {"float": "double", "int32": "int", "double": "double", "int": "int"}
    parts = name.split("_")
    for k in range(len(parts) - 1, 0, -1):
        owner = "_".join(parts[:k])
        if owner in classes.values():
            return [[owner, owner], [owner, "double"], [owner, "int"]]
    operands = [classes.get(p.lower()) or numbers.get(p) for p in parts]
    operands = [o for o in operands if o]
    return [operands] if len(operands) >= 2 else []


def plan_calls(fn, values, protos, step=None):
    """(label, args) pairs: each overload with plausible arguments, then one hostile value per position."""
    calls = []
    for params in protos:
        base = find_base(fn, values, params, step) if step else \
            [(values.plausible(t) or [None])[0] if t != "?" else 3 for t in params]
        sig = ",".join(bare(t).split("::")[-1] for t in params)
        calls.append(("(%s) plausible" % sig, list(base)))
        for i, t in enumerate(params):
            for label, v in values.hostile(t if t != "?" else "int"):
                args = list(base)
                args[i] = v
                calls.append(("(%s) arg%d=%s" % (sig, i + 1, label), args))
        # Every image argument at once given the same odd image (all empty, all of one odd depth).
        images = [i for i, t in enumerate(params) if values.is_image(t)]
        if len(images) >= 2:
            for label in ("empty", "1x1", "64FC4", "32FC3", "16SC2", "roi"):
                args = list(base)
                for i in images:
                    made = dict(values.hostile(params[i]))
                    args[i] = made.get(label)
                calls.append(("(%s) all images=%s" % (sig, label), args))
        calls.append(("(%s) extra arg" % sig, list(base) + [None]))
    return calls


# ---------------------------------------------------------------------------------------------
# The child
# ---------------------------------------------------------------------------------------------

def targets(module, raw, match):
    names = []
    for n in sorted(dir(raw)):
        f = getattr(raw, n)
        if not callable(f) or isinstance(f, type) or n.startswith("_swig") or n.endswith(("_swigregister", "_swiginit")):
            continue
        if n.startswith("SWIG_") or re.search(r"wait_key|imshow|show_frames|show_single_image|destory_all_windows", n):
            continue
        names.append(("raw", n))
    for n in sorted(dir(module)):
        f = getattr(module, n)
        if callable(f) and not isinstance(f, type) and getattr(f, "__module__", "") == module.__name__ and \
                type(f).__name__ == "function" and not n.startswith("_"):
            names.append(("py", n))
    if match:
        rx = re.compile(match)
        names = [t for t in names if rx.search(t[1])]
    return names


# ---------------------------------------------------------------------------------------------
# The parent
# ---------------------------------------------------------------------------------------------

def last_status(path):
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None
    for line in reversed(lines):
        try:
            return json.loads(line)
        except ValueError:
            continue
    return None


def limit_memory():
    """The release children's address space is capped (as the sanitizers cap one allocation): a
    call asked for an image of many gigabytes raises MemoryError instead of filling the memory of
    the machine. (The sanitizer runtimes reserve far more address space than they use.)"""
    import resource
    resource.setrlimit(resource.RLIMIT_AS, (8 << 30, 8 << 30))


def run_worker(worker, args, env, work):
    """Runs the targets worker, worker + jobs, ... until the end; answers the crash findings."""
    found = []
    status = os.path.join(work, "status-%d" % worker)
    findings = os.path.join(work, "findings-%d" % worker)
    start, skip = worker, 0
    logs = os.path.join(work, "logs-%d" % worker)
    os.makedirs(logs, exist_ok=True)
    cmd_base = [sys.executable, os.path.abspath(__file__), "--child", "--status", status, "--findings", findings]
    if args.match:
        cmd_base += ["--match", args.match]
    calls = 0
    while True:
        open(status, "w").close()
        child_env = dict(env)
        if args.sanitizers:
            child_env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":log_path=" + os.path.join(logs, "asan")
            child_env["UBSAN_OPTIONS"] = env["UBSAN_OPTIONS"] + ":log_path=" + os.path.join(logs, "ubsan")
        # The child's output goes to a file: a pipe nobody reads would stop a talkative child.
        err_path = os.path.join(work, "stderr-%d" % worker)
        with open(err_path, "w") as err_file:
            proc = subprocess.Popen(cmd_base + ["--start", str(start), "--skip", str(skip), "--stride", str(args.jobs)],
                                    env=child_env, cwd=work, stdout=subprocess.DEVNULL, stderr=err_file,
                                    preexec_fn=None if args.sanitizers else limit_memory)
        last_size, last_change = 0, time.time()
        hung = interrupted = False
        while proc.poll() is None:
            time.sleep(0.2)
            size = os.path.getsize(status)
            if size != last_size:
                last_size, last_change, interrupted = size, time.time(), False
            elif time.time() - last_change > (args.timeout if size else 120) and size and not interrupted:
                # A long call that Ctrl-C ends (the library polls for it) ran as long as it was
                # asked to: a note. One that goes on is a hang.
                st = last_status(status)
                proc.send_signal(signal.SIGINT)
                interrupted, asked = True, time.time()
                while proc.poll() is None and os.path.getsize(status) == size and time.time() - asked < 5:
                    time.sleep(0.1)
                if os.path.getsize(status) != size and st and st[1] != "done":
                    found.append({"kind": "note: long call ended by Ctrl-C", "target": st[2], "call": st[3],
                                  "text": ""})
                    last_size, last_change, interrupted = os.path.getsize(status), time.time(), False
            elif time.time() - last_change > (args.timeout if size else 120):  # the import may take a while
                hung = True
                proc.kill()
                proc.wait()
                break
        with open(err_path, errors="replace") as f:
            err = f.read()[-4000:]
        st = last_status(status)
        with open(status) as f:
            calls += sum(1 for _ in f)
        if st == ["end"] and not hung and proc.returncode == 0:
            break
        if st is None or st[0] == "end":
            found.append({"kind": "child-failed", "target": "?", "call": "start %d" % start,
                          "text": err[-2000:]})
            break
        index, number, name, label = st[0], st[1], st[2], st[3]
        if number == "done":
            start, skip = index + args.jobs, 0
            if hung or proc.returncode != 0:
                found.append({"kind": "exit", "target": name, "call": "after the calls", "text": err[-1500:]})
            continue
        reports = ""
        for r in sorted(os.listdir(logs)):
            with open(os.path.join(logs, r), errors="replace") as f:
                reports += f.read()
            os.remove(os.path.join(logs, r))
        text = reports + "\n" + err if reports else err  # a UBSan report may go to stderr
        kind = "hang" if hung else "crash (exit %s)" % proc.returncode
        if re.search(r"allocator is out of memory|allocation-size-too-big|requested allocation size", text) and \
                "runtime error:" not in text:
            # A release build raises MemoryError here; the sanitizer's operator new aborts instead.
            kind = "note: sanitizer allocation limit"
        found.append({"kind": kind, "target": name, "call": label, "text": text[-3000:]})
        if label == "discover":
            start, skip = index + args.jobs, 0
        else:
            start, skip = index, number
    return found, calls


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build")
    ap.add_argument("--sanitizers", action="store_true")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--match", default="")
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("--report", default="")
    ap.add_argument("--child", action="store_true")
    ap.add_argument("--status")
    ap.add_argument("--findings")
    ap.add_argument("--start", type=int, default=0)
    ap.add_argument("--skip", type=int, default=0)
    ap.add_argument("--stride", type=int, default=1)
    args = ap.parse_args()
    if args.child:
        return child_strided(args)

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    env = dict(os.environ)
    env["PYTHONPATH"] = os.path.join(root, args.build, "python")
    env["PYTHONFAULTHANDLER"] = "1"
    if args.sanitizers:
        gcc = lambda lib: subprocess.check_output(["gcc", "-print-file-name=" + lib], text=True).strip()
        env["LD_PRELOAD"] = gcc("libasan.so") + ":" + gcc("libubsan.so")
        env["PYTHONMALLOC"] = "malloc"
        # Allocations beyond 4 GiB fail as they would in a release build short of memory.
        env["ASAN_OPTIONS"] = ("detect_leaks=0:halt_on_error=1:abort_on_error=1:allocator_may_return_null=1:"
                               "max_allocation_size_mb=4096:handle_segv=1")
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    work = tempfile.mkdtemp(prefix="pyovix-sweep-")
    from concurrent.futures import ThreadPoolExecutor
    began = time.time()
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda w: run_worker(w, args, env, work), range(args.jobs)))
    found = [f for r, _ in results for f in r]
    calls = sum(n for _, n in results)
    for w in range(args.jobs):
        path = os.path.join(work, "findings-%d" % w)
        if os.path.exists(path):
            with open(path) as f:
                found += [json.loads(line) for line in f if line.strip()]
    out = open(args.report, "w") if args.report else sys.stdout
    for f in found:
        out.write(json.dumps(f) + "\n")
    unreached = 0
    for w in range(args.jobs):
        path = os.path.join(work, "findings-%d.unreached" % w)
        if os.path.exists(path):
            with open(path) as f:
                unreached += sum(1 for _ in f)
    print("%d targets where no call got past the argument conversion (findings-*.unreached)" % unreached,
          file=sys.stderr)
    notes = sum(1 for f in found if f["kind"].startswith("note"))
    print("%d findings, %d notes, %d calls, %.0f s (work folder %s)"
          % (len(found) - notes, notes, calls, time.time() - began, work), file=sys.stderr)
    return 1 if len(found) > notes else 0


def child_strided(args):
    """The child walks the targets start, start + stride, ... (the stride is the number of workers)."""
    import numpy  # noqa: F401  (loaded before the module, as users do)
    import pyovix as module
    import _pyovix as raw
    full = targets(module, raw, args.match)
    stride = max(1, args.stride)
    for i in range(args.start, len(full), stride):
        sub = argparse.Namespace(**vars(args))
        sub.start = i
        sub.skip = args.skip if i == args.start else 0
        child_one(sub, full[i], module, raw)
    with open(args.status, "a") as s:
        s.write(json.dumps(["end"]) + "\n")
    return 0


_values = None


def child_one(args, target, module, raw):
    global _values
    import faulthandler
    faulthandler.enable()
    if _values is None:
        _values = Values(module, raw)
    values = _values
    status = open(args.status, "a", buffering=1)
    findings = open(args.findings, "a", buffering=1)
    index = args.start
    kind, name = target
    fn = getattr(raw if kind == "raw" else module, name)
    counter = [0]

    def step(label, thunk):
        counter[0] += 1
        status.write(json.dumps([index, counter[0], name, label]) + "\n")
        return thunk()

    protos = prototypes_of(fn, values, step) if args.skip == 0 else None
    if protos is None:
        # Resuming after a crash: discover again without logging the steps as resumable.
        protos = prototypes_of(fn, values, lambda label, thunk: thunk())
        counter[0] = 0
    if kind == "py" and not protos:
        protos = [["?"] * k for k in range(0, 3)]
    elif not protos:
        protos = guess_protos(values, name)
    if args.skip == 0:
        calls = plan_calls(fn, values, protos, step)
    else:
        calls = plan_calls(fn, values, protos, lambda label, thunk: thunk())
    base = 100000  # call numbers above the discovery steps
    reached = False  # a call got past the argument conversion
    for k, (label, call_args) in enumerate(calls):
        number = base + k
        if number <= args.skip:
            continue
        counter[0] = number - 1
        try:
            step(label, lambda: fn(*resolve(call_args)))
            reached = True
        except BaseException as e:  # noqa: B902 (KeyboardInterrupt raised by the library included)
            if isinstance(e, SystemExit):
                raise
            if not (isinstance(e, TypeError) and ARGUMENT_TEXT.match(str(e))):
                reached = True
            kind_found = judge(e)
            if kind_found:
                findings.write(json.dumps({"kind": kind_found, "target": name, "call": label,
                                           "exception": type(e).__name__, "text": str(e)[:400]}) + "\n")
    status.write(json.dumps([index, "done", name, len(calls)]) + "\n")
    if not reached:
        with open(args.findings + ".unreached", "a") as f:
            f.write(name + "\n")
    status.close()
    findings.close()


if __name__ == "__main__":
    sys.exit(main())
