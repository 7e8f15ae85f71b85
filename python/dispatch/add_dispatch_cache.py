#!/usr/bin/python3
"""Rewrites the overload dispatchers of a SWIG-generated Python wrapper so that
calls whose arguments are all class proxies find their variant through a cache.

SWIG's dispatcher tries the variants one after the other, so the last variant of
a long overload family costs many times the first. The rewritten dispatcher first
looks the argument types up in a per-dispatcher cache (see dispatch_cache.h); on a
miss it runs SWIG's ordered trial unchanged and remembers the variant the trial
chose, so the choice, the error texts and the NotImplemented answers stay exactly
SWIG's.

A check whose outcome may depend on the argument's value rather than on its type
(a typecheck this script does not know) clears the dispatcher's "pure" flag when
it runs, so a trial that evaluated it is never cached.

Usage: add_dispatch_cache.py INPUT.cxx OUTPUT.cxx   (OUTPUT may be INPUT)

The script refuses (exit status 1) a wrapper whose dispatchers it does not
recognise, rather than leaving them slow or half-rewritten.
"""

import os
import re
import sys

HEADER = "dispatch_cache.h"

# Typechecks whose answer, for an argument that is a non-None class proxy, is a
# function of the proxy's Python type and type descriptor only. Arguments of
# number and string types never take the cached path, so the number checks
# qualify: they answer from the Python type alone for every other object.
NUMBER_KINDS = {
    "bool", "char", "signed_SS_char", "unsigned_SS_char", "short",
    "unsigned_SS_short", "int", "unsigned_SS_int", "long", "unsigned_SS_long",
    "long_SS_long", "unsigned_SS_long_SS_long", "float", "double", "size_t",
    "ptrdiff_t",
}
# A typemap author whose check depends only on the proxy's type can mark it so.
TYPE_ONLY_MARK = "dispatch: type-only check"

RE_VARIANT_DEF = re.compile(r"^SWIGINTERN PyObject \*_wrap_(\w+)__SWIG_(\d+)\(PyObject \*")
RE_FUNC_DEF = re.compile(r"^SWIGINTERN PyObject \*_wrap_(\w+)\(PyObject \*self, PyObject \*args\) \{$")
RE_ANY_FUNC_START = re.compile(r"^SWIGINTERN PyObject \*_wrap_\w+\(")
RE_VARIANT_CALL = re.compile(r"\b_wrap_(\w+)__SWIG_(\d+)\(self, argc, argv\)")
RE_ARGV_DECL = re.compile(r"^PyObject \*argv\[(\d+)\] = \{$")
RE_UNPACK = re.compile(
    r'^if \(!\(argc = SWIG_Python_UnpackTuple\(args, "(\w+)", (\d+), (\d+), argv\)\)\) SWIG_fail;$')
RE_ARGC_BLOCK = re.compile(r"^if \(argc == (\d+)\) \{$")
RE_RETURN = re.compile(r"^return _wrap_(\w+)__SWIG_(\d+)\(self, argc, argv\);$")
RE_ARGV_REF = re.compile(r"\bargv\[(\d+)\]")

CHECK_FORMS = [
    ("object", re.compile(r"^_v = \(argv\[(\d+)\] != 0\);$")),
    ("class", re.compile(
        r"^(?:void \*vptr = 0; )?int res = SWIG_ConvertPtr\(argv\[(\d+)\], (?:&vptr|0), (SWIGTYPE_\w+), "
        r"(?:0|SWIG_POINTER_NO_NULL(?: \| 0)?)\); _v = SWIG_CheckState\(res\);$")),
    # The same check written as one expression by a typecheck typemap.
    ("class", re.compile(
        r"^_v = SWIG_CheckState\(SWIG_ConvertPtr\(argv\[(\d+)\], (?:&vptr|0), (SWIGTYPE_\w+), "
        r"(?:0|SWIG_POINTER_NO_NULL(?: \| 0)?)\)\);$")),
    ("number", re.compile(
        r"^\{ int res = SWIG_AsVal_(\w+)\(argv\[(\d+)\], NULL\); _v = SWIG_CheckState\(res\); \}$")),
    ("string", re.compile(
        r"^(?:\{ )?int res = SWIG_AsPtr_std_(w?string)\(argv\[(\d+)\], \(std::w?string\*\*\)\(0\)\); "
        r"_v = SWIG_CheckState\(res\);(?: \})?$")),
    ("text", re.compile(
        r"^(?:\{ )?int res = SWIG_As(W?Char)PtrAndSize\(argv\[(\d+)\], 0, NULL, 0\); "
        r"_v = SWIG_CheckState\(res\);(?: \})?$")),
    ("slice", re.compile(r"^(?:\{ )?_v = PySlice_Check\(argv\[(\d+)\]\);(?: \})?$")),
    # The standard containers accept any proxy only through its descriptor; the
    # element-by-element path is taken for objects that are no proxies.
    ("sequence", re.compile(
        r"^(?:\{ )?int res = swig::asptr\(argv\[(\d+)\], \([^;]*\*\*\)\(0\)\); "
        r"_v = SWIG_CheckState\(res\);(?: \})?$")),
]


class ShapeError(Exception):
    pass


def brace_delta(line):
    """Net count of braces outside string and character literals and comments."""
    delta = 0
    i = 0
    n = len(line)
    while i < n:
        c = line[i]
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            i = j + 1
            continue
        if line.startswith("//", i):
            break
        if line.startswith("/*", i):
            end = line.find("*/", i + 2)
            if end < 0:
                raise ShapeError("comment spanning lines inside a dispatcher")
            i = end + 2
            continue
        if c == "{":
            delta += 1
        elif c == "}":
            delta -= 1
        i += 1
    return delta


def block_end(lines, start):
    """Index of the line closing the block opened on lines[start]."""
    depth = 0
    for k in range(start, len(lines)):
        depth += brace_delta(lines[k])
        if depth == 0:
            return k
        if depth < 0:
            break
    raise ShapeError("unbalanced braces")


def classify(check_lines):
    """(kind, detail, argv index, type_only) of one argument's typecheck."""
    text = " ".join(l.strip() for l in check_lines if l.strip())
    for kind, pattern in CHECK_FORMS:
        m = pattern.match(text)
        if not m:
            continue
        if kind == "object":
            return kind, "", int(m.group(1)), True
        if kind == "class":
            return kind, m.group(2), int(m.group(1)), True
        if kind == "number":
            if m.group(1) in NUMBER_KINDS:
                return m.group(1), "", int(m.group(2)), True
            break
        if kind in ("string", "text"):
            return m.group(1).lower(), "", int(m.group(2)), True
        if kind in ("sequence", "slice"):
            return kind, "", int(m.group(1)), True
    refs = sorted({int(x) for x in RE_ARGV_REF.findall(text)})
    index = refs[0] if len(refs) == 1 else -1
    if TYPE_ONLY_MARK in text and index >= 0:
        return "marked", "", index, True
    return "other", "", index, False


class Variant:
    def __init__(self, number, argc):
        self.number = number
        self.argc = argc
        self.params = {}  # argv index -> (kind, descriptor macro)


def parse_chain(lines, start, end, name, position, out, checks):
    """Parses the nested `if (_v)` chain of one variant between lines[start:end].

    Appends the rewritten lines to `out` and the variant's checks to `checks`.
    Returns the variant number."""
    body = [k for k in range(start, end) if lines[k].strip()]
    if len(body) == 1:
        m = RE_RETURN.match(lines[body[0]].strip())
        if not m:
            raise ShapeError("unexpected statement %r" % lines[body[0]].strip())
        if m.group(1) != name:
            raise ShapeError("variant of another function %r" % m.group(1))
        indent = lines[body[0]][: len(lines[body[0]]) - len(lines[body[0]].lstrip())]
        out.append("%s{ dispatch_variant = %s; goto dispatch_chosen; }" % (indent, m.group(2)))
        return int(m.group(2))
    # The check of this position runs up to the `if (_v) {` that guards the rest.
    k = start
    depth = 0
    gate = -1
    while k < end:
        if depth == 0 and lines[k].strip() == "if (_v) {":
            gate = k
            break
        depth += brace_delta(lines[k])
        k += 1
    if gate < 0:
        raise ShapeError("no `if (_v)` gate after a typecheck")
    close = block_end(lines, gate)
    if close >= end or any(lines[j].strip() for j in range(close + 1, end)):
        raise ShapeError("statements after the `if (_v)` gate")
    check_lines = [lines[j] for j in range(start, gate)]
    if position == 0 and check_lines and check_lines[0].strip() == "int _v = 0;":
        out.append(check_lines[0])
        check_lines = check_lines[1:]
    if not any(l.strip() for l in check_lines):
        raise ShapeError("empty typecheck")
    kind, detail, index, type_only = classify(check_lines)
    if not type_only:
        indent = check_lines[0][: len(check_lines[0]) - len(check_lines[0].lstrip())]
        out.append("%sdispatch_pure = false;" % indent)
    out.extend(check_lines)
    checks.append((kind, detail, index))
    out.append(lines[gate])
    number = parse_chain(lines, gate + 1, close, name, position + 1, out, checks)
    out.append(lines[close])
    return number


def rewrite_dispatcher(lines, start, name):
    """Returns (end index, rewritten lines, dispatcher record)."""
    end = block_end(lines, start)
    k = start + 1

    def expect(pattern_text):
        nonlocal k
        if lines[k].strip() != pattern_text:
            raise ShapeError("expected %r, found %r" % (pattern_text, lines[k].strip()))
        k += 1

    out = [lines[start]]
    expect("Py_ssize_t argc;")
    out.append(lines[k - 1])
    m = RE_ARGV_DECL.match(lines[k].strip())
    if not m:
        raise ShapeError("argv declaration not found")
    argv_size = int(m.group(1))
    out.append(lines[k])
    k += 1
    expect("0")
    out.append(lines[k - 1])
    expect("};")
    out.append(lines[k - 1])
    while not lines[k].strip():
        out.append(lines[k])
        k += 1
    m = RE_UNPACK.match(lines[k].strip())
    if not m:
        raise ShapeError("argument unpacking not found")
    py_name, lo, hi = m.group(1), int(m.group(2)), int(m.group(3))
    if py_name != name:
        raise ShapeError("unpacks for %r" % py_name)
    if hi + 1 != argv_size:
        raise ShapeError("argv size does not match the largest arity")
    if hi < 1:
        raise ShapeError("dispatcher without arguments")
    out.append("  int dispatch_variant = dispatch_cache::kMiss;")
    out.append("  bool dispatch_pure = true;")
    out.append("  dispatch_cache::Lookup<%d> dispatch_lookup;" % hi)
    out.append(lines[k])
    k += 1
    expect("--argc;")
    out.append(lines[k - 1])
    cache = "dispatch_cache_for_%s" % name
    out.append("  dispatch_variant = dispatch_cache::find(%s, dispatch_lookup, argc, argv);" % cache)
    out.append("  if (dispatch_variant == dispatch_cache::kNoMatch) goto fail;")
    out.append("  if (dispatch_variant >= 0) goto dispatch_chosen;")

    variants = []
    while True:
        stripped = lines[k].strip()
        if not stripped:
            out.append(lines[k])
            k += 1
            continue
        if stripped == "fail:":
            break
        m = RE_ARGC_BLOCK.match(stripped)
        if not m:
            raise ShapeError("unexpected statement %r between variants" % stripped)
        argc = int(m.group(1))
        if not lo <= argc <= hi:
            raise ShapeError("variant arity %d outside %d..%d" % (argc, lo, hi))
        close = block_end(lines, k)
        out.append(lines[k])
        checks = []
        number = parse_chain(lines, k + 1, close, name, 0, out, checks)
        out.append(lines[close])
        variant = Variant(number, argc)
        for kind, detail, index in checks:
            if 0 <= index < argc and index not in variant.params:
                variant.params[index] = (kind, detail)
            elif kind != "other":
                raise ShapeError("typecheck of argument %d in a variant of %d arguments" % (index, argc))
        if any(v.number == number for v in variants):
            raise ShapeError("variant %d tried twice" % number)
        variants.append(variant)
        k = close + 1
    if not variants:
        raise ShapeError("no variants")
    # fail: label through the closing brace stays as SWIG wrote it, with the
    # no-match outcome remembered on the way in.
    out.append(lines[k])
    out.append("  if (dispatch_cache::settle_no_match(%s, dispatch_lookup, dispatch_pure)) "
               "return dispatch_cache::dry_run_answer(-1, dispatch_lookup);" % cache)
    k += 1
    tail = lines[k:end]
    if not any(l.strip().startswith("return ") for l in tail):
        raise ShapeError("failure path does not return")
    if RE_VARIANT_CALL.search("\n".join(tail)):
        raise ShapeError("variant call after the fail label")
    out.extend(tail)
    out.append("dispatch_chosen:")
    out.append("  if (dispatch_cache::settle(%s, dispatch_lookup, dispatch_variant, dispatch_pure)) "
               "return dispatch_cache::dry_run_answer(dispatch_variant, dispatch_lookup);" % cache)
    out.append("  switch (dispatch_variant) {")
    for v in sorted(variants, key=lambda v: v.number):
        out.append("  case %d: return _wrap_%s__SWIG_%d(self, argc, argv);" % (v.number, name, v.number))
    out.append("  default: break;")
    out.append("  }")
    out.append("  goto fail;")
    out.append(lines[end])
    return end, out, (name, hi, variants)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def dispatcher_table(records):
    out = ["", "/* Dispatchers and their variants, for the tests of the dispatch cache. */"]
    entries = []
    for name, hi, variants in records:
        var_rows = []
        for v in variants:
            params = []
            for index in range(v.argc):
                kind, detail = v.params.get(index, ("any", ""))
                # SWIGTYPE_p_X expands to swig_types[n]; the table keeps its address.
                desc = "&(%s)" % detail if detail else "0"
                params.append("{%s, %s}" % (c_string(kind), desc))
            if params:
                out.append("static const dispatch_cache::ParamInfo dispatch_params_%s_%d[] = {%s};"
                           % (name, v.number, ", ".join(params)))
                var_rows.append("{%d, %d, dispatch_params_%s_%d}" % (v.number, v.argc, name, v.number))
            else:
                var_rows.append("{%d, 0, 0}" % v.number)
        out.append("static const dispatch_cache::VariantInfo dispatch_variants_%s[] = {%s};"
                   % (name, ", ".join(var_rows)))
        entries.append("{%s, _wrap_%s, dispatch_variants_%s, %d}"
                       % (c_string(name), name, name, len(variants)))
    entries.append("{0, 0, 0, 0}")
    out.append("static const dispatch_cache::DispatcherInfo dispatch_cache_dispatchers[] = {")
    out.extend("  %s," % e for e in entries)
    out.append("};")
    out.append("")
    return out


def process(text):
    lines = text.split("\n")
    overloaded = set()
    for line in lines:
        m = RE_VARIANT_DEF.match(line)
        if m:
            overloaded.add(m.group(1))

    out = []
    records = []
    found = set()
    included = False
    k = 0
    n = len(lines)
    while k < n:
        line = lines[k]
        if not included and RE_ANY_FUNC_START.match(line):
            # Before the extern "C" block that SWIG opens for its wrappers.
            for j in range(len(out) - 3, -1, -1):
                if [l.strip() for l in out[j:j + 3]] == ["#ifdef __cplusplus", 'extern "C" {', "#endif"]:
                    out.insert(j, '#include "%s"' % HEADER)
                    break
            else:
                raise ShapeError("no extern \"C\" block opening before the wrapper functions")
            included = True
        m = RE_FUNC_DEF.match(line)
        if m and (m.group(1) in overloaded or _calls_variants(lines, k)):
            name = m.group(1)
            try:
                end, body, record = rewrite_dispatcher(lines, k, name)
            except ShapeError as e:
                raise ShapeError("dispatcher _wrap_%s (line %d): %s" % (name, k + 1, e))
            out.append("static dispatch_cache::Cache<%d> dispatch_cache_for_%s;" % (record[1], name))
            out.extend(body)
            records.append(record)
            found.add(name)
            k = end + 1
            continue
        if line.startswith("static PyMethodDef SwigMethods[] = {"):
            if not included:
                raise ShapeError("method table before any wrapper function")
            out.extend(dispatcher_table(records))
        out.append(line)
        k += 1
    missing = overloaded - found
    if missing:
        raise ShapeError("no recognised dispatcher for: %s" % ", ".join(sorted(missing)))
    text = "\n".join(out)
    init_anchor = "  SWIG_InitializeModule(0);\n"
    if text.count(init_anchor) != 1 or "dispatch_cache_dispatchers[] = {" not in text:
        raise ShapeError("module initialisation or method table not found")
    text = text.replace(
        init_anchor,
        init_anchor + "  if (dispatch_cache::install(m, dispatch_cache_dispatchers) < 0) {\n"
        "#if PY_VERSION_HEX >= 0x03000000\n    return NULL;\n#else\n    return;\n#endif\n  }\n")
    return text, len(found)


def _calls_variants(lines, start):
    try:
        end = block_end(lines, start)
    except ShapeError:
        return True
    return any(RE_VARIANT_CALL.search(lines[j]) for j in range(start, end))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: %s INPUT.cxx OUTPUT.cxx\n" % argv[0])
        return 2
    with open(argv[1], encoding="utf-8") as f:
        text = f.read()
    try:
        result, count = process(text)
    except ShapeError as e:
        sys.stderr.write("%s: %s: %s\n" % (os.path.basename(argv[0]), argv[1], e))
        # No output, not even a stale or unrewritten one (the rewriting may run in
        # place), so that the build does not go on with it.
        if os.path.exists(argv[2]):
            os.remove(argv[2])
        return 1
    tmp = argv[2] + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(result)
    os.replace(tmp, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
