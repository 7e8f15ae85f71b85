#pragma once
// The border follower shared by find_contours and the label-image forms.

#include <vector>

#include "ovix/core/matx.h"
#include "ovix/core/types.h"
#include "ovix/core/enums.h"

namespace ovix {
namespace detail {

struct TracedContours {
  std::vector<std::vector<Point> > contours;
  std::vector<Vec4i> hierarchy;
};

// Traces the borders of the objects of f: a (height + 2) x (width + 2) row-major int buffer
// holding 1 on object pixels and 0 elsewhere, its outermost rows and columns 0 (the buffer is
// overwritten with border numbers).  Points are in image coordinates (the buffer's minus one)
// plus offset; the contours and their hierarchy are appended to out.
void trace_borders(int* f, int width, int height, RetrievalModes mode, ContourApproximationModes method,
                   Point offset, TracedContours& out);

}  // namespace detail
}  // namespace ovix
