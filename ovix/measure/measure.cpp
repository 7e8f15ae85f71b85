// Value model of the measurement tools not measured here yet: their implementation objects hold
// no state.  The calipers, profile caliper sets, finders and width tools have sources of their own.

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

class SingleEdgeInspect::Impl {};
SingleEdgeInspect::SingleEdgeInspect() : impl(std::make_shared<Impl>()) {}
SingleEdgeInspect::~SingleEdgeInspect() = default;

class DualEdgeInspect::Impl {};
DualEdgeInspect::DualEdgeInspect() : impl(std::make_shared<Impl>()) {}
DualEdgeInspect::~DualEdgeInspect() = default;

}  // namespace ovix
