"""Checks that one area interface of the module stands alone.

SWIG runs on the area file by itself, with the module's options and include paths.  It must
succeed, wrap something, and every wrapper function and help text it writes must be the one the
whole module has (type-table indices aside): an area that leaned on a typemap, template or
declaration from a file it does not include would come out different.  This keeps a later split
of the module into several SWIG units a build change.

The module's side is read once into an index (a digest per wrapper function, the help texts and
the constants) that every area's check compares with.

Usage: check_area_interface.py --index MODULE_RAW_WRAPPER INDEX
       check_area_interface.py SWIG PYTHON_DIR GENERATED_DIR INCLUDE_DIR... -- AREA_FILE INDEX
(run by ctest; MODULE_RAW_WRAPPER is the module's wrapper as SWIG wrote it, before the fix-ups)
"""

import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

WRAPPER = re.compile(r"^SWIGINTERN PyObject \*_wrap_(\w+)\(.*?^}\n", re.S | re.M)
METHOD = re.compile(r'\{ "(\w+)", \w+, [\w|]+, (.*?)\},\n', re.S)
CONSTANT = re.compile(r'SWIG_Python_SetConstant\(d, "(\w+)"')


def parts(path):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"\bswig_types\[\d+\]", "swig_types[]", f.read())
    functions = {m.group(1): hashlib.sha1(m.group(0).encode()).hexdigest() for m in WRAPPER.finditer(text)}
    table = text[text.index("static PyMethodDef SwigMethods[]"):text.index("static PyMethodDef SwigMethods_proxydocs[]")]
    docs = {m.group(1): m.group(2) for m in METHOD.finditer(table)}
    return functions, docs, set(CONSTANT.findall(text))


def write_index(module_wrapper, index):
    functions, docs, constants = parts(module_wrapper)
    tmp = index + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump({"functions": functions, "docs": docs, "constants": sorted(constants)}, f)
    os.replace(tmp, index)


def main(argv):
    if len(argv) == 3 and argv[0] == "--index":
        write_index(argv[1], argv[2])
        return
    if "--" not in argv or len(argv) < 4:
        sys.exit(__doc__)
    split = argv.index("--")
    swig, includes, (area, module_index) = argv[0], argv[1:split], argv[split + 1:]
    with tempfile.TemporaryDirectory() as out:
        wrapper = os.path.join(out, "area_wrap.cxx")
        run = subprocess.run([swig, "-c++", "-python", "-doxygen", "-fastproxy", "-module", "pyovix"]
                             + ["-I" + d for d in includes] + ["-outdir", out, "-o", wrapper, area],
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"SWIG fails on {area} alone:\n{run.stderr}")
        functions, docs, constants = parts(wrapper)
    with open(module_index, encoding="utf-8") as f:
        module = json.load(f)
    module_functions, module_docs, module_constants = module["functions"], module["docs"], set(module["constants"])
    problems = [f"{name}: not in the module" for name in functions if name not in module_functions]
    problems += [f"{name}: wrapped differently" for name in functions
                 if name in module_functions and functions[name] != module_functions[name]]
    problems += [f"{name}: another help text" for name in docs
                 if name in module_docs and docs[name] != module_docs[name]]
    problems += [f"constant {name}: not in the module" for name in constants - module_constants]
    if not functions and len(constants) <= 2:  # the frame's two build values alone
        problems.append("wraps nothing")
    if problems:
        sys.exit(f"{area} alone differs from the module:\n  " + "\n  ".join(problems[:40]))
    print(f"{area}: {len(functions)} wrappers, {len(constants)} constants, as in the module")


if __name__ == "__main__":
    main(sys.argv[1:])
