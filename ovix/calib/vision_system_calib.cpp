// The vision-system rating on the kOV_7373K5 board: the disc grid fixes the board-to-image
// homography, and every other figure is read through it.

#include <array>
#include <cmath>
#include <vector>

#include "calib/detail/board_detection.h"
#include "calib/detail/camera_geometry.h"
#include "engine/sampler/sampler.h"
#include "ovix/calib/calib.h"

namespace ovix {

namespace {

using calib::detail::Vec2;
using Homography = std::array<double, 9>;  // board millimetres to image pixels, row-major

// The board's layout in millimetres (see calib.h).
constexpr int kGridWidth = 7, kGridHeight = 5;
constexpr double kPitch = 5.0;
constexpr double kBoardLength = 73.0;
struct Box {
  double x0, y0, x1, y1;
};
constexpr Box kGreyInterior{-33.0, -10.0, -22.0, 10.0};  // 1 mm inside the grey region
constexpr Box kBarsInterior{21.0, -9.0, 33.0, 9.0};      // twelve whole line pairs, clear of the ends
constexpr double kLinePairsPerMm = 1.0;

Vec2 to_image(const Homography& h, double x, double y) {
  const double w = h[6] * x + h[7] * y + h[8];
  return {(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

// Samples of the one-channel image at board points board_point(row, col) of a rows x cols
// pattern, row by row; NaN where a point falls outside the image.
template <class BoardPoint>
std::vector<double> sample_board(const Mat& grey, const Homography& h, int rows, int cols, BoardPoint board_point) {
  std::vector<double> out(static_cast<size_t>(rows) * cols);
  auto coords = [&](int r, int n, double* xs, double* ys) {
    for (int c = 0; c < n; ++c) {
      const Vec2 b = board_point(r, c);
      const Vec2 p = to_image(h, b.x, b.y);
      xs[c] = p.x, ys[c] = p.y;
    }
  };
  detail::sample_linear_double(grey, rows, cols, detail::CoordRowFn(coords), out.data(), static_cast<size_t>(cols));
  return out;
}

// Samples over a box of the board on a rows x cols lattice of cell centres.
std::vector<double> sample_box(const Mat& grey, const Homography& h, const Box& box, int rows, int cols) {
  return sample_board(grey, h, rows, cols, [&box, rows, cols](int r, int c) {
    return Vec2{box.x0 + (c + 0.5) * (box.x1 - box.x0) / cols, box.y0 + (r + 0.5) * (box.y1 - box.y0) / rows};
  });
}

bool all_finite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

double standard_deviation(const std::vector<double>& v) {
  const double m = mean(v);
  double s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return v.empty() ? 0.0 : std::sqrt(s / static_cast<double>(v.size()));
}

// The mean level in small discs (radius 0.4 mm) around board points given by centre(k), k < n.
template <class Centre>
double disc_level(const Mat& grey, const Homography& h, int n, Centre centre) {
  constexpr std::array<Vec2, 5> kOffsets{{{0, 0}, {0.4, 0}, {-0.4, 0}, {0, 0.4}, {0, -0.4}}};
  const std::vector<double> v = sample_board(grey, h, n, static_cast<int>(kOffsets.size()), [&](int k, int j) {
    const Vec2 c = centre(k);
    return Vec2{c.x + kOffsets[static_cast<size_t>(j)].x, c.y + kOffsets[static_cast<size_t>(j)].y};
  });
  return all_finite(v) ? mean(v) : NAN;
}

template <class T>
bool mean_colour(const Mat& image, const Homography& h, const Box& box, Scalar& rgb) {
  // The pixels whose centres map into the box, found from the box's image bounds.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Vec2& b : {Vec2{box.x0, box.y0}, Vec2{box.x1, box.y0}, Vec2{box.x0, box.y1}, Vec2{box.x1, box.y1}}) {
    const Vec2 p = to_image(h, b.x, b.y);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  if (!(x0 >= 0 && y0 >= 0 && x1 <= image.cols - 1 && y1 <= image.rows - 1)) return false;
  // Image to board: the inverse homography (adjugate; the scale does not matter).
  const Homography g{h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
                     h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
                     h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3]};
  const int cn = image.channels();
  std::array<double, 3> sum{0, 0, 0};
  size_t count = 0;
  for (int y = static_cast<int>(std::ceil(y0)); y <= static_cast<int>(y1); ++y) {
    const T* row = reinterpret_cast<const T*>(image.ptr(y));
    for (int x = static_cast<int>(std::ceil(x0)); x <= static_cast<int>(x1); ++x) {
      const Vec2 b = to_image(g, x, y);
      if (!(b.x >= box.x0 && b.x <= box.x1 && b.y >= box.y0 && b.y <= box.y1)) continue;
      for (int c = 0; c < 3; ++c) sum[static_cast<size_t>(c)] += row[x * cn + (cn == 1 ? 0 : c)];
      ++count;
    }
  }
  if (!count) return false;
  // Colour images are BGR.
  rgb = Scalar(sum[2] / count, sum[1] / count, sum[0] / count, 0.0);
  return true;
}

}  // namespace

bool VisionSystemCalib::execute(const Mat& image, VisionSystemCalibResult& result) const {
  if (board_type != kOV_7373K5) return false;
  if (image.empty() || image.dims != 2 || (image.depth() != OV_8U && image.depth() != OV_16U) ||
      (image.channels() != 1 && image.channels() != 3))
    return false;

  // The grid region: the discs' centres in the detector's order, x to the right in the image.
  std::vector<Vec2> centres;
  if (!calib::detail::detect_circle_grid(image, kGridWidth, kGridHeight, true, centres)) return false;
  std::vector<Vec2> board(centres.size());
  for (size_t k = 0; k < board.size(); ++k)
    board[k] = {(static_cast<int>(k % kGridWidth) - (kGridWidth - 1) / 2.0) * kPitch,
                (static_cast<int>(k / kGridWidth) - (kGridHeight - 1) / 2.0) * kPitch};
  Homography h;
  if (!calib::detail::fit_homography(board, centres, h) || !(std::fabs(h[8]) > 0)) return false;
  for (double& v : h) v /= h[8];

  const Mat grey = calib::detail::grey_float(image);
  // The grid alone is symmetric under a half turn: the bars tell the board's +x side.
  constexpr Box kGreyMirror{-kGreyInterior.x1, kGreyInterior.y0, -kGreyInterior.x0, kGreyInterior.y1};
  const std::vector<double> plus_side = sample_box(grey, h, kGreyMirror, 40, 44);
  const std::vector<double> minus_side = sample_box(grey, h, kGreyInterior, 40, 44);
  if (!all_finite(plus_side) || !all_finite(minus_side)) return false;
  if (standard_deviation(minus_side) > standard_deviation(plus_side))
    for (int k : {0, 1, 3, 4, 6, 7}) h[static_cast<size_t>(k)] = -h[static_cast<size_t>(k)];

  // The black and white levels: the discs' cores and the middle of the cells between them.
  const double black = disc_level(grey, h, kGridWidth * kGridHeight, [](int k) {
    return Vec2{(k % kGridWidth - 3) * kPitch, (k / kGridWidth - 2) * kPitch};
  });
  const double white = disc_level(grey, h, (kGridWidth - 1) * (kGridHeight - 1), [](int k) {
    return Vec2{(k % (kGridWidth - 1) - 2.5) * kPitch, (k / (kGridWidth - 1) - 1.5) * kPitch};
  });
  if (!(white - black > 0)) return false;

  // The bars' profile across them, averaged along them; its fundamental against that of a square
  // wave between the black and white levels, (2 / pi) (white - black).
  constexpr int kSamplesPerPair = 16, kRows = 40;
  const int cols = static_cast<int>(std::lround((kBarsInterior.x1 - kBarsInterior.x0) * kLinePairsPerMm)) * kSamplesPerPair;
  const std::vector<double> bars = sample_box(grey, h, kBarsInterior, kRows, cols);
  if (!all_finite(bars)) return false;
  double re = 0, im = 0;
  for (int c = 0; c < cols; ++c) {
    double profile = 0;
    for (int r = 0; r < kRows; ++r) profile += bars[static_cast<size_t>(r) * cols + c];
    const double phase = 2.0 * M_PI * (c + 0.5) / kSamplesPerPair;
    re += profile * std::cos(phase), im += profile * std::sin(phase);
  }
  const double amplitude = 2.0 * std::hypot(re, im) / (static_cast<double>(cols) * kRows);
  const double mtf = amplitude / (2.0 / M_PI * (white - black));

  Scalar rgb;
  const bool colour = image.depth() == OV_8U ? mean_colour<uint8_t>(image, h, kGreyInterior, rgb)
                                             : mean_colour<uint16_t>(image, h, kGreyInterior, rgb);
  if (!colour) return false;

  // The local map at the board centre: its Jacobian (h is normalised there to h[8] = 1).
  const Vec2 centre = to_image(h, 0.0, 0.0);
  const double j00 = h[0] - centre.x * h[6], j01 = h[1] - centre.x * h[7];
  const double j10 = h[3] - centre.y * h[6], j11 = h[4] - centre.y * h[7];
  const double area = std::fabs(j00 * j11 - j01 * j10);
  if (!(area > 0) || !std::isfinite(area)) return false;
  float angle = static_cast<float>(std::atan2(j10, j00));
  constexpr float kHalfTurn = static_cast<float>(M_PI), kQuarterTurn = static_cast<float>(M_PI / 2);
  if (angle >= kQuarterTurn) angle -= kHalfTurn;
  if (angle < -kQuarterTurn) angle += kHalfTurn;

  // The homogeneous coordinate of a board point is proportional to its depth, so h[6] and h[7]
  // are the depth slopes over the centre's depth.
  result.verticality_x = 100.0 * h[6] * kBoardLength;
  result.verticality_y = 100.0 * h[7] * kBoardLength;
  result.board_pos = meridex::geometry::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y));
  result.board_angle = meridex::geometry::Radian(angle);
  result.pixel_equivalent = 1.0 / std::sqrt(area);
  result.mtf = mtf;
  result.rgb = rgb;
  return true;
}

}  // namespace ovix
