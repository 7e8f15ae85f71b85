#pragma once
// Chessboard images as a distorted pinhole camera sees them, by supersampled ray tracing.

#include <algorithm>
#include <cmath>
#include <random>

#include "calib/detail/camera_geometry.h"
#include "ovix/core/mat.h"

namespace ovix_test {

struct ChessboardScene {
  int image_width, image_height;
  int corners_x, corners_y;  // inner corners
  double square;             // metres
};

// Each pixel is the mean of 3 x 3 rays traced through the lens onto the board plane, then
// Gaussian noise.  The inner corners sit at (c, r) * square; a white margin of one square
// surrounds the squares, a mid-grey background the board.
inline ovix::Mat render_chessboard(const ovix::calib::detail::Lens& lens, const ovix::calib::detail::Motion& pose,
                                   const ChessboardScene& scene, double noise, unsigned seed) {
  constexpr int kSub = 3;
  std::mt19937 rng(seed);
  std::normal_distribution<double> grain(0.0, noise);
  ovix::Mat img(scene.image_height, scene.image_width, OV_8UC1);
  for (int y = 0; y < scene.image_height; ++y)
    for (int x = 0; x < scene.image_width; ++x) {
      double sum = 0.0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const ovix::calib::detail::Vec2 px{x + (sx + 0.5) / kSub - 0.5, y + (sy + 0.5) / kSub - 0.5};
          ovix::calib::detail::Vec2 q;
          double v = 120.0;
          if (ovix::calib::detail::image_to_plane(lens, pose, px, q)) {
            const double u = q.x / scene.square, w = q.y / scene.square;
            if (u >= -2 && u < scene.corners_x + 1 && w >= -2 && w < scene.corners_y + 1) {
              const bool margin = u < -1 || u >= scene.corners_x || w < -1 || w >= scene.corners_y;
              const long parity = static_cast<long>(std::floor(u)) + static_cast<long>(std::floor(w));
              v = margin || (parity & 1) ? 215.0 : 35.0;
            }
          }
          sum += v;
        }
      const double value = sum / (kSub * kSub) + (noise > 0 ? grain(rng) : 0.0);
      img.ptr(y)[x] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  return img;
}

}  // namespace ovix_test
