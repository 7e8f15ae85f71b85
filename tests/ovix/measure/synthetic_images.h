#pragma once
// Synthetic truth for the measurement tests: Gaussian-blurred ideal pictures with noise.

#include <algorithm>
#include <cmath>
#include <random>

#include "ovix/core/mat.h"

namespace ovix {
namespace synthetic {

// An 8-bit image whose grey at pixel centre p is lo + (hi - lo) * profile(p), a Gaussian-blurred
// ideal picture, with Gaussian noise of sigma `noise`.
template <class Profile>
Mat render(int size, double lo, double hi, double noise, std::mt19937& rng, Profile profile) {
  Mat image(size, size, OV_8UC1);
  std::normal_distribution<double> n(0.0, noise);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double v = lo + (hi - lo) * profile(x, y) + (noise > 0 ? n(rng) : 0.0);
      image.ptr(y)[x] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return image;
}

// The noiseless picture in 32-bit floats, without the rounding of 8 bits: for sweeps of edges
// over sub-pixel places that must find them exactly.
template <class Profile>
Mat render_float(int size, double lo, double hi, Profile profile) {
  Mat image(size, size, OV_32FC1);
  for (int y = 0; y < size; ++y) {
    float* row = reinterpret_cast<float*>(image.ptr(y));
    for (int x = 0; x < size; ++x) row[x] = static_cast<float>(lo + (hi - lo) * profile(x, y));
  }
  return image;
}

// The blurred step: 0 behind the line through (px, py) with unit normal (nx, ny), 1 ahead.
inline double step(double x, double y, double px, double py, double nx, double ny, double sigma) {
  return 0.5 * std::erfc(-((x - px) * nx + (y - py) * ny) / (sigma * std::sqrt(2.0)));
}

// The blurred disc: 1 inside the circle, 0 outside.
inline double disc(double x, double y, double cx, double cy, double r, double sigma) {
  return 0.5 * std::erfc((std::hypot(x - cx, y - cy) - r) / (sigma * std::sqrt(2.0)));
}

}  // namespace synthetic
}  // namespace ovix
