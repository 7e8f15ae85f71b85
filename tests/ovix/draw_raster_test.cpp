// The rasteriser's two ways of painting at full opacity: solid runs written straight into the image
// as they are generated, or collected into a pixel set and painted afterwards.  Both must give the
// same image, and the one-pixel lines and the filled rings the pixels of their definitions.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "engine/raster/raster.h"
#include "ovix/core/mat.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::Scalar;
namespace dd = ovix::draw_detail;

namespace {

using ovix::test::same;

// The shape drawn once through the direct writer and once through a kept pixel set.
void expect_same_both_ways(const Mat& start, const Scalar& color, const std::function<void(dd::PixelSet&)>& gen) {
  Mat direct = start.clone(), kept = start.clone();
  dd::PixelSet d(direct.cols, direct.rows);
  const dd::SpanWriter writer = dd::make_span_writer(direct, color);
  d.write_directly(&writer);
  gen(d);
  dd::paint(direct, d, color, 1.0);
  dd::PixelSet k(kept.cols, kept.rows);
  gen(k);
  dd::paint(kept, k, color, 1.0);
  ASSERT_TRUE(same(direct, kept));
}

// Pixels of the exact line between integer points, by its definition: along the major axis each
// step has minor = a + floor((2 t d + D) / (2 D)); a 4-connected line also has the corner pixel
// where minor changes.
Mat reference_line(int rows, int cols, int64_t ax, int64_t ay, int64_t bx, int64_t by, int connectivity) {
  Mat m(rows, cols, OV_8UC1, Scalar(0));
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < cols && y < rows) m.ptr(static_cast<int>(y))[x] = 1;
  };
  const bool steep = std::llabs(by - ay) > std::llabs(bx - ax);
  if (steep) {
    std::swap(ax, ay);
    std::swap(bx, by);
  }
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t dx = bx - ax, dy = by - ay;
  auto minor = [&](int64_t t) {
    if (dx == 0) return ay;
    return ay + static_cast<int64_t>(std::floor((2.0 * t * dy + dx) / (2.0 * dx)));
  };
  for (int64_t t = 0; t <= dx; ++t) {
    const int64_t mj = ax + t, mn = minor(t);
    steep ? plot(mn, mj) : plot(mj, mn);
    if (connectivity == 4 && t > 0 && minor(t - 1) != mn) steep ? plot(minor(t - 1), mj) : plot(mj, minor(t - 1));
  }
  return m;
}

}  // namespace

TEST(DrawRaster, LinesMatchTheirDefinitionAndBothPaintings) {
  std::mt19937 rng(2024);
  const Scalar color(200, 100, 50, 25);
  const int types[] = {OV_8UC1, OV_8UC3, OV_16UC2, OV_8UC4, OV_32FC2, OV_64FC1};
  for (int iter = 0; iter < 4000; ++iter) {
    const int rows = 1 + static_cast<int>(rng() % 40), cols = 1 + static_cast<int>(rng() % 40);
    const int reach = iter % 3 == 0 ? 200 : 60;
    std::uniform_int_distribution<int> u(-reach, reach);
    const int64_t ax = u(rng), ay = u(rng), bx = u(rng), by = u(rng);
    const int conn = iter % 2 ? 4 : 8;
    SCOPED_TRACE(::testing::Message() << ax << "," << ay << " " << bx << "," << by << " conn " << conn << " image "
                                      << cols << "x" << rows);
    const dd::Pt a{static_cast<double>(ax), static_cast<double>(ay)},
        b{static_cast<double>(bx), static_cast<double>(by)};
    Mat drawn(rows, cols, OV_8UC1, Scalar(0));
    dd::PixelSet set(cols, rows);
    const dd::SpanWriter writer = dd::make_span_writer(drawn, Scalar(1));
    set.write_directly(&writer);
    dd::line(set, a, b, conn);
    ASSERT_TRUE(same(drawn, reference_line(rows, cols, ax, ay, bx, by, conn)));
    Mat start(rows, cols, types[iter % 6], Scalar(7, 7, 7, 7));
    expect_same_both_ways(start, color, [&](dd::PixelSet& s) { dd::line(s, a, b, conn); });
  }
  // Ends far outside: clipped before the walk, painted the same both ways.
  const double far = INT_MIN;
  for (const dd::Pt& p : {dd::Pt{far, far}, dd::Pt{far, 13.0}, dd::Pt{1e300, -7.0}, dd::Pt{-3.0, -far}}) {
    for (int conn : {4, 8}) {
      expect_same_both_ways(Mat(30, 50, OV_8UC3, Scalar(1, 2, 3)), color, [&](dd::PixelSet& s) {
        dd::line(s, p, {20.0, 17.0}, conn);
      });
    }
  }
}

TEST(DrawRaster, FilledRingsMatchCentreCountingAndBothPaintings) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> u(-15.0, 55.0);
  for (int iter = 0; iter < 600; ++iter) {
    std::vector<dd::Ring> rings(1 + rng() % 2);
    for (dd::Ring& r : rings) {
      for (int k = 3 + static_cast<int>(rng() % 8); k > 0; --k) {
        // Half of the shapes on whole and half pixels, where centres fall on edges.
        const double x = u(rng), y = u(rng);
        r.push_back(iter % 2 ? dd::Pt{std::round(x * 2) / 2, std::round(y * 2) / 2} : dd::Pt{x, y});
      }
    }
    const dd::FillRule rule = iter % 3 == 0 ? dd::FillRule::kNonZero : dd::FillRule::kEvenOdd;
    // A centre is inside by the count of the edges crossing its row at or left of it (each edge
    // holding its upper end, not its lower one), signed by direction for the non-zero rule.
    Mat want(40, 40, OV_8UC1, Scalar(0));
    for (int y = 0; y < want.rows; ++y) {
      for (int x = 0; x < want.cols; ++x) {
        int winding = 0, count = 0;
        for (const dd::Ring& r : rings) {
          for (size_t i = 0; i < r.size(); ++i) {
            dd::Pt p = r[i], q = r[(i + 1) % r.size()];
            int dir = 1;
            if (p.y > q.y) {
              std::swap(p, q);
              dir = -1;
            }
            if (!(p.y <= y && y < q.y)) continue;
            if (p.x + (y - p.y) * ((q.x - p.x) / (q.y - p.y)) <= x) {
              winding += dir;
              ++count;
            }
          }
        }
        want.ptr(y)[x] = rule == dd::FillRule::kEvenOdd ? (count & 1) : winding != 0;
      }
    }
    Mat got(40, 40, OV_8UC1, Scalar(0));
    dd::PixelSet set(40, 40);
    const dd::SpanWriter writer = dd::make_span_writer(got, Scalar(1));
    set.write_directly(&writer);
    dd::fill_rings(set, rings, rule);
    ASSERT_TRUE(same(got, want)) << "iteration " << iter;
    // At an origin: pixel (x, y) of the set is pixel (x - 7, y + 5) of the rings, the same pixels.
    Mat moved(40, 40, OV_8UC1, Scalar(0));
    dd::PixelSet at(40, 40);
    const dd::SpanWriter moved_writer = dd::make_span_writer(moved, Scalar(1));
    at.write_directly(&moved_writer);
    dd::fill_rings(at, rings, rule, -7, 5);
    for (int y = 0; y < 35; ++y)
      for (int x = 7; x < 40; ++x) ASSERT_EQ(moved.ptr(y)[x], want.ptr(y + 5)[x - 7]) << "iteration " << iter;
    expect_same_both_ways(Mat(40, 40, OV_8UC3, Scalar(9, 9, 9)), Scalar(1, 2, 3),
                          [&](dd::PixelSet& s) { dd::fill(s, rings, rule, 8); });
    expect_same_both_ways(Mat(40, 40, OV_16UC1, Scalar(9)), Scalar(300),
                          [&](dd::PixelSet& s) { dd::stroke(s, rings[0], true, 1 + iter % 5, iter % 2 ? 4 : 8); });
  }
}

TEST(DrawRaster, FilledEllipsesAreTheTrueCurveHalfOpen) {
  struct Case {
    double cx, cy, a, b, rotation;
  } cases[] = {{20.3, 18.7, 15.0, 6.5, 0.7}, {19.5, 20.0, 7.5, 7.5, 0.0}, {20, 20, 10, 10, 0.0},
               {10.25, 30.5, 12.0, 3.0, -1.2}, {-3.4, 5.1, 14.0, 9.0, 2.5}, {25, 15, 0.4, 0.3, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cx << "," << c.cy << " " << c.a << "x" << c.b << " " << c.rotation);
    Mat got(40, 40, OV_8UC1, Scalar(0)), moved(40, 40, OV_8UC1, Scalar(0));
    dd::PixelSet set(40, 40), at(40, 40);
    const dd::SpanWriter writer = dd::make_span_writer(got, Scalar(1)), moved_writer = dd::make_span_writer(moved, Scalar(1));
    set.write_directly(&writer);
    at.write_directly(&moved_writer);
    dd::fill_ellipse(set, {c.cx, c.cy}, c.a, c.b, c.rotation);
    dd::fill_ellipse(at, {c.cx, c.cy}, c.a, c.b, c.rotation, 3, -4);
    const double co = std::cos(c.rotation), si = std::sin(c.rotation);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const double dx = x - c.cx, dy = y - c.cy;
        const double u = (co * dx + si * dy) / c.a, v = (-si * dx + co * dy) / c.b, q = u * u + v * v;
        // Inside the curve; on it (the circle about (20, 20)) only left of the centre.
        const bool in = q < 1 - 1e-12 || (std::abs(q - 1) <= 1e-12 && si == 0.0 && dx < 0);
        EXPECT_EQ(got.ptr(y)[x] != 0, in) << x << "," << y;
        // At the origin (3, -4) pixel (x, y) sits at (x - 3, y + 4) of the set.
        if (y + 4 < 40 && x >= 3) {
          EXPECT_EQ(moved.ptr(y + 4)[x - 3], got.ptr(y)[x]) << x << "," << y;
        }
      }
    }
  }
}

TEST(DrawRaster, SolidRunsOfEveryLengthAndPixelSize) {
  const int types[] = {OV_8UC1, OV_8UC2, OV_8UC3, OV_8UC4, OV_16UC3, OV_32FC3, OV_64FC3, OV_64FC4};
  for (int type : types) {
    for (int x0 = 0; x0 < 4; ++x0) {
      for (int x1 = x0; x1 < x0 + 70; ++x1) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " pixels " << x0 << ".." << x1);
        expect_same_both_ways(Mat(3, 80, type, Scalar(5, 6, 7, 8)), Scalar(101, 102, 103, 104),
                              [&](dd::PixelSet& s) { s.span(1, x0, x1); });
      }
    }
  }
}
