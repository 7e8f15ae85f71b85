#pragma once
// Fixed-size matrices Matx<T, m, n> and vectors Vec<T, n>: plain values holding exactly their
// elements, row by row (element (i, j) at val[i * n + j]), with no header, no heap and no virtual
// table, so that a Vec (and anything derived from one) can be used in place as its Matx.
//
// Arithmetic is done in T and rounded once per operation (no fused multiply-add: the library
// and its users build with -ffp-contract=off), so float results are reproducible bit for bit.
// The always-on checks report the library header's texts (expression, function, file, line):
// a value list longer than the matrix, an element index out of range and a cross product of
// vectors that do not have three elements always fail their check.
//
// inv() and solve() report a numerical failure by a zero result (and the `ok` flag of inv()),
// never by an exception or a NaN; see ovix/core/linalg.h for the methods.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "ovix/core/base.h"
#include "ovix/core/check.h"
#include "ovix/core/linalg.h"
#include "ovix/core/random.h"

namespace ovix {

// Tags choosing an operation constructor; they carry nothing.
struct Matx_AddOp {};
struct Matx_SubOp {};
struct Matx_ScaleOp {};
struct Matx_MulOp {};
struct Matx_DivOp {};
struct Matx_MatMulOp {};
struct Matx_TOp {};

template <typename T, int m, int n>
class Matx;
template <typename T, int cn>
class Vec;

namespace detail {

constexpr const char* kTypesHeader = "ovix/core/impl/types.impl";

template <typename T> constexpr const char* element_type_name();
template <> constexpr const char* element_type_name<unsigned char>() { return "unsigned char"; }
template <> constexpr const char* element_type_name<char>() { return "char"; }
template <> constexpr const char* element_type_name<signed char>() { return "char"; }
template <> constexpr const char* element_type_name<short>() { return "short"; }
template <> constexpr const char* element_type_name<unsigned short>() { return "unsigned short"; }
template <> constexpr const char* element_type_name<int>() { return "int"; }
template <> constexpr const char* element_type_name<float>() { return "float"; }
template <> constexpr const char* element_type_name<double>() { return "double"; }

// "ovix::Matx<float,2,1>::" + member: built only on a failing check.
std::string matx_member_name(const char* element, int rows, int cols, const char* member);
std::string vec_member_name(const char* element, int cn, const char* member);

// The reported line of the value-list constructor of k values.
constexpr int value_list_check_line(int k) {
  switch (k) {
    case 2: return 456;
    case 3: return 464;
    case 4: return 472;
    case 5: return 480;
    case 6: return 488;
    case 7: return 497;
    case 8: return 506;
    case 9: return 515;
    case 10: return 525;
    case 12: return 535;
    case 14: return 545;
    default: return 556;
  }
}

constexpr bool is_value_list_count(std::size_t k) { return (k >= 1 && k <= 10) || k == 12 || k == 14 || k == 16; }

[[noreturn]] void value_list_check_failed(const char* element, int rows, int cols, int count);
[[noreturn]] void matx_check_failed(const char* expr, const char* element, int rows, int cols, const char* member, int line);
[[noreturn]] void vec_check_failed(const char* expr, const char* element, int cn, const char* member, int line);

template <typename T, int m, int n>
bool invert_fixed_size(const Matx<T, m, n>& a, Matx<T, n, m>& b, int method);

}  // namespace detail

template <typename T, int m, int n>
class Matx {
  static_assert(m > 0 && n > 0, "a fixed-size matrix has at least one element");

 public:
  using value_type = T;
  enum {
    rows = m,
    cols = n,
    channels = rows * cols,
    shortdim = (m < n ? m : n),
  };
  using diag_type = Matx<T, shortdim, 1>;

  T val[m * n];

  // All elements zero.
  Matx() : val{} {}

  // k values fill elements 0 .. k-1 and zero the rest; more values than elements always fail the
  // check "channels >= k".
  explicit Matx(T v0) : val{v0} {}
  template <typename... Rest,
            typename = std::enable_if_t<detail::is_value_list_count(2 + sizeof...(Rest)) &&
                                        (std::is_convertible_v<Rest, T> && ...)>>
  Matx(T v0, T v1, Rest... rest) : val{} {
    constexpr int k = 2 + static_cast<int>(sizeof...(Rest));
    if constexpr (k > channels) {
      detail::value_list_check_failed(detail::element_type_name<T>(), m, n, k);
    } else {
      const T values[k] = {v0, v1, static_cast<T>(rest)...};
      for (int i = 0; i < k; ++i) val[i] = values[i];
    }
  }

  // Copies `channels` elements from `values`, which must address at least that many.
  explicit Matx(const T* values) {
    for (int i = 0; i < channels; ++i) val[i] = values[i];
  }

  Matx(std::initializer_list<T> list) : val{} {
    OVIX_CHECK(list.size() <= static_cast<std::size_t>(channels), "list.size() <= channels",
               "ovix::Matx::Matx", detail::kTypesHeader, 0);
    int i = 0;
    for (T v : list) val[i++] = v;
  }

  // Element-wise sum, difference, product and quotient, each rounded once in T.
  Matx(const Matx& a, const Matx& b, Matx_AddOp) {
    for (int i = 0; i < channels; ++i) val[i] = a.val[i] + b.val[i];
  }
  Matx(const Matx& a, const Matx& b, Matx_SubOp) {
    for (int i = 0; i < channels; ++i) val[i] = a.val[i] - b.val[i];
  }
  Matx(const Matx& a, const Matx& b, Matx_MulOp) {
    for (int i = 0; i < channels; ++i) val[i] = a.val[i] * b.val[i];
  }
  Matx(const Matx& a, const Matx& b, Matx_DivOp) {
    for (int i = 0; i < channels; ++i) val[i] = a.val[i] / b.val[i];
  }

  // The transpose of a.
  Matx(const Matx<T, n, m>& a, Matx_TOp) {
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) val[i * n + j] = a(j, i);
  }

  static Matx all(T alpha) {
    Matx r;
    for (int i = 0; i < channels; ++i) r.val[i] = alpha;
    return r;
  }
  static Matx zeros() { return Matx(); }
  static Matx ones() { return all(T(1)); }
  static Matx eye() {
    Matx r;
    for (int i = 0; i < shortdim; ++i) r.val[i * n + i] = T(1);
    return r;
  }
  static Matx diag(const diag_type& d) {
    Matx r;
    for (int i = 0; i < shortdim; ++i) r.val[i * n + i] = d.val[i];
    return r;
  }
  // Filled by the library's random generator: uniform on [a, b) (bounds in either order), or
  // normal with mean a and standard deviation b.
  static Matx randu(T a, T b);
  static Matx randn(T a, T b);
  diag_type diag() const {
    diag_type d;
    for (int i = 0; i < shortdim; ++i) d.val[i] = val[i * n + i];
    return d;
  }

  // Strictly left to right from a literal zero, separate multiply and add: the documented order.
  T dot(const Matx& b) const {
    T s = 0;
    for (int i = 0; i < channels; ++i) s = s + val[i] * b.val[i];
    return s;
  }
  double ddot(const Matx& b) const {
    double s = 0;
    for (int i = 0; i < channels; ++i) s = s + static_cast<double>(val[i]) * static_cast<double>(b.val[i]);
    return s;
  }

  Matx mul(const Matx& a) const { return Matx(*this, a, Matx_MulOp()); }
  Matx div(const Matx& a) const { return Matx(*this, a, Matx_DivOp()); }

  Matx<T, 1, n> row(int i) const {
    if (!(static_cast<unsigned>(i) < static_cast<unsigned>(m)))
      detail::matx_check_failed("(unsigned)i < (unsigned)m", detail::element_type_name<T>(), m, n, "row", 665);
    Matx<T, 1, n> r;
    for (int j = 0; j < n; ++j) r.val[j] = val[i * n + j];
    return r;
  }
  Matx<T, m, 1> col(int j) const {
    if (!(static_cast<unsigned>(j) < static_cast<unsigned>(n)))
      detail::matx_check_failed("(unsigned)j < (unsigned)n", detail::element_type_name<T>(), m, n, "col", 672);
    Matx<T, m, 1> c;
    for (int i = 0; i < m; ++i) c.val[i] = val[i * n + j];
    return c;
  }
  Matx<T, n, m> t() const { return Matx<T, n, m>(*this, Matx_TOp()); }

  // The inverse (the least-squares pseudo-inverse for a non-square matrix); all zeros when the
  // method fails, which `ok` then tells.
  Matx<T, n, m> inv(int method = kDecompLU, bool* ok = nullptr) const {
    Matx<T, n, m> b;
    bool success;
    if constexpr (m == n && m == 1) {
      success = detail::invert_fixed_size(*this, b, method);
    } else {
      // A NaN answer counts as success; the library never gives one for a failure.
      success = ovix::invert(val, m, n, b.val, method) != 0.0;
    }
    if (ok) *ok = success;
    return success ? b : Matx<T, n, m>();
  }

  // Solves (*this) x = rhs; all zeros when the method fails.
  template <int l>
  Matx<T, n, l> solve(const Matx<T, m, l>& rhs, int method) const {
    Matx<T, n, l> x;
    if constexpr (m == 1 && n == 1) {
      if (method == kDecompLU || method == kDecompCholeshy) {
        T scratch = val[0];
        x = rhs;
        const bool ok = method == kDecompCholeshy ? ovix::Cholesky(&scratch, sizeof(T), 1, x.val, sizeof(T) * l, l)
                                                  : ovix::LU(&scratch, sizeof(T), 1, x.val, sizeof(T) * l, l) != 0;
        return ok ? x : Matx<T, n, l>();
      }
    }
    return ovix::solve(val, m, n, rhs.val, l, x.val, method) ? x : Matx<T, n, l>();
  }
  Vec<T, n> solve(const Vec<T, m>& rhs, int method) const;

  const T& operator()(int row_idx, int col_idx) const {
    if (!(static_cast<unsigned>(row_idx) < static_cast<unsigned>(m) && static_cast<unsigned>(col_idx) < static_cast<unsigned>(n)))
      detail::matx_check_failed("(unsigned)row_idx < (unsigned)m && (unsigned)col_idx < (unsigned)n",
                                detail::element_type_name<T>(), m, n, "operator ()", 691);
    return val[row_idx * n + col_idx];
  }
  T& operator()(int row_idx, int col_idx) {
    if (!(static_cast<unsigned>(row_idx) < static_cast<unsigned>(m) && static_cast<unsigned>(col_idx) < static_cast<unsigned>(n)))
      detail::matx_check_failed("(unsigned)row_idx < (unsigned)m && (unsigned)col_idx < (unsigned)n",
                                detail::element_type_name<T>(), m, n, "operator ()", 698);
    return val[row_idx * n + col_idx];
  }
  // Vector-shaped matrices only (one row or one column).
  const T& operator()(int i) const {
    static_assert(m == 1 || n == 1, "single-index access needs a vector shape");
    if (!(static_cast<unsigned>(i) < static_cast<unsigned>(m + n - 1)))
      detail::matx_check_failed("(unsigned)i < (unsigned)(m + n - 1)", detail::element_type_name<T>(), m, n, "operator ()", 714);
    return val[i];
  }
  T& operator()(int i) {
    static_assert(m == 1 || n == 1, "single-index access needs a vector shape");
    if (!(static_cast<unsigned>(i) < static_cast<unsigned>(m + n - 1)))
      detail::matx_check_failed("(unsigned)i < (unsigned)(m + n - 1)", detail::element_type_name<T>(), m, n, "operator ()", 714);
    return val[i];
  }
};

template <typename T, int cn>
class Vec : public Matx<T, cn, 1> {
 public:
  using Base = Matx<T, cn, 1>;
  enum {
    channels = cn,
    _dummy_enum_finalizer = 0,
  };
  using Base::Base;
  Vec() = default;
  Vec(const Base& a) : Base(a) {}

  Vec conj() const {
    Vec r = *this;
    for (int i = 1; i < cn; ++i) r[i] = static_cast<T>(-r[i]);
    return r;
  }
  Vec cross(const Vec& v) const {
    if constexpr (cn != 3) {
      (void)v;
      detail::vec_check_failed("cn == 3", detail::element_type_name<T>(), cn, "cross", 952);
    } else {
      const T* a = this->val;
      const T* b = v.val;
      return Vec(static_cast<T>(a[1] * b[2] - a[2] * b[1]), static_cast<T>(a[2] * b[0] - a[0] * b[2]),
                 static_cast<T>(a[0] * b[1] - a[1] * b[0]));
    }
  }

  const T& operator[](int i) const {
    if (!(static_cast<unsigned>(i) < static_cast<unsigned>(cn)))
      detail::vec_check_failed("(unsigned)i < (unsigned)cn", detail::element_type_name<T>(), cn, "operator []", 990);
    return this->val[i];
  }
  T& operator[](int i) {
    if (!(static_cast<unsigned>(i) < static_cast<unsigned>(cn)))
      detail::vec_check_failed("(unsigned)i < (unsigned)cn", detail::element_type_name<T>(), cn, "operator []", 990);
    return this->val[i];
  }
};

template <typename T, int m, int n>
Vec<T, n> Matx<T, m, n>::solve(const Vec<T, m>& rhs, int method) const {
  return Vec<T, n>(solve<1>(static_cast<const Matx<T, m, 1>&>(rhs), method));
}

template <typename T, int m, int n>
Matx<T, m, n> Matx<T, m, n>::randu(T a, T b) {
  Matx r;
  ovix::randu(r.val, channels, static_cast<double>(a), static_cast<double>(b));
  return r;
}
template <typename T, int m, int n>
Matx<T, m, n> Matx<T, m, n>::randn(T a, T b) {
  Matx r;
  ovix::randn(r.val, channels, static_cast<double>(a), static_cast<double>(b));
  return r;
}

namespace detail {

// The 1 x 1 inverse: LU and Cholesky solve on a scratch copy without building any matrix; the
// other methods take the general path.  b must be zero on entry.
template <typename T, int m, int n>
bool invert_fixed_size(const Matx<T, m, n>& a, Matx<T, n, m>& b, int method) {
  static_assert(m == 1 && n == 1, "the fixed-size inverse serves 1 x 1 matrices");
  if (method != kDecompLU && method != kDecompCholeshy) return ovix::invert(a.val, 1, 1, b.val, method) != 0.0;
  T scratch = a.val[0];
  b(0, 0) = T(1);
  if (method == kDecompCholeshy) return ovix::Cholesky(&scratch, sizeof(T), 1, b.val, sizeof(T), 1);
  return ovix::LU(&scratch, sizeof(T), 1, b.val, sizeof(T), 1) != 0;
}

}  // namespace detail

using Matx12f = Matx<float, 1, 2>;
using Matx13f = Matx<float, 1, 3>;
using Matx14f = Matx<float, 1, 4>;
using Matx12d = Matx<double, 1, 2>;
using Matx13d = Matx<double, 1, 3>;
using Matx14d = Matx<double, 1, 4>;
using Matx21f = Matx<float, 2, 1>;
using Matx31f = Matx<float, 3, 1>;
using Matx41f = Matx<float, 4, 1>;
using Matx21d = Matx<double, 2, 1>;
using Matx31d = Matx<double, 3, 1>;
using Matx41d = Matx<double, 4, 1>;

}  // namespace ovix
