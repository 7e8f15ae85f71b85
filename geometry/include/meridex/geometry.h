#pragma once
// The whole public API of the geometry library.

#include "meridex/geometry/geometry_base.h"
