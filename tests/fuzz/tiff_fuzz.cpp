// libFuzzer target: the TIFF decoder of archived matrices on arbitrary bytes.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return meridex_fuzz::tiff_input(data, size);
}
