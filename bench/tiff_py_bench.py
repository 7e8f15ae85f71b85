#!/usr/bin/python3
"""TIFF reading: time and peak memory of one read, per build of the Python module and Pillow.

Each case is read in a fresh child process (the best time of REPEAT reads; the peak resident size
of the child over its base), so that builds compare in one run:
- a 1 x 100,000,000 and a 1 x 1,073,741,823 8-bit image in one Zstandard strip (a few KB of
  run-length blocks): tall strips above 16 MiB;
- a 198-byte G4 file stating 134,217,720 x 7 pixels of junk (tests/fuzz/regressions): the cost
  of the empty answer;
- a 4096 x 4096 RGB image in 256-pixel deflate tiles, separate planes.
Pillow refuses images above its decompression-bomb limit (178,956,970 pixels).

Usage: bench/tiff_py_bench.py NAME=MODULE_FOLDER ... (e.g. new=build/python old=../old/build/python)
"""

import os
import subprocess
import sys
import tempfile

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.append(os.path.join(ROOT, "tests", "python"))
from tiff_files import one_strip_gray_tiff, zstd_rle_frame  # noqa: E402
REPEAT = 3

CHILD = r"""
import sys, time
def peak_kib():  # this process's own high-water mark (getrusage's starts at the parent's)
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
path, reader, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3])
if reader == "pillow":
    import io
    import numpy as np
    from PIL import Image
    def read(data):
        try:
            with Image.open(io.BytesIO(data)) as im:
                return np.asarray(im).shape
        except Exception as e:
            return type(e).__name__
else:
    import pyovix
    def read(data):
        m = pyovix.imdecode(data, -1)
        return "empty" if m.empty() else (m.rows, m.cols, m.channels())
data = open(path, "rb").read()
base = peak_kib()
best = None
for _ in range(repeat):
    t = time.perf_counter()
    answer = read(data)
    t = time.perf_counter() - t
    best = t if best is None else min(best, t)
print(f"{best:.3f}|{(peak_kib() - base) // 1024}|{answer}")
"""


def tiled_planar(folder):
    """4096 x 4096 RGB in 256-pixel deflate tiles, separate planes, by the library's writer and tiffcp."""
    rng = np.random.default_rng(1)
    y, x = np.mgrid[:4096, :4096]
    rgb = np.clip(np.dstack([128 + 90 * np.sin(x / 150.0 + c) for c in range(3)]) + rng.normal(0, 4, (4096, 4096, 3)),
                  0, 255).astype(np.uint8)
    from PIL import Image
    src = os.path.join(folder, "src.tif")
    Image.fromarray(rgb).save(src)
    out = os.path.join(folder, "tiled.tif")
    try:
        if subprocess.run(["tiffcp", "-c", "zip", "-t", "-p", "separate", src, out], capture_output=True).returncode:
            return None
    except FileNotFoundError:  # no tiffcp (Debian's libtiff-tools)
        return None
    return out


def main():
    builds = [a.split("=", 1) for a in sys.argv[1:]] or [["new", os.path.join(ROOT, "build", "python")]]
    with tempfile.TemporaryDirectory() as folder:
        cases = []
        for rows in (100_000_000, 1_073_741_823):
            path = os.path.join(folder, f"zstd_{rows}.tif")
            with open(path, "wb") as f:
                f.write(one_strip_gray_tiff(1, rows, 50000, zstd_rle_frame(rows)))
            cases.append((f"ZSTD 1 x {rows:,}", path))
        cases.append(("G4 134M x 7 junk", os.path.join(ROOT, "tests", "fuzz", "regressions",
                                                         "tiff-fax4-width-of-134m-on-7-rows.tif")))
        tiled = tiled_planar(folder)
        if tiled:
            cases.append(("4096^2 tiles, planes", tiled))
        print(f"best of {REPEAT} reads; peak: resident MB above the child's base")
        print(f"{'case':24s}{'reader':>10s}{'seconds':>10s}{'peak MB':>10s}  answer")
        for label, path in cases:
            size = os.path.getsize(path)
            for name, folder_of_module in builds + [["pillow", None]]:
                env = dict(os.environ)
                if folder_of_module:
                    env["PYTHONPATH"] = folder_of_module
                r = subprocess.run([sys.executable, "-c", CHILD, path, "pillow" if not folder_of_module else "ovix",
                                    str(REPEAT)], env=env, capture_output=True, text=True, timeout=900)
                line = r.stdout.strip().split("|") if r.returncode == 0 else ["-", "-", f"exit {r.returncode}"]
                print(f"{label + f' ({size} B)' if name == builds[0][0] else '':24s}{name:>10s}{line[0]:>10s}"
                      f"{line[1]:>10s}  {line[2]}")


if __name__ == "__main__":
    main()
