"""Helpers shared by the Python tests: the module under test, the test-only probe module, and the
small readers and expected texts that several test files need.  Test files import them with
`from conftest import ...`."""

import math
import os
import signal
import subprocess
import sys

import numpy as np
import pytest

# scipy and scikit-image, used as oracles, are unpacked next to the build (scripts/setup-deps.sh).
_ORACLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "oracles",
                        "usr", "lib", "python3", "dist-packages")
if os.path.isdir(_ORACLES) and _ORACLES not in sys.path:
    sys.path.append(_ORACLES)

import pyovix  # noqa: E402

_pyovix = pyovix._pyovix

G = "meridex::geometry::"


def probe_module():
    """The test-only module _frame_probe, built next to pyovix; it shares pyovix's type table."""
    probe_dir = os.path.join(os.path.dirname(os.path.abspath(pyovix.__file__)), "probe")
    if probe_dir not in sys.path:
        sys.path.insert(0, probe_dir)
    import frame_probe

    return frame_probe


def f32(v):
    """v rounded to the nearest float, as a geometry with float coordinates stores it."""
    return float(np.float32(v))


def xy(p):
    return (p.x, p.y)


def wh(s):
    return (s.w, s.h)


def pts(seq):
    """The coordinates of a point sequence, as tuples."""
    return [xy(p) for p in seq]


def overload_text(name, prototypes):
    """SWIG's error text when no overload of `name` takes the arguments."""
    return ("Wrong number or type of arguments for overloaded function '%s'.\n"
            "  Possible C/C++ prototypes are:\n" % name) + "".join("    %s\n" % p for p in prototypes)


def count_text(name, limit, count, prototypes):
    """SWIG's error text when `name` gets more arguments than any overload takes."""
    return ("%s expected at most %d arguments, got %d\nAdditional information:\n" % (name, limit, count)
            + overload_text(name, prototypes))


def overloads(*texts):
    """The help text SWIG joins from the texts of an overload set's members, in order."""
    return "\n" + "\n\n|\n\n".join("*Overload %d:*\n%s" % (k + 1, t) for k, t in enumerate(texts)) + "\n"


def raises_text(error, text, call, *args):
    """call(*args) raises exactly `error` (not a subclass) with the message `text`."""
    with pytest.raises(error) as err:
        call(*args)
    assert type(err.value) is error
    assert str(err.value) == text


NUMPY_DEPTHS = {np.uint8: 0, np.int8: 1, np.uint16: 2, np.int16: 3, np.int32: 4, np.float32: 5, np.float64: 6}
DEPTH_DTYPES = {depth: dtype for dtype, depth in NUMPY_DEPTHS.items()}


def lens_project(lens, rt, pts):
    """Points pts through the 4x4 pose rt and the lens (width, height, fx, fy, cx, cy, k1, k2, p1,
    p2, k3) in numpy: pinhole, then k1, k2, k3 radial and p1, p2 tangential terms; pixels (n, 2)."""
    _, _, fx, fy, cx, cy, k1, k2, p1, p2, k3 = lens
    q = (rt[:3, :3] @ np.asarray(pts, float).T).T + rt[:3, 3]
    x, y = q[:, 0] / q[:, 2], q[:, 1] / q[:, 2]
    r2 = x * x + y * y
    rad = 1 + k1 * r2 + k2 * r2 ** 2 + k3 * r2 ** 3
    xd = x * rad + 2 * p1 * x * y + p2 * (r2 + 2 * x * x)
    yd = y * rad + p1 * (r2 + 2 * y * y) + 2 * p2 * x * y
    return np.stack([fx * xd + cx, fy * yd + cy], axis=1)


def mat_from(a):
    """A new Mat holding a copy of the 2-D (rows, cols) or 3-D (rows, cols, channels) array a."""
    a = np.ascontiguousarray(a)
    channels = a.shape[2] if a.ndim == 3 else 1
    m = pyovix.Mat()
    assert m.from_chars(a.tobytes(), a.shape[0], a.shape[1], NUMPY_DEPTHS[a.dtype.type], channels)
    return m


def array_of(m):
    """The elements of m as a numpy array of shape (rows, cols) or (rows, cols, channels)."""
    out = bytearray(m.total() * m.elem_size())
    m.to_chars(out, len(out))
    a = np.frombuffer(bytes(out), dtype=DEPTH_DTYPES[m.depth()])
    channels = m.channels()
    return a.reshape((m.rows, m.cols, channels) if channels > 1 else (m.rows, m.cols))



def add_ellipses(fg, rng, count, a_max):
    """Sets the pixels of count seeded ellipses (semi-axes up to a_max and 6, any angle) in fg."""
    rows, cols = fg.shape
    yy, xx = np.mgrid[0:rows, 0:cols]
    for _ in range(count):
        cx, cy = rng.uniform(10, cols - 10), rng.uniform(10, rows - 10)
        a, b, t = rng.uniform(3, a_max), rng.uniform(2, 6), rng.uniform(0, math.pi)
        u = (xx - cx) * math.cos(t) + (yy - cy) * math.sin(t)
        v = -(xx - cx) * math.sin(t) + (yy - cy) * math.cos(t)
        fg |= (u / a) ** 2 + (v / b) ** 2 <= 1


def scene_image(fg, rng):
    """An 8-bit image: values 128-255 on fg, 0-127 elsewhere."""
    return np.where(fg, rng.integers(128, 256, size=fg.shape), rng.integers(0, 128, size=fg.shape)).astype(np.uint8)

def blurred(size, inside, lo=50.0, hi=170.0, sigma=1.0, noise=2.0, seed=0):
    """An 8-bit Mat of lo + (hi - lo) * Phi(inside(x, y) / sigma) per pixel centre, with Gaussian
    noise: a blurred picture whose edges lie where inside(x, y) = 0."""
    y, x = np.mgrid[0:size, 0:size].astype(np.float64)
    erf = np.vectorize(math.erf)
    v = lo + (hi - lo) * 0.5 * (1 + erf(inside(x, y) / (sigma * math.sqrt(2))))
    v += np.random.default_rng(seed).normal(0, noise, v.shape)
    return mat_from(np.clip(np.rint(v), 0, 255).astype(np.uint8))


def raises_on_ctrl_c(call, *args, after=0.3):
    """call(*args), with Ctrl-C (SIGINT to this process) coming `after` seconds into it, ends with
    KeyboardInterrupt.  The signal comes from another process: no thread of this one runs while
    the call holds the interpreter lock.  The interpreter's own Ctrl-C handler is installed for the
    call: a run started in the background inherits SIGINT ignored, and the call would never end."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    sender = subprocess.Popen(["sh", "-c", "sleep %s; kill -INT %d" % (after, os.getpid())])
    try:
        with pytest.raises(KeyboardInterrupt):
            call(*args)
    finally:
        sender.kill()
        sender.wait()
        signal.signal(signal.SIGINT, previous)


def rotation(w):
    """The rotation matrix of the rotation vector w (axis times angle, radians)."""
    w = np.asarray(w, float)
    a = np.linalg.norm(w)
    if a == 0:
        return np.eye(3)
    k = np.array([[0, -w[2], w[1]], [w[2], 0, -w[0]], [-w[1], w[0], 0]]) / a
    return np.eye(3) + np.sin(a) * k + (1 - np.cos(a)) * k @ k


def render_plane(h, shade, noise=1.5, size=(240, 320), sub=4, seed=3):
    """An 8-bit Mat of a plane seen through the homography h (plane to pixels): each pixel the mean
    of sub x sub samples of shade(x, y) at the plane points h maps them from, plus Gaussian noise."""
    offs = (np.arange(sub) + 0.5) / sub - 0.5
    y, x = np.mgrid[0:size[0], 0:size[1]].astype(float)
    acc = np.zeros(size)
    inv = np.linalg.inv(h)
    for dy in offs:
        for dx in offs:
            p = inv @ np.stack([(x + dx).ravel(), (y + dy).ravel(), np.ones(x.size)])
            acc += shade((p[0] / p[2]).reshape(size), (p[1] / p[2]).reshape(size))
    img = acc / sub ** 2 + np.random.default_rng(seed).normal(0, noise, size)
    return mat_from(np.clip(np.rint(img), 0, 255).astype(np.uint8))
