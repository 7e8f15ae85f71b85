#pragma once
// Points, vectors, sizes and the angle type: the smallest value types of the library.
//
// Integer arithmetic of the 2i types wraps around modulo 2^32 where a result does not fit
// (computed in unsigned arithmetic, never signed overflow). Integer division throws instead of
// reaching the processor with an undefined quotient:
//   - a zero divisor throws std::domain_error ("integer division by zero");
//   - -2147483648 / -1 throws std::overflow_error ("integer division overflow").
// Conversions of float values to integers that cannot be represented throw
// boost::numeric::negative_overflow / positive_overflow (NaN: boost::numeric::bad_numeric_cast,
// their common base).

#include <cstdint>
#include <limits>

#include "meridex/geometry/constants.h"
#include "meridex/geometry/geometry_base.h"

namespace meridex {
namespace geometry {

struct Point2f;
struct Point2i;
struct Vector2f;
struct Vector2i;

#ifndef SWIG  // arithmetic helpers of the inline members, not part of the scripting interface
namespace detail {

inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// A signed coordinate plus an unsigned extent, modulo 2^32.
inline int32_t wrap_add(int32_t a, uint32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + b); }
inline int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

[[noreturn]] void throw_integer_division_error(bool by_zero);

// Quotient truncated toward zero; the two undefined cases throw (see the top of this file).
inline int32_t checked_div(int32_t a, int32_t b) {
  if (b == 0) throw_integer_division_error(true);
  if (b == -1 && a == std::numeric_limits<int32_t>::min()) throw_integer_division_error(false);
  return a / b;
}

// The tolerant comparison of float pairs: both differences strictly below kEpsilon (NaN: unequal).
inline bool near_equal(float a, float b) {
  const float d = a - b;
  return d < kEpsilon && d > -kEpsilon;
}

}  // namespace detail
#endif

struct Vector2f;

// An angle in radians, measured from the positive x axis towards the positive y axis.
struct Radian : public IGeometry {
  using Elem = float;

  float radian;

  Radian(float radian = 0.0f) : radian(radian) {}

  GeometryType type() const override { return kRadian; }

  static Radian FromDegree(float degree) { return Radian(degree / 180.0f * kPi); }
  float degree() const { return radian * 180.0f / kPi; }
  Radian& from_degree(float degree) {
    radian = degree / 180.0f * kPi;
    return *this;
  }
  // The angle brought into [0, divisor) (fmodf keeps the sign of the angle, hence the lift).
  Radian norm(float divisor = kTwoPi) const;
  Vector2f unit_vector() const;

  Radian operator-() const { return Radian(-radian); }
  Radian operator+(const Radian& other) const { return Radian(radian + other.radian); }
  Radian operator-(const Radian& other) const { return Radian(radian - other.radian); }
  Radian& operator+=(const Radian& other) {
    radian += other.radian;
    return *this;
  }
  Radian& operator-=(const Radian& other) {
    radian -= other.radian;
    return *this;
  }
  // No reduction modulo 2*pi: 0 and 2*pi differ.
  bool operator==(const Radian& other) const { return detail::near_equal(radian, other.radian); }
  bool operator!=(const Radian& other) const { return !(*this == other); }
};

struct Size2i;

struct Size2f : public IGeometry {
  using Elem = float;

  Elem w;  // columns
  Elem h;  // rows

  Size2f() : w(0), h(0) {}
  Size2f(Elem w, Elem h) : w(w), h(h) {}
  explicit Size2f(const Size2i& size);

  GeometryType type() const override { return kSize2f; }

  bool operator==(const Size2f& other) const {
    return detail::near_equal(w, other.w) && detail::near_equal(h, other.h);
  }
  Size2f operator*(Elem s) const { return Size2f(w * s, h * s); }
  Size2f operator/(Elem s) const { return Size2f(w / s, h / s); }
  Size2f& operator*=(Elem s) {
    w *= s;
    h *= s;
    return *this;
  }
  Size2f& operator/=(Elem s) {
    w /= s;
    h /= s;
    return *this;
  }
  float area() const { return h * w; }
};

struct Size2i : public IGeometry {
  using Elem = unsigned int;

  Elem w;
  Elem h;

  Size2i() : w(0), h(0) {}
  Size2i(Elem w, Elem h) : w(w), h(h) {}
  // Each member rounded half away from zero and stored as the low 32 bits of the integer, so -1
  // becomes 4294967295. Values outside [-2^31, 2^32) and NaN throw the numeric overflow exceptions.
  explicit Size2i(const Size2f& size);

  GeometryType type() const override { return kSize2i; }

  bool operator==(const Size2i& other) const { return w == other.w && h == other.h; }
  Elem area() const { return h * w; }
};

struct Point2f : public IGeometry {
  using Elem = float;
  using Vector = Vector2f;

  Elem x;
  Elem y;

  Point2f() : x(0), y(0) {}
  Point2f(const Elem& x, const Elem& y) : x(x), y(y) {}
  explicit Point2f(const Point2i& p);
  explicit Point2f(const Vector& v);

  GeometryType type() const override { return kPoint2f; }

  Point2f operator*(Elem s) const { return Point2f(s * x, s * y); }
  Point2f operator/(Elem s) const { return Point2f(x / s, y / s); }
  Point2f operator+(const Vector& v) const;
  Point2f operator-(const Vector& v) const;
  // Dot product.
  Elem operator*(const Point2f& q) const { return q.y * y + q.x * x; }
  Point2f& operator*=(Elem s) {
    x *= s;
    y *= s;
    return *this;
  }
  Point2f& operator/=(Elem s) {
    x /= s;
    y /= s;
    return *this;
  }
  Point2f& operator+=(const Vector& v);
  Point2f& operator-=(const Vector& v);
  bool operator==(const Point2f& other) const {
    return detail::near_equal(x, other.x) && detail::near_equal(y, other.y);
  }
  bool operator==(const Vector& v) const;
};

struct Point2i : public IGeometry {
  using Elem = int32_t;
  using Vector = Vector2i;

  Elem x;
  Elem y;

  Point2i() : x(0), y(0) {}
  Point2i(const Elem& x, const Elem& y) : x(x), y(y) {}
  // Rounds each coordinate to the nearest integer, halves upward (kRoundToNearestInt).
  explicit Point2i(const Point2f& p);
  explicit Point2i(const Vector& v);

  GeometryType type() const override { return kPoint2i; }

  Point2i operator*(Elem s) const { return Point2i(detail::wrap_mul(s, x), detail::wrap_mul(s, y)); }
  Point2i operator/(Elem s) const { return Point2i(detail::checked_div(x, s), detail::checked_div(y, s)); }
  Point2i operator+(const Vector& v) const;
  Point2i operator-(const Vector& v) const;
  // Dot product.
  Elem operator*(const Point2i& q) const {
    return detail::wrap_add(detail::wrap_mul(q.y, y), detail::wrap_mul(q.x, x));
  }
  Point2i& operator*=(Elem s) {
    x = detail::wrap_mul(s, x);
    y = detail::wrap_mul(s, y);
    return *this;
  }
  // Both quotients are checked before either coordinate changes.
  Point2i& operator/=(Elem s) {
    const Elem qx = detail::checked_div(x, s);
    y = detail::checked_div(y, s);
    x = qx;
    return *this;
  }
  Point2i& operator+=(const Vector& v);
  Point2i& operator-=(const Vector& v);
  bool operator==(const Point2i& other) const { return x == other.x && y == other.y; }
  bool operator==(const Vector& v) const;
};

struct Vector2f : public IGeometry {
  using Elem = float;
  using Point = Point2f;

  Elem x;
  Elem y;

  Vector2f() : x(0), y(0) {}
  Vector2f(const Elem& x, const Elem& y) : x(x), y(y) {}
  explicit Vector2f(const Point& p) : x(p.x), y(p.y) {}
  explicit Vector2f(const Vector2i& v);

  GeometryType type() const override { return kVector2f; }

  Vector2f operator*(Elem s) const { return Vector2f(s * x, s * y); }
  Vector2f operator/(Elem s) const { return Vector2f(x / s, y / s); }
  Vector2f operator+(const Vector2f& v) const { return Vector2f(x + v.x, y + v.y); }
  Vector2f operator-(const Vector2f& v) const { return Vector2f(x - v.x, y - v.y); }
  Vector2f operator-() const { return Vector2f(-x, -y); }
  // Cross product: the z component of this x v (not the dot product).
  Elem operator*(const Vector2f& v) const { return x * v.y - v.x * y; }
  Vector2f& operator*=(Elem s) {
    x *= s;
    y *= s;
    return *this;
  }
  Vector2f& operator/=(Elem s) {
    x /= s;
    y /= s;
    return *this;
  }
  Vector2f& operator+=(const Vector2f& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  Vector2f& operator-=(const Vector2f& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  bool operator==(const Vector2f& v) const { return detail::near_equal(x, v.x) && detail::near_equal(y, v.y); }

  Radian azimuth() const;
  float length() const;
};

struct Vector2i : public IGeometry {
  using Elem = int32_t;
  using Point = Point2i;

  Elem x;
  Elem y;

  Vector2i() : x(0), y(0) {}
  Vector2i(const Elem& x, const Elem& y) : x(x), y(y) {}
  explicit Vector2i(const Point& p) : x(p.x), y(p.y) {}

  GeometryType type() const override { return kVector2i; }

  Vector2i operator*(Elem s) const { return Vector2i(detail::wrap_mul(s, x), detail::wrap_mul(s, y)); }
  Vector2i operator/(Elem s) const { return Vector2i(detail::checked_div(x, s), detail::checked_div(y, s)); }
  Vector2i operator+(const Vector2i& v) const { return Vector2i(detail::wrap_add(x, v.x), detail::wrap_add(y, v.y)); }
  Vector2i operator-(const Vector2i& v) const { return Vector2i(detail::wrap_sub(x, v.x), detail::wrap_sub(y, v.y)); }
  Vector2i operator-() const { return Vector2i(detail::wrap_neg(x), detail::wrap_neg(y)); }
  // Cross product: the z component of this x v (not the dot product).
  Elem operator*(const Vector2i& v) const { return detail::wrap_sub(detail::wrap_mul(x, v.y), detail::wrap_mul(v.x, y)); }
  Vector2i& operator*=(Elem s) {
    x = detail::wrap_mul(s, x);
    y = detail::wrap_mul(s, y);
    return *this;
  }
  Vector2i& operator/=(Elem s) {
    const Elem qx = detail::checked_div(x, s);
    y = detail::checked_div(y, s);
    x = qx;
    return *this;
  }
  Vector2i& operator+=(const Vector2i& v) {
    x = detail::wrap_add(x, v.x);
    y = detail::wrap_add(y, v.y);
    return *this;
  }
  Vector2i& operator-=(const Vector2i& v) {
    x = detail::wrap_sub(x, v.x);
    y = detail::wrap_sub(y, v.y);
    return *this;
  }
  bool operator==(const Vector2i& v) const { return x == v.x && y == v.y; }

  Radian azimuth() const;
  // The exact squared length is formed in 64 bits, so long vectors keep their true length.
  float length() const;
};

// ---- Members that need the later types ----

inline Point2f::Point2f(const Point2i& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
inline Point2f::Point2f(const Vector& v) : x(v.x), y(v.y) {}
inline Point2f Point2f::operator+(const Vector& v) const { return Point2f(x + v.x, y + v.y); }
inline Point2f Point2f::operator-(const Vector& v) const { return Point2f(x - v.x, y - v.y); }
inline Point2f& Point2f::operator+=(const Vector& v) {
  x += v.x;
  y += v.y;
  return *this;
}
inline Point2f& Point2f::operator-=(const Vector& v) {
  x -= v.x;
  y -= v.y;
  return *this;
}
inline bool Point2f::operator==(const Vector& v) const {
  return detail::near_equal(x, v.x) && detail::near_equal(y, v.y);
}

inline Point2i::Point2i(const Vector& v) : x(v.x), y(v.y) {}
inline Point2i Point2i::operator+(const Vector& v) const {
  return Point2i(detail::wrap_add(x, v.x), detail::wrap_add(y, v.y));
}
inline Point2i Point2i::operator-(const Vector& v) const {
  return Point2i(detail::wrap_sub(x, v.x), detail::wrap_sub(y, v.y));
}
inline Point2i& Point2i::operator+=(const Vector& v) {
  x = detail::wrap_add(x, v.x);
  y = detail::wrap_add(y, v.y);
  return *this;
}
inline Point2i& Point2i::operator-=(const Vector& v) {
  x = detail::wrap_sub(x, v.x);
  y = detail::wrap_sub(y, v.y);
  return *this;
}
inline bool Point2i::operator==(const Vector& v) const { return x == v.x && y == v.y; }

inline Vector2f::Vector2f(const Vector2i& v) : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)) {}

inline Size2f::Size2f(const Size2i& size) : w(static_cast<float>(size.w)), h(static_cast<float>(size.h)) {}

// ---- Free operators mixing the families (an integer meeting a float becomes a float) ----

inline Point2f operator*(const float& s, const Point2f& p) { return Point2f(s * p.x, s * p.y); }
inline Point2f operator*(const float& s, const Point2i& p) {
  return Point2f(s * static_cast<float>(p.x), s * static_cast<float>(p.y));
}
inline Point2f operator*(const Point2i& p, const float& s) {
  return Point2f(static_cast<float>(p.x) * s, static_cast<float>(p.y) * s);
}
inline Point2i operator*(const int& s, const Point2i& p) {
  return Point2i(detail::wrap_mul(s, p.x), detail::wrap_mul(s, p.y));
}
inline Vector2f operator*(const float& s, const Vector2f& v) { return Vector2f(s * v.x, s * v.y); }
inline Vector2f operator*(const float& s, const Vector2i& v) {
  return Vector2f(s * static_cast<float>(v.x), s * static_cast<float>(v.y));
}
inline Vector2f operator*(const Vector2i& v, const float& s) {
  return Vector2f(static_cast<float>(v.x) * s, static_cast<float>(v.y) * s);
}
inline Vector2i operator*(const int& s, const Vector2i& v) {
  return Vector2i(detail::wrap_mul(s, v.x), detail::wrap_mul(s, v.y));
}

inline Vector2f operator-(const Point2f& a, const Point2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator-(const Point2f& a, const Point2i& b) {
  return Vector2f(a.x - static_cast<float>(b.x), a.y - static_cast<float>(b.y));
}
inline Vector2f operator-(const Point2i& a, const Point2f& b) {
  return Vector2f(static_cast<float>(a.x) - b.x, static_cast<float>(a.y) - b.y);
}
inline Vector2i operator-(const Point2i& a, const Point2i& b) {
  return Vector2i(detail::wrap_sub(a.x, b.x), detail::wrap_sub(a.y, b.y));
}
inline Point2f operator-(const Point2i& p, const Vector2f& v) {
  return Point2f(static_cast<float>(p.x) - v.x, static_cast<float>(p.y) - v.y);
}
inline Point2f operator+(const Point2i& p, const Vector2f& v) {
  return Point2f(static_cast<float>(p.x) + v.x, static_cast<float>(p.y) + v.y);
}
inline Point2f operator+(const Vector2f& v, const Point2i& p) {
  return Point2f(v.x + static_cast<float>(p.x), v.y + static_cast<float>(p.y));
}
inline Point2f operator+(const Vector2f& v, const Point2f& p) { return Point2f(v.x + p.x, v.y + p.y); }
inline Point2i operator+(const Vector2i& v, const Point2i& p) {
  return Point2i(detail::wrap_add(v.x, p.x), detail::wrap_add(v.y, p.y));
}

inline bool operator==(const Vector2f& v, const Point2f& p) {
  return detail::near_equal(v.x, p.x) && detail::near_equal(v.y, p.y);
}
inline bool operator==(const Vector2i& v, const Point2i& p) { return v.x == p.x && v.y == p.y; }

// ---- In-place point arithmetic (the first point changes) ----

void add_point(Point2f& p, const Point2f& q);
void subtract_point(Point2f& p, const Point2f& q);
void multiply_point(Point2f& p, const Point2f& q);
void divide_point(Point2f& p, const Point2f& q);
void add_point(Point2i& p, const Point2i& q);
void subtract_point(Point2i& p, const Point2i& q);
void multiply_point(Point2i& p, const Point2i& q);
// Throws (point unchanged) for a zero component of q or -2^31 / -1.
void divide_point(Point2i& p, const Point2i& q);

void add_value(Point2f& p, const float& v);
void subtract_value(Point2f& p, const float& v);
void multiply_value(Point2f& p, const float& v);
void divide_value(Point2f& p, const float& v);
void add_value(Point2i& p, const int& v);
void subtract_value(Point2i& p, const int& v);
void multiply_value(Point2i& p, const int& v);
// Throws (point unchanged) for v == 0 or -2^31 / -1.
void divide_value(Point2i& p, const int& v);

// ---- Products, azimuths, lengths ----

int cross_product(const Point2i& a, const Point2i& b);
float cross_product(const Point2f& a, const Point2f& b);
int dot_product(const Vector2i& a, const Vector2i& b);
int dot_product(const Point2i& a, const Point2i& b);
float dot_product(const Vector2f& a, const Vector2f& b);
float dot_product(const Point2f& a, const Point2f& b);

// Direction from `from` to `to`, from the positive x axis towards the positive y axis.
Radian azimuth(const Point2f& from, const Point2f& to);
Radian azimuth(const Point2i& from, const Point2i& to);
// Direction of b - a.
Radian azimuth(const Vector2f& a, const Vector2f& b);
Radian azimuth(const Vector2i& a, const Vector2i& b);
Radian azimuth(const Vector2f& v);
Radian azimuth(const Vector2i& v);

float length(const Vector2f& v);
float length(const Vector2i& v);

}  // namespace geometry
}  // namespace meridex
