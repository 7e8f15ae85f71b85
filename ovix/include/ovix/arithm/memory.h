#pragma once
// Raw aligned buffers, buffers kept for the process's lifetime, scalars packed into raw elements,
// and the text form of a matrix.

#include <cstddef>
#include <ostream>

#include "ovix/core/mat.h"

namespace ovix {

// A buffer of buf_size bytes (0 gives a one-byte buffer) aligned to OV_MALLOC_ALIGN (64) bytes,
// more than the 16 promised; never null: a failed allocation throws std::bad_alloc.
void* fast_malloc(size_t buf_size);
// Frees a buffer of fast_malloc; null does nothing.  Any other address (a buffer freed already, a
// singleton buffer, memory of someone else) is refused with ArgumentsError and left alone.
void fast_free(void* ptr);
// Buffers that live until the process ends (fast_free refuses them): aligned as fast_malloc's, or
// from the plain heap.
void* alloc_singleton_buffer(size_t size);
void* alloc_singleton_new_buffer(size_t size);

// Writes the scalar as elements of type: max(unroll_to, channels of type) values, the channel
// values repeating, each saturated to the depth.  unroll_to is 0 to 4 * channels.
void scalar_to_raw_data(const Scalar& s, void* buf, int type, int unroll_to = 0);

// The matrix as text: its rows in brackets, elements of a row separated by ", ", rows by ";\n ",
// a multi-channel element's values in order.
std::ostream& operator<<(std::ostream& out, const Mat& m);

namespace detail {
// The size of the live buffer of fast_malloc or alloc_singleton_buffer that starts at ptr, 0 for
// any other address: how callers that receive bare addresses check what they may write there.
size_t fast_buffer_size(const void* ptr);
}  // namespace detail

}  // namespace ovix
