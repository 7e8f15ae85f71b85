#pragma once
// Board feature detection behind CalibBoardModel::detect.

#include <vector>

#include "calib/detail/camera_geometry.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace calib {
namespace detail {

// The width x height inner corners of a chessboard in img (one to four channels of 8-bit, 16-bit
// or float pixels), row by row with board x to the right in the image and an unmirrored board
// frame; false when no board of that size is seen whole.
bool detect_chessboard(const Mat& img, int width, int height, std::vector<Vec2>& corners);

// The centres of a width x height grid of round marks (dark on a light board, or light on a dark
// one), in the same order.
bool detect_circle_grid(const Mat& img, int width, int height, bool dark_marks, std::vector<Vec2>& centres);

}  // namespace detail
}  // namespace calib
}  // namespace ovix
