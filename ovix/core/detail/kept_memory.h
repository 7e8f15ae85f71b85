#pragma once
// Working memory kept by each thread between calls, so that a kernel called again and again
// neither allocates nor faults in fresh pages once its memory has grown.  Requests up to
// KeptBytes share the thread's kept block (one per KeptBytes: each user picks its own); larger
// ones take memory of their own, released with the object.  Blocks are 64-byte aligned and never
// cleared.  One object of a kind per thread at a time: a second one would share the first one's
// memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ovix {
namespace detail {

template <size_t KeptBytes>
class KeptMemory {
 public:
  static constexpr size_t kAlign = 64;

  KeptMemory() = default;
  explicit KeptMemory(size_t bytes) { get(bytes); }
  KeptMemory(const KeptMemory&) = delete;
  KeptMemory& operator=(const KeptMemory&) = delete;

  // At least `bytes` bytes; what an earlier call handed out is gone unless it had room for them.
  unsigned char* get(size_t bytes) {
    if (bytes <= size_) return data_;
    thread_local std::unique_ptr<unsigned char[]> kept;
    thread_local size_t kept_size = 0;
    own_.reset();
    if (bytes > KeptBytes) {
      own_.reset(new unsigned char[bytes + kAlign]);
      return use(own_.get(), bytes);
    }
    if (kept_size < bytes) {
      // (grown geometrically, so that calls of slowly growing sizes reallocate seldom)
      const size_t size = std::max(bytes, std::min(KeptBytes, 2 * kept_size));
      kept.reset();
      kept.reset(new unsigned char[size + kAlign]);
      kept_size = size;
    }
    return use(kept.get(), kept_size);
  }

  template <class T>
  T* as() const {
    return reinterpret_cast<T*>(data_);
  }

 private:
  unsigned char* use(unsigned char* block, size_t size) {
    data_ = block + (kAlign - reinterpret_cast<uintptr_t>(block) % kAlign) % kAlign;
    size_ = size;
    return data_;
  }
  std::unique_ptr<unsigned char[]> own_;
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace detail
}  // namespace ovix
