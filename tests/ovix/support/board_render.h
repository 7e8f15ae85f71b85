#pragma once
// Calibration board images as a distorted pinhole camera sees them, by supersampled ray tracing.

#include <algorithm>
#include <cmath>
#include <random>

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

}  // namespace ovix_test
