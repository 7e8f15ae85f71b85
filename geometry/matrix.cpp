/*
 * Stores a 3x3 float matrix in a heap block, row by row, and builds planar transforms with it.
 * Points are taken as column vectors, so translations sit in the third column and in A * B the
 * factor B acts first. Each constructor gives the matrix its own block and moves only swap blocks,
 * so the copying code needs no null test. The affine and perspective builders recover a transform
 * from point pairs by inverting a linear system.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <boost/geometry/strategies/transform/inverse_transformer.hpp>
#include <boost/geometry/strategies/transform/matrix_transformers.hpp>
#include <boost/qvm/mat.hpp>
#include <boost/qvm/mat_operations.hpp>

#include "meridex/geometry.h"

namespace meridex {
namespace geometry {

namespace {

constexpr int kElements = 9;

float* new_block(float diag) {
  float* block = new float[kElements];
  for (int i = 0; i < kElements; ++i) block[i] = (i % 4 == 0) ? diag : 0.0f;
  return block;
}

// Row 1, column 2 gives 5. The indices are unsigned, so a negative argument arrives as a huge
// value and is refused too.
size_t checked_index(size_t row, size_t col) {
  if (row >= static_cast<size_t>(Matrix3f::kSide) || col >= static_cast<size_t>(Matrix3f::kSide)) {
    throw std::invalid_argument("Matrix3f::at: row and column must be 0, 1 or 2");
  }
  return row * Matrix3f::kSide + col;
}

void require_points(const std::vector<Point2f>& src, const std::vector<Point2f>& dst, size_t needed,
                    const char* message) {
  if (src.size() < needed || dst.size() < needed) throw std::invalid_argument(message);
}

}  // namespace

Matrix3f::Matrix3f(float diag) : data_(new_block(diag)) {}

Matrix3f::Matrix3f(const std::array<float, 3>& line1, const std::array<float, 3>& line2,
                   const std::array<float, 3>& line3)
    : data_(new float[kElements]) {
  std::copy(line1.begin(), line1.end(), data_);
  std::copy(line2.begin(), line2.end(), data_ + 3);
  std::copy(line3.begin(), line3.end(), data_ + 6);
}

Matrix3f::Matrix3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                   float m21, float m22)
    : data_(new float[kElements]{m00, m01, m02, m10, m11, m12, m20, m21, m22}) {}

Matrix3f::Matrix3f(const Matrix3f& rhs) : data_(new float[kElements]) {
  std::copy(rhs.data_, rhs.data_ + kElements, data_);
}

// The replacement block is allocated before anything changes hands, so a failed allocation leaves
// both matrices as they were.
Matrix3f::Matrix3f(Matrix3f&& rhs) : data_(new_block(0.0f)) { std::swap(data_, rhs.data_); }

Matrix3f::~Matrix3f() {
  delete[] data_;
  data_ = nullptr;
}

Matrix3f& Matrix3f::operator=(const Matrix3f& rhs) {
  // Reuses the existing block, so nothing is allocated; the self test is needed because std::copy
  // must not write into its own source range.
  if (this != &rhs) std::copy(rhs.data_, rhs.data_ + kElements, data_);
  return *this;
}

Matrix3f& Matrix3f::operator=(Matrix3f&& rhs) {
  // rhs receives this matrix's old elements, and references obtained from at() follow their block
  // to the other object.
  if (this != &rhs) std::swap(data_, rhs.data_);
  return *this;
}

bool Matrix3f::operator==(const Matrix3f& rhs) const {
  for (int i = 0; i < kElements; ++i) {
    // Written as a negated less-than so that a NaN element makes the matrices unequal, even a
    // matrix compared with itself.
    if (!(std::fabs(data_[i] - rhs.data_[i]) < kEpsilon)) return false;
  }
  return true;
}

Matrix3f Matrix3f::operator*(const Matrix3f& rhs) const {
  Matrix3f product(0.0f);
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < kSide; ++k) sum += data_[r * kSide + k] * rhs.data_[k * kSide + c];
      product.data_[r * kSide + c] = sum;
    }
  }
  return product;
}

float& Matrix3f::at(size_t row, size_t col) { return data_[checked_index(row, col)]; }

float Matrix3f::at(size_t row, size_t col) const { return data_[checked_index(row, col)]; }

Matrix3f get_rotate_transform(const Radian& theta) {
  const float c = std::cos(theta.radian);
  const float s = std::sin(theta.radian);
  return Matrix3f(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix3f get_rotate_transform(const Point2f& center, const Radian& theta) {
  const float c = std::cos(theta.radian);
  const float s = std::sin(theta.radian);
  const float x = center.x;
  const float y = center.y;
  // The third column keeps center fixed: for center (2, 1) and a quarter turn it is (3, -1), and
  // (2, 1) maps to (-1 + 3, 2 - 1) = (2, 1).
  return Matrix3f(c, -s, (1.0f - c) * x + s * y, s, c, (1.0f - c) * y - s * x, 0.0f, 0.0f, 1.0f);
}

Matrix3f get_scale_transform(float s_x, float s_y) {
  return Matrix3f(s_x, 0.0f, 0.0f, 0.0f, s_y, 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix3f get_scale_transform(const Point2f& center, float s_x, float s_y) {
  return Matrix3f(s_x, 0.0f, (1.0f - s_x) * center.x, 0.0f, s_y, (1.0f - s_y) * center.y, 0.0f,
                  0.0f, 1.0f);
}

Matrix3f get_translate_transform(float directx, float directy) {
  return Matrix3f(1.0f, 0.0f, directx, 0.0f, 1.0f, directy, 0.0f, 0.0f, 1.0f);
}

// The coefficients are used as stored: the mirror formula carries the normalisation in d.
Matrix3f get_flip_transform(const Line2f& flip_axis) {
  const float a = flip_axis.a;
  const float b = flip_axis.b;
  const float c = flip_axis.c;
  // For the axis x = 2, held as (1, 0, -2), d is 1 and x maps to -x + 4, so 3 goes to 1. With a
  // and b both 0 the upper two rows become NaN.
  const float d = 1.0f / (b * b + a * a);
  return Matrix3f((b * b - a * a) * d, -2.0f * a * b * d, -2.0f * a * c * d,  //
                  -2.0f * a * b * d, (a * a - b * b) * d, -2.0f * b * c * d,  //
                  0.0f, 0.0f, 1.0f);
}

Matrix3f get_inverse_transform(const Matrix3f& mat) {
  boost::qvm::mat<float, 3, 3> m;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.a[r][c] = mat.at(r, c);
  }
  // Boost.QVM throws zero_determinant_error when the determinant is exactly 0; a nearly singular
  // matrix still passes and can carry large rounding errors.
  const boost::qvm::mat<float, 3, 3> inv = boost::qvm::inverse(m);
  return Matrix3f(inv.a[0][0], inv.a[0][1], inv.a[0][2], inv.a[1][0], inv.a[1][1], inv.a[1][2],
                  inv.a[2][0], inv.a[2][1], inv.a[2][2]);
}

Matrix3f get_affine_transform(const std::vector<Point2f>& src, const std::vector<Point2f>& dst) {
  require_points(src, dst, 3, "get_affine_transform: src and dst need at least three points each");
  boost::qvm::mat<float, 6, 6> a{};
  float rhs[6];
  // Rows 0 to 2 hold the x equations and rows 3 to 5 the y equations; points after the third are
  // ignored. Sources (0, 0), (1, 0), (0, 1) with targets (2, 3), (4, 3), (2, 6) give x' = 2x + 2
  // and y' = 3y + 3. Collinear sources make the system singular.
  for (int i = 0; i < 3; ++i) {
    const float row_xy[6] = {src[i].x, src[i].y, 1.0f, 0.0f, 0.0f, 0.0f};
    const float row_uv[6] = {0.0f, 0.0f, 0.0f, src[i].x, src[i].y, 1.0f};
    std::copy(row_xy, row_xy + 6, a.a[i]);
    std::copy(row_uv, row_uv + 6, a.a[i + 3]);
    rhs[i] = dst[i].x;
    rhs[i + 3] = dst[i].y;
  }
  const boost::qvm::mat<float, 6, 6> inv = boost::qvm::inverse(a);
  float p[6];
  for (int r = 0; r < 6; ++r) {
    float sum = 0.0f;
    for (int c = 0; c < 6; ++c) sum += inv.a[r][c] * rhs[c];
    p[r] = sum;
  }
  return Matrix3f(p[0], p[1], p[2], p[3], p[4], p[5], 0.0f, 0.0f, 1.0f);
}

Matrix3f get_perspective_transform(const std::vector<Point2f>& src,
                                   const std::vector<Point2f>& dst) {
  require_points(src, dst, 4,
                 "get_perspective_transform: src and dst need at least four points each");
  boost::qvm::mat<float, 8, 8> a{};
  float rhs[8];
  for (int i = 0; i < 4; ++i) {
    const float x = src[i].x;
    const float y = src[i].y;
    const float u = dst[i].x;
    const float v = dst[i].y;
    // Comes from u = (p0*x + p1*y + p2) / (p6*x + p7*y + 1), multiplied out so that the unknowns
    // appear linearly; v does the same with p3 to p5.
    const float row_u[8] = {x, y, 1.0f, 0.0f, 0.0f, 0.0f, -x * u, -y * u};
    const float row_v[8] = {0.0f, 0.0f, 0.0f, x, y, 1.0f, -x * v, -y * v};
    std::copy(row_u, row_u + 8, a.a[i]);
    std::copy(row_v, row_v + 8, a.a[i + 4]);
    rhs[i] = u;
    rhs[i + 4] = v;
  }
  namespace bgt = boost::geometry::strategy::transform;
  const bgt::matrix_transformer<float, 7, 7> forward(a);
  const bgt::inverse_transformer<float, 7, 7> inverse(forward);
  const auto& inv = inverse.matrix();
  float p[8];
  for (int r = 0; r < 8; ++r) {
    float sum = 0.0f;
    for (int c = 0; c < 8; ++c) sum += inv.a[r][c] * rhs[c];
    p[r] = sum;
  }
  // The last element is fixed at 1, which leaves eight unknowns for the eight equations of four
  // point pairs.
  return Matrix3f(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1.0f);
}

}  // namespace geometry
}  // namespace meridex
