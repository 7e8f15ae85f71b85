/* The calibration board's description; its detector comes with the camera models (calib/camera.i)
 * and the vision-system rating has its own area (calib/vision_system.i). */

#ifndef PYOVIX_CALIB_VALUES_I
#define PYOVIX_CALIB_VALUES_I

%include "frame.i"
%include "geometry/values.i"

%{
#include "ovix/calib/calib.h"
%}

namespace ovix {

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

}  // namespace ovix

#endif
