"""ImageViewer: frames, the in-memory windows used without a display (timed waits, no key, loops
that end), the argument rules of the wrappers, help texts.  The X11 windows are checked by the C++
test ovix_viewer_x11_test under Xvfb."""

import os
import shutil
import subprocess
import sys
import time

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, mat_from, overload_text, raises_text

# The viewer picks its backend at its first use in the process: no display here.
os.environ.pop("DISPLAY", None)

V = pyovix.ImageViewer
SHOW_SINGLE = ["ovix::ImageViewer::show_single_image(std::string const &,ovix::Mat const &,size_t,bool)",
               "ovix::ImageViewer::show_single_image(std::string const &,ovix::Mat const &,size_t)",
               "ovix::ImageViewer::show_single_image(std::string const &,ovix::Mat const &)"]
SHOW_FRAMES = ["ovix::ImageViewer::show_frames(std::string const &,double,bool,size_t,size_t,bool)",
               "ovix::ImageViewer::show_frames(std::string const &,double,bool,size_t,size_t)",
               "ovix::ImageViewer::show_frames(std::string const &,double,bool,size_t)",
               "ovix::ImageViewer::show_frames(std::string const &,double,bool)",
               "ovix::ImageViewer::show_frames(std::string const &,double)",
               "ovix::ImageViewer::show_frames(std::string const &)"]
IMSHOW = ["ovix::ImageViewer::imshow(std::string const &,ovix::Mat const &,ovix::ImageViewer::WindowMode)",
          "ovix::ImageViewer::imshow(std::string const &,ovix::Mat const &)"]


def image(value=0, shape=(4, 5)):
    return mat_from(np.full(shape, value, np.uint8))


def elapsed_ms(call, *args):
    start = time.perf_counter()
    result = call(*args)
    return result, (time.perf_counter() - start) * 1e3


def test_frames_share_pixels_and_pop_from_the_back():
    viewer = V()
    assert viewer.frame_count() == 0
    assert viewer.pop_frame().empty()
    pixels = np.zeros((2, 3), np.uint8)
    viewer.add_frame(image(1))
    viewer.add_frame(pyovix.from_numpy(pixels, False))
    assert viewer.frame_count() == 2
    last = viewer.pop_frame()
    assert isinstance(last, pyovix.Mat) and viewer.frame_count() == 1
    last.set_to(pyovix.OvScalar(7))  # the very pixels given to add_frame
    assert (pixels == 7).all()
    assert viewer.pop_frame().rows == 4


def test_waits_are_timed_and_no_key_comes():
    V.imshow("w", image(3))
    key, took = elapsed_ms(V.wait_key, 30)
    assert key == -1 and took >= 30.0
    for args in ((), (0,), (-4,)):  # unbounded waits: no key can ever come
        key, took = elapsed_ms(V.wait_key, *args)
        assert key == -1 and took < 1000.0
    viewer = V()
    _, took = elapsed_ms(viewer.show_single_image, "single", image(), 25)
    assert took >= 25.0
    _, took = elapsed_ms(viewer.show_single_image, "single", image())  # until a key: at once
    assert took < 1000.0
    V.destory_all_windows()


def test_show_frames_ranges_rates_and_loops():
    viewer = V()
    assert viewer.show_frames("none") is False  # no frame to show
    for i in range(3):
        viewer.add_frame(image(i))
    # A looping playback ends here: without a display no key can stop it.
    result, took = elapsed_ms(viewer.show_frames, "play", 100.0, True)
    assert result is True and 25.0 <= took < 2000.0
    assert viewer.show_frames("play", 25) is True  # an int rate
    assert viewer.show_frames("play", 1000.0, False, 1, 2, True) is True
    assert viewer.show_frames("play", 30.0, False, 3) is False  # start past the frames
    assert viewer.show_frames("play", 0.0) is False
    assert viewer.show_frames("play", float("nan")) is False
    assert viewer.show_frames("play", 1e4, False, 0, 2 ** 64 - 1, False) is True


def test_modes_and_constants():
    assert (pyovix.ImageViewer_kWindowNormal, pyovix.ImageViewer_kWindowAutoSize) == (0, 1)
    viewer = V()
    assert viewer.set_win_mode(5) is None  # any int passes
    viewer.show_single_image("mode", image(), 1, True)
    assert V.imshow("mode", image(), pyovix.ImageViewer_kWindowNormal) is None
    assert V.destory_all_windows() is None


def test_argument_errors():
    viewer = V()
    m = image()
    raises_text(OverflowError, "in method 'ImageViewer_set_win_mode', argument 2 of type "
                "'ovix::ImageViewer::WindowMode'", viewer.set_win_mode, 2 ** 31)
    raises_text(TypeError, "in method 'ImageViewer_set_win_mode', argument 2 of type "
                "'ovix::ImageViewer::WindowMode'", viewer.set_win_mode, "x")
    raises_text(TypeError, "ImageViewer_set_win_mode expected 2 arguments, got 3",
                _pyovix.ImageViewer_set_win_mode, viewer, 1, 2)
    raises_text(TypeError, "invalid null reference in method 'ImageViewer_imshow', argument 1 of type "
                "'std::string const &'", V.imshow, None, m)
    raises_text(TypeError, overload_text("ImageViewer_imshow", IMSHOW), V.imshow, "w", None)
    raises_text(TypeError, overload_text("ImageViewer_imshow", IMSHOW), V.imshow, "\udc80", m)
    raises_text(TypeError, overload_text("ImageViewer_imshow", IMSHOW), V.imshow, b"w", m)
    raises_text(TypeError, "invalid null reference in method 'ImageViewer_add_frame', argument 2 of type "
                "'ovix::Mat const &'", viewer.add_frame, None)
    raises_text(TypeError, "in method 'ImageViewer_add_frame', argument 2 of type 'ovix::Mat const &'",
                viewer.add_frame, 5)
    raises_text(TypeError, "in method 'ImageViewer_frame_count', argument 1 of type 'ovix::ImageViewer const *'",
                _pyovix.ImageViewer_frame_count, pyovix.ByteVec())
    for args in (("w", m, 1, 1), ("w", m, -1), ("w", m, 1.0)):  # bools and sizes convert strictly
        raises_text(TypeError, overload_text("ImageViewer_show_single_image", SHOW_SINGLE),
                    viewer.show_single_image, *args)
    for args in (("w", 30.0, 1), ("w", 30.0, False, -1), ("w", "30")):
        raises_text(TypeError, overload_text("ImageViewer_show_frames", SHOW_FRAMES), viewer.show_frames, *args)
    raises_text(TypeError, "ImageViewer_show_frames expected at most 7 arguments, got 8\nAdditional information:\n"
                + overload_text("ImageViewer_show_frames", SHOW_FRAMES),
                _pyovix.ImageViewer_show_frames, viewer, "w", 1.0, False, 0, 1, False, 0)
    raises_text(TypeError, overload_text("ImageViewer_wait_key",
                                         ["ovix::ImageViewer::wait_key(int)", "ovix::ImageViewer::wait_key()"]),
                V.wait_key, 2 ** 31)
    # An empty image is the library's error.
    with pytest.raises(Exception, match="empty"):
        V.imshow("w", pyovix.Mat())
    assert _pyovix.delete_ImageViewer(None) is None


def test_help_texts():
    assert _pyovix.ImageViewer_pop_frame.__doc__.startswith("pop the back frame")
    assert "the window mode set to object is only used by show_single_image() and show_frames(), not imshow()." \
        in _pyovix.ImageViewer_set_win_mode.__doc__
    assert _pyovix.ImageViewer_show_frames.__doc__.startswith("show the added frames,press ESC to exit.")
    assert _pyovix.ImageViewer_destory_all_windows.__doc__ == "close all windows"
    assert _pyovix.new_ImageViewer.__doc__ is None


CTRL_C_DURING_AN_UNBOUNDED_WAIT = """
import os, signal, subprocess
import pyovix
signal.signal(signal.SIGINT, signal.default_int_handler)  # a background run inherits SIGINT ignored
pyovix.ImageViewer.imshow("w", pyovix.Mat(8, 8, pyovix.OV_8UC1, pyovix.OvScalar(9)))
subprocess.Popen(["sh", "-c", "sleep 0.3; kill -INT %d" % os.getpid()])  # the wait holds the lock
try:
    pyovix.ImageViewer.wait_key(0)
except KeyboardInterrupt:
    print("interrupted")
"""


@pytest.mark.skipif(shutil.which("xvfb-run") is None, reason="Xvfb is not installed")
def test_ctrl_c_ends_a_wait_for_a_key_on_a_display():
    # A process of its own: this one has chosen its windows (in memory) already.
    done = subprocess.run(["xvfb-run", "-a", sys.executable, "-c", CTRL_C_DURING_AN_UNBOUNDED_WAIT],
                          capture_output=True, text=True, timeout=120)
    assert done.stdout.strip() == "interrupted", done.stderr
