#pragma once
// The array-function domain of the library: per-element arithmetic, logic and mathematics, and
// whole-array statistics.

#include "ovix/arithm/arithmetic.h"
#include "ovix/arithm/mathfuncs.h"
#include "ovix/arithm/reductions.h"
