// Locks over data blocks.  Blocks have no lock of their own (their record layout is fixed), so a
// block's address picks one of a fixed set of mutexes; two blocks on one mutex share it, which
// costs concurrency but never correctness.
#include <functional>
#include <mutex>

#include "ovix/core/mat.h"

namespace ovix {

namespace {

constexpr int kLockCount = 64;

std::recursive_mutex& lock_at(int i) {
  static std::recursive_mutex locks[kLockCount];
  return locks[i];
}

int lock_index(const MatData* u) {
  return u == nullptr ? -1 : static_cast<int>((std::hash<const void*>()(u) >> 4) % kLockCount);
}

}  // namespace

MatDataAutoLock::MatDataAutoLock(MatData* u) : MatDataAutoLock(u, nullptr) {}

MatDataAutoLock::MatDataAutoLock(MatData* u1_, MatData* u2_) : u1(u1_), u2(u2_), locked_{-1, -1} {
  int a = lock_index(u1_);
  int b = lock_index(u2_);
  if (a == b) b = -1;
  if (a > b) std::swap(a, b);
  // Ascending index order: holders over the same pair never wait on each other crosswise.
  if (a >= 0) lock_at(a).lock();
  if (b >= 0) lock_at(b).lock();
  locked_[0] = a;
  locked_[1] = b;
}

MatDataAutoLock::~MatDataAutoLock() {
  if (locked_[1] >= 0) lock_at(locked_[1]).unlock();
  if (locked_[0] >= 0) lock_at(locked_[0]).unlock();
}

}  // namespace ovix
