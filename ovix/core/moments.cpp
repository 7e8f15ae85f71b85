// Moments of images and polygons.
#include "ovix/core/moments.h"

#include <cstdint>
#include <type_traits>
#include <vector>

#include "detail/cpu_targets.h"
#include "detail/depth.h"
#include "detail/errors.h"
#include "detail/parallel.h"

namespace ovix {

namespace {

using detail::float16;

// The ten raw moments in the order of the Moments constructor.
struct RawMoments {
  double m[10] = {};

  void add(const RawMoments& o) {
    for (int i = 0; i < 10; ++i) m[i] += o.m[i];
  }
  // Row y whose pixels sum to s[0] and whose x-weighted sums are s[1] (x), s[2] (x^2), s[3] (x^3).
  void add_row(double y, const double s[4]) {
    const double y2 = y * y, y3 = y2 * y;
    m[0] += s[0];
    m[1] += s[1];
    m[2] += y * s[0];
    m[3] += s[2];
    m[4] += y * s[1];
    m[5] += y2 * s[0];
    m[6] += s[3];
    m[7] += y * s[2];
    m[8] += y2 * s[1];
    m[9] += y3 * s[0];
  }
  Moments value() const { return Moments(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]); }
};

template <class T>
inline double pixel_weight(T v, bool binary) {
  if constexpr (std::is_same_v<T, float16>) {
    const double d = detail::to_double(v);
    return binary ? (d != 0 ? 1.0 : 0.0) : d;
  } else {
    return binary ? (v != 0 ? 1.0 : 0.0) : static_cast<double>(v);
  }
}

// Sums of p, p*x, p*x^2 and p*x^3 over one row.  Explicit lanes (one running sum per lane, the
// lanes added in order at the end) let the compiler keep every lane in a vector register while
// the result stays the same whatever the vector width: no sum is reordered.
template <class T>
__attribute__((always_inline)) inline void row_power_sums(const T* row, int cols, bool binary, double s[4]) {
  constexpr int kLanes = 8;
  double a0[kLanes] = {}, a1[kLanes] = {}, a2[kLanes] = {}, a3[kLanes] = {}, xs[kLanes];
  for (int l = 0; l < kLanes; ++l) xs[l] = l;
  int x = 0;
  for (; x + kLanes <= cols; x += kLanes) {
    for (int l = 0; l < kLanes; ++l) {
      const double p = pixel_weight(row[x + l], binary);
      const double px = p * xs[l], px2 = px * xs[l], px3 = px2 * xs[l];
      a0[l] += p;
      a1[l] += px;
      a2[l] += px2;
      a3[l] += px3;
      xs[l] += kLanes;
    }
  }
  for (int l = 0; x < cols; ++x, ++l) {
    const double p = pixel_weight(row[x], binary), xd = x;
    const double px = p * xd, px2 = px * xd, px3 = px2 * xd;
    a0[l] += p;
    a1[l] += px;
    a2[l] += px2;
    a3[l] += px3;
  }
  s[0] = s[1] = s[2] = s[3] = 0;
  for (int l = 0; l < kLanes; ++l) {
    s[0] += a0[l];
    s[1] += a1[l];
    s[2] += a2[l];
    s[3] += a3[l];
  }
}

// 8-bit rows up to this width sum exactly in 64-bit integers: |p| * x^3 summed over a row stays
// below 2^63.
constexpr int kMaxExactByteRow = 16384;

// The same sums for 8-bit pixels, exact: blocks of 32 pixels are summed in 32-bit integers
// against the powers of the offset within the block (every term and sum fits), and each block is
// moved to its place in the row by the binomial expansion in 64 bits.  Integer sums may be
// reordered freely, so the compiler vectorises the block loop whole.
template <class T>
__attribute__((always_inline)) inline void byte_row_power_sums(const T* row, int cols, bool binary, double s[4]) {
  constexpr int kBlock = 32;
  struct Powers {
    int32_t j1[kBlock], j2[kBlock], j3[kBlock];
    constexpr Powers() : j1(), j2(), j3() {
      for (int j = 0; j < kBlock; ++j) j1[j] = j, j2[j] = j * j, j3[j] = j * j * j;
    }
  };
  static constexpr Powers pw;
  int64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int x0 = 0;
  for (; x0 + kBlock <= cols; x0 += kBlock) {
    int32_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
    for (int j = 0; j < kBlock; ++j) {
      const int32_t p = binary ? (row[x0 + j] != 0) : row[x0 + j];
      t0 += p;
      t1 += p * pw.j1[j];
      t2 += p * pw.j2[j];
      t3 += p * pw.j3[j];
    }
    const int64_t a = x0, a2 = a * a;
    s0 += t0;
    s1 += a * t0 + t1;
    s2 += a2 * t0 + 2 * a * t1 + t2;
    s3 += a2 * a * t0 + 3 * a2 * t1 + 3 * a * t2 + t3;
  }
  for (int64_t x = x0; x < cols; ++x) {
    const int64_t p = binary ? (row[x] != 0) : row[x];
    s0 += p;
    s1 += p * x;
    s2 += p * x * x;
    s3 += p * x * x * x;
  }
  s[0] = static_cast<double>(s0);
  s[1] = static_cast<double>(s1);
  s[2] = static_cast<double>(s2);
  s[3] = static_cast<double>(s3);
}

// Rows [begin, end) of an image of element type T, added in row order.
template <class T>
__attribute__((always_inline)) inline void band_moments(const Mat& img, int begin, int end, bool binary,
                                                        RawMoments& out) {
  double s[4];
  for (int y = begin; y < end; ++y) {
    const T* row = reinterpret_cast<const T*>(img.data + static_cast<size_t>(y) * img.step.p[0]);
    if constexpr (sizeof(T) == 1) {
      if (img.cols <= kMaxExactByteRow) {
        byte_row_power_sums(row, img.cols, binary, s);
      } else {
        row_power_sums(row, img.cols, binary, s);
      }
    } else {
      row_power_sums(row, img.cols, binary, s);
    }
    out.add_row(y, s);
  }
}

// One entry per depth, each cloned for the wider vector units and picked at run time.
#define OVIX_MOMENTS_BAND(code, T)                                                                               \
  OVIX_CPU_CLONES(void, band_moments_##code, (const Mat& img, int begin, int end, bool binary, RawMoments& out), \
                  (img, begin, end, binary, out)) {                                                              \
    band_moments<T>(img, begin, end, binary, out);                                                               \
  }
OVIX_DEPTH_TABLE(OVIX_MOMENTS_BAND)
#undef OVIX_MOMENTS_BAND

using BandFn = void (*)(const Mat&, int, int, bool, RawMoments&);

BandFn band_function(int depth) {
  switch (depth & 7) {
#define OVIX_MOMENTS_CASE(code, T) \
  case code:                       \
    return &band_moments_##code;
    OVIX_DEPTH_TABLE(OVIX_MOMENTS_CASE)
#undef OVIX_MOMENTS_CASE
  }
  return &band_moments_OV_8U;
}

// Rows per partial sum.  Fixed, so the partials (and the order in which they are added) are the
// same whatever the number of threads that computes them.
constexpr int kRowsPerChunk = 32;

Moments image_moments(const Mat& img, bool binary) {
  if (img.rows <= 0 || img.cols <= 0) return Moments();
  const int chunks = (img.rows + kRowsPerChunk - 1) / kRowsPerChunk;
  std::vector<RawMoments> partial(static_cast<size_t>(chunks));
  const BandFn band = band_function(img.depth());
  auto run = [&](int first_chunk, int end_chunk) {
    for (int c = first_chunk; c < end_chunk; ++c) {
      const int begin = c * kRowsPerChunk;
      const int end = begin + kRowsPerChunk < img.rows ? begin + kRowsPerChunk : img.rows;
      band(img, begin, end, binary, partial[static_cast<size_t>(c)]);
    }
  };
  detail::run_row_bands(chunks, static_cast<size_t>(kRowsPerChunk) * img.cols * img.elem_size(), run);
  RawMoments total;
  for (const RawMoments& p : partial) total.add(p);
  return total.value();
}

// Green's theorem over the closed polygon: each edge (a, b) adds its cross product times a
// polynomial of its end points.
template <class GetPoint>
Moments polygon_moments(size_t n, GetPoint&& at) {
  if (n < 3) return Moments();
  double a00 = 0, a10 = 0, a01 = 0, a20 = 0, a11 = 0, a02 = 0, a30 = 0, a21 = 0, a12 = 0, a03 = 0;
  double xp, yp;
  at(n - 1, xp, yp);
  double xp2 = xp * xp, yp2 = yp * yp;
  for (size_t i = 0; i < n; ++i) {
    double x, y;
    at(i, x, y);
    const double x2 = x * x, y2 = y * y;
    const double d = xp * y - x * yp;
    const double sx = xp + x, sy = yp + y;
    const double qx = xp2 + xp * x + x2, qy = yp2 + yp * y + y2;
    a00 += d;
    a10 += d * sx;
    a01 += d * sy;
    a20 += d * qx;
    a11 += d * (xp * (2 * yp + y) + x * (yp + 2 * y));
    a02 += d * qy;
    a30 += d * sx * (xp2 + x2);
    a03 += d * sy * (yp2 + y2);
    a21 += d * (xp2 * (3 * yp + y) + 2 * xp * x * sy + x2 * (yp + 3 * y));
    a12 += d * (yp2 * (3 * xp + x) + 2 * yp * y * sx + y2 * (xp + 3 * x));
    xp = x, yp = y, xp2 = x2, yp2 = y2;
  }
  // A clockwise polygon gives negative integrals: the moments of the area are orientation-free.
  const double sign = a00 < 0 ? -1.0 : 1.0;
  return Moments(sign * a00 / 2, sign * a10 / 6, sign * a01 / 6, sign * a20 / 12, sign * a11 / 24, sign * a02 / 12,
                 sign * a30 / 20, sign * a21 / 60, sign * a12 / 60, sign * a03 / 20);
}

template <class P>
Moments point_vector_moments(const std::vector<P>& points) {
  return polygon_moments(points.size(), [&](size_t i, double& x, double& y) {
    x = points[i].x;
    y = points[i].y;
  });
}

// A matrix of one row or one column of 2-channel 32-bit int or float elements.
bool is_point_list(const Mat& m) {
  return m.dims == 2 && m.channels() == 2 && (m.depth() == OV_32S || m.depth() == OV_32F) &&
         (m.rows == 1 || m.cols == 1);
}

Moments point_list_moments(const Mat& m) {
  const size_t n = static_cast<size_t>(m.rows) * static_cast<size_t>(m.cols);
  const bool by_rows = m.cols == 1;
  const size_t stride = by_rows ? m.step.p[0] : m.elem_size();
  const unsigned char* base = m.data;
  if (m.depth() == OV_32S) {
    return polygon_moments(n, [&](size_t i, double& x, double& y) {
      const int32_t* p = reinterpret_cast<const int32_t*>(base + i * stride);
      x = p[0];
      y = p[1];
    });
  }
  return polygon_moments(n, [&](size_t i, double& x, double& y) {
    const float* p = reinterpret_cast<const float*>(base + i * stride);
    x = p[0];
    y = p[1];
  });
}

}  // namespace

Moments moments(InputArray source, bool binary_image) {
  const Mat array = source.get_mat();
  if (array.data == nullptr || array.total() == 0) return Moments();
  if (is_point_list(array)) return point_list_moments(array);
  if (array.dims != 2 || array.channels() != 1)
    detail::throw_arguments_error("the image must be a two-dimensional single-channel matrix, or a point list",
                                  "ovix::moments");
  return image_moments(array, binary_image);
}

Moments moments(const std::vector<meridex::geometry::Point2i>& points) { return point_vector_moments(points); }

Moments moments(const std::vector<meridex::geometry::Point2f>& points) { return point_vector_moments(points); }

}  // namespace ovix
