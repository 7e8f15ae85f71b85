/* The registered constants of both libraries and the geometry library's read-only variables,
 * in registration order: the vision library's constants, then the variables object "cvar" with
 * kPi and kEpsilon, then the geometry library's constants. */

#ifndef PYOVIX_CORE_CONSTANTS_I
#define PYOVIX_CORE_CONSTANTS_I

%include "frame.i"

%{
#include "meridex/geometry/constants.h"
%}

%include "vision_constants.i"

%immutable;
namespace meridex {
namespace geometry {
const float kPi;
const float kEpsilon;
}  // namespace geometry
}  // namespace meridex
%mutable;

%include "geometry_constants.i"

#endif
