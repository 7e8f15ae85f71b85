#pragma once
// The distance from the points of a pixel set to what lies outside it, and the largest circle
// inside its pixel squares.
//
// A pixel (x, y) is the closed unit square about the point (x, y).  On the lattice of half-pixel
// steps (pixel centres, edge midpoints and corners) the point of an outside square nearest to a
// lattice point is itself a lattice point, so an exact Euclidean distance transform of that
// lattice (Felzenszwalb and Huttenlocher's lower envelopes, a column pass and a row pass over the
// set's bounding box) gives the exact distance at every lattice point, in time and memory
// proportional to the box.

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
// False for an empty set.  A bounding box of more than 2^26 pixels raises ArgumentsError; the
// interrupt hook is polled between the stages.
bool largest_inscribed_circle(const RunSet& pixels, InscribedCircle& circle);

}  // namespace detail
}  // namespace ovix
