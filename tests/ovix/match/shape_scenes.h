#pragma once
// Seeded synthetic scenes for the shape search: an L-shaped plate with a round hole, drawn with
// 4x4 supersampling at given poses over an illumination gradient, with clutter, occluders and noise.

#include <cmath>
#include <random>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {
namespace test {

struct PlacedShape {
  double x, y, angle, scale;  // the plate's centre, rotation (radians) and scale
};

struct Blob {
  double x, y, r;      // a disc (r > 0) or a square of half side -r (r < 0)
  double value;
};

struct SceneSpec {
  int rows = 240, cols = 320;
  std::vector<PlacedShape> shapes;
  std::vector<Blob> clutter;    // drawn below the shapes
  std::vector<Blob> occluders;  // drawn above them
  double noise = 0;             // standard deviation of the added Gaussian noise
  double gradient = 0;          // grey levels added per pixel along x
  bool inverted = false;        // dark plate on a bright ground
  unsigned seed = 1;
};

// Grey value of the plate at a point of its own frame, or -1 outside.
inline double plate_value(double u, double v) {
  const bool in_l = (u >= -40 && u <= 40 && v >= -30 && v <= 0) || (u >= -40 && u <= 10 && v >= 0 && v <= 30);
  if (!in_l) return -1;
  if ((u + 18) * (u + 18) + (v - 8) * (v - 8) <= 100) return 90;  // the hole shows a darker floor
  return 200;
}

inline Mat render_scene(const SceneSpec& spec) {
  Mat img(spec.rows, spec.cols, OV_8UC1);
  std::mt19937 rng(spec.seed);
  std::normal_distribution<double> noise(0.0, spec.noise > 0 ? spec.noise : 1.0);
  auto blob_value = [](const std::vector<Blob>& blobs, double x, double y, double& v) {
    for (const Blob& b : blobs) {
      const bool in = b.r > 0 ? (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) <= b.r * b.r
                              : std::fabs(x - b.x) <= -b.r && std::fabs(y - b.y) <= -b.r;
      if (in) v = b.value;
    }
  };
  std::vector<double> cosines, sines;
  for (const PlacedShape& s : spec.shapes) cosines.push_back(std::cos(s.angle)), sines.push_back(std::sin(s.angle));
  for (int y = 0; y < spec.rows; ++y) {
    for (int x = 0; x < spec.cols; ++x) {
      double sum = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4 - 0.5, py = y + (sy + 0.5) / 4 - 0.5;
          double v = 60;
          blob_value(spec.clutter, px, py, v);
          for (size_t k = 0; k < spec.shapes.size(); ++k) {
            const PlacedShape& s = spec.shapes[k];
            const double dx = px - s.x, dy = py - s.y;
            const double c = cosines[k], sn = sines[k];
            const double u = (c * dx + sn * dy) / s.scale, w = (-sn * dx + c * dy) / s.scale;
            const double p = plate_value(u, w);
            if (p >= 0) v = p;
          }
          blob_value(spec.occluders, px, py, v);
          sum += v;
        }
      }
      double v = sum / 16 + spec.gradient * x;
      if (spec.inverted) v = 255 - v;
      if (spec.noise > 0) v += noise(rng);
      img.at<unsigned char>(y, x) = static_cast<unsigned char>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
    }
  }
  return img;
}

}  // namespace test
}  // namespace ovix
