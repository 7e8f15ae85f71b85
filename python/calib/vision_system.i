/* The vision-system rating: VisionSystemCalibResult, the figures measured on one image, and
 * VisionSystemCalib, which measures them on its board.  The result's point, angle and scalar fields
 * answer views into the result and take copies of what is assigned; execute writes into the
 * caller's result.  The board type crosses as an int (module constant VisionSystemCalib_kOV_7373K5,
 * constants.tsv).  The help texts come from calib/vision_system_help.tsv. */

#ifndef PYOVIX_CALIB_VISION_SYSTEM_I
#define PYOVIX_CALIB_VISION_SYSTEM_I

%include "frame.i"
%include "geometry/values.i"
%include "core/types.i"
%include "core/mat.i"
%include "calib/vision_system_help.i"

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
  ovix::Scalar rgb;
};

class VisionSystemCalib {
 public:
  enum CalibBoardType {};
  VisionSystemCalib(ovix::VisionSystemCalib::CalibBoardType board_type = kOV_7373K5);
  virtual ~VisionSystemCalib();
  /* Declared without const so that every function of the calibrator names its object
     'ovix::VisionSystemCalib *'. */
  bool execute(ovix::Mat const &image, ovix::VisionSystemCalibResult &result);
};

}  // namespace ovix

#endif
