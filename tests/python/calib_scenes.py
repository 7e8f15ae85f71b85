"""Calibration boards as a pinhole camera sees them, for the calibration tests: board poses and
supersampled chessboard images rendered through a board-to-image homography."""

import numpy as np

from conftest import mat_from


def rotation(w):
    """The rotation matrix of the rotation vector w."""
    w = np.asarray(w, float)
    a = np.linalg.norm(w)
    if a == 0:
        return np.eye(3)
    k = np.array([[0, -w[2], w[1]], [w[2], 0, -w[0]], [-w[1], w[0], 0]]) / a
    return np.eye(3) + np.sin(a) * k + (1 - np.cos(a)) * k @ k


def board_to_image(K, R, T):
    """The homography from board-plane metres (z = 0) to pixels."""
    return K @ np.column_stack([R[:, 0], R[:, 1], T])


def render_chessboard(H, cols, rows, square, noise=1.5, size=(240, 320), sub=4, seed=3):
    """The image of a chessboard with cols x rows inner corners at (c, r) * square: the mean of
    sub x sub samples per pixel mapped onto the board plane, a white margin of one square, a
    mid-grey background, Gaussian noise."""
    offs = (np.arange(sub) + 0.5) / sub - 0.5
    y, x = np.mgrid[0:size[0], 0:size[1]].astype(float)
    acc = np.zeros(size)
    inv = np.linalg.inv(H)
    for dy in offs:
        for dx in offs:
            p = inv @ np.stack([(x + dx).ravel(), (y + dy).ravel(), np.ones(x.size)])
            u, v = (p[0] / p[2] / square).reshape(size), (p[1] / p[2] / square).reshape(size)
            board = (u >= -2) & (u < cols + 1) & (v >= -2) & (v < rows + 1)
            margin = (u < -1) | (u >= cols) | (v < -1) | (v >= rows)
            white = margin | ((np.floor(u) + np.floor(v)) % 2 == 1)
            acc += np.where(board, np.where(white, 210.0, 40.0), 120.0)
    img = acc / sub ** 2 + np.random.default_rng(seed).normal(0, noise, size)
    return mat_from(np.clip(np.rint(img), 0, 255).astype(np.uint8))


def corners(H, cols, rows, square):
    """The inner corners' pixels, row by row."""
    c, r = np.meshgrid(np.arange(cols), np.arange(rows))
    p = H @ np.stack([c.ravel() * square, r.ravel() * square, np.ones(c.size)])
    return (p[:2] / p[2]).T
