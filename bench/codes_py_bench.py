"""Barcode and QR reading from Python against zbar (Debian's python3-pyzbar), on the same 1000 x 1000
images in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/codes_py_bench.py
(OMP_NUM_THREADS sets the library's thread count; zbar runs on one thread.)

- Code 128 (zint): BarcodeReader.detect_and_decode on the whole image against
  pyzbar.decode(symbols=[CODE128]); symbols of modules 2 to 4 pixels at turns of 0, 90, 180 and
  270 degrees (the directions zbar scans) and a few degrees off them, with mild blur and noise;
- QR (python3-qrcode): QRCodeDecoder.execute on the symbol's ring (the decoder reads codes other
  tools have located) against pyzbar.decode(symbols=[QRCODE]) on the whole image; modules of 3 to
  6 pixels, turned.
Both report the read rate (exact text) and the mean time per image.
"""

import os
import shutil
import subprocess
import tempfile
import time

import numpy as np
import qrcode
from PIL import Image
from pyzbar import pyzbar

import pyovix as m

SIDE = 1000


def gray_png(path):
    return np.asarray(Image.open(path).convert("L"))


def place(symbol, module, degrees, rng):
    """The symbol scaled, turned about the image centre and placed on a light 1000 x 1000 image with
    mild blur and noise; answers the image and the symbol's corners."""
    a = np.kron(symbol, np.ones((module, module), np.uint8))
    a = np.where(a < 128, 40, 215).astype(np.uint8)
    h, w = a.shape
    ys, xs = np.nonzero(a < 128)
    box = [(xs.min() - 0.5, ys.min() - 0.5), (xs.max() + 0.5, ys.min() - 0.5),
           (xs.max() + 0.5, ys.max() + 0.5), (xs.min() - 0.5, ys.max() + 0.5)]
    t = np.deg2rad(-degrees)
    c, s = np.cos(t), np.sin(t)
    cx, cy = (SIDE - 1) / 2 + rng.uniform(-60, 60), (SIDE - 1) / 2 + rng.uniform(-60, 60)
    bx, by = (w - 1) / 2, (h - 1) / 2
    mat = [[c, -s, cx - c * bx + s * by], [s, c, cy - s * bx - c * by]]
    affine = np.array(mat)
    grid_y, grid_x = np.mgrid[:SIDE, :SIDE].astype(np.float64)
    # Inverse mapping, nearest neighbour (the blur after it smooths the steps).
    inv = np.linalg.inv(np.vstack([affine, [0, 0, 1]]))
    sx = inv[0, 0] * grid_x + inv[0, 1] * grid_y + inv[0, 2]
    sy = inv[1, 0] * grid_x + inv[1, 1] * grid_y + inv[1, 2]
    ix, iy = np.rint(sx).astype(int), np.rint(sy).astype(int)
    inside = (ix >= 0) & (ix < w) & (iy >= 0) & (iy < h)
    out = np.full((SIDE, SIDE), 215, np.uint8)
    out[inside] = a[iy[inside], ix[inside]]
    out = out.astype(np.float64)
    out = (out + np.roll(out, 1, 0) + np.roll(out, 1, 1) + np.roll(out, -1, 0) + np.roll(out, -1, 1)) / 5
    out += rng.normal(0, 4, out.shape)
    image = np.clip(np.rint(out), 0, 255).astype(np.uint8)
    corners = [(affine[0, 0] * x + affine[0, 1] * y + affine[0, 2], affine[1, 0] * x + affine[1, 1] * y + affine[1, 2])
               for x, y in box]
    return image, corners


def to_mat(image):
    mat = m.Mat()
    assert mat.from_chars(np.ascontiguousarray(image).tobytes(), image.shape[0], image.shape[1], 0, 1)
    return mat


def zbar_read(image, symbol):
    found = pyzbar.decode((image.tobytes(), image.shape[1], image.shape[0]), symbols=[symbol])
    return [f.data.decode("latin-1") for f in found]


def report(name, texts, ours, theirs):
    n = len(texts)
    ours_ok = sum(t in got for t, (got, _) in zip(texts, ours))
    theirs_ok = sum(t in got for t, (got, _) in zip(texts, theirs))
    ours_ms = 1e3 * sum(dt for _, dt in ours) / n
    theirs_ms = 1e3 * sum(dt for _, dt in theirs) / n
    threads = os.environ.get("OMP_NUM_THREADS", str(os.cpu_count()))
    print(f"{name}: {n} images of {SIDE} x {SIDE}, library threads {threads}")
    print(f"  ovix  read {ours_ok:4d}/{n}  {ours_ms:8.2f} ms per image")
    print(f"  zbar  read {theirs_ok:4d}/{n}  {theirs_ms:8.2f} ms per image   time ratio ovix/zbar {ours_ms / theirs_ms:5.2f}")


def timed(fn):
    start = time.perf_counter()
    got = fn()
    return got, time.perf_counter() - start


def code128(tmp):
    rng = np.random.default_rng(7)
    reader = m.BarcodeReader()
    types = m.OvBarTypeVec()
    types.append(m.kBarTypeCode128)
    reader.set_barcode_types(types)
    texts, ours, theirs = [], [], []
    for k in range(24):
        text = f"OVIX-{k:03d}-{rng.integers(1e6):06d}"
        path = os.path.join(tmp, "c128.png")
        subprocess.run(["zint", "-b", "CODE128", "--notext", "--scale=0.5", "--height=40", "--quietzones",
                        "-o", path, "-d", text], check=True, capture_output=True)
        symbol = gray_png(path)
        degrees = [0, 90, 180, 270][k % 4] + [0, 3, -4][k % 3]
        image, _ = place(symbol, 2 + k % 3, degrees, rng)
        mat = to_mat(image)
        results = m.OvBarcodeResultVec()

        def ovix_read():
            reader.detect_and_decode(mat, results, False)
            return [r.code_string for r in results]

        texts.append(text)
        ours.append(timed(ovix_read))
        theirs.append(timed(lambda: zbar_read(image, pyzbar.ZBarSymbol.CODE128)))
    report("Code 128", texts, ours, theirs)


def qr():
    rng = np.random.default_rng(11)
    decoder = m.QRCodeDecoder()
    texts, ours, theirs = [], [], []
    for k in range(24):
        text = f"https://example.org/ovix/{k}?v={rng.integers(1e9)}"
        q = qrcode.QRCode(box_size=1, border=4)
        q.add_data(text)
        q.make(fit=True)
        symbol = np.asarray(q.make_image().convert("L"))
        image, corners = place(symbol, 3 + k % 4, [0, 17, 90, 200, 315, 45][k % 6], rng)
        mat = to_mat(image)
        rings = m.Ring2fVec()
        ring = m.Ring2f()
        for x, y in corners:
            ring.push_back(m.Point2f(float(x), float(y)))
        rings.append(ring)
        results = m.OvCode2DResultVec()

        def ovix_read():
            decoder.execute(mat, rings, results)
            return [r.code_string for r in results if r.valid]

        texts.append(text)
        ours.append(timed(ovix_read))
        theirs.append(timed(lambda: zbar_read(image, pyzbar.ZBarSymbol.QRCODE)))
    report("QR", texts, ours, theirs)


if __name__ == "__main__":
    if shutil.which("zint"):
        with tempfile.TemporaryDirectory() as tmp:
            code128(tmp)
    else:
        print("Code 128: zint is not installed")
    qr()
