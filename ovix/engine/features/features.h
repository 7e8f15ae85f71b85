#pragma once
// Shape features of regions bounded by rings, in double precision: the one definition of each
// feature that the geometry functions, the blob values and the regions share.  A region is given
// by its boundary, a list of rings, each an outer boundary of a piece or a hole; holes subtract
// whatever their orientation.  The features are ratios of the region's own area moments and
// outline, so they do not depend on where the region lies.

#include <vector>

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/types.h"

namespace ovix {
namespace detail {

struct BoundaryRing {
  std::vector<Point2d> points;  // without a repeated closing point
  bool hole = false;
};
using Boundary = std::vector<BoundaryRing>;

void append_ring(const meridex::geometry::Ring2i& ring, bool hole, Boundary& out);
void append_ring(const meridex::geometry::Ring2f& ring, bool hole, Boundary& out);
void append_polygon(const meridex::geometry::Polygon2i& polygon, Boundary& out);
void append_polygon(const meridex::geometry::Polygon2f& polygon, Boundary& out);

// The area moments of a region: the area, the centre of the area and the central second moments
// integrated over the area (not divided by it).
struct AreaMoments {
  double area = 0, cx = 0, cy = 0;
  double mu20 = 0, mu11 = 0, mu02 = 0;
};
AreaMoments area_moments(const Boundary& region);

// The principal axes of central second moments (of any one normalisation): the largest and the
// least eigenvalue, and the angle of the axis of least second moment (the axis along which the
// region extends most) from the x axis towards y, in (-pi/2, pi/2].
struct PrincipalAxes {
  double major = 0, minor = 0, angle = 0;
};
PrincipalAxes principal_axes(double mu20, double mu11, double mu02);

// Circularity and compactness answer -1 for a region without positive area.
// min(1, area / (pi * r^2)), r the largest distance from the centre of the area to a vertex.
double circularity(const Boundary& region);
// max(1, L^2 / (4 * pi * area)), L the length of every ring of the boundary.
double compactness(const Boundary& region);
// The distances from the centre of the area to the boundary, taken at every vertex and at steps
// of at most one unit along every edge of every ring (so that edges weigh by their length): their
// mean `distance`, their standard deviation `sigma`, round = 1 - sigma / distance and the number
// of sides of the regular polygon they suggest, sides = 1.4111 * (distance / sigma)^0.4724
// (infinite for sigma 0).  False, with out untouched, for a region without positive area.
struct Roundness {
  double distance = 0, sigma = 0, round = 0, sides = 0;
};
bool roundness(const Boundary& region, Roundness& out);
// The area of the region over the area of its convex hull (given as a boundary), at most 1; -1
// when either has no positive area.
double convexity(const Boundary& region, const Boundary& hull);
// 1 - (the area of the symmetric difference of the region and its moment rectangle) / area,
// clamped to [0, 1]; the moment rectangle has the region's centre, principal angle and area and
// sides in the ratio of the principal second moments.  0 without positive area or when a
// principal second moment vanishes.
double rectangularity(const Boundary& region);

}  // namespace detail
}  // namespace ovix
