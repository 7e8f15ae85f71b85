/* Robust fitting: the fit-model interface FitModelBase, the line, circle, ellipse, plane and
 * sphere models, and the RANSAC drivers RansacFitLine ... RansacFitSphere over them.  Result
 * getters that the library answers by reference (the models' results, the driver's model) are
 * views that keep their owner alive.  The help texts come from shape3d/fitting_help.tsv. */

#ifndef PYOVIX_SHAPE3D_FITTING_I
#define PYOVIX_SHAPE3D_FITTING_I

%include "frame.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "geometry/measures.i"
%include "core/mat.i"
%include "imgproc/warp.i"
%include "shape3d/shapes.i"
%include "shape3d/fitting_help.i"

%{
#include "ovix/fit/ransac.h"
#include "ovix/shape/shape.h"
%}

namespace ovix {

class FitModelBase {
 public:
  virtual ~FitModelBase();
  virtual int get_min_sample_num() = 0;
  virtual bool init_model(ovix::Mat const &pts_mat, std::vector< int > const &idxs) = 0;
  virtual bool fit(ovix::Mat const &pts_mat, std::vector< int > const &idxs) = 0;
  virtual bool distance(ovix::Mat const &pts_mat, ovix::Mat &distance_mat, std::vector< int > const &idxs) = 0;
};

/* The members the three planar models share, in the order of their prototype lists. */
%define %planar_fit_members
  virtual int get_min_sample_num();
  void set_fit_mode(ovix::FitMode mode);
  ovix::FitMode get_fit_mode() const;
  bool set_clip_factor(double factor);
  double get_clip_factor() const;
  virtual bool init_model(ovix::Mat const &pts_mat, std::vector< int > const &idxs);
  virtual bool fit(ovix::Mat const &pts_mat, std::vector< int > const &idxs = std::vector< int >());
  bool fit(meridex::geometry::MultiPoint2f const &pts);
  virtual bool distance(ovix::Mat const &pts_mat, ovix::Mat &distance_mat,
                        std::vector< int > const &idxs = std::vector< int >());
%enddef

class LineFitModel : public FitModelBase {
 public:
  LineFitModel();
  virtual ~LineFitModel();
  %planar_fit_members
  meridex::geometry::Line2f get_result() const;
  meridex::geometry::Point2f const &get_line_pt() const;
  meridex::geometry::Vector2f const &get_line_vector() const;
  meridex::geometry::Segment2f get_clipped_segment() const;
};

class CircleFitModel : public FitModelBase {
 public:
  CircleFitModel();
  virtual ~CircleFitModel();
  %planar_fit_members
  meridex::geometry::Circle2f const &get_result() const;
};

class EllipseFitModel : public FitModelBase {
 public:
  EllipseFitModel();
  virtual ~EllipseFitModel();
  %planar_fit_members
  meridex::geometry::RotateRect2f const &get_result() const;
  meridex::geometry::Ellipse2f get_ellipse() const;
};

%define %spatial_fit_model(NAME, SHAPE)
class NAME : public FitModelBase {
 public:
  NAME();
  virtual ~NAME();
  virtual int get_min_sample_num();
  virtual bool init_model(ovix::Mat const &pts_mat, std::vector< int > const &idxs);
  virtual bool fit(ovix::Mat const &pts_mat, std::vector< int > const &idxs = std::vector< int >());
  bool fit(std::vector< ovix::Point3d > const &pts);
  virtual bool distance(ovix::Mat const &pts_mat, ovix::Mat &distance_mat,
                        std::vector< int > const &idxs = std::vector< int >());
  SHAPE const &get_result() const;
};
%enddef

%spatial_fit_model(PlaneFitModel, ovix::Plane3D)
%spatial_fit_model(SphereFitModel, ovix::Sphere3D)

template <class M>
class RansacFit {
 public:
  RansacFit();
  bool set_inner_thresh(double inner_thresh);
  double get_inner_thresh() const;
  bool set_iter_num(int iter_num);
  int get_iter_num() const;
  bool execute(ovix::Mat const &data);
  void set_fit_model(M const &model);
  M const &get_fitted_model() const;
};

}  // namespace ovix

%template(RansacFitLine) ovix::RansacFit< ovix::LineFitModel >;
%template(RansacFitCircle) ovix::RansacFit< ovix::CircleFitModel >;
%template(RansacFitEllipse) ovix::RansacFit< ovix::EllipseFitModel >;
%template(RansacFitPlane) ovix::RansacFit< ovix::PlaneFitModel >;
%template(RansacFitSphere) ovix::RansacFit< ovix::SphereFitModel >;

#endif
