// libFuzzer target: an input archive reading archivable values from arbitrary bytes.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return meridex_fuzz::archive_input(data, size);
}
