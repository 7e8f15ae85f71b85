/* The vision-system calibration result, and the calibration board and vision-system calibrator
 * built with their default arguments.  The result's `rgb` field comes with the scalar class; the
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

/* Built as CalibBoardModel(kOVBoardRect, kWhite, 7, 7, 0.00375, 0.5). */
class CalibBoardModel {
 public:
  CalibBoardModel();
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
