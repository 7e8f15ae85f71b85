// The pairing of a caliper's edges by the dual-edge rules.

#include "measure/detail/edge_pairs.h"

#include <algorithm>
#include <limits>

#include "measure/detail/edges.h"

namespace ovix {
namespace detail {

// Picks the best pair of edges under a width, polarity and type rule, and copies caliper sets by
// their concrete type. Pairing first ranks the edges in the search direction, then tries every
// ordered pair and keeps the one with the largest key k. The indices written to out refer to the
// edges as passed in, and out stays untouched when no pair qualifies.
bool pick_edge_pair(const std::vector<PairEdge>& edges, double start, double end, const PairRule& rule,
                    EdgePair& out) {
  const size_t n = edges.size();
  const double centre = 0.5 * (start + end);
  // Each edge's place in the find order, 0 first.
  std::vector<double> key(n), rank(n);
  for (size_t i = 0; i < n; ++i) {
    const double pos = edges[i].pos;
    switch (rule.direction) {
      case kFindDirectionRightToLeft: key[i] = -pos; break;
      case kFindDirectionCenterOutward: key[i] = std::abs(pos - centre); break;
      // Distance to the nearer end: on a profile from 0 to 100, an edge at 90 gets 10 and comes
      // before one at 30.
      case kFindDirectionOutsideIn: key[i] = std::min(pos - start, end - pos); break;
      default: key[i] = pos;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    // Counts the strictly smaller keys, so ties share a rank: keys 3, 3, 7 rank 0, 0, 2.
    rank[i] = static_cast<double>(std::count_if(key.begin(), key.end(), [&](double v) { return v < key[i]; }));
  }
  const bool reversed = rule.direction == kFindDirectionRightToLeft;
  const SingleEdgeScoreParams& single = rule.score.single_edge_score_param;
  bool found = false;
  double best_key = -std::numeric_limits<double>::infinity(), best_width = 0;
  for (size_t i = 0; i < n; ++i) {
    const PairEdge& a = edges[i];
    if (!polarity_matches(static_cast<int>(rule.polarity1), a.contrast)) continue;
    for (size_t j = 0; j < n; ++j) {
      const PairEdge& b = edges[j];
      // The second edge must lie beyond the first in the search direction; edges at equal
      // positions never pair.
      if (i == j || (reversed ? b.pos >= a.pos : b.pos <= a.pos)) continue;
      if (!polarity_matches(static_cast<int>(rule.polarity2), b.contrast)) continue;
      const double w = std::abs(b.pos - a.pos);
      if (!(w >= rule.min_width && w <= rule.max_width)) continue;
      const double lo = std::min(a.pos, b.pos), hi = std::max(a.pos, b.pos);
      // Larger is better for every type, so quantities to be minimised are negated.
      double k = 0;
      switch (rule.type) {
        case kDualEdgeOuter: k = w; break;
        case kDualEdgeInner: k = -w; break;
        // The room left outside the pair: from 0 to 100, edges at 10 and 85 give -25.
        case kDualEdgeOuterDiameter: k = -((lo - start) + (end - hi)); break;
        case kDualEdgeInnerDiameter:
          // The pair must straddle the centre; this continue leaves the switch and moves on to the
          // next j.
          if (!(lo <= centre && hi >= centre)) continue;
          k = -((centre - lo) + (hi - centre));
          break;
        default: {
          ScoreProduct score;
          // Only the first edge's rank counts: rank 1 of 4 edges scores 0.75.
          if (single.first_edge_enabled) score.add(1 - rank[i] / static_cast<double>(n));
          if (single.strongest_edge_enabled) score.add(std::min(a.sensitivity, b.sensitivity));
          if (rule.score.pair_size_enabled) {
            const double size = rule.score.pair_size;
            score.add(std::max(0.0, 1 - std::abs(w - size) / size));
          }
          k = score.value();
          // The threshold is in percent: a score of 0.62 fails against 65.
          if (100 * k < single.score_threshold || k <= 0) continue;
        }
      }
      // Equal keys go to the narrower pair, and equal widths to the pair met first.
      if (!found || k > best_key || (k == best_key && w < best_width)) {
        found = true;
        best_key = k;
        best_width = w;
        out = EdgePair{i, j, w};
      }
    }
  }
  return found;
}

std::shared_ptr<ProfileCaliperSet> copy_profile_set(const ProfileCaliperSet& set) {
  // Tests the concrete type so that the whole derived object is copied; a set of neither type
  // yields null.
  if (auto line = dynamic_cast<const LineProfileCaliperSet*>(&set)) return std::make_shared<LineProfileCaliperSet>(*line);
  if (auto arc = dynamic_cast<const CircleProfileCaliperSet*>(&set)) return std::make_shared<CircleProfileCaliperSet>(*arc);
  return nullptr;
}

bool copy_profile_set_into(const ProfileCaliperSet& own, ProfileCaliperSet& out) {
  if (&own == &out) return true;
  if (auto line = dynamic_cast<LineProfileCaliperSet*>(&out)) {
    auto from = dynamic_cast<const LineProfileCaliperSet*>(&own);
    // Both sets must be of the same kind; on a mismatch out is left unchanged.
    if (!from) return false;
    *line = *from;
    return true;
  }
  if (auto arc = dynamic_cast<CircleProfileCaliperSet*>(&out)) {
    auto from = dynamic_cast<const CircleProfileCaliperSet*>(&own);
    if (!from) return false;
    *arc = *from;
    return true;
  }
  return false;
}

}  // namespace detail
}  // namespace ovix
