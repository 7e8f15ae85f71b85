// libFuzzer target: the multi-image container's reader over arbitrary bytes (see ovimage_input in
// roundtrip_entries.h).  Built by tests/fuzz/run.sh (format "ovimg").

#include "roundtrip_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return meridex_fuzz::ovimage_input(data, size); }
