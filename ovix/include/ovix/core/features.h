#pragma once
// Gradient point features: the model points of shape matching, also stored in label documents.

#include <utility>
#include <vector>

#include "meridex/geometry/point.h"
#include "ovix/core/types.h"

namespace ovix {

// One gradient point feature.
struct PointFeat {
  meridex::geometry::Point2f pt;
  double angle = 0.0;
  double magnitude = -1.0;
  double weight = 1.0;
  double score = 1.0;
  bool is_mod_180 = false;
  Size2d size;
  int pyr_level = 0;
};

// The features of a shape as chains, one inner vector per chain, with one entry of
// chains_info per chain.  A move leaves the source with no chains; moving an object onto itself
// keeps it.
struct PointFeatArraySet {
  struct ChainInfo {
    bool is_closed = false;
  };

  PointFeatArraySet() = default;
  PointFeatArraySet(const PointFeatArraySet&) = default;
  PointFeatArraySet(PointFeatArraySet&&) = default;
  PointFeatArraySet& operator=(const PointFeatArraySet&) = default;
  PointFeatArraySet& operator=(PointFeatArraySet&& other) noexcept {
    if (this != &other) {
      point_features = std::move(other.point_features);
      chains_info = std::move(other.chains_info);
    }
    return *this;
  }
  ~PointFeatArraySet() = default;

  std::vector<std::vector<PointFeat>> point_features;
  std::vector<ChainInfo> chains_info;
};

}  // namespace ovix
