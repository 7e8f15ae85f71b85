// Compiled alone: the image-processing umbrella declares a sample of every family.
#include "ovix/imgproc.h"

using ovix::adaptive_threshold;
using ovix::approx_poly_dp;
using ovix::border_interpolate;
using ovix::canny;
using ovix::connected_components;
using ovix::copy_make_border;
using ovix::cvt_color;
using ovix::demosaicing;
using ovix::dilate;
using ovix::gaussian_blur;
using ovix::histogram_equalization;
using ovix::match_template;
using ovix::median_blur;
using ovix::morphology;
using ovix::resize;
using ovix::threshold;
using ovix::warp_affine;
