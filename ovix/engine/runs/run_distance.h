#pragma once
// The distance from the points of a pixel set to what lies outside it, and the largest circle
// inside its pixel squares.
//
// A pixel (x, y) is the closed unit square about the point (x, y).  On the lattice of half-pixel
// steps (pixel centres, edge midpoints and corners) the point of an outside square nearest to a
// lattice point is itself a lattice point, so an exact Euclidean distance transform of that
// lattice (Felzenszwalb and Huttenlocher's lower envelopes: a row pass read from the runs, a
// column pass in bands of columns) gives the exact distance at every lattice point, in time
// proportional to the set's bounding box.  Nothing of the size of the box is kept: the bands in
// flight hold about two bytes per box pixel at most, each keeps only the points near the best so
// far, and the search between lattice points reads the outside squares near them from the runs.

#include <vector>

#include "ovix/region/run_set.h"

namespace ovix {
namespace detail {

struct InscribedCircle {
  // In the frame (pixel (x, y) is centred on (x, y)), float values: the centre as a Circle2f
  // holds it.
  double x = 0, y = 0;
  // No outside square comes nearer to (x, y), unless the centre's rounding to float moved it by
  // more than the precision below (only far from the origin: floats from 2^k on lie 2^(k - 23)
  // apart); the radius is then that of the circle found, as it is wherever the set lies.
  float radius = 0;
};

// The largest circle inside the pixel squares of the set, its radius found to within 1e-4 of the
// larger side of the bounding box (and a thousandth of a pixel) of the largest; among equal
// circles the first in raster order of its centre (rows from the top, then columns from the
// left).  Computed from the corner of the bounding box: the answer moves with the set and is the
// same at any place.
// False for an empty set.  The interrupt hook is polled between the bands and the stages.
bool largest_inscribed_circle(const RunSet& pixels, InscribedCircle& circle);

}  // namespace detail
}  // namespace ovix
