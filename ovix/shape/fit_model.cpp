// The fit models: rows of a point matrix handed to the robust-fit module.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/detail/parallel.h"
#include "ovix/fit/robust_fit.h"
#include "shape/detail/packed_points.h"
#include "ovix/shape/shape.h"

namespace ovix {
namespace {

namespace mg = meridex::geometry;

// Adapts line, circle, ellipse, plane and sphere models to the robust-fit module. Input rows
// become a span of doubles, either a view of the matrix or a packed copy, the module computes a
// shape in doubles, and the shape is converted and stored in the model. Each model can be set from
// a minimal sample of rows or from a fit, and distance then measures rows against the stored
// shape, so one of those has to succeed first for the distances to mean anything. Failures come
// back as false and leave the stored shape as it was.
bool is_point_matrix(const Mat& m, int cols) {
  return !m.empty() && m.dims == 2 && m.type() == OV_64FC1 && m.cols == cols;
}

// An empty list passes, since callers use it to mean all rows.
bool indices_in_range(const Mat& m, const std::vector<int>& idxs) {
  for (int i : idxs)
    if (i < 0 || i >= m.rows) return false;
  return true;
}

// The listed rows of a point matrix as a span: a view of the matrix for all rows, a packed copy of
// the listed ones otherwise.
template <int D>
class Rows {
 public:
  // The span points into the matrix or into buf_, so both the matrix and this object must outlive
  // its use. Copying a Rows would leave the copy's span on the first one's buffer.
  bool take(const Mat& m, const std::vector<int>& idxs) {
    if (!is_point_matrix(m, D) || !indices_in_range(m, idxs)) return false;
    const size_t step = m.step.p[0];
    if (idxs.empty() && step % sizeof(double) == 0) {
      // The stride is counted in doubles, so a matrix with padded rows needs no copy: a row step
      // of 64 bytes gives a stride of 8.
      span = {reinterpret_cast<const double*>(m.data), static_cast<size_t>(m.rows), step / sizeof(double)};
      return true;
    }
    const size_t n = idxs.empty() ? static_cast<size_t>(m.rows) : idxs.size();
    buf_.resize(n * D);
    for (size_t i = 0; i < n; ++i) {
      const int r = idxs.empty() ? static_cast<int>(i) : idxs[i];
      // Copied as bytes because a row step that is no multiple of 8 can leave rows misaligned for
      // double.
      std::memcpy(&buf_[i * D], m.data + static_cast<size_t>(r) * step, D * sizeof(double));
    }
    span = {buf_.data(), n, D};
    return true;
  }

  // Valid only after take has returned true.
  fit::PointSpan<D> span;

 private:
  // Stays empty while the span is a view of the matrix.
  std::vector<double> buf_;
};

// Writes the residuals of the listed rows into an n x 1 matrix of 64-bit floats.
template <int D, class Model>
bool write_distances(const Model& model, const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs) {
  Rows<D> rows;
  if (!rows.take(pts_mat, idxs)) return false;
  // The output has one row per listed index, in list order, not one per matrix row.
  const int n = static_cast<int>(rows.span.size);
  // The output may be the point matrix itself, whose rows are read first.
  Mat out = &distance_mat == &pts_mat ? Mat() : distance_mat;
  out.create(n, 1, OV_64FC1);
  if (out.is_continuous()) {
    // Each band measures its own rows: the distances do not depend on the thread count.
    double* d = reinterpret_cast<double*>(out.data);
    auto band = [&](int begin, int end) {
      fit::PointSpan<D> part = rows.span;
      // Only start and length change; the stride is kept from the full span. A band of rows 100 to
      // 200 reads from row 100 and writes from d[100].
      part.data = rows.span[static_cast<size_t>(begin)];
      part.size = static_cast<size_t>(end - begin);
      fit::residuals(model, part, d + begin);
    };
    detail::run_row_bands(n, (D + 1) * sizeof(double), detail::RowBandFn(band));
  } else {
    // The module writes its residuals packed, so for an output with gaps between rows they go
    // through a buffer and are placed one by one by the row step.
    std::vector<double> d(static_cast<size_t>(n));
    fit::residuals(model, rows.span, d.data());
    for (int i = 0; i < n; ++i) *reinterpret_cast<double*>(out.data + i * out.step.p[0]) = d[static_cast<size_t>(i)];
  }
  // Assigned last, so a refused input leaves distance_mat alone.
  distance_mat = out;
  return true;
}

// The count is compared first, so an empty list is refused here instead of standing for all rows.
template <int D>
bool exact_sample(const Mat& pts_mat, const std::vector<int>& idxs, size_t count, Rows<D>& rows) {
  return idxs.size() == count && rows.take(pts_mat, idxs);
}

// Takes a clip factor that is positive and finite.
bool store_clip(double factor, double& clip) {
  // The negated test refuses NaN too; a refused factor leaves the earlier one in force.
  if (!(factor > 0) || !std::isfinite(factor)) return false;
  clip = factor;
  return true;
}

fit::Line2 to_fit(const mg::Point2f& p, const mg::Vector2f& v) { return {p.x, p.y, v.x, v.y}; }
fit::Circle2 to_fit(const mg::Circle2f& c) { return {c.center.x, c.center.y, c.radius}; }
// The rectangle holds full side lengths and the module half axes: sides 10 x 4 become 5 and 2.
fit::Ellipse2 to_fit(const mg::RotateRect2f& r) {
  return {r.center.x, r.center.y, r.size.w / 2.0, r.size.h / 2.0, r.radian.radian};
}
fit::Plane to_fit(const Plane3D& p) {
  const Point3d q = p.plane_point();
  const Vec3d n = p.norm();
  return {q.x, q.y, q.z, n.val[0], n.val[1], n.val[2]};
}
fit::Sphere to_fit(const Sphere3D& s) {
  const Point3d c = s.center();
  return {c.x, c.y, c.z, s.radius()};
}

mg::Circle2f to_result(const fit::Circle2& c) {
  return mg::Circle2f(mg::Point2f(static_cast<float>(c.cx), static_cast<float>(c.cy)), static_cast<float>(c.r));
}

// The reverse of to_fit: half axes are doubled back into side lengths, and doubles are narrowed to
// float.
mg::RotateRect2f to_result(const fit::Ellipse2& e) {
  mg::RotateRect2f r;
  r.center = mg::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  r.size = mg::Size2f(static_cast<float>(2 * e.a), static_cast<float>(2 * e.b));
  r.radian = mg::Radian(static_cast<float>(e.angle));
  return r;
}

Plane3D to_result(const fit::Plane& p) { return Plane3D(Point3d(p.px, p.py, p.pz), Vec3d(p.nx, p.ny, p.nz)); }
Sphere3D to_result(const fit::Sphere& s) { return Sphere3D(Point3d(s.cx, s.cy, s.cz), s.r); }

// Reads the vector in place as rows of three doubles, so it must stay alive and unresized while
// the span is used. The empty case is split off because pts[0] would not exist.
fit::Points3 span_of(const std::vector<Point3d>& pts) {
  static_assert(sizeof(Point3d) == 3 * sizeof(double), "Point3d is three packed doubles");
  return {pts.empty() ? nullptr : &pts[0].x, pts.size(), 3};
}

}  // namespace

// The column count is not tested here, so a matrix accepted by this may still be refused by a fit,
// which wants exactly 2 or 3 columns.
bool FitModelBase::check_data_valid(const Mat& pts_mat, std::vector<int> idxs) {
  return !pts_mat.empty() && pts_mat.dims == 2 && pts_mat.type() == OV_64FC1 && indices_in_range(pts_mat, idxs);
}

// --- line ---

bool LineFitModel::set_clip_factor(double factor) { return store_clip(factor, clip_factor); }

namespace {
// The line as the model keeps it, and the segment between the outermost feet of `all`.
void store_line(const fit::Line2& l, fit::Points2 all, mg::Point2f& pt, mg::Vector2f& dir, mg::Segment2f& seg) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (size_t i = 0; i < all.size; ++i) {
    // Position of the point's foot along the line, which relies on (dx, dy) having unit length.
    // For a line through (0,0) along (1,0), points (2,1) and (7,-1) give 2 and 7, hence the
    // segment (2,0) to (7,0).
    const double t = (all[i][0] - l.px) * l.dx + (all[i][1] - l.py) * l.dy;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  // With no usable point lo and hi are still infinite; the segment then shrinks to the line's own
  // point.
  if (!(lo <= hi)) lo = hi = 0;
  pt = mg::Point2f(static_cast<float>(l.px), static_cast<float>(l.py));
  dir = mg::Vector2f(static_cast<float>(l.dx), static_cast<float>(l.dy));
  seg = mg::Segment2f(mg::Point2f(static_cast<float>(l.px + lo * l.dx), static_cast<float>(l.py + lo * l.dy)),
                      mg::Point2f(static_cast<float>(l.px + hi * l.dx), static_cast<float>(l.py + hi * l.dy)));
}
}  // namespace

// Needs exactly two rows, and the segment spans only those two.
bool LineFitModel::init_model(const Mat& pts_mat, const std::vector<int>& idxs) {
  Rows<2> rows;
  fit::Line2 l;
  if (!exact_sample(pts_mat, idxs, 2, rows) || !fit::line_through(rows.span, l)) return false;
  store_line(l, rows.span, line_pt, line_vector, clipped_segment);
  return true;
}

bool LineFitModel::fit(const Mat& pts_mat, const std::vector<int>& idxs) {
  Rows<2> rows, all;
  fit::Line2 l;
  if (!rows.take(pts_mat, idxs) || !fit::fit_line(rows.span, l, fit_mode, clip_factor)) return false;
  // The line comes from the listed rows, but the segment covers the whole matrix, so unlisted rows
  // stretch it too. This take cannot fail, because the same matrix was accepted just above.
  all.take(pts_mat, {});
  store_line(l, all.span, line_pt, line_vector, clipped_segment);
  return true;
}

bool LineFitModel::fit(const mg::MultiPoint2f& pts) {
  // Kept in a named object because the span is used twice, for the fit and for the segment.
  const detail::PackedPoints2 packed(pts);
  fit::Line2 l;
  if (!fit::fit_line(packed.span(), l, fit_mode, clip_factor)) return false;
  store_line(l, packed.span(), line_pt, line_vector, clipped_segment);
  return true;
}

bool LineFitModel::distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs) {
  // Measured from the stored float line, not from the double result of the fit, and without regard
  // to the segment's ends.
  return write_distances<2>(to_fit(line_pt, line_vector), pts_mat, distance_mat, idxs);
}

mg::Line2f LineFitModel::get_result() const { return mg::Line2f(line_pt, line_vector); }

// --- circle, ellipse, plane, sphere: a minimal sample or a fit, then the result stored ---

namespace {

// The shape through exactly `count` listed rows, stored on success.
template <int D, class Shape, class Result>
bool sample_into(const Mat& pts_mat, const std::vector<int>& idxs, size_t count,
                 bool (*through)(fit::PointSpan<D>, Shape&), Result& result) {
  // Both the rows and the shape are local, so result changes only after through has succeeded.
  Rows<D> rows;
  Shape s;
  if (!exact_sample(pts_mat, idxs, count, rows) || !through(rows.span, s)) return false;
  result = to_result(s);
  return true;
}

// The shape fitted to a span, stored on success.
template <int D, class Shape, class Result>
bool fit_into(fit::PointSpan<D> pts, bool (*fit)(fit::PointSpan<D>, Shape&, FitMode, double), FitMode mode,
              double clip, Result& result) {
  Shape s;
  if (!fit(pts, s, mode, clip)) return false;
  result = to_result(s);
  return true;
}

template <int D, class Shape, class Result>
bool fit_rows_into(const Mat& pts_mat, const std::vector<int>& idxs,
                   bool (*fit)(fit::PointSpan<D>, Shape&, FitMode, double), FitMode mode, double clip,
                   Result& result) {
  Rows<D> rows;
  // rows lives until the fit returns, which keeps a packed copy valid for the span.
  return rows.take(pts_mat, idxs) && fit_into(rows.span, fit, mode, clip, result);
}

// fit::fit_circle can also take a radius, and a function pointer carries no default arguments;
// this wrapper has the four-parameter form fit_into expects.
bool fit_circle_free(fit::Points2 pts, fit::Circle2& c, FitMode mode, double clip) {
  return fit::fit_circle(pts, c, mode, clip);
}

}  // namespace

bool CircleFitModel::set_clip_factor(double factor) { return store_clip(factor, clip_factor); }

bool CircleFitModel::init_model(const Mat& pts_mat, const std::vector<int>& idxs) {
  return sample_into(pts_mat, idxs, 3, fit::circle_through, result);
}

bool CircleFitModel::fit(const Mat& pts_mat, const std::vector<int>& idxs) {
  return fit_rows_into(pts_mat, idxs, fit_circle_free, fit_mode, clip_factor, result);
}

bool CircleFitModel::fit(const mg::MultiPoint2f& pts) {
  // The temporary packed points live until the end of the full expression, so the span is valid
  // throughout the fit.
  return fit_into(detail::PackedPoints2(pts).span(), fit_circle_free, fit_mode, clip_factor, result);
}

bool CircleFitModel::distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs) {
  return write_distances<2>(to_fit(result), pts_mat, distance_mat, idxs);
}

bool EllipseFitModel::set_clip_factor(double factor) { return store_clip(factor, clip_factor); }

// Five points, the number that determines a general conic.
bool EllipseFitModel::init_model(const Mat& pts_mat, const std::vector<int>& idxs) {
  return sample_into(pts_mat, idxs, 5, fit::ellipse_through, result);
}

bool EllipseFitModel::fit(const Mat& pts_mat, const std::vector<int>& idxs) {
  return fit_rows_into(pts_mat, idxs, fit::fit_ellipse, fit_mode, clip_factor, result);
}

bool EllipseFitModel::fit(const mg::MultiPoint2f& pts) {
  return fit_into(detail::PackedPoints2(pts).span(), fit::fit_ellipse, fit_mode, clip_factor, result);
}

bool EllipseFitModel::distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs) {
  // The comparisons below also refuse NaN axes, and they require the first half axis to be the
  // longer one.
  const fit::Ellipse2 e = to_fit(result);
  // A model never fitted (or an ellipse squeezed to nothing) has no distances.
  if (!(e.b > 0) || !(e.a >= e.b)) return false;
  return write_distances<2>(e, pts_mat, distance_mat, idxs);
}

mg::Ellipse2f EllipseFitModel::get_ellipse() const {
  mg::Ellipse2f e;
  e.center = result.center;
  // result keeps full side lengths while Ellipse2f takes half axes: 10 x 4 becomes 5 x 2.
  e.axis = mg::Size2f(result.size.w / 2, result.size.h / 2);
  e.radian = result.radian;
  return e;
}

bool PlaneFitModel::init_model(const Mat& pts_mat, const std::vector<int>& idxs) {
  return sample_into(pts_mat, idxs, 3, fit::plane_through, result);
}

bool PlaneFitModel::fit(const Mat& pts_mat, const std::vector<int>& idxs) {
  // Planes are fitted by plain least squares; the mode and clip are fixed here because the shared
  // helper asks for them.
  return fit_rows_into(pts_mat, idxs, fit::fit_plane, kLeastSquare, 1.0, result);
}

bool PlaneFitModel::fit(const std::vector<Point3d>& pts) {
  // The points are read in place, with no packed copy as in the planar float overloads.
  return fit_into(span_of(pts), fit::fit_plane, kLeastSquare, 1.0, result);
}

bool PlaneFitModel::distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs) {
  return write_distances<3>(to_fit(result), pts_mat, distance_mat, idxs);
}

bool SphereFitModel::init_model(const Mat& pts_mat, const std::vector<int>& idxs) {
  // Four points determine a sphere, provided they do not lie in one plane.
  return sample_into(pts_mat, idxs, 4, fit::sphere_through, result);
}

bool SphereFitModel::fit(const Mat& pts_mat, const std::vector<int>& idxs) {
  return fit_rows_into(pts_mat, idxs, fit::fit_sphere, kLeastSquare, 1.0, result);
}

bool SphereFitModel::fit(const std::vector<Point3d>& pts) {
  return fit_into(span_of(pts), fit::fit_sphere, kLeastSquare, 1.0, result);
}

bool SphereFitModel::distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs) {
  return write_distances<3>(to_fit(result), pts_mat, distance_mat, idxs);
}

}  // namespace ovix
