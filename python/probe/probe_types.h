#pragma once
// Purpose-made types of the test-only module _frame_probe: each member exercises one convention of
// the module frame on a shape that the wrapped libraries will also have.

#include <boost/numeric/conversion/converter_policies.hpp>

#include <cstdint>
#include <list>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "meridex/geometry/exception.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"

namespace probe {

// Counts live objects so that tests can see what a release or a delete really freed.
inline int& inner_count() {
  static int count = 0;
  return count;
}
inline int live_inners() { return inner_count(); }

struct Inner {
  Inner() { ++inner_count(); }
  Inner(const Inner& other) : v(other.v) { ++inner_count(); }
  Inner& operator=(const Inner&) = default;
  ~Inner() {
    v = -1;
    --inner_count();
  }
  int v = 7;
};

struct Outer {
  Inner inner;
  std::string name;
  int count = 0;

  Outer& operator+=(const Outer& o) {
    count += o.count;
    return *this;
  }
  Outer operator+(const Outer& o) const {
    Outer r(*this);
    r.count += o.count;
    return r;
  }
  // A library failure inside an operator must be raised, not answered with NotImplemented.
  Outer operator*(int k) const {
    if (k < 0) throw std::invalid_argument("negative factor");
    Outer r(*this);
    r.count *= k;
    return r;
  }
  Outer operator-(float f) const {
    Outer r(*this);
    r.count -= static_cast<int>(f);
    return r;
  }
  Inner& inner_ref() { return inner; }
  int get_count() const { return count; }
};

inline Inner& global_inner() {
  static Inner g;
  return g;
}

// Throws one kind of exception per code, as the libraries may.
inline int throw_kind(int kind) {
  switch (kind) {
    case 0:
      throw meridex::geometry::Exception(-20000, "geometry failed", "probe::throw_kind", "probe.h", 1);
    case 1:
      throw meridex::geometry::WktReadError("bad text", "probe::throw_kind", "probe.h", 2);
    case 2:
      throw boost::numeric::positive_overflow();
    case 3:
      throw boost::numeric::negative_overflow();
    case 4:
      throw std::overflow_error("integer division overflow");
    case 5:
      throw std::domain_error("integer division by zero");
    case 6:
      throw std::out_of_range("index 9 out of range");
    case 7:
      throw std::invalid_argument("bad argument");
    case 8:
      throw std::bad_alloc();
    case 9:
      throw "semi-axes must be positive";
    case 10:
      throw ovix::exceptions::MathError("math failed", "probe::throw_kind", "probe.h", 10);
    case 11:
      throw std::runtime_error("runtime trouble");
    case 12:
      throw 42;
    default:
      return kind;
  }
}

// Plain values through the number, bool and string conversions.
inline int echo_int(int v) { return v; }
inline float echo_float(float v) { return v; }
inline bool echo_bool(bool v) { return v; }
inline std::string not_utf8() { return std::string("\xff" "A"); }

inline int sum_ints(const std::vector<int>& values) {
  int s = 0;
  for (int v : values) s += v;
  return s;
}
inline double sum_doubles(const std::vector<double>& values) {
  double s = 0;
  for (double v : values) s += v;
  return s;
}
inline size_t count_inners(const std::list<Inner>& values) { return values.size(); }

// What the numpy conversion put into a matrix.
inline int mat_rows(const ovix::Mat& m) { return m.rows; }
inline int mat_cols(const ovix::Mat& m) { return m.cols; }
inline int mat_type(const ovix::Mat& m) { return m.type(); }
inline uint64_t mat_data_address(const ovix::Mat& m) { return reinterpret_cast<uint64_t>(m.data); }
inline std::string mat_bytes(const ovix::Mat& m) {
  return std::string(reinterpret_cast<const char*>(m.data), m.data_byte_size());
}

}  // namespace probe
