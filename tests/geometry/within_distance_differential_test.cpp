// within, covered_by and distance of the geometries that Boost.Geometry answers, checked against
// Boost.Geometry run directly on its own model types (closed counter-clockwise rings) over random
// inputs with a fixed seed. Coordinates lie on a small grid so that many inputs touch, share
// edges or meet at vertices.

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

// Draws random shapes with coordinate type T from one engine, so the calls form a single sequence:
// adding, removing or reordering a draw changes the inputs of later rounds for the same seed.
template <typename T>
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Both bounds are inclusive: grid(0, 2) gives 0, 1 or 2.
  int grid(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // A braced list is evaluated left to right, so x is drawn before y.
  typename Ours<T>::Point point() { return {static_cast<T>(grid(0, 20)), static_cast<T>(grid(0, 20))}; }

  // A star-shaped counter-clockwise ring around (cx, cy), snapped to the grid.
  typename Ours<T>::Ring star(int cx, int cy, int r_min, int r_max) {
    // Sorting the angles makes the vertices run counter-clockwise around the centre. After
    // rounding, neighbours can still coincide or the ring can touch itself, so a valid ring is not
    // promised here.
    const int k = grid(3, 8);
    std::vector<double> angles(k);
    for (double& a : angles) a = std::uniform_real_distribution<double>(0.0, 2.0 * M_PI)(rng_);
    std::sort(angles.begin(), angles.end());
    typename Ours<T>::Ring ring;
    for (double a : angles) {
      const double r = grid(r_min, r_max);
      // The first vertex is not repeated at the end, so the ring stays open. With cx = cy = 10, r
      // = 5 and an angle of pi/2 the vertex is (10, 15).
      ring.emplace_back(static_cast<T>(std::lround(cx + r * std::cos(a))), static_cast<T>(std::lround(cy + r * std::sin(a))));
    }
    return ring;
  }

  typename Ours<T>::Polygon polygon() {
    const int cx = grid(6, 14);
    const int cy = grid(6, 14);
    typename Ours<T>::Polygon polygon;
    polygon.outer = star(cx, cy, 4, 9);
    // About one polygon in three gets a hole. It shares the outer ring's centre, but its radius of
    // 1 or 2 does not guarantee that it lies inside: an outer ring with few vertices may have a
    // side that passes closer to the centre than that.
    if (grid(0, 2) == 0) {
      auto hole = star(cx, cy, 1, 2);
      // star runs counter-clockwise, and a hole has to run the other way round from its outer
      // ring.
      std::reverse(hole.begin(), hole.end());
      polygon.inners.push_back(hole);
    }
    return polygon;
  }

  typename Ours<T>::LineString line() {
    typename Ours<T>::LineString line;
    // Two to four independent points, so a line may repeat a point or cross itself.
    const int n = grid(2, 4);
    for (int i = 0; i < n; ++i) line.push_back(point());
    return line;
  }

  typename Ours<T>::Rect rect() {
    // Drawing the corners in two statements fixes their order. They are passed on unsorted, and an
    // equal x or y gives a box of zero width or height.
    const auto a = point();
    const auto b = point();
    return typename Ours<T>::Rect(a, b);
  }

 private:
  // The standard fixes the engine's output but not the results of the distributions, so a seed may
  // give other shapes under another standard library.
  std::mt19937 rng_;
};

// Collects mismatches and reports the first few with their inputs.
class Mismatches {
 public:
  // V is deduced from both answers, so they must have the same type. Bools print as 1 and 0 in the
  // message.
  template <typename MA, typename MB, typename V>
  void check(const char* what, const MA& a, const MB& b, V ours, V expected) {
    ++checked_;
    if (ours == expected) return;
    // The count goes on past five while the messages stop, so the caller's final check still sees
    // the full total. ADD_FAILURE does not end the test.
    if (++count_ <= 5) {
      ADD_FAILURE() << what << ": ours " << ours << ", Boost " << expected << " for " << model_wkt(a) << " | "
                    << model_wkt(b);
    }
  }
  template <typename MA, typename MB>
  void check_distance(const char* what, const MA& a, const MB& b, float ours, double expected) {
    ++checked_;
    // The tolerance is absolute up to a distance of 1 and relative beyond it: 1e-6 at 0.5, but
    // 2e-5 at 20. Boost's double is first rounded to float, so its extra digits do not count as a
    // difference. A NaN on either side fails this comparison and is counted as a mismatch.
    if (std::fabs(ours - static_cast<float>(expected)) <= 1e-6f * std::max(1.0f, std::fabs(ours))) return;
    if (++count_ <= 5) {
      ADD_FAILURE() << what << ": ours " << ours << ", Boost " << expected << " for " << model_wkt(a) << " | "
                    << model_wkt(b);
    }
  }
  int count() const { return count_; }
  int checked() const { return checked_; }

 private:
  int count_ = 0;
  int checked_ = 0;
};

// Rounds attempted, not comparisons made: the containment tests skip rounds with invalid shapes.
constexpr int kRounds = 3000;

template <typename T>
void run_containment(unsigned seed) {
  Generator<T> gen(seed);
  Mismatches m;
  for (int round = 0; round < kRounds; ++round) {
    const auto poly_a = gen.polygon();
    const auto poly_b = gen.polygon();
    const auto model_a = to_model<T>(poly_a);
    const auto model_b = to_model<T>(poly_b);
    // Boost's predicates need valid input, so a round with a self-crossing ring or a hole that
    // leaves its outer ring is dropped. Its remaining shapes are then not drawn, and the next
    // round goes on from this point of the sequence.
    if (!bg::is_valid(model_a) || !bg::is_valid(model_b)) continue;
    // The outer ring without its hole. It needs no validity check of its own, as a valid polygon
    // has a valid outer ring.
    const auto& ring_a = poly_a.outer;
    const auto model_ring_a = to_model<T>(ring_a);
    const auto line = gen.line();
    const auto model_line = to_model<T>(line);
    const auto point = gen.point();
    const auto model_point = to_model<T>(point);
    const auto rect = gen.rect();
    const auto model_rect = to_model<T>(rect);

// Expands to two statements, so it cannot be the body of an if without braces. The labels come
// from the argument names, as in "within point poly_b". Boost gets reference_form of the models,
// while a mismatch prints the models themselves.
#define MERIDEX_COMPARE(A, B, MA, MB)                                                           \
  m.check("within " #A " " #B, MA, MB, mg::within(A, B),                                      \
          bg::within(reference_form(MA), reference_form(MB)));                                \
  m.check("covered_by " #A " " #B, MA, MB, mg::covered_by(A, B),                              \
          bg::covered_by(reference_form(MA), reference_form(MB)))

    MERIDEX_COMPARE(point, poly_b, model_point, model_b);
    MERIDEX_COMPARE(point, ring_a, model_point, model_ring_a);
    MERIDEX_COMPARE(point, line, model_point, model_line);
    MERIDEX_COMPARE(point, rect, model_point, model_rect);
    // The same line meets poly_a with its hole, if it has one, and then the outer ring alone, so a
    // mismatch in just the first points to the handling of holes.
    MERIDEX_COMPARE(line, poly_a, model_line, model_a);
    MERIDEX_COMPARE(line, ring_a, model_line, model_ring_a);
    MERIDEX_COMPARE(poly_a, poly_b, model_a, model_b);
    MERIDEX_COMPARE(ring_a, poly_b, model_ring_a, model_b);
    MERIDEX_COMPARE(poly_b, ring_a, model_b, model_ring_a);
    const auto line_b = gen.line();
    const auto model_line_b = to_model<T>(line_b);
    MERIDEX_COMPARE(line, line_b, model_line, model_line_b);
  }
#undef MERIDEX_COMPARE
  EXPECT_EQ(m.count(), 0) << "of " << m.checked() << " comparisons";
  // A valid round makes 20 comparisons, so exceeding 30,000 takes more than 1,500 valid rounds out
  // of 3,000. Without this check, a generator that gave mostly invalid shapes would pass
  // unnoticed.
  EXPECT_GT(m.checked(), kRounds * 10);
}

TEST(WithinDifferential, FloatAgainstBoostModelTypes) { run_containment<float>(20240611u); }
TEST(WithinDifferential, IntegerAgainstBoostModelTypes) { run_containment<int>(20240612u); }

TEST(WithinDifferential, MultiPolygonsAgainstBoostModelTypes) {
  Generator<float> gen(20240613u);
  Mismatches m;
  for (int round = 0; round < kRounds; ++round) {
    mg::MultiPolygon2f multi;
    Model<float>::MultiPolygon model_multi;
    // Unshifted polygons span at most x -3..23, since centres lie at 6 to 14 and radii reach 9.
    // The second part moves by 25 to 22..48, so the parts rarely meet, and the validity check
    // below drops rounds where they overlap.
    for (int i = 0; i < 2; ++i) {
      auto p = gen.polygon();
      for (auto& q : p.outer) q.x += 25.0f * static_cast<float>(i);
      // A hole has to move with its outer ring, and before to_model reads the coordinates, or the
      // model would describe another shape.
      for (auto& hole : p.inners)
        for (auto& q : hole) q.x += 25.0f * static_cast<float>(i);
      multi.push_back(p);
      model_multi.push_back(to_model<float>(p));
    }
    if (!bg::is_valid(model_multi)) continue;
    // This polygon is not shifted, so it can reach the second part only in the strip from x = 22
    // to 23.
    const auto poly = gen.polygon();
    const auto model_poly = to_model<float>(poly);
    if (!bg::is_valid(model_poly)) continue;
    const auto line = gen.line();
    const auto model_line = to_model<float>(line);
    const auto point = gen.point();
    const auto model_point = to_model<float>(point);

    m.check("covered_by point multi", model_point, model_multi, mg::covered_by(point, multi),
            bg::covered_by(model_point, model_multi));
    m.check("covered_by line multi", model_line, model_multi, mg::covered_by(line, multi),
            bg::covered_by(model_line, model_multi));
    m.check("within polygon multi", model_poly, model_multi, mg::within(poly, multi), bg::within(model_poly, model_multi));
    m.check("covered_by polygon multi", model_poly, model_multi, mg::covered_by(poly, multi),
            bg::covered_by(model_poly, model_multi));
    m.check("within multi polygon", model_multi, model_poly, mg::within(multi, poly), bg::within(model_multi, model_poly));
    // A shape against itself makes all its edges coincide, which random pairs hardly ever do.
    m.check("within multi multi", model_multi, model_multi, mg::within(multi, multi), bg::within(model_multi, model_multi));
  }
  EXPECT_EQ(m.count(), 0) << "of " << m.checked() << " comparisons";
}

// Compares nine pairs in both argument orders and skips no round, so a full run makes 3,000 x 18 =
// 54,000 comparisons.
template <typename T>
void run_distance(unsigned seed) {
  Generator<T> gen(seed);
  Mismatches m;
  for (int round = 0; round < kRounds; ++round) {
    const auto poly_a = gen.polygon();
    auto poly_b = gen.polygon();
    // Move the second polygon away now and then, so that not every distance is 0.
    const T shift = static_cast<T>(gen.grid(0, 1) * 15);
    // A shift of 15 moves the polygon's possible span to x 12..38, which can still overlap
    // poly_a's -3..23, so a shifted pair may be apart or not.
    for (auto& p : poly_b.outer) p.x += shift;
    for (auto& hole : poly_b.inners)
      for (auto& p : hole) p.x += shift;
    const auto model_a = to_model<T>(poly_a);
    const auto model_b = to_model<T>(poly_b);
    const auto model_ring_a = to_model<T>(poly_a.outer);
    const auto line = gen.line();
    const auto model_line = to_model<T>(line);
    const auto point = gen.point();
    const auto model_point = to_model<T>(point);
    const auto rect = gen.rect();
    const auto model_rect = to_model<T>(rect);
    const typename Ours<T>::Segment segment(gen.point(), gen.point());
    const auto model_segment = to_model<T>(segment);

// Boost gets its arguments in the same order as the call under test, so the overloads for the
// swapped order are checked in their own right.
#define MERIDEX_COMPARE(A, B, MA, MB)                                                  \
  m.check_distance("distance " #A " " #B, MA, MB, mg::distance(A, B), bg::distance(MA, MB)); \
  m.check_distance("distance " #B " " #A, MB, MA, mg::distance(B, A), bg::distance(MB, MA))

    MERIDEX_COMPARE(point, poly_a, model_point, model_a);
    MERIDEX_COMPARE(point, poly_a.outer, model_point, model_ring_a);
    MERIDEX_COMPARE(point, line, model_point, model_line);
    MERIDEX_COMPARE(point, rect, model_point, model_rect);
    MERIDEX_COMPARE(line, poly_b, model_line, model_b);
    MERIDEX_COMPARE(poly_a, poly_b, model_a, model_b);
    MERIDEX_COMPARE(poly_a.outer, rect, model_ring_a, model_rect);
    MERIDEX_COMPARE(segment, poly_b, model_segment, model_b);
    MERIDEX_COMPARE(segment, rect, model_segment, model_rect);
#undef MERIDEX_COMPARE
  }
  EXPECT_EQ(m.count(), 0) << "of " << m.checked() << " comparisons";
}

TEST(DistanceDifferential, FloatAgainstBoostModelTypes) { run_distance<float>(20240614u); }
// Integer coordinates still give fractional distances, such as 1.414 from (0, 0) to (1, 1), so
// these go through the same float comparison.
TEST(DistanceDifferential, IntegerAgainstBoostModelTypes) { run_distance<int>(20240615u); }

}  // namespace
