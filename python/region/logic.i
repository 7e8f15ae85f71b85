/* The region logic operation: two multi-polygon regions combined by a set operation, with the
 * crop of an image around the result.  The help texts come from region/logic_help.tsv. */

#ifndef PYOVIX_REGION_LOGIC_I
#define PYOVIX_REGION_LOGIC_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "geometry/sequences.i"
%include "region/logic_help.i"

%{
#include "ovix/region/region.h"
%}

namespace ovix {

class RegionLogicOperation {
 public:
  enum OperatorType {};

  RegionLogicOperation();
  virtual ~RegionLogicOperation();
  bool set_region1(const meridex::geometry::MultiPolygon2i &region1);
  bool set_region1(const meridex::geometry::MultiPolygon2f &region1);
  bool set_region2(const meridex::geometry::MultiPolygon2i &region2);
  bool set_region2(const meridex::geometry::MultiPolygon2f &region2);
  void set_operation(ovix::RegionLogicOperation::OperatorType op);
  void set_crop_image(bool crop = true);
  void set_keep_image_size(bool keep = true);
  void set_fill_color(const Scalar &color);
  bool execute(const Mat &src, Mat &dst, meridex::geometry::MultiPolygon2i &region, Mat &affine);
};

}  // namespace ovix

#endif
