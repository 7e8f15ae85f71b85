"""The vision-system rating from Python: its board rendered through a pinhole camera and measured,
the result's fields and views, the calling forms and their errors."""

import math

import numpy as np
import pytest

from conftest import array_of, count_text, mat_from, overload_text, raises_text, render_plane, rotation
import pyovix as m

c = m._pyovix

CTOR_PROTOS = ["ovix::VisionSystemCalib::VisionSystemCalib(ovix::VisionSystemCalib::CalibBoardType)",
               "ovix::VisionSystemCalib::VisionSystemCalib()"]
F, CX, CY, SIZE = 600.0, 199.5, 149.5, (300, 400)


def homography(w, distance=150.0):
    """Board millimetres to pixels: the board centre on the optical axis at distance mm."""
    r = rotation(w)
    k = np.array([[F, 0, CX], [0, F, CY], [0, 0, 1]])
    return k @ np.column_stack([r[:, 0], r[:, 1], [0, 0, distance]]), r, distance


def shade(x, y, grey):
    """The board's levels at board points (mm): discs, grey patch, bars, white card, grey scene."""
    cx = np.clip(np.round(x / 5), -3, 3) * 5
    cy = np.clip(np.round(y / 5), -2, 2) * 5
    out = np.where(np.hypot(x - cx, y - cy) < 1.25, 35.0, 215.0)
    bars = (x >= 21) & (x < 33.5) & (np.abs(y) <= 11)
    out = np.where(bars, np.where((x - 21) % 1.0 < 0.5, 35.0, 215.0), out)
    out = np.where((x >= -34) & (x <= -21) & (np.abs(y) <= 11), grey, out)
    return np.where((np.abs(x) <= 36.5) & (np.abs(y) <= 13.5), out, 120.0)


def render(h, grey=128.0):
    """The board's image as a numpy array."""
    return array_of(render_plane(h, lambda x, y: shade(x, y, grey), size=SIZE, sub=3, seed=5))


def to_image(h, x, y):
    p = h @ [x, y, 1.0]
    return p[:2] / p[2]


@pytest.mark.parametrize("w", [(0.0, 0.0, 0.4), (0.2, -0.25, 2.7), (-0.15, 0.1, -2.5)], ids=["turned", "leaning", "upside"])
def test_execute_measures_the_board(w):
    h, r, distance = homography(w)
    result = m.VisionSystemCalibResult()
    pos = result.board_pos  # a view: shows what execute writes
    assert m.VisionSystemCalib().execute(mat_from(render(h)), result) is True
    centre = to_image(h, 0, 0)
    assert (pos.x, pos.y) == pytest.approx(tuple(centre), abs=0.3)
    ax = to_image(h, 0.01, 0) - to_image(h, -0.01, 0)
    angle = math.degrees(math.atan2(ax[1], ax[0]))
    angle = (angle + 90) % 180 - 90
    assert result.board_angle.degree() == pytest.approx(angle, abs=0.2)
    assert -math.pi / 2 <= result.board_angle.radian < math.pi / 2
    jac = np.column_stack([(to_image(h, 0.01, 0) - to_image(h, -0.01, 0)) / 0.02,
                           (to_image(h, 0, 0.01) - to_image(h, 0, -0.01)) / 0.02])
    assert result.pixel_equivalent == pytest.approx(1 / math.sqrt(abs(np.linalg.det(jac))), rel=0.005)
    assert result.verticality_x == pytest.approx(100 * r[2, 0] * 73 / distance, abs=0.5)
    assert result.verticality_y == pytest.approx(100 * r[2, 1] * 73 / distance, abs=0.5)
    assert 0.6 < result.mtf < 1.05
    assert [result.rgb[i] for i in range(4)] == pytest.approx([128, 128, 128, 0], abs=1)


def test_execute_sharpness_and_colour():
    h, _, _ = homography((0.1, 0.1, 0.2))
    grey = render(h, 100.0)
    colour = np.dstack([render(h, 40.0), render(h, 100.0), render(h, 180.0)])  # BGR
    calib, result = m.VisionSystemCalib(), m.VisionSystemCalibResult()
    assert calib.execute(mat_from(colour), result)
    assert [result.rgb[i] for i in range(3)] == pytest.approx([180, 100, 40], abs=1)
    sharp = result.mtf
    kernel = np.exp(-0.5 * (np.arange(-4, 5) / 1.0) ** 2)
    kernel /= kernel.sum()
    soft = np.apply_along_axis(np.convolve, 0, grey.astype(float), kernel, "same")
    soft = np.apply_along_axis(np.convolve, 1, soft, kernel, "same")
    assert calib.execute(mat_from(np.rint(soft).astype(np.uint8)), result)
    assert result.mtf < 0.6 * sharp


def test_execute_answers_false_and_leaves_the_result():
    result = m.VisionSystemCalibResult()
    result.mtf = 3
    for img in [m.Mat(), mat_from(np.full((60, 80), 200, np.uint8)),
                mat_from(render(homography((0, 0, 0.3))[0]).astype(np.float32))]:
        assert m.VisionSystemCalib().execute(img, result) is False
    assert m.VisionSystemCalib(1).execute(mat_from(render(homography((0, 0, 0.3))[0])), result) is False
    assert result.mtf == 3.0


def test_constructor_forms():
    assert m.VisionSystemCalib_kOV_7373K5 == 0
    good = mat_from(render(homography((0, 0, 0.1))[0]))
    for args in [(), (0,), (False,), (m.VisionSystemCalib_kOV_7373K5,)]:
        assert m.VisionSystemCalib(*args).execute(good, m.VisionSystemCalibResult()) is True
    assert m.VisionSystemCalib(True).execute(good, m.VisionSystemCalibResult()) is False
    raises_text(TypeError, overload_text("new_VisionSystemCalib", CTOR_PROTOS), c.new_VisionSystemCalib, 1.0)
    raises_text(TypeError, overload_text("new_VisionSystemCalib", CTOR_PROTOS), c.new_VisionSystemCalib, 2 ** 31)
    raises_text(TypeError, count_text("new_VisionSystemCalib", 1, 2, CTOR_PROTOS), c.new_VisionSystemCalib, 0, 0)


def test_execute_argument_errors():
    calib, result = m.VisionSystemCalib(), m.VisionSystemCalibResult()
    raises_text(TypeError, "invalid null reference in method 'VisionSystemCalib_execute', argument 2 of type "
                "'ovix::Mat const &'", c.VisionSystemCalib_execute, calib, None, result)
    raises_text(TypeError, "invalid null reference in method 'VisionSystemCalib_execute', argument 3 of type "
                "'ovix::VisionSystemCalibResult &'", c.VisionSystemCalib_execute, calib, m.Mat(), None)
    raises_text(TypeError, "in method 'VisionSystemCalib_execute', argument 3 of type "
                "'ovix::VisionSystemCalibResult &'", c.VisionSystemCalib_execute, calib, m.Mat(), m.Point2f())
    raises_text(TypeError, "in method 'VisionSystemCalib_execute', argument 1 of type 'ovix::VisionSystemCalib *'",
                c.VisionSystemCalib_execute, result, m.Mat(), result)
    raises_text(TypeError, "VisionSystemCalib_execute expected 3 arguments, got 2", c.VisionSystemCalib_execute,
                calib, m.Mat())
    with pytest.raises(TypeError):
        c.VisionSystemCalib_execute(None, m.Mat(), result)


def test_result_defaults_and_double_fields():
    result = m.VisionSystemCalibResult()
    assert [result.rgb[i] for i in range(4)] == [0.0, 0.0, 0.0, 0.0]
    assert (result.board_pos.x, result.board_pos.y, result.board_angle.radian) == (0.0, 0.0, 0.0)
    c.VisionSystemCalibResult_mtf_set(result, 3)
    assert c.VisionSystemCalibResult_mtf_get(result) == 3.0 and type(result.mtf) is float
    raises_text(TypeError, "in method 'VisionSystemCalibResult_mtf_set', argument 2 of type 'double'",
                c.VisionSystemCalibResult_mtf_set, result, "3")
    raises_text(TypeError, "VisionSystemCalibResult_mtf_set expected 2 arguments, got 1",
                c.VisionSystemCalibResult_mtf_set, result)
    assert c.VisionSystemCalibResult_verticality_x_set(None, 1.0) is None
    result.verticality_y = 2.5
    result.pixel_equivalent = 0.125
    assert (result.verticality_y, result.pixel_equivalent, result.verticality_x) == (2.5, 0.125, 0.0)


def test_class_fields_are_views_and_copies():
    result = m.VisionSystemCalibResult()
    pos, rgb = result.board_pos, result.rgb
    assert pos.this.own() is False
    point = m.Point2f(3.0, 4.0)
    result.board_pos = point
    point.x = 9.0
    assert (pos.x, pos.y) == (3.0, 4.0)
    result.board_angle = m.Radian(0.5)
    assert result.board_angle.radian == 0.5
    result.rgb = m.OvScalar(1, 2, 3, 4)
    assert [rgb[i] for i in range(4)] == [1, 2, 3, 4]
    rgb[1] = 7.0
    assert result.rgb[1] == 7.0
    for value in [m.OvVec4d(1, 2, 3, 4), (1, 2, 3, 4)]:
        raises_text(TypeError, "in method 'VisionSystemCalibResult_rgb_set', argument 2 of type 'ovix::Scalar *'",
                    c.VisionSystemCalibResult_rgb_set, result, value)
    raises_text(TypeError, "in method 'VisionSystemCalibResult_board_pos_set', argument 2 of type "
                "'meridex::geometry::Point2f *'", c.VisionSystemCalibResult_board_pos_set, result, m.Radian(1.0))
    with pytest.raises(TypeError):
        result.board_pos = None
    assert (pos.x, pos.y) == (3.0, 4.0)


def test_delete_functions():
    assert c.delete_VisionSystemCalibResult(None) is None
    assert c.delete_VisionSystemCalib(None) is None
    result = m.VisionSystemCalibResult()
    c.delete_VisionSystemCalibResult(result)
    c.delete_VisionSystemCalibResult(result)
    calib = m.VisionSystemCalib()
    c.delete_VisionSystemCalib(calib)
    with pytest.raises(TypeError):
        calib.execute(m.Mat(), m.VisionSystemCalibResult())
