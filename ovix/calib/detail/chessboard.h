#pragma once
// Chessboard corner detection behind CalibBoardModel::detect.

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

}  // namespace detail
}  // namespace calib
}  // namespace ovix
