"""An image pipeline through the Python module: draw a test scene and write it as a PNG file, read
it back, smooth it, threshold it (Otsu), mark what was found in colour and write the result as a
PNG file next to the build.

The objects are located cell by cell with image moments, and their outlines traced with
`find_contours` and drawn in red.

Usage: PYTHONPATH=build/python /usr/bin/python3 examples/pipeline.py [OUTPUT_DIR]
       (OUTPUT_DIR defaults to the build folder that holds the module)
"""

import os
import sys

import numpy as np

import pyovix

ROWS, COLS, CELL = 240, 360, 120  # a 2 x 3 grid of cells, one object in each


def to_numpy(m):
    """The pixels of an 8-bit matrix as a numpy array (rows, cols[, channels])."""
    out = bytearray(m.total() * m.elem_size())
    m.to_chars(out, len(out))
    a = np.frombuffer(bytes(out), np.uint8)
    return a.reshape((m.rows, m.cols, m.channels()) if m.channels() > 1 else (m.rows, m.cols))


def make_scene(path):
    """Bright discs and boxes on a dark noisy background, written to path."""
    rng = np.random.default_rng(7)
    scene = pyovix.from_numpy(rng.integers(30, 60, (ROWS, COLS), dtype=np.uint8))
    white = pyovix.OvScalar(210)
    for i in range(6):
        cx, cy = (i % 3) * CELL + CELL // 2, (i // 3) * CELL + CELL // 2
        if i % 2 == 0:
            pyovix.draw(scene, pyovix.Circle2i(pyovix.Point2i(cx, cy), 25 + 5 * i), white, pyovix.kFilled)
        else:
            corner, size = pyovix.Point2i(cx - 20 - i, cy - 30), (40 + 2 * i, 60)
            pyovix.draw(scene, pyovix.Rect2i(corner, *size), white, pyovix.kFilled)
    assert pyovix.imwrite(path, pyovix._InputArray(scene)), "could not write " + path


def locate_objects(binary, canvas):
    """Each cell's object: its centroid (a green cross) and area, from the moments of the cell."""
    found = []
    for i in range(6):
        x, y = (i % 3) * CELL, (i // 3) * CELL
        cell = pyovix.Mat(binary, pyovix.OvRect(x, y, CELL, CELL))
        m = pyovix.moments(pyovix._InputArray(cell), True)
        if m.m00 == 0:
            continue
        cx, cy = x + m.m10 / m.m00, y + m.m01 / m.m00
        found.append((cx, cy, m.m00))
        pyovix.draw_marker(canvas, pyovix.OvPoint(round(cx), round(cy)), pyovix.OvScalar(0, 255, 0))
        pyovix.draw(canvas, "%d px" % m.m00, pyovix.Point2i(x + 6, y + CELL - 8), pyovix.OvScalar(0, 255, 255))
    return found


def outline_objects(binary, canvas):
    """Traces the outer contours of the binary image, draws them in red and answers their count."""
    contours = pyovix.Point2iVecVec()
    pyovix.find_contours(binary, contours, pyovix.kRetrievalExternal, pyovix.kChainApproxSimple)
    pyovix.draw(canvas, contours, pyovix.OvScalar(0, 0, 255), 2)
    return len(contours)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    source = os.path.join(out_dir, "pipeline_input.png")
    result = os.path.join(out_dir, "pipeline_result.png")
    make_scene(source)

    image = pyovix.imread(source, pyovix.kImreadGrayscale)
    assert not image.empty(), "could not read " + source
    blurred = pyovix.Mat()
    pyovix.gaussian_blur(image, blurred, pyovix.OvSize(5, 5), 1.5)
    binary = pyovix.Mat()
    level = pyovix.threshold(blurred, binary, 0, 255, pyovix.kThresholdBinary | pyovix.kThresholdOtsu)

    sharpness = pyovix.EvaluateImageSharpness()
    roi = pyovix.Rect2i(pyovix.Point2i(0, 0), COLS, ROWS)
    scores = []
    for m in (image, blurred):
        sharpness.execute(m, roi)
        scores.append(sharpness.get_result())

    gray = to_numpy(image)
    canvas = pyovix.from_numpy(np.ascontiguousarray(np.stack([gray] * 3, axis=2)))
    objects = locate_objects(binary, canvas)
    contours = outline_objects(binary, canvas)
    assert pyovix.imwrite(result, pyovix._InputArray(canvas)), "could not write " + result

    print("read %s: %d x %d" % (source, image.cols, image.rows))
    print("sharpness (mean squared neighbour step): %.1f, after the blur %.1f" % tuple(scores))
    print("Otsu threshold: %g; %d object(s):" % (level, len(objects)))
    for cx, cy, area in objects:
        print("  centre (%.1f, %.1f), area %d px" % (cx, cy, area))
    print("outer contours drawn:", contours)
    print("wrote", result)


if __name__ == "__main__":
    default = os.path.dirname(os.path.dirname(os.path.abspath(pyovix.__file__)))
    main(sys.argv[1] if len(sys.argv) > 1 else default)
