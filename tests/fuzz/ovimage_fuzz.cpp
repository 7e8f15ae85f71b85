// libFuzzer target: the multi-image container's reader over arbitrary bytes.  Every input it
// accepts must be exactly the form the writer makes of what was read, and a refused input must
// leave the container as it was.  Built by tests/fuzz/run.sh (format "ovimg").

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ovix/imgcodecs/imgcodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  ovix::extend::OvImage images;
  ovix::Mat probe(1, 2, OV_8UC1);
  probe.data[0] = 7, probe.data[1] = 9;
  if (!images.set_images({probe})) std::abort();
  const std::string before = images.serialize_to_string();
  if (images.parse_from_string(input)) {
    if (images.serialize_to_string() != input) std::abort();
    if (images.clone().serialize_to_string() != input) std::abort();
  } else if (images.serialize_to_string() != before) {
    std::abort();
  }
  return 0;
}
