#pragma once
// Fixed-size matrices and short vectors of 1 to 4 elements.

namespace ovix {

template <typename T, int m, int n>
class Matx {
 public:
  enum {
    rows = m,
    cols = n,
    channels = rows * cols,
    shortdim = (m < n ? m : n),
  };
};

template <typename T, int cn>
class Vec : public Matx<T, cn, 1> {
 public:
  enum {
    channels = cn,
    _dummy_enum_finalizer = 0,
  };
};

}  // namespace ovix
