// Range images and the tools that measure them against a base plane.  Every tool reads a row of
// cells as sensor z values (NaN where the cell holds no measurement), works on row bands of the
// pool and gathers per-row results in row order, so answers never depend on the thread count.

#include "ovix/range3d/range3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/detail/parallel.h"
#include "ovix/fit/robust_fit.h"

namespace ovix {

namespace geo = meridex::geometry;

namespace {

// Measures range images against a plane: rescales or filters their heights, fits the plane itself,
// and sums or ranks the heights above it. The region tools and both image processors share one
// path: frame_of gathers offset and resolution, for_rows loads and masks each row, and a callback
// works on its z values. NaN marks a missing cell along that whole path, so masking, filtering and
// loading need no separate flag. Fitted points and collected heights stay in their objects, and
// the histogram reads the heights left by the last HeightCalculator run.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool supported_depth(int depth) {
  return depth == kDepth_U8 || depth == kDepth_U16 || depth == kDepth_S16 || depth == kDepth_S32 ||
         depth == kDepth_F32 || depth == kDepth_F64;
}

// Converts n raw cells starting at column c0 into sensor z. An integer 0 means no measurement,
// while in floating-point images 0 is an ordinary value and only NaN or infinity is missing. With
// oz = 10 and rz = 0.5, a raw 4 becomes 12.
template <class T>
void load_cells(const unsigned char* row, int c0, int n, double oz, double rz, double* z) {
  const T* p = reinterpret_cast<const T*>(row) + c0;
  for (int i = 0; i < n; ++i) {
    const double v = static_cast<double>(p[i]);
    if constexpr (std::is_floating_point_v<T>)
      z[i] = std::isfinite(v) ? oz + v * rz : kNaN;
    else
      z[i] = p[i] != 0 ? oz + v * rz : kNaN;
  }
}

// The way back from load_cells for raw values, not z: the caller has already removed offset and
// resolution. A floating-point target keeps NaN as it is; an integer target has no NaN, so a
// missing cell becomes 0.
template <class T>
void store_cells(unsigned char* row, int n, const double* raw) {
  T* p = reinterpret_cast<T*>(row);
  for (int i = 0; i < n; ++i) {
    const double v = raw[i];
    if constexpr (std::is_floating_point_v<T>) {
      p[i] = static_cast<T>(v);
    } else if (!std::isfinite(v)) {
      p[i] = 0;
    } else {
      const double lo = std::numeric_limits<T>::lowest(), hi = std::numeric_limits<T>::max();
      // Clamping comes before the cast because converting an out-of-range double to an integer is
      // undefined. For 8 bits, 300.2 is rounded to 300 and stored as 255.
      p[i] = static_cast<T>(std::clamp(std::nearbyint(v), lo, hi));
    }
  }
}

// The sensor frame of a range image: cell (c, r) with value v is (ox + c rx, oy + r ry, oz + v rz).
struct Frame {
  // Borrowed from the RangeImage, so a Frame must not outlive the image it was made from or be
  // used after its data is replaced.
  const Mat* m;
  double ox, oy, oz, rx, ry, rz;

  double x(int c) const { return ox + c * rx; }
  double y(int r) const { return oy + r * ry; }

  // z of cells c0 .. c0 + n of row r, NaN for cells without a measurement.
  void load(int r, int c0, int n, double* z) const {
    const unsigned char* row = m->ptr(r);
    switch (m->depth()) {
      case kDepth_U8: return load_cells<uint8_t>(row, c0, n, oz, rz, z);
      case kDepth_U16: return load_cells<uint16_t>(row, c0, n, oz, rz, z);
      case kDepth_S16: return load_cells<int16_t>(row, c0, n, oz, rz, z);
      case kDepth_S32: return load_cells<int32_t>(row, c0, n, oz, rz, z);
      case kDepth_F32: return load_cells<float>(row, c0, n, oz, rz, z);
      // Double is the one supported depth left; readable must have refused the others before a
      // Frame is used.
      default: return load_cells<double>(row, c0, n, oz, rz, z);
    }
  }
};

// Raw values of a row into a matrix of a supported depth: rounded and saturated for integers,
// NaN written as the depth's no-measurement value.
void store_row(Mat& m, int r, int n, const double* raw) {
  unsigned char* row = m.ptr(r);
  switch (m.depth()) {
    case kDepth_U8: return store_cells<uint8_t>(row, n, raw);
    case kDepth_U16: return store_cells<uint16_t>(row, n, raw);
    case kDepth_S16: return store_cells<int16_t>(row, n, raw);
    case kDepth_S32: return store_cells<int32_t>(row, n, raw);
    case kDepth_F32: return store_cells<float>(row, n, raw);
    default: return store_cells<double>(row, n, raw);
  }
}

// A plane as h(P) = n . P - d with a unit normal; hz(P) = h(P) / nz is the height along z.
struct Height {
  double nx, ny, nz, d;

  explicit Height(const Plane3D& p) {
    const Vec3d n = p.norm();
    const Point3d q = p.plane_point();
    const double len = std::sqrt(n.val[0] * n.val[0] + n.val[1] * n.val[1] + n.val[2] * n.val[2]);
    nx = n.val[0] / len, ny = n.val[1] / len, nz = n.val[2] / len;
    // For a normal (0, 0, 2) through (0, 0, 5), nz becomes 1 and d becomes 5, so a point at z = 7
    // has height 2.
    d = nx * q.x + ny * q.y + nz * q.z;
  }
  double operator()(double x, double y, double z) const { return nx * x + ny * y + nz * z - d; }
};

bool usable_plane(const Plane3D& p) {
  if (!p.valid()) return false;
  const Point3d q = p.plane_point();
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// The common gate of the tools: the depth check matters because Frame::load treats an unlisted
// depth as double and would misread its bytes.
bool readable(const RangeImage& img) {
  const Mat& m = img.get_image_data();
  return !m.empty() && m.dims == 2 && m.channels() == 1 && supported_depth(m.depth());
}

Frame frame_of(const RangeImage& img) {
  Frame f{&img.get_image_data(), 0, 0, 0, 0, 0, 0};
  img.get_offset(f.ox, f.oy, f.oz);
  img.get_resolution(f.rx, f.ry, f.rz);
  return f;
}

// The cells of region inside the image, half-open; empty when they miss it.
struct Span {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  bool empty() const { return c0 >= c1 || r0 >= r1; }
};

// Works in 64 bits so that a corner plus a size cannot overflow int. A region at left = -3 with
// width 10 gives columns 0 to 7, end excluded; one wholly to the right gets c0 beyond c1 and
// counts as empty.
Span clip(const geo::Rect2i& region, const Mat& m) {
  const long long left = region.min_corner.x, top = region.min_corner.y;
  Span s;
  s.c0 = static_cast<int>(std::max<long long>(left, 0));
  s.r0 = static_cast<int>(std::max<long long>(top, 0));
  s.c1 = static_cast<int>(std::min<long long>(left + region.size.w, m.cols));
  s.r1 = static_cast<int>(std::min<long long>(top + region.size.h, m.rows));
  return s;
}

// Clears (to NaN) the cells c0 .. c0 + n of row r that the mask does not select.
void apply_mask(const Mat& mask, const geo::Point2i& off, int r, int c0, int n, double* z) {
  // An empty mask selects everything. Otherwise its cell (0, 0) lies on image cell off, so with
  // off.x = 5 image column 7 reads mask column 2, and cells beyond the mask's edges count as not
  // selected.
  if (mask.empty()) return;
  const long long my = static_cast<long long>(r) - off.y;
  if (my < 0 || my >= mask.rows) {
    std::fill(z, z + n, kNaN);
    return;
  }
  const unsigned char* mrow = mask.ptr(static_cast<int>(my));
  for (int i = 0; i < n; ++i) {
    const long long mx = static_cast<long long>(c0) + i - off.x;
    if (mx < 0 || mx >= mask.cols || mrow[mx] == 0) z[i] = kNaN;
  }
}

bool valid_mask(const Mat& m) { return !m.empty() && m.dims == 2 && m.type() == OV_8UC1; }

// Runs fn(r, z) for every row of the span with z the row's sensor z values (masked), on bands.
template <class F>
void for_rows(const Frame& f, const Span& s, const Mat& mask, const geo::Point2i& off, F&& fn) {
  const int n = s.c1 - s.c0;
  auto band = [&](int begin, int end) {
    // One buffer per band, so threads never share it and rows of the same band reuse it.
    std::vector<double> z(n);
    for (int r = s.r0 + begin; r < s.r0 + end; ++r) {
      f.load(r, s.c0, n, z.data());
      apply_mask(mask, off, r, s.c0, n, z.data());
      fn(r, z.data());
    }
  };
  detail::run_row_bands(s.r1 - s.r0, static_cast<size_t>(n) * 16, detail::RowBandFn(band));
}

}  // namespace

// --- RangeImage ----------------------------------------------------------------------------------

RangeImage RangeImage::clone() const {
  // The copy carries offset and resolution; replacing its pixels with a clone then separates the
  // two images.
  RangeImage out(*this);
  out.image_data = image_data.clone();
  return out;
}

bool RangeImage::set_image_data(const Mat& img, bool copy) {
  // A refused image leaves the earlier one in place. These are the same conditions that readable
  // asks for later.
  if (img.empty() || img.dims != 2 || img.channels() != 1 || !supported_depth(img.depth())) return false;
  image_data = copy ? img.clone() : img;
  return true;
}

void RangeImage::set_offset(double x_offset, double y_offset, double z_offset) {
  offset[0] = x_offset, offset[1] = y_offset, offset[2] = z_offset;
}

void RangeImage::get_offset(double& x_offset, double& y_offset, double& z_offset) const {
  x_offset = offset[0], y_offset = offset[1], z_offset = offset[2];
}

void RangeImage::set_resolution(double x_resolution, double y_resolution, double z_resolution) {
  // Stored without a check. transform_height and range_filter divide by the z resolution and
  // refuse 0 or a non-finite value there.
  resolution[0] = x_resolution, resolution[1] = y_resolution, resolution[2] = z_resolution;
}

void RangeImage::get_resolution(double& x_resolution, double& y_resolution, double& z_resolution) const {
  x_resolution = resolution[0], y_resolution = resolution[1], z_resolution = resolution[2];
}

// --- RangeImageProcessor -------------------------------------------------------------------------

bool RangeImageProcessor::transform_height(const RangeImage& src, RangeImage& dst, const Plane3D& base_plane,
                                           bool align_z, double bias, OuterFillType type) {
  if (!readable(src) || !usable_plane(base_plane) || type < kFillZero || type > kFillPlaneValues) return false;
  const Frame f = frame_of(src);
  const Height h(base_plane);
  if (f.rz == 0 || !std::isfinite(f.rz) || !std::isfinite(bias) || (align_z && h.nz == 0)) return false;
  const Mat& in = src.get_image_data();
  Mat out(in.rows, in.cols, kDepth_U16, 1);
  // Dividing by the signed nz makes the z height independent of which way the normal points: for
  // the plane z = 5 with normal (0, 0, -1), z = 7 gives h = -2 and a height of 2.
  const double scale = align_z ? 1.0 / h.nz : 1.0;
  // The raw value of a point lying on the plane, that is height 0 plus the bias, held within 16
  // bits.
  const double plane_value = std::clamp(bias / f.rz, 0.0, 65535.0);
  const Span all{0, in.cols, 0, in.rows};
  for_rows(f, all, Mat(), geo::Point2i(), [&](int r, double* z) {
    const double y = f.y(r);
    for (int c = 0; c < in.cols; ++c) {
      if (std::isnan(z[c])) continue;  // stays NaN: no measurement, stored as 0
      // A height of 1.5 with bias 2 and z resolution 0.01 gives the raw value 350. The division
      // keeps the source's z resolution valid for the new image.
      const double v = (h(f.x(c), y, z[c]) * scale + bias) / f.rz;
      if (v >= 0 && v <= 65535) {
        z[c] = v;
      } else {
        switch (type) {
          case kFillZero: z[c] = kNaN; break;
          case kFillStaturatedTrunc: z[c] = v < 0 ? 0.0 : 65535.0; break;
          default: z[c] = plane_value; break;
        }
      }
    }
    store_row(out, r, in.cols, z);
  });
  RangeImage result(src);
  result.set_image_data(out);
  // The stored values are the heights plus the bias in z units, read back as they are.
  result.set_offset(f.ox, f.oy, 0.0);
  // With the z offset at 0, the raw 350 above reads back as 3.5, the height plus the bias; keeping
  // the source's offset would add it a second time.
  dst = result;
  return true;
}

// Keeps or removes the cells whose height lies in the closed range, according to keep_in_range.
// Unlike transform_height, the result holds sensor z values in the source's depth, offset and
// resolution, so cells that pass keep their z up to rounding.
bool RangeImageProcessor::range_filter(const RangeImage& src, RangeImage& dst, const Plane3D& base_plane,
                                       double low_height, double high_height, bool keep_in_range, bool align_z,
                                       OuterFillType type) {
  if (!readable(src) || !usable_plane(base_plane) || type < kFillZero || type > kFillPlaneValues) return false;
  if (!(low_height <= high_height) || !std::isfinite(low_height) || !std::isfinite(high_height)) return false;
  const Frame f = frame_of(src);
  const Height h(base_plane);
  // nz must not be 0 in either mode: one divides the height by it, the other the correction, and a
  // plane parallel to z cannot be reached by moving a cell along z.
  if (f.rz == 0 || !std::isfinite(f.rz) || h.nz == 0) return false;
  const Mat& in = src.get_image_data();
  Mat out(in.rows, in.cols, in.depth_type(), 1);
  // A height change of dh along the measuring direction moves z by dh * to_z.
  const double to_z = align_z ? 1.0 : 1.0 / h.nz;
  const Span all{0, in.cols, 0, in.rows};
  for_rows(f, all, Mat(), geo::Point2i(), [&](int r, double* z) {
    const double y = f.y(r);
    for (int c = 0; c < in.cols; ++c) {
      if (std::isnan(z[c])) continue;
      const double height = h(f.x(c), y, z[c]) * (align_z ? 1.0 / h.nz : 1.0);
      const bool inside = height >= low_height && height <= high_height;
      double zc = z[c];
      // True for the rejected cells of both modes: outside ones when the range is kept, inside
      // ones when it is removed.
      if (inside != keep_in_range) {
        if (type == kFillZero) {
          zc = kNaN;
        } else {
          // Target 0 puts the cell on the plane. Saturation picks the nearest bound instead: with
          // a range of 2 to 10, a kept range turns 12 into 10, and a removed range turns 5 into 2,
          // ties going to the low bound.
          double target = 0.0;
          if (type == kFillStaturatedTrunc)
            target = keep_in_range ? std::clamp(height, low_height, high_height)
                                   : (height - low_height <= high_height - height ? low_height : high_height);
          // Only z moves, x and y stay. With nz = 0.8, raising the height along the normal by 0.4
          // needs a z change of 0.5.
          zc += (target - height) * to_z;
        }
      }
      // Back from sensor z to raw values, because the result keeps the source's offset and
      // resolution.
      z[c] = std::isnan(zc) ? kNaN : (zc - f.oz) / f.rz;
    }
    store_row(out, r, in.cols, z);
  });
  RangeImage result(src);
  result.set_image_data(out);
  dst = result;
  return true;
}

// --- Plane3DEstimator ----------------------------------------------------------------------------

bool Plane3DEstimator::set_neighbor_window(const Size& win_size) {
  if (win_size.width < 1 || win_size.height < 1) return false;
  neighbor_window = win_size;
  return true;
}

bool Plane3DEstimator::set_mask(const Mat& m) {
  // An empty matrix is refused as well, so a mask once set can be replaced here but not cleared.
  if (!valid_mask(m)) return false;
  mask = m;
  return true;
}

// Both execute methods end here. Too few points or a failed fit leave plane3d, rms and the stored
// points unchanged. pts is handed over when points are kept: the swap leaves the caller with the
// previously stored ones.
bool Plane3DEstimator::fit(std::vector<Point3d>& pts, Plane3D& plane3d) {
  static_assert(sizeof(Point3d) == 3 * sizeof(double), "points are read as a span of doubles");
  if (pts.size() < 3) return false;
  // The points are passed without copying, as doubles with a stride of 3, so pts must not be
  // resized while span is in use.
  const fit::Points3 span{&pts[0].x, pts.size(), 3};
  fit::Plane model;
  if (!fit::fit_plane(span, model)) return false;
  std::vector<double> res(pts.size());
  fit::residuals(model, span, res.data());
  double ss = 0;
  for (double r : res) ss += r * r;
  // Divides by the number of points, not by the degrees of freedom: residuals 1, -1 and 2 give
  // sqrt(6 / 3), about 1.41.
  rms = std::sqrt(ss / static_cast<double>(pts.size()));
  plane3d.update(Point3d(model.px, model.py, model.pz), Vec3d(model.nx, model.ny, model.nz));
  if (keep_fit_points_)
    fitted_points.swap(pts);
  else
    fitted_points.clear();
  return true;
}

bool Plane3DEstimator::execute(const RangeImage& range_img, const geo::Rect2i& region, Plane3D& plane3d) {
  if (!readable(range_img)) return false;
  const Frame f = frame_of(range_img);
  const Span s = clip(region, range_img.get_image_data());
  if (s.empty()) return false;
  // Each row collects its own points, so bands need no lock; joining them in row order afterwards
  // gives the fit the same sequence however the rows were shared out.
  std::vector<std::vector<Point3d>> rows(s.r1 - s.r0);
  for_rows(f, s, mask, mask_offset, [&](int r, const double* z) {
    std::vector<Point3d>& out = rows[r - s.r0];
    const double y = f.y(r);
    for (int i = 0; i < s.c1 - s.c0; ++i)
      if (!std::isnan(z[i])) out.emplace_back(f.x(s.c0 + i), y, z[i]);
  });
  std::vector<Point3d> pts;
  size_t total = 0;
  for (const auto& r : rows) total += r.size();
  pts.reserve(total);
  for (const auto& r : rows) pts.insert(pts.end(), r.begin(), r.end());
  return fit(pts, plane3d);
}

// Reduces the window around each sample to one point and fits the plane to those. Samples with no
// measured, selected cell in reach are dropped, so at least three must survive for fit to succeed.
bool Plane3DEstimator::execute(const RangeImage& range_img, const std::vector<geo::Point2i>& sample_pts,
                               Plane3D& plane3d) {
  if (!readable(range_img)) return false;
  if (points_sample_type < kSinglePoint || points_sample_type > kNeighborhoodMedian) return false;
  const Frame f = frame_of(range_img);
  const Mat& m = range_img.get_image_data();
  // A single point is handled as a 1 x 1 window, whose mean is the cell itself.
  const int w = points_sample_type == kSinglePoint ? 1 : neighbor_window.width;
  const int hgt = points_sample_type == kSinglePoint ? 1 : neighbor_window.height;
  std::vector<Point3d> pts;
  std::vector<double> z(w), window;
  for (const geo::Point2i& p : sample_pts) {
    // An even window reaches one cell further left and up: width 4 at x = 10 covers 8 to 11, width
    // 3 covers 9 to 11.
    const geo::Rect2i win(geo::Point2i(p.x - w / 2, p.y - hgt / 2), w, hgt);
    const Span s = clip(win, m);
    if (s.empty()) continue;
    double sx = 0, sy = 0, sz = 0;
    window.clear();
    for (int r = s.r0; r < s.r1; ++r) {
      f.load(r, s.c0, s.c1 - s.c0, z.data());
      apply_mask(mask, mask_offset, r, s.c0, s.c1 - s.c0, z.data());
      for (int i = 0; i < s.c1 - s.c0; ++i) {
        if (std::isnan(z[i])) continue;
        sx += f.x(s.c0 + i), sy += f.y(r), sz += z[i];
        window.push_back(z[i]);
      }
    }
    const size_t n = window.size();
    if (n == 0) continue;
    if (points_sample_type != kNeighborhoodMedian) {
      // x and y are averaged over the same cells as z. On a tilted plane the point therefore stays
      // on the plane even when the border or missing cells make the window lopsided.
      pts.emplace_back(sx / n, sy / n, sz / n);
    } else {
      auto mid = window.begin() + n / 2;
      std::nth_element(window.begin(), mid, window.end());
      double med = *mid;
      // After nth_element the smaller half lies before mid, so its maximum is the lower middle
      // value: 1, 2, 5, 9 give 0.5 * (5 + 2) = 3.5.
      if (n % 2 == 0) med = 0.5 * (med + *std::max_element(window.begin(), mid));
      // A median belongs to no averaged position, so it is placed at the sample's own x and y.
      pts.emplace_back(f.x(p.x), f.y(p.y), med);
    }
  }
  return fit(pts, plane3d);
}

// --- VolumeCalculator ----------------------------------------------------------------------------

bool VolumeCalculator::set_mask(const Mat& m) {
  if (!valid_mask(m)) return false;
  mask = m;
  return true;
}

bool VolumeCalculator::set_minimum_height(double height_thresh) {
  if (!(height_thresh >= 0) || !std::isfinite(height_thresh)) return false;
  minimum_height = height_thresh;
  return true;
}

// Adds up the columns between the plane and the surface over the cells on the normal's side of the
// plane. A region with no such cell is still a success, with volume 0. volume is left alone on
// failure.
bool VolumeCalculator::execute(const RangeImage& range_img, const geo::Rect2i& region, const Plane3D& plane,
                               double& volume, int* used_pixel_count) {
  if (!readable(range_img) || !usable_plane(plane)) return false;
  const Frame f = frame_of(range_img);
  const Height h(plane);
  if (h.nz == 0) return false;
  const Span s = clip(region, range_img.get_image_data());
  if (s.empty()) return false;
  std::vector<double> row_sum(s.r1 - s.r0, 0.0);
  std::vector<long long> row_count(s.r1 - s.r0, 0);
  const double floor = minimum_height;
  for_rows(f, s, mask, mask_offset, [&](int r, const double* z) {
    const double y = f.y(r);
    double sum = 0;
    long long count = 0;
    for (int i = 0; i < s.c1 - s.c0; ++i) {
      if (std::isnan(z[i])) continue;
      const double height = h(f.x(s.c0 + i), y, z[i]);
      // The height here is along the normal, and so is the minimum it is compared with. The test
      // against 0 still matters when the minimum is 0, as it leaves out cells lying on the plane.
      if (height > 0 && height >= floor) sum += height, ++count;
    }
    // Sums stay per row until the end because floating-point addition depends on its order.
    row_sum[r - s.r0] = sum;
    row_count[r - s.r0] = count;
  });
  double sum = 0;
  long long count = 0;
  for (size_t i = 0; i < row_sum.size(); ++i) sum += row_sum[i], count += row_count[i];
  // Heights along the normal become heights along z by the factor 1 / nz.
  volume = sum / std::abs(h.nz) * std::abs(f.rx * f.ry);
  // With a height sum of 40, nz = 0.8 and cells of 0.5 x 0.5, the volume is 40 / 0.8 * 0.25 =
  // 12.5. The count is optional and stops at the largest int.
  if (used_pixel_count) *used_pixel_count = static_cast<int>(std::min<long long>(count, INT32_MAX));
  return true;
}

// --- HeightCalculator ----------------------------------------------------------------------------

bool HeightCalculator::set_mask(const Mat& m) {
  if (!valid_mask(m)) return false;
  mask = m;
  return true;
}

bool HeightCalculator::set_tail_frac(double low_frac, double high_frac) {
  // Each fraction is limited on its own, so a tail may reach past the median and the two may
  // overlap.
  if (!(low_frac >= 0 && low_frac < 1 && high_frac >= 0 && high_frac < 1)) return false;
  low_tail_frac = low_frac, high_tail_frac = high_frac;
  return true;
}

void HeightCalculator::get_tail_frac(double& low_frac, double& high_frac) const {
  low_frac = low_tail_frac, high_frac = high_tail_frac;
}

bool HeightCalculator::set_height_range(double low, double high) {
  if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) return false;
  low_height = low, high_height = high;
  return true;
}

void HeightCalculator::get_height_range(double& low, double& high) const { low = low_height, high = high_height; }

bool HeightCalculator::execute(const RangeImage& range_img, const geo::Rect2i& region, const Plane3D& plane) {
  // Results are cleared before any check, so a failed run leaves zeros and no heights rather than
  // the answers of an earlier image.
  mean = median = minimum = maximum = low_tail = high_tail = sigma = 0.0;
  used_pixel_count = 0;
  heights_.clear();
  if (!readable(range_img) || !usable_plane(plane)) return false;
  const Frame f = frame_of(range_img);
  const Height h(plane);
  const Span s = clip(region, range_img.get_image_data());
  if (s.empty()) return false;
  const HeightFilterType filter = height_filter_type;
  const double lo = low_height, hi = high_height;
  std::vector<std::vector<double>> rows(s.r1 - s.r0);
  for_rows(f, s, mask, mask_offset, [&](int r, const double* z) {
    std::vector<double>& out = rows[r - s.r0];
    const double y = f.y(r);
    for (int i = 0; i < s.c1 - s.c0; ++i) {
      if (std::isnan(z[i])) continue;
      const double height = h(f.x(s.c0 + i), y, z[i]);
      const bool inside = height >= lo && height <= hi;
      // Both range ends count as inside. A filter type other than these two keeps every measured
      // height.
      if ((filter == kIncludeValuesInRange && !inside) || (filter == kExcludeValuesInRange && inside)) continue;
      out.push_back(height);
    }
  });
  size_t n = 0;
  for (const auto& r : rows) n += r.size();
  if (n == 0) return false;
  heights_.reserve(n);
  for (const auto& r : rows) heights_.insert(heights_.end(), r.begin(), r.end());

  double sum = 0, lo_v = heights_[0], hi_v = heights_[0];
  // Sums are taken before the selection below, which reorders heights_; here they still run in row
  // order.
  for (double v : heights_) sum += v, lo_v = std::min(lo_v, v), hi_v = std::max(hi_v, v);
  const double m = sum / static_cast<double>(n);
  double ss = 0;
  for (double v : heights_) ss += (v - m) * (v - m);

  // Ranks by selection: the median splits the heights, each tail is selected within its half.
  std::vector<double>& v = heights_;
  const size_t mid = n / 2;
  std::nth_element(v.begin(), v.begin() + mid, v.end());
  double med = v[mid];
  if (n % 2 == 0) med = 0.5 * (med + *std::max_element(v.begin(), v.begin() + mid));
  // Tail ranks count inwards from each end. For n = 9 and both fractions 0.25, 0.25 * 8 = 2 gives
  // ranks 2 and 6; a fraction of 0 gives the minimum or the maximum.
  const size_t k_low = static_cast<size_t>(std::floor(low_tail_frac * static_cast<double>(n - 1)));
  const size_t k_high = n - 1 - static_cast<size_t>(std::floor(high_tail_frac * static_cast<double>(n - 1)));
  // Relies on the split at mid made above: everything before it is no larger and everything after
  // it no smaller, so searching one half finds the overall rank. Returning the value matters,
  // since a second call may reorder the same half.
  auto select = [&](size_t k) {
    if (k < mid) std::nth_element(v.begin(), v.begin() + k, v.begin() + mid);
    else if (k > mid) std::nth_element(v.begin() + mid + 1, v.begin() + k, v.end());
    return v[k];
  };
  low_tail = select(k_low);
  high_tail = select(k_high);
  mean = m, median = med, minimum = lo_v, maximum = hi_v;
  // Spread over the heights used, dividing by n, so a single height gives 0.
  sigma = std::sqrt(ss / static_cast<double>(n));
  used_pixel_count = n;
  return true;
}

// Counts the heights kept by the last execute, whose order does not matter here. It needs the
// histogram flag set, and after a failed run it succeeds with all bins at 0. Heights outside the
// range are skipped, not gathered in the end bins.
bool HeightCalculator::compute_histogram(int bins, double range_min, double range_max,
                                         std::vector<unsigned long long>& hist) {
  if (!histogram_flags_ || bins <= 0 || !(range_min < range_max) || !std::isfinite(range_min) ||
      !std::isfinite(range_max))
    return false;
  std::vector<uint64_t> counts(static_cast<size_t>(bins), 0);
  const double scale = bins / (range_max - range_min);
  for (double v : heights_) {
    if (!(v >= range_min && v <= range_max)) continue;
    const long long b = static_cast<long long>((v - range_min) * scale);
    // The upper end belongs to the last bin: with 10 bins over 0 to 5, a height of 1.2 goes to bin
    // 2, while 5 would give index 10 and is held at 9.
    ++counts[static_cast<size_t>(std::min<long long>(b, bins - 1))];
  }
  histogram = counts;
  hist.assign(counts.begin(), counts.end());
  return true;
}

}  // namespace ovix
