// libFuzzer target of the shape model's stored form (see reader_entries.h).  Built by
// tests/fuzz/run.sh (format `model`), not by the default build.

#include "reader_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return meridex_fuzz::template_model_input(data, size); }
