// The circle-spread warps: an annular sector unwrapped into a polar image (rows along the
// radius, columns along the angle) and mapped back, both as coordinate rows for the sampling
// engine.

#include <algorithm>
#include <cmath>

#include "core/detail/errors.h"
#include "engine/sampler/polar.h"
#include "engine/sampler/sampler.h"
#include "ovix/core/interrupt.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace detail {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kMaxPolarSide = 1 << 20;
// The most pixels either warp writes (a 16384 x 16384 image), and the pixels sampled between two
// polls of the interrupt hook.
constexpr double kMaxOutputPixels = double(1 << 28);
constexpr int kSlabPixels = 1 << 20;

// Only gathers the arguments, with angles in radians; both warps pass the result to sector_fault
// before computing with it.
AnnulusSector sector_of(const meridex::geometry::Point2f& center, double r_start, double r_end,
                        const meridex::geometry::Radian& start_angle, const meridex::geometry::Radian& span_angle) {
  AnnulusSector s;
  s.cx = center.x;
  s.cy = center.y;
  s.r_start = r_start;
  s.r_end = r_end;
  s.start_angle = start_angle.radian;
  s.span_angle = span_angle.radian;
  return s;
}

// The product is taken in double because two ints can overflow: 65536 x 65536 is 2^32.
void check_output_size(const Size& size, const char* func) {
  if (static_cast<double>(size.width) * size.height > kMaxOutputPixels)
    throw_arguments_error("the output may hold at most 2^28 pixels (16384 x 16384)", func);
}

// sample_rows over dst in slabs of rows, polling the interrupt hook between them.
template <class Coords>
void sample_slabs(const Mat& src, Mat& dst, int inter, int border, const Scalar& value, Coords coords,
                  const char* func) {
  // A width of 16384 gives slabs of 64 rows; a width above 2^20 still gives one row, so the loop
  // advances.
  const int slab = std::max(1, kSlabPixels / std::max(dst.cols, 1));
  for (int y0 = 0; y0 < dst.rows; y0 += slab) {
    if (y0 > 0) poll_interrupt();
    Mat rows = dst.row_range(y0, std::min(dst.rows, y0 + slab));
    // sample_rows sees a view whose rows count from 0, while coords expects rows of the whole dst,
    // so y0 is added back.
    auto shifted = [&](int y, int n, double* xs, double* ys) { coords(y + y0, n, xs, ys); };
    sample_rows(src, rows, inter, border, value, CoordRowFn(shifted), func);
  }
}

// One full turn within the float angle's precision: the angular axis is then periodic.
bool full_turn(const AnnulusSector& s) { return std::abs(std::abs(s.span_angle) - kTwoPi) < 1e-5; }

}  // namespace

// Returns nullptr for a usable sector, else the message to throw. A start radius above the end
// radius or a negative span is accepted and reverses that axis. The last two tests keep the
// divisors in polar_cell_of from being zero.
const char* sector_fault(const AnnulusSector& s) {
  // Finiteness is tested first because NaN compares false and would slip through the tests below.
  if (!std::isfinite(s.cx) || !std::isfinite(s.cy) || !std::isfinite(s.r_start) || !std::isfinite(s.r_end) ||
      !std::isfinite(s.start_angle) || !std::isfinite(s.span_angle)) {
    return "the centre, radii and angles must be finite";
  }
  if (s.r_start < 0 || s.r_end < 0) return "the radii must not be negative";
  if (s.r_start == s.r_end) return "the start and end radius must differ";
  if (s.span_angle == 0) return "the span angle must not be zero";
  return nullptr;
}

// One column per pixel of arc at the larger radius and one row per pixel of radius, rounded up: a
// quarter turn from radius 50 to 100 has an arc of 157.08 and gives 158 x 50. An empty Size means
// a side exceeds kMaxPolarSide.
Size adaptive_polar_size(const AnnulusSector& s) {
  const double w = std::ceil(std::abs(s.span_angle) * std::max(s.r_start, s.r_end));
  const double h = std::ceil(std::abs(s.r_end - s.r_start));
  if (!(w <= kMaxPolarSide && h <= kMaxPolarSide)) return Size();
  return Size(std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h)));
}

// The angles do not depend on the row, so they are computed once, at column centres: a full turn
// from 0 over 4 columns gives 45, 135, 225 and 315 degrees.
PolarColumns polar_columns(const AnnulusSector& s, int cols) {
  PolarColumns dirs;
  dirs.cos.resize(static_cast<size_t>(cols));
  dirs.sin.resize(static_cast<size_t>(cols));
  const double da = s.span_angle / cols;
  for (int u = 0; u < cols; ++u) {
    const double t = s.start_angle + da * (u + 0.5);
    dirs.cos[static_cast<size_t>(u)] = std::cos(t);
    dirs.sin[static_cast<size_t>(u)] = std::sin(t);
  }
  return dirs;
}

void polar_row_positions(const AnnulusSector& s, const PolarColumns& dirs, int rows, int v, double* xs, double* ys) {
  // The radius at the row's centre: from 10 to 20 over 5 rows, row 0 lies at 11 and row 4 at 19.
  const double r = s.r_start + (s.r_end - s.r_start) * (v + 0.5) / rows;
  const size_t cols = dirs.cos.size();
  for (size_t u = 0; u < cols; ++u) {
    xs[u] = s.cx + r * dirs.cos[u];
    ys[u] = s.cy + r * dirs.sin[u];
  }
}

// The inverse of polar_row_positions: whole values of u and v are cell centres, and points outside
// the sector give unclamped positions beyond the image.
void polar_cell_of(const AnnulusSector& s, int cols, int rows, double x, double y, double& u, double& v) {
  const double dx = x - s.cx, dy = y - s.cy;
  // The angle from the start, taken within the turn centred on the sector's middle, so that
  // points just outside either end stay next to that end.
  const double mid = s.span_angle * 0.5;
  double a = std::atan2(dy, dx) - s.start_angle - mid;
  // Brings a into the half turn either side of the middle. With start 170 and span 40 degrees, a
  // point at -170 gives -360 here, which becomes 0; adding mid back gives 20, halfway along the
  // span.
  a -= kTwoPi * std::floor((a + kPi) / kTwoPi);
  a += mid;
  u = a / s.span_angle * cols - 0.5;
  v = (std::sqrt(dx * dx + dy * dy) - s.r_start) / (s.r_end - s.r_start) * rows - 0.5;
}

}  // namespace detail

bool warp_circle_spread(const Mat& src_in, Mat& dst, const meridex::geometry::Point2f& center, double r_start,
                        double r_end, const meridex::geometry::Radian& start_angle,
                        const meridex::geometry::Radian& span_angle, Size dsize, InterMethod inter_method,
                        BorderTypes border_mode, const Scalar& border_value) {
  static const char* const func = "ovix::warp_circle_spread";
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  const detail::AnnulusSector s = detail::sector_of(center, r_start, r_end, start_angle, span_angle);
  if (const char* fault = detail::sector_fault(s)) detail::throw_arguments_error(fault, func);
  detail::check_sampling_modes(inter_method, border_mode, func);
  // One non-positive side is enough for both to be replaced by the adaptive size, which relies on
  // the sector having been checked above.
  if (dsize.width < 1 || dsize.height < 1) {
    dsize = detail::adaptive_polar_size(s);
    if (dsize.width < 1) detail::throw_arguments_error("the annulus is too large for an adaptive size", func);
  }
  detail::check_output_size(dsize, func);
  // The source is settled before prepare_destination touches dst, since the caller may pass the
  // same image as both.
  const Mat src = detail::source_apart_from(src_in, dst);
  detail::prepare_destination(dst, dsize, src.type(), border_mode);
  const int rows = dsize.height;
  const detail::PolarColumns dirs = detail::polar_columns(s, dsize.width);
  auto coords = [&](int y, int, double* xs, double* ys) { detail::polar_row_positions(s, dirs, rows, y, xs, ys); };
  detail::sample_slabs(src, dst, inter_method, border_mode, border_value, coords, func);
  return true;
}

bool warp_circle_spread_inv(const Mat& src_in, Mat& dst, const Size& cart_size,
                            const meridex::geometry::Point2f& center, double r_start, double r_end,
                            const meridex::geometry::Radian& start_angle, const meridex::geometry::Radian& span_angle,
                            InterMethod inter_method, BorderTypes border_mode, const Scalar& border_value) {
  static const char* const func = "ovix::warp_circle_spread_inv";
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (cart_size.width < 1 || cart_size.height < 1) detail::throw_arguments_error("the output size must be positive", func);
  detail::check_output_size(cart_size, func);
  const detail::AnnulusSector s = detail::sector_of(center, r_start, r_end, start_angle, span_angle);
  if (const char* fault = detail::sector_fault(s)) detail::throw_arguments_error(fault, func);
  detail::check_sampling_modes(inter_method, border_mode, func);
  const int cols = src_in.cols, rows = src_in.rows;
  // A full turn joins the last column to the first: two wrapped columns on each side let the
  // taps cross the seam, and the border mode then only acts along the radius.
  const bool periodic = detail::full_turn(s);
  // Two columns suffice for taps from floor(u) - 1 to floor(u) + 2: with u from -0.5 to just below
  // cols - 0.5 they span -2 to cols + 1.
  const int pad = periodic ? 2 : 0;
  Mat src;
  if (periodic) {
    // The padded copy goes into the local src, so this branch needs no source_apart_from. cols and
    // rows keep the unpadded size for the mapping.
    copy_make_border(src_in, src, 0, 0, pad, pad, static_cast<BorderTypes>(kBorderWrap | kBorderIsolated));
  } else {
    src = detail::source_apart_from(src_in, dst);
  }
  detail::prepare_destination(dst, cart_size, src.type(), border_mode);
  auto coords = [&](int y, int n, double* xs, double* ys) {
    for (int x = 0; x < n; ++x) {
      double u, v;
      detail::polar_cell_of(s, cols, rows, x, y, u, v);
      // One turn of correction is enough, as polar_cell_of already returns an angle within one
      // turn; this catches values at or just past the seam, such as u = cols - 0.5, which becomes
      // -0.5.
      if (periodic) u = u < -0.5 ? u + cols : (u >= cols - 0.5 ? u - cols : u);
      xs[x] = u + pad;
      ys[x] = v;
    }
  };
  detail::sample_slabs(src, dst, inter_method, border_mode, border_value, coords, func);
  return true;
}

}  // namespace ovix
