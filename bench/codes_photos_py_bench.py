"""Barcode photos and scans (tests/python/code_photos): what each reader answers, before and after,
against zxing-cpp and zbar, in one run.

- ours: BarcodeReader.detect_and_decode of the module in BEFORE (a build of the commit before,
  its build/python folder) and of this tree's build/python, in the three decode models;
- zxing-cpp: ReadBarcodes with its defaults (build/bin/codes_photos_bench, which also times both);
- zbar: pyzbar.decode on the gray image.

Run: BEFORE=/path/to/old/build/python /usr/bin/python3 bench/codes_photos_py_bench.py
A cell lists the symbols read, "type:text" each; a wrong text is marked WRONG; the times are the
best of five calls (Standard model for ours).  A second table times ours before and after in the
three models on images without a symbol (scikit-image's data images, noise, bar-like stripes),
where every area found is read in vain, and lists anything read there.
"""

import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PHOTOS = os.path.join(ROOT, "tests", "python", "code_photos")
EXPECTED = {
    "pyzbar-code128.png": ["Code128:Rana temporaria", "Code128:Foramenifera"],
    "zxing-code128-1-3.webp": ["Code128:102030405060708090"],
    "zxing-code128-3-1.png": ["Code128:10064908"],
    "zxing-code93-1-1.png": ["Code93:1234567890"],
    "zxing-ean8-1-3.png": ["EAN-8:12345670"],
    "zxing-ean8-1-5.webp": ["EAN-8:80674313"],
    "zxing-upca-4-6.webp": ["UPC-A:023942431015"],
    "zxing-upca-4-7.webp": ["UPC-A:023942431015"],
}

CHILD = r'''
import json, sys, timeit
import numpy as np
from PIL import Image
import pyovix as P
names = ["None", "Code128", "Code39", "Code93", "EAN-13", "EAN-8", "UPC-A", "UPC-E"]
out = {}
for path in sys.argv[1:]:
    a = np.ascontiguousarray(np.asarray(Image.open(path).convert("L")))
    m = P.Mat()
    m.from_chars(a.tobytes(), a.shape[0], a.shape[1], 0, 1)
    row = {}
    for model in (P.kBarDecodeModelTypeFast, P.kBarDecodeModelTypeStandard, P.kBarDecodeModelTypeAdvance):
        reader = P.BarcodeReader()
        reader.set_decode_model_type(model)
        results = P.OvBarcodeResultVec()
        call = lambda: reader.detect_and_decode(m, results, False)
        t = min(timeit.repeat(call, number=1, repeat=5))
        row[model] = (["%s:%s (%.2f)" % (names[r.barcode_type], r.code_string, r.score) for r in results], t)
    out[path] = row
print(json.dumps(out))
'''


def ours(module_dir, paths):
    env = dict(os.environ, PYTHONPATH=module_dir)
    done = subprocess.run([sys.executable, "-c", CHILD] + paths, env=env, check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def zxing(folder):
    binary = os.path.join(ROOT, "build", "bin", "codes_photos_bench")
    done = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.2"],
                          env=dict(os.environ, CODE_PHOTOS=folder), check=True, capture_output=True, text=True)
    out = {}
    for b in json.loads(done.stdout)["benchmarks"]:
        team, name = b["name"].split("/", 1)
        out.setdefault(name, {})[team] = (b.get("label", ""), b["real_time"])
    return out


def no_code_images(folder):
    """Images without a symbol, written to folder as PNG: a few of scikit-image's data images
    (from the test oracles) and two synthetic ones."""
    data = os.path.join(ROOT, "build", "oracles", "usr", "lib", "python3", "dist-packages", "skimage", "data")
    paths = []
    for name in ["camera.png", "astronaut.png", "coffee.png", "brick.png", "grass.png", "text.png", "page.png"]:
        if os.path.exists(os.path.join(data, name)):
            out = os.path.join(folder, name)
            Image.open(os.path.join(data, name)).convert("L").save(out)
            paths.append(out)
    rng = np.random.default_rng(5)
    widths = rng.integers(1, 6, 400)
    stripes = np.tile(np.repeat(np.arange(len(widths)) % 2 * 200 + 25, widths)[:480].astype(float), (360, 1))
    for name, a in [("noise.png", rng.integers(0, 256, (480, 640))),
                    ("stripes.png", stripes + rng.normal(0, 20, stripes.shape))]:
        out = os.path.join(folder, name)
        Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)).save(out)
        paths.append(out)
    return paths


def cell(reads, expected):
    if not reads:
        return "-"
    marked = []
    for r in reads:
        text = r.split(" (")[0]
        marked.append(r if text in expected else r + " WRONG")
    return "; ".join(marked)


def main():
    from pyzbar import pyzbar
    before = os.environ.get("BEFORE")
    after = os.path.join(ROOT, "build", "python")
    names = sorted(EXPECTED)
    paths = [os.path.join(PHOTOS, n) for n in names]
    with tempfile.TemporaryDirectory() as tmp:
        for n, p in zip(names, paths):
            Image.open(p).convert("L").save(os.path.join(tmp, n.rsplit(".", 1)[0] + ".png"))
        zx = zxing(tmp)
    new = ours(after, paths)
    old = ours(before, paths) if before else None
    print("| image | expected | ours before (Fast / Standard / Advance) | ours after (Fast / Standard / Advance) "
          "| zxing-cpp | zbar | ms: ours before, after, zxing-cpp, zbar |")
    print("|---|---|---|---|---|---|---|")
    for n, p in zip(names, paths):
        exp = EXPECTED[n]
        gray = np.asarray(Image.open(p).convert("L"))
        import timeit
        zb = lambda: pyzbar.decode(Image.fromarray(gray))
        zbar_t = min(timeit.repeat(zb, number=1, repeat=5))
        zbar_reads = ["%s:%s" % ({"CODE128": "Code128", "CODE93": "Code93", "EAN8": "EAN-8", "EAN13": "EAN-13",
                                  "UPCA": "UPC-A"}.get(s.type, s.type), s.data.decode("latin-1")) for s in zb()]
        z = zx[n.rsplit(".", 1)[0] + ".png"]
        zx_reads = [r for r in z["zxing"][0].split(" | ") if r]

        def models(row):
            cells = [cell(row[str(k)][0], exp) for k in (1, 2, 0)]
            return cells[0] if len(set(cells)) == 1 else " / ".join(cells)
        print("| %s | %s | %s | %s | %s | %s | %s, %.1f, %.1f, %.1f |" % (
            n, "; ".join(exp), models(old[p]) if old else "", models(new[p]), cell(zx_reads, exp), cell(zbar_reads, exp),
            "%.1f" % (1e3 * old[p]["2"][1]) if old else "-", 1e3 * new[p]["2"][1], z["zxing"][1], 1e3 * zbar_t))

    with tempfile.TemporaryDirectory() as tmp:
        plain = no_code_images(tmp)
        new = ours(after, plain)
        old = ours(before, plain) if before else None
    print()
    print("| image without a symbol | read (before; after) | ms before (Fast / Standard / Advance) "
          "| ms after (Fast / Standard / Advance) |")
    print("|---|---|---|---|")
    total = {}
    for p in plain:
        rows = [("before", old[p]) if old else None, ("after", new[p])]
        cells = {k: " / ".join("%.1f" % (1e3 * row[str(m)][1]) for m in (1, 2, 0)) for k, row in filter(None, rows)}
        for k, row in filter(None, rows):
            for m in (1, 2, 0):
                total[k, m] = total.get((k, m), 0.0) + row[str(m)][1]
        reads = "; ".join(sorted(set(r for k, row in filter(None, rows) for m in (1, 2, 0) for r in row[str(m)][0])))
        print("| %s | %s | %s | %s |" % (os.path.basename(p), reads or "-", cells.get("before", "-"), cells["after"]))
    if old:
        print("| all, after / before | | | %s |" % " / ".join("%.2f" % (total["after", m] / total["before", m]) for m in (1, 2, 0)))


if __name__ == "__main__":
    main()
