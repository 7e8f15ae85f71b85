// Raw buffers (fast_malloc, fast_free, the singleton buffers), scalars packed into raw elements,
// and the text form of a matrix.
//
// Every buffer handed out is recorded with its size, so that fast_free releases only live buffers
// of fast_malloc (a second free, a singleton buffer or an outside address is refused and left
// alone) and callers that receive bare addresses can learn how much they may write there.

#include "ovix/arithm/memory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "core/detail/depth.h"
#include "core/detail/errors.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;

constexpr std::align_val_t kAlign{OV_MALLOC_ALIGN};

struct Buffer {
  size_t size;
  bool singleton;
};

std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
// Never destroyed: singleton buffers stay reachable through it until the process ends.
std::unordered_map<const void*, Buffer>& registry() {
  static auto* r = new std::unordered_map<const void*, Buffer>();
  return *r;
}

void* record(void* p, size_t size, bool singleton) {
  std::lock_guard<std::mutex> hold(registry_mutex());
  registry()[p] = Buffer{size, singleton};
  return p;
}

}  // namespace

void* fast_malloc(size_t buf_size) {
  const size_t size = buf_size == 0 ? 1 : buf_size;
  return record(::operator new(size, kAlign), size, false);
}

void fast_free(void* ptr) {
  if (ptr == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(registry_mutex());
    auto it = registry().find(ptr);
    if (it == registry().end()) throw_arguments_error("the address is no live buffer of fast_malloc", "ovix::fast_free");
    if (it->second.singleton)
      throw_arguments_error("a singleton buffer lives until the process ends and is never freed", "ovix::fast_free");
    registry().erase(it);
  }
  ::operator delete(ptr, kAlign);
}

void* alloc_singleton_buffer(size_t size) {
  const size_t n = size == 0 ? 1 : size;
  return record(::operator new(n, kAlign), n, true);
}

void* alloc_singleton_new_buffer(size_t size) {
  const size_t n = size == 0 ? 1 : size;
  void* p = std::malloc(n);
  if (p == nullptr) throw std::bad_alloc();
  return record(p, n, true);
}

namespace detail {
size_t fast_buffer_size(const void* ptr) {
  std::lock_guard<std::mutex> hold(registry_mutex());
  auto it = registry().find(ptr);
  return it == registry().end() ? 0 : it->second.size;
}
}  // namespace detail

void scalar_to_raw_data(const Scalar& s, void* buf, int type, int unroll_to) {
  const char* func = "ovix::scalar_to_raw_data";
  const int cn = OV_MAT_CN(type);
  if (cn > 4) throw_arguments_error("a scalar has at most 4 channels", func);
  if (unroll_to < 0 || unroll_to > 4 * cn) throw_arguments_error("unroll_to must lie in 0 .. 4 * channels", func);
  if (buf == nullptr) throw_arguments_error("there is no buffer to write", func);
  const int n = unroll_to > cn ? unroll_to : cn;
  detail::visit_depth(OV_MAT_DEPTH(type), [&](auto tag) {
    using T = typename decltype(tag)::type;
    T* p = static_cast<T*>(buf);
    for (int i = 0; i < n; ++i) p[i] = detail::saturate_cast<T>(s[i % cn]);
  });
}

std::ostream& operator<<(std::ostream& out, const Mat& m) {
  if (m.dims > 2) throw_arguments_error("only two-dimensional matrices are printed", "ovix::operator<<");
  out << '[';
  const int cn = m.channels();
  for (int y = 0; y < m.rows; ++y) {
    if (y > 0) out << ";\n ";
    detail::visit_depth(m.depth(), [&](auto tag) {
      using T = typename decltype(tag)::type;
      const T* p = reinterpret_cast<const T*>(m.ptr(y));
      for (int k = 0; k < m.cols * cn; ++k) {
        if (k > 0) out << ", ";
        if constexpr (std::is_floating_point_v<T>) out << p[k];
        else if constexpr (std::is_integral_v<T>) out << static_cast<int64_t>(p[k]);
        else out << detail::to_double(p[k]);
      }
    });
  }
  return out << ']';
}

}  // namespace ovix
