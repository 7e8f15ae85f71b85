"""Binary archives from Python against numpy and Shapely, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/archive_py_bench.py

- a 4096 x 4096 8-bit image written into an output archive and taken out as a Buffer, then read
  back through an input archive, against numpy.save / numpy.load on an in-memory buffer;
- a polygon of 100,000 points written and read through the archives, against Shapely's WKB
  (shapely.wkb.dumps / shapely.wkb.loads, Shapely 1.8).
"""

import io
import timeit

import numpy as np
import shapely.geometry
import shapely.wkb

import pyovix as m

REPEAT = 7


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=REPEAT)) / number


def image():
    rng = np.random.default_rng(1)
    array = rng.integers(0, 256, (4096, 4096), dtype=np.uint8)
    mat = m.Mat()
    assert mat.from_chars(array.tobytes(), 4096, 4096, 0, 1)

    def archive_write():
        return m.BinaryOutputArchive().write(mat).pop_buffer()

    buf = archive_write()
    target = m.Mat()

    def archive_read():
        m.BinaryInputArchive(buf).read(target)

    def numpy_write():
        out = io.BytesIO()
        np.save(out, array)
        return out

    stream = numpy_write()

    def numpy_read():
        stream.seek(0)
        return np.load(stream)

    rows = [
        ("write", best(archive_write, 5), best(numpy_write, 5)),
        ("read", best(archive_read, 5), best(numpy_read, 5)),
    ]
    print("4096 x 4096 8-bit image (ms): archive vs numpy.save/load on BytesIO")
    for name, ours, theirs in rows:
        print(f"  {name:6s} {ours * 1e3:8.2f} {theirs * 1e3:8.2f}   ratio {ours / theirs:5.2f}")


def polygon():
    n = 100_000
    t = np.linspace(0, 2 * np.pi, n, endpoint=False)
    xs, ys = (100 * np.cos(t)).astype(np.float32), (100 * np.sin(t)).astype(np.float32)
    poly = m.Polygon2f()
    ring = m.Ring2f([m.Point2f(float(x), float(y)) for x, y in zip(xs, ys)])
    poly.outer = ring
    shape = shapely.geometry.Polygon(np.column_stack([xs, ys]).astype(np.float64))

    def archive_write():
        return m.BinaryOutputArchive().write(poly).pop_buffer()

    buf = archive_write()
    target = m.Polygon2f()

    def archive_read():
        m.BinaryInputArchive(buf).read(target)

    wkb = shapely.wkb.dumps(shape)
    rows = [
        ("write", best(archive_write, 20), best(lambda: shapely.wkb.dumps(shape), 20)),
        ("read", best(archive_read, 20), best(lambda: shapely.wkb.loads(wkb), 20)),
    ]
    print("polygon of 100,000 points (ms): archive vs Shapely WKB")
    for name, ours, theirs in rows:
        print(f"  {name:6s} {ours * 1e3:8.2f} {theirs * 1e3:8.2f}   ratio {ours / theirs:5.2f}")


if __name__ == "__main__":
    image()
    polygon()
