#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "detail/errors.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"

namespace ovix {

namespace detail {

[[noreturn]] void throw_arguments_error(const std::string& msg, const char* func) {
  exceptions::ArgumentsError e(msg, func, "core/mat.cpp", 0);
  if (exceptions::exception_enabled()) exceptions::handle_error(e);
  throw e;
}

}  // namespace detail

namespace {

constexpr std::align_val_t kDataAlign{OV_MALLOC_ALIGN};

// Aligned heap blocks, one record per block.
class StdMatAllocator final : public MatAllocator {
 public:
  MatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, AccessFlag, UsageFlags) const override {
    const size_t esz = OV_ELEM_SIZE(type);
    size_t total = esz;
    for (int i = dims - 1; i >= 0; --i) {
      if (step != nullptr) step[i] = total;
      if (__builtin_mul_overflow(total, static_cast<size_t>(sizes[i]), &total))
        detail::throw_arguments_error("matrix too large", "ovix::MatAllocator::allocate");
    }
    std::unique_ptr<MatData> record(new MatData);
    if (data0 == nullptr && total > 0) {
      record->bytes_b = static_cast<unsigned char*>(::operator new(total, kDataAlign));
      record->bytes_a = record->bytes_b;
    } else {
      record->bytes_a = static_cast<unsigned char*>(data0);
    }
    record->unsigned_a = total;
    record->int_c = type;
    record->pointer_a = const_cast<StdMatAllocator*>(this);
    return record.release();
  }
  bool allocate(MatData* u, AccessFlag, UsageFlags) const override { return u != nullptr && u->bytes_a != nullptr; }
  void deallocate(MatData* u) const override {
    if (u == nullptr) return;
    if (u->bytes_b != nullptr) ::operator delete(u->bytes_b, kDataAlign);
    delete u;
  }
};

StdMatAllocator g_std_allocator;
std::atomic<MatAllocator*> g_default_allocator{&g_std_allocator};

[[noreturn]] void no_devices(const char* func) { detail::throw_unimplemented(func, "core/allocator.cpp", 0); }

}  // namespace

void MatAllocator::map(MatData*, AccessFlag) const {}
void MatAllocator::unmap(MatData*) const {}
void MatAllocator::download(MatData*, void*, int, const size_t[], const size_t[], const size_t[], const size_t[]) const {
  no_devices("ovix::MatAllocator::download");
}
void MatAllocator::upload(MatData*, const void*, int, const size_t[], const size_t[], const size_t[], const size_t[]) const {
  no_devices("ovix::MatAllocator::upload");
}
void MatAllocator::copy(MatData*, MatData*, int, const size_t[], const size_t[], const size_t[], const size_t[],
                        const size_t[], bool) const {
  no_devices("ovix::MatAllocator::copy");
}
void* MatAllocator::getBufferPoolController(const char*) const { return nullptr; }

MatAllocator* Mat::get_std_allocator() { return &g_std_allocator; }
MatAllocator* Mat::get_default_allocator() { return g_default_allocator.load(); }
void Mat::set_default_allocator(MatAllocator* allocator) {
  g_default_allocator.store(allocator != nullptr ? allocator : &g_std_allocator);
}

}  // namespace ovix
