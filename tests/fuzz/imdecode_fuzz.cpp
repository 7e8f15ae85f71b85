// libFuzzer target: one image decoder (chosen by FUZZ_FORMAT at build time) over arbitrary bytes,
// then the read modes over what it decoded.  Built by tests/fuzz/run.sh, not by the default build.
// The decoders run with a pixel limit of 2^20, or with the library's own limits when built with
// FUZZ_DEFAULT_LIMITS: there a few bytes claiming a huge image must still be refused before the
// claim costs memory or time.

#include <cstddef>
#include <cstdint>

#include "imgcodecs/detail/codec.h"

using namespace ovix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  codecs::Limits limits;
#ifndef FUZZ_DEFAULT_LIMITS
  limits.max_pixels = uint64_t(1) << 20;  // keeps the fuzzer's memory and time small; the checks are the same
#endif
  Mat out;
  int orientation = 1;
  bool ok = false;
#if FUZZ_FORMAT == 1
  ok = codecs::decode_png(data, size, limits, out);
#elif FUZZ_FORMAT == 2
  ok = codecs::decode_jpeg(data, size, limits, out, orientation);
#elif FUZZ_FORMAT == 3
  ok = codecs::decode_tiff(data, size, limits, out);
#elif FUZZ_FORMAT == 4
  ok = codecs::decode_bmp(data, size, limits, out);
#else
#error "FUZZ_FORMAT must be 1 (PNG), 2 (JPEG), 3 (TIFF) or 4 (BMP)"
#endif
  if (ok && size > 0) {
    // The read modes on the decoded image, picked by the last byte.
    static const int modes[] = {-1, 0, 1, 2, 4, 6, 129};
    codecs::decode(data, size, modes[data[size - 1] % 7], limits);
  }
  return 0;
}
