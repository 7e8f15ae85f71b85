// distance of large polygons, line strings, multi-polygons and rotated rectangles (100 to 1,000
// points, with holes), checked against Boost.Geometry run directly on its own model types over
// random inputs with a fixed seed. The library measures these pairs by a pruned search of its own,
// so the float results must be identical to Boost's, not merely close. The placements cover apart,
// touching, overlapping, nested (inside the other's hole), and near misses whose extents overlap.
// Small inputs and degenerate or empty ones are in the placements too, so every route is taken.

// Boost.Geometry's envelope and rescaling code trips GCC's maybe-uninitialized analysis at -O3
// (a false positive).
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/boost_models.h"

namespace {

template <typename T>
class Shapes {
 public:
  explicit Shapes(unsigned seed) : rng_(seed) {}

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int count(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Coordinates on a grid of quarter units (exact in float), or whole units for integers.
  T snap(double v) const {
    return std::is_integral<T>::value ? static_cast<T>(std::lround(v)) : static_cast<T>(std::round(v * 4.0) / 4.0);
  }

  // A star-shaped counter-clockwise ring of n points around (cx, cy) with radii in [r_lo, r_hi].
  typename Ours<T>::Ring star(int n, double cx, double cy, double r_lo, double r_hi) {
    typename Ours<T>::Ring ring;
    const double step = 2.0 * M_PI / n;
    for (int i = 0; i < n; ++i) {
      const double a = step * (i + uniform(0.0, 0.5));
      const double r = uniform(r_lo, r_hi);
      ring.emplace_back(snap(cx + r * std::cos(a)), snap(cy + r * std::sin(a)));
    }
    return ring;
  }

  // An outer ring of radii in [0.6 r, r]; with a hole, a clockwise inner ring of radii in
  // [0.35 r, 0.5 r].
  typename Ours<T>::Polygon polygon(int n, double cx, double cy, double r, bool hole) {
    typename Ours<T>::Polygon polygon;
    polygon.outer = star(n, cx, cy, 0.6 * r, r);
    if (hole) {
      auto inner = star(std::max(3, n / 2), cx, cy, 0.35 * r, 0.5 * r);
      std::reverse(inner.begin(), inner.end());
      polygon.inners.push_back(inner);
    }
    return polygon;
  }

  // A random walk of n points starting at (x, y).
  typename Ours<T>::LineString walk(int n, double x, double y, double step) {
    typename Ours<T>::LineString line;
    for (int i = 0; i < n; ++i) {
      line.emplace_back(snap(x), snap(y));
      x += uniform(-step, step);
      y += uniform(-step, step);
    }
    return line;
  }

  int size() { return count(0, 3) == 0 ? count(3, 30) : count(100, 1000); }

 private:
  std::mt19937 rng_;
};

template <typename T>
typename Ours<T>::Polygon moved(typename Ours<T>::Polygon polygon, T dx, T dy) {
  auto move = [&](typename Ours<T>::Ring& ring) {
    for (auto& p : ring) {
      p.x += dx;
      p.y += dy;
    }
  };
  move(polygon.outer);
  for (auto& inner : polygon.inners) move(inner);
  return polygon;
}

// Counts mismatches (exact float equality, both argument orders) and reports the first few.
class Comparison {
 public:
  template <typename A, typename B, typename MA, typename MB>
  void check(const char* what, const A& a, const B& b, const MA& ma, const MB& mb) {
    compare(what, ma, mb, mg::distance(a, b), mg::distance(b, a));
  }
  // For the pairs that exist in one order only (a multi-polygon first).
  template <typename A, typename B, typename MA, typename MB>
  void check_forward(const char* what, const A& a, const B& b, const MA& ma, const MB& mb) {
    const float forward = mg::distance(a, b);
    compare(what, ma, mb, forward, forward);
  }
  template <typename MA, typename MB>
  void compare(const char* what, const MA& ma, const MB& mb, float forward, float backward) {
    const float expected = static_cast<float>(bg::distance(ma, mb));
    ++checked_;
    if (expected == 0.0f) ++zeros_;
    if (forward == expected && backward == expected) return;
    if (++mismatches_ <= 5) {
      ADD_FAILURE() << what << ": ours " << forward << " / " << backward << ", Boost " << expected << " for "
                    << model_wkt(ma).substr(0, 300) << " | " << model_wkt(mb).substr(0, 300);
    }
  }
  void expect_clean(int at_least) const {
    EXPECT_EQ(mismatches_, 0) << "of " << checked_ << " comparisons";
    EXPECT_GE(checked_, at_least);
    // Both answers must be well represented: intersecting (0) and apart.
    EXPECT_GT(zeros_, checked_ / 10);
    EXPECT_LT(zeros_, checked_ - checked_ / 10);
  }

 private:
  int checked_ = 0;
  int zeros_ = 0;
  int mismatches_ = 0;
};

constexpr int kRounds = 150;

// Where the second polygon goes relative to the first (centred at the origin, radius r).
enum class Placement { kApart, kNear, kTouching, kInHole, kInside, kCount };

template <typename T>
void run_polygons(unsigned seed) {
  Shapes<T> gen(seed);
  Comparison cmp;
  const double r = std::is_integral<T>::value ? 2000.0 : 100.0;
  for (int round = 0; round < kRounds; ++round) {
    const auto placement = static_cast<Placement>(round % static_cast<int>(Placement::kCount));
    const bool hole = placement == Placement::kInHole || gen.count(0, 1) == 0;
    const auto a = gen.polygon(gen.size(), 0.0, 0.0, r, hole);
    typename Ours<T>::Polygon b;
    switch (placement) {
      case Placement::kApart:
        b = gen.polygon(gen.size(), gen.uniform(2.1, 4.0) * r, gen.uniform(-2.0, 2.0) * r, r, gen.count(0, 1) == 0);
        break;
      case Placement::kNear:  // the extents overlap; the outlines may or may not
        b = gen.polygon(gen.size(), gen.uniform(1.3, 1.9) * r, gen.uniform(-0.5, 0.5) * r, r, gen.count(0, 1) == 0);
        break;
      case Placement::kTouching: {
        // b's leftmost vertex put on a's rightmost one: they meet on one vertical line.
        const auto other = gen.polygon(gen.size(), 0.0, 0.0, r, gen.count(0, 1) == 0);
        auto by_x = [](const auto& p, const auto& q) { return p.x < q.x; };
        const auto right = *std::max_element(a.outer.begin(), a.outer.end(), by_x);
        const auto left = *std::min_element(other.outer.begin(), other.outer.end(), by_x);
        b = moved<T>(other, right.x - left.x, right.y - left.y);
        break;
      }
      case Placement::kInHole:  // disjoint, inside a's hole: nothing is ruled out by the extents
        b = gen.polygon(gen.size(), gen.uniform(-0.05, 0.05) * r, gen.uniform(-0.05, 0.05) * r, 0.3 * r, false);
        break;
      default:  // inside a or across its outline
        b = gen.polygon(gen.size(), gen.uniform(-0.6, 0.6) * r, gen.uniform(-0.6, 0.6) * r, 0.2 * r, false);
        break;
    }
    const auto ma = to_model<T>(a);
    const auto mb = to_model<T>(b);
    cmp.check("polygon polygon", a, b, ma, mb);
    cmp.check("ring polygon", a.outer, b, to_model<T>(a.outer), mb);
    cmp.check("ring ring", a.outer, b.outer, to_model<T>(a.outer), to_model<T>(b.outer));

    // A line string around b's place, and a rotated rectangle.
    const auto line = gen.walk(gen.size(), b.outer.front().x, b.outer.front().y, 0.1 * r);
    cmp.check("line string polygon", line, a, to_model<T>(line), ma);
    cmp.check("line string ring", line, a.outer, to_model<T>(line), to_model<T>(a.outer));
    const auto other_line = gen.walk(gen.size(), gen.uniform(-r, r), gen.uniform(-r, r), 0.1 * r);
    cmp.check("line string line string", line, other_line, to_model<T>(line), to_model<T>(other_line));
    using RotateRect = typename Ours<T>::RotateRect;
    const RotateRect rect(b.outer.back(), typename Ours<T>::Size(gen.snap(0.2 * r), gen.snap(0.1 * r)),
                          mg::Radian(static_cast<float>(gen.uniform(0.0, 3.0))));
    cmp.check("rotated rectangle polygon", rect, a, to_model<T>(rect.to_ring()), ma);
  }
  cmp.expect_clean(kRounds * 7);
}

TEST(DistanceLargeDifferential, FloatPolygonsLinesAndRings) { run_polygons<float>(20241216u); }
TEST(DistanceLargeDifferential, IntegerPolygonsLinesAndRings) { run_polygons<int>(20241217u); }

TEST(DistanceLargeDifferential, FloatMultiPolygons) {
  Shapes<float> gen(20241218u);
  Comparison cmp;
  for (int round = 0; round < kRounds; ++round) {
    mg::MultiPolygon2f multi;
    Model<float>::MultiPolygon model_multi;
    const int parts = gen.count(1, 3);
    for (int i = 0; i < parts; ++i) {
      multi.push_back(gen.polygon(gen.size(), 250.0 * i, 0.0, 100.0, gen.count(0, 1) == 0));
      model_multi.push_back(to_model<float>(multi.back()));
    }
    const auto polygon = gen.polygon(gen.size(), gen.uniform(-100.0, 600.0), gen.uniform(-300.0, 300.0), 60.0, false);
    cmp.check_forward("multi-polygon polygon", multi, polygon, model_multi, to_model<float>(polygon));
    const auto line = gen.walk(gen.size(), gen.uniform(-100.0, 600.0), gen.uniform(-200.0, 200.0), 10.0);
    cmp.check_forward("multi-polygon line string", multi, line, model_multi, to_model<float>(line));
    cmp.check_forward("multi-polygon multi-polygon", multi, mg::MultiPolygon2f{polygon}, model_multi,
              Model<float>::MultiPolygon{to_model<float>(polygon)});
  }
  cmp.expect_clean(kRounds * 3);
}

// Inputs that the search leaves to Boost keep Boost's answers and exceptions.
TEST(DistanceLargeDifferential, DegenerateInputsKeepBoostBehaviour) {
  Shapes<float> gen(20241219u);
  const auto big = gen.polygon(500, 0.0f, 0.0f, 100.0f, true);
  const mg::LineString2f one_point{mg::Point2f(300, 0)};
  EXPECT_EQ(mg::distance(big, one_point), static_cast<float>(bg::distance(to_model<float>(big), to_model<float>(one_point))));
  mg::Polygon2f two_point_hole = big;
  two_point_hole.inners.push_back(mg::Ring2f{mg::Point2f(0, 0), mg::Point2f(1, 1)});
  const auto far_line = gen.walk(300, 400.0, 0.0, 5.0);
  EXPECT_EQ(mg::distance(two_point_hole, far_line),
            static_cast<float>(bg::distance(to_model<float>(two_point_hole), to_model<float>(far_line))));
  EXPECT_THROW(mg::distance(big, mg::Polygon2f{}), boost::geometry::empty_input_exception);
  EXPECT_THROW(mg::distance(mg::LineString2f{}, big), boost::geometry::empty_input_exception);
  EXPECT_THROW(mg::distance(mg::MultiPolygon2f{}, big), boost::geometry::empty_input_exception);
}

}  // namespace
