// libFuzzer target of the geometry library's WKT reader (see reader_entries.h).  Built by
// tests/fuzz/run.sh (format `wkt`), not by the default build.

#include "reader_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return meridex_fuzz::wkt_input(data, size); }
