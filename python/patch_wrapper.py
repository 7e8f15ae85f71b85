"""Finishes a SWIG-generated wrapper unit for the module's operator convention.

SWIG makes a binary operator wrapper answer NotImplemented on any failure, clearing whatever error
was raised, so an overflowing argument or a library exception would silently turn into Python's
reflected-operation fallback.  The module answers NotImplemented only for argument mismatches
(TypeError) and raises every other error.

Usage: patch_wrapper.py GENERATED_CXX OUTPUT_CXX
"""

import re
import sys

FALLBACKS = (
    # single-variant wrappers and the variants of an overloaded operator
    ("fail:\n  PyErr_Clear();\n  Py_INCREF(Py_NotImplemented);\n  return Py_NotImplemented;\n",
     "fail:\n  if (!pyovix_frame_operator_mismatch()) return NULL;\n"
     "  Py_INCREF(Py_NotImplemented);\n  return Py_NotImplemented;\n"),
    # dispatchers of overloaded operators
    ("\nfail:\n  Py_INCREF(Py_NotImplemented);\n  return Py_NotImplemented;\n",
     "\nfail:\n  if (!pyovix_frame_operator_mismatch()) return NULL;\n"
     "  Py_INCREF(Py_NotImplemented);\n  return Py_NotImplemented;\n"),
)

HELPER = """
/* True, with the error cleared, when an operator failed for want of fitting arguments, so that
   Python tries the reflected operation; false when another error must be raised. */
SWIGINTERN int pyovix_frame_operator_mismatch(void) {
  if (!PyErr_Occurred()) return 1;
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) return 0;
  PyErr_Clear();
  return 1;
}
"""

ANCHOR = "/* -------- TYPES TABLE (BEGIN) -------- */"

# The module-level two-operand operators raise the count error of more than two operands instead
# of answering NotImplemented: their dispatchers' tests leave no error pending, so an error found
# at the fallback is that count error.
MODULE_OPERATOR_DISPATCHER = re.compile(
    r"(SWIGINTERN PyObject \*_wrap___(?:add|sub|mul|truediv|eq|ne|lt|le|gt|ge|and|or|xor)__"
    r"\(PyObject \*self, PyObject \*args\) \{.*?\nfail:\n  )if \(!pyovix_frame_operator_mismatch\(\)\) return NULL;",
    re.S)

# The prototype list of abs names the library's generic abs (a name without parameters, which no
# overload carries) between the integer and the matrix forms.
ABS_PROTOTYPES = ('    "    ovix::abs(uint64)\\n"\n    "    ovix::abs(ovix::Mat const &)\\n"',
                  '    "    ovix::abs(uint64)\\n"\n    "    ovix::abs\\n"\n    "    ovix::abs(ovix::Mat const &)\\n"')

# SWIG 4.1 names the last overload of a static member added with %extend after its helper
# function in the overload failure text ("ovix::Mat::ovix_Mat_zeros__SWIG_3(int,...)"): the
# prototype line gets the member's own name back.
EXTENDED_STATIC = re.compile(r'^(    "    ((?:\w+::)*\w+)::)(\w+)__SWIG_\d+\(', re.M)

# A using-declaration among the overloads is named in the failure text without a parameter list
# (it has no form of its own); SWIG 4.1 adds an empty one.
USING_DECLARATIONS = ("ovix::swap",)


# Functions without parameters that take their arguments as a tuple, so that any argument is
# refused with the module's own count message ("new_BinaryOutputArchive expected 0 arguments, got
# 1") rather than the interpreter's; SWIG 4.1 registers every function without parameters as
# taking none.
TUPLE_ARGUMENT_FUNCTIONS = ("new_BinaryOutputArchive",)

# A library form the module does not offer is listed by its bare name
# (python/arithm/arithmetic.i and mathfuncs.i).
UNOFFERED_FORM = re.compile(r'^(    "    (?:\w+::)*\w+)\(ovix::UnofferedForm const &\)', re.M)

# SWIG 4.1 finds each proxy method's help text by a linear search of the method table, once per
# method at import: quadratic in the module's size.  The frame's index finds it at once.
PROXY_DOC_SEARCH = (
    """    size_t offset = 0;
    int found = 0;
    while (SwigMethods_proxydocs[offset].ml_meth != NULL) {
      if (strcmp(SwigMethods_proxydocs[offset].ml_name, name) == 0) {
        found = 1;
        break;
      }
      offset++;
    }
    /* Use the copy with the modified docstring if available */
    return found ? &SwigMethods_proxydocs[offset] : NULL;
""",
    """    return pyovix::frame::find_method(SwigMethods_proxydocs, name);
""")


def member_name(match):
    prefix = match.group(2).replace("::", "_") + "_"
    helper = match.group(3)
    if not helper.startswith(prefix):
        return match.group(0)
    return match.group(1) + helper[len(prefix):] + "("


def main(source, target):
    with open(source, encoding="utf-8") as f:
        code = f.read()
    if ANCHOR not in code:
        sys.exit(f"{source}: no type table anchor; not a SWIG Python wrapper?")
    code = code.replace(ANCHOR, HELPER + "\n" + ANCHOR, 1)
    for old, new in FALLBACKS:
        code = code.replace(old, new)
    code = EXTENDED_STATIC.sub(member_name, code)
    for name in USING_DECLARATIONS:
        code = code.replace('"    %s()\\n"' % name, '"    %s\\n"' % name)
    code = UNOFFERED_FORM.sub(r"\1", code)
    code = MODULE_OPERATOR_DISPATCHER.sub(r"\1if (PyErr_Occurred()) return NULL;", code)
    code = code.replace(*ABS_PROTOTYPES)
    for name in TUPLE_ARGUMENT_FUNCTIONS:
        entry = '{ "%s", _wrap_%s, METH_%%s, NULL}' % (name, name)
        code = code.replace(entry % "NOARGS", entry % "VARARGS")
    if "SWIG_PythonGetProxyDoc" in code:
        if PROXY_DOC_SEARCH[0] not in code:
            sys.exit(f"{source}: the proxy help search is of unknown form")
        code = code.replace(*PROXY_DOC_SEARCH)
    # A SWIG whose operator fallback reads differently would leave it unpatched without notice.
    if "PyErr_Clear();\n  Py_INCREF(Py_NotImplemented);" in code:
        sys.exit(f"{source}: an operator fallback of unknown form is left")
    with open(target, "w", encoding="utf-8") as f:
        f.write(code)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
