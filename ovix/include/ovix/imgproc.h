#pragma once
// The image-processing domain of the library: its enumerations and its operation families.

#include "ovix/imgproc/imgproc.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/threshold.h"
#include "ovix/imgproc/morphology.h"
#include "ovix/imgproc/warp.h"
#include "ovix/imgproc/color.h"
#include "ovix/imgproc/contours.h"
#include "ovix/imgproc/histogram.h"
#include "ovix/imgproc/match_template.h"
