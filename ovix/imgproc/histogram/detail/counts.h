#pragma once
// Exact value counts of 8- and 16-bit images and value mappings through lookup tables, shared by
// the histogram functions and the intensity transforms.

#include <cstdint>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// True for a non-empty two-dimensional 8UC1, 8UC3 or 16UC1 matrix with an empty mask or an 8UC1
// mask of its size.
bool countable(const Mat& src, const Mat& mask);

// How often each value occurs in src (8U: 256 entries, 16U: 65536) among the pixels the mask
// selects (empty: all), every channel counted; per_channel gives one table per channel, one after
// the other.
std::vector<uint64_t> value_counts(const Mat& src, const Mat& mask, bool per_channel);

// dst (src's size and type, its storage kept when it has them) = lut[src] where the mask selects,
// src elsewhere.  src is 8U or 16U; lut has an entry per value, each within the depth.
void apply_lut(const Mat& src, Mat& dst, const Mat& mask, const std::vector<int>& lut);

}  // namespace detail
}  // namespace ovix
