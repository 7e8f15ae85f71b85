// libFuzzer target: the reader of annotation label documents over arbitrary bytes.  An accepted
// input must give a document whose serialized form reads back to the same form, and a refused
// input must leave the document as it was.  Built by tests/fuzz/run.sh (format "label").

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ovix/region/label.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovix::extend::Label label;
  label.name = "before";
  label.regions.resize(1);
  const std::string before = label.serialize_to_string();
  // The pointer form reads only the bytes given (the sanitizer sees any read beyond them).
  if (label.parse_from_data(reinterpret_cast<const char*>(data), size)) {
    const std::string once = label.serialize_to_string();
    ovix::extend::Label again;
    if (!again.parse_from_data(once) || again.serialize_to_string() != once) std::abort();
  } else if (label.serialize_to_string() != before) {
    std::abort();
  }
  return 0;
}
