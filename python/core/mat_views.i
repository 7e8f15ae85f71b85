/* Members of Mat over its views, copies and algebra: row, col, row_range, col_range, diag, roi,
 * the call operator, reshape, locate_roi, adjust_roi, clone, t; copy_to, convert_to, assign_to,
 * set_to; inv, mul, cross, dot, zeros, ones, eye.
 *
 * Every view is a new owning Mat proxy over a header of its own that shares the data count, so
 * it stays valid whatever happens to the source.  The members answering a reference to self
 * (adjust_roi, set_to) answer a new borrowed proxy that keeps self's proxy alive.
 *
 * Help texts: core/mat_views_help.tsv, through the generated core/mat_views_help.i. */

#ifndef PYOVIX_CORE_MAT_VIEWS_I
#define PYOVIX_CORE_MAT_VIEWS_I

/* The members are added to the class where mat.i declares it, and a class's members take the
 * typemaps in force at that point: so this file comes before mat.i, with forward declarations of
 * what the members name. */
%include "frame.i"
%include "core/types.i"

%{
#include <meridex/geometry.h>
#include "ovix/core/array.h"
%}

namespace ovix {
class MatExpr;
class _InputArray;
class _OutputArray;
typedef _InputArray const &InputArray;
typedef _OutputArray const &OutputArray;
}  // namespace ovix

%include "core/mat_views_help.i"

%define %views_elements_live(METHOD, CHECK)
%exception ovix::Mat::METHOD {
  if (!frame_skip_action1) {
    if (!(CHECK)) SWIG_fail;
    try {
      $action
    } catch (...) {
      pyovix::frame::raise_current_exception();
      SWIG_fail;
    }
  }
}
%enddef

/* Matrices reached through an adaptor are checked like matrix arguments. */
%typemap(check, noblock=1) ovix::InputArray, ovix::OutputArray {
  if (!array_elements_live($1)) SWIG_fail;
}

/* Sizes pointers reach the ints that are read there. */
%frame_pointer_reach(int const *newsz, arg3)
%frame_pointer_reach(int const *sz, arg1)

/* The members read the whole of self (and of their matrix arguments). */
%views_elements_live(row, frame_header_sane(arg1))
%views_elements_live(col, frame_header_sane(arg1))
%views_elements_live(row_range, frame_header_sane(arg1))
%views_elements_live(col_range, frame_header_sane(arg1))
%views_elements_live(diag, frame_header_sane(arg1))
%views_elements_live(roi, frame_header_sane(arg1))
%views_elements_live(operator(), frame_header_sane(arg1))
%views_elements_live(reshape, frame_header_sane(arg1))
%views_elements_live(locate_roi, frame_header_sane(arg1))
%views_elements_live(adjust_roi, frame_header_sane(arg1))
%views_elements_live(clone, frame_elements_live(arg1))
%views_elements_live(t, frame_elements_live(arg1))
%views_elements_live(copy_to, frame_elements_live(arg1))
%views_elements_live(convert_to, frame_elements_live(arg1))
%views_elements_live(assign_to, frame_elements_live(arg1))
%views_elements_live(set_to, frame_elements_live(arg1))
%views_elements_live(inv, frame_elements_live(arg1))
%views_elements_live(mul, frame_elements_live(arg1))
%views_elements_live(cross, frame_elements_live(arg1))
%views_elements_live(dot, frame_elements_live(arg1))
%typemap(check, noblock=1) ovix::Mat const &m, ovix::Mat const &mask, ovix::Mat &m {
  if (!frame_elements_live($1)) SWIG_fail;
}


%rename(__call__) ovix::Mat::operator();
/* The static diag(const Mat &) is listed among diag's prototypes, but a matrix alone always
 * takes the member form diag() first, so it is never chosen: it stands here as a member whose
 * argument fits nothing, which keeps diag an instance method of the Python class. */
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::Mat const &never_chosen {
  $1 = 0;
}


%extend ovix::Mat {
  ovix::Mat row(int y) const { return $self->row(y); }
  ovix::Mat col(int x) const { return $self->col(x); }
  ovix::Mat row_range(int startrow, int endrow) const { return $self->row_range(startrow, endrow); }
  ovix::Mat row_range(ovix::Range const &r) const { return $self->row_range(r); }
  ovix::Mat col_range(int startcol, int endcol) const { return $self->col_range(startcol, endcol); }
  ovix::Mat col_range(ovix::Range const &r) const { return $self->col_range(r); }
  ovix::Mat diag(int d = 0) const { return $self->diag(d); }
  /* The static form: listed among the prototypes and never chosen (see above). */
  ovix::Mat diag(ovix::Mat const &never_chosen) { return ovix::Mat::diag(never_chosen); }
  ovix::Mat roi(int x, int y, int width, int height) const { return $self->roi(x, y, width, height); }
  ovix::Mat operator()(ovix::Range row_range, ovix::Range col_range) const { return (*$self)(row_range, col_range); }
  ovix::Mat operator()(ovix::Rect const &rect) const { return (*$self)(rect); }
  /* The geometry rectangle's unsigned extents are taken as ints, as the library's rectangle
     holds them (an extent beyond INT_MAX becomes negative and is refused there). */
  ovix::Mat operator()(meridex::geometry::Rect2i const &rect) const {
    return (*$self)(ovix::Rect(rect.min_corner.x, rect.min_corner.y, static_cast<int>(rect.size.w), static_cast<int>(rect.size.h)));
  }
  ovix::Mat operator()(std::vector<ovix::Range> const &ranges) const { return (*$self)(ranges); }
  ovix::Mat reshape(int cn, int rows = 0) const { return $self->reshape(cn, rows); }
  ovix::Mat reshape(int cn, int newndims, int const *newsz) const { return $self->reshape(cn, newndims, newsz); }
  ovix::Mat reshape(int cn, std::vector<int> const &newshape) const { return $self->reshape(cn, newshape); }
  void locate_roi(ovix::Size &whole_size, ovix::Point &ofs) const { $self->locate_roi(whole_size, ofs); }
  ovix::Mat &adjust_roi(int dtop, int dbottom, int dleft, int dright) { return $self->adjust_roi(dtop, dbottom, dleft, dright); }
  ovix::Mat clone() const { return $self->clone(); }
  ovix::MatExpr t() const { return $self->t(); }

  void copy_to(ovix::OutputArray m) const { $self->copy_to(m); }
  void copy_to(ovix::OutputArray m, ovix::Mat const &mask) const { $self->copy_to(m, mask); }
  void copy_to(ovix::OutputArray m, meridex::geometry::MultiPolygon2i const &mask) const { $self->copy_to(m, mask); }
  void convert_to(ovix::OutputArray m, int rtype, double alpha = 1, double beta = 0) const { $self->convert_to(m, rtype, alpha, beta); }
  void assign_to(ovix::Mat &m, int type = -1) const { $self->assign_to(m, type); }
  ovix::Mat &set_to(ovix::InputArray value, ovix::Mat const &mask = ovix::Mat()) { return $self->set_to(value, mask); }
  ovix::Mat &set_to(ovix::InputArray value, meridex::geometry::MultiPolygon2i const &mask) { return $self->set_to(value, mask); }
  ovix::Mat &set_to(double value, ovix::Mat const &mask = ovix::Mat()) { return $self->set_to(value, mask); }
  ovix::Mat &set_to(ovix::Scalar const &s, ovix::Mat const &mask = ovix::Mat()) { return $self->set_to(s, mask); }

  ovix::MatExpr inv(ovix::DecompTypes method = ovix::kDecompLU) const { return $self->inv(method); }
  ovix::MatExpr mul(ovix::Mat const &m, double scale = 1) const { return $self->mul(m, scale); }
  ovix::Mat cross(ovix::Mat const &m) const { return $self->cross(m); }
  double dot(ovix::Mat const &m) const { return $self->dot(m); }
  static ovix::MatExpr zeros(int rows, int cols, int type) { return ovix::Mat::zeros(rows, cols, type); }
  static ovix::MatExpr zeros(int rows, int cols, ovix::DepthTypes depth, int channels) { return ovix::Mat::zeros(rows, cols, depth, channels); }
  static ovix::MatExpr zeros(ovix::Size size, int type) { return ovix::Mat::zeros(size, type); }
  static ovix::MatExpr zeros(int ndims, int const *sz, int type) { return ovix::Mat::zeros(ndims, sz, type); }
  static ovix::MatExpr ones(int rows, int cols, int type) { return ovix::Mat::ones(rows, cols, type); }
  static ovix::MatExpr ones(int rows, int cols, ovix::DepthTypes depth, int channels) { return ovix::Mat::ones(rows, cols, depth, channels); }
  static ovix::MatExpr ones(ovix::Size size, int type) { return ovix::Mat::ones(size, type); }
  static ovix::MatExpr ones(int ndims, int const *sz, int type) { return ovix::Mat::ones(ndims, sz, type); }
  static ovix::MatExpr eye(int rows, int cols, int type) { return ovix::Mat::eye(rows, cols, type); }
  static ovix::MatExpr eye(int rows, int cols, ovix::DepthTypes depth, int channels) { return ovix::Mat::eye(rows, cols, depth, channels); }
  static ovix::MatExpr eye(ovix::Size size, int type) { return ovix::Mat::eye(size, type); }
}

%include "core/mat.i"

%clear int const *newsz;
%clear int const *sz;
%clear ovix::Mat const &m;
%clear ovix::Mat const &mask;
%clear ovix::Mat &m;
%clear ovix::Mat const &never_chosen;
%clear ovix::InputArray;
%clear ovix::OutputArray;

%include "core/array.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"

#endif
