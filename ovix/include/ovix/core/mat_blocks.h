#pragma once
// The live data blocks of the library's allocators, for callers that receive bare addresses
// (the Python module's data pointers): an address is trusted only inside a block that is alive,
// and a matrix built over it takes a counted reference so the block outlives the matrix.

#include <cstddef>

#include "ovix/core/mat.h"

namespace ovix {

// The record of the live block holding the bytes [p, p + bytes), with one reference added for
// the caller (drop it through a Mat that owns it, or Mat::release); null when no live block
// holds them all.  A block whose last reference is being dropped is not found.
MatData* acquire_block_containing(const void* p, size_t bytes);

// Adds one reference to u when it is a live record of the library's allocators (u is not read
// otherwise); false for anything else, a record being freed included.
bool acquire_record(MatData* u);

// Whether a live block holds the bytes [p, p + bytes).
bool block_contains(const void* p, size_t bytes);

}  // namespace ovix
