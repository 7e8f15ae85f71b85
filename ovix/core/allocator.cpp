#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unordered_set>

#include "detail/errors.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "ovix/core/mat_blocks.h"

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
// Blocks of at least 4 MiB start on a 2 MiB boundary and ask the kernel for huge pages: a new
// image is then written through a few hundred page faults instead of thousands.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeBlock = size_t{4} << 20;
constexpr std::align_val_t kHugeAlign{kHugePage};

unsigned char* new_block(size_t bytes) {
  if (bytes < kHugeBlock) return static_cast<unsigned char*>(::operator new(bytes, kDataAlign));
  auto* p = static_cast<unsigned char*>(::operator new(bytes, kHugeAlign));
#ifdef MADV_HUGEPAGE
  madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
  return p;
}

void delete_block(unsigned char* p, size_t bytes) {
  if (bytes < kHugeBlock)
    ::operator delete(p, kDataAlign);
  else
    ::operator delete(p, kHugeAlign);
}

// Live records by the address of their first byte.
class BlockRegistry {
 public:
  void add(MatData* u) {
    std::lock_guard<std::mutex> hold(mutex_);
    records_.insert(u);
    if (u->bytes_a == nullptr || u->unsigned_a == 0) return;
    blocks_[reinterpret_cast<uintptr_t>(u->bytes_a)] = u;
    changes_.fetch_add(1, std::memory_order_release);
  }
  void remove(MatData* u) {
    std::lock_guard<std::mutex> hold(mutex_);
    records_.erase(u);
    if (u->bytes_a == nullptr || u->unsigned_a == 0) return;
    auto it = blocks_.find(reinterpret_cast<uintptr_t>(u->bytes_a));
    if (it != blocks_.end() && it->second == u) blocks_.erase(it);
    // Before the block is freed: a block seen live at this count is live until it changes.
    changes_.fetch_add(1, std::memory_order_release);
  }
  // Whether a live block holds [p, p + bytes).  The binding asks this for every matrix of every
  // call, mostly about the same few blocks: a thread remembers the last blocks it found, valid
  // while no block has come or gone, and takes the lock only otherwise.
  bool contains(const void* p, size_t bytes) {
    struct Seen {
      uintptr_t start, size;
      uint64_t changes;
    };
    static thread_local Seen seen[4] = {};
    static thread_local unsigned next = 0;
    const uintptr_t first = reinterpret_cast<uintptr_t>(p);
    const uint64_t now = changes_.load(std::memory_order_acquire);
    for (const Seen& s : seen) {
      if (s.size != 0 && s.changes == now && first - s.start <= s.size && bytes <= s.size - (first - s.start)) return true;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    const MatData* u = locate(first, bytes);
    if (u == nullptr) return false;
    seen[next++ % 4] = Seen{reinterpret_cast<uintptr_t>(u->bytes_a), static_cast<uintptr_t>(u->unsigned_a),
                            changes_.load(std::memory_order_relaxed)};
    return true;
  }
  // The record itself, when live; u is not read unless it is.
  bool add_reference(MatData* u) {
    std::lock_guard<std::mutex> hold(mutex_);
    return records_.count(u) != 0 && increment_live(u);
  }
  // With add_reference, the count goes up only from a live (non-zero) count, under the lock that
  // remove() takes before the record is freed.
  MatData* find(const void* p, size_t bytes, bool add_reference) {
    std::lock_guard<std::mutex> hold(mutex_);
    MatData* u = locate(reinterpret_cast<uintptr_t>(p), bytes);
    if (u == nullptr || !add_reference) return u;
    return increment_live(u) ? u : nullptr;
  }

 private:
  // The record of the block holding [first, first + bytes), under the lock.
  MatData* locate(uintptr_t first, size_t bytes) const {
    auto it = blocks_.upper_bound(first);
    if (it == blocks_.begin()) return nullptr;
    MatData* u = std::prev(it)->second;
    const uintptr_t start = reinterpret_cast<uintptr_t>(u->bytes_a);
    if (first - start > u->unsigned_a || bytes > u->unsigned_a - (first - start)) return nullptr;
    return u;
  }

  static bool increment_live(MatData* u) {
    int count = __atomic_load_n(&u->int_a, __ATOMIC_ACQUIRE);
    while (count > 0) {
      if (__atomic_compare_exchange_n(&u->int_a, &count, count + 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return true;
    }
    return false;
  }

  std::mutex mutex_;
  std::atomic<uint64_t> changes_{0};
  std::map<uintptr_t, MatData*> blocks_;
  std::unordered_set<MatData*> records_;
};

BlockRegistry& registry() {
  static BlockRegistry* instance = new BlockRegistry;  // outlives every static matrix
  return *instance;
}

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
      record->bytes_b = new_block(total);
      record->bytes_a = record->bytes_b;
    } else {
      record->bytes_a = static_cast<unsigned char*>(data0);
    }
    record->unsigned_a = total;
    record->int_c = type;
    record->pointer_a = const_cast<StdMatAllocator*>(this);
    registry().add(record.get());
    return record.release();
  }
  bool allocate(MatData* u, AccessFlag, UsageFlags) const override { return u != nullptr && u->bytes_a != nullptr; }
  void deallocate(MatData* u) const override {
    if (u == nullptr) return;
    registry().remove(u);
    if (u->bytes_b != nullptr) delete_block(u->bytes_b, u->unsigned_a);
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

MatData* acquire_block_containing(const void* p, size_t bytes) {
  return p == nullptr ? nullptr : registry().find(p, bytes, true);
}

bool acquire_record(MatData* u) { return u != nullptr && registry().add_reference(u); }

bool block_contains(const void* p, size_t bytes) { return p != nullptr && registry().contains(p, bytes); }

MatAllocator* Mat::get_std_allocator() { return &g_std_allocator; }
MatAllocator* Mat::get_default_allocator() { return g_default_allocator.load(); }
void Mat::set_default_allocator(MatAllocator* allocator) {
  g_default_allocator.store(allocator != nullptr ? allocator : &g_std_allocator);
}

}  // namespace ovix
