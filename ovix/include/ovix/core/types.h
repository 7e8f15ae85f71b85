#pragma once
// Small value types of the core: termination criteria and the random generator.

namespace ovix {

class TermCriteria {
 public:
  enum Type {
    kCount = 1,
    kMaxIter = 1,
    kEps = 2,
  };
};

class RNG {
 public:
  enum {
    kUniform = 0,
    kNormal = 1,
  };
};

}  // namespace ovix
