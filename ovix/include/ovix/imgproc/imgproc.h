#pragma once
// Image processing: filters, morphology, warps, thresholds, colour conversion, matching,
// connected components and contours.  Their enumerations live in the core, beside the other
// shared vocabulary.

#include "ovix/core/enums.h"
