#pragma once
// Template matching and region search.

namespace ovix {

class TemplateMatchRuntime {
 public:
  enum SearchMode {
    kQuick = 0,
    kFine = 1,
    kRobustFine = 2,
  };
};

class RegionSearch {
 public:
  enum Accuracy {
    AccuracyVeryFine = 1,
    AccuracyFine = 2,
    AccuracyCoarse = 4,
  };

  enum Algorithm {
    AlgorithmLinearSearch = 1,
    AlgorithmLinearCNLPAS = 2,
  };
};

}  // namespace ovix
