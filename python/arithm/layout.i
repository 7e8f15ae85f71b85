/* Layout: flip, transpose, lut, repeat, hconcat, vconcat, swap, tile_images, sort, sort_idx.
 *
 * In the pointer forms of hconcat and vconcat a Python object supplies at most one matrix (the
 * count is at most 1, or 0 for None).  The help texts come from arithm/layout_help.tsv. */

#ifndef PYOVIX_ARITHM_LAYOUT_I
#define PYOVIX_ARITHM_LAYOUT_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "core/types.i"
%include "arithm/detail/array_args.i"
%include "arithm/layout_help.i"

%typemap(check, noblock=1) int nsrc {
  if ($1 < 0 || !arithm_matrix_count(arg1, (unsigned long long)$1, "$symname", $argnum, "$type")) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_ValueError, "in method '%s', argument %d of type '%s': a negative count", "$symname", $argnum, "$type");
    SWIG_fail;
  }
}

/* swap also names the standard exchange of the C++ library, which takes no Python form. */
namespace std {
template <class T> void swap(T &a, T &b);
}

namespace ovix {

void flip(Mat const &src, Mat &dst, FlipFlags flip_code);
void transpose(Mat const &src, Mat &dst);
void lut(Mat const &src, Mat const &lut, Mat &dst);
void repeat(Mat const &src, int ny, int nx, Mat &dst);
Mat repeat(Mat const &src, int ny, int nx);
void hconcat(Mat const *src, int nsrc, Mat &dst);
void hconcat(Mat const &src1, Mat const &src2, Mat &dst);
void hconcat(std::vector<Mat> const &src, Mat &dst);
void vconcat(Mat const *src, int nsrc, Mat &dst);
void vconcat(Mat const &src1, Mat const &src2, Mat &dst);
void vconcat(std::vector<Mat> const &src, Mat &dst);
using std::swap;
void swap(MatExpr &a, MatExpr &b);
void swap(Mat &a, Mat &b);
bool tile_images(std::vector<Mat> const &src, Mat &dst, int const num_columns, TileOrder const tile_order,
                 Scalar const &color = Scalar());
void sort(InputArray src, OutputArray dst, SortFlags flags);
void sort_idx(InputArray src, OutputArray dst, SortFlags flags);

}  // namespace ovix

%typemap(check) int nsrc;

#endif
