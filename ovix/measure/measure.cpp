// Edge sets and the value model of the measurement tools not measured here yet: their
// implementation objects hold no state.  The calipers, profile caliper sets, finders, width
// tools and edge inspection have sources of their own.

#include "ovix/measure/measure.h"

#include "ovix/core/exceptions.h"

namespace ovix {

void CaliperEdgeSet::clear() {
  caplier_results.clear();
  estimate_pts.clear();
  fit_pts.clear();
}

void CaliperDualEdgeSet::clear() {
  caliper_edges.clear();
  estimate_pts.clear();
  fit_pts_edge1.clear();
  fit_pts_edge2.clear();
}


}  // namespace ovix
