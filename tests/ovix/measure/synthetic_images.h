#pragma once
// Synthetic truth for the measurement tests: Gaussian-blurred ideal pictures with noise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "ovix/core/mat.h"
#include "ovix/imgproc/filter.h"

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

// The blurred disc: 1 inside the circle, 0 outside, blurred by a Gaussian of sigma `sigma`, so
// that each point takes the share of the blur about it that falls inside the circle (the rim's
// half-way level lies about sigma^2 / (2 r) inside it, as a lens would show it).  Across the
// radius the share is a difference of erfc's; along the rim, a sum over the blur's offsets t
// (the circle's chord at t shortens as the rim bends), whose Gaussian weights a step of one
// sigma out to six sums to far below the 8 bits' rounding.
inline double disc(double x, double y, double cx, double cy, double r, double sigma) {
  const double rho = std::hypot(x - cx, y - cy), k = 1 / (sigma * std::sqrt(2.0));
  if (std::abs(rho - r) > 8 * sigma) return rho < r ? 1.0 : 0.0;
  double sum = 0, weights = 0;
  for (int i = -6; i <= 6; ++i) {
    const double t = i * sigma, w = std::exp(-0.5 * i * i);
    weights += w;
    if (std::abs(t) >= r) continue;
    const double half = std::sqrt(r * r - t * t);
    sum += w * 0.5 * (std::erfc((rho - half) * k) - std::erfc((rho + half) * k));
  }
  return sum / weights;
}

// Gaussian noise smoothed by a Gaussian of sigma `sigma` and stretched to a standard deviation
// of 25 about grey 128: blobs some 2 sigma across, with nothing straight, round or pointed.
inline Mat smooth_texture(int size, double sigma, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0.0, 1.0);
  Mat noise(size, size, OV_32FC1), smooth;
  for (int y = 0; y < size; ++y) {
    float* row = reinterpret_cast<float*>(noise.ptr(y));
    for (int x = 0; x < size; ++x) row[x] = static_cast<float>(n(rng));
  }
  gaussian_blur(noise, smooth, Size(0, 0), sigma);
  double sum = 0, squares = 0;
  for (int y = 0; y < size; ++y) {
    const float* row = reinterpret_cast<const float*>(smooth.ptr(y));
    for (int x = 0; x < size; ++x) sum += row[x], squares += double(row[x]) * row[x];
  }
  const double count = double(size) * size, mean = sum / count, sd = std::sqrt(squares / count - mean * mean);
  Mat out(size, size, OV_8UC1);
  for (int y = 0; y < size; ++y) {
    const float* row = reinterpret_cast<const float*>(smooth.ptr(y));
    for (int x = 0; x < size; ++x) {
      out.ptr(y)[x] = static_cast<unsigned char>(std::clamp(std::lround(128 + 25 * (row[x] - mean) / sd), 0L, 255L));
    }
  }
  return out;
}

}  // namespace synthetic
}  // namespace ovix
