"""Board detection from Python: corners of a board rendered through a pinhole camera, the boards
with origin marks numbered from their marks under any turn, the board pose from an image, and the
answers for boards that are not there."""

import math

import numpy as np
import pytest

from calib_scenes import board_to_image, chessboard_shade, corners, render_chessboard
from conftest import array_of, mat_from, raises_text, render_plane, rotation
import pyovix as m

K = np.array([[300.0, 0, 161.5], [0, 300.0, 118.0], [0, 0, 1]])
COLS, ROWS, SQUARE = 6, 4, 0.02


R, T = rotation([0.3, -0.25, 0.1]), np.array([-0.05, -0.03, 0.3])
H = board_to_image(K, R, T)  # board plane to pixels


def render(noise=1.5, size=(240, 320), sub=4):
    """The board's image through H."""
    return render_chessboard(H, COLS, ROWS, SQUARE, noise, size, sub)


def truth():
    return corners(H, COLS, ROWS, SQUARE)


def board(cols=COLS, rows=ROWS, kind=m.CalibBoardModel_kChessBoard):
    return m.CalibBoardModel(kind, m.CalibBoardModel_kWhite, cols, rows, SQUARE)


def test_detect_finds_the_corners_in_board_order():
    features = m.CameraViewFeatures()
    assert board().detect(render(), features) is True
    assert features.is_valid()
    img_pts, obj_pts = m.Point2fVec(), m.OvPoint3fVec()
    features.get_features(img_pts, obj_pts)
    found = np.array([(p.x, p.y) for p in img_pts])
    assert np.abs(found - truth()).max() < 0.3
    assert np.median(np.hypot(*(found - truth()).T)) < 0.1
    assert [(round(p.x, 6), round(p.y, 6), p.z) for p in obj_pts][:COLS + 1] == \
        [(round(c * SQUARE, 6), 0.0, 0.0) for c in range(COLS)] + [(0.0, SQUARE, 0.0)]
    assert features.get_indexs() == tuple(range(COLS * ROWS))
    assert features.estimate_pixel_scale() > 0


# A board seen at a slant: tilted by `tilt` degrees about the board-plane axis at `axis` degrees,
# turned by `turn` about the view axis, its centre on the optical axis at `dist` metres.  At 60
# degrees and more the nearest corner is often a diagonal one, or two sides meet at a wide angle.
SLANT_K = np.array([[500.0, 0, 239.5], [0, 500.0, 179.5], [0, 0, 1]])
SLANT_SIZE = (360, 480)


def slanted(cols, rows, square, tilt, axis, turn, dist):
    a, t = math.radians(axis), math.radians(tilt)
    r = rotation([0, 0, math.radians(turn)]) @ rotation([t * math.cos(a), t * math.sin(a), 0])
    centre = r @ [(cols - 1) * square / 2, (rows - 1) * square / 2, 0]
    return board_to_image(SLANT_K, r, np.array([0, 0, dist]) - centre)


@pytest.mark.parametrize("cols, rows, square, tilt, axis, turn, dist", [
    (6, 4, 0.025, 0, 0, 17, 0.6),
    (14, 9, 0.015, 60, 30, 17, 0.35),
    (9, 6, 0.02, 60, 45, 17, 0.35),
    (9, 6, 0.02, 65, 135, 17, 0.35),
    (9, 6, 0.02, 70, 60, 17, 0.35),
    (6, 4, 0.025, 65, 30, 17, 0.6),
    (6, 4, 0.025, 65, 75, 57.5, 0.3),
    (6, 4, 0.025, 70, 0, 17, 0.35),
    (6, 4, 0.025, 70, 90, -30, 0.3),
    (6, 4, 0.025, 70, 135, 17, 0.35),
])
def test_detect_finds_boards_seen_at_a_slant(cols, rows, square, tilt, axis, turn, dist):
    h = slanted(cols, rows, square, tilt, axis, turn, dist)
    true = corners(h, cols, rows, square)
    # the scene as stated: the whole board with its margin inside the image, corners 10 px apart
    outline = h @ np.array([[-square, -square, 1], [cols * square, -square, 1], [cols * square, rows * square, 1],
                            [-square, rows * square, 1]]).T
    outline = (outline[:2] / outline[2]).T
    assert outline.min() > 0 and (outline < [SLANT_SIZE[1] - 1, SLANT_SIZE[0] - 1]).all()
    apart = np.hypot(*(true[:, None] - true[None]).transpose(2, 0, 1))
    assert apart[apart > 0].min() >= 10
    features = m.CameraViewFeatures()
    image = render_chessboard(h, cols, rows, square, size=SLANT_SIZE, seed=int(tilt + axis))
    assert board(cols, rows).detect(image, features) is True
    img_pts, obj_pts = m.Point2fVec(), m.OvPoint3fVec()
    features.get_features(img_pts, obj_pts)
    error = np.hypot(*(np.array([(p.x, p.y) for p in img_pts]) - true).T)
    assert error.max() < 0.5
    assert np.median(error) < 0.1


@pytest.mark.parametrize("model", [board(COLS + 1), board(COLS, ROWS + 2), board(kind=m.CalibBoardModel_kOVBoardRect)],
                         ids=["wider", "taller", "circle-grid"])
def test_detect_answers_false_for_another_board(model):
    features = m.CameraViewFeatures()
    assert board().detect(render(), features)
    assert model.detect(render(), features) is False
    assert not features.is_valid()


def test_detect_checks_its_arguments():
    assert board().detect(mat_from(np.full((50, 60), 128, np.uint8)), m.CameraViewFeatures()) is False
    assert board().detect(m.Mat(), m.CameraViewFeatures()) is False
    raises_text(TypeError, "invalid null reference in method 'CalibBoardModel_detect', argument 3 of type "
                "'ovix::CameraViewFeatures &'", board().detect, render(), None)
    raises_text(TypeError, "invalid null reference in method 'CalibBoardModel_detect', argument 2 of type "
                "'ovix::Mat const &'", board().detect, None, m.CameraViewFeatures())
    with pytest.raises(TypeError):
        m._pyovix.CalibBoardModel_detect(board(), render())


def test_camera_model_finds_the_board_pose_in_an_image():
    intr = m.CameraIntrinParamNoneLinear(320, 240, K[0, 0], K[1, 1], K[0, 2], K[1, 2])
    model = m.CameraModel(intr)
    pose = m.Pose3DRT()
    assert model.compute_obj_pose(board(), render(), pose) is True
    assert np.allclose(array_of(pose.get_translation()).ravel(), T, atol=5e-4)
    assert model.compute_obj_pose(board(COLS + 1), render(), pose) is False


# --- boards with origin marks -----------------------------------------------------------------

def turned_homography(angle, cols, rows, spacing):
    """Plane (metres) to pixels: the board leaning a little and turned by angle about the view axis,
    its centre on the optical axis at 0.3 m."""
    r = rotation([0.0, 0.0, angle]) @ rotation([0.15, 0.1, 0.0])
    centre = r @ [(cols - 1) * spacing / 2, (rows - 1) * spacing / 2, 0.0]
    return K @ np.column_stack([r[:, 0], r[:, 1], np.array([0, 0, 0.3]) - centre])


def marked_circles(cols, rows, spacing, hollow):
    """Dark discs (diameter half the spacing) whose marks (0, 0), (1, 0), (0, 1) are rings with a white
    core half their diameter across (hollow) or discs 1.5 times as wide."""
    def shade(x, y):
        u, v = x / spacing, y / spacing
        cu, cv = np.clip(np.round(u), 0, cols - 1), np.clip(np.round(v), 0, rows - 1)
        d = np.hypot(u - cu, v - cv)
        marked = ((cu == 0) & (cv == 0)) | ((cu == 1) & (cv == 0)) | ((cu == 0) & (cv == 1))
        dark = np.where(marked, (d < 0.25) & (d >= 0.125) if hollow else d < 0.375, d < 0.25)
        board = (u >= -1) & (u <= cols) & (v >= -1) & (v <= rows)
        return np.where(board, np.where(dark, 35.0, 215.0), 120.0)
    return shade


@pytest.mark.parametrize("kind, cols, rows, spacing, shade", [
    (m.CalibBoardModel_kOVBoardThreeBig, 6, 5, 0.02, marked_circles(6, 5, 0.02, False)),
    (m.CalibBoardModel_kOVBoardThreeWhite, 5, 5, 0.022, marked_circles(5, 5, 0.022, True)),
    (m.CalibBoardModel_kChessBoardWithOrigin, 6, 4, 0.02, chessboard_shade(6, 4, 0.02, origin_mark=True)),
], ids=["three-big", "three-white", "chessboard-with-origin"])
@pytest.mark.parametrize("degrees", [20, 135, 250])
def test_detect_numbers_marked_boards_from_their_marks(kind, cols, rows, spacing, shade, degrees):
    h = turned_homography(math.radians(degrees), cols, rows, spacing)
    features = m.CameraViewFeatures()
    model = m.CalibBoardModel(kind, m.CalibBoardModel_kWhite, cols, rows, spacing)
    assert model.detect(render_plane(h, shade), features) is True
    img_pts, obj_pts = m.Point2fVec(), m.OvPoint3fVec()
    features.get_features(img_pts, obj_pts)
    board = np.array([(p.x, p.y) for p in obj_pts])
    c_, r_ = np.meshgrid(np.arange(cols), np.arange(rows))
    assert np.allclose(board, np.column_stack([c_.ravel(), r_.ravel()]) * spacing, atol=1e-7)
    p = h @ np.column_stack([board, np.ones(len(board))]).T
    found = np.array([(q.x, q.y) for q in img_pts])
    assert np.abs(found - (p[:2] / p[2]).T).max() < 0.3
