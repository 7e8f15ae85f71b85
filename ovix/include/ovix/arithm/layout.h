#pragma once
// Layout: mirroring, transposition, tiling, concatenation, exchange, look-up tables, sorting.

#include <vector>

#include "ovix/core/mat.h"
#include "ovix/core/enums.h"

namespace ovix {

// Mirrors the 2-D src: about the x axis (kVertical), the y axis (kHorizontal), both (kBoth), the
// main diagonal (kFlip45, a transposition) or the other diagonal (kFlip135).  dst may be src.
void flip(const Mat& src, Mat& dst, FlipFlags flip_code);
// dst(i, j) = src(j, i); dst may be src.
void transpose(const Mat& src, Mat& dst);
// dst(i) = lut(src(i)): src 8U or 8S (an 8S value v reads entry v + 128), lut 256 entries of one
// channel or of src's channel count; dst gets src's size and lut's depth.
void lut(const Mat& src, const Mat& lut, Mat& dst);

// dst is src repeated ny times down and nx times across.
void repeat(const Mat& src, int ny, int nx, Mat& dst);
Mat repeat(const Mat& src, int ny, int nx);

// Matrices of one type and height side by side (hconcat) or of one type and width one below the
// other (vconcat).
void hconcat(const Mat* src, int nsrc, Mat& dst);
void hconcat(const Mat& src1, const Mat& src2, Mat& dst);
void hconcat(const std::vector<Mat>& src, Mat& dst);
void vconcat(const Mat* src, int nsrc, Mat& dst);
void vconcat(const Mat& src1, const Mat& src2, Mat& dst);
void vconcat(const std::vector<Mat>& src, Mat& dst);

// a and b exchange their headers and data.
void swap(Mat& a, Mat& b);
// a and b exchange their operations, operands and coefficients.
void swap(MatExpr& a, MatExpr& b);

// Tiles the images of src (8U with 1, 3 or 4 channels, or all of one type) into dst, num_columns
// tiles across, each tile as large as the largest image with its image centred; the images fill
// the tiles row by row (kTileOrderHorizontal) or column by column (kTileOrderVertical).  dst has
// the largest channel count; gray images are spread over the colour channels, and the alpha
// channel of a 4-channel result is 255 under 1- or 3-channel images.  The area without an image
// is color.  False when there is nothing to tile (an empty list or only empty images) or the
// images cannot be mixed.
bool tile_images(const std::vector<Mat>& src, Mat& dst, const int num_columns, const TileOrder tile_order,
                 const Scalar& color = Scalar());

// Sorts every row (kSortEveryRow) or column (kSortEveryColumn) of the one-channel 2-D src,
// ascending or (kSortDescending) descending; NaN sorts last in either direction.  sort_idx
// writes the 32S indices of the sorted elements instead (a stable order for equal elements).
void sort(InputArray src, OutputArray dst, SortFlags flags);
void sort_idx(InputArray src, OutputArray dst, SortFlags flags);

}  // namespace ovix
