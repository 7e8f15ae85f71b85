#pragma once
// Calibration board images as a distorted pinhole camera sees them, by supersampled ray tracing.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "calib/detail/camera_geometry.h"
#include "ovix/core/mat.h"

namespace ovix_test {

struct ChessboardScene {
  int image_width, image_height;
  int corners_x, corners_y;  // inner corners, or circles
  double square;             // metres
};

// A plane as the camera sees it: each pixel is the mean of 3 x 3 rays traced through the lens onto
// the plane, shade(x, y) there (plane coordinates in metres, mid-grey where rays miss it), then
// Gaussian noise.
template <class Shade>
ovix::Mat render_plane(const ovix::calib::detail::Lens& lens, const ovix::calib::detail::Motion& pose, int image_width,
                       int image_height, Shade shade, double noise, unsigned seed) {
  constexpr int kSub = 3;
  std::mt19937 rng(seed);
  std::normal_distribution<double> grain(0.0, noise);
  ovix::Mat img(image_height, image_width, OV_8UC1);
  for (int y = 0; y < image_height; ++y)
    for (int x = 0; x < image_width; ++x) {
      double sum = 0.0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const ovix::calib::detail::Vec2 px{x + (sx + 0.5) / kSub - 0.5, y + (sy + 0.5) / kSub - 0.5};
          ovix::calib::detail::Vec2 q;
          sum += ovix::calib::detail::image_to_plane(lens, pose, px, q) ? shade(q.x, q.y) : 120.0;
        }
      const double value = sum / (kSub * kSub) + (noise > 0 ? grain(rng) : 0.0);
      img.ptr(y)[x] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  return img;
}

// The inner corners sit at (c, r) * square; a white margin of one square surrounds the squares,
// a mid-grey background the board.
inline ovix::Mat render_chessboard(const ovix::calib::detail::Lens& lens, const ovix::calib::detail::Motion& pose,
                                   const ChessboardScene& scene, double noise, unsigned seed) {
  const auto shade = [&scene](double x, double y) {
    const double u = x / scene.square, w = y / scene.square;
    if (!(u >= -2 && u < scene.corners_x + 1 && w >= -2 && w < scene.corners_y + 1)) return 120.0;
    const bool margin = u < -1 || u >= scene.corners_x || w < -1 || w >= scene.corners_y;
    const long parity = static_cast<long>(std::floor(u)) + static_cast<long>(std::floor(w));
    return margin || (parity & 1) ? 215.0 : 35.0;
  };
  return render_plane(lens, pose, scene.image_width, scene.image_height, shade, noise, seed);
}

// Dark circles of diameter_rate * square centred at (c, r) * square on a white board reaching one
// spacing beyond the outer centres.
inline ovix::Mat render_circle_grid(const ovix::calib::detail::Lens& lens, const ovix::calib::detail::Motion& pose,
                                    const ChessboardScene& scene, double diameter_rate, double noise, unsigned seed) {
  const auto shade = [&scene, diameter_rate](double x, double y) {
    const double u = x / scene.square, w = y / scene.square;
    if (!(u >= -1 && u <= scene.corners_x && w >= -1 && w <= scene.corners_y)) return 120.0;
    const double cu = std::clamp(std::round(u), 0.0, scene.corners_x - 1.0);
    const double cw = std::clamp(std::round(w), 0.0, scene.corners_y - 1.0);
    return std::hypot(u - cu, w - cw) < 0.5 * diameter_rate ? 35.0 : 215.0;
  };
  return render_plane(lens, pose, scene.image_width, scene.image_height, shade, noise, seed);
}

// The chessboard above with its origin mark: a white disc half a square across in the middle of
// the (dark) square between inner corners (0, 0) and (1, 1).
inline ovix::Mat render_chessboard_with_origin(const ovix::calib::detail::Lens& lens,
                                               const ovix::calib::detail::Motion& pose, const ChessboardScene& scene,
                                               double noise, unsigned seed) {
  const auto shade = [&scene](double x, double y) {
    const double u = x / scene.square, w = y / scene.square;
    if (!(u >= -2 && u < scene.corners_x + 1 && w >= -2 && w < scene.corners_y + 1)) return 120.0;
    if (std::hypot(u - 0.5, w - 0.5) < 0.25) return 215.0;
    const bool margin = u < -1 || u >= scene.corners_x || w < -1 || w >= scene.corners_y;
    const long parity = static_cast<long>(std::floor(u)) + static_cast<long>(std::floor(w));
    return margin || (parity & 1) ? 215.0 : 35.0;
  };
  return render_plane(lens, pose, scene.image_width, scene.image_height, shade, noise, seed);
}

// The circle grid above with its marks (0, 0), (1, 0) and (0, 1) drawn as rings with a white core
// half the diameter across (hollow) or as discs of 1.5 times the diameter.
inline ovix::Mat render_marked_circle_grid(const ovix::calib::detail::Lens& lens,
                                           const ovix::calib::detail::Motion& pose, const ChessboardScene& scene,
                                           double diameter_rate, bool hollow, double noise, unsigned seed) {
  const auto shade = [&scene, diameter_rate, hollow](double x, double y) {
    const double u = x / scene.square, w = y / scene.square;
    if (!(u >= -1 && u <= scene.corners_x && w >= -1 && w <= scene.corners_y)) return 120.0;
    const double cu = std::clamp(std::round(u), 0.0, scene.corners_x - 1.0);
    const double cw = std::clamp(std::round(w), 0.0, scene.corners_y - 1.0);
    const bool marked = (cu == 0 && cw == 0) || (cu == 1 && cw == 0) || (cu == 0 && cw == 1);
    const double r = std::hypot(u - cu, w - cw), radius = 0.5 * diameter_rate;
    if (marked && hollow) return r < radius && r >= 0.5 * radius ? 35.0 : 215.0;
    return r < (marked ? 1.5 * radius : radius) ? 35.0 : 215.0;
  };
  return render_plane(lens, pose, scene.image_width, scene.image_height, shade, noise, seed);
}

// The vision-system board (millimetres: a white 73 x 27 card, 7 x 5 black discs 2.5 across at
// pitch 5 about its centre, a grey patch over x in [-34, -21], black bars 0.5 wide every
// millimetre from x = 21 to 33, all over y in [-11, 11] but the discs) centred at the plane
// origin, plane coordinates in metres.  grey: the patch's level in each channel (B, G, R); one
// value gives a one-channel image.
inline ovix::Mat render_vision_board(const ovix::calib::detail::Lens& lens, const ovix::calib::detail::Motion& pose,
                                     int image_width, int image_height, const std::vector<double>& grey, double noise,
                                     unsigned seed) {
  std::vector<ovix::Mat> planes;
  for (const double level : grey) {
    const auto shade = [level](double xm, double ym) {
      const double x = 1000.0 * xm, y = 1000.0 * ym;
      if (!(std::fabs(x) <= 36.5 && std::fabs(y) <= 13.5)) return 120.0;
      if (x >= -34 && x <= -21 && std::fabs(y) <= 11) return level;
      if (x >= 21 && x < 33.5 && std::fabs(y) <= 11) return x - 21 - std::floor(x - 21) < 0.5 ? 35.0 : 215.0;
      const double cx = std::clamp(std::round(x / 5.0), -3.0, 3.0) * 5.0;
      const double cy = std::clamp(std::round(y / 5.0), -2.0, 2.0) * 5.0;
      return std::hypot(x - cx, y - cy) < 1.25 ? 35.0 : 215.0;
    };
    planes.push_back(render_plane(lens, pose, image_width, image_height, shade, noise, seed + 7919u * planes.size()));
  }
  if (planes.size() == 1) return planes[0];
  const int cn = static_cast<int>(planes.size());
  ovix::Mat img(image_height, image_width, OV_MAKETYPE(OV_8U, cn));
  for (int y = 0; y < image_height; ++y)
    for (int x = 0; x < image_width; ++x)
      for (int c = 0; c < cn; ++c) img.ptr(y)[x * cn + c] = planes[static_cast<size_t>(c)].ptr(y)[x];
  return img;
}

}  // namespace ovix_test
