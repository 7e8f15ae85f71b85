#pragma once
// Matrix decompositions: principal component analysis and singular value decomposition.

namespace ovix {

class PCA {
 public:
  enum Flags {
    kDataAsRow = 0,
    kDataAsCol = 1,
    kUseAge = 2,
  };
};

class SVD {
 public:
  enum Flags {
    kDefault = 0,
    kModifyA = 1,
    kNoUV = 2,
    kFullUV = 4,
  };
};

}  // namespace ovix
