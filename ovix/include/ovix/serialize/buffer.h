#pragma once
// The byte buffer that binary archives are written to and read from.  A copy owns its own bytes.

#include <cstddef>
#include <utility>
#include <vector>

namespace ovix {
namespace serialize {

class Buffer {
 public:
  Buffer() = default;
  // Copies count bytes from data (a null data with a count of 0 makes an empty buffer).
  Buffer(const char* data, size_t count);
  explicit Buffer(const std::vector<char>& data);
  // Takes the bytes over without a copy.
  explicit Buffer(std::vector<char>&& data) : bytes(std::move(data)) {}
  Buffer(const Buffer&) = default;
  Buffer(Buffer&&) = default;
  Buffer& operator=(const Buffer&) = default;
  Buffer& operator=(Buffer&&) = default;
  virtual ~Buffer() = default;

  size_t byte_size() const { return bytes.size(); }
  bool empty() const { return bytes.empty(); }
  // The first byte; an empty buffer answers a pointer to an empty text.
  const char* data() const;
  char* data();

  void append(const char* data, size_t count);
  void append(const Buffer& other);

  // Copies count bytes starting at offset into out and answers true when the buffer holds them
  // all; otherwise copies nothing and answers false.
  bool dump_data(char* out, size_t offset, size_t count) const;
  bool dump_data(char* out, size_t count) const { return dump_data(out, 0, count); }

 protected:
  std::vector<char> bytes;
};

}  // namespace serialize
}  // namespace ovix
