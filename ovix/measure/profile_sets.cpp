// Profile caliper sets: rows of caliper rectangles along a segment or an arc.

#include <cmath>
#include <cstdlib>

#include "ovix/measure/measure.h"

namespace ovix {
namespace {

namespace geo = meridex::geometry;

// Ceiling for a caliper's height, width and spacing, and also for the number of calipers in one
// set.
constexpr int kMaxSide = 1 << 20;
constexpr double kPi = 3.14159265358979323846;

// How many calipers of width w at the given pitch fit on a path of length L, and the offset of the
// first centre from the path's middle.
int caliper_count(double length, int width, int space, double& first) {
  const double pitch = static_cast<double>(width) + space;
  // Written as a negation so that a NaN length fails too. A path shorter than one caliper holds
  // none, and first is then left unwritten.
  if (!(length >= width) || !std::isfinite(length)) return 0;
  // The first caliper takes its width and each further one a whole pitch. Length 105, width 10 and
  // space 5 give floor(95 / 15) + 1 = 7 calipers.
  const double n = std::floor((length - width) / pitch) + 1;
  // Tested while still a double, since converting a value too large for int would be undefined.
  if (!(n <= kMaxSide)) return 0;
  // Centres the row: 7 calipers at pitch 15 start 45 before the middle. On a path of 105 that is
  // 7.5 from the start, leaving 2.5 free at each end.
  first = -0.5 * (n - 1) * pitch;
  return static_cast<int>(n);
}

}  // namespace

bool ProfileCaliperSet::set_caliper_height(int height) {
  if (height < 1 || height > kMaxSide) return false;
  // The sign of caliper_height holds the direction of the calipers on an arc, negative meaning
  // inwards. A new height keeps it, so -20 set to 30 becomes -30, and the getter returns the
  // magnitude.
  caliper_height = caliper_height < 0 ? -height : height;
  return true;
}
int ProfileCaliperSet::get_caliper_height() { return std::abs(caliper_height); }

bool ProfileCaliperSet::set_caliper_width(int width) {
  if (width < 1 || width > kMaxSide) return false;
  caliper_width = width;
  return true;
}
int ProfileCaliperSet::get_caliper_width() const { return caliper_width; }

bool ProfileCaliperSet::set_caliper_space(int space) {
  if (space < 0 || space > kMaxSide) return false;
  caliper_space = space;
  return true;
}
int ProfileCaliperSet::get_caliper_space() const { return caliper_space; }

// ---- Along a segment ----

std::vector<geo::RotateRect2f> LineProfileCaliperSet::get_caliper_rects() const {
  std::vector<geo::RotateRect2f> rects;
  const double x0 = lineseg.first.x, y0 = lineseg.first.y, dx = lineseg.second.x - x0, dy = lineseg.second.y - y0;
  const double length = std::hypot(dx, dy);
  double first = 0;
  // The length test comes first because the unit vector below divides by it; a zero-length segment
  // yields an empty list.
  const int n = length > 0 ? caliper_count(length, caliper_width, caliper_space, first) : 0;
  if (n == 0) return rects;
  const double ux = dx / length, uy = dy / length, pitch = static_cast<double>(caliper_width) + caliper_space;
  // The caliper height is the rectangle's w side, so the rectangle is turned a quarter circle from
  // the segment to lie across it. The sign of the height has no effect here.
  const float angle = static_cast<float>(std::atan2(dy, dx) + kPi / 2);
  rects.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    // Distance from the start of the segment to this centre: half the length reaches the middle,
    // first steps back to the first caliper.
    const double t = 0.5 * length + first + k * pitch;
    rects.emplace_back(geo::Point2f(static_cast<float>(x0 + t * ux), static_cast<float>(y0 + t * uy)),
                       geo::Size2f(static_cast<float>(std::abs(caliper_height)), static_cast<float>(caliper_width)),
                       geo::Radian(angle));
  }
  return rects;
}

bool LineProfileCaliperSet::set_lineseg(const geo::Segment2f& segment) {
  const double dx = segment.second.x - segment.first.x, dy = segment.second.y - segment.first.y;
  // Only the first point is tested directly. A non-finite second point makes the length infinite
  // or NaN, which the two length tests reject, along with coinciding points.
  if (!std::isfinite(segment.first.x) || !std::isfinite(segment.first.y) || !(std::hypot(dx, dy) > 0) ||
      !std::isfinite(std::hypot(dx, dy))) {
    return false;
  }
  lineseg = segment;
  return true;
}

geo::Segment2f LineProfileCaliperSet::get_lineseg() const { return lineseg; }

// The roi's w axis becomes the segment and its h side the caliper height. Centre (50, 20), w 100
// and angle 0 give the segment (0, 20) to (100, 20).
bool LineProfileCaliperSet::set_roi(const geo::RotateRect2f& roi) {
  const double a = roi.radian.radian, half = 0.5 * roi.size.w;
  if (!(roi.size.h >= 1 && roi.size.h <= kMaxSide) || !std::isfinite(a)) return false;
  const double ux = std::cos(a), uy = std::sin(a);
  const geo::Segment2f segment(
      geo::Point2f(static_cast<float>(roi.center.x - half * ux), static_cast<float>(roi.center.y - half * uy)),
      geo::Point2f(static_cast<float>(roi.center.x + half * ux), static_cast<float>(roi.center.y + half * uy)));
  if (!set_lineseg(segment)) return false;
  // Stored only after the segment is accepted, so a refused roi changes nothing. The height is
  // rounded to an integer: a roi with h 10.4 comes back from get_roi() with 10.
  caliper_height = static_cast<int>(std::lround(roi.size.h));
  return true;
}

void LineProfileCaliperSet::get_roi(geo::RotateRect2f& roi) const {
  const double dx = lineseg.second.x - lineseg.first.x, dy = lineseg.second.y - lineseg.first.y;
  roi.center = geo::Point2f(0.5f * (lineseg.first.x + lineseg.second.x), 0.5f * (lineseg.first.y + lineseg.second.y));
  roi.size = geo::Size2f(static_cast<float>(std::hypot(dx, dy)), static_cast<float>(std::abs(caliper_height)));
  roi.radian = geo::Radian(static_cast<float>(std::atan2(dy, dx)));
}

// ---- Along an arc ----

std::vector<geo::RotateRect2f> CircleProfileCaliperSet::get_caliper_rects() const {
  std::vector<geo::RotateRect2f> rects;
  const double span = static_cast<double>(arc.end_angle.radian) - arc.start_angle.radian;
  const double r = arc.radius, length = std::abs(span) * r;
  double first = 0;
  const int n = r > 0 && std::isfinite(span) ? caliper_count(length, caliper_width, caliper_space, first) : 0;
  if (n == 0) return rects;
  // A negative span walks the arc backwards from its start angle; the count uses the absolute
  // length, so only this sign carries the direction.
  const double pitch = static_cast<double>(caliper_width) + caliper_space, sign = span < 0 ? -1.0 : 1.0;
  // Each rectangle's w axis points away from the centre at angle a; half a turn makes it point
  // towards the centre for a negative height.
  const double inward = caliper_height < 0 ? kPi : 0.0;
  rects.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    // Arc length divided by the radius gives the angle. With radius 100, a quarter circle from 0,
    // width 10 and no space, the length is about 157.1, 15 calipers fit, and the first sits at
    // (78.54 - 70) / 100, about 0.085 rad.
    const double a = arc.start_angle.radian + sign * (0.5 * length + first + k * pitch) / r;
    rects.emplace_back(
        geo::Point2f(static_cast<float>(arc.center.x + r * std::cos(a)), static_cast<float>(arc.center.y + r * std::sin(a))),
        geo::Size2f(static_cast<float>(std::abs(caliper_height)), static_cast<float>(caliper_width)),
        geo::Radian(static_cast<float>(a + inward)));
  }
  return rects;
}

bool CircleProfileCaliperSet::set_arc(const geo::Arc2f& profile) {
  if (!std::isfinite(profile.center.x) || !std::isfinite(profile.center.y) || !(profile.radius > 0) ||
      !std::isfinite(profile.radius) || !std::isfinite(profile.start_angle.radian) ||
      !std::isfinite(profile.end_angle.radian) || profile.start_angle.radian == profile.end_angle.radian) {
    return false;
  }
  arc = profile;
  // A newly set arc points its calipers outwards, whatever the direction was before.
  caliper_height = std::abs(caliper_height);
  return true;
}

geo::Arc2f CircleProfileCaliperSet::get_arc() const { return arc; }

bool CircleProfileCaliperSet::set_roi(const geo::Point2f& center, double r_start, double r_end, const geo::Radian& angle,
                                      const geo::Radian& angle_span) {
  const double height = std::abs(r_end - r_start);
  if (!(r_start >= 0 && r_end >= 0 && height >= 1 && height <= kMaxSide)) return false;
  const geo::Arc2f middle(center, static_cast<float>(0.5 * (r_start + r_end)), angle,
                          geo::Radian(angle.radian + angle_span.radian));
  // Must run before the height is stored, because set_arc() makes the sign positive and would undo
  // an inward direction. It also refuses a zero span, whose start and end angles are equal.
  if (!set_arc(middle)) return false;
  const int h = static_cast<int>(std::lround(height));
  // Radii 60 to 40 are kept as middle radius 50 and height -20; get_roi() then computes half = -10
  // and returns 60 and 40 again. With a fractional height the radii come back slightly moved, as
  // only the rounded height is kept.
  caliper_height = r_end < r_start ? -h : h;
  return true;
}

void CircleProfileCaliperSet::get_roi(geo::Point2f& center, double& r_start, double& r_end, geo::Radian& angle,
                                      geo::Radian& angle_span) const {
  center = arc.center;
  const double half = 0.5 * caliper_height;  // negative inwards: r_start is then the larger radius
  r_start = arc.radius - half;
  r_end = arc.radius + half;
  angle = arc.start_angle;
  angle_span = geo::Radian(arc.end_angle.radian - arc.start_angle.radian);
}

}  // namespace ovix
