#pragma once
// The array functions of the library: extremes and range checks, reductions and comparisons,
// channels, layout and sorting, integral images, raw buffers.

#include "ovix/arithm/channels.h"
#include "ovix/arithm/extrema.h"
#include "ovix/arithm/integral.h"
#include "ovix/arithm/layout.h"
#include "ovix/arithm/memory.h"
#include "ovix/arithm/reduce.h"
