#pragma once
// Small value types of the core: points, sizes, rectangles, scalars, index ranges, termination
// criteria, rotated rectangles, image moments and the random generator.
//
// Range, TermCriteria, RotatedRect, Moments and RNG have a virtual destructor and nothing else
// virtual; they own nothing, so copies are plain field copies.  Nothing here checks its
// arguments: a Range may run backwards, a TermCriteria may be invalid (ask is_valid()), and
// sizes and rectangles keep negative extents as given (they are then empty).
//
// Integer arithmetic of the value types wraps like 32-bit hardware (two's complement), done in
// unsigned arithmetic so that it stays defined; the one exception is Rect_<int>::area, whose
// product must fit (an always-on check).  Floating arithmetic runs in the element type, one
// rounding per operation (no fused multiply-add: the library builds with -ffp-contract=off).
// Conversions of a floating value to int that cannot represent it (NaN, beyond the 32-bit range)
// give INT_MIN, never a plain cast.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "meridex/geometry/point.h"
#include "ovix/core/matx.h"

namespace ovix {

class Mat;
class _InputArray;
class _InputOutputArray;

template <typename T>
class Point_;
template <typename T>
class Size_;
template <typename T>
class Rect_;

namespace detail {

inline int wrap_add(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int wrap_sub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int wrap_mul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// Truncation toward zero; NaN and values whose truncation leaves the 32-bit range give INT_MIN.
inline int trunc_to_int(double v) {
  const double t = std::trunc(v);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
  return static_cast<int>(t);
}
// Nearest integer, halves to the even one; NaN and values out of the 32-bit range give INT_MIN.
inline int round_to_int(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<int>(r);
}

// The element value of a number of another type: wrapping for int targets from integers,
// truncating (INT_MIN when impossible) for int targets from floating values, nearest for float.
template <typename T, typename S>
T element_from(S v) {
  if constexpr (std::is_same_v<T, int> && std::is_floating_point_v<S>) {
    return trunc_to_int(v);
  } else if constexpr (std::is_same_v<T, int>) {
    return static_cast<int>(static_cast<uint32_t>(v));
  } else {
    return static_cast<T>(v);
  }
}

template <typename T>
T elem_add(T a, T b) {
  if constexpr (std::is_same_v<T, int>) return wrap_add(a, b); else return a + b;
}
template <typename T>
T elem_sub(T a, T b) {
  if constexpr (std::is_same_v<T, int>) return wrap_sub(a, b); else return a - b;
}
template <typename T>
T elem_mul(T a, T b) {
  if constexpr (std::is_same_v<T, int>) return wrap_mul(a, b); else return a * b;
}

[[noreturn]] void rect_area_check_failed();

}  // namespace detail

template <typename T>
class Point_ {
 public:
  Point_() : x(0), y(0) {}
  Point_(T x_, T y_) : x(x_), y(y_) {}
  explicit Point_(const Size_<T>& sz);
  explicit Point_(const Vec<T, 2>& v) : x(v.val[0]), y(v.val[1]) {}
  explicit Point_(const meridex::geometry::Point2i& p)
      : x(detail::element_from<T>(p.x)), y(detail::element_from<T>(p.y)) {}
  explicit Point_(const meridex::geometry::Point2f& p)
      : x(detail::element_from<T>(p.x)), y(detail::element_from<T>(p.y)) {}

  // In T: wrapping for int, rounded once per operation for float.
  T dot(const Point_& pt) const { return detail::elem_add(detail::elem_mul(x, pt.x), detail::elem_mul(y, pt.y)); }
  double ddot(const Point_& pt) const {
    return static_cast<double>(x) * pt.x + static_cast<double>(y) * pt.y;
  }
  double cross(const Point_& pt) const {
    return static_cast<double>(x) * pt.y - static_cast<double>(y) * pt.x;
  }
  // Half-open test; a floating point is first rounded to the nearest integer (halves to even).
  bool inside(const Rect_<T>& r) const;

  T x;
  T y;
};

template <typename T>
class Point3_ {
 public:
  Point3_() : x(0), y(0), z(0) {}
  Point3_(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
  explicit Point3_(const Vec<T, 3>& v) : x(v.val[0]), y(v.val[1]), z(v.val[2]) {}

  T dot(const Point3_& pt) const {
    using namespace detail;
    return elem_add(elem_add(elem_mul(x, pt.x), elem_mul(y, pt.y)), elem_mul(z, pt.z));
  }
  double ddot(const Point3_& pt) const {
    return (static_cast<double>(x) * pt.x + static_cast<double>(y) * pt.y) + static_cast<double>(z) * pt.z;
  }
  Point3_ cross(const Point3_& pt) const {
    using namespace detail;
    return Point3_(elem_sub(elem_mul(y, pt.z), elem_mul(z, pt.y)), elem_sub(elem_mul(z, pt.x), elem_mul(x, pt.z)),
                   elem_sub(elem_mul(x, pt.y), elem_mul(y, pt.x)));
  }

  T x;
  T y;
  T z;
};

template <typename T>
class Size_ {
 public:
  Size_() : width(0), height(0) {}
  Size_(T width_, T height_) : width(width_), height(height_) {}
  explicit Size_(const meridex::geometry::Size2f& sz)
      : width(detail::element_from<T>(sz.w)), height(detail::element_from<T>(sz.h)) {}
  explicit Size_(const meridex::geometry::Size2i& sz)
      : width(detail::element_from<T>(sz.w)), height(detail::element_from<T>(sz.h)) {}
  explicit Size_(const Point_<int>& pt) : width(static_cast<T>(pt.x)), height(static_cast<T>(pt.y)) {}

  // int: wraps modulo 2^32.
  T area() const { return detail::elem_mul(width, height); }
  double aspect_ratio() const { return static_cast<double>(width) / static_cast<double>(height); }
  bool empty() const { return width <= 0 || height <= 0; }

  T width;
  T height;
};

template <typename T>
Point_<T>::Point_(const Size_<T>& sz) : x(sz.width), y(sz.height) {}

template <typename T>
class Rect_ {
 public:
  Rect_() : x(0), y(0), width(0), height(0) {}
  Rect_(T x_, T y_, T width_, T height_) : x(x_), y(y_), width(width_), height(height_) {}
  Rect_(const Point_<int>& org, const Size_<T>& sz)
      : x(static_cast<T>(org.x)), y(static_cast<T>(org.y)), width(sz.width), height(sz.height) {}
  // The rectangle the two corners span: the integer extremes first, then the difference in T.
  Rect_(const Point_<int>& pt1, const Point_<int>& pt2)
      : x(static_cast<T>(pt1.x < pt2.x ? pt1.x : pt2.x)),
        y(static_cast<T>(pt1.y < pt2.y ? pt1.y : pt2.y)),
        width(detail::elem_sub(static_cast<T>(pt1.x < pt2.x ? pt2.x : pt1.x), x)),
        height(detail::elem_sub(static_cast<T>(pt1.y < pt2.y ? pt2.y : pt1.y), y)) {}

  Point_<int> tl() const { return Point_<int>(detail::element_from<int>(x), detail::element_from<int>(y)); }
  Point_<int> br() const {
    return Point_<int>(detail::element_from<int>(detail::elem_add(x, width)),
                       detail::element_from<int>(detail::elem_add(y, height)));
  }
  Size_<T> size() const { return Size_<T>(width, height); }
  // For int the exact product must fit in 32 bits (an always-on check); negative products count.
  T area() const {
    if constexpr (std::is_same_v<T, int>) {
      const int64_t product = static_cast<int64_t>(width) * height;
      if (product < INT32_MIN || product > INT32_MAX) detail::rect_area_check_failed();
      return static_cast<int>(product);
    } else {
      return width * height;
    }
  }
  bool empty() const { return width <= 0 || height <= 0; }
  // Half-open: the left and top edges belong to the rectangle, the right and bottom ones do not.
  bool contains(const Point_<int>& pt) const {
    const T px = static_cast<T>(pt.x), py = static_cast<T>(pt.y);
    return x <= px && px < detail::elem_add(x, width) && y <= py && py < detail::elem_add(y, height);
  }

  T x;
  T y;
  T width;
  T height;
};

template <typename T>
bool Point_<T>::inside(const Rect_<T>& r) const {
  if constexpr (std::is_same_v<T, int>) {
    return r.contains(*this);
  } else {
    return r.contains(Point_<int>(detail::round_to_int(x), detail::round_to_int(y)));
  }
}

// A four-element vector that adds nothing to it, so a Scalar is used in place as its Vec.
template <typename T>
class Scalar_ : public Vec<T, 4> {
 public:
  Scalar_() = default;
  Scalar_(T v0, T v1, T v2 = 0, T v3 = 0) : Vec<T, 4>(v0, v1, v2, v3) {}
  Scalar_(T v0) : Vec<T, 4>(v0, 0, 0, 0) {}
  Scalar_(const Vec<T, 4>& v) : Vec<T, 4>(v) {}

  static Scalar_ all(T v0) { return Scalar_(v0, v0, v0, v0); }
  // (s[i] * a[i]) * scale, the product rounded before the scale.
  Scalar_ mul(const Scalar_& a, double scale = 1) const {
    Scalar_ r;
    for (int i = 0; i < 4; ++i) {
      const T product = this->val[i] * a.val[i];
      r.val[i] = static_cast<T>(product * scale);
    }
    return r;
  }
  Scalar_ conj() const { return Scalar_(this->val[0], -this->val[1], -this->val[2], -this->val[3]); }
  bool is_real() const { return this->val[1] == 0 && this->val[2] == 0 && this->val[3] == 0; }
  T get(int i) const { return this->val[checked_index(i, 2164, "get")]; }
  void set(int i, T v) { this->val[checked_index(i, 2171, "set")] = v; }

 private:
  static int checked_index(int i, int line, const char* member) {
    if (!(static_cast<unsigned>(i) < 4u)) scalar_index_check_failed(member, line);
    return i;
  }
  [[noreturn]] static void scalar_index_check_failed(const char* member, int line);
};

typedef Point_<int> Point;
typedef Point_<int> Point2i;
typedef Point_<float> Point2f;
typedef Point_<double> Point2d;
typedef Point3_<int> Point3;
typedef Point3_<int> Point3i;
typedef Point3_<float> Point3f;
typedef Point3_<double> Point3d;
typedef Size_<int> Size;
typedef Size_<int> Size2i;
typedef Size_<float> Size2f;
typedef Size_<double> Size2d;
typedef Rect_<int> Rect;
typedef Rect_<int> Rect2i;
typedef Rect_<float> Rect2f;
typedef Rect_<double> Rect2d;
typedef Scalar_<double> Scalar;

// Conversions of a double to a 32-bit integer: toward minus infinity, toward plus infinity and to
// the nearest integer (halves to the even neighbour).  A NaN argument throws std::invalid_argument
// and a result beyond the 32-bit range std::overflow_error.
int floor(double value);
int ceil(double value);
int round(double value);

// A half-open interval [start, end) of indices; all() marks a whole dimension.
class Range {
 public:
  Range() : start(0), end(0) {}
  Range(int start_, int end_) : start(start_), end(end_) {}
  Range(const Range&) = default;
  Range& operator=(const Range&) = default;
  virtual ~Range() {}
  static Range all() { return Range(-2147483647 - 1, 2147483647); }
  // Wraps like 32-bit hardware: all() has size -1.  Unsigned arithmetic keeps that defined.
  int size() const { return static_cast<int>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start)); }
  bool empty() const { return start == end; }
  bool operator==(const Range& r) const { return start == r.start && end == r.end; }
  bool operator!=(const Range& r) const { return !(*this == r); }

  int start;
  int end;
};

class TermCriteria {
 public:
  enum Type : int {
    kCount = 1,
    kMaxIter = 1,
    kEps = 2,
  };
  TermCriteria() : type(0), max_count(0), epsilon(0.0) {}
  TermCriteria(int type_, int max_count_, double epsilon_) : type(type_), max_count(max_count_), epsilon(epsilon_) {}
  TermCriteria(const TermCriteria&) = default;
  TermCriteria& operator=(const TermCriteria&) = default;
  virtual ~TermCriteria() {}
  // Any epsilon but NaN counts, zero, negative and infinite ones included.
  bool is_valid() const {
    const bool by_count = (type & kCount) != 0 && max_count > 0;
    const bool by_eps = (type & kEps) != 0 && epsilon == epsilon;
    return by_count || by_eps;
  }

  int type;
  int max_count;
  double epsilon;
};

// A rectangle turned clockwise by angle degrees about its centre.
class RotatedRect {
 public:
  RotatedRect() : center(), size(), angle(0) {}
  RotatedRect(const Point2f& center_, const Size2f& size_, float angle_) : center(center_), size(size_), angle(angle_) {}
  // From three consecutive corners, in either direction around the rectangle; the two sides
  // they span must be perpendicular (ArgumentsError otherwise).
  RotatedRect(const Point2f& point1, const Point2f& point2, const Point2f& point3);
  RotatedRect(const RotatedRect&) = default;
  RotatedRect& operator=(const RotatedRect&) = default;
  virtual ~RotatedRect() {}
  // The four corners: bottom-left, top-left, top-right, bottom-right before the rotation.
  void points(Point2f pts[]) const;
  // The smallest integer rectangle holding all four corners.
  Rect_<int> bounding_rect() const;

  Point2f center;
  Size2f size;
  float angle;
};

// The moments of a shape up to the third order: spatial (m), central (mu) and normalised central
// (nu).  The ten-value constructor takes the spatial moments and derives the others; with m00
// equal to 0 the central and normalised moments are 0.
class Moments {
 public:
  Moments();
  Moments(double m00, double m10, double m01, double m20, double m11, double m02, double m30, double m21,
          double m12, double m03);
  Moments(const Moments&) = default;
  Moments& operator=(const Moments&) = default;
  virtual ~Moments() {}

  double m00, m10, m01, m20, m11, m02, m30, m21, m12, m03;
  double mu20, mu11, mu02, mu30, mu21, mu12, mu03;
  double nu20, nu11, nu02, nu30, nu21, nu12, nu03;
};

// Multiply-with-carry generator: the low 32 bits of state are the last word drawn, the high 32
// bits the carry.  Two generators with equal states draw the same sequence.
class RNG {
 public:
  enum {
    kUniform = 0,
    kNormal = 1,
  };
  RNG() : state(0xffffffffu) {}
  RNG(uint64_t seed) : state(seed != 0 ? seed : 0xffffffffu) {}
  RNG(const RNG&) = default;
  RNG& operator=(const RNG&) = default;
  virtual ~RNG() {}
  bool operator==(const RNG& other) const { return state == other.state; }

  unsigned next() {
    state = static_cast<uint64_t>(static_cast<uint32_t>(state)) * 4164903690u + (state >> 32);
    return static_cast<unsigned>(state);
  }
  unsigned operator()() { return next(); }
  // N = 0 draws nothing and answers 0.
  unsigned operator()(unsigned n) { return n != 0 ? next() % n : 0u; }
  operator unsigned() { return next(); }
  operator int() { return static_cast<int>(next()); }
  operator uint16_t() { return static_cast<uint16_t>(next()); }
  operator int16_t() { return static_cast<int16_t>(next()); }
  operator uint8_t() { return static_cast<uint8_t>(next()); }
  operator int8_t() { return static_cast<int8_t>(next()); }
  // [0, 1]: words of 0xFFFFFF80 and more round up to exactly 1.
  operator float() { return static_cast<float>(next()) * 0x1p-32f; }
  // Two words, the first as the high half; [0, 1].
  operator double() {
    const uint64_t hi = next();
    const uint64_t w = (hi << 32) | next();
    return static_cast<double>(w) * 0x1p-64;
  }

  // a == b draws nothing; otherwise a + word mod (b - a), both wrapping in 32 bits.
  int uniform(int a, int b) {
    if (a == b) return a;
    const uint32_t divisor = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
    return static_cast<int>(static_cast<uint32_t>(a) + next() % divisor);
  }
  float uniform(float a, float b) {
    const float r = static_cast<float>(*this);
    return r * (b - a) + a;
  }
  double uniform(double a, double b) {
    const double r = static_cast<double>(*this);
    const volatile double scaled = r * (b - a);  // two roundings: no fused multiply-add
    return scaled + a;
  }
  // A normal deviate of mean 0 and the given standard deviation (polar Box-Muller, drawing
  // from the same state).
  double gaussian(double sigma);
  // Fills mat (any depth, up to 4 channels) with kUniform values in [a, b) or kNormal values of
  // mean a and standard deviation b; a and b hold one value, or one per channel.  Integer
  // depths draw integers.  With saturate_range the uniform bounds are first clamped to the
  // depth's range; otherwise the drawn values are saturated into it.
  void fill(const _InputOutputArray& mat, int dist_type, const _InputArray& a, const _InputArray& b,
            bool saturate_range = false);
  void fill(Mat& mat, int dist_type, const Mat& a, const Mat& b, bool saturate_range = false);

  uint64_t state;
};

}  // namespace ovix
