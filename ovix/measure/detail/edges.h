#pragma once
// The measurement core every caliper shares: the projected profile of a rotated rectangle or an
// annular sector, the edge filter, the edges found on it, and the score map.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/measure/measure.h"

namespace ovix {
namespace detail {

// One scorer: a switch and the five parameters of its map.
struct ScoreMap {
  bool enabled = false;
  double x0 = 0, x1 = 0, xc = 0, y0 = 1, y1 = 0;

  // False (nothing changed) unless the values are finite, x1 lies between x0 and xc and
  // 0 <= y1 <= y0 <= 1.
  bool set(double x0, double x1, double xc, double y0, double y1);
  void get(double& x0, double& x1, double& xc, double& y0, double& y1) const;
  double operator()(double v) const;
};

// The geometric mean of the factors (1 for none); 0 as soon as one is 0.
class ScoreProduct {
 public:
  void add(double s) {
    log_sum_ += s > 0 ? std::log(s) : -1e300;
    ++count_;
  }
  double value() const { return count_ == 0 ? 1.0 : (log_sum_ < -1e299 ? 0.0 : std::exp(log_sum_ / count_)); }

 private:
  double log_sum_ = 0;
  int count_ = 0;
};

// Single-channel 8U, 16U or 32F with at least one pixel.
bool measurable_image(const Mat& image);

// The sampling frame of a profile: sample k of n lies at offset k - (n - 1) / 2 along the search
// direction (unit vector ux, uy) from the centre, and across it m rows at unit spacing.
struct RectFrame {
  double cx = 0, cy = 0, ux = 1, uy = 0;
  int n = 0, m = 0;
  double offset(double pos) const { return pos - (n - 1) * 0.5; }
  meridex::geometry::Point2f point(double pos) const;
};

// False for a rectangle without a finite positive size or more than 1 << 24 samples along it.
bool rect_frame(const meridex::geometry::RotateRect2f& roi, RectFrame& frame);

// The grey profile: the mean over the m rows of each sample's cubic B-spline values inside the image,
// NaN where none lies inside.  Answers the number of samples with a value.  With a count, only the
// columns [first, first + count) (grey[k] is column first + k).  Only the rows and columns that
// can reach the image are sampled: the work follows what lies inside it.
int project_rect(const Mat& image, const RectFrame& frame, std::vector<double>& grey, int first = 0, int count = -1);

// As project_rect with the rows fanned about an apex (ax, ay) instead of parallel: sample k of
// row j is the middle row's sample k turned about the apex by (j - (m - 1) / 2) / R_k, R_k that
// sample's distance from the apex, so every sample of column k lies at the distance R_k and the
// column's samples lie one pixel apart along their arc.  A frame laid along a radius of a circle
// about the apex thus sees the circle's rim at one place in every row, where parallel rows would
// average a curved rim, and every column averages as many pixels, inside the rim as outside (rows
// one pixel apart only at the frame's centre would crowd the inner samples, whose mean would then
// be noisier than the outer ones' and pull a noisy edge inwards).  An apex at the centre projects
// as project_rect.
int project_fan(const Mat& image, const RectFrame& frame, double ax, double ay, std::vector<double>& grey,
                int first = 0, int count = -1);

// The columns [first, last] of a frame outside of which no sample lies inside the image, its rows
// fanned about the apex as project_fan fans them when one is given; false when no column can
// reach the image (its profile would be all NaN).
bool image_columns(const Mat& image, const RectFrame& frame, const meridex::geometry::Point2f* apex, int& first,
                   int& last);

// The annular sector from (radius r0, angle a0) over a signed span to radius r1, sampled as a
// polar grid of n columns along the angle (cell centres at a0 + span * (k + 0.5) / n) and m rows
// along the radius, projected across the radius.
struct AnnulusFrame {
  double cx = 0, cy = 0, r0 = 0, r1 = 0, a0 = 0, span = 0;
  int n = 0, m = 0;
  double angle(double pos) const { return a0 + span * (pos + 0.5) / n; }
};
bool annulus_frame(const meridex::geometry::Arc2f& arc, double radius_end, AnnulusFrame& frame);
int project_annulus(const Mat& image, const AnnulusFrame& frame, std::vector<double>& grey);

// The edge filter of half size h: c[i] is the mean of grey[i+1 .. i+h] minus the mean of
// grey[i-h .. i-1], NaN where a window is incomplete or holds a NaN.
void contrast_profile(const std::vector<double>& grey, int h, std::vector<double>& contrast);

// The widest blur an edge's step fit tells (samples): a softer step reads as this.
constexpr double kWidestEdgeBlur = 4.0;

struct Edge {
  double pos;          // sub-pixel sample position
  double contrast;     // signed, at the refined peak
  double sensitivity;  // |contrast| over the largest |contrast| of the profile
  double light, dark;  // mean grey of the two half windows at the peak
  double level;        // the mean grey of the half window before the peak
  double blur;         // the edge's blur (samples): its step fit's, else as the peak's width suggests it
  // The standard error of pos (samples) from the noise the step fit leaves around it over its
  // window [first, last]; NaN for an edge that stands on its filter peak alone.
  double spread = std::numeric_limits<double>::quiet_NaN();
  // The step's height in standard errors of that same noise (NaN as spread).
  double standing = std::numeric_limits<double>::quiet_NaN();
  // Whether the step fit leaves residuals near the step that the profile's noise cannot explain
  // (a blend of nearby steps, which no single step fits): such an edge's place is no step's.
  // Judged only where find_edges is asked to.
  bool blended = false;
  int first = 0, last = -1;
};

// The extremes of the contrast with |c| >= threshold, in order along the profile, each placed by
// a least-squares fit of a blurred step to the profile around it; with blends, each fitted edge
// also tells whether it is a blend of nearby steps (Edge::blended).
std::vector<Edge> find_edges(const std::vector<double>& grey, const std::vector<double>& contrast, int h,
                             double threshold, bool blends = false);
// The same into `edges` (its room kept for the next profile).
void find_edges(const std::vector<double>& grey, const std::vector<double>& contrast, int h, double threshold,
                bool blends, std::vector<Edge>& edges);

// True when an edge of this signed contrast has the wanted polarity (an unknown value: both).
bool polarity_matches(int polarity, double contrast);

// The polarity of an edge of this signed contrast (positive: dark to light).
inline EdgePolarityType polarity_of(double contrast) {
  return contrast > 0 ? EdgePolarityType::kDarkToLight : EdgePolarityType::kLightToDark;
}

// The ranges the calipers accept for their common settings.
inline bool valid_contrast_threshold(double v) { return v >= 0 && v <= 255; }
inline bool valid_filter_half_size(int size) { return size >= 1 && size <= 1024; }
template <class E>
bool names_enumerator(E value, int last) {
  return static_cast<unsigned>(value) <= static_cast<unsigned>(last);
}

// Copies results[index] into out; false past the end.
template <class R>
bool copy_result(const std::vector<R>& results, unsigned int index, R& out) {
  if (index >= results.size()) return false;
  out = results[index];
  return true;
}

// Each position's place in the find order among the given ones (0 first; equal keys share a
// place): along the profile for left to right, against it for right to left, by the distance
// from the profile's centre for centre outward and from its nearer end for outside in.  n is the
// profile's sample count.
std::vector<double> find_order_ranks(const std::vector<double>& positions, int n, FindDirectionType direction);

// A 1 x n OV_64FC1 copy of a profile.
Mat profile_mat(const std::vector<double>& values);

// Whether a mask holds the point (a point on its boundary counts).
bool masked(const meridex::geometry::MultiPolygon2f& mask, const meridex::geometry::Point2f& p);

}  // namespace detail
}  // namespace ovix
