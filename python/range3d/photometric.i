/* Photometric stereo and its light calibration: PhotometricStero, PhotometricSteroCalib.  Images
 * come in an OvMatVec, result types in an OvPhotometricResultTypeVec (elements are ints) and the
 * light angles in RadianVec containers, their own proxies only; the calibration fills the
 * caller's RadianVec containers, and the sphere's radius comes back through a float * element
 * view.  The result images are new owned Mat headers sharing the tool's pixels.  The help texts
 * come from range3d/photometric_help.tsv. */

#ifndef PYOVIX_RANGE3D_PHOTOMETRIC_I
#define PYOVIX_RANGE3D_PHOTOMETRIC_I

%include "frame.i"
%include "geometry/values.i"
%include "core/mat.i"
%include "core/matvec.i"
%include "core/vec.i"
%include "arithm/detail/array_args.i"
%include "range3d/photometric_help.i"

%{
#include "ovix/range3d/range3d.h"
%}

%frame_proxy_only_container(std::vector<meridex::geometry::Radian>)

%frame_proxy_only_container(std::vector<ovix::PhotometricStero::ResultType>)

%arithm_out_reference(float, radius)

namespace ovix {

class PhotometricStero {
 public:
  enum ResultType {};
  PhotometricStero();
  virtual ~PhotometricStero();
  bool photometric_stereo(std::vector< ovix::Mat > const &images,
                          std::vector< ovix::PhotometricStero::ResultType > const &result_types = std::vector< ovix::PhotometricStero::ResultType >(),
                          std::vector< meridex::geometry::Radian > const &tilts = std::vector< meridex::geometry::Radian >(),
                          std::vector< meridex::geometry::Radian > const &slants = std::vector< meridex::geometry::Radian >());
  ovix::Mat get_albedo(bool visual = false);
  ovix::Mat get_normal(bool visual = false);
  ovix::Mat get_gradient();
  ovix::Mat get_normalized_gradient();
  ovix::Mat get_mean_shape(bool visual = false, int scale = 1);
  ovix::Mat get_gauss_shape(bool visual = false, int scale = 1);
  ovix::Mat get_height(bool visual = false);
  bool set_precision(float precision);
  float get_precision() const;
};

class PhotometricSteroCalib {
 public:
  PhotometricSteroCalib();
  virtual ~PhotometricSteroCalib();
  bool calibration(std::vector< ovix::Mat > const &images, std::vector< meridex::geometry::Radian > &tilts,
                   std::vector< meridex::geometry::Radian > &slants, int threshold = 170);
  bool set_find_sphere_model(bool auto_find, int threshold = 40);
  bool get_find_sphere_model() const;
  bool set_sphere_position(meridex::geometry::Point2f const &center, float const &radius);
  bool get_sphere_position(meridex::geometry::Point2f &center, float &radius) const;
};

}  // namespace ovix

/* After the class, so that SWIG knows the elements as an enumeration (Python ints) and the
   container's size and index types as numbers. */
%frame_enum_elements(ovix::PhotometricStero::ResultType)
%frame_sequence(OvPhotometricResultTypeVec, std::vector<ovix::PhotometricStero::ResultType>)

%clear float &radius;

#endif
