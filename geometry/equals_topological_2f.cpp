// Topological equality of the 2f line strings and areal geometries.

#include "equals_areal.h"

namespace meridex {
namespace geometry {

MERIDEX_EQUALS_TOPOLOGICAL_PAIRS_2F(MERIDEX_DEFINE_TOPOLOGICAL_EQUALS)

}  // namespace geometry
}  // namespace meridex
