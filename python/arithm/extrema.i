/* Extreme values and the test and repair of invalid values: min_max_loc, min_max_idx,
 * check_range, patch_nans.
 *
 * The results come back through the caller's objects: double * element views (OvMatx*1d.val,
 * OvVec*d(i)), int * views (OvVec*i(i), reaching src.dims ints, at least two), OvPoint or
 * Point2i proxies.  The help texts come from arithm/extrema_help.tsv. */

#ifndef PYOVIX_ARITHM_EXTREMA_I
#define PYOVIX_ARITHM_EXTREMA_I

%include "frame.i"
%include "core/mat.i"
%include "core/types.i"
%include "geometry/values.i"
%include "geometry/sequences.i"
%include "arithm/detail/array_args.i"
%include "arithm/extrema_help.i"

%arithm_out_pointer(double, min_val, 1)
%arithm_out_pointer(double, max_val, 1)
%arithm_out_pointer(int, min_idx, std::max(arg1->dims, 2))
%arithm_out_pointer(int, max_idx, std::max(arg1->dims, 2))
%arithm_out_reference(double, min_val)
%arithm_out_reference(double, max_val)

namespace ovix {

void min_max_loc(Mat const &src, double *min_val, double *max_val = 0, Point *min_loc = 0, Point *max_loc = 0,
                 Mat const &mask = Mat());
void min_max_loc(Mat const &src, double &min_val, double &max_val, meridex::geometry::Point2i &min_loc,
                 meridex::geometry::Point2i &max_loc, Mat const &mask = Mat());
void min_max_loc(Mat const &src, double &min_val, double &max_val, meridex::geometry::Point2i &min_loc,
                 meridex::geometry::Point2i &max_loc, meridex::geometry::MultiPolygon2i const &mask);
void min_max_idx(Mat const &src, double *min_val, double *max_val = 0, int *min_idx = 0, int *max_idx = 0,
                 Mat const &mask = Mat());
bool check_range(Mat const &a, bool quiet = true, Point *pos = 0, double min_val = -1.7976931348623157e308,
                 double max_val = 1.7976931348623157e308);
bool check_range(Mat const &a, bool quiet, meridex::geometry::Point2i &pos, double min_val = -1.7976931348623157e308,
                 double max_val = 1.7976931348623157e308);
void patch_nans(Mat &a, double val = 0);

}  // namespace ovix

%clear double *min_val, double *max_val, int *min_idx, int *max_idx, double &min_val, double &max_val;

#endif
