// The calibration board's shared internal state.

#include "ovix/calib/calib.h"

namespace ovix {

class CalibBoardModel::Layout {
 public:
  explicit Layout(double diameter_rate) : diameter_rate(diameter_rate) {}

  double diameter_rate;  // circle diameter over the mark distance, for the circle boards
};

class CalibBoardModel::Detector {};

CalibBoardModel::CalibBoardModel(BoardType type, BoardBackGround background, int grid_width,
                                 int grid_height, double scale, double diameter_rate)
    : type(type),
      background(background),
      grid_width(grid_width),
      grid_height(grid_height),
      scale(scale),
      layout(std::make_shared<Layout>(diameter_rate)),
      detector(std::make_shared<Detector>()) {}

CalibBoardModel::~CalibBoardModel() = default;

}  // namespace ovix
