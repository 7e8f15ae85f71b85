// The shape finders: calipers laid like a profile caliper set across the search path, one edge
// per caliper from the measurement core, a consensus shape that tells the outliers apart and a
// least-squares fit of the robust-fit module to the rest.

#include <algorithm>
#include <cmath>

#include "engine/fit/circle_step.h"
#include "engine/raster/raster.h"
#include "measure/detail/edge_evidence.h"
#include "measure/detail/edges.h"
#include "measure/detail/shape_fit.h"
#include "ovix/core/interrupt.h"
#include "ovix/fit/robust_fit.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSide = 1 << 20;
constexpr int kAutoCaliperWidth = 5;
constexpr int kAutoCaliperCount = 64;
// On a short path auto-mode calipers narrow, down to kLeastAutoWidth px, so that about
// kFewestAutoCalipers of them fit: a small disc or ellipse has few points otherwise.
constexpr int kLeastAutoWidth = 3;
constexpr int kFewestAutoCalipers = 12;
// The standard errors of the noise its own fit leaves that a step's height must reach for a
// finder to take it as an edge: in a profile of noise alone the strongest step of the ones the
// edge filter proposes stands out by two or three.
constexpr double kEdgeStanding = 4.0;
// The blurs a joint rim fit may end with (px), and the least move from the points' circle it may
// make.
constexpr double kJointBlurMin = 0.3, kJointBlurMax = 8.0;
constexpr double kJointMoveFloor = 0.05;
// The blur, in radii, past which a rim is fitted as a blurred disc's rather than a straight
// step's (below it the sag a straight step leaves is undone to a few thousandths of a pixel).
constexpr double kStraightRim = 0.25;
// How far the kept points' root mean square distance from their circle may exceed what their
// place errors promise for the rim to count as ideal.
constexpr double kIdealScatter = 3.0;
// A tip's contour: the steepest it may run across the calipers (offset over caliper pitch), the
// most its slope may turn from caliper to caliper, and the expected number of contours as good
// that the image's background would give which it must stand against.
constexpr double kTipSlope = 2.0;
constexpr size_t kTipGap = 2;
constexpr double kChanceTips = 1e-3;

// The width of auto-mode calipers along a path `length` px long: 5 px, narrower on a path too
// short for kFewestAutoCalipers of them side by side.
int auto_caliper_width(double length) {
  const double fit = std::isfinite(length) ? std::floor(length / kFewestAutoCalipers) : 0.0;
  return static_cast<int>(std::clamp(fit, double(kLeastAutoWidth), double(kAutoCaliperWidth)));
}

// The space between auto-mode calipers `width` px wide along a path `length` px long: a
// whole-pixel pitch of a 64th of the path rounded down (at least the calipers' width), so that 64
// to 76 calipers lie on a path of 320 px or more; capped, the pitch rounded up instead, so that at
// most 64 fit on it.  (A pitch rounded up thins the calipers by up to a sixth: a line seen over
// part of its region then rests on fewer points, whose angle carries its error over the rest.  A
// rim seen all round rests on enough either way, and its calipers cost more.)
int auto_caliper_space(double length, bool capped, int width = kAutoCaliperWidth) {
  const double share = std::isfinite(length) ? length / kAutoCaliperCount : 0.0;
  const double pitch = capped ? std::ceil(share) : std::floor(share);
  return static_cast<int>(std::clamp(pitch - width, 0.0, double(kMaxSide)));
}

// Whether an arc's span (radians) goes round a whole turn (a float turn falls a little short).
bool full_turn(double span) { return std::abs(span) >= 2 * kPi - 1e-4; }

// The settings and the last search of a finder.
struct FinderCore {
  EdgePolarityType polarity = EdgePolarityType::kBoth;
  double threshold = 10.0;
  EdgeOrderType order = EdgeOrderType::kBestScore;
  int edge_width = 2;
  bool caliper_auto = true;
  int caliper_width = 10;
  int caliper_space = 10;
  double outliers_ratio = 0.3;
  // Whether the edges are judged for blends of nearby steps: a fit's points must each be one
  // edge's place, a tip's edge is reported as it lies.
  bool blends = true;
  // Whether the profile of a short band reaches a few samples beyond it at either end (edges are
  // still taken inside the band alone): the edge filter and the step fit then see the samples
  // around an edge near the band's ends, so that an edge anywhere in the band is found and
  // placed, in a band as short as a pixel too.  A longer band keeps to its own samples (its
  // middle holds the edges it finds, and reaching further costs time and may show what the band
  // leaves out).
  bool beyond = false;
  // Whether only a band with no room for the filter and the step fit at all reaches beyond its
  // ends (an ellipse's straight calipers cross a rim whose curvature changes along it: further
  // samples of a small ellipse's tight ends would take in the rim's bend).
  bool beyond_least = false;
  bool reaches_beyond(int n) const {
    const int reach = std::max(edge_width + 1, 3);
    return beyond && n < (beyond_least ? 2 * reach + 1 : 2 * (edge_width + 1) + 1 + 2 * reach);
  }

  // The samples a profile reaches beyond its band at its start (side -1) or its end (side 1): the
  // edge filter's half size and one for the filter's peak, at least 3 for the step fit's flats
  // (further out the profile would see what the band leaves out).  A circle's rows fan out from
  // the apex, and a profile that runs on past it sees the rim at the same distance on the far
  // side: the samples inside a small disc go on through its middle, so that the filter and the
  // step fit see the flat on both sides of a rim only a few pixels from the centre.  An
  // ellipse's straight calipers cross the inside of a small ellipse towards its far side, whose
  // rim bends away: towards its centre they reach no nearer to it than a pixel, and only as far
  // as an edge at the band's middle needs.
  int beyond_band(const detail::RectFrame& frame, const geo::Point2f* apex, int side) const {
    const int reach = std::max(edge_width + 1, 3);
    if (apex == nullptr || !beyond_least) return reach;
    const double u = side * (frame.n - 1) * 0.5;
    const double px = frame.cx + u * frame.ux - apex->x, py = frame.cy + u * frame.uy - apex->y;
    if (side * (px * frame.ux + py * frame.uy) < 0) {
      const int needed = std::max(0, reach - (frame.n - 1) / 2);
      return static_cast<int>(std::clamp(std::floor(std::hypot(px, py)) - 1.0, 0.0, double(needed)));
    }
    return reach;
  }

  geo::MultiPoint2f points;
  std::vector<size_t> point_caliper;  // the caliper of each point
  size_t caliper_count = 0;  // the calipers of the last search
  std::vector<double> point_contrast;  // the signed contrast of each point's edge
  std::vector<bool> point_blended;  // whether each point's edge looks like a blend of nearby steps
  std::vector<double> point_blur;  // the blur of each point's edge along its caliper (px)
  std::vector<double> point_standing;  // the height of each point's edge in standard errors of its profile's noise
  // With `every_edge`, every standing edge of every caliper (the points' own among them): its
  // caliper, place and signed contrast, the background a tip's contour is judged against.
  bool every_edge = false;
  std::vector<size_t> edge_caliper;
  geo::MultiPoint2f edge_points;
  std::vector<double> edge_contrast;
  std::vector<double> edge_standing;
  std::vector<size_t> point_edge;  // with every_edge, each point's edge among them
  // With every_edge, the edge filter along the calipers away from their points' edges.
  detail::FilterBackground background;
  // With every_edge, the strongest edge of each point's caliper, and the edge filter along the
  // calipers away from those (made by take_strongest from the filter's values kept): what the
  // calipers show where the edge of the order set is a texture's and the part's own outline lies
  // further along.
  std::vector<size_t> strongest_edge;
  detail::FilterBackground strongest_background;
  struct FilterSpan {
    size_t caliper;
    int first;
    size_t from, to;  // into filter_values
    double picked;  // the place of the caliper's strongest edge, NaN for none
  };
  std::vector<FilterSpan> filter_spans;
  std::vector<double> filter_values;
  std::vector<bool> inner;
  detail::PointEvidence evidence;
  // With an apex, each point's profile samples around its edge (x, y, grey triplets, those of
  // point i from window_at[i] to window_at[i + 1]) and whether its caliper looks away from the
  // apex (none for an edge placed on its filter peak alone).
  std::vector<double> window_xyv;
  std::vector<size_t> window_at;
  std::vector<bool> outward;

  // The calipers of a set whose path is `length` px long (capped: at most 64 in auto mode;
  // narrow: auto-mode calipers narrow on a short path, auto_caliper_width).
  std::vector<geo::RotateRect2f> lay(ProfileCaliperSet& set, double length, bool capped = false,
                                     bool narrow = false) const {
    if (caliper_auto) {
      const int width = narrow ? auto_caliper_width(length) : kAutoCaliperWidth;
      set.set_caliper_width(width);
      set.set_caliper_space(auto_caliper_space(length, capped, width));
    } else {
      set.set_caliper_width(caliper_width);
      set.set_caliper_space(caliper_space);
    }
    return set.get_caliper_rects();
  }

  // One edge per caliper into `points` (calipers without one add none); `inner` all false.  With
  // an apex the calipers' rows fan out from it (project_fan); with a centre (or the apex) the
  // profiles reach beyond their bands as beyond_band lets them.  A caliper's profile spans
  // only its columns that reach the image, and a caliper wholly outside is passed over.
  void find_edges(const Mat& image, const std::vector<geo::RotateRect2f>& rects, const geo::MultiPolygon2f& mask,
                  const geo::Point2f* apex = nullptr, const geo::Point2f* centre = nullptr) {
    std::vector<double> grey, contrast, edge_pos;
    std::vector<detail::Edge> edges;
    points.clear();
    point_caliper.clear();
    point_contrast.clear();
    point_blended.clear();
    point_blur.clear();
    point_standing.clear();
    edge_caliper.clear();
    edge_points.clear();
    edge_contrast.clear();
    edge_standing.clear();
    point_edge.clear();
    background.clear();
    strongest_edge.clear();
    strongest_background.clear();
    filter_spans.clear();
    filter_values.clear();
    evidence = detail::PointEvidence();
    // At most one point a caliper: room for all of them at once.
    points.reserve(rects.size()), point_caliper.reserve(rects.size()), point_contrast.reserve(rects.size());
    point_blended.reserve(rects.size()), point_blur.reserve(rects.size()), point_standing.reserve(rects.size());
    window_at.reserve(rects.size() + 1), outward.reserve(rects.size());
    for (std::vector<double>* v : {&evidence.spreads, &evidence.contrasts, &evidence.bands, &evidence.directions,
                                   &evidence.blurs, &evidence.along}) {
      v->reserve(rects.size());
    }
    evidence.signs.reserve(rects.size());
    window_xyv.clear();
    window_at.assign(1, 0);
    outward.clear();
    caliper_count = rects.size();
    double along = 0;
    for (size_t k = 0; k < rects.size(); ++k) {
      detail::poll_interrupt();
      const geo::RotateRect2f& rect = rects[k];
      if (k > 0) along += std::hypot(rect.center.x - rects[k - 1].center.x, rect.center.y - rects[k - 1].center.y);
      detail::RectFrame frame;
      if (!detail::rect_frame(rect, frame)) continue;
      const geo::Point2f* stop = apex != nullptr ? apex : centre;
      const int n = frame.n;
      const bool reaching = reaches_beyond(n);
      const int before = reaching ? beyond_band(frame, stop, -1) : 0, after = reaching ? beyond_band(frame, stop, 1) : 0;
      // The profile of the band and the samples beyond it: sample i of it is the band's i - before.
      frame.cx += 0.5 * (after - before) * frame.ux, frame.cy += 0.5 * (after - before) * frame.uy;
      frame.n += before + after;
      int first, last;
      if (!detail::image_columns(image, frame, apex, first, last)) continue;
      const int count = last - first + 1;
      const int valid = apex != nullptr ? detail::project_fan(image, frame, apex->x, apex->y, grey, first, count)
                                        : detail::project_rect(image, frame, grey, first, count);
      if (valid < 3) continue;
      // Where the edge filter's window fits in the profile, or with samples beyond the band the
      // band's own samples with a value.
      int band = valid - 2 * edge_width;
      if (reaching) {
        band = 0;
        for (int i = std::max(first, before); i <= std::min(last, before + n - 1); ++i) {
          band += grey[size_t(i - first)] == grey[size_t(i - first)];
        }
      }
      detail::contrast_profile(grey, edge_width, contrast);
      bool found = false, hidden = false, blended = false;
      double best_contrast = 0, best_spread = 0, best_signed = 0, best_blur = 0, best_standing = 0;
      size_t best_edge = 0, strong_edge = 0;
      double best_pos = 0, strong_pos = 0, strong_contrast = 0;
      const size_t caliper_edges = edge_caliper.size();
      edge_pos.clear();
      int best_first = 0, best_last = -1;
      geo::Point2f best_point;
      detail::find_edges(grey, contrast, edge_width, threshold, blends, edges);
      for (const detail::Edge& e : edges) {
        if (!detail::polarity_matches(static_cast<int>(polarity), e.contrast)) continue;
        // Only an edge inside the band counts.
        if (reaching && !(std::abs(frame.offset(first + e.pos)) <= 0.5 * rect.size.w)) continue;
        const geo::Point2f p = frame.point(first + e.pos);
        if (detail::masked(mask, p)) {
          hidden = true;
          continue;
        }
        if (!(e.standing >= kEdgeStanding)) continue;
        (e.contrast > 0 ? evidence.rises : evidence.falls) += 1;
        if (every_edge) {
          edge_caliper.push_back(k);
          edge_points.push_back(p);
          edge_contrast.push_back(e.contrast);
          edge_standing.push_back(e.standing);
          edge_pos.push_back(e.pos);
          strong_contrast = std::max(strong_contrast, std::abs(e.contrast));
        }
        // Edges come in order along the profile.
        if (!found || order == EdgeOrderType::kLastEdge ||
            (order == EdgeOrderType::kBestScore && std::abs(e.contrast) > best_contrast)) {
          found = true;
          best_contrast = std::abs(e.contrast);
          best_signed = e.contrast;
          best_spread = e.spread;
          best_blur = e.blur;
          best_standing = e.standing;
          best_pos = e.pos;
          best_edge = edge_caliper.size() - (every_edge ? 1 : 0);
          best_first = e.first, best_last = std::isfinite(e.spread) ? e.last : -1;
          best_point = p;
          blended = e.blended;
        }
        if (order == EdgeOrderType::kFirstEdge && !every_edge) break;
      }
      if (every_edge) {
        // The caliper's strongest edge (the first of equals).
        for (size_t e = caliper_edges; e < edge_caliper.size(); ++e) {
          if (std::abs(edge_contrast[e]) >= strong_contrast) {
            strong_edge = e, strong_pos = edge_pos[e - caliper_edges];
            break;
          }
        }
        background.add(k, first, contrast, found ? std::vector<double>{best_pos} : std::vector<double>{},
                       edge_width + 1);
        filter_spans.push_back({k, first, filter_values.size(), filter_values.size() + contrast.size(),
                                found ? strong_pos : NAN});
        filter_values.insert(filter_values.end(), contrast.begin(), contrast.end());
      }
      // A caliper whose every edge the mask hid says nothing about the shape.
      evidence.calipers += found || !hidden;
      evidence.either_polarity = polarity == EdgePolarityType::kBoth;
      if (found) {
        points.push_back(best_point);
        point_caliper.push_back(k);
        point_contrast.push_back(best_signed);
        point_blended.push_back(blends && blended);
        point_blur.push_back(best_blur);
        point_standing.push_back(best_standing);
        if (every_edge) point_edge.push_back(best_edge), strongest_edge.push_back(strong_edge);
        evidence.spreads.push_back(best_spread);
        evidence.contrasts.push_back(best_contrast);
        evidence.bands.push_back(std::max(1.0, double(band)));
        evidence.directions.push_back(detail::gradient_direction(image, best_point.x, best_point.y));
        evidence.blurs.push_back(best_blur);
        evidence.along.push_back(along);
        evidence.signs.push_back(best_signed > 0 ? 1 : -1);
        if (apex != nullptr) {
          // Only the samples on the band's side of the apex: those past it, a small disc's far
          // side seen through its middle, lie where the joint rim fit's model of one straight
          // blurred step no longer holds.
          const double side = frame.ux * (frame.cx - apex->x) + frame.uy * (frame.cy - apex->y);
          size_t at = window_xyv.size();
          window_xyv.resize(at + 3 * size_t(std::max(0, best_last - best_first + 1)));
          for (int i = best_first; i <= best_last; ++i) {
            const double t = frame.offset(first + i);
            if ((side + t) * side <= 0) continue;
            window_xyv[at] = frame.cx + t * frame.ux;
            window_xyv[at + 1] = frame.cy + t * frame.uy;
            window_xyv[at + 2] = grey[size_t(i)];
            at += 3;
          }
          window_xyv.resize(at);
          window_at.push_back(window_xyv.size() / 3);
          outward.push_back(side > 0);
        }
      }
    }
    inner.assign(points.size(), false);
  }

  // For each flagged point, where the clean (unflagged) points around it along the path put the
  // shape: the residuals r of the nearest clean point on each side (within an eighth of the
  // calipers) interpolated to its caliper (one side alone: its residual; none: NaN).  Points lie
  // in caliper order, one a caliper.
  std::vector<double> clean_neighbours(const std::vector<double>& r, bool closed) const {
    const size_t n = points.size();
    std::vector<double> local(n, NAN);
    const double calipers = static_cast<double>(std::max<size_t>(caliper_count, 1));
    const double reach = 0.125 * calipers;
    for (size_t i = 0; i < n; ++i) {
      if (!point_blended[i]) continue;
      double value[2] = {0, 0}, away[2] = {0, 0};
      bool has[2] = {false, false};
      for (int side = 0; side < 2 && n > 1; ++side) {
        for (size_t step = 1; step < n; ++step) {
          const long long k = static_cast<long long>(i) + (side ? 1 : -1) * static_cast<long long>(step);
          if (!closed && (k < 0 || k >= static_cast<long long>(n))) break;
          const long long count = static_cast<long long>(n);
          const size_t j = static_cast<size_t>((k % count + count) % count);
          if (j == i) break;
          double d = std::abs(static_cast<double>(point_caliper[j]) - static_cast<double>(point_caliper[i]));
          if (closed) d = std::min(d, calipers - d);
          if (d > reach) break;
          if (point_blended[j] || !std::isfinite(r[j])) continue;
          value[side] = r[j], away[side] = d, has[side] = true;
          break;
        }
      }
      if (has[0] && has[1]) local[i] = (value[0] * away[1] + value[1] * away[0]) / (away[0] + away[1]);
      else if (has[0] || has[1]) local[i] = has[0] ? value[0] : value[1];
    }
    return local;
  }

  // With every_edge, each point moved to its caliper's strongest edge (its place, contrast and
  // standing; its other figures stay its first edge's) and the background taken away from those;
  // false, with nothing changed, where every point is its caliper's strongest already.
  bool take_strongest() {
    if (!every_edge || strongest_edge == point_edge) return false;
    strongest_background.clear();
    std::vector<double> filter;
    for (const FilterSpan& f : filter_spans) {
      filter.assign(filter_values.begin() + static_cast<std::ptrdiff_t>(f.from),
                    filter_values.begin() + static_cast<std::ptrdiff_t>(f.to));
      strongest_background.add(f.caliper, f.first, filter,
                               f.picked == f.picked ? std::vector<double>{f.picked} : std::vector<double>{}, edge_width + 1);
    }
    for (size_t i = 0; i < points.size(); ++i) {
      const size_t e = strongest_edge[i];
      points[i] = edge_points[e];
      point_contrast[i] = edge_contrast[e];
      point_standing[i] = edge_standing[e];
    }
    point_edge = strongest_edge;
    std::swap(background, strongest_background);
    return true;
  }

  // The edge a caliper picks may be a blend of nearby steps, which no single step fits, so that
  // its place may be no edge's; yet the test also flags clean edges whose profile departs a
  // little from the ideal step (JPEG blocks, a slant across the rows, a very sharp edge, a rim
  // with a bright fringe).  A flagged point stays where it lies on the shape the clean points
  // define, or where it lies as the clean points nearest it along the path do, within the clean
  // points' own tolerance (detail::inlier_tolerance): a blend's misplacement is its own, while a
  // real part's departure from the ideal shape (out of round, bowed) is shared by its
  // neighbours, so a stretch of flagged points on a rim that bends off the clean points' fit
  // stays.  The others leave with their evidence, and all of them where the clean points define
  // no shape.
  // fit(pts, evidence, inner, r) fits the shape to pts (false for none), marks the points it kept
  // in inner and gives in r the signed distances of all `points` from it; `closed`: the calipers
  // go round a whole turn, so the first and the last are neighbours.
  template <class Fit>
  void settle_blends(const Fit& fit, bool closed = false) {
    const size_t n = points.size();
    if (std::find(point_blended.begin(), point_blended.end(), true) == point_blended.end()) return;
    geo::MultiPoint2f clean;
    detail::PointEvidence clean_evidence;
    clean_evidence.calipers = evidence.calipers;
    clean_evidence.either_polarity = evidence.either_polarity;
    clean_evidence.rises = evidence.rises, clean_evidence.falls = evidence.falls;
    for (size_t i = 0; i < n; ++i) {
      if (point_blended[i]) continue;
      clean.push_back(points[i]);
      clean_evidence.spreads.push_back(evidence.spreads[i]);
      clean_evidence.contrasts.push_back(evidence.contrasts[i]);
      clean_evidence.bands.push_back(evidence.bands[i]);
      clean_evidence.directions.push_back(evidence.directions[i]);
      clean_evidence.blurs.push_back(evidence.blurs[i]);
      clean_evidence.along.push_back(evidence.along[i]);
      clean_evidence.signs.push_back(evidence.signs[i]);
    }
    std::vector<bool> clean_inner;
    std::vector<double> r(n, HUGE_VAL), clean_r;
    const bool shaped = fit(clean, clean_evidence, clean_inner, r);
    for (size_t i = 0; i < n; ++i) {
      if (!point_blended[i]) clean_r.push_back(r[i]);
    }
    const double tolerance = shaped ? detail::inlier_tolerance(clean_r, clean_inner) : -1.0;
    const std::vector<double> local = clean_neighbours(r, closed);
    const bool windows = window_at.size() == n + 1;
    size_t kept = 0;
    std::vector<double> kept_windows;
    std::vector<size_t> kept_at(1, 0);
    for (size_t i = 0; i < n; ++i) {
      if (point_blended[i] && !(std::abs(r[i]) <= tolerance) && !(std::abs(r[i] - local[i]) <= tolerance)) continue;
      points[kept] = points[i];
      point_caliper[kept] = point_caliper[i];
      point_contrast[kept] = point_contrast[i];
      point_blended[kept] = point_blended[i];
      point_blur[kept] = point_blur[i];
      point_standing[kept] = point_standing[i];
      evidence.spreads[kept] = evidence.spreads[i];
      evidence.contrasts[kept] = evidence.contrasts[i];
      evidence.bands[kept] = evidence.bands[i];
      evidence.directions[kept] = evidence.directions[i];
      evidence.blurs[kept] = evidence.blurs[i];
      evidence.along[kept] = evidence.along[i];
      evidence.signs[kept] = evidence.signs[i];
      if (windows) {
        kept_windows.insert(kept_windows.end(), window_xyv.begin() + 3 * window_at[i],
                            window_xyv.begin() + 3 * window_at[i + 1]);
        kept_at.push_back(kept_windows.size() / 3);
        outward[kept] = outward[i];
      }
      ++kept;
    }
    points.resize(kept);
    point_caliper.resize(kept);
    point_contrast.resize(kept);
    point_blended.resize(kept);
    point_blur.resize(kept);
    point_standing.resize(kept);
    evidence.spreads.resize(kept);
    evidence.contrasts.resize(kept);
    evidence.bands.resize(kept);
    evidence.directions.resize(kept);
    evidence.blurs.resize(kept);
    evidence.along.resize(kept);
    evidence.signs.resize(kept);
    if (windows) {
      window_xyv.swap(kept_windows);
      window_at.swap(kept_at);
      outward.resize(kept);
    }
    inner.assign(kept, false);
  }

  // The signed distances of all `points` from a shape.
  template <class Model>
  void distances(const Model& shape, std::vector<double>& r) const {
    std::vector<double> xy;
    xy.reserve(2 * points.size());
    for (const geo::Point2f& p : points) xy.insert(xy.end(), {p.x, p.y});
    r.assign(points.size(), HUGE_VAL);
    fit::residuals(shape, fit::Points2{xy.data(), points.size()}, r.data());
  }

  // The settings every finder shares; a refused value changes nothing.
  bool set_polarity(EdgePolarityType p) {
    if (!detail::names_enumerator(p, 2)) return false;
    polarity = p;
    return true;
  }
  bool set_threshold(double t) {
    if (!(t > 0 && t <= 255)) return false;
    threshold = t;
    return true;
  }
  void set_order(EdgeOrderType o) {
    if (detail::names_enumerator(o, 2)) order = o;
  }
  bool set_edge_width(int w) {
    if (!detail::valid_filter_half_size(w)) return false;
    edge_width = w;
    return true;
  }
  bool set_caliper_width(int w) {
    if (w < 1 || w > kMaxSide) return false;
    caliper_width = w;
    return true;
  }
  bool set_caliper_space(int sp) {
    if (sp < 0 || sp > kMaxSide) return false;
    caliper_space = sp;
    return true;
  }

  bool set_ratio(double ratio) {
    if (!(ratio >= 0 && ratio < 1)) return false;
    outliers_ratio = ratio;
    return true;
  }
};

double kept_step_variance(const FinderCore& core);

// The circle from one joint fit of its rim to the profile samples around the kept points' edges,
// with levels and blur shared: each caliper's own step fit trades its local levels against the
// edge's place, which a rim seen all round fixes far better.  Where the kept edges disagree in
// polarity, the fit does not settle or it moves the circle further than the points' scatter
// allows, the points' circle stands.  A rim whose blur is not far below its radius is fitted as
// a blurred disc's first (fit_disc_step: a straight step's model misplaces it, and its points
// sit off the rim by up to about the blur's variance over the radius, which its radius may move
// by besides; its centre keeps the points' bound, else stays the points' with the disc's radius
// about it); the circle is then the disc's own (`whole`), with no sag left to undo.  Answers the
// rim's blur where the joint fit took the circle (px), NaN where the points' circle stands.
double refine_circle(const FinderCore& core, fit::Circle2& circle, bool& whole) {
  whole = false;
  std::vector<double> xyv;
  int lighter_outside = 0, darker_outside = 0;
  size_t used = 0;
  for (size_t i = 0; i < core.points.size(); ++i) {
    const size_t from = core.window_at[i], to = core.window_at[i + 1];
    if (!core.inner[i] || to == from) continue;
    // The edge rises towards the outside where its polarity and its caliper's direction agree.
    double rise = 0;
    for (size_t k = from; k < to; ++k) rise += (k - from < (to - from) / 2 ? -1.0 : 1.0) * core.window_xyv[3 * k + 2];
    ((rise > 0) == core.outward[i] ? lighter_outside : darker_outside) += 1;
    xyv.insert(xyv.end(), core.window_xyv.begin() + 3 * from, core.window_xyv.begin() + 3 * to);
    ++used;
  }
  if (used < 3 || (lighter_outside > 0 && darker_outside > 0)) return NAN;
  // The joint fit holds an ideal rim with the same levels all round: where the kept points
  // scatter about their circle further than their own place errors let them, the part departs
  // from that (a rim out of round, levels that change around it) and the points' circle stands.
  double scatter = 0, promised = 0;
  size_t placed = 0;
  for (size_t i = 0; i < core.points.size(); ++i) {
    if (!core.inner[i]) continue;
    const double s = core.evidence.spreads[i];
    if (!std::isfinite(s)) return NAN;
    const double d = std::hypot(core.points[i].x - circle.cx, core.points[i].y - circle.cy) - circle.r;
    scatter += d * d, promised += s * s, ++placed;
  }
  if (placed == 0 || scatter > kIdealScatter * kIdealScatter * promised) return NAN;
  // How far the points' own scatter lets their circle be off.
  double sum = 0;
  size_t kept = 0;
  for (size_t i = 0; i < core.points.size(); ++i) {
    if (!core.inner[i]) continue;
    const double d = std::hypot(core.points[i].x - circle.cx, core.points[i].y - circle.cy) - circle.r;
    sum += d * d, ++kept;
  }
  const double allowed = std::max(kJointMoveFloor, 4 * std::sqrt(sum / kept) / std::sqrt(double(kept)));
  const double step_variance = kept_step_variance(core);
  if (std::isfinite(step_variance) && step_variance > kStraightRim * kStraightRim * circle.r * circle.r) {
    fit::detail::CircleStep d;
    d.cx = circle.cx, d.cy = circle.cy, d.r = circle.r, d.blur = std::sqrt(step_variance);
    const double disc_allowed = allowed + step_variance / circle.r;
    for (const bool hold : {false, true}) {
      fit::detail::CircleStep t = d;
      if (fit::detail::fit_disc_step(xyv.data(), xyv.size() / 3, t, kJointBlurMin, kJointBlurMax, hold) &&
          std::hypot(t.cx - circle.cx, t.cy - circle.cy) <= allowed && std::abs(t.r - circle.r) <= disc_allowed) {
        circle.cx = t.cx, circle.cy = t.cy, circle.r = t.r;
        whole = true;
        return t.blur;
      }
    }
  }
  fit::detail::CircleStep e;
  e.cx = circle.cx, e.cy = circle.cy, e.r = circle.r, e.blur = 1.0;
  if (!fit::detail::circle_step_levels(xyv.data(), xyv.size() / 3, e) ||
      !fit::detail::fit_circle_step(xyv.data(), xyv.size() / 3, e, kJointBlurMin, kJointBlurMax)) {
    return NAN;
  }
  if (std::hypot(e.cx - circle.cx, e.cy - circle.cy) > allowed || std::abs(e.r - circle.r) > allowed) return NAN;
  circle.cx = e.cx, circle.cy = e.cy, circle.r = e.r;
  return e.blur;
}

// The variance of the step the kept points' profiles show across the rim (px^2): the median of
// their edges' blurs squared, NaN for none.
double kept_step_variance(const FinderCore& core) {
  std::vector<double> v;
  for (size_t i = 0; i < core.points.size(); ++i) {
    if (core.inner[i] && std::isfinite(core.point_blur[i])) v.push_back(core.point_blur[i] * core.point_blur[i]);
  }
  if (v.empty()) return NAN;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Which points of a tip search lie on a contour that stands out of what the region's own
// background would line up.  A contour runs through the edges of consecutive calipers, each of
// the polarity of the one before and within the contour's reach of it (no steeper than
// kTipSlope across the calipers; it may turn as sharply as a pointed tip does).  Its evidence is
// an a-contrario test's, the expected number of contours as good that the background of the
// image would give among the region's m calipers:
//   m * continued^(k - 1) * (prod_i chance_i)^(independent / k)
// for a contour of k edges.  chance_i is the chance that a caliper's profile holds an edge as
// strong as edge i anywhere along it, the largest of noise's (its step's height over the noise
// its profile's own samples show, detail::noise_edge_chance), the ground's (its contrast over
// the spread of the edge filter along the calipers, detail::FilterBackground::scale, as if that
// spread were noise's) and, where the region's other edges hold some as strong, their rank's
// (detail::rank_chance).  continued is the chance that a neighbour continues an edge by chance:
// the rate at which the region's other edges are continued by their neighbours' (at least the
// chance that an edge placed anywhere along its caliper, in the share of calipers that found
// one, lands within reach), or how alike neighbouring calipers see the ground where that is
// more.  Edges that continue one another at that rate tell of one blob, not of k: the contour's
// strength counts for independent = max(1, k (1 - continued)) edges.  A contour stands when the
// expected number is at most kChanceTips: a narrow pin that one or two calipers cross stands on
// its edges' strength over a flat ground, a texture whose blobs span neighbouring calipers does
// not stand however far its contours run.  With `gap`, a contour passes over up to that many
// calipers without a point, its reach growing with each, and the other edges' continuations are
// counted the same way; with `tries` over 1 (a later test, through other edges than the
// calipers' first) the expected number counts the tries and every way of picking one edge in
// each of the contour's calipers.
// How contour_points judges: the calipers a contour may pass over without a point, the tests
// made so far this one included, whether points that do not stand out of the ground on their
// own are taken into contours (where they are, a standing contour's ends are still cut back to
// points that do), and whether the points were picked among their calipers' edges otherwise
// than as the edge order's.
struct ContourTest {
  size_t gap = 0;
  double tries = 1;
  bool weak_kept = true;
  bool picked = false;
};

std::vector<bool> contour_points(const FinderCore& core, const std::vector<geo::RotateRect2f>& rects,
                                 const std::vector<double>& offsets, const std::vector<double>& edge_offsets,
                                 const ContourTest& test) {
  const size_t gap = test.gap;
  const double tries = test.tries;
  const size_t m = rects.size(), n = core.points.size(), edges = core.edge_caliper.size();
  std::vector<bool> on(n, false);
  if (m < 2 || n == 0) return on;
  std::vector<int> at(m, -1);
  // A later test takes only points that stand out of the ground on their own, no more likely by
  // chance than once among the region's calipers: beside a part whose outline holds the
  // strongest edges, the calipers reaching past it hold the ground's strongest.  A caliper whose
  // point is not taken ends a contour (it is no caliper without an edge).
  std::vector<bool> weak(m, false);
  const double ground = core.background.scale(std::vector<bool>(m, true));
  for (size_t i = 0; i < n; ++i) {
    const double band_i = core.evidence.bands[i];
    const double alone = std::max(detail::noise_edge_chance(core.point_standing[i], band_i),
                                  ground > 0 ? detail::noise_edge_chance(core.point_contrast[i] / ground, band_i) : 0.0);
    weak[core.point_caliper[i]] = alone > 1.0 / static_cast<double>(m);
    if (test.weak_kept || !weak[core.point_caliper[i]]) at[core.point_caliper[i]] = static_cast<int>(i);
  }
  // Each caliper's edges [from[k], from[k + 1]) among every edge found, in caliper order.
  std::vector<size_t> from(m + 1, 0);
  for (size_t e = 0; e < edges; ++e) ++from[core.edge_caliper[e] + 1];
  for (size_t k = 0; k < m; ++k) from[k + 1] += from[k];
  const double pitch = std::hypot(rects[1].center.x - rects[0].center.x, rects[1].center.y - rects[0].center.y);
  const double reach = kTipSlope * pitch;
  // Edges `steps` calipers apart join when their polarities agree and they lie within the
  // contour's reach over as many calipers.
  const auto joins = [&](double c1, double o1, double c2, double o2, size_t steps) {
    return c1 * c2 > 0 && std::abs(o1 - o2) <= reach * static_cast<double>(steps);
  };
  // The caliper whose point continues the contour at caliper k's (past at most `gap` calipers
  // without a point), m for none.
  auto continues = [&](size_t k) {
    const int i = at[k];
    for (size_t c = k + 1; i >= 0 && c < m && c <= k + 1 + gap; ++c) {
      const int j = at[c];
      if (weak[c] && !test.weak_kept) break;
      if (j < 0) continue;
      return joins(core.point_contrast[size_t(i)], offsets[size_t(i)], core.point_contrast[size_t(j)],
                   offsets[size_t(j)], c - k)
                 ? c
                 : m;
    }
    return m;
  };
  double band = 0;
  for (double b : core.evidence.bands) band += b;
  band /= static_cast<double>(n);
  const double share = static_cast<double>(n) / static_cast<double>(std::max<size_t>(core.evidence.calipers, n));
  const double placed =
      share * std::min(1.0, 2 * reach / band) * (core.polarity == EdgePolarityType::kBoth ? 0.5 : 1.0);
  // The ground's likeness from either background: the windows about each caliper's strongest
  // edge take out what neighbouring calipers see alike on a ground of strong lines (mortar).
  const double alike = tries > 1 ? std::max(core.background.alike(), core.strongest_background.alike())
                                 : core.background.alike();
  std::vector<bool> aside(m, false), beside(m, false);
  std::vector<bool> own(edges, false);
  std::vector<double> others;
  for (size_t first = 0; first < m;) {
    if (at[first] < 0) {
      ++first;
      continue;
    }
    size_t last = first, k = 1;
    for (size_t next = continues(last); next < m; next = continues(last)) last = next, ++k;
    std::fill(aside.begin(), aside.end(), false);
    std::fill(aside.begin() + first, aside.begin() + last + 1, true);
    // A contour that passes over calipers without an edge may run on below the threshold through
    // the calipers without one next to its ends: their ground is left out with its own.
    std::fill(beside.begin(), beside.end(), false);
    for (size_t c = first; gap > 0 && c-- > 0 && c + gap >= first && at[c] < 0 && !weak[c];) beside[c] = true;
    for (size_t c = last + 1; gap > 0 && c < m && c <= last + gap && at[c] < 0 && !weak[c]; ++c) beside[c] = true;
    const double scale = core.background.scale(aside, beside);
    std::fill(own.begin(), own.end(), false);
    for (size_t c = first; c <= last; ++c) {
      if (at[c] >= 0) own[core.point_edge[size_t(at[c])]] = true;
    }
    size_t pairs = 0, joined = 0;
    others.clear();
    for (size_t e = 0; e < edges; ++e) {
      if (!own[e]) others.push_back(std::abs(core.edge_contrast[e]));
    }
    std::sort(others.begin(), others.end());
    for (size_t e = 0; e < edges; ++e) {
      const size_t c = core.edge_caliper[e];
      if (own[e] || c + 1 >= m) continue;
      ++pairs;
      // The next caliper holding another edge, as a contour bridges calipers without a point.
      bool seen = false, met = false;
      for (size_t d = c + 1; !seen && d < m && d <= c + 1 + gap; ++d) {
        for (size_t f = from[d]; f < from[d + 1]; ++f) {
          if (own[f]) continue;
          seen = true;
          met = met || joins(core.edge_contrast[e], edge_offsets[e], core.edge_contrast[f], edge_offsets[f], d - c);
        }
      }
      joined += met;
    }
    const double continued = std::max(alike, detail::continuation_chance(joined, pairs, placed));
    double strength = 0;
    for (size_t c = first; c <= last; ++c) {
      if (at[c] < 0) continue;
      const size_t i = size_t(at[c]);
      const double band_i = core.evidence.bands[i];
      const double texture = scale > 0 ? detail::noise_edge_chance(core.point_contrast[i] / scale, band_i) : 0.0;
      // Where other edges of the region are as strong, the rank among them; where none is, the
      // background's spread alone.
      const size_t stronger = detail::as_strong_count(others, core.point_contrast[i]);
      const double ranked = stronger > 0 ? detail::rank_chance(stronger, core.evidence.calipers) : 0.0;
      strength += std::log(std::max({detail::noise_edge_chance(core.point_standing[i], band_i), texture, ranked, 1e-300}));
    }
    // A contour taken from other edges than the calipers' first counts every way of picking one
    // edge in each of its calipers.
    double choices = 0;
    for (size_t c = first; test.picked && c <= last; ++c) {
      if (at[c] >= 0) choices += std::log(static_cast<double>(from[c + 1] - from[c]));
    }
    const double independent = std::max(1.0, static_cast<double>(k) * (1 - continued));
    const double log_nfa = std::log(tries * static_cast<double>(m)) + choices + static_cast<double>(k - 1) * std::log(continued) +
                           independent * strength / static_cast<double>(k);
    if (log_nfa <= std::log(kChanceTips)) {
      // The ends cut back to points that stand on their own (an outline seen by one caliper after
      // another runs on into the ground's edges beside the part), none cut where none does.
      size_t lo = first, hi = last;
      while (lo < hi && (at[lo] < 0 || weak[lo])) ++lo;
      while (hi > lo && (at[hi] < 0 || weak[hi])) --hi;
      if (at[lo] < 0 || weak[lo]) lo = first, hi = last;
      for (size_t c = lo; c <= hi; ++c) {
        if (at[c] >= 0) on[size_t(at[c])] = true;
      }
    }
    first = last + 1;
  }
  return on;
}

bool valid_rect(const geo::RotateRect2f& r) {
  return std::isfinite(r.center.x) && std::isfinite(r.center.y) && std::isfinite(r.radian.radian) &&
         r.size.w >= 1 && r.size.h >= 1 && r.size.w <= kMaxSide && r.size.h <= kMaxSide;
}

}  // namespace

// ---- The shared settings ----

#define OVIX_FINDER_SETTINGS(Tool)                                                                              \
  bool Tool::set_edge_polarity(EdgePolarityType polarity) { return impl->core.set_polarity(polarity); }         \
  EdgePolarityType Tool::get_edge_polarity() const { return impl->core.polarity; }                             \
  bool Tool::set_edge_threshold(double thresh) { return impl->core.set_threshold(thresh); }                     \
  double Tool::get_edge_threshold() const { return impl->core.threshold; }                                      \
  void Tool::set_edge_order(EdgeOrderType type) { impl->core.set_order(type); }                                 \
  EdgeOrderType Tool::get_edge_order() const { return impl->core.order; }                                       \
  bool Tool::set_edge_width(int edge_width) { return impl->core.set_edge_width(edge_width); }                  \
  int Tool::get_edge_width() const { return impl->core.edge_width; }                                            \
  bool Tool::set_caliper_auto(bool enable) {                                                                    \
    impl->core.caliper_auto = enable;                                                                           \
    return true;                                                                                                \
  }                                                                                                             \
  bool Tool::is_caliper_auto() const { return impl->core.caliper_auto; }                                        \
  bool Tool::set_caliper_width(int width) { return impl->core.set_caliper_width(width); }                      \
  int Tool::get_caliper_width() const { return impl->core.caliper_width; }                                      \
  bool Tool::set_caliper_space(int space) { return impl->core.set_caliper_space(space); }                      \
  int Tool::get_caliper_space() const { return impl->core.caliper_space; }                                      \
  bool Tool::set_outliers_ratio(double ratio) { return impl->core.set_ratio(ratio); }                          \
  double Tool::get_outliers_ratio() const { return impl->core.outliers_ratio; }                                 \
  void Tool::set_mask_region(const geo::MultiPolygon2f& mask) {                                                 \
    if (&mask != &mask_region) mask_region = mask;                                                              \
  }                                                                                                             \
  const geo::MultiPolygon2f& Tool::get_mask_region() const { return mask_region; }                              \
  bool Tool::get_edge_points(geo::MultiPoint2f& edge_points, std::vector<bool>* inner_mask) const {            \
    edge_points = impl->core.points;                                                                            \
    if (inner_mask != nullptr) *inner_mask = impl->core.inner;                                                  \
    return !impl->core.points.empty();                                                                          \
  }

// ---- Line finder ----

class FindLine::Impl {
 public:
  Impl() { core.beyond = true; }
  FinderCore core;
};

FindLine::FindLine() : impl(std::make_shared<Impl>()) {}
FindLine::~FindLine() = default;

OVIX_FINDER_SETTINGS(FindLine)

bool FindLine::set_roi(const geo::RotateRect2f& region) {
  if (!valid_rect(region)) return false;
  roi = region;
  return true;
}
void FindLine::get_roi(geo::RotateRect2f& region) const { region = roi; }

std::vector<geo::RotateRect2f> FindLine::get_caliper_rects() const {
  LineProfileCaliperSet set;
  if (!valid_rect(roi) || !set.set_roi(roi)) return {};
  return impl->core.lay(set, roi.size.w);
}

bool FindLine::execute(const Mat& img, geo::Segment2f& res, double* rms) {
  FinderCore& core = impl->core;
  core.points.clear();
  core.inner.clear();
  if (!detail::measurable_image(img)) return false;
  core.find_edges(img, get_caliper_rects(), mask_region);
  fit::Line2 line;
  double error = 0;
  core.settle_blends([&](const geo::MultiPoint2f& pts, const detail::PointEvidence& ev, std::vector<bool>& kept,
                         std::vector<double>& r) {
    if (!detail::robust_line_fit(pts, ev, core.outliers_ratio, kept, line, error)) return false;
    core.distances(line, r);
    return true;
  });
  if (!detail::robust_line_fit(core.points, core.evidence, core.outliers_ratio, core.inner, line, error)) {
    core.inner.assign(core.points.size(), false);
    return false;
  }
  // In the region's frame the line runs from the -x side towards the +x side.
  const double a = roi.radian.radian, ux = std::cos(a), uy = std::sin(a);
  const double cx = roi.center.x, cy = roi.center.y;
  double px = (line.px - cx) * ux + (line.py - cy) * uy, py = -(line.px - cx) * uy + (line.py - cy) * ux;
  double dx = line.dx * ux + line.dy * uy, dy = -line.dx * uy + line.dy * ux;
  if (dx < 0 || (dx == 0 && dy < 0)) dx = -dx, dy = -dy;
  const double hw = 0.5 * roi.size.w, hh = 0.5 * roi.size.h;
  double t0 = -HUGE_VAL, t1 = HUGE_VAL;
  if (!draw_detail::clip_to_box({px, py}, {dx, dy}, -hw, -hh, hw, hh, t0, t1)) {
    if (std::abs(dx) >= std::abs(dy)) t0 = (-hw - px) / dx, t1 = (hw - px) / dx;
    else t0 = (-hh - py) / std::abs(dy), t1 = (hh - py) / std::abs(dy);
  }
  auto to_image = [&](double t) {
    const double x = px + t * dx, y = py + t * dy;
    return geo::Point2f(static_cast<float>(cx + x * ux - y * uy), static_cast<float>(cy + x * uy + y * ux));
  };
  res = geo::Segment2f(to_image(t0), to_image(t1));
  if (rms != nullptr) *rms = error;
  return true;
}

// ---- Circle finder ----

class FindCircle::Impl {
 public:
  Impl() { core.beyond = true; }
  FinderCore core;
  // The annular sector.
  geo::Point2f center;
  double r_start = 0, r_end = 0;
  double angle = 0, span = 0;

  // The span the calipers cover: at most one turn (as the ellipse finder's), since calipers past
  // it would lie on those of the first turn again.
  double laid_span() const { return std::clamp(span, -2 * kPi, 2 * kPi); }

  bool calipers(CircleProfileCaliperSet& set) const {
    return set.set_roi(center, r_start, r_end, geo::Radian(static_cast<float>(angle)),
                       geo::Radian(static_cast<float>(laid_span())));
  }
};

FindCircle::FindCircle() : impl(std::make_shared<Impl>()) {}
FindCircle::~FindCircle() = default;

OVIX_FINDER_SETTINGS(FindCircle)

bool FindCircle::set_roi(const geo::Arc2f& roi, double radial_scale) {
  return set_roi(roi.center, roi.radius, roi.radius * radial_scale, roi.start_angle,
                 geo::Radian(roi.end_angle.radian - roi.start_angle.radian));
}

bool FindCircle::set_roi(const geo::Point2f& center, double r_start, double r_end, geo::Radian angle,
                         geo::Radian angle_span) {
  CircleProfileCaliperSet probe;
  if (!std::isfinite(r_start) || !std::isfinite(r_end) ||
      !probe.set_roi(center, r_start, r_end, angle, angle_span)) {
    return false;
  }
  impl->center = center;
  impl->r_start = r_start;
  impl->r_end = r_end;
  impl->angle = angle.radian;
  impl->span = angle_span.radian;
  return true;
}

void FindCircle::get_roi(geo::Arc2f& roi, double& radial_scale) const {
  roi = geo::Arc2f(impl->center, static_cast<float>(impl->r_start), geo::Radian(static_cast<float>(impl->angle)),
                   geo::Radian(static_cast<float>(impl->angle + impl->span)));
  radial_scale = impl->r_start > 0 ? impl->r_end / impl->r_start : 0.0;
}

void FindCircle::get_roi(geo::Point2f& center, double& r_start, double& r_end, geo::Radian& angle,
                         geo::Radian& angle_span) {
  center = impl->center;
  r_start = impl->r_start;
  r_end = impl->r_end;
  angle = geo::Radian(static_cast<float>(impl->angle));
  angle_span = geo::Radian(static_cast<float>(impl->span));
}

std::vector<geo::RotateRect2f> FindCircle::get_caliper_rects() const {
  CircleProfileCaliperSet set;
  if (!impl->calipers(set)) return {};
  return impl->core.lay(set, std::abs(impl->laid_span()) * 0.5 * (impl->r_start + impl->r_end), true, true);
}

bool FindCircle::execute(const Mat& img, geo::Arc2f& res, double* rms) {
  FinderCore& core = impl->core;
  core.points.clear();
  core.inner.clear();
  if (!detail::measurable_image(img)) return false;
  const std::vector<geo::RotateRect2f> rects = get_caliper_rects();
  // The calipers' rows fan out from the centre, so each sees the rim at one radius; a circle
  // whose centre lies away from the region's is measured once more with the rows fanned from
  // its own (a rim off the rows' centre leans across them).
  geo::Point2f apex = impl->center;
  fit::Circle2 circle;
  double error = 0;
  constexpr double kApexMiss = 0.05;
  for (int pass = 0; pass < 2; ++pass) {
    core.find_edges(img, rects, mask_region, &apex);
    core.settle_blends([&](const geo::MultiPoint2f& pts, const detail::PointEvidence& ev, std::vector<bool>& kept,
                           std::vector<double>& r) {
      if (!detail::robust_circle_fit(pts, ev, core.outliers_ratio, kept, circle, error)) return false;
      core.distances(circle, r);
      return true;
    }, full_turn(impl->laid_span()));
    if (!detail::robust_circle_fit(core.points, core.evidence, core.outliers_ratio, core.inner, circle, error)) {
      core.inner.assign(core.points.size(), false);
      return false;
    }
    const bool wide = !rects.empty() && rects.front().size.h >= 2;
    if (!wide || std::hypot(circle.cx - apex.x, circle.cy - apex.y) <= kApexMiss) break;
    apex = geo::Point2f(static_cast<float>(circle.cx), static_cast<float>(circle.cy));
  }
  bool whole = false;
  const double rim_blur = refine_circle(core, circle, whole);
  if (!whole) detail::undo_rim_sag(1, circle, std::isfinite(rim_blur) ? rim_blur * rim_blur : kept_step_variance(core));
  res = geo::Arc2f(geo::Point2f(static_cast<float>(circle.cx), static_cast<float>(circle.cy)),
                   static_cast<float>(circle.r), geo::Radian(static_cast<float>(impl->angle)),
                   geo::Radian(static_cast<float>(impl->angle + impl->span)));
  if (rms != nullptr) *rms = error;
  return true;
}

// ---- Ellipse finder ----

class FindEllipse::Impl {
 public:
  Impl() {
    core.caliper_auto = true;
    core.beyond = true;
    core.beyond_least = true;
  }

  // Caliper rectangles centred on the anchor arc at equal arc lengths, like a profile set's.
  std::vector<geo::RotateRect2f> calipers() const {
    std::vector<geo::RotateRect2f> rects;
    if (!has_roi) return rects;
    const double a = ellipse.axis.w, b = ellipse.axis.h, t0 = start, span = this->span;
    const double c = std::cos(ellipse.radian.radian), s = std::sin(ellipse.radian.radian);
    // Arc length by the trapezoid rule over a fine grid of parametric angles.
    constexpr int kSteps = 4096;
    std::vector<double> length(kSteps + 1, 0.0), speed(kSteps + 1);
    // Each grid angle's speed once: every step of the rule shares its ends with its neighbours.
    for (int i = 0; i <= kSteps; ++i) {
      const double t = t0 + span * i / kSteps;
      speed[size_t(i)] = std::hypot(a * std::sin(t), b * std::cos(t)) * std::abs(span);
    }
    for (int i = 1; i <= kSteps; ++i) {
      length[i] = length[i - 1] + 0.5 * (speed[size_t(i - 1)] + speed[size_t(i)]) / kSteps;
    }
    const double total = length[kSteps];
    int width = core.caliper_width, space = core.caliper_space;
    if (core.caliper_auto) {
      width = auto_caliper_width(total);
      space = auto_caliper_space(total, true, width);
    }
    const double pitch = static_cast<double>(width) + space;
    if (!(total >= width)) return rects;
    const int n = static_cast<int>(std::min(std::floor((total - width) / pitch) + 1, double(kMaxSide)));
    const double first = 0.5 * total - 0.5 * (n - 1) * pitch;
    const double turn = direction == CaliperDirectionType::kOuterToInner ? kPi : 0.0;
    rects.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const double target = first + k * pitch;
      const size_t i = std::lower_bound(length.begin(), length.end(), target) - length.begin();
      const size_t j = std::clamp<size_t>(i, 1, kSteps);
      const double f = (target - length[j - 1]) / std::max(length[j] - length[j - 1], 1e-300);
      const double t = t0 + span * (j - 1 + std::clamp(f, 0.0, 1.0)) / kSteps;
      const double ex = a * std::cos(t), ey = b * std::sin(t);
      // The outward normal of the ellipse at parametric angle t, in its own frame: (b cos t, a sin t).
      const double nx = b * std::cos(t), ny = a * std::sin(t);
      rects.emplace_back(geo::Point2f(static_cast<float>(ellipse.center.x + c * ex - s * ey),
                                      static_cast<float>(ellipse.center.y + s * ex + c * ey)),
                         geo::Size2f(static_cast<float>(height), static_cast<float>(width)),
                         geo::Radian(static_cast<float>(std::atan2(s * nx + c * ny, c * nx - s * ny) + turn)));
    }
    return rects;
  }

  FinderCore core;
  bool has_roi = false;
  geo::Ellipse2f ellipse;
  double start = 0, span = 0, height = 0;
  CaliperDirectionType direction = CaliperDirectionType::kInnerToOuter;
  FitConstraint constraint = kLeastSquare;
  double expected_orientation = 0;
  geo::MultiPolygon2f mask;
};

FindEllipse::FindEllipse() : impl(std::make_shared<Impl>()) {}
FindEllipse::~FindEllipse() = default;

bool FindEllipse::set_roi(const geo::Ellipse2f& ellipse, const geo::Radian& start_angle, const geo::Radian& angle_span,
                          double caliper_height, CaliperDirectionType direct) {
  const double a = ellipse.axis.w, b = ellipse.axis.h, span = angle_span.radian;
  const bool ok = std::isfinite(ellipse.center.x) && std::isfinite(ellipse.center.y) && a > 0 && b > 0 &&
                  a <= kMaxSide && b <= kMaxSide && std::isfinite(ellipse.radian.radian) &&
                  std::isfinite(start_angle.radian) && span != 0 && std::abs(span) <= 2 * kPi + 1e-6 &&
                  caliper_height >= 1 && caliper_height <= kMaxSide && detail::names_enumerator(direct, 1);
  if (!ok) return false;
  impl->has_roi = true;
  impl->ellipse = ellipse;
  impl->start = start_angle.radian;
  impl->span = span;
  impl->height = caliper_height;
  impl->direction = direct;
  return true;
}

void FindEllipse::get_roi(geo::Ellipse2f& ellipse, geo::Radian& start_angle, geo::Radian& angle_span,
                          double& caliper_height, CaliperDirectionType& direct) const {
  ellipse = impl->ellipse;
  start_angle = geo::Radian(static_cast<float>(impl->start));
  angle_span = geo::Radian(static_cast<float>(impl->span));
  caliper_height = impl->height;
  direct = impl->direction;
}

bool FindEllipse::set_edge_polarity(EdgePolarityType polarity) { return impl->core.set_polarity(polarity); }
EdgePolarityType FindEllipse::get_edge_polarity() const { return impl->core.polarity; }
bool FindEllipse::set_edge_threshold(double thresh) { return impl->core.set_threshold(thresh); }
double FindEllipse::get_edge_threshold() const { return impl->core.threshold; }
void FindEllipse::set_edge_order(EdgeOrderType type) { impl->core.set_order(type); }
EdgeOrderType FindEllipse::get_edge_order() const { return impl->core.order; }
bool FindEllipse::set_edge_width(int edge_width) { return impl->core.set_edge_width(edge_width); }
int FindEllipse::get_edge_width() const { return impl->core.edge_width; }
void FindEllipse::set_caliper_auto(bool enable) { impl->core.caliper_auto = enable; }
bool FindEllipse::is_caliper_auto() const { return impl->core.caliper_auto; }
bool FindEllipse::set_caliper_width(int width) { return impl->core.set_caliper_width(width); }
int FindEllipse::get_caliper_width() const { return impl->core.caliper_width; }
bool FindEllipse::set_caliper_space(int space) { return impl->core.set_caliper_space(space); }
int FindEllipse::get_caliper_space() const { return impl->core.caliper_space; }
void FindEllipse::set_fit_constraint(FitConstraint fit_constraint) {
  if (fit_constraint >= kLeastSquare && fit_constraint <= kExpectedOrientation) impl->constraint = fit_constraint;
}
FindEllipse::FitConstraint FindEllipse::get_fit_constraint() const { return impl->constraint; }
void FindEllipse::set_expected_orientation(const geo::Radian& expected_orientation) {
  if (std::isfinite(expected_orientation.radian)) impl->expected_orientation = expected_orientation.radian;
}
geo::Radian FindEllipse::get_expected_orientation() const {
  return geo::Radian(static_cast<float>(impl->expected_orientation));
}
void FindEllipse::set_mask_region(const geo::MultiPolygon2f& mask) {
  if (&mask != &impl->mask) impl->mask = mask;
}
const geo::MultiPolygon2f& FindEllipse::get_mask_region() const { return impl->mask; }
std::vector<geo::RotateRect2f> FindEllipse::get_caliper_rects() const { return impl->calipers(); }

bool FindEllipse::get_edge_points(geo::MultiPoint2f& edge_points) const {
  edge_points = impl->core.points;
  return !edge_points.empty();
}

bool FindEllipse::execute(const Mat& img, geo::Ellipse2f& res) {
  FinderCore& core = impl->core;
  core.points.clear();
  if (!detail::measurable_image(img)) return false;
  const geo::Point2f centre = impl->ellipse.center;
  const std::vector<geo::RotateRect2f> rects = impl->calipers();
  core.find_edges(img, rects, impl->mask, nullptr, &centre);
  // The ellipse through the points with the stray ones set aside (a consensus ellipse through
  // five of them, then the fit of the constraint to the rest), which the kept points must bear
  // out.
  const auto fit_kept = [&](fit::Points2 pts, fit::Ellipse2& e) {
    switch (impl->constraint) {
      case kHuber: return fit::fit_ellipse(pts, e, ovix::kHuber, 1.345);
      case kTukey: return fit::fit_ellipse(pts, e, ovix::kTukey, 4.685);
      case kExpectedOrientation: return fit::fit_ellipse_at_angle(pts, impl->expected_orientation, e);
      default: return fit::fit_ellipse(pts, e);
    }
  };
  fit::Ellipse2 e;
  double error = 0;
  core.settle_blends([&](const geo::MultiPoint2f& pts, const detail::PointEvidence& ev, std::vector<bool>& kept,
                         std::vector<double>& r) {
    if (!detail::robust_ellipse_fit(pts, ev, core.outliers_ratio, fit_kept, kept, e, error)) return false;
    core.distances(e, r);
    return true;
  }, full_turn(impl->span));
  if (!detail::robust_ellipse_fit(core.points, core.evidence, core.outliers_ratio, fit_kept, core.inner, e, error)) {
    core.inner.assign(core.points.size(), false);
    return false;
  }
  // Straight calipers across the curved rim, and its blur, place every point inside it.
  detail::RectFrame frame;
  if (!rects.empty() && detail::rect_frame(rects.front(), frame)) {
    detail::undo_rim_sag(frame.m, core.points, core.inner, fit_kept, e, kept_step_variance(core));
  }
  res.center = geo::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  res.axis = geo::Size2f(static_cast<float>(e.a), static_cast<float>(e.b));
  res.radian = geo::Radian(static_cast<float>(e.angle));
  return true;
}

// ---- Tip position ----

class TipPosition::Impl {
 public:
  Impl() {
    core.order = EdgeOrderType::kFirstEdge;
    core.blends = false;
    core.every_edge = true;
  }

  void lay_calipers() {
    LineProfileCaliperSet set;
    rects = valid_rect(roi) && set.set_roi(roi) ? core.lay(set, roi.size.w, true) : std::vector<geo::RotateRect2f>();
  }

  FinderCore core;
  geo::RotateRect2f roi;
  geo::MultiPolygon2f mask;
  std::vector<geo::RotateRect2f> rects;
};

TipPosition::TipPosition() : impl(std::make_shared<Impl>()) {}
TipPosition::TipPosition(const TipPosition& other) = default;
TipPosition::~TipPosition() = default;

bool TipPosition::set_roi(const geo::RotateRect2f& roi) {
  if (!valid_rect(roi)) return false;
  impl->roi = roi;
  impl->lay_calipers();
  return true;
}
const geo::RotateRect2f& TipPosition::get_roi() const { return impl->roi; }

void TipPosition::set_edge_polarity(EdgePolarityType polarity) { impl->core.set_polarity(polarity); }
EdgePolarityType TipPosition::get_edge_polarity() const { return impl->core.polarity; }
bool TipPosition::set_edge_threshold(double thresh) { return impl->core.set_threshold(thresh); }
double TipPosition::get_edge_threshold() const { return impl->core.threshold; }
void TipPosition::set_edge_order(EdgeOrderType type) { impl->core.set_order(type); }
EdgeOrderType TipPosition::get_edge_order() const { return impl->core.order; }
bool TipPosition::set_filter_half_size(int edge_width) { return impl->core.set_edge_width(edge_width); }
int TipPosition::get_filter_half_size() const { return impl->core.edge_width; }
void TipPosition::set_caliper_auto(bool enable) {
  impl->core.caliper_auto = enable;
  impl->lay_calipers();
}
bool TipPosition::is_caliper_auto() const { return impl->core.caliper_auto; }
bool TipPosition::set_caliper_width(int width) {
  if (!impl->core.set_caliper_width(width)) return false;
  impl->lay_calipers();
  return true;
}
int TipPosition::get_caliper_width() const { return impl->core.caliper_width; }
bool TipPosition::set_caliper_space(int space) {
  if (!impl->core.set_caliper_space(space)) return false;
  impl->lay_calipers();
  return true;
}
int TipPosition::get_caliper_space() const { return impl->core.caliper_space; }
void TipPosition::set_mask_region(const geo::MultiPolygon2f& mask) {
  if (&mask != &impl->mask) impl->mask = mask;
}
const geo::MultiPolygon2f& TipPosition::get_mask_region() const { return impl->mask; }
const std::vector<geo::RotateRect2f>& TipPosition::get_caliper_rects() const { return impl->rects; }

bool TipPosition::execute(const Mat& img, TipPositionResults& res) {
  res = TipPositionResults();
  res.max_offset_idx = res.min_offset_idx = -1;
  FinderCore& core = impl->core;
  core.points.clear();
  core.point_caliper.clear();
  if (!detail::measurable_image(img)) return false;
  core.find_edges(img, impl->rects, impl->mask);
  if (core.points.empty()) return false;
  const double a = impl->roi.radian.radian, vx = -std::sin(a), vy = std::cos(a);
  const auto offset = [&](const geo::Point2f& p) {
    return (p.x - impl->roi.center.x) * vx + (p.y - impl->roi.center.y) * vy;
  };
  std::vector<double> offsets, edge_offsets;
  for (const geo::Point2f& p : core.points) offsets.push_back(offset(p));
  for (const geo::Point2f& p : core.edge_points) edge_offsets.push_back(offset(p));
  ContourTest test;
  std::vector<bool> on = contour_points(core, impl->rects, offsets, edge_offsets, test);
  const auto none = [](const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) == v.end(); };
  // On a textured ground the edge of the order set may be the texture's in every caliper, with
  // the part's outline further along: where no contour stands through those edges, the calipers'
  // strongest edges are tried; where none stands through those either, contours that bridge up
  // to kTipGap calipers without an edge (a blurred outline whose contrast hovers about the
  // threshold).  Each test counts the tries made.
  test.weak_kept = false;
  if (none(on) && core.take_strongest()) {
    for (size_t i = 0; i < core.points.size(); ++i) offsets[i] = offset(core.points[i]);
    test.picked = true, test.tries += 1;
    on = contour_points(core, impl->rects, offsets, edge_offsets, test);
  }
  if (none(on)) {
    test.gap = kTipGap, test.tries += 1;
    on = contour_points(core, impl->rects, offsets, edge_offsets, test);
  }
  for (size_t i = 0; i < on.size(); ++i) {
    if (!on[i]) continue;
    res.edge_pts.push_back(core.points[i]);
    res.caliper_indexs.push_back(core.point_caliper[i]);
    res.offsets.push_back(offsets[i]);
  }
  if (res.offsets.empty()) return false;
  const auto [lo, hi] = std::minmax_element(res.offsets.begin(), res.offsets.end());
  res.min_offset_idx = static_cast<int>(lo - res.offsets.begin());
  res.max_offset_idx = static_cast<int>(hi - res.offsets.begin());
  return true;
}

#undef OVIX_FINDER_SETTINGS

}  // namespace ovix
