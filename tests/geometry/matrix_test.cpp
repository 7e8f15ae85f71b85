#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/qvm/error.hpp>
#include <gtest/gtest.h>

#include "meridex/geometry.h"

namespace mg = meridex::geometry;

namespace {

void expect_elements(const mg::Matrix3f& m, const std::vector<float>& expected, float tolerance = 0.0f) {
  for (size_t r = 0; r < 3; ++r) {
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(m.at(r, c), expected[r * 3 + c], tolerance) << "element (" << r << ", " << c << ")";
    }
  }
}

void expect_maps(const mg::Matrix3f& m, const mg::Point2f& from, const mg::Point2f& to, float tolerance = 1e-5f) {
  const mg::Point2f got = mg::transform(from, m);
  EXPECT_NEAR(got.x, to.x, tolerance) << "from (" << from.x << ", " << from.y << ")";
  EXPECT_NEAR(got.y, to.y, tolerance) << "from (" << from.x << ", " << from.y << ")";
}

}  // namespace

TEST(Matrix3f, Constructors) {
  expect_elements(mg::Matrix3f(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_TRUE(mg::Matrix3f() == mg::Matrix3f(1.0f));
  expect_elements(mg::Matrix3f(0.0f), {0, 0, 0, 0, 0, 0, 0, 0, 0});
  expect_elements(mg::Matrix3f(2.5f), {2.5f, 0, 0, 0, 2.5f, 0, 0, 0, 2.5f});
  expect_elements(mg::Matrix3f({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  expect_elements(mg::Matrix3f(1, 2, 3, 4, 5, 6, 7, 8, 9), {1, 2, 3, 4, 5, 6, 7, 8, 9});
}

TEST(Matrix3f, CopyIsDeep) {
  mg::Matrix3f a(1, 2, 3, 4, 5, 6, 7, 8, 9);
  mg::Matrix3f b(a);
  b.at(0, 0) = 42;
  EXPECT_EQ(a.at(0, 0), 1);

  mg::Matrix3f c;
  c = a;
  c.at(1, 1) = 42;
  EXPECT_EQ(a.at(1, 1), 5);

  const mg::Matrix3f& alias = c;
  c = alias;
  EXPECT_EQ(c.at(1, 1), 42);
}

TEST(Matrix3f, MovedFromMatricesStayUsable) {
  mg::Matrix3f source(1, 2, 3, 4, 5, 6, 7, 8, 9);
  mg::Matrix3f taken(std::move(source));
  expect_elements(taken, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  expect_elements(source, {0, 0, 0, 0, 0, 0, 0, 0, 0});  // NOLINT(bugprone-use-after-move)

  mg::Matrix3f target(2.0f);
  mg::Matrix3f other(1, 2, 3, 4, 5, 6, 7, 8, 9);
  target = std::move(other);
  expect_elements(target, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  expect_elements(other, {2, 0, 0, 0, 2, 0, 0, 0, 2});  // NOLINT(bugprone-use-after-move)

  mg::Matrix3f& self = target;
  target = std::move(self);
  expect_elements(target, {1, 2, 3, 4, 5, 6, 7, 8, 9});
}

TEST(Matrix3f, EqualityIsTolerantAndNanNeverEqual) {
  const mg::Matrix3f base(1, 2, 3, 4, 5, 6, 7, 8, 9);
  struct Case {
    size_t row, col;
    float delta;
    bool equal;
  };
  for (const Case& c : {Case{0, 0, 0.5e-5f, true}, Case{2, 2, -0.5e-5f, true}, Case{1, 2, 2e-5f, false},
                        Case{2, 0, -2e-5f, false}}) {
    mg::Matrix3f m(base);
    m.at(c.row, c.col) += c.delta;
    EXPECT_EQ(m == base, c.equal) << c.row << "," << c.col << " delta " << c.delta;
  }
  mg::Matrix3f with_nan(base);
  with_nan.at(2, 1) = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(with_nan == with_nan);
  EXPECT_FALSE(with_nan == base);
}

TEST(Matrix3f, Product) {
  const mg::Matrix3f a(1, 2, 3, 4, 5, 6, 7, 8, 9);
  const mg::Matrix3f b(9, 8, 7, 6, 5, 4, 3, 2, 1);
  expect_elements(a * b, {30, 24, 18, 84, 69, 54, 138, 114, 90});
  EXPECT_TRUE(a * mg::Matrix3f() == a);
  // Translating then scaling: the product applies the right-hand matrix first.
  expect_maps(mg::get_scale_transform(2, 3) * mg::get_translate_transform(1, 1), mg::Point2f(1, 1), mg::Point2f(4, 6));
}

TEST(Matrix3f, ElementAccessOutsideTheMatrixThrows) {
  mg::Matrix3f m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  const mg::Matrix3f& cm = m;
  EXPECT_EQ(cm.at(2, 2), 9);
  m.at(2, 2) = 10;
  EXPECT_EQ(cm.at(2, 2), 10);
  for (const auto& rc : std::vector<std::pair<size_t, size_t>>{{3, 0}, {0, 3}, {3, 3}, {size_t(-1), 0}, {1, 100}}) {
    EXPECT_THROW(m.at(rc.first, rc.second), std::invalid_argument);
    EXPECT_THROW(cm.at(rc.first, rc.second), std::invalid_argument);
  }
  expect_elements(m, {1, 2, 3, 4, 5, 6, 7, 8, 10});
}

TEST(Matrix3fBuilders, RotationScaleTranslation) {
  const float half_pi = mg::kHalfPi;
  expect_maps(mg::get_rotate_transform(mg::Radian(half_pi)), mg::Point2f(1, 0), mg::Point2f(0, 1));
  const mg::Point2f center(3, -2);
  expect_maps(mg::get_rotate_transform(center, mg::Radian(0.7f)), center, center);
  expect_maps(mg::get_rotate_transform(center, mg::Radian(half_pi)), mg::Point2f(4, -2), mg::Point2f(3, -1));
  expect_elements(mg::get_scale_transform(2, 3), {2, 0, 0, 0, 3, 0, 0, 0, 1});
  expect_maps(mg::get_scale_transform(center, 2, 3), center, center);
  expect_maps(mg::get_scale_transform(center, 2, 3), mg::Point2f(4, -1), mg::Point2f(5, 1));
  expect_elements(mg::get_translate_transform(5, -6), {1, 0, 5, 0, 1, -6, 0, 0, 1});
}

TEST(Matrix3fBuilders, FlipMirrorsAcrossTheLine) {
  // y = 5
  const mg::Matrix3f flip = mg::get_flip_transform(mg::Line2f(0, 1, -5));
  expect_maps(flip, mg::Point2f(2, 1), mg::Point2f(2, 9));
  expect_maps(flip, mg::Point2f(-7, 5), mg::Point2f(-7, 5));
  // y = x, coefficients not normalised
  const mg::Matrix3f diagonal = mg::get_flip_transform(mg::Line2f(3, -3, 0));
  expect_maps(diagonal, mg::Point2f(1, 4), mg::Point2f(4, 1));
}

TEST(Matrix3fBuilders, Inverse) {
  EXPECT_TRUE(mg::get_inverse_transform(mg::get_translate_transform(3, 4)) == mg::get_translate_transform(-3, -4));
  const mg::Matrix3f m(2, 1, 0, 1, 3, 1, 0, 1, 4);
  EXPECT_TRUE(mg::get_inverse_transform(m) * m == mg::Matrix3f());
  const mg::Matrix3f zero_row(1, 2, 3, 0, 0, 0, 7, 8, 9);
  EXPECT_THROW(mg::get_inverse_transform(zero_row), boost::qvm::zero_determinant_error);
}

TEST(Matrix3fBuilders, Affine) {
  const std::vector<mg::Point2f> src{{0, 0}, {1, 0}, {0, 1}};
  const std::vector<mg::Point2f> dst{{2, 3}, {4, 3}, {2, 5}};
  expect_elements(mg::get_affine_transform(src, dst), {2, 0, 2, 0, 2, 3, 0, 0, 1}, 1e-6f);

  // A fourth pair does not take part.
  std::vector<mg::Point2f> src4 = src, dst4 = dst;
  src4.emplace_back(10, 10);
  dst4.emplace_back(-50, 7);
  expect_elements(mg::get_affine_transform(src4, dst4), {2, 0, 2, 0, 2, 3, 0, 0, 1}, 1e-6f);

  const std::vector<mg::Point2f> collinear{{0, 0}, {1, 1}, {2, 2}};
  EXPECT_THROW(mg::get_affine_transform(collinear, dst), boost::qvm::zero_determinant_error);
}

TEST(Matrix3fBuilders, PerspectiveRecoversItsPairs) {
  const std::vector<mg::Point2f> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<mg::Point2f> moved{{5, 7}, {6, 7}, {6, 8}, {5, 8}};
  const mg::Matrix3f affine = mg::get_perspective_transform(square, moved);
  EXPECT_NEAR(affine.at(2, 0), 0, 1e-6);
  EXPECT_NEAR(affine.at(2, 1), 0, 1e-6);
  EXPECT_EQ(affine.at(2, 2), 1);
  EXPECT_TRUE(affine == mg::get_translate_transform(5, 7));

  const std::vector<mg::Point2f> quad{{0, 0}, {4, 0.5f}, {3.5f, 3}, {0.5f, 2}};
  const mg::Matrix3f projective = mg::get_perspective_transform(square, quad);
  EXPECT_EQ(projective.at(2, 2), 1);
  for (size_t i = 0; i < 4; ++i) expect_maps(projective, square[i], quad[i], 1e-4f);
}

TEST(Matrix3fBuilders, TooFewPointsThrowInvalidArgument) {
  const std::vector<mg::Point2f> three{{0, 0}, {1, 0}, {0, 1}};
  const std::vector<mg::Point2f> two{{0, 0}, {1, 0}};
  const std::vector<mg::Point2f> four{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_THROW(mg::get_affine_transform(two, three), std::invalid_argument);
  EXPECT_THROW(mg::get_affine_transform(three, two), std::invalid_argument);
  EXPECT_THROW(mg::get_affine_transform({}, {}), std::invalid_argument);
  EXPECT_THROW(mg::get_perspective_transform(three, four), std::invalid_argument);
  EXPECT_THROW(mg::get_perspective_transform(four, three), std::invalid_argument);
}
