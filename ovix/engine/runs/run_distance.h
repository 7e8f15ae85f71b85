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
  double x = 0, y = 0;  // in the frame: pixel (x, y) is centred on (x, y)
  float radius = 0;     // never beyond the pixels: no outside square comes nearer to (x, y)
};

// The largest circle inside the pixel squares of the set, its radius found to within 1e-4 of the
// larger side of the bounding box (and a thousandth of a pixel) of the largest; among equal
// circles the one nearest the centre of the bounding box.
// False for an empty set.  The interrupt hook is polled between the bands and the stages.
bool largest_inscribed_circle(const RunSet& pixels, InscribedCircle& circle);

}  // namespace detail
}  // namespace ovix
