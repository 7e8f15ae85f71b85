// libFuzzer target: an input archive reading archivable values from arbitrary bytes.
#include "fuzz_entries.h"
#include "serialize/detail/archive_io.h"

// Hostile counts up to the limit are allocated before they fail; a small limit keeps runs fast.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovix::serialize::detail::unbacked_allocation_limit = uint64_t{1} << 20;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return meridex_fuzz::archive_input(data, size);
}
