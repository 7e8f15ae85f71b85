// Compiled alone: the array-function umbrella declares a sample of every family.
#include "ovix/arithm.h"

using ovix::add;
using ovix::add_weighted;
using ovix::bitwise_and;
using ovix::cart_to_polar;
using ovix::check_range;
using ovix::compare;
using ovix::count_non_zero;
using ovix::dct;
using ovix::dft;
using ovix::fast_malloc;
using ovix::flip;
using ovix::in_range;
using ovix::integral;
using ovix::mean_std_dev;
using ovix::merge;
using ovix::min_max_loc;
using ovix::mul_spectrums;
using ovix::norm;
using ovix::sort;
using ovix::split;
