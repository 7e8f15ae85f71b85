#pragma once
// The pairing of one caliper's edges into the pair a dual-edge rule picks, shared by the
// edge-width measures and the edge-pair finder, and the profile caliper set such a tool keeps.

#include <cmath>
#include <memory>
#include <vector>

#include "meridex/geometry/point.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace detail {

// An edge of a profile, in order along it.
struct PairEdge {
  double pos;          // along the search direction
  double contrast;     // signed, positive from dark to light
  double sensitivity;  // |contrast| over the profile's largest
  meridex::geometry::Point2f point;
};

// Which pair to take.  Edge 1 has the first polarity, edge 2 the second and lies after edge 1 in
// the find direction (against the search direction for right to left), the width |pos2 - pos1|
// within [min_width, max_width].  Among those the type picks: the best score (the geometric mean
// of the enabled scores: edge 1's place in the find order, 1 - rank / edges, where the
// centre-outward and outside-in kinds rank by the distance from the profile's centre and from
// its nearer end; the weaker edge's sensitivity; the pair size 1 - |w - size| / size; kept when
// 100 * score reaches the score threshold), the widest pair (outer), the narrowest (inner), the
// pair nearest the profile's two ends (outer diameter) or the pair around its centre nearest to
// it (inner diameter).  Among equals the narrowest pair wins.
struct PairRule {
  DualEdgeType type = kDualEdgeMaxScore;
  FindDirectionType direction = kFindDirectionLeftToRight;
  EdgePolarityType polarity1 = EdgePolarityType::kDarkToLight;
  EdgePolarityType polarity2 = EdgePolarityType::kLightToDark;
  DualEdgeScoreParams score;
  double min_width = 0.0;
  double max_width = HUGE_VAL;
};

struct EdgePair {
  size_t first = 0, second = 0;  // indices of edge 1 and edge 2
  double width = 0.0;
};

// The pair the rule picks among the edges of a profile that spans [start, end]; false when none
// qualifies.
bool pick_edge_pair(const std::vector<PairEdge>& edges, double start, double end, const PairRule& rule,
                    EdgePair& out);

// A copy of a line or arc set (null for any other kind).
std::shared_ptr<ProfileCaliperSet> copy_profile_set(const ProfileCaliperSet& set);
// Copies `own` into `out` when both are of one kind; false otherwise, out unchanged.
bool copy_profile_set_into(const ProfileCaliperSet& own, ProfileCaliperSet& out);

}  // namespace detail
}  // namespace ovix
