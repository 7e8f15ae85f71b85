#!/usr/bin/env python3
"""Checks that every #include of the vision library points down its layers.

The layers, bottom up:
  0 core       ovix/core, the values, Mat and the shared vocabulary (enumerations, Histogram,
               PointFeat); core/detail holds what every layer may use (depth dispatch, the thread
               pool and the row walker, CPU targets, kept memory, errors).
  1 engines    ovix/engine, the shared machinery every operation and tool builds on: the
               element-wise and row kernels, FFT, borders, linear row filters, the automatic
               threshold level, gradients, pyramid, samplers and their taps, correlation, the
               rasteriser, run-length sets with labelling, tracing and moments, the shape
               features of regions bounded by rings, robust fits with the fit-model interface,
               RANSAC, the parabola top and the step-edge fit.
  2 operations arithm, imgproc, draw, imgcodecs, shape, shape3d
  3 tools      measure, blob, region, match, code, calib, range3d, imgutil
  4 serialize
  5 the umbrella headers (ovix/ovix.h and the domain umbrellas, each at its domain's layer)
A file may include a header of its own layer or below.  A header in a domain's detail/ folder is
private to that domain, unless it is core's.  Engines include
only core and other engines.  Prints every offending edge and exits 1 if there is one.
"""
import os
import re
import sys

LAYERS = {
    "core": 0, "engine": 1, "fit": 1,
    "arithm": 2, "imgproc": 2, "draw": 2, "imgcodecs": 2, "shape": 2, "shape3d": 2,
    "measure": 3, "blob": 3, "region": 3, "match": 3, "code": 3, "calib": 3, "range3d": 3,
    "imgutil": 3,
    "serialize": 4,
    "ovix": 5,
}
ENGINE = 1
# The engine layer: its folder and the public headers of engines that operations expose (paths
# below ovix/; a folder ends in a slash).
ENGINES = [
    "engine/", "include/ovix/fit/", "include/ovix/arithm/dxt.h",
    "include/ovix/region/run_set.h",
]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def is_engine(rel):
    return any(rel == e or (e.endswith("/") and rel.startswith(e)) for e in ENGINES)


def domain(rel):
    """The domain of a path below ovix/ (public headers under include/ovix/)."""
    parts = rel.split("/")
    if parts[0] == "include":
        parts = parts[2:]
    if len(parts) == 1:  # an umbrella header such as ovix/core.h, or ovix/ovix.h
        name = parts[0][:-2]
        return name if name in LAYERS else "ovix"
    return parts[0]


def layer(rel):
    return ENGINE if is_engine(rel) else LAYERS[domain(rel)]


def resolve(root, src_rel, inc):
    """The path below ovix/ that an include names, or None for another library's header."""
    candidates = [os.path.normpath(os.path.join(os.path.dirname(src_rel), inc)), inc]
    if inc.startswith("ovix/"):
        candidates.insert(0, "include/" + inc)
    for c in candidates:
        if not c.startswith("..") and os.path.isfile(os.path.join(root, c)):
            return c
    return None


def check(root):
    problems = []
    for dirpath, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            src = os.path.relpath(os.path.join(dirpath, name), root)
            if domain(src) not in LAYERS:
                continue
            with open(os.path.join(root, src), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    dst = resolve(root, src, m.group(1))
                    if dst is None or domain(dst) not in LAYERS:
                        continue
                    where = f"ovix/{src}:{number}: includes {m.group(1)}"
                    if layer(dst) > layer(src):
                        problems.append(f"{where}: up from layer {layer(src)} to {layer(dst)}")
                    elif ("/detail/" in "/" + dst and domain(dst) not in ("core", domain(src))
                          and not is_engine(dst)):
                        problems.append(f"{where}: into the private detail/ of {domain(dst)}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../ovix")
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    print(f"{len(problems)} include(s) against the layer order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
