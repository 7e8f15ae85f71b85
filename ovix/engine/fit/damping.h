#pragma once

// The damping of the library's Levenberg-Marquardt iterations.

#include <algorithm>

namespace ovix::fit::detail {

// The factor of the normal matrix's diagonal: loosened after a step that lowered the cost,
// tightened after one that did not; past its ceiling no step lowers the cost, and the iteration
// stands at a minimum.
struct Damping {
  double lambda = 1e-3;
  void accepted() { lambda = std::max(lambda * 0.2, 1e-9); }
  // True once the iteration stands at a minimum.
  bool refused() {
    lambda *= 8;
    return lambda > 1e8;
  }
};

}  // namespace ovix::fit::detail
