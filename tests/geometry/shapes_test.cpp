/*
 * Checks boxes, rotated rectangles, circles, ellipses and arcs through their constructors,
 * measures, conversions and equality. Expected values are small enough to follow by hand, except
 * where a case aims at wrapping or overflow at the edge of the integer range. Angles need the most
 * care: rotated rectangles and ellipses compare them modulo a full turn, while arcs compare them
 * as stored.
 */
#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>

#include <climits>
#include <cstring>

#include "meridex/geometry.h"

using namespace meridex::geometry;

TEST(Boxes, CornersMeasuresAndRing) {
  // Any two opposite corners will do: (5, 1) and (2, 4) give the minimum corner (2, 1) and the
  // size 3 by 3.
  const Rect2f r(Point2f(5, 1), Point2f(2, 4));
  EXPECT_EQ(r.min_corner, Point2f(2, 1));
  EXPECT_EQ(r.size, Size2f(3, 3));
  EXPECT_EQ(r.to_ring(), Ring2f({{2, 1}, {5, 1}, {5, 4}, {2, 4}}));

  const Rect2i ri(Point2i(-3, 2), Size2i(4, 5));
  EXPECT_EQ(ri.xmax_ymax(), Point2i(1, 7));
  EXPECT_EQ(ri.area(), 20);
  EXPECT_EQ(ri.perimeter(), 18);
  EXPECT_EQ(area(ri), 20u);
  EXPECT_EQ(perimeter(ri), 18u);
  EXPECT_EQ(ri.long_side(), 5);
  EXPECT_EQ(ri.short_side(), 4);
  EXPECT_EQ(Rect2i(Point2i(4, 1), Point2i(1, 5)), Rect2i(Point2i(1, 1), Size2i(3, 4)));
  EXPECT_FLOAT_EQ(area(Rect2f(Point2f(0, 0), 2.0f, 3.0f)), 6.0f);
  EXPECT_FLOAT_EQ(perimeter(Rect2f(Point2f(0, 0), 2.0f, 3.0f)), 10.0f);
}

TEST(Boxes, IntegerCornersWrapInsteadOfOverflowing) {
  // INT_MAX + 2 wraps around to INT_MIN + 1.
  const Rect2i r(Point2i(INT_MAX, 0), Size2i(2, 0));
  EXPECT_EQ(r.xmax_ymin(), Point2i(INT_MIN + 1, 0));
  // Sizes are unsigned, so a width of -1 is stored as 2^32 - 1 and not refused.
  const Rect2i negative(Point2i(0, 0), -1, 2);
  EXPECT_EQ(negative.size.w, 4294967295u);
}

TEST(Boxes, ConversionsBetweenForms) {
  // Rounded corners (1, 2) and (4, -2) span the integer box.
  const Rect2i ri(Rect2f(Point2f(1.4f, 1.6f), Size2f(2.2f, -3.4f)));
  // The corners are rounded, not the size. The far corner is (1.4 + 2.2, 1.6 - 3.4) = (3.6, -1.8),
  // which becomes (4, -2); rounding the size itself would give a width of 2 instead of 3.
  EXPECT_EQ(ri, Rect2i(Point2i(1, -2), Size2i(3, 4)));
  const Rect2f rf(Rect2i(Point2i(-5, 0), Size2i(3, 2)));
  EXPECT_EQ(rf, Rect2f(Point2f(-5, 0), Size2f(3, 2)));
}

TEST(RotatedRectangles, CornersAndBoundingBox) {
  const RotateRect2f r(Point2f(0, 0), Size2f(4, 2));
  // The ring starts at the corner with both half sizes positive and runs counter-clockwise, unlike
  // a box's ring, which starts at the minimum corner.
  EXPECT_EQ(r.to_ring(), Ring2f({{2, 1}, {-2, 1}, {-2, -1}, {2, -1}}));
  EXPECT_EQ(r.bounding_box(), Rect2f(Point2f(-2, -1), Size2f(4, 2)));
  const RotateRect2f turned(Point2f(0, 0), Size2f(4, 2), Radian(kHalfPi));
  // A quarter turn swaps the extents of the box.
  EXPECT_EQ(turned.bounding_box(), Rect2f(Point2f(-1, -2), Size2f(2, 4)));
  const RotateRect2i ri(Point2i(0, 0), Size2i(4, 2));
  EXPECT_EQ(ri.to_ring(), Ring2i({{2, 1}, {-2, 1}, {-2, -1}, {2, -1}}));
  EXPECT_EQ(ri.bounding_box(), Rect2i(Point2i(-2, -1), Size2i(4, 2)));
}

TEST(RotatedRectangles, IntegerCornersTruncateWhileConstructionRounds) {
  // Half sizes (1.9, 1.9) rotated by 0 give the corner (1.9, -1.9), truncated to (1, -1).
  const RotateRect2i r(Point2i(0, 0), Size2i(Size2f(3.8f, 3.8f)));  // size rounds to (4, 4)
  EXPECT_EQ(r.size, Size2i(4, 4));
  const RotateRect2f f(Point2f(0.6f, -0.6f), Size2f(3.8f, 3.8f));
  const RotateRect2i from_float(f);
  // Truncation would have given (0, 0).
  EXPECT_EQ(from_float.center, Point2i(1, -1));
  const RotateRect2i small(Point2i(0, 0), Size2i(3, 3));
  // The half size 1.5 is cut to 1, so the ring of a 3 by 3 rectangle is just 2 wide.
  EXPECT_EQ(small.to_ring(), Ring2i({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}));
  // The corner INT_MAX - 1 + 50 does not fit. Unlike a box's corners, which wrap, this one throws.
  const RotateRect2i huge(Point2i(INT_MAX - 1, 0), Size2i(100, 100));
  EXPECT_THROW(huge.to_ring(), boost::numeric::positive_overflow);
}

TEST(RotatedRectangles, NormAndCompatibleNorm) {
  struct Case {
    float angle, w, h;
    float norm_angle, norm_w, norm_h;
    float cv_angle, cv_w, cv_h;
  };
  // Both forms describe the same rectangle with an angle inside one quarter turn, swapping width
  // and height for each quarter turn taken off: 3 pi / 4 with 4 by 2 becomes pi / 4 with 2 by 4.
  // They differ at the end of the range, where norm() keeps 0 and the other form gives pi / 2 with
  // the sides swapped.
  const Case cases[] = {
      {3 * kPi / 4, 4, 2, kPi / 4, 2, 4, kPi / 4, 2, 4},
      {0, 4, 2, 0, 4, 2, kHalfPi, 2, 4},
      {-kPi / 4, 4, 2, kPi / 4, 2, 4, kPi / 4, 2, 4},
      {kPi / 3, 4, 2, kPi / 3, 4, 2, kPi / 3, 4, 2},
  };
  for (const Case& c : cases) {
    const RotateRect2f r(Point2f(1, 1), Size2f(c.w, c.h), Radian(c.angle));
    const RotateRect2f n = r.norm();
    EXPECT_NEAR(n.radian.radian, c.norm_angle, 1e-5) << c.angle;
    EXPECT_EQ(n.size, Size2f(c.norm_w, c.norm_h)) << c.angle;
    const RotateRect2f cv = r.norm_compatible_opencv();
    EXPECT_NEAR(cv.radian.radian, c.cv_angle, 1e-5) << c.angle;
    EXPECT_EQ(cv.size, Size2f(c.cv_w, c.cv_h)) << c.angle;
    EXPECT_EQ(n.center, r.center);
  }
}

TEST(RotatedRectangles, EqualityComparesAnglesModuloTwoPi) {
  const RotateRect2f a(Point2f(0, 0), Size2f(2, 1), Radian(0.1f));
  EXPECT_TRUE(a == RotateRect2f(Point2f(0, 0), Size2f(2, 1), Radian(0.1f + kTwoPi)));
  // 6.2831 is about 0.0001 short of a full turn, which is already too much to count as equal to 0.
  EXPECT_FALSE(RotateRect2f(Point2f(0, 0), Size2f(2, 1), Radian(0)) ==
               RotateRect2f(Point2f(0, 0), Size2f(2, 1), Radian(6.2831f)));
  EXPECT_TRUE(RotateRect2i(Point2i(1, 1), Size2i(2, 1), Radian(-0.5f)) ==
              RotateRect2i(Point2i(1, 1), Size2i(2, 1), Radian(kTwoPi - 0.5f)));
}

TEST(RotatedRectangles, MeasuresAndCompatibilityConstructor) {
  const RotateRect2f r(Point2f(0, 0), Size2f(2.5f, 4));
  EXPECT_FLOAT_EQ(r.area(), 10.0f);
  EXPECT_FLOAT_EQ(r.perimeter(), 13.0f);
  // The width is stored as 2^32 - 2 and the measures wrap as well: the area is -6 modulo 2^32, and
  // the perimeter is 2 * (-2 + 3) = 2.
  const RotateRect2i ri(Point2i(0, 0), Size2i(static_cast<unsigned>(-2), 3));
  EXPECT_EQ(ri.area(), 4294967290u);
  EXPECT_EQ(ri.perimeter(), 2u);
  // With separate width and height the point is a corner, not the centre: (1, 1) + (4, 2) / 2 =
  // (3, 2).
  const RotateRect2f origin_form(Point2f(1, 1), 4.0f, 2.0f);
  EXPECT_EQ(origin_form.center, Point2f(3, 2));
  const RotateRect2i origin_form_i(Point2i(1, 1), 4, 2, Radian(kHalfPi));
  EXPECT_EQ(origin_form_i.center, Point2i(0, 3));  // (1 - 1, 1 + 2), truncated
}

TEST(Circles, MeasuresAndEquality) {
  EXPECT_FLOAT_EQ(Circle2f(Point2f(0, 0), 1).area(), kPi);
  EXPECT_FLOAT_EQ(perimeter(Circle2i(Point2i(0, 0), 1)), 6.2831855f);
  // Equality allows a small tolerance: a radius off by 0.000001 passes, a centre off by 0.0001
  // does not.
  EXPECT_TRUE(Circle2i(Point2i(1, 2), 3) == Circle2i(Point2i(1, 2), 3.000001f));
  EXPECT_FALSE(Circle2f(Point2f(0, 0), 1) == Circle2f(Point2f(0, 0.0001f), 1));
  Circle2f c;
  convert(Arc2f(Point2f(1, 2), 3, Radian(0), Radian(1)), c);
  EXPECT_EQ(c, Circle2f(Point2f(1, 2), 3));
}

TEST(Ellipses, ConstructorsAndMeasures) {
  // Two foci and a point on the curve. The distances 9 and 1 add up to twice the major semi-axis,
  // giving 5; the minor one is sqrt(25 - 16) = 3 and the eccentricity 4 / 5.
  const Ellipse2f e(Point2f(-4, 0), Point2f(4, 0), Point2f(5, 0));
  EXPECT_EQ(e.center, Point2f(0, 0));
  EXPECT_NEAR(e.radian.radian, 0.0f, 1e-6);
  EXPECT_EQ(e.axis, Size2f(5, 3));
  EXPECT_FLOAT_EQ(e.ecc(), 0.8f);
  EXPECT_EQ(e.focus().first, Point2f(-4, 0));
  EXPECT_EQ(e.focus().second, Point2f(4, 0));
  EXPECT_FLOAT_EQ(e.area(), 15 * kPi);

  // The axes come out doubled, as the curve x^2 / 4 + y^2 = 4 has the semi-axes 4 and 2.
  const Ellipse2f standard(2.0f, 1.0f, 4.0f, Point2f(1, 1));
  EXPECT_EQ(standard.axis, Size2f(4, 2));

  Ellipse2f upright(Point2f(0, 0), 2.0f, 5.0f);
  // Puts the longer semi-axis first and adds a quarter turn, which keeps the shape the same.
  upright.correct();
  EXPECT_EQ(upright.axis, Size2f(5, 2));
  EXPECT_FLOAT_EQ(upright.radian.radian, kHalfPi);

  const Ellipse2f turned(Point2f(1, 1), Size2f(2, 1), Radian(kHalfPi));
  const Rect2f box = turned.bounding_box();
  // The long semi-axis now points along y, so the box spans 0 to 2 in x and -1 to 3 in y.
  EXPECT_EQ(box, Rect2f(Point2f(0, -1), Size2f(2, 4)));
}

TEST(Ellipses, NonPositiveSemiAxesThrowTheMessageText) {
  const char* const expected = "Error: major_semi_axis and minor_semi_axis must be positive value.";
  try {
    Ellipse2f(Point2f(0, 0), 3.0f, 0.0f);
    FAIL() << "no exception";
  } catch (const char* message) {
    EXPECT_STREQ(message, expected);
  }
  EXPECT_THROW(Ellipse2f(Point2f(0, 0), Size2f(-1, 2)), const char*);
  EXPECT_NO_THROW(Ellipse2f());
  // NaN gets through, since every ordered comparison of NaN with zero is false.
  EXPECT_NO_THROW(Ellipse2f(Point2f(0, 0), NAN, 1.0f));
}

TEST(Ellipses, EqualityComparesAnglesModuloTwoPi) {
  const Ellipse2f a(Point2f(0, 0), 2.0f, 1.0f, Radian(0.2f));
  EXPECT_TRUE(a == Ellipse2f(Point2f(0, 0), 2.0f, 1.0f, Radian(0.2f - kTwoPi)));
  EXPECT_FALSE(a == Ellipse2f(Point2f(0, 0), 2.0f, 1.1f, Radian(0.2f)));
}

TEST(Arcs, AngleLengthNormAndEquality) {
  // The arc runs forward from 3 pi / 2 through zero to pi / 2, a sweep of pi; with radius 2 its
  // length is 2 pi.
  const Arc2f arc(Point2f(0, 0), 2, Radian(3 * kPi / 2), Radian(kPi / 2));
  EXPECT_NEAR(arc.angle().radian, kPi, 1e-5);
  EXPECT_NEAR(arc.length(), 2 * kPi, 1e-5);
  Arc2f turned(Point2f(0, 0), 1, Radian(-1), Radian(7));
  // Brings each angle into one full turn by itself: -1 gains 2 pi, and 7 loses it and becomes
  // about 0.717.
  turned.norm();
  EXPECT_NEAR(turned.start_angle.radian, kTwoPi - 1, 1e-6);
  EXPECT_NEAR(turned.end_angle.radian, 7 - kTwoPi, 1e-6);
  // Start angles of 0 and 2 pi point the same way, yet the arcs are unequal, so call norm() before
  // comparing arcs by direction.
  EXPECT_FALSE(Arc2f(Point2f(0, 0), 1, Radian(0), Radian(1)) == Arc2f(Point2f(0, 0), 1, Radian(kTwoPi), Radian(1)));
}
