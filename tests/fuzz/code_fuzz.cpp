// libFuzzer target of the code readers (see code_entries.h).  Built by tests/fuzz/run.sh (format
// `code`), not by the default build.

#include "code_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return meridex_fuzz::code_input(data, size); }
