/* The gradient point feature of the matching tools.  Its `size` field comes with the size
 * classes; the models, runtimes and result sets come with the matching tools. */

#ifndef PYOVIX_MATCH_VALUES_I
#define PYOVIX_MATCH_VALUES_I

%include "frame.i"
%include "geometry/values.i"

%{
#include "ovix/match/match.h"
%}

namespace ovix {

struct PointFeat {
  meridex::geometry::Point2f pt;
  double angle;
  double magnitude;
  double weight;
  double score;
  bool is_mod_180;
  int pyr_level;
};

}  // namespace ovix

#endif
