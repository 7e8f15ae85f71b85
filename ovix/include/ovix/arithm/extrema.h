#pragma once
// Extreme values of an array and the test and repair of invalid element values.

#include <cfloat>

#include "ovix/core/mat.h"

namespace meridex {
namespace geometry {
struct Point2i;
struct MultiPolygon2i;
}  // namespace geometry
}  // namespace meridex

namespace ovix {

// The smallest and largest element of the one-channel src (any depth, any number of dimensions
// for the values; two dimensions for the locations) and where they first occur in row-major order.
// A null output is not computed.  A non-empty mask (8-bit, one channel, src's size) restricts the
// search to its non-zero elements.  When no element is searched (an empty src or an all-zero
// mask) the values are 0 and the locations (-1, -1).  NaN elements are skipped.
void min_max_loc(const Mat& src, double* min_val, double* max_val = nullptr, Point* min_loc = nullptr,
                 Point* max_loc = nullptr, const Mat& mask = Mat());
void min_max_loc(const Mat& src, double& min_val, double& max_val, meridex::geometry::Point2i& min_loc,
                 meridex::geometry::Point2i& max_loc, const Mat& mask = Mat());
// The region form: the pixels the polygons cover (the pixel rule of ovix/region/run_set.h).
void min_max_loc(const Mat& src, double& min_val, double& max_val, meridex::geometry::Point2i& min_loc,
                 meridex::geometry::Point2i& max_loc, const meridex::geometry::MultiPolygon2i& mask);

// As min_max_loc, with each location written as src.dims indices (at least two: a matrix of one
// row or column has two) in dimension order; without a searched element they are all -1.
void min_max_idx(const Mat& src, double* min_val, double* max_val = nullptr, int* min_idx = nullptr,
                 int* max_idx = nullptr, const Mat& mask = Mat());

// True when no element is NaN or infinite and, when min_val is above -DBL_MAX and max_val below
// DBL_MAX, every element lies in [min_val, max_val).  Integer depths have no invalid values, so
// only the range applies to them.  pos receives the (x, y) of the first failing element ((-1, -1)
// when none fails).  With quiet false a failure raises the library's OutOfRange error instead.
bool check_range(const Mat& a, bool quiet = true, Point* pos = nullptr, double min_val = -DBL_MAX,
                 double max_val = DBL_MAX);
bool check_range(const Mat& a, bool quiet, meridex::geometry::Point2i& pos, double min_val = -DBL_MAX,
                 double max_val = DBL_MAX);

// Replaces every NaN element of the 32F matrix a (any channel count) by val, in place.
void patch_nans(Mat& a, double val = 0);

}  // namespace ovix
