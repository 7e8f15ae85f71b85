#pragma once
// Board feature detection behind CalibBoardModel::detect and the vision-system board.

#include <utility>
#include <vector>

#include "calib/detail/camera_geometry.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace calib {
namespace detail {

// One channel of 32-bit floats, the mean of img's channels (8-bit, 16-bit or float, one to four
// of them); empty for other images.
Mat grey_float(const Mat& img);

// The width x height inner corners of a chessboard in img (one to four channels of 8-bit, 16-bit
// or float pixels), row by row with board x to the right in the image and an unmirrored board
// frame; false when no board of that size is seen whole.  Each corner is refined within a window
// of window_share times the distance of the closest two corners.
bool detect_chessboard(const Mat& img, int width, int height, std::vector<Vec2>& corners, double window_share = 0.4);

// What the detector saw of one round mark: its pixel count, and whether its centre has the
// board's colour (a ring).
struct CircleMark {
  double area = 0.0;
  bool hollow = false;
};

// The centres of a width x height grid of round marks (dark on a light board, or light on a dark
// one), in the same order.  With marks, rings count as marks too and marks receives what was
// seen of each centre's mark.
bool detect_circle_grid(const Mat& img, int width, int height, bool dark_marks, std::vector<Vec2>& centres,
                        std::vector<CircleMark>* marks = nullptr);

// Renumbers the lattice points pts (row by row, width x height, unmirrored frame) by the quarter
// turn of the lattice that carries the lattice positions `marked` onto `origin_marks`; false
// unless exactly one turn does.
bool renumber_from_marks(int width, int height, const std::vector<std::pair<int, int>>& marked,
                         const std::vector<std::pair<int, int>>& origin_marks, std::vector<Vec2>& pts);

// A circle grid whose marks at board positions (0, 0), (1, 0) and (0, 1) are rings (hollow_marks)
// or discs of 1.5 times the diameter: numbered from those marks whatever the board's turn in the
// image.  Boards of at least 3 x 3 marks.
bool detect_marked_circle_grid(const Mat& img, int width, int height, bool dark_marks, bool hollow_marks,
                               std::vector<Vec2>& centres);

// A chessboard with a disc of the other colour, half a square across, in the middle of the square
// between inner corners (0, 0) and (1, 1): numbered from that square whatever the board's turn.
// Boards of at least 3 x 3 inner corners.
bool detect_chessboard_with_origin(const Mat& img, int width, int height, std::vector<Vec2>& corners);

}  // namespace detail
}  // namespace calib
}  // namespace ovix
