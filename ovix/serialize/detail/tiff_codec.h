#pragma once
// The TIFF form of a matrix inside archives: one uncompressed image, interleaved samples, every
// depth of the library (16-bit floats as raw IEEE half), 1 to 4 channels.  The round trip is
// exact.

#include <cstddef>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {
namespace serialize {
namespace detail {

// Appends the TIFF bytes of a non-empty two-dimensional matrix of 1 to 4 channels (views
// included) to out; false, with out as it was, for any other matrix.
bool encode_tiff(const Mat& m, std::vector<char>& out);

// The matrix of TIFF bytes written by encode_tiff.  The bytes are outside input: anything else
// (other layouts, compression, damaged or hostile bytes) throws IOError, allocating no more than
// the bytes can back.  libtiff prints nothing.
Mat decode_tiff(const char* data, size_t size);

}  // namespace detail
}  // namespace serialize
}  // namespace ovix
