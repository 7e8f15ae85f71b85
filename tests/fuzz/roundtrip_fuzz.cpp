// libFuzzer targets of the round trips of the stored forms (see roundtrip_entries.h), one program
// per form chosen by ROUNDTRIP_FORM: 1 label documents, 2 WKT, 3 region run codings, 4 image
// containers, 5 archives.  Each input builds a value that must survive write, read and write, and
// goes as stored form through the reader target of the form.  Built by tests/fuzz/run.sh (formats
// rt-label, rt-wkt, rt-runs, rt-ovimg, rt-archive), not by the default build.

#include "roundtrip_entries.h"

#if ROUNDTRIP_FORM == 5
#include "fuzz_entries.h"
#include "serialize/detail/archive_io.h"

// Hostile counts up to the limit are allocated before they fail; a small limit keeps runs fast.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovix::serialize::detail::unbacked_allocation_limit = uint64_t{1} << 20;
  return 0;
}
#elif ROUNDTRIP_FORM == 2 || ROUNDTRIP_FORM == 3
#include "reader_entries.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if ROUNDTRIP_FORM == 1
  meridex_fuzz::label_input(data, size);
  return meridex_fuzz::label_value_input(data, size);
#elif ROUNDTRIP_FORM == 2
  meridex_fuzz::wkt_input(data, size);
  return meridex_fuzz::wkt_value_input(data, size);
#elif ROUNDTRIP_FORM == 3
  meridex_fuzz::region_runs_input(data, size);
  return meridex_fuzz::region_value_input(data, size);
#elif ROUNDTRIP_FORM == 4
  meridex_fuzz::ovimage_input(data, size);
  return meridex_fuzz::ovimage_value_input(data, size);
#elif ROUNDTRIP_FORM == 5
  meridex_fuzz::archive_input(data, size);
  return meridex_fuzz::archive_value_input(data, size);
#else
#error "ROUNDTRIP_FORM: 1 to 5"
#endif
}
