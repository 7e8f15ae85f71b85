// Value model of the measurement tools.  The implementation objects hold no state yet: the tools'
// settings and their execution come with the tools themselves.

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

std::vector<meridex::geometry::RotateRect2f> LineProfileCaliperSet::get_caliper_rects() {
  detail::throw_unimplemented("ovix::LineProfileCaliperSet::get_caliper_rects", "measure/measure.cpp", __LINE__);
}

std::vector<meridex::geometry::RotateRect2f> CircleProfileCaliperSet::get_caliper_rects() {
  detail::throw_unimplemented("ovix::CircleProfileCaliperSet::get_caliper_rects", "measure/measure.cpp", __LINE__);
}

class CaliperMeasurePairs::Impl {};
CaliperMeasurePairs::CaliperMeasurePairs() : impl(std::make_shared<Impl>()) {}
CaliperMeasurePairs::~CaliperMeasurePairs() = default;

class FindEllipse::Impl {};
FindEllipse::FindEllipse() : impl(std::make_shared<Impl>()) {}
FindEllipse::~FindEllipse() = default;

class TipPosition::Impl {};
TipPosition::TipPosition() : impl(std::make_shared<Impl>()) {}
TipPosition::TipPosition(const TipPosition& other) = default;
TipPosition::~TipPosition() = default;

class EdgeWidthMeasure::Impl {};
EdgeWidthMeasure::EdgeWidthMeasure() : impl(std::make_shared<Impl>()) {}

class FindEdgePair::Impl {};
FindEdgePair::FindEdgePair() : impl(std::make_shared<Impl>()) {}

class CaliperSingleEdge::Impl {};
CaliperSingleEdge::CaliperSingleEdge() : impl(std::make_shared<Impl>()) {}
CaliperSingleEdge::~CaliperSingleEdge() = default;

class CaliperDualEdge::Impl {};
CaliperDualEdge::CaliperDualEdge() : impl(std::make_shared<Impl>()) {}
CaliperDualEdge::~CaliperDualEdge() = default;

class FindCircle::Impl {};
FindCircle::FindCircle() : impl(std::make_shared<Impl>()) {}
FindCircle::~FindCircle() = default;

class FindLine::Impl {};
FindLine::FindLine() : impl(std::make_shared<Impl>()) {}
FindLine::~FindLine() = default;

class WarpCirclePolar::Tables {};
WarpCirclePolar::WarpCirclePolar() : tables_(std::make_shared<const Tables>()) {}
WarpCirclePolar::WarpCirclePolar(const WarpCirclePolar& other) = default;
WarpCirclePolar& WarpCirclePolar::operator=(const WarpCirclePolar& other) = default;
WarpCirclePolar::~WarpCirclePolar() = default;

AnnularCaliper::AnnularCaliper() = default;
AnnularCaliper::~AnnularCaliper() = default;

AnnularEdgeWidthMeasure::AnnularEdgeWidthMeasure() = default;
AnnularEdgeWidthMeasure::~AnnularEdgeWidthMeasure() = default;

class SingleEdgeInspect::Impl {};
SingleEdgeInspect::SingleEdgeInspect() : impl(std::make_shared<Impl>()) {}
SingleEdgeInspect::~SingleEdgeInspect() = default;

class DualEdgeInspect::Impl {};
DualEdgeInspect::DualEdgeInspect() : impl(std::make_shared<Impl>()) {}
DualEdgeInspect::~DualEdgeInspect() = default;

}  // namespace ovix
