#pragma once
// Range images, 3-D measurement and photometric stereo.
//
// Every class is a value.  Matrix members (depth data, masks, results) are copied as Mat copies
// and so share pixel data with the matrix they were copied from; vectors are copied deeply.

#include <cstdint>
#include <vector>

#include "meridex/geometry/point.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/shape3d/shape3d.h"

namespace ovix {

// A depth map with its offset and resolution against the 3-D sensor's coordinate system.
//
// The cell at column c and row r with value v is the sensor point
//   (offset_x + c * resolution_x, offset_y + r * resolution_y, offset_z + v * resolution_z).
// The data is one channel of 8-, 16- or 32-bit integers or 32- or 64-bit floats.  A cell holds no
// measurement when its value is 0 (integer data) or not finite (float data); every tool skips
// such cells.
class RangeImage {
 public:
  RangeImage() = default;
  RangeImage(const RangeImage&) = default;
  RangeImage& operator=(const RangeImage&) = default;
  virtual ~RangeImage() = default;

  // A deep copy: the pixel data is the clone's own.
  RangeImage clone() const;
  bool empty() const { return image_data.empty(); }
  Size size() const { return Size(image_data.cols, image_data.rows); }
  // false (and nothing changed) for data of several channels, a depth above or an empty matrix.
  // copy: true takes a copy of the pixel data, false shares it with img.
  bool set_image_data(const Mat& img, bool copy = false);
  const Mat& get_image_data() const { return image_data; }
  Mat get_image_data() { return image_data; }
  void set_offset(double x_offset, double y_offset, double z_offset);
  void get_offset(double& x_offset, double& y_offset, double& z_offset) const;
  void set_resolution(double x_resolution, double y_resolution, double z_resolution);
  void get_resolution(double& x_resolution, double& y_resolution, double& z_resolution) const;

 protected:
  Mat image_data;
  double offset[3] = {0.0, 0.0, 0.0};      // x, y, z
  double resolution[3] = {1.0, 1.0, 1.0};  // x, y, z
};

class RangeImageProcessor {
 public:
  enum OuterFillType : int {
    kFillZero = 0,
    kFillStaturatedTrunc = 1,
    kFillPlaneValues = 2,
  };

  RangeImageProcessor() = default;
  RangeImageProcessor(const RangeImageProcessor&) = default;
  RangeImageProcessor& operator=(const RangeImageProcessor&) = default;
  virtual ~RangeImageProcessor() = default;

  // Writes into dst the height of every cell of src above base_plane, plus bias (in sensor
  // units, a translation along z), as 16-bit values in src's z resolution; dst's z offset is 0,
  // so dst's points read back the heights plus the bias.  The height is taken along z when align_z, else along the plane's normal.
  // Heights that leave 0..65535 are filled as type says (zero, clamped to the range, or the
  // plane's own value); cells without a measurement stay 0.  false for an empty src, a zero z
  // resolution, a plane that is not valid, a plane parallel to z when align_z, or a type other
  // than the three.
  static bool transform_height(const RangeImage& src, RangeImage& dst, const Plane3D& base_plane,
                               bool align_z = false, double bias = 0.0, OuterFillType type = kFillZero);
  // Copies src into dst (same depth) and refills the cells whose height above base_plane is
  // outside [low_height, high_height] (keep_in_range) or inside it (not keep_in_range): with 0
  // (no measurement), with the nearest height the filter keeps, or with the plane's value.
  static bool range_filter(const RangeImage& src, RangeImage& dst, const Plane3D& base_plane, double low_height,
                           double high_height, bool keep_in_range = true, bool align_z = false,
                           OuterFillType type = kFillZero);
};

// Height statistics of a region of a depth map above a base plane.
class HeightCalculator {
 public:
  enum HeightFilterType : int {
    kDisableHeightFilter = 0,
    kIncludeValuesInRange = 1,
    kExcludeValuesInRange = 2,
  };

  HeightCalculator() = default;
  HeightCalculator(const HeightCalculator&) = default;
  HeightCalculator& operator=(const HeightCalculator&) = default;
  virtual ~HeightCalculator() = default;

  // See Plane3DEstimator.
  bool set_mask(const Mat& mask);
  Mat get_mask() const { return mask; }
  void set_mask_offset(const meridex::geometry::Point2i& offset) { mask_offset = offset; }
  meridex::geometry::Point2i get_mask_offset() const { return mask_offset; }
  void clear_mask() { mask = Mat(); }
  void need_histogram(bool flag = true) { histogram_flags_ = flag; }
  bool get_need_histogram() const { return histogram_flags_; }
  // Each fraction in [0, 1).
  bool set_tail_frac(double low_tail_frac, double high_tail_frac);
  void get_tail_frac(double& low_tail_frac, double& high_tail_frac) const;
  // Finite, high_height >= low_height.
  bool set_height_range(double low_height, double high_height);
  void get_height_range(double& low_height, double& high_height) const;
  void set_height_filter_type(HeightFilterType type) { height_filter_type = type; }
  HeightFilterType get_height_filter_type() const { return height_filter_type; }

  // Heights along the plane's normal of the measured cells of region (clipped to the image) that
  // the mask and the height filter select.  The tails are the heights at rank
  // floor(frac * (count - 1)) from the low and from the high end, the median that of numpy (the
  // mean of the two middle heights for an even count), sigma the population deviation.  false,
  // with every result 0, when no cell is selected or the plane is not valid.
  bool execute(const RangeImage& range_img, const meridex::geometry::Rect2i& region, const Plane3D& plane);
  double get_mean() const { return mean; }
  double get_median() const { return median; }
  double get_minimum() const { return minimum; }
  double get_maximum() const { return maximum; }
  double get_low_tail() const { return low_tail; }
  double get_high_tail() const { return high_tail; }
  double get_sigma() const { return sigma; }
  unsigned long long get_used_pixel_count() const { return used_pixel_count; }
  // Counts the heights of the last run into bins equal bins over [range_min, range_max] (the last
  // bin includes range_max; heights outside are not counted).  false unless the histogram is
  // switched on, bins > 0 and range_min < range_max (both finite).
  bool compute_histogram(int bins, double range_min, double range_max, std::vector<unsigned long long>& hist);

 protected:
  HeightFilterType height_filter_type = kDisableHeightFilter;
  double low_tail_frac = 0.0;
  double high_tail_frac = 0.0;
  double low_height = 0.0;
  double high_height = 0.0;
  meridex::geometry::Point2i mask_offset;
  Mat mask;  // 8-bit, one channel; non-zero elements select pixels
  bool histogram_flags_ = false;
  double mean = 0.0;
  double median = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double low_tail = 0.0;
  double high_tail = 0.0;
  double sigma = 0.0;
  uint64_t used_pixel_count = 0;
  std::vector<uint64_t> histogram;
  std::vector<double> heights_;  // of the last run, for the histogram
};

// The volume between a depth map and a base plane.
class VolumeCalculator {
 public:
  VolumeCalculator() = default;
  VolumeCalculator(const VolumeCalculator&) = default;
  VolumeCalculator& operator=(const VolumeCalculator&) = default;
  virtual ~VolumeCalculator() = default;

  // See Plane3DEstimator.
  bool set_mask(const Mat& mask);
  Mat get_mask() const { return mask; }
  void set_mask_offset(const meridex::geometry::Point2i& offset) { mask_offset = offset; }
  meridex::geometry::Point2i get_mask_offset() const { return mask_offset; }
  void clear_mask() { mask = Mat(); }
  // Finite and >= 0.
  bool set_minimum_height(double height_thresh);
  double get_minimum_height() const { return minimum_height; }

  // The volume between the surface and the plane over the measured cells of region (clipped to
  // the image) that the mask selects and whose height along the plane's normal is at least the
  // minimum height (and above 0): the sum of their heights along z times the cell area
  // |resolution_x * resolution_y|.  false (outputs untouched) when the plane is not valid or
  // parallel to z, or the region misses the image.
  bool execute(const RangeImage& range_img, const meridex::geometry::Rect2i& region, const Plane3D& plane,
               double& volume, int* used_pixel_count = nullptr);

 protected:
  Mat mask;
  meridex::geometry::Point2i mask_offset;
  double minimum_height = 0.0;
};

// Fits a plane to a depth map.
class Plane3DEstimator {
 public:
  enum PointSampleType : int {
    kSinglePoint = 0,
    kNeighborhood = 1,
    kNeighborhoodMedian = 2,
  };

  Plane3DEstimator() = default;
  Plane3DEstimator(const Plane3DEstimator&) = default;
  Plane3DEstimator& operator=(const Plane3DEstimator&) = default;
  virtual ~Plane3DEstimator() = default;

  void set_keep_fit_points(bool keep = true) { keep_fit_points_ = keep; }
  bool keep_fit_points() const { return keep_fit_points_; }
  void set_points_sample_type(PointSampleType type) { points_sample_type = type; }
  PointSampleType get_points_sample_type() const { return points_sample_type; }
  // The window around each sample point: columns x - w/2 .. x - w/2 + w - 1, rows likewise.
  // Both sides at least 1.
  bool set_neighbor_window(const Size& win_size);
  Size get_neighbor_window() const { return neighbor_window; }
  // 8-bit, one channel, not empty; shared, not copied.  Mask cell (mx, my) governs image cell
  // (mx + offset.x, my + offset.y); cells the mask does not cover are not used.
  bool set_mask(const Mat& mask);
  Mat get_mask() const { return mask; }
  void set_mask_offset(const meridex::geometry::Point2i& offset) { mask_offset = offset; }
  meridex::geometry::Point2i get_mask_offset() const { return mask_offset; }
  // No mask, operate on the whole image.
  void clear_mask() { mask = Mat(); }

  // Least-squares plane through one 3-D point per sample point: the cell itself, the mean of the
  // measured cells of its window, or the window's median height at the sample's position.
  // Sample points without a measured cell are skipped.
  bool execute(const RangeImage& range_img, const std::vector<meridex::geometry::Point2i>& pts, Plane3D& plane3d);
  // Least-squares plane through every measured cell of region that the mask selects.
  bool execute(const RangeImage& range_img, const meridex::geometry::Rect2i& region, Plane3D& plane3d);
  // Root mean square of the fitted points' distances from the plane.
  double get_rms() const { return rms; }
  // The points of the last fit, kept when asked to.
  const std::vector<Point3d>& get_fitted_points() const { return fitted_points; }

 protected:
  bool fit(std::vector<Point3d>& pts, Plane3D& plane3d);

  bool keep_fit_points_ = false;
  PointSampleType points_sample_type = kSinglePoint;
  Size neighbor_window{3, 3};
  Mat mask;
  meridex::geometry::Point2i mask_offset;
  std::vector<Point3d> fitted_points;
  double rms = 0.0;
};

// Photometric stereo: surface properties from images taken under several lights.
//
// The surface is seen along -z (z points from the surface to the camera), x along the columns
// and y along the rows; one pixel is the unit of x, y and of heights.  Each pixel's grey values
// follow the Lambertian model I_i = rho * (l_i . n) under lights l_i of equal strength.
class PhotometricStero {
 public:
  enum ResultType : int {
    all_type = 0,
    albedo_type = 1,
    normal_type = 2,
    gradient_type = 3,
    normalized_gradient_type = 4,
    height_type = 5,
    mean_shape_type = 6,
    gauss_shape_type = 7,
  };

  PhotometricStero() = default;
  PhotometricStero(const PhotometricStero&) = default;
  PhotometricStero& operator=(const PhotometricStero&) = default;
  virtual ~PhotometricStero() = default;

  // Albedo and normals from 8-bit one-channel images of one size.
  //
  // Calibrated (tilts and slants of the images' count): light i comes from (cos tilt_i sin
  // slant_i, sin tilt_i sin slant_i, cos slant_i), tilt the angle within the x-y plane from x,
  // slant the angle from z; per pixel the least-squares solution g of L g = I gives the albedo
  // |g| and the normal g / |g|.
  //
  // Uncalibrated (both lists empty; at least 6 images): the lights are found first.  The matrix
  // of the grey values of the pixels lit (and not saturated) in every image, on a grid that
  // keeps about a share `precision` of them, is factorised to rank 3, which leaves the lights
  // known up to a 3 x 3 matrix; equal light strengths fix it up to a rotation, the assumption
  // that the surface faces the camera on average fixes the z axis, and the integrability of the
  // gradient field the rotation about z (a flat scene leaves that rotation open, which changes
  // no normal), except for the concave/convex choice, taken so that the inside of the image
  // stands above its border.
  //
  // Both forms give the albedo in grey levels under a light of strength 1 (reflectance times
  // light strength).
  //
  // result_types (values 0 to 7) names the results computed in this run; the others are
  // computed when first asked for, with the same values.  false, with the previous results
  // dropped, for fewer than 3 images (6 uncalibrated), images of another type or size, angle
  // lists of another length or only one of them empty, a light set that spans no 3-D space, an
  // unknown result type, or (uncalibrated) too few pixels lit in every image.
  bool photometric_stereo(const std::vector<Mat>& images, const std::vector<ResultType>& result_types = {},
                          const std::vector<meridex::geometry::Radian>& tilts = {},
                          const std::vector<meridex::geometry::Radian>& slants = {});
  // 32-bit float albedo (visual: 8-bit, scaled so that the largest albedo is 255).
  Mat get_albedo(bool visual = false);
  // 32-bit float three-channel unit normals, x, y, z (visual: 8-bit, (n + 1) * 127.5); (0, 0, 0)
  // where no light reached the pixel.
  Mat get_normal(bool visual = false);
  // 32-bit float two-channel surface gradient (p, q) = (dz/dx, dz/dy) = (-nx / nz, -ny / nz); 0
  // where the normal does not face the camera.
  Mat get_gradient();
  // 32-bit float two-channel gradient scaled to stay bounded at steep slopes:
  // (p, q) / sqrt(1 + p^2 + q^2), that is (-nx, -ny) where the normal faces the camera.
  Mat get_normalized_gradient();
  // 32-bit float mean curvature H and Gaussian curvature K (per pixel) of the height surface,
  // from the gradient's derivatives taken as central differences over scale pixels (scale >= 1;
  // otherwise an empty matrix):
  //   H = ((1 + q^2) p_x - 2 p q m + (1 + p^2) q_y) / (2 (1 + p^2 + q^2)^(3/2)),
  //   K = (p_x q_y - m^2) / (1 + p^2 + q^2)^2,  m = (p_y + q_x) / 2.
  // A sphere of radius R bulging toward the camera has H = -1/R and K = 1/R^2.
  // visual: 8-bit, 128 at 0, scaled so that the largest magnitude is 127.
  Mat get_mean_shape(bool visual = false, int scale = 1);
  Mat get_gauss_shape(bool visual = false, int scale = 1);
  // 32-bit float height z (lowest point 0) whose gradient is nearest the gradient field in least
  // squares (a Poisson equation with the field's own boundary, solved by cosine transform).
  // visual: 8-bit, lowest 0, highest 255.
  Mat get_height(bool visual = false);
  // 0.1 to 1; speeds up only the uncalibrated form.
  bool set_precision(float value);
  float get_precision() const { return precision; }

 protected:
  void compute_height();
  Mat curvature(bool gauss, int scale) const;

  float precision = 1.0f;  // 0.1 to 1; 1 means no speed-up
  Mat results[8];
};

// Calibrates the light directions of photometric stereo from images of a mirror sphere, one
// image per light.  The light's highlight lies where the sphere's normal halves the angle
// between the light and the view direction z; its position on the sphere gives the light.
class PhotometricSteroCalib {
 public:
  PhotometricSteroCalib() = default;
  PhotometricSteroCalib(const PhotometricSteroCalib&) = default;
  PhotometricSteroCalib& operator=(const PhotometricSteroCalib&) = default;
  virtual ~PhotometricSteroCalib() = default;

  // 8-bit one-channel images of one size.  The sphere is the one set by set_sphere_position, or,
  // when auto_find is on, the largest 8-connected set of pixels above the finding threshold in
  // the brightest of the images (its centre and the radius of its area).  Per image the
  // highlight is the centroid of the sphere's pixels above threshold, weighted by how far above.
  // tilts and slants are replaced by one angle per image.  false (lists untouched) for no
  // images, images of another type or size, a threshold outside 0..255, no sphere, or an image
  // without a highlight on the sphere.
  bool calibration(const std::vector<Mat>& images, std::vector<meridex::geometry::Radian>& tilts,
                   std::vector<meridex::geometry::Radian>& slants, int threshold = 170);
  // threshold in 0..255; false (nothing changed) otherwise.
  bool set_find_sphere_model(bool auto_find, int threshold = 40);
  bool get_find_sphere_model() const { return auto_find_sphere; }
  // Sets the sphere (pixel coordinates, pixel (x, y) centred at (x, y)) and turns automatic
  // finding off; false for a radius that is not positive and finite or a centre not finite.
  bool set_sphere_position(const meridex::geometry::Point2f& center, const float& radius);
  // The sphere set or found by the last calibration; false while there is none.
  bool get_sphere_position(meridex::geometry::Point2f& center, float& radius) const;

 protected:
  float sphere_radius = 0.0f;
  meridex::geometry::Point2f center;
  bool auto_find_sphere = true;
  int find_threshold = 40;
};

}  // namespace ovix
