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

// ---- Plain point, size and scalar values ----
// Only the members the tool values hold; their arithmetic comes with the point and size classes.

namespace ovix {

template <typename T>
struct Point3_ {
  Point3_() : x(0), y(0), z(0) {}
  Point3_(T x, T y, T z) : x(x), y(y), z(z) {}

  T x;
  T y;
  T z;
};
using Point3i = Point3_<int>;
using Point3f = Point3_<float>;
using Point3d = Point3_<double>;

template <typename T>
struct Size_ {
  Size_() : width(0), height(0) {}
  Size_(T width, T height) : width(width), height(height) {}

  T width;
  T height;
};
using Size2i = Size_<int>;
using Size2f = Size_<float>;
using Size2d = Size_<double>;
using Size = Size2i;

template <typename T>
struct Scalar_ {
  Scalar_() : val{0, 0, 0, 0} {}
  Scalar_(T v0, T v1 = 0, T v2 = 0, T v3 = 0) : val{v0, v1, v2, v3} {}

  T val[4];
};
using Scalar = Scalar_<double>;

}  // namespace ovix
