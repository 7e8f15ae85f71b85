#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace meridex {
namespace geometry {

struct Point2f;
struct Radian;
struct Line2f;

// 3x3 single-precision matrix of a homogeneous 2-D transform. A point (x, y) is the column (x, y, 1).
// The nine elements live row-major in one heap block that the matrix owns; a live matrix always owns a
// block, also after it has been moved from.
class Matrix3f {
 public:
  static const int kSide = 3;

  // `diag` on the principal diagonal, zero elsewhere: the identity by default.
  Matrix3f(float diag = 1.0f);
  Matrix3f(const std::array<float, 3>& line1, const std::array<float, 3>& line2,
           const std::array<float, 3>& line3);
  Matrix3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
           float m22);
  Matrix3f(const Matrix3f& rhs);
  // The source is left holding a fresh block of zeros.
  Matrix3f(Matrix3f&& rhs);
  ~Matrix3f();

  Matrix3f& operator=(const Matrix3f& rhs);
  // Swaps the blocks: the source afterwards holds the target's former values.
  Matrix3f& operator=(Matrix3f&& rhs);

  // Tolerant: every element pair must differ by less than kEpsilon; a NaN makes the matrices unequal.
  bool operator==(const Matrix3f& rhs) const;
  Matrix3f operator*(const Matrix3f& rhs) const;

  // `row` and `col` must each be 0, 1 or 2; anything else throws std::invalid_argument.
  float& at(size_t row, size_t col);
  float at(size_t row, size_t col) const;

 private:
  float* data_;
};

Matrix3f get_rotate_transform(const Radian& theta);
Matrix3f get_rotate_transform(const Point2f& center, const Radian& theta);
Matrix3f get_scale_transform(float s_x, float s_y);
Matrix3f get_scale_transform(const Point2f& center, float s_x, float s_y);
Matrix3f get_translate_transform(float directx, float directy);
Matrix3f get_flip_transform(const Line2f& flip_axis);
// Throws boost::qvm::zero_determinant_error when the determinant is exactly zero.
Matrix3f get_inverse_transform(const Matrix3f& mat);
// Uses the first three point pairs; fewer than three in either list throws std::invalid_argument.
// A singular system throws boost::qvm::zero_determinant_error.
Matrix3f get_affine_transform(const std::vector<Point2f>& src, const std::vector<Point2f>& dst);
// Uses the first four point pairs; fewer than four in either list throws std::invalid_argument.
// A singular system throws boost::qvm::zero_determinant_error.
Matrix3f get_perspective_transform(const std::vector<Point2f>& src, const std::vector<Point2f>& dst);

}  // namespace geometry
}  // namespace meridex
