// libFuzzer target: the reader of annotation label documents over arbitrary bytes (see
// label_input in roundtrip_entries.h).  Built by tests/fuzz/run.sh (format "label").

#include "roundtrip_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return meridex_fuzz::label_input(data, size); }
