#pragma once
// The codecs behind imread/imwrite: each decoder turns a byte buffer into the image as stored
// (8U, 16U, 16S or 32F; 1, 3 or 4 channels in B G R A order); each encoder turns such an image into
// bytes.  Every decoder treats its input as hostile: sizes are checked against the limits before
// anything is allocated, and every library error becomes a false answer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/detail/files.h"
#include "ovix/core/mat.h"
#include "ovix/imgcodecs/imgcodecs.h"

namespace ovix {
namespace codecs {

// Upper bound of width * height of a decoded image (the documented limit: below 2^30 pixels).
// Tests and fuzzing lower it to keep their memory small.
struct Limits {
  uint64_t max_pixels = uint64_t(1) << 30;
};

// True when an image of this extent and element size may be allocated: both extents positive and
// within int, fewer pixels than the limit.  The products are formed in 64 bits and cannot wrap.
bool extent_ok(uint64_t width, uint64_t height, const Limits& limits);

// Parameters of the encoders: the value of key, or fallback when the list does not hold it.
struct Params {
  const std::vector<int>& list;
  int get(int key, int fallback) const;
};

enum class Format { kNone, kPng, kJpeg, kTiff, kBmp };

// The format whose signature starts data; no signature is longer than kSignatureBytes.
constexpr size_t kSignatureBytes = 8;
Format sniff(const unsigned char* data, size_t size);
// The format of a file name's extension ("x.png" or ".png"), kNone when none is known.
Format format_of_extension(const std::string& name);

// Decoders.  orientation receives the EXIF orientation (1..8, 1 when there is none).
bool decode_png(const unsigned char* data, size_t size, const Limits& limits, Mat& out);
bool decode_jpeg(const unsigned char* data, size_t size, const Limits& limits, Mat& out, int& orientation);
bool decode_tiff(const unsigned char* data, size_t size, const Limits& limits, Mat& out);
bool decode_bmp(const unsigned char* data, size_t size, const Limits& limits, Mat& out);

// The orientation tag (1..8) of an EXIF block (the payload of a JPEG APP1 segment, starting with
// "Exif\0\0"); 1 when it is absent or the block is malformed.
int exif_orientation(const unsigned char* data, size_t size);

// Encoders; false for a type the format cannot hold or a failure of the codec library.
bool encode_png(const Mat& img, const Params& params, std::vector<unsigned char>& out);
bool encode_jpeg(const Mat& img, const Params& params, std::vector<unsigned char>& out);
bool encode_tiff(const std::vector<Mat>& pages, const Params& params, std::vector<unsigned char>& out);
bool encode_bmp(const Mat& img, std::vector<unsigned char>& out);

// Files: paths are checked and files read by the core's helpers (core/detail/files.h);
// write_file writes through a temporary next to the path, renamed into place, so that a failed
// write leaves no partial file.
using detail::usable_path;
bool write_file(const std::string& path, const void* data, size_t size);

// The whole read path: sniff, decode, apply the read mode and the orientation.  Empty on failure.
Mat decode(const unsigned char* data, size_t size, int flags, const Limits& limits);

}  // namespace codecs
}  // namespace ovix
