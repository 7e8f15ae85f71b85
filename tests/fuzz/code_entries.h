#pragma once
// What the code fuzz target does with one input, shared by the libFuzzer program and the test
// that replays the kept inputs: an 8-bit image and a region from arbitrary bytes, read by the
// barcode readers (detection and decoding) and the 2-D code decoders.  Any crash, sanitizer
// report or exception is a finding; false and invalid results are the expected answers.
//
// Input: byte 0 picks the entry point, bytes 1-2 the image width (little-endian, at most 512),
// bytes 3-10 the region (four bytes of x, y, w, h and four of the ring's corner offsets), the
// rest are the pixels, row by row (at most 512 rows; a last partial row is dropped).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ovix/code/code.h"
#include "ovix/core/mat.h"

namespace meridex_fuzz {

inline int code_input(const uint8_t* data, size_t size) {
  using namespace ovix;
  if (size < 11) return 0;
  const int mode = data[0] % 4;
  const int width = std::min(512, (data[1] | data[2] << 8) % 513);
  const uint8_t* r = data + 3;
  const uint8_t* pixels = data + 11;
  const size_t count = size - 11;
  const int height = width > 0 ? static_cast<int>(std::min<size_t>(512, count / width)) : 0;
  Mat image;
  if (width > 0 && height > 0) {
    image.create(height, width, OV_8UC1);
    for (int y = 0; y < height; ++y) std::memcpy(image.ptr(y), pixels + size_t(y) * width, width);
  }
  // Region and ring from the header bytes, reaching a little outside the image.
  const float x = r[0] * (width + 16) / 255.0f - 8, y = r[1] * (height + 16) / 255.0f - 8;
  const float w = r[2] * (width + 8) / 255.0f, h = r[3] * (height + 8) / 255.0f;
  const meridex::geometry::RotateRect2f region(meridex::geometry::Point2f(x, y), meridex::geometry::Size2f(w, h),
                                               meridex::geometry::Radian(r[4] * 0.0246f));
  meridex::geometry::Ring2f ring;
  ring.emplace_back(x - w / 2 + (r[5] & 15), y - h / 2 + (r[5] >> 4));
  ring.emplace_back(x + w / 2 - (r[6] & 15), y - h / 2 + (r[6] >> 4));
  ring.emplace_back(x + w / 2 - (r[7] & 15), y + h / 2 - (r[7] >> 4));
  ring.emplace_back(x - w / 2 + (r[5] & 15), y + h / 2 - (r[7] >> 4));
  switch (mode) {
    case 0: {
      BarcodeReader reader;
      reader.set_decode_model_type(static_cast<BarDecodeModelType>(r[4] % 3));
      std::vector<BarcodeResult> results;
      reader.detect_and_decode(image, results, (r[4] & 4) != 0);
      break;
    }
    case 1: {
      OvvBarcodeReader reader;
      reader.set_barcode_type(static_cast<BarType>(1 + r[4] % 7));
      reader.set_enable_quiet_zone((r[4] & 8) != 0);
      BarcodeResult result;
      reader.decode(image, region, result);
      break;
    }
    case 2: {
      DMCodeDecoder decoder;
      decoder.set_time_limit(200);
      std::vector<Code2DResult> results;
      decoder.execute(image, {ring}, results);
      std::vector<std::string> infos;
      decoder.train({image}, {ring}, infos);
      break;
    }
    default: {
      QRCodeDecoder decoder;
      decoder.set_model_type(static_cast<Code2DModelType>(r[4] % 6));
      decoder.set_time_limit(200);
      std::vector<Code2DResult> results;
      decoder.execute(image, {ring}, results);
      break;
    }
  }
  return 0;
}

}  // namespace meridex_fuzz
