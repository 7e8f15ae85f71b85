// Whole-image moves: translation, rotation and shear as affine warps on the sampling engine, and
// the quarter turns as pure pixel permutations (no interpolation, exact for every depth).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/sampler/sampler.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

// Output sides are computed in double and refused beyond this, so a huge displacement or a
// near-vertical shear cannot ask for an absurd allocation.
constexpr double kMaxSide = 1 << 20;

int checked_side(double v, const char* func) {
  if (!(v >= 1 && v <= kMaxSide)) detail::throw_arguments_error("the output size is out of range", func);
  return static_cast<int>(v);
}

void check_image(const Mat& src, const char* func) {
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
}

bool affine(const Mat& src, Mat& dst, const double (&m)[6], Size size, int inter, const Scalar& value) {
  const Mat matrix(2, 3, OV_64FC1, const_cast<double*>(m));
  return warp_affine(src, dst, matrix, size, static_cast<InterMethod>(inter), kBorderConstant, value);
}

// Quarter and half turns of rows [y0, y1) of dst, for elements of type E.
template <class E>
void turn_band(const Mat& src, Mat& dst, int flag, int y0, int y1) {
  const int rows = src.rows, cols = src.cols;
  if (flag == kRotate180) {
    for (int y = y0; y < y1; ++y) {
      const E* s = reinterpret_cast<const E*>(src.ptr(rows - 1 - y)) + (cols - 1);
      E* d = reinterpret_cast<E*>(dst.ptr(y));
      for (int x = 0; x < cols; ++x) d[x] = s[-x];
    }
    return;
  }
  // Quarter turns: 8 x 8 blocks (eight source runs of eight elements in, eight destination runs
  // out) inside 64 x 64 tiles, so every memory access moves a run and the tile's lines stay in cache.
  const bool clockwise = flag == kRotate90Clockwise;
  // Source row and column of destination pixel (y, x).
  const auto src_at = [&](int y, int x) -> const E* {
    return clockwise ? reinterpret_cast<const E*>(src.ptr(rows - 1 - x)) + y
                     : reinterpret_cast<const E*>(src.ptr(x)) + (cols - 1 - y);
  };
  constexpr int kTile = 64, kBlock = 8;
  for (int ty = y0; ty < y1; ty += kTile) {
    const int tye = std::min(y1, ty + kTile);
    for (int tx = 0; tx < dst.cols; tx += kTile) {
      const int txe = std::min(dst.cols, tx + kTile);
      int by = ty;
      for (; by + kBlock <= tye; by += kBlock) {
        int bx = tx;
        for (; bx + kBlock <= txe; bx += kBlock) {
          // t[i][j]: destination pixel (by + j, bx + i), read as one source run per i.
          E t[kBlock][kBlock];
          for (int i = 0; i < kBlock; ++i) {
            const E* run = clockwise ? src_at(by, bx + i) : src_at(by + kBlock - 1, bx + i);
            for (int j = 0; j < kBlock; ++j) t[i][clockwise ? j : kBlock - 1 - j] = run[j];
          }
          for (int j = 0; j < kBlock; ++j) {
            E* d = reinterpret_cast<E*>(dst.ptr(by + j)) + bx;
            for (int i = 0; i < kBlock; ++i) d[i] = t[i][j];
          }
        }
        for (int y = by; y < by + kBlock; ++y) {
          E* d = reinterpret_cast<E*>(dst.ptr(y));
          for (int x = bx; x < txe; ++x) d[x] = *src_at(y, x);
        }
      }
      for (int y = by; y < tye; ++y) {
        E* d = reinterpret_cast<E*>(dst.ptr(y));
        for (int x = tx; x < txe; ++x) d[x] = *src_at(y, x);
      }
    }
  }
}

// The same for elements of any size.
void turn_band_bytes(const Mat& src, Mat& dst, int flag, int y0, int y1, size_t esz) {
  const int rows = src.rows, cols = src.cols;
  for (int y = y0; y < y1; ++y) {
    unsigned char* d = dst.ptr(y);
    for (int x = 0; x < dst.cols; ++x, d += esz) {
      const int sy = flag == kRotate90Clockwise ? rows - 1 - x : (flag == kRotate180 ? rows - 1 - y : x);
      const int sx = flag == kRotate90Clockwise ? y : (flag == kRotate180 ? cols - 1 - x : cols - 1 - y);
      std::memcpy(d, src.ptr(sy) + static_cast<size_t>(sx) * esz, esz);
    }
  }
}

}  // namespace

bool translate(const Mat& src, Mat& dst, double dx, double dy, InterMethod inter_method, bool keep_src_size,
               const Scalar& border_val) {
  static const char* const func = "ovix::translate";
  check_image(src, func);
  if (!std::isfinite(dx) || !std::isfinite(dy)) detail::throw_arguments_error("the displacement must be finite", func);
  Size size(src.cols, src.rows);
  double tx = dx, ty = dy;
  if (!keep_src_size) {
    // The frame grows by the displacement and holds the whole moved image.
    size.width = checked_side(src.cols + std::ceil(std::abs(dx)), func);
    size.height = checked_side(src.rows + std::ceil(std::abs(dy)), func);
    tx = std::max(dx, 0.0);
    ty = std::max(dy, 0.0);
  }
  const double m[6] = {1, 0, tx, 0, 1, ty};
  return affine(src, dst, m, size, inter_method, border_val);
}

bool rotate(const Mat& src, Mat& dst, const meridex::geometry::Radian& angle, InterMethod inter_method,
            bool keep_src_size) {
  static const char* const func = "ovix::rotate";
  check_image(src, func);
  const double a = angle.radian;
  if (!std::isfinite(a)) detail::throw_arguments_error("the angle must be finite", func);
  const double c = std::cos(a), s = std::sin(a);
  Size size(src.cols, src.rows);
  if (!keep_src_size) {
    // The bounding box of the turned image; the slack absorbs the float angle's rounding, so a
    // quarter turn swaps the sides exactly.
    size.width = checked_side(std::ceil(std::abs(src.cols * c) + std::abs(src.rows * s) - 1e-3), func);
    size.height = checked_side(std::ceil(std::abs(src.cols * s) + std::abs(src.rows * c) - 1e-3), func);
  }
  // Clockwise on screen (y down) about the image centre, which lands on the output's centre.
  const double cx = (src.cols - 1) * 0.5, cy = (src.rows - 1) * 0.5;
  const double ox = (size.width - 1) * 0.5, oy = (size.height - 1) * 0.5;
  const double m[6] = {c, -s, ox - (c * cx - s * cy), s, c, oy - (s * cx + c * cy)};
  return affine(src, dst, m, size, inter_method, Scalar());
}

bool shear(const Mat& src, Mat& dst, Size dsize, ShearMode shear_mode, const meridex::geometry::Radian& angle,
           InterMethod inter_method) {
  static const char* const func = "ovix::shear";
  check_image(src, func);
  const double a = angle.radian;
  if (!(std::abs(a) < 1.5707963267948966)) detail::throw_arguments_error("the shear angle must lie in (-90, 90) degrees", func);
  if (shear_mode != kShearHorizontal && shear_mode != kShearVertical) {
    detail::throw_arguments_error("the shear mode must be kShearHorizontal or kShearVertical", func);
  }
  if (dsize.width <= 0 || dsize.height <= 0) dsize = Size(src.cols, src.rows);
  const double t = std::tan(a);
  // Horizontal: x' = x + tan(angle) * y; vertical: y' = y + tan(angle) * x; the origin stays.
  const double m[6] = {1, shear_mode == kShearHorizontal ? t : 0, 0, shear_mode == kShearVertical ? t : 0, 1, 0};
  return affine(src, dst, m, dsize, inter_method, Scalar());
}

bool vertical_rotate(const Mat& src_in, Mat& dst, VerticalRotateFlags flag) {
  static const char* const func = "ovix::vertical_rotate";
  check_image(src_in, func);
  if (flag != kRotate90Clockwise && flag != kRotate180 && flag != kRotate90CounterClockwise) {
    detail::throw_arguments_error("the flag must be kRotate90Clockwise, kRotate180 or kRotate90CounterClockwise", func);
  }
  const Mat src = detail::source_apart_from(src_in, dst);
  if (flag == kRotate180) {
    dst.create(src.rows, src.cols, src.type());
  } else {
    dst.create(src.cols, src.rows, src.type());
  }
  const size_t esz = src.elem_size();
  auto band = [&](int y0, int y1) {
    detail::visit_elem_size(esz, [&](auto tag) {
      using E = typename decltype(tag)::type;
      if constexpr (std::is_void_v<E>) {
        turn_band_bytes(src, dst, flag, y0, y1, esz);
      } else {
        turn_band<E>(src, dst, flag, y0, y1);
      }
    });
  };
  detail::run_row_bands(dst.rows, static_cast<size_t>(dst.cols) * esz, detail::RowBandFn(band));
  return true;
}

}  // namespace ovix
