// Edge inspection: per caliper of a profile caliper set, the edges (or edge pairs) of the
// measurement core; a line or circle reference fitted through them; defects where the edge leaves
// the reference and gaps where calipers found nothing.

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/detail/edge_pairs.h"
#include "measure/detail/edges.h"
#include "ovix/fit/robust_fit.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

constexpr double kPi = 3.14159265358979323846;
// Tukey's usual clip: 95% efficiency on Gaussian noise, flaws far outside it weigh nothing.
constexpr double kTukeyClip = 4.685;

// kNone occurs only as a base model that was not set; it makes model_kind() fall back to the path
// of the caliper set. Layouts and references start as kLine.
enum class Kind { kNone, kLine, kCircle };

// The stored base model: a line or a circle.
struct BaseModel {
  // While this is kNone, the line and circle below are not read.
  Kind kind = Kind::kNone;
  // The coefficients of a*x + b*y + c = 0, as fixed_reference() reads them; the default is the x
  // axis.
  geo::Line2f line{0.0f, 1.0f, 0.0f};
  geo::Circle2f circle;

  // Checks everything before it writes, so a rejected geometry leaves the model that was stored
  // earlier in force.
  bool set(const geo::IGeometry& g) {
    if (g.type() == geo::IGeometry::kLine2f) {
      const auto& l = static_cast<const geo::Line2f&>(g);
      // With a and b both 0 the line has no direction, and fixed_reference() would divide by
      // hypot(a, b) = 0.
      if (!std::isfinite(l.a) || !std::isfinite(l.b) || !std::isfinite(l.c) || (l.a == 0 && l.b == 0)) return false;
      line = l;
      kind = Kind::kLine;
      return true;
    }
    if (g.type() == geo::IGeometry::kCircle2f) {
      const auto& c = static_cast<const geo::Circle2f&>(g);
      // Written as !(radius > 0) so that a NaN radius is rejected along with zero and negative
      // ones. circle_region() and the arc version of fit_over_span() divide by the radius of the
      // reference.
      if (!std::isfinite(c.center.x) || !std::isfinite(c.center.y) || !(c.radius > 0) || !std::isfinite(c.radius)) {
        return false;
      }
      circle = c;
      kind = Kind::kCircle;
      return true;
    }
    return false;
  }

  // Writes into g when its type equals the stored kind; otherwise g stays untouched. An unset
  // model matches neither branch and gives false.
  bool get(geo::IGeometry& g) const {
    if (kind == Kind::kLine && g.type() == geo::IGeometry::kLine2f) {
      static_cast<geo::Line2f&>(g) = line;
      return true;
    }
    if (kind == Kind::kCircle && g.type() == geo::IGeometry::kCircle2f) {
      static_cast<geo::Circle2f&>(g) = circle;
      return true;
    }
    return false;
  }
};

// The calipers of a run: their rectangles, centres and the path they were laid along.
struct Layout {
  std::vector<geo::RotateRect2f> rects;
  // Tells which of path_line and path_circle layout_of() has filled in.
  Kind path_kind = Kind::kLine;
  fit::Line2 path_line;
  fit::Circle2 path_circle;
  double height = 0;  // caliper extent along the search direction
  double width = 0;   // caliper extent along the path
};

Layout layout_of(const ProfileCaliperSet& set) {
  Layout out;
  out.rects = set.get_caliper_rects();
  // The first rectangle stands for the whole set: its size.w is the extent along the search, its
  // size.h the extent along the path.
  if (!out.rects.empty()) {
    out.height = out.rects[0].size.w;
    out.width = out.rects[0].size.h;
  }
  // A set that is neither of the two types keeps the defaults of Layout, so its path counts as a
  // line.
  if (auto line = dynamic_cast<const LineProfileCaliperSet*>(&set)) {
    const geo::Segment2f s = line->get_lineseg();
    const double dx = s.second.x - s.first.x, dy = s.second.y - s.first.y, len = std::hypot(dx, dy);
    // The direction is stored with unit length, because Reference measures distances and lengths
    // by plain dot products with it. A segment of length 0 gets (1, 0) instead of 0/0.
    out.path_line = {s.first.x, s.first.y, len > 0 ? dx / len : 1.0, len > 0 ? dy / len : 0.0};
  } else if (auto arc = dynamic_cast<const CircleProfileCaliperSet*>(&set)) {
    // Centre and radius are enough here; the angles the calipers cover are worked out from their
    // centres in orient().
    const geo::Arc2f a = arc->get_arc();
    out.path_kind = Kind::kCircle;
    out.path_circle = {a.center.x, a.center.y, a.radius};
  }
  return out;
}

// The line or circle an edge is judged against, oriented along the travel over the calipers.
// left() is the signed distance to the left of the travel (the direction turned by +90 degrees,
// (-dy, dx)); param() the place along the reference (line: length, circle: unwrapped angle).
struct Reference {
  // Selects whether line or circle is read; the other member may hold leftovers of the path.
  Kind kind = Kind::kLine;
  fit::Line2 line;
  fit::Circle2 circle;
  double sense = 1;  // circle: +1 when the travel turns with the angle

  // For a line through (0, 0) along (1, 0), the point (3, 2) gives 3 * 0 + 2 * 1 = 2. The result
  // is a distance only while (dx, dy) has unit length.
  double left(double x, double y) const {
    if (kind == Kind::kLine) return (x - line.px) * -line.dy + (y - line.py) * line.dx;
    // Travelling with the angle, the left hand points to the centre, hence the minus sign: on a
    // circle of radius 10, a point 12 from the centre gives -2. With sense -1 the same point gives
    // +2.
    return -sense * (std::hypot(x - circle.cx, y - circle.cy) - circle.r);
  }
  // The outward (circle) deviation, for the regions.
  double radial(double x, double y) const { return std::hypot(x - circle.cx, y - circle.cy) - circle.r; }
  // For a circle this is atan2's angle within one turn, which jumps where the half turn is
  // crossed; orient() removes the jumps.
  double raw_param(double x, double y) const {
    if (kind == Kind::kLine) return (x - line.px) * line.dx + (y - line.py) * line.dy;
    return std::atan2(y - circle.cy, x - circle.cx);
  }
  // The way back from a param to a point on the reference. Unwrapped angles beyond a turn do no
  // harm, since cos and sin repeat.
  geo::Point2f at(double t) const {
    if (kind == Kind::kLine) return {static_cast<float>(line.px + t * line.dx), static_cast<float>(line.py + t * line.dy)};
    return {static_cast<float>(circle.cx + circle.r * std::cos(t)), static_cast<float>(circle.cy + circle.r * std::sin(t))};
  }
  // Length along the reference per unit of param().
  double scale() const { return kind == Kind::kLine ? 1.0 : circle.r; }
};

// Params of the caliper centres along the reference, unwrapped caliper by caliper, and the
// orientation of the reference along the travel.  A line is turned so that they increase; a
// circle's angles stay as they are (they decrease when the travel turns against the angle).
std::vector<double> orient(Reference& ref, const Layout& layout) {
  const size_t n = layout.rects.size();
  std::vector<double> t(n);
  for (size_t k = 0; k < n; ++k) {
    t[k] = ref.raw_param(layout.rects[k].center.x, layout.rects[k].center.y);
    // Takes the nearest equivalent of the new angle to the previous one. After 3.1, a raw -3.1
    // differs by -6.2, whose remainder is about 0.083, so the param becomes 3.183 instead of
    // jumping back. This needs neighbouring centres less than half a turn apart.
    if (ref.kind == Kind::kCircle && k > 0) t[k] = t[k - 1] + std::remainder(t[k] - t[k - 1], 2 * kPi);
  }
  // The first and the last centre decide the travel. With a single caliper there is none, and the
  // reference keeps the orientation it came with.
  if (n >= 2 && t[n - 1] < t[0]) {
    if (ref.kind == Kind::kLine) {
      ref.line.dx = -ref.line.dx;
      ref.line.dy = -ref.line.dy;
    } else {
      // Flips the sign of left() and of the half-caliper margins in the arcs, while the angles
      // themselves keep falling along the calipers.
      ref.sense = -1;
    }
  }
  // Turning the line's direction changes the sign of its params, so they are taken again from the
  // final direction.
  if (ref.kind == Kind::kLine) {
    for (size_t k = 0; k < n; ++k) t[k] = ref.raw_param(layout.rects[k].center.x, layout.rects[k].center.y);
  }
  return t;
}

// Tukey-reweighted fit through the points; with the outlier filter, again through the points
// within the distance.  used[k] tells which points the final fit used.
bool fit_reference(Kind kind, const std::vector<geo::Point2f>& pts, const std::vector<char>& has,
                   const EdgeFitParams& params, Reference& ref, std::vector<char>& used) {
  std::vector<double> xy;
  std::vector<size_t> index;
  // Fits through the found points that keep() admits. The coordinates go in as x, y, x, y, so the
  // span's count is the number of points and not the length of xy.
  auto run = [&](auto keep) {
    xy.clear();
    index.clear();
    for (size_t k = 0; k < pts.size(); ++k) {
      if (has[k] && keep(k)) {
        xy.push_back(pts[k].x);
        xy.push_back(pts[k].y);
        index.push_back(k);
      }
    }
    const fit::Points2 span{xy.data(), index.size(), 2};
    // The fit works on a copy, so when it fails ref still holds what it had before.
    Reference r = ref;
    r.kind = kind;
    const bool ok = kind == Kind::kLine ? fit::fit_line(span, r.line, kTukey, kTukeyClip)
                                        : fit::fit_circle(span, r.circle, kTukey, kTukeyClip);
    if (ok) ref = r;
    return ok;
  };
  // The first fit uses the found points of the whole set. If it fails there is no reference to
  // filter by, and the caller gets false.
  if (!run([](size_t) { return true; })) return false;
  used.assign(pts.size(), 0);
  if (params.filter_outliers_enabled) {
    // Kept apart because a successful second run() overwrites ref, while near() has to go on
    // measuring from the first fit, also when used is filled below.
    const Reference first = ref;
    const double limit = params.fit_distance_filter;
    // The distance is perpendicular for a line and radial for a circle; the absolute value makes
    // the orientation irrelevant, which is not settled until orient(). With a limit of 3, a point
    // 2.5 away stays and one 3.2 away drops out.
    auto near = [&](size_t k) { return std::abs(first.left(pts[k].x, pts[k].y)) <= limit; };
    // A second fit that fails, for instance because too few points are near, does not fail the
    // inspection: the first fit stands.
    if (!run(near)) ref = first;
    for (size_t k = 0; k < pts.size(); ++k) used[k] = has[k] && near(k);
  } else {
    for (size_t k = 0; k < pts.size(); ++k) used[k] = has[k];
  }
  return true;
}

// The reference without fitting: the base model, or the caliper set's path.
Reference fixed_reference(const BaseModel& model, const Layout& layout) {
  Reference ref;
  if (model.kind == Kind::kLine) {
    // Turns a*x + b*y + c = 0 into a point and a unit direction. The point is the foot of the
    // perpendicular from the origin, the direction is (b, -a) / nn. For 2y - 6 = 0 this gives the
    // point (0, 3) and the direction (1, 0). BaseModel::set() has ruled out nn = 0.
    const double a = model.line.a, b = model.line.b, c = model.line.c, nn = std::hypot(a, b);
    ref.line = {-a * c / (nn * nn), -b * c / (nn * nn), b / nn, -a / nn};
  } else if (model.kind == Kind::kCircle) {
    ref.kind = Kind::kCircle;
    ref.circle = {model.circle.center.x, model.circle.center.y, model.circle.radius};
  } else {
    // Both shapes are copied; kind says which of them counts.
    ref.kind = layout.path_kind;
    ref.line = layout.path_line;
    ref.circle = layout.path_circle;
  }
  return ref;
}

// One edge along the calipers: the chosen point per caliper and its deviation from the reference.
struct Track {
  // Meaningful only where has[k] is set; elsewhere it holds the default point from resize().
  std::vector<geo::Point2f> pts;
  // 1 where the caliper yielded a chosen edge. The zeros are what find_gaps() collects.
  std::vector<char> has;
  // 1 where the fit counted the caliper's point; stays 0 throughout when fitting is off.
  std::vector<char> used;
  Reference ref;
  // Filled by orient(), so it covers calipers without an edge too; gaps need a place along the
  // reference as well.
  std::vector<double> t;  // caliper centres along the reference
  double pitch = 1;       // length along the reference from one caliper to the next

  // Starts the track with nothing found, so a caliper that is skipped later counts as missing
  // without further work.
  void resize(size_t n) {
    pts.assign(n, geo::Point2f());
    has.assign(n, 0);
    used.assign(n, 0);
  }
  // Needs has[k] and a reference that settle_reference() has oriented, otherwise the sign says
  // nothing about the side.
  double left(size_t k) const { return ref.left(pts[k].x, pts[k].y); }
};

// Fixes the track's reference (fitted or given) and its caliper params; false when the
// reference cannot be fitted.
bool settle_reference(Track& track, Kind kind, bool fit_enabled, const EdgeFitParams& params, const BaseModel& model,
                      const Layout& layout) {
  // Starts afresh from the given shape on each call. In a refit this also brings sense back to +1,
  // which orient() relies on, as it sets nothing but -1.
  track.ref = fixed_reference(model, layout);
  if (fit_enabled) {
    // kind comes from model_kind(), so a base model decides which shape is fitted even though the
    // fit then replaces its position.
    if (!fit_reference(kind, track.pts, track.has, params, track.ref, track.used)) return false;
  } else {
    track.used.assign(track.pts.size(), 0);
  }
  // Has to follow the fit, whose line may point either way along the calipers.
  track.t = orient(track.ref, layout);
  const size_t n = track.t.size();
  // Five calipers whose params run from 0 to 40 on a line give 40 / 4 = 10. On a circle of radius
  // 100, params from 0 to 0.4 give 0.4 * 100 / 4 = 10 as well. A single caliper has no neighbour,
  // so its own width is used.
  track.pitch = n >= 2 ? std::abs(track.t[n - 1] - track.t[0]) * track.ref.scale() / static_cast<double>(n - 1) : layout.width;
  // Catches a pitch of 0, when the first and last centre fall on the same place of the reference,
  // and NaN. Sizes and areas of flaws are multiples of the pitch and would vanish.
  if (!(track.pitch > 0)) track.pitch = layout.width;
  return true;
}

// execute() picks the result type by this same rule, which keeps the region and fit types in step
// with the kind of the reference.
Kind model_kind(const BaseModel& model, const Layout& layout) {
  return model.kind != Kind::kNone ? model.kind : layout.path_kind;
}

// ---- flaws ----

struct Run {
  // Both ends belong to the run, so it holds last - first + 1 calipers.
  int first, last;
  EdgeFlawType type;
};

// A run of calipers 3 to 5 at a pitch of 10 has size 30, and a single caliper has size 10, not 0.
// The caller supplies the area, since defects and gaps compute it differently.
EdgeFlaw make_flaw(const Track& track, const Run& run, double area) {
  EdgeFlaw f;
  f.start_calip_index = run.first;
  f.end_calip_index = run.last;
  f.flaw_type = run.type;
  f.size = (run.last - run.first + 1) * track.pitch;
  f.area = area;
  // The place is on the reference midway along the run, not on the measured edge. Because the
  // params are unwrapped, the mean also holds for a run that crosses the jump of atan2.
  f.pos = track.ref.at(0.5 * (track.t[static_cast<size_t>(run.first)] + track.t[static_cast<size_t>(run.last)]));
  return f;
}

// Regions: a rectangle along the line, or an annulus section, over the run's calipers from
// `inner` to `outer` (signed distances to the left of the travel; outward for a circle).
geo::RotateRect2f line_region(const Track& track, const Run& run, double inner, double outer) {
  const Reference& ref = track.ref;
  const double t = 0.5 * (track.t[static_cast<size_t>(run.first)] + track.t[static_cast<size_t>(run.last)]);
  const geo::Point2f mid = ref.at(t);
  // The centre moves from the reference by the mean distance along the left normal (-dy, dx). With
  // inner 0 and outer -4 it moves 2 to the right of the travel, and the rectangle is 4 across. The
  // order of inner and outer does not matter.
  const double off = 0.5 * (inner + outer);
  return geo::RotateRect2f(geo::Point2f(static_cast<float>(mid.x - off * ref.line.dy), static_cast<float>(mid.y + off * ref.line.dx)),
                           geo::Size2f(static_cast<float>((run.last - run.first + 1) * track.pitch),
                                       static_cast<float>(std::abs(outer - inner))),
                           geo::Radian(static_cast<float>(std::atan2(ref.line.dy, ref.line.dx))));
}

// Expects a circle reference; inner and outer count outward from its radius, so a caller with left
// deviations has to convert them first.
CircularAnnulusSection circle_region(const Track& track, const Run& run, double inner, double outer) {
  const Reference& ref = track.ref;
  // Half a pitch as an angle, signed by the travel: at pitch 10 and radius 100 it is 0.05, or
  // -0.05 against the angle. The start is thus moved back and the end forward along the travel in
  // both cases.
  const double half = 0.5 * track.pitch / ref.circle.r * ref.sense;
  // The lower bound keeps r0 above 0, since it divides r1 below, even when a deviation reaches the
  // centre or beyond.
  const double r0 = std::max(ref.circle.r + std::min(inner, outer), 1e-3), r1 = ref.circle.r + std::max(inner, outer);
  CircularAnnulusSection s;
  s.arc = geo::Arc2f(geo::Point2f(static_cast<float>(ref.circle.cx), static_cast<float>(ref.circle.cy)), static_cast<float>(r0),
                     geo::Radian(static_cast<float>(track.t[static_cast<size_t>(run.first)] - half)),
                     geo::Radian(static_cast<float>(track.t[static_cast<size_t>(run.last)] + half)));
  // The outer radius as a multiple of the arc's own. For a radius of 100 and a region from 0 to 5
  // outward it is 105 / 100 = 1.05.
  s.radial_scale = r1 / r0;
  return s;
}

// Lets find_defects() and find_gaps() serve both shapes. There is no general body, just the two
// specialisations below, and S appears in the return type alone, so callers must name it.
template <class S>
S region_of(const Track& track, const Run& run, double inner, double outer);
template <>
geo::RotateRect2f region_of(const Track& track, const Run& run, double inner, double outer) {
  return line_region(track, run, inner, outer);
}
// Reached for circle results, which execute() creates when the reference is a circle;
// circle_region() depends on that.
template <>
CircularAnnulusSection region_of(const Track& track, const Run& run, double inner, double outer) {
  return circle_region(track, run, inner, outer);
}

// Filter, sort (size and area largest first, position in caliper order; ties by position) and
// cut flaws with their regions.
template <class S>
void select(std::vector<EdgeFlaw>& flaws, std::vector<S>& regions, EdgeFlawSortType sort, int max_num) {
  // Indices are sorted instead of the flaws, so that flaws and regions are rearranged and cut
  // alike and entry i of one still belongs to entry i of the other.
  std::vector<size_t> order(flaws.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](size_t i) {
    // Negated, so that the ascending sort puts the largest first. For the other sort types the
    // keys are equal and the stable sort keeps the caliper order in which the flaws were
    // collected.
    switch (sort) {
      case kEdgeFlawSortBySize: return -flaws[i].size;
      case kEdgeFlawSortByArea: return -flaws[i].area;
      default: return 0.0;
    }
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  // Cuts after sorting, so the leading flaws of the chosen order survive. A negative max_num
  // counts as 0 and empties both lists.
  if (order.size() > static_cast<size_t>(std::max(max_num, 0))) order.resize(static_cast<size_t>(std::max(max_num, 0)));
  std::vector<EdgeFlaw> f;
  std::vector<S> r;
  for (size_t i : order) {
    f.push_back(flaws[i]);
    r.push_back(regions[i]);
  }
  flaws.swap(f);
  regions.swap(r);
}

// Joins neighbouring calipers that deviate to the same side into one flaw. Needs a track whose
// reference is settled; both output lists are replaced.
template <class S>
void find_defects(const Track& track, const EdgePositionDefectParams& p, std::vector<EdgeFlaw>& defects,
                  std::vector<S>& regions) {
  defects.clear();
  regions.clear();
  const int n = static_cast<int>(track.pts.size());
  // The side a caliper's edge lies on: 1 left, -1 right, 0 for no defect, which includes calipers
  // without an edge.
  auto side = [&](int k) {
    if (!track.has[static_cast<size_t>(k)]) return 0;
    const double d = track.left(static_cast<size_t>(k)), a = std::abs(d);
    // Both limits belong to the range, and NaN falls outside it. With limits 2 and 10, the
    // deviations 1, 3, 4, -3, 12 give a left run of the second and third caliper and a right run
    // of the fourth; the 12 is beyond the range and ends a run like the 1 does.
    if (!(a >= p.min_distance && a <= p.max_distance)) return 0;
    return d > 0 ? 1 : -1;
  };
  for (int k = 0; k < n;) {
    const int s = side(k);
    if (s == 0) {
      ++k;
      continue;
    }
    Run run{k, k, s > 0 ? kEdgeFlawLeftDefect : kEdgeFlawRightDefect};
    while (run.last + 1 < n && side(run.last + 1) == s) ++run.last;
    // Moves on before the filters below, whose continue would otherwise meet the same run again.
    k = run.last + 1;
    if ((s > 0 && p.filter_left_defect) || (s < 0 && p.filter_right_defect)) continue;
    double area = 0, deepest = 0;
    // Sums a strip one pitch wide per caliper: deviations 3 and 4 at a pitch of 10 make an area of
    // 70. deepest keeps its sign, because the region has to lie on that side.
    for (int i = run.first; i <= run.last; ++i) {
      const double d = track.left(static_cast<size_t>(i));
      area += std::abs(d) * track.pitch;
      if (std::abs(d) > std::abs(deepest)) deepest = d;
    }
    const EdgeFlaw f = make_flaw(track, run, area);
    // Size and area are judged on the whole run, each only when its switch is on. Rejected runs do
    // not use up places in max_defects_num.
    if (p.size_enabled && !(f.size >= p.min_size && f.size <= p.max_size)) continue;
    if (p.area_enabled && !(f.area >= p.min_area && f.area <= p.max_area)) continue;
    defects.push_back(f);
    // A circle's region runs outward: turn the left deviation into the radial one.
    const double across = track.ref.kind == Kind::kCircle ? -track.ref.sense * deepest : deepest;
    // Reaches from the reference to the largest deviation over the full length of the run, so it
    // encloses the deviation and does not follow the edge; its area can exceed f.area.
    regions.push_back(region_of<S>(track, run, 0.0, across));
  }
  // Runs in any case, as it also applies the limit on the number of defects.
  select(defects, regions, p.st_sort_type, p.max_defects_num);
}

// Joins neighbouring calipers without an edge into gaps. They have no points, so place and size
// rest entirely on the reference and the pitch.
template <class S>
void find_gaps(const Track& track, const std::vector<char>& found, double height, const EdgeGapParams& p,
               std::vector<EdgeFlaw>& gaps, std::vector<S>& regions) {
  gaps.clear();
  regions.clear();
  const int n = static_cast<int>(found.size());
  for (int k = 0; k < n;) {
    if (found[static_cast<size_t>(k)]) {
      ++k;
      continue;
    }
    Run run{k, k, kEdgeFlawGap};
    while (run.last + 1 < n && !found[static_cast<size_t>(run.last + 1)]) ++run.last;
    k = run.last + 1;
    // Drops runs that touch either end of the calipers. When nothing was found at all, the one run
    // touches both ends and is dropped too.
    if (p.ignore_gap_end && (run.first == 0 || run.last == n - 1)) continue;
    // There is no deviation to sum, so the area is the full caliper height over the run: 3
    // calipers at pitch 10 and height 40 give 1200.
    const EdgeFlaw f = make_flaw(track, run, (run.last - run.first + 1) * track.pitch * height);
    if (p.gap_enabled && !(f.size >= p.gap_min && f.size <= p.gap_max)) continue;
    gaps.push_back(f);
    // Centred on the reference, which need not pass through the caliper centres. Being symmetric,
    // the range needs no turning from left to outward for a circle.
    regions.push_back(region_of<S>(track, run, -0.5 * height, 0.5 * height));
  }
  select(gaps, regions, p.st_sort_type, p.max_gaps_num);
}

// The fit over the calipers' span, half a caliper beyond the first and the last.
void fit_over_span(const Track& track, geo::Segment2f& out) {
  // front() and back() need at least one caliper; execute() turns an empty layout away beforehand.
  const double half = 0.5 * track.pitch;
  out = geo::Segment2f(track.ref.at(track.t.front() - half), track.ref.at(track.t.back() + half));
}
void fit_over_span(const Track& track, geo::Arc2f& out) {
  const Reference& ref = track.ref;
  // Signed by the travel like in circle_region(), so the arc runs from the first caliper to the
  // last; against the angle its start is larger than its end.
  const double half = 0.5 * track.pitch / ref.circle.r * ref.sense;
  out = geo::Arc2f(geo::Point2f(static_cast<float>(ref.circle.cx), static_cast<float>(ref.circle.cy)),
                   static_cast<float>(ref.circle.r), geo::Radian(static_cast<float>(track.t.front() - half)),
                   geo::Radian(static_cast<float>(track.t.back() + half)));
}

// ---- per caliper ----

// One caliper's edges of the measurement core, their points and the profile's largest contrast.
struct Scan {
  // edges[i] and points[i] belong together, and candidates refer to both by that index.
  std::vector<detail::Edge> edges;
  std::vector<geo::Point2f> points;
  // The caliper's coordinate frame, which turns a position along the profile into an image point.
  detail::RectFrame frame;
  // Taken over the whole contrast profile, not just the edges above the threshold; the strength
  // scores divide by it.
  double peak = 0;
};

// grey and contrast are work buffers that the caller passes from caliper to caliper to avoid new
// allocations; their contents matter only within a call.
bool scan(const Mat& img, const geo::RotateRect2f& rect, int half_size, double threshold, std::vector<double>& grey,
          std::vector<double>& contrast, Scan& out) {
  // Cleared before the first check, so a failed scan leaves no edges behind.
  out.edges.clear();
  out.points.clear();
  out.peak = 0;
  // A rectangle that yields no frame or fewer than 3 grey values has no usable profile. The caller
  // goes on to the next caliper, and this one ends up as part of a gap.
  if (!detail::rect_frame(rect, out.frame) || detail::project_rect(img, out.frame, grey) < 3) return false;
  detail::contrast_profile(grey, half_size, contrast);
  out.edges = detail::find_edges(grey, contrast, half_size, threshold);
  for (double c : contrast) {
    // Values that are not finite are passed over, as one infinity would press the strength scores
    // to 0.
    if (std::isfinite(c)) out.peak = std::max(out.peak, std::abs(c));
  }
  for (const detail::Edge& e : out.edges) out.points.push_back(out.frame.point(e.pos));
  return true;
}

// A segment across the caliper through an edge point, for the edge sets.
geo::Segment2f edge_mark(const Scan& s, const geo::Point2f& p) {
  // Half the frame's m along (-uy, ux), at right angles to (ux, uy). For (0, 1) and m = 8 this is
  // (-4, 0), so the mark is 8 long with p in the middle.
  const double hx = -s.frame.uy * 0.5 * s.frame.m, hy = s.frame.ux * 0.5 * s.frame.m;
  return geo::Segment2f(geo::Point2f(static_cast<float>(p.x - hx), static_cast<float>(p.y - hy)),
                        geo::Point2f(static_cast<float>(p.x + hx), static_cast<float>(p.y + hy)));
}

// The candidates of one caliper with their scores (0 to 255), best first.
struct Candidate {
  // Indices into Scan::edges and Scan::points of the same caliper, valid as long as that scan is
  // kept.
  size_t a, b;  // edge indices (b unused for single edges)
  double score;
};

// Stable, so candidates of equal score stay in the order they were collected, and the choice is
// the same from run to run.
void sort_candidates(std::vector<Candidate>& c) {
  std::stable_sort(c.begin(), c.end(), [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
}

std::vector<Candidate> single_candidates(const Scan& s, EdgePolarityType polarity, FindDirectionType direction,
                                         const SingleEdgeScoreParams& sp) {
  std::vector<size_t> idx;
  std::vector<double> pos;
  // The polarity filter comes before the ranking, so edges of the wrong polarity do not push the
  // others back in the find order.
  for (size_t i = 0; i < s.edges.size(); ++i) {
    if (detail::polarity_matches(static_cast<int>(polarity), s.edges[i].contrast)) {
      idx.push_back(i);
      pos.push_back(s.edges[i].pos);
    }
  }
  const std::vector<double> rank = detail::find_order_ranks(pos, s.frame.n, direction);
  std::vector<Candidate> out;
  for (size_t j = 0; j < idx.size(); ++j) {
    detail::ScoreProduct score;
    // Among 4 matching edges, rank 0 scores 1 and rank 3 scores 0.25, so being late in the order
    // lowers a score without wiping it out.
    if (sp.first_edge_enabled) score.add(1 - rank[j] / static_cast<double>(idx.size()));
    // With a peak of 0 the ratio is undefined, so the criterion is left out.
    if (sp.strongest_edge_enabled && s.peak > 0) score.add(std::abs(s.edges[idx[j]].contrast) / s.peak);
    // Without a switch every edge scores alike and the first in the find order wins.
    const double value = 255 * score.value() - (sp.first_edge_enabled || sp.strongest_edge_enabled ? 0 : 1e-9 * rank[j]);
    // Scores of 0 are dropped even at a threshold of 0. The small allowance keeps a score that
    // misses the threshold by mere rounding. The 0 fills the unused second index.
    if (value > 0 && value + 1e-9 >= sp.score_threshold) out.push_back({idx[j], 0, value});
  }
  sort_candidates(out);
  return out;
}

std::vector<Candidate> pair_candidates(const Scan& s, EdgePolarityType p1, EdgePolarityType p2,
                                       FindDirectionType direction, const DualEdgeScoreParams& dp) {
  // Edges that may serve as edge 1; the partner for each is looked up among the whole edge list
  // below.
  std::vector<size_t> first;
  std::vector<double> pos;
  for (size_t i = 0; i < s.edges.size(); ++i) {
    if (detail::polarity_matches(static_cast<int>(p1), s.edges[i].contrast)) {
      first.push_back(i);
      pos.push_back(s.edges[i].pos);
    }
  }
  const std::vector<double> rank = detail::find_order_ranks(pos, s.frame.n, direction);
  // Edge 2 has to lie behind edge 1 in the search, which means at a smaller position when
  // searching from right to left.
  const bool reversed = direction == kFindDirectionRightToLeft;
  const SingleEdgeScoreParams& sp = dp.single_edge_score_param;
  const bool any = sp.first_edge_enabled || sp.strongest_edge_enabled || dp.pair_size_enabled;
  std::vector<Candidate> out;
  for (size_t j = 0; j < first.size(); ++j) {
    const detail::Edge& a = s.edges[first[j]];
    for (size_t b = 0; b < s.edges.size(); ++b) {
      const detail::Edge& e = s.edges[b];
      // Equal positions are skipped as well, which keeps an edge from being paired with itself
      // when both polarities accept it.
      if (reversed ? e.pos >= a.pos : e.pos <= a.pos) continue;
      if (!detail::polarity_matches(static_cast<int>(p2), e.contrast)) continue;
      // The width of the pair along the search, in the same unit as pair_size.
      const double w = std::abs(e.pos - a.pos);
      detail::ScoreProduct score;
      if (sp.first_edge_enabled) score.add(1 - rank[j] / static_cast<double>(first.size()));
      // The weaker edge speaks for the pair: contrasts 40 and -60 at a peak of 80 score 0.5.
      if (sp.strongest_edge_enabled && s.peak > 0) score.add(std::min(std::abs(a.contrast), std::abs(e.contrast)) / s.peak);
      // Falls off evenly on both sides of the expected width. At pair_size 20 a width of 25 scores
      // 0.75, and from 40 on it is 0. The division is why set_edge_score_param() insists on a
      // positive pair_size.
      if (dp.pair_size_enabled) score.add(std::max(0.0, 1 - std::abs(w - dp.pair_size) / dp.pair_size));
      // Without a switch the nearest edge 2 after the first edge 1 wins.
      const double value = 255 * score.value() - (any ? 0 : 1e-9 * (rank[j] * s.frame.n + w));
      // One edge 1 can enter several pairs, each with its own edge 2, so that rescoring can later
      // choose another partner.
      if (value > 0 && value + 1e-9 >= sp.score_threshold) out.push_back({first[j], b, value});
    }
  }
  sort_candidates(out);
  return out;
}

// The settings both tools share.
struct Settings {
  // Starts with a line set, and set_caliper_set() refuses a null copy, so the pointer can be
  // dereferenced without a check.
  std::shared_ptr<ProfileCaliperSet> set = std::make_shared<LineProfileCaliperSet>();
  FindDirectionType direction = kFindDirectionLeftToRight;
  double contrast_threshold = 10.0;
  int half_size = 2;
  bool fit_enabled = true;
  EdgeFitParams fit_params;
  EdgePositionDefectParams defect_params;
  EdgeGapParams gap_params;

  // Keeps a copy of its own, so the caller's set may change or go away afterwards. If no copy can
  // be made, the previous set stays.
  bool set_caliper_set(const ProfileCaliperSet& s) {
    auto copy = detail::copy_profile_set(s);
    if (!copy) return false;
    set = std::move(copy);
    return true;
  }
  // Like the other setters here it checks first and writes last, so a refused value leaves the
  // earlier setting in force.
  bool set_direction(FindDirectionType d) {
    if (!detail::names_enumerator(d, kFindDirectionOutsideIn)) return false;
    direction = d;
    return true;
  }
  bool set_contrast(double v) {
    if (!detail::valid_contrast_threshold(v)) return false;
    contrast_threshold = v;
    return true;
  }
  bool set_half_size(int v) {
    if (!detail::valid_filter_half_size(v)) return false;
    half_size = v;
    return true;
  }
  bool set_fit_params(const EdgeFitParams& p) {
    // Accepts 1 to 1048576. The range is checked even when the outlier filter is off.
    if (p.fit_distance_filter < 1 || p.fit_distance_filter > (1 << 20)) return false;
    fit_params = p;
    return true;
  }
  bool set_defects(const EdgePositionDefectParams& p) {
    // is_valid() is called on a temporary copy, so the caller's const object stays as it is.
    if (!EdgePositionDefectParams(p).is_valid()) return false;
    defect_params = p;
    return true;
  }
  bool set_gaps(const EdgeGapParams& p) {
    if (!EdgeGapParams(p).is_valid()) return false;
    gap_params = p;
    return true;
  }
};

// The same 0 to 255 scale on which the candidates are scored; NaN fails the comparisons.
bool valid_score(const SingleEdgeScoreParams& p) { return p.score_threshold >= 0 && p.score_threshold <= 255; }

// Copies the stored result into the caller's object when it is of the stored kind.
template <class Base, class Line, class Circle>
bool hand_out(const std::shared_ptr<Base>& stored, std::shared_ptr<Base>& res) {
  // res must already point to an object: the contents are copied into it and the pointer itself is
  // not replaced. Without a stored result, as after a failed run, the answer is false.
  if (!stored || !res) return false;
  if (auto line = dynamic_cast<const Line*>(stored.get())) {
    auto out = dynamic_cast<Line*>(res.get());
    if (!out) return false;
    *out = *line;
    return true;
  }
  auto circle = dynamic_cast<const Circle*>(stored.get());
  auto out = dynamic_cast<Circle*>(res.get());
  // The stored result is no line here, so both sides have to be circles; a mismatch leaves the
  // caller's object unchanged.
  if (!circle || !out) return false;
  *out = *circle;
  return true;
}

}  // namespace

// ---- SingleEdgeInspect ----

class SingleEdgeInspect::Impl {
 public:
  // Picks the best candidate per caliper, settles the reference through them, optionally picks
  // again by distance and refits, then derives flaws and the fit. G is the shape of the fit result
  // and S that of the regions; both must suit the kind model_kind() gives.
  template <class G, class S>
  bool inspect(const Mat& img, const Layout& layout, SingleEdgeInspectResult<G, S>& res) {
    const size_t n = layout.rects.size();
    std::vector<double> grey, contrast;
    std::vector<std::vector<Candidate>> candidates(n);
    // The scans of the whole run are kept, because rescoring looks up the points of candidates
    // that were passed over at first.
    std::vector<Scan> scans(n);
    Track track;
    track.resize(n);
    res.edges.caplier_results.assign(n, geo::MultiSegment2f());
    for (size_t k = 0; k < n; ++k) {
      if (!scan(img, layout.rects[k], s.half_size, s.contrast_threshold, grey, contrast, scans[k])) continue;
      for (size_t i = 0; i < scans[k].edges.size(); ++i) {
        // The marks show the edges of matching polarity, including those whose score is too low to
        // become a candidate.
        if (detail::polarity_matches(static_cast<int>(polarity), scans[k].edges[i].contrast)) {
          res.edges.caplier_results[k].push_back(edge_mark(scans[k], scans[k].points[i]));
        }
      }
      candidates[k] = single_candidates(scans[k], polarity, s.direction, score);
      if (!candidates[k].empty()) {
        // The candidates are sorted, so the first is the best.
        track.pts[k] = scans[k].points[candidates[k][0].a];
        track.has[k] = 1;
      }
    }
    const Kind kind = model_kind(model, layout);
    // Without a reference neither deviations nor places of gaps exist, so a failed fit ends the
    // run.
    if (!settle_reference(track, kind, s.fit_enabled, s.fit_params, model, layout)) return false;
    // Chooses anew among the same candidates, now by closeness to the reference instead of score.
    // Calipers without candidates stay empty, so has does not change.
    if (s.fit_enabled && s.fit_params.rescore_enabled) {
      for (size_t k = 0; k < n; ++k) {
        double best = std::numeric_limits<double>::infinity();
        for (const Candidate& c : candidates[k]) {
          const geo::Point2f& p = scans[k].points[c.a];
          const double d = std::abs(track.ref.left(p.x, p.y));
          // Both assignments depend on the if, joined by the comma. The strict comparison leaves a
          // tie with the candidate of the higher score.
          if (d < best) best = d, track.pts[k] = p;
        }
      }
      // Fits again through the new choice. Without a refit, the deviations of the new points are
      // measured from the first reference.
      if (s.fit_params.refit_enabled && !settle_reference(track, kind, true, s.fit_params, model, layout)) return false;
    }
    // One list per caliper, empty where there is no point, so that the index remains the caliper's
    // index.
    res.edges.estimate_pts.assign(n, geo::MultiPoint2f());
    res.edges.fit_pts.assign(n, geo::MultiPoint2f());
    for (size_t k = 0; k < n; ++k) {
      if (track.has[k]) res.edges.estimate_pts[k].push_back(track.pts[k]);
      if (track.used[k]) res.edges.fit_pts[k].push_back(track.pts[k]);
    }
    // Comes after the last change of points and reference, as deviations, pitch and params all
    // derive from them.
    find_defects(track, s.defect_params, res.defects, res.defect_regions);
    find_gaps(track, track.has, layout.height, s.gap_params, res.gaps, res.gap_regions);
    fit_over_span(track, res.fit_result);
    return true;
  }

  Settings s;
  EdgePolarityType polarity = EdgePolarityType::kBoth;
  SingleEdgeScoreParams score;
  BaseModel model;
  // Set by a successful execute() and null otherwise.
  std::shared_ptr<SingleEdgeInspectResultBase> result;
};

SingleEdgeInspect::SingleEdgeInspect() : impl(std::make_shared<Impl>()) {}
// Delegates first so that impl exists for the setter. The setter's answer is dropped: a set that
// is refused leaves the default line set in place.
SingleEdgeInspect::SingleEdgeInspect(const ProfileCaliperSet& set) : SingleEdgeInspect() { set_profile_caliperset(set); }
SingleEdgeInspect::~SingleEdgeInspect() = default;

bool SingleEdgeInspect::set_profile_caliperset(const ProfileCaliperSet& set) { return impl->s.set_caliper_set(set); }
bool SingleEdgeInspect::get_profile_caliperset(ProfileCaliperSet& out) const {
  return detail::copy_profile_set_into(*impl->s.set, out);
}
FindDirectionType SingleEdgeInspect::get_find_direction() const { return impl->s.direction; }
bool SingleEdgeInspect::set_find_direction(FindDirectionType d) { return impl->s.set_direction(d); }
// Has no return value, so a number outside the enumeration is ignored and the earlier polarity
// stays.
void SingleEdgeInspect::set_edge_polarity(EdgePolarityType p) {
  if (detail::names_enumerator(p, 2)) impl->polarity = p;
}
EdgePolarityType SingleEdgeInspect::get_edge_polarity() const { return impl->polarity; }
bool SingleEdgeInspect::set_contrast_threshold(double v) { return impl->s.set_contrast(v); }
double SingleEdgeInspect::get_contrast_threshold() const { return impl->s.contrast_threshold; }
bool SingleEdgeInspect::set_filter_half_size(int v) { return impl->s.set_half_size(v); }
int SingleEdgeInspect::get_filter_half_size() const { return impl->s.half_size; }
bool SingleEdgeInspect::set_edge_score_param(const SingleEdgeScoreParams& p) {
  if (!valid_score(p)) return false;
  impl->score = p;
  return true;
}
SingleEdgeScoreParams SingleEdgeInspect::get_edge_score_param() { return impl->score; }
void SingleEdgeInspect::enable_edge_fit(bool enable) { impl->s.fit_enabled = enable; }
bool SingleEdgeInspect::get_edge_fit_enabled() const { return impl->s.fit_enabled; }
bool SingleEdgeInspect::set_edge_base_model(const geo::IGeometry& m) { return impl->model.set(m); }
bool SingleEdgeInspect::get_edge_base_model(geo::IGeometry& m) { return impl->model.get(m); }
bool SingleEdgeInspect::set_edge_fit_param(const EdgeFitParams& p) { return impl->s.set_fit_params(p); }
EdgeFitParams SingleEdgeInspect::get_edge_fit_param() const { return impl->s.fit_params; }
bool SingleEdgeInspect::set_defect_params(const EdgePositionDefectParams& p) { return impl->s.set_defects(p); }
EdgePositionDefectParams SingleEdgeInspect::get_defect_params() const { return impl->s.defect_params; }
bool SingleEdgeInspect::set_gap_params(const EdgeGapParams& p) { return impl->s.set_gaps(p); }
EdgeGapParams SingleEdgeInspect::get_gap_params() const { return impl->s.gap_params; }

bool SingleEdgeInspect::execute(const Mat& img) {
  // Dropped before the checks, so after a failed run no result of an earlier image can be fetched.
  impl->result.reset();
  // The profile is read from single-channel 8-bit images; other types are turned away.
  if (img.empty() || img.type() != OV_8UC1) return false;
  const Layout layout = layout_of(*impl->s.set);
  if (layout.rects.empty()) return false;
  // The base model outranks the path: calipers laid along an arc give a line result when a line
  // model is set.
  if (model_kind(impl->model, layout) == Kind::kLine) {
    auto res = std::make_shared<LineSingleEdgeInspectResult>();
    // The result is filled locally and stored on success, so a half-filled one never becomes
    // visible.
    if (!impl->inspect(img, layout, *res)) return false;
    impl->result = std::move(res);
  } else {
    auto res = std::make_shared<CircleSingleEdgeInspectResult>();
    if (!impl->inspect(img, layout, *res)) return false;
    impl->result = std::move(res);
  }
  return true;
}

// The caller passes an object of the expected kind; a line object for a circle result, or the
// reverse, gives false.
bool SingleEdgeInspect::get_inspect_result(std::shared_ptr<SingleEdgeInspectResultBase>& res) const {
  return hand_out<SingleEdgeInspectResultBase, LineSingleEdgeInspectResult, CircleSingleEdgeInspectResult>(impl->result,
                                                                                                           res);
}

// ---- DualEdgeInspect ----

class DualEdgeInspect::Impl {
 public:
  // Works like the single-edge version, with two tracks that share the calipers. The edges are
  // chosen as pairs, but each track has its own reference, flaws and fit.
  template <class G, class S>
  bool inspect(const Mat& img, const Layout& layout, DualEdgeInspectResult<G, S>& res) {
    const size_t n = layout.rects.size();
    std::vector<double> grey, contrast;
    std::vector<std::vector<Candidate>> candidates(n);
    std::vector<Scan> scans(n);
    Track track1, track2;
    track1.resize(n);
    track2.resize(n);
    // The one place where points are entered, and it does so for both tracks together. Their has
    // flags are therefore equal, which the output loop and the gaps rely on.
    auto choose = [&](size_t k, const Candidate& c) {
      track1.pts[k] = scans[k].points[c.a];
      track2.pts[k] = scans[k].points[c.b];
      track1.has[k] = track2.has[k] = 1;
    };
    for (size_t k = 0; k < n; ++k) {
      if (!scan(img, layout.rects[k], s.half_size, s.contrast_threshold, grey, contrast, scans[k])) continue;
      candidates[k] = pair_candidates(scans[k], polarity1, polarity2, s.direction, score);
      if (!candidates[k].empty()) choose(k, candidates[k][0]);
    }
    const Kind kind1 = model_kind(model1, layout), kind2 = model_kind(model2, layout);
    // The two edges are fitted independently with the same parameters. If the first fails the
    // second is not tried, and the run fails either way.
    auto settle = [&]() {
      return settle_reference(track1, kind1, s.fit_enabled, s.fit_params, model1, layout) &&
             settle_reference(track2, kind2, s.fit_enabled, s.fit_params, model2, layout);
    };
    if (!settle()) return false;
    if (s.fit_enabled && s.fit_params.rescore_enabled) {
      for (size_t k = 0; k < n; ++k) {
        double best = std::numeric_limits<double>::infinity();
        for (const Candidate& c : candidates[k]) {
          const geo::Point2f &p = scans[k].points[c.a], &q = scans[k].points[c.b];
          // Sums the distances of both edges so that pairs stay whole: distances of 1 and 4 lose
          // to 2 and 2, although the first pair has the closer edge 1.
          const double d = std::abs(track1.ref.left(p.x, p.y)) + std::abs(track2.ref.left(q.x, q.y));
          if (d < best) best = d, choose(k, c);
        }
      }
      // Both references are fitted again, since a new pair moves the points of both tracks.
      if (s.fit_params.refit_enabled && !settle()) return false;
    }
    res.edges.caliper_edges.assign(n, geo::MultiSegment2f());
    res.edges.estimate_pts.assign(n, geo::MultiPoint2f());
    res.edges.fit_pts_edge1.assign(n, geo::MultiPoint2f());
    res.edges.fit_pts_edge2.assign(n, geo::MultiPoint2f());
    for (size_t k = 0; k < n; ++k) {
      // Checking track1 is enough, as choose() sets the flags of both tracks together.
      if (!track1.has[k]) continue;
      const geo::Point2f &p = track1.pts[k], &q = track2.pts[k];
      res.edges.caliper_edges[k].push_back(geo::Segment2f(p, q));
      // The estimate is the middle of the pair, a point that lies on neither edge.
      res.edges.estimate_pts[k].push_back(geo::Point2f(0.5f * (p.x + q.x), 0.5f * (p.y + q.y)));
      // Asked per edge, because the outlier filter may keep one point of a pair and drop the
      // other.
      if (track1.used[k]) res.edges.fit_pts_edge1[k].push_back(p);
      if (track2.used[k]) res.edges.fit_pts_edge2[k].push_back(q);
    }
    find_defects(track1, s.defect_params, res.defects_edge1, res.defect_regions_edge1);
    find_defects(track2, s.defect_params, res.defects_edge2, res.defect_regions_edge2);
    // A gap's place and region follow edge 1's reference.
    find_gaps(track1, track1.has, layout.height, s.gap_params, res.gaps, res.gap_regions);
    fit_over_span(track1, res.fit_result_edge1);
    fit_over_span(track2, res.fit_result_edge2);
    return true;
  }

  Settings s;
  EdgePolarityType polarity1 = EdgePolarityType::kDarkToLight;
  EdgePolarityType polarity2 = EdgePolarityType::kLightToDark;
  DualEdgeScoreParams score;
  // Set together by set_edge_base_model(), so either both are unset or both hold a shape.
  BaseModel model1, model2;
  std::shared_ptr<DualEdgeInspectResultBase> result;
};

DualEdgeInspect::DualEdgeInspect() : impl(std::make_shared<Impl>()) {}
DualEdgeInspect::DualEdgeInspect(const ProfileCaliperSet& set) : DualEdgeInspect() { set_profile_caliperset(set); }
DualEdgeInspect::~DualEdgeInspect() = default;

bool DualEdgeInspect::set_profile_caliperset(const ProfileCaliperSet& set) { return impl->s.set_caliper_set(set); }
bool DualEdgeInspect::get_profile_caliperset(ProfileCaliperSet& out) const {
  return detail::copy_profile_set_into(*impl->s.set, out);
}
FindDirectionType DualEdgeInspect::get_find_direction() const { return impl->s.direction; }
bool DualEdgeInspect::set_find_direction(FindDirectionType d) { return impl->s.set_direction(d); }
// The two polarities are checked separately: an invalid one is ignored while the other still takes
// effect.
void DualEdgeInspect::set_edge_polarity(EdgePolarityType p1, EdgePolarityType p2) {
  if (detail::names_enumerator(p1, 2)) impl->polarity1 = p1;
  if (detail::names_enumerator(p2, 2)) impl->polarity2 = p2;
}
EdgePolarityType DualEdgeInspect::get_edge1_polarity() const { return impl->polarity1; }
EdgePolarityType DualEdgeInspect::get_edge2_polarity() const { return impl->polarity2; }
bool DualEdgeInspect::set_contrast_threshold(double v) { return impl->s.set_contrast(v); }
double DualEdgeInspect::get_contrast_threshold() const { return impl->s.contrast_threshold; }
bool DualEdgeInspect::set_filter_half_size(int v) { return impl->s.set_half_size(v); }
int DualEdgeInspect::get_filter_half_size() const { return impl->s.half_size; }
bool DualEdgeInspect::set_edge_score_param(const DualEdgeScoreParams& p) {
  // pair_size is checked even when pair_size_enabled is off, so switching it on later cannot bring
  // in a bad divisor. NaN fails the first comparison, infinity the second check.
  if (!valid_score(p.single_edge_score_param) || !(p.pair_size > 0) || !std::isfinite(p.pair_size)) return false;
  impl->score = p;
  return true;
}
DualEdgeScoreParams DualEdgeInspect::get_edge_score_param() { return impl->score; }
void DualEdgeInspect::enable_edge_fit(bool enable) { impl->s.fit_enabled = enable; }
bool DualEdgeInspect::get_edge_fit_enabled() const { return impl->s.fit_enabled; }
bool DualEdgeInspect::set_edge_base_model(const geo::IGeometry& m1, const geo::IGeometry& m2) {
  // Filled on the side first, so when the second geometry is refused the first is not stored
  // either. The two may be of different kinds here; execute() then gives no result.
  BaseModel a, b;
  if (!a.set(m1) || !b.set(m2)) return false;
  impl->model1 = a;
  impl->model2 = b;
  return true;
}
bool DualEdgeInspect::get_edge_base_model(geo::IGeometry& m1, geo::IGeometry& m2) {
  // Both or neither: check the kinds before writing.
  auto fits = [](const BaseModel& m, const geo::IGeometry& g) {
    return (m.kind == Kind::kLine && g.type() == geo::IGeometry::kLine2f) ||
           (m.kind == Kind::kCircle && g.type() == geo::IGeometry::kCircle2f);
  };
  // Also false while no base model is set, since kNone fits neither type.
  if (!fits(impl->model1, m1) || !fits(impl->model2, m2)) return false;
  return impl->model1.get(m1) && impl->model2.get(m2);
}
bool DualEdgeInspect::set_edge_fit_param(const EdgeFitParams& p) { return impl->s.set_fit_params(p); }
EdgeFitParams DualEdgeInspect::get_edge_fit_param() const { return impl->s.fit_params; }
bool DualEdgeInspect::set_defect_params(const EdgePositionDefectParams& p) { return impl->s.set_defects(p); }
EdgePositionDefectParams DualEdgeInspect::get_defect_params() const { return impl->s.defect_params; }
bool DualEdgeInspect::set_gap_params(const EdgeGapParams& p) { return impl->s.set_gaps(p); }
EdgeGapParams DualEdgeInspect::get_gap_params() const { return impl->s.gap_params; }

bool DualEdgeInspect::execute(const Mat& img) {
  // As in the single-edge tool, a failed run leaves no earlier result behind.
  impl->result.reset();
  if (img.empty() || img.type() != OV_8UC1) return false;
  const Layout layout = layout_of(*impl->s.set);
  if (layout.rects.empty()) return false;
  // One result kind for both edges: a circle result when edge 1 is judged against a circle.
  if (model_kind(impl->model1, layout) == Kind::kLine && model_kind(impl->model2, layout) == Kind::kLine) {
    auto res = std::make_shared<LineDualEdgeInspectResult>();
    if (!impl->inspect(img, layout, *res)) return false;
    impl->result = std::move(res);
  } else if (model_kind(impl->model1, layout) == Kind::kCircle && model_kind(impl->model2, layout) == Kind::kCircle) {
    auto res = std::make_shared<CircleDualEdgeInspectResult>();
    if (!impl->inspect(img, layout, *res)) return false;
    impl->result = std::move(res);
  } else {
    // One edge against a line and the other against a circle ends without a result, as the result
    // types use one shape for both edges.
    return false;
  }
  return true;
}

// Follows the same rule as the single-edge tool: the caller provides a line or circle object that
// matches the stored result.
bool DualEdgeInspect::get_inspect_result(std::shared_ptr<DualEdgeInspectResultBase>& res) const {
  return hand_out<DualEdgeInspectResultBase, LineDualEdgeInspectResult, CircleDualEdgeInspectResult>(impl->result, res);
}

}  // namespace ovix
