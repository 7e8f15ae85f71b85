#pragma once
// Template matching and region search, and the gradient point features they work on.
//
// Models, runtimes, results and result sets are handles: copies share one implementation object
// (a copied result set reads the same matches), and the last copy destroys it.  Point features
// and their sets are plain values.

#include <memory>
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

#define OVIX_MATCH_HANDLE_MEMBERS(Class) \
 public:                                 \
  Class();                               \
  Class(const Class&) = default;         \
  Class& operator=(const Class&) = default;

class TemplateMatchDof {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchDof)
  virtual ~TemplateMatchDof();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class TemplateMatchModel {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchModel)
  virtual ~TemplateMatchModel();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class TemplateMatchRuntime {
 public:
  enum SearchMode : int {
    kQuick = 0,
    kFine = 1,
    kRobustFine = 2,
  };

  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchRuntime)
  virtual ~TemplateMatchRuntime();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class TemplateMatchResultSet {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchResultSet)
  virtual ~TemplateMatchResultSet();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class TemplateMatchResult {
  OVIX_MATCH_HANDLE_MEMBERS(TemplateMatchResult)

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class RegionSearch {
 public:
  enum Accuracy : int {
    AccuracyVeryFine = 1,
    AccuracyFine = 2,
    AccuracyCoarse = 4,
  };

  enum Algorithm : int {
    AlgorithmLinearSearch = 1,
    AlgorithmLinearCNLPAS = 2,
  };

  OVIX_MATCH_HANDLE_MEMBERS(RegionSearch)

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class RegionSearchResult {
  OVIX_MATCH_HANDLE_MEMBERS(RegionSearchResult)

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

class RegionSearchResultSet {
  OVIX_MATCH_HANDLE_MEMBERS(RegionSearchResultSet)

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

#undef OVIX_MATCH_HANDLE_MEMBERS

}  // namespace ovix
