// The predicates that the library hands to Boost.Geometry (disjoint, intersects, equals, crosses,
// overlaps, touches) against Boost.Geometry called directly on its own model types with closed
// rings, over random inputs with a fixed seed. Coordinates lie on a small grid so that touching
// edges, shared vertices and collinear points are frequent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/boost_models.h"

namespace {

// One random value of every type, in both representations.
template <typename Coord>
struct Shapes {
  using K = Ours<Coord>;
  using M = Model<Coord>;
  // Members come in pairs, x and x_m. MERIDEX_DIFF builds the second name by pasting _m onto the
  // first, so a new member needs its partner under exactly that name.
  typename K::Point point;
  typename M::Point point_m;
  typename K::LineString line;
  typename M::LineString line_m;
  typename K::Ring ring;
  typename M::Ring ring_m;
  typename K::Polygon polygon;
  typename M::Polygon polygon_m;
  typename K::Rect rect;
  typename M::Box rect_m;
  typename K::RotateRect rotate;
  typename M::Ring rotate_m;
  // Present in Shapes<int> as well, filled from float copies of the integer rings, but only
  // compare_multi reads it, and that takes Shapes<float>.
  mg::MultiPolygon2f multi;  // float only
  Model<float>::MultiPolygon multi_m;
};

// The engine is the only state, so a seed fixes the whole sequence of shapes. Adding, removing or
// reordering a single draw changes the inputs of every later round.
template <typename Coord>
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Draws are sequenced one statement at a time: the order in which a compiler evaluates function
  // arguments is its own, and would make the inputs (and so what is tested) differ between builds.
  int grid(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Both bounds are inclusive, so the default range has 11 x 11 = 121 possible points, few enough
  // for independent draws to coincide often.
  typename Model<Coord>::Point model_point(int lo = 0, int hi = 10) {
    const int x = grid(lo, hi);
    const int y = grid(lo, hi);
    return typename Model<Coord>::Point(static_cast<Coord>(x), static_cast<Coord>(y));
  }

  // The centre and radius are drawn here, in named locals, for callers that do not need to know
  // the centre afterwards.
  typename Model<Coord>::Ring random_star(int lo, int hi, int radius_lo, int radius_hi) {
    const int cx = grid(lo, hi);
    const int cy = grid(lo, hi);
    const int radius = grid(radius_lo, radius_hi);
    return star(cx, cy, radius);
  }

  // A star-shaped ring round a centre: vertices sorted by angle, counter-clockwise, closed. When
  // the vertices leave a gap of more than half a turn, the edge across it could cut the others:
  // the centre joins the ring there, so that the ring stays simple (a fan from the centre).
  typename Model<Coord>::Ring star(int cx, int cy, int radius) {
    // Keying by angle sorts the vertices and keeps one per direction. Round centre (5, 5), the
    // points (6, 6) and (7, 7) both have angle pi/4, so whichever is drawn second is dropped by
    // emplace.
    std::map<double, typename Model<Coord>::Point> by_angle;
    const int n = grid(3, 7);
    // Draws that hit the centre or a taken direction add nothing, so attempts are capped at 4 * n.
    // The ring may therefore end up with fewer than n vertices.
    for (int i = 0; i < 4 * n && static_cast<int>(by_angle.size()) < n; ++i) {
      const int x = grid(cx - radius, cx + radius);
      const int y = grid(cy - radius, cy + radius);
      // The centre has no direction: atan2(0, 0) returns 0, which would file it among the vertices
      // at angle 0.
      if (x == cx && y == cy) continue;
      by_angle.emplace(std::atan2(y - cy, x - cx),
                       typename Model<Coord>::Point(static_cast<Coord>(x), static_cast<Coord>(y)));
    }
    // angles[i] belongs to ring[i] only until the rotation below, which moves the ring alone. That
    // is why the loop breaks straight after it.
    std::vector<double> angles;
    typename Model<Coord>::Ring ring;
    for (const auto& entry : by_angle) {
      angles.push_back(entry.first);
      ring.push_back(entry.second);
    }
    // The gaps add up to a full turn, so at most one can exceed half a turn and the search may
    // stop at the first. Rings of fewer than two vertices have no gap to measure.
    for (std::size_t i = 0; ring.size() >= 2 && i < ring.size(); ++i) {
      // The last gap wraps round to the first angle. With angles 0, 1 and 2 it is 0 + 6.28 - 2 =
      // 4.28, which is more than pi, so the centre is inserted there.
      const double gap = i + 1 < ring.size() ? angles[i + 1] - angles[i] : angles[0] + 2 * M_PI - angles[i];
      if (gap > M_PI) {
        // Brings the vertex after the gap to the front, leaving the one before it at the back, so
        // that the appended centre falls between the two. For the wrapping gap the modulo gives 0
        // and nothing moves.
        std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>((i + 1) % ring.size()), ring.end());
        ring.push_back(typename Model<Coord>::Point(static_cast<Coord>(cx), static_cast<Coord>(cy)));
        break;
      }
    }
    // Closes the ring by repeating its first point, which the open copies later drop again.
    if (!ring.empty()) ring.push_back(ring.front());
    return ring;
  }

  // Most shapes are built in model form first and copied to the library form, so both come from
  // the same draws. The rotated rectangle and the multi-polygon go the other way, from library to
  // model.
  Shapes<Coord> next() {
    using K = Ours<Coord>;
    using M = Model<Coord>;
    Shapes<Coord> s;
    s.point_m = model_point();
    s.point = to_lib(s.point_m);

    // The points are drawn independently, so a line string may repeat a point, double back or
    // cross itself.
    const int line_points = grid(2, 4);
    for (int i = 0; i < line_points; ++i) s.line_m.push_back(model_point());
    for (const auto& p : s.line_m) s.line.push_back(to_lib(p));

    // Centres of 3 to 7 with radii of 2 to 4 keep the coordinates between -1 and 11, about the
    // range of the points and lines.
    s.ring_m = random_star(3, 7, 2, 4);
    s.ring = open_copy(s.ring_m);

    // A polygon, with a small clockwise hole about its centre when that fits.
    const int cx = grid(3, 7);
    // The centre is drawn here rather than by random_star because the hole below is placed
    // relative to it.
    const int cy = grid(3, 7);
    s.polygon_m.outer() = star(cx, cy, 4);
    if (grid(0, 1) == 1) {
      // A right triangle with legs of length 1 whose first corner is the star's centre; the
      // repeated front point closes it.
      typename M::Ring hole;
      hole.push_back(typename M::Point(static_cast<Coord>(cx), static_cast<Coord>(cy)));
      hole.push_back(typename M::Point(static_cast<Coord>(cx), static_cast<Coord>(cy + 1)));
      hole.push_back(typename M::Point(static_cast<Coord>(cx + 1), static_cast<Coord>(cy)));
      hole.push_back(hole.front());
      // The hole is tried on a copy. When it does not fit, for instance because it reaches outside
      // the outer ring, the polygon keeps its plain outline.
      typename M::Polygon with_hole = s.polygon_m;
      with_hole.inners().push_back(hole);
      if (bg::is_valid(with_hole)) s.polygon_m = with_hole;
    }
    // Copied only after the hole has been settled, so both forms agree on whether there is one.
    s.polygon.outer = open_copy(s.polygon_m.outer());
    for (const auto& inner : s.polygon_m.inners()) s.polygon.inners.push_back(open_copy(inner));

    const int x = grid(0, 8);
    const int y = grid(0, 8);
    const int w = grid(1, 4);
    const int h = grid(1, 4);
    s.rect = typename K::Rect(typename K::Point(static_cast<Coord>(x), static_cast<Coord>(y)), static_cast<Coord>(w),
                              static_cast<Coord>(h));
    // The library rectangle takes a corner and a size, the Boost box two opposite corners. With x
    // = 3 and w = 2, both span 3 to 5.
    s.rect_m = typename M::Box(typename M::Point(static_cast<Coord>(x), static_cast<Coord>(y)),
                               typename M::Point(static_cast<Coord>(x + w), static_cast<Coord>(y + h)));

    // Gives 0 to 1.75 radians in steps of 0.25, all exact in float. One draw in eight is 0, which
    // leaves the rectangle parallel to the axes.
    const float angle = static_cast<float>(grid(0, 7)) * 0.25f;
    const int rx = grid(2, 8);
    const int ry = grid(2, 8);
    const int rw = grid(1, 6);
    const int rh = grid(1, 6);
    s.rotate = typename K::RotateRect(typename K::Point(static_cast<Coord>(rx), static_cast<Coord>(ry)),
                                      typename K::Size(static_cast<Coord>(rw), static_cast<Coord>(rh)),
                                      mg::Radian(angle));
    // The model takes its corners from the library's own to_ring(), so the comparison is about the
    // predicates on those corners and not about how they are computed.
    s.rotate_m = to_model<Coord>(s.rotate.to_ring());

    mg::Polygon2f first;
    // The first part repeats the outline of s.ring, so multi-polygon and ring pairs within a
    // self-compared round share edges. The second part is a new star.
    first.outer = float_open_copy(s.ring_m);
    mg::Polygon2f second;
    second.outer = float_open_copy(random_star(2, 8, 1, 3));
    s.multi.push_back(first);
    s.multi.push_back(second);
    for (const auto& p : s.multi) s.multi_m.push_back(to_model<float>(p));
    return s;
  }

 private:
  static typename Ours<Coord>::Point to_lib(const typename Model<Coord>::Point& p) {
    return typename Ours<Coord>::Point(p.x(), p.y());
  }
  static typename Ours<Coord>::Ring open_copy(const typename Model<Coord>::Ring& closed) {
    typename Ours<Coord>::Ring ring;
    // Written as i + 1 < size() because size() - 1 would wrap round for an empty ring. A closed
    // ring of five points yields four.
    for (std::size_t i = 0; i + 1 < closed.size(); ++i) ring.push_back(to_lib(closed[i]));
    return ring;
  }
  static mg::Ring2f float_open_copy(const typename Model<Coord>::Ring& closed) {
    mg::Ring2f ring;
    for (std::size_t i = 0; i + 1 < closed.size(); ++i) {
      ring.push_back(mg::Point2f(static_cast<float>(closed[i].x()), static_cast<float>(closed[i].y())));
    }
    return ring;
  }

  std::mt19937 rng_;
};

// Mismatches per predicate and pair, with the first failing inputs.
class Tally {
 public:
  // The geometries are used only for the failure text; the verdict rests on the two booleans.
  // Every call counts as a comparison, matching or not.
  template <typename A, typename B>
  void check(const std::string& what, bool library, bool boost, const A& a, const B& b) {
    ++compared_;
    if (library == boost) return;
    auto& entry = failures_[what];
    // A new key starts at count 0, so only its first mismatch writes the text; later ones just
    // raise the count, and one faulty pair cannot flood the output.
    if (entry.first++ == 0) {
      std::ostringstream text;
      text << "library " << library << ", Boost " << boost << ": " << bg::wkt(a) << " / " << bg::wkt(b);
      entry.second = text.str();
    }
  }

  // Mismatches stay silent until this runs, so a test must call it after its loop. ADD_FAILURE is
  // not fatal, so each failing predicate and pair gets its own message.
  void report() const {
    for (const auto& f : failures_) {
      ADD_FAILURE() << f.first << ": " << f.second.first << " mismatches, first " << f.second.second;
    }
  }
  // Lets a test prove that the comparisons really ran, since a tally that was never used would
  // report no failures either.
  long compared() const { return compared_; }

 private:
  long compared_ = 0;
  std::map<std::string, std::pair<int, std::string>> failures_;
};

// Checks one predicate on one pair of members, in both representations.
#define MERIDEX_DIFF(tally, pred, A, B)                                                                   \
  tally.check(#pred "(" #A ", " #B ")", mg::pred(a.A, b.B),                                              \
              bg::pred(reference_form(a.A##_m), reference_form(b.B##_m)), a.A##_m, b.B##_m)

// Expands to six statements that refer to variables named a and b in the enclosing function, so it
// needs those names in scope and must not be the body of an if without braces.
#define MERIDEX_DIFF_ROW(tally, pred, A)                                                                  \
  MERIDEX_DIFF(tally, pred, A, line);                                                                     \
  MERIDEX_DIFF(tally, pred, A, point);                                                                    \
  MERIDEX_DIFF(tally, pred, A, polygon);                                                                  \
  MERIDEX_DIFF(tally, pred, A, rect);                                                                     \
  MERIDEX_DIFF(tally, pred, A, ring);                                                                     \
  MERIDEX_DIFF(tally, pred, A, rotate)

template <typename Coord>
void compare_all(const Shapes<Coord>& a, const Shapes<Coord>& b, Tally& t) {
  // Both arguments run over the same six members, so each mixed pair is checked in both orders,
  // such as line with ring and ring with line.
  MERIDEX_DIFF_ROW(t, disjoint, line);
  MERIDEX_DIFF_ROW(t, disjoint, point);
  MERIDEX_DIFF_ROW(t, disjoint, polygon);
  MERIDEX_DIFF_ROW(t, disjoint, rect);
  MERIDEX_DIFF_ROW(t, disjoint, ring);
  MERIDEX_DIFF_ROW(t, disjoint, rotate);
  MERIDEX_DIFF_ROW(t, intersects, line);
  MERIDEX_DIFF_ROW(t, intersects, point);
  MERIDEX_DIFF_ROW(t, intersects, polygon);
  MERIDEX_DIFF_ROW(t, intersects, rect);
  MERIDEX_DIFF_ROW(t, intersects, ring);
  MERIDEX_DIFF_ROW(t, intersects, rotate);

  // From here on the pairs are listed one by one instead of by row, and some appear in one order
  // only.
  MERIDEX_DIFF(t, equals, line, line);
  MERIDEX_DIFF(t, equals, polygon, polygon);
  MERIDEX_DIFF(t, equals, polygon, rect);
  MERIDEX_DIFF(t, equals, polygon, ring);
  MERIDEX_DIFF(t, equals, rect, polygon);
  MERIDEX_DIFF(t, equals, rect, ring);
  MERIDEX_DIFF(t, equals, ring, ring);
  MERIDEX_DIFF(t, equals, ring, polygon);
  MERIDEX_DIFF(t, equals, ring, rect);
  MERIDEX_DIFF(t, equals, rect, rect);
  MERIDEX_DIFF(t, equals, point, point);
  MERIDEX_DIFF(t, equals, ring, rotate);
  MERIDEX_DIFF(t, equals, rotate, rect);
  MERIDEX_DIFF(t, equals, rotate, polygon);

  MERIDEX_DIFF(t, crosses, line, line);
  MERIDEX_DIFF(t, crosses, line, polygon);
  MERIDEX_DIFF(t, crosses, line, ring);

  MERIDEX_DIFF(t, overlaps, polygon, polygon);
  MERIDEX_DIFF(t, overlaps, polygon, ring);
  MERIDEX_DIFF(t, overlaps, ring, ring);
  MERIDEX_DIFF(t, overlaps, ring, polygon);
  MERIDEX_DIFF(t, overlaps, rect, rect);
  MERIDEX_DIFF(t, touches, polygon, polygon);
  MERIDEX_DIFF(t, touches, polygon, ring);
  MERIDEX_DIFF(t, touches, ring, ring);
  MERIDEX_DIFF(t, touches, ring, polygon);
}

// The multi-polygon pairs exist in float form only.
void compare_multi(const Shapes<float>& a, const Shapes<float>& b, Tally& t) {
  // Adds 19 checks to the 98 that compare_all makes in each round.
  MERIDEX_DIFF(t, disjoint, multi, multi);
  MERIDEX_DIFF(t, disjoint, multi, polygon);
  MERIDEX_DIFF(t, disjoint, multi, ring);
  MERIDEX_DIFF(t, disjoint, multi, line);
  MERIDEX_DIFF(t, disjoint, multi, point);
  MERIDEX_DIFF(t, intersects, multi, multi);
  MERIDEX_DIFF(t, intersects, multi, polygon);
  MERIDEX_DIFF(t, intersects, multi, ring);
  MERIDEX_DIFF(t, equals, multi, multi);
  MERIDEX_DIFF(t, equals, multi, polygon);
  MERIDEX_DIFF(t, equals, polygon, multi);
  MERIDEX_DIFF(t, crosses, line, multi);
  MERIDEX_DIFF(t, crosses, multi, line);
  MERIDEX_DIFF(t, overlaps, multi, multi);
  MERIDEX_DIFF(t, overlaps, multi, polygon);
  MERIDEX_DIFF(t, overlaps, multi, ring);
  MERIDEX_DIFF(t, touches, multi, multi);
  MERIDEX_DIFF(t, touches, multi, polygon);
  MERIDEX_DIFF(t, touches, multi, ring);
}

// At 98 checks a round, compare_all alone makes 294000 comparisons per test, well above the 100000
// that each test demands.
constexpr int kRounds = 3000;

}  // namespace

TEST(PredicatesDifferential, Float) {
  Generator<float> gen(12345);
  Tally tally;
  for (int i = 0; i < kRounds; ++i) {
    // When i is a multiple of 10, b copies a and no second set is drawn, so 300 of the 3000 rounds
    // are self-comparisons.
    const Shapes<float> a = gen.next();
    // Every tenth pair compares a geometry with itself, so that equality is exercised.
    const Shapes<float> b = (i % 10 == 0) ? a : gen.next();
    compare_all(a, b, tally);
    compare_multi(a, b, tally);
  }
  tally.report();
  EXPECT_GT(tally.compared(), 100000);
}

// The same rounds on int coordinates, with a separate seed and without the multi-polygon pairs.
TEST(PredicatesDifferential, Integer) {
  Generator<int> gen(54321);
  Tally tally;
  for (int i = 0; i < kRounds; ++i) {
    const Shapes<int> a = gen.next();
    const Shapes<int> b = (i % 10 == 0) ? a : gen.next();
    compare_all(a, b, tally);
  }
  tally.report();
  EXPECT_GT(tally.compared(), 100000);
}
