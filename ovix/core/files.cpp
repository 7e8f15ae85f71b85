// Reading regular files without ever blocking on another kind of file.

#include "detail/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace ovix {
namespace detail {

namespace {

// A descriptor of the regular file at path, -1 for anything else.  O_NONBLOCK makes the open of a
// FIFO without a writer return at once; the flag is cleared again for the reads.
int open_regular(const std::string& path, struct stat& st) {
  if (!usable_path(path)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads size bytes into data; false on an error or an early end.
bool read_all(int fd, unsigned char* data, size_t size, size_t* got) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (got) *got = done;
  return done == size;
}

}  // namespace

bool usable_path(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

bool read_regular_file(const std::string& path, uint64_t max_bytes, std::vector<unsigned char>& out) {
  return read_regular_file(path, max_bytes, out, 0, nullptr);
}

bool read_regular_file(const std::string& path, uint64_t max_bytes, std::vector<unsigned char>& out, size_t head_size,
                       bool (*accept)(const unsigned char* head, size_t size)) {
  out.clear();
  struct stat st;
  const int fd = open_regular(path, st);
  if (fd < 0) return false;
  const size_t size = size_t(st.st_size);
  bool ok = uint64_t(st.st_size) <= max_bytes;
  // The head is read first, into a buffer of its own size.
  std::vector<unsigned char> head;
  if (ok && accept) {
    try {
      head.resize(std::min(head_size, size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    ok = ok && read_all(fd, head.data(), head.size(), nullptr) && accept(head.data(), head.size());
  }
  if (ok) {
    try {
      out.resize(size);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok) std::copy(head.begin(), head.end(), out.begin());
  ok = ok && read_all(fd, out.data() + head.size(), out.size() - head.size(), nullptr);
  ::close(fd);
  if (!ok) std::vector<unsigned char>().swap(out);
  return ok;
}

long read_regular_file_head(const std::string& path, unsigned char* head, size_t size) {
  struct stat st;
  const int fd = open_regular(path, st);
  if (fd < 0) return -1;
  size_t got = 0;
  read_all(fd, head, size, &got);
  ::close(fd);
  return long(got);
}

}  // namespace detail
}  // namespace ovix
