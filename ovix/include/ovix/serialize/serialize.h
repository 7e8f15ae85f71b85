#pragma once
// The byte buffer that binary archives are written to and read from.  A copy owns its own bytes.

#include <vector>

namespace ovix {
namespace serialize {

class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = default;
  Buffer(Buffer&&) = default;
  Buffer& operator=(const Buffer&) = default;
  Buffer& operator=(Buffer&&) = default;
  virtual ~Buffer() = default;

 protected:
  std::vector<char> bytes;
};

}  // namespace serialize
}  // namespace ovix
