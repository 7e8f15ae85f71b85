// libFuzzer target of the region run codings (see reader_entries.h).  Built by tests/fuzz/run.sh
// (format `runs`), not by the default build.

#include "reader_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return meridex_fuzz::region_runs_input(data, size); }
