/* The vision-system calibration result, the calibration board's description and the
 * vision-system calibrator built with its default arguments.  The result's `rgb` field comes with the scalar class; the
 * calibrators' other members come with the calibration tools. */

#ifndef PYOVIX_CALIB_VALUES_I
#define PYOVIX_CALIB_VALUES_I

%include "frame.i"
%include "geometry/values.i"

%{
#include "ovix/calib/calib.h"
%}

namespace ovix {

struct VisionSystemCalibResult {
  double verticality_x;
  double verticality_y;
  meridex::geometry::Point2f board_pos;
  meridex::geometry::Radian board_angle;
  double pixel_equivalent;
  double mtf;
};

/* The board kinds and backgrounds cross as ints (module constants, constants.tsv). */
class CalibBoardModel {
 public:
  enum BoardType {};
  enum BoardBackGround {};
  CalibBoardModel(ovix::CalibBoardModel::BoardType type = kOVBoardRect,
                  ovix::CalibBoardModel::BoardBackGround background = kWhite, int grid_width = 7,
                  int grid_height = 7, double scale = 0.00375, double diameter_rate = 0.5);
  virtual ~CalibBoardModel();
};

/* Built for the board kOV_7373K5. */
class VisionSystemCalib {
 public:
  VisionSystemCalib();
  virtual ~VisionSystemCalib();
};

}  // namespace ovix

#endif
