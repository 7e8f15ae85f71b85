#pragma once
// Small value types of the core: points, sizes, rectangles, scalars, index ranges, termination
// criteria, rotated rectangles and the random generator.
//
// Range, TermCriteria, RotatedRect and RNG have a virtual destructor and nothing else virtual;
// they own nothing, so copies are plain field copies.  Nothing here checks its arguments: a Range
// may run backwards and a TermCriteria may be invalid (ask is_valid()).

#include <cstdint>

#include "ovix/core/matx.h"

namespace ovix {

class Mat;

template <typename T>
class Point_ {
 public:
  Point_() : x(0), y(0) {}
  Point_(T x_, T y_) : x(x_), y(y_) {}
  T x;
  T y;
};

template <typename T>
class Size_ {
 public:
  Size_() : width(0), height(0) {}
  Size_(T width_, T height_) : width(width_), height(height_) {}
  T width;
  T height;
};

template <typename T>
class Rect_ {
 public:
  Rect_() : x(0), y(0), width(0), height(0) {}
  Rect_(T x_, T y_, T width_, T height_) : x(x_), y(y_), width(width_), height(height_) {}
  T x;
  T y;
  T width;
  T height;
};

// A four-element vector that adds nothing to it, so a Scalar is used in place as its Vec.
template <typename T>
class Scalar_ : public Vec<T, 4> {
 public:
  Scalar_() = default;
  Scalar_(T v0, T v1, T v2 = 0, T v3 = 0) : Vec<T, 4>(v0, v1, v2, v3) {}
};

typedef Point_<int> Point;
typedef Point_<float> Point2f;
typedef Size_<int> Size;
typedef Size_<float> Size2f;
typedef Rect_<int> Rect;
typedef Scalar_<double> Scalar;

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
  enum Type {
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
  void fill(Mat& mat, int dist_type, const Mat& a, const Mat& b, bool saturate_range = false);

  uint64_t state;
};

}  // namespace ovix

// ---- 3-D points and the size of doubles, as the tool values hold them ----

namespace ovix {

template <typename T>
struct Point3_ {
  Point3_() : x(0), y(0), z(0) {}
  Point3_(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  T x;
  T y;
  T z;
};
typedef Point3_<int> Point3i;
typedef Point3_<float> Point3f;
typedef Point3_<double> Point3d;

typedef Size_<double> Size2d;

}  // namespace ovix
