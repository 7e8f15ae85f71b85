#pragma once
// Channels: merging, splitting and rerouting them between matrices.

#include <cstddef>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

// dst takes the channels of the matrices of mv (one size and depth) in order.
void merge(const std::vector<Mat>& mv, Mat& dst);
// mv becomes one single-channel matrix per channel of src.
void split(const Mat& src, std::vector<Mat>& mv);

// Copies channel from_to[2k] of the inputs to channel from_to[2k + 1] of the outputs; channels are
// numbered on across the matrices.  A negative input channel fills the output channel with 0.
// Every matrix has one size and depth, and the outputs exist already.
void mix_channels(const Mat* src, size_t nsrcs, Mat* dst, size_t ndsts, const int* from_to, size_t npairs);
void mix_channels(const std::vector<Mat>& src, std::vector<Mat>& dst, const std::vector<int>& from_to);

// dst becomes channel coi (0-based) of src.
void extract_channel(const Mat& src, Mat& dst, int coi);
// Channel coi of dst (which keeps its other channels) becomes the one-channel src.
void insert_channel(const Mat& src, Mat& dst, int coi);

}  // namespace ovix
