"""Calibration boards as a pinhole camera sees them, for the calibration tests: board poses and
supersampled chessboard images rendered through a board-to-image homography."""

import numpy as np

from conftest import render_plane, rotation  # noqa: F401  (rotation: the scenes' poses)


def board_to_image(K, R, T):
    """The homography from board-plane metres (z = 0) to pixels."""
    return K @ np.column_stack([R[:, 0], R[:, 1], T])


def chessboard_shade(cols, rows, spacing, origin_mark=False, light=210.0, dark=40.0):
    """The grey of a chessboard with cols x rows inner corners at (c, r) * spacing, a light margin
    of one square and a mid-grey background; with origin_mark, a light disc half a square across
    in the dark square between corners (0, 0) and (1, 1)."""
    def shade(x, y):
        u, v = x / spacing, y / spacing
        board = (u >= -2) & (u < cols + 1) & (v >= -2) & (v < rows + 1)
        margin = (u < -1) | (u >= cols) | (v < -1) | (v >= rows)
        white = margin | ((np.floor(u) + np.floor(v)) % 2 == 1)
        if origin_mark:
            white |= np.hypot(u - 0.5, v - 0.5) < 0.25
        return np.where(board, np.where(white, light, dark), 120.0)
    return shade


def render_chessboard(H, cols, rows, square, noise=1.5, size=(240, 320), sub=4, seed=3, **shade):
    """The image of a chessboard (chessboard_shade's keywords) through H, supersampled sub x sub,
    with Gaussian noise."""
    return render_plane(H, chessboard_shade(cols, rows, square, **shade), noise, size, sub, seed)


def corners(H, cols, rows, square):
    """The inner corners' pixels, row by row."""
    c, r = np.meshgrid(np.arange(cols), np.arange(rows))
    p = H @ np.stack([c.ravel() * square, r.ravel() * square, np.ones(c.size)])
    return (p[:2] / p[2]).T
