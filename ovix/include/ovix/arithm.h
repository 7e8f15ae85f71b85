#pragma once
// The array functions of the library: per-element arithmetic, logic and mathematics, whole-array
// statistics, extremes and range checks, reductions and comparisons, channels, layout and sorting,
// integral images, raw buffers and the frequency domain.

#include "ovix/arithm/arithmetic.h"
#include "ovix/arithm/channels.h"
#include "ovix/arithm/dxt.h"
#include "ovix/arithm/extrema.h"
#include "ovix/arithm/integral.h"
#include "ovix/arithm/layout.h"
#include "ovix/arithm/mathfuncs.h"
#include "ovix/arithm/memory.h"
#include "ovix/arithm/reduce.h"
#include "ovix/arithm/reductions.h"
