#pragma once
// Reading files named by outside paths.  Only regular files are read: a FIFO, a socket, a device
// or a directory is refused without waiting on it (the file is opened without blocking and its
// kind checked on the open descriptor, so a name swapped between the check and the open cannot
// make the reader wait either).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ovix {
namespace detail {

// A path the system can open: non-empty and without NUL (a C path would stop there and name
// another file).
bool usable_path(const std::string& path);

// The whole content of a regular file of at most max_bytes bytes (an empty file gives an empty
// out).  False, out left empty, when the path names no regular file, the file is larger or it
// cannot be read.
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::vector<unsigned char>& out);

// The same, when the file's first head_size bytes (all of it, when it is shorter) pass accept:
// the rest of a file they fail is never read (nor memory taken for it), and the answer is false.
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::vector<unsigned char>& out,
                       size_t head_size, bool (*accept)(const unsigned char* head, size_t size));

// Up to size bytes from the start of a regular file; the count read, or -1 when the path names
// no regular file or it cannot be read.
long read_regular_file_head(const std::string& path, unsigned char* head, size_t size);

}  // namespace detail
}  // namespace ovix
