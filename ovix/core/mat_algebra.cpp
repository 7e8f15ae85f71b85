// Matrix algebra and initialisers whose results are expressions: transposition, inversion,
// element-wise product, zeros, ones and identities, all computed at once into the expression's
// first operand; and the cross and dot products.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "detail/depth.h"
#include "detail/errors.h"
#include "ovix/core/array.h"
#include "ovix/core/linalg.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

// The operation of an expression whose value is already computed into a: evaluating it copies
// (or converts) a, so that every evaluation gives a matrix of its own.
class EvaluatedOp : public MatOp {
 public:
  void assign(const MatExpr& expr, Mat& m, int type) const override {
    if (type < 0 || OV_MAT_DEPTH(type) == expr.a.depth())
      expr.a.copy_to(m);
    else
      expr.a.convert_to(m, type);
  }
};

const EvaluatedOp kEvaluated;

MatExpr evaluated(const Mat& m) { return MatExpr(&kEvaluated, 0, m); }

int checked_type(int depth, int channels, const char* func) {
  if (depth < OV_8U || depth > OV_16F) throw_arguments_error("depth out of range", func);
  if (channels < 1 || channels > OV_CN_MAX) throw_arguments_error("channel count out of range", func);
  return OV_MAKETYPE(depth, channels);
}

// New data of the shape and type, all zero; with first_one every element's first channel is 1.
Mat initialised(int ndims, const int* sizes, int type, bool first_one, const char* func) {
  if (sizes == nullptr) throw_arguments_error("no extents given", func);
  Mat m;
  m.create(ndims, sizes, type);
  if (m.data == nullptr || m.total() == 0) return m;
  std::memset(m.data, 0, m.total() * m.elem_size());  // zero bits are zero in every depth
  if (first_one) {
    const size_t n = m.total(), cn = static_cast<size_t>(m.channels());
    detail::visit_depth(m.depth(), [&](auto tag) {
      using T = typename decltype(tag)::type;
      const T one = detail::saturate_cast<T>(1.0);
      T* p = reinterpret_cast<T*>(m.data);
      for (size_t i = 0; i < n; ++i) p[i * cn] = one;
    });
  }
  return m;
}

Mat initialised(int rows, int cols, int type, bool first_one, const char* func) {
  const int sizes[2] = {rows, cols};
  return initialised(2, sizes, type, first_one, func);
}

Mat identity(int rows, int cols, int type) {
  Mat m = initialised(rows, cols, type, false, "ovix::Mat::eye");
  if (m.data == nullptr) return m;
  const int n = std::min(rows, cols);
  detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T one = detail::saturate_cast<T>(1.0);
    for (int i = 0; i < n; ++i) std::memcpy(m.ptr(i) + static_cast<size_t>(i) * m.elem_size(), &one, sizeof(T));
  });
  return m;
}

// A continuous header over m's elements (m itself, or a packed copy).
Mat packed(const Mat& m) { return m.is_continuous() ? m : m.clone(); }

void require_same(const Mat& a, const Mat& b, const char* func) {
  bool same = a.type() == b.type() && a.dims == b.dims;
  for (int i = 0; same && i < a.dims; ++i) same = a.size.p[i] == b.size.p[i];
  if (!same) throw_arguments_error("the matrices differ in size or type", func);
}

}  // namespace

MatExpr Mat::t() const {
  if (dims > 2) throw_arguments_error("a transposition needs a two-dimensional matrix", "ovix::Mat::t");
  Mat out;
  if (empty() || data == nullptr) return evaluated(out);
  out.create(cols, rows, type());
  const size_t esz = elem_size();
  // Blocks of 32 x 32 elements keep both sides in cache.
  constexpr int kBlock = 32;
  for (int y0 = 0; y0 < rows; y0 += kBlock)
    for (int x0 = 0; x0 < cols; x0 += kBlock)
      for (int y = y0; y < std::min(rows, y0 + kBlock); ++y) {
        const unsigned char* src = ptr(y);
        for (int x = x0; x < std::min(cols, x0 + kBlock); ++x)
          std::memcpy(out.ptr(x) + static_cast<size_t>(y) * esz, src + static_cast<size_t>(x) * esz, esz);
      }
  return evaluated(out);
}

MatExpr Mat::inv(DecompTypes method) const {
  const char* func = "ovix::Mat::inv";
  if (dims != 2 || channels() != 1 || (depth() != OV_32F && depth() != OV_64F))
    throw_arguments_error("inversion needs a two-dimensional one-channel 32F or 64F matrix", func);
  if (empty()) return evaluated(Mat());
  const Mat src = packed(*this);
  Mat out(cols, rows, type());
  if (depth() == OV_32F)
    invert(reinterpret_cast<const float*>(src.data), rows, cols, reinterpret_cast<float*>(out.data), method);
  else
    invert(reinterpret_cast<const double*>(src.data), rows, cols, reinterpret_cast<double*>(out.data), method);
  return evaluated(out);
}

MatExpr Mat::mul(const Mat& m, double scale) const {
  require_same(*this, m, "ovix::Mat::mul");
  Mat out;
  if (empty() || data == nullptr) return evaluated(out);
  out.create(dims, size.p, type());
  const Mat a = packed(*this), b = packed(m);
  const size_t n = total() * static_cast<size_t>(channels());
  detail::visit_depth(depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* pa = reinterpret_cast<const T*>(a.data);
    const T* pb = reinterpret_cast<const T*>(b.data);
    T* po = reinterpret_cast<T*>(out.data);
    for (size_t i = 0; i < n; ++i)
      po[i] = detail::saturate_cast<T>(detail::to_double(pa[i]) * detail::to_double(pb[i]) * scale);
  });
  return evaluated(out);
}

Mat Mat::cross(const Mat& m) const {
  const char* func = "ovix::Mat::cross";
  require_same(*this, m, func);
  if ((depth() != OV_32F && depth() != OV_64F) || total() * static_cast<size_t>(channels()) != 3)
    throw_arguments_error("a cross product takes two floating-point vectors of 3 elements", func);
  Mat out;
  out.create(dims, size.p, type());
  const Mat a = packed(*this), b = packed(m);
  detail::visit_depth(depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_floating_point_v<T>) {
      const T* p = reinterpret_cast<const T*>(a.data);
      const T* q = reinterpret_cast<const T*>(b.data);
      T* r = reinterpret_cast<T*>(out.data);
      r[0] = p[1] * q[2] - p[2] * q[1];
      r[1] = p[2] * q[0] - p[0] * q[2];
      r[2] = p[0] * q[1] - p[1] * q[0];
    }
  });
  return out;
}

double Mat::dot(const Mat& m) const {
  require_same(*this, m, "ovix::Mat::dot");
  if (empty() || data == nullptr) return 0.0;
  const Mat a = packed(*this), b = packed(m);
  const size_t n = total() * static_cast<size_t>(channels());
  double sum = 0.0;
  detail::visit_depth(depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* pa = reinterpret_cast<const T*>(a.data);
    const T* pb = reinterpret_cast<const T*>(b.data);
    for (size_t i = 0; i < n; ++i) sum += detail::to_double(pa[i]) * detail::to_double(pb[i]);
  });
  return sum;
}

Mat Mat::diag(const Mat& d) {
  const char* func = "ovix::Mat::diag";
  if (d.dims != 2 || (d.rows != 1 && d.cols != 1))
    throw_arguments_error("the diagonal is given as a row or a column", func);
  const int n = std::max(d.rows, d.cols);
  Mat out = initialised(n, n, d.type(), false, func);
  const size_t esz = d.elem_size();
  for (int i = 0; i < n; ++i) {
    const unsigned char* src = d.rows == 1 ? d.ptr(0) + static_cast<size_t>(i) * esz : d.ptr(i);
    std::memcpy(out.ptr(i) + static_cast<size_t>(i) * esz, src, esz);
  }
  return out;
}

MatExpr Mat::zeros(int rows_, int cols_, int type_) {
  return evaluated(initialised(rows_, cols_, type_, false, "ovix::Mat::zeros"));
}
MatExpr Mat::zeros(int rows_, int cols_, DepthTypes depth_, int channels_) {
  return zeros(rows_, cols_, checked_type(depth_, channels_, "ovix::Mat::zeros"));
}
MatExpr Mat::zeros(Size size_, int type_) { return zeros(size_.height, size_.width, type_); }
MatExpr Mat::zeros(int ndims, const int* sz, int type_) {
  return evaluated(initialised(ndims, sz, type_, false, "ovix::Mat::zeros"));
}

MatExpr Mat::ones(int rows_, int cols_, int type_) {
  return evaluated(initialised(rows_, cols_, type_, true, "ovix::Mat::ones"));
}
MatExpr Mat::ones(int rows_, int cols_, DepthTypes depth_, int channels_) {
  return ones(rows_, cols_, checked_type(depth_, channels_, "ovix::Mat::ones"));
}
MatExpr Mat::ones(Size size_, int type_) { return ones(size_.height, size_.width, type_); }
MatExpr Mat::ones(int ndims, const int* sz, int type_) {
  return evaluated(initialised(ndims, sz, type_, true, "ovix::Mat::ones"));
}

MatExpr Mat::eye(int rows_, int cols_, int type_) { return evaluated(identity(rows_, cols_, type_)); }
MatExpr Mat::eye(int rows_, int cols_, DepthTypes depth_, int channels_) {
  return eye(rows_, cols_, checked_type(depth_, channels_, "ovix::Mat::eye"));
}
MatExpr Mat::eye(Size size_, int type_) { return eye(size_.height, size_.width, type_); }

}  // namespace ovix
