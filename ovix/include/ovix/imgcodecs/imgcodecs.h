#pragma once
// Image file reading and writing: modes and encoder parameters; the multi-image container.

#include <string>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

using String = std::string;

enum ImreadModes : int {
  kImreadUnchanged = -1,
  kImreadGrayscale = 0,
  kImreadColor = 1,
  kImreadAnyDepth = 2,
  kImreadAnyColor = 4,
  kImreadLoadGdal = 8,
  kImreadIgnoreOrientation = 128,
};

enum ImwriteFlags : int {
  kImwriteJpegQuality = 1,
  kImwriteJpegProgressive = 2,
  kImwriteJpegOptimize = 3,
  kImwriteJpegRstInterval = 4,
  kImwriteJpegLumaQuality = 5,
  kImwriteJpegChromaQuality = 6,
  kImwritePngCompression = 16,
  kImwritePngStrategy = 17,
  kImwritePngBilevel = 18,
  kImwriteTiffResunit = 256,
  kImwriteTiffXdpi = 257,
  kImwriteTiffYdpi = 258,
  kImwriteTiffCompression = 259,
};

enum ImwritePngStrategy : int {
  kImwritePngStrategyDefault = 0,
  kImwritePngStrategyFiltered = 1,
  kImwritePngStrategyHuffmanOnly = 2,
  kImwritePngStrategyRle = 3,
  kImwritePngStrategyFixed = 4,
};

// Image files: Windows bitmaps (*.bmp, *.dib), JPEG (*.jpeg, *.jpg, *.jpe), Portable Network
// Graphics (*.png) and TIFF (*.tiff, *.tif).
//
// Reading finds the format from the content, never from the name.  Colour comes back in B G R
// (A) order.  flags is kImreadUnchanged (the stored depth and channels, alpha included, no
// orientation applied) or a combination of the other modes: without kImreadAnyDepth the result
// is 8-bit (16-bit samples keep their high byte, floats are rounded and saturated); kImreadColor
// gives three channels, kImreadAnyColor keeps one channel where the file holds one, otherwise one
// channel; the EXIF orientation of a JPEG file is applied unless kImreadIgnoreOrientation is set.
// kImreadLoadGdal is accepted and has no effect.  A TIFF file with several pages gives its first;
// stored depths are 8- and 16-bit unsigned, 16-bit signed and 32-bit float, and a TIFF file of
// other signed or floating-point samples (signed 8-bit, 16-bit float) gives an empty matrix.
// An image of 2^30 pixels or more, a missing, unreadable, truncated or invalid file, and a path
// holding a NUL character or (wide form) an unpaired surrogate give an empty matrix.
//
// Wide paths hold UTF-16 units (one unit per wchar_t; a unit above 0xFFFF is taken as a code
// point); narrow paths are passed to the system as they are.
Mat imread(const String& filename, ImreadModes flags = kImreadColor);
Mat imread(const std::wstring& filename, ImreadModes flags = kImreadColor);

// Writing picks the format from the extension of the name.  img names one matrix or (a vector
// of matrices) the pages of one TIFF file.  8-bit images of one or three (B G R) channels go to
// every format; besides: 16-bit unsigned images to PNG and TIFF, 32-bit float images to TIFF
// (three channels in the LogLuv encoding, 4 bytes per pixel), 8- or 16-bit B G R A images to PNG,
// TIFF and (8-bit) BMP, and several images of the same type as the pages of one TIFF file.
// params holds pairs of an ImwriteFlags key and its value.  False, with no file written or left
// behind, for an empty image, a type the format cannot hold, an unknown extension, a parameter
// list of odd length or a failed write.
bool imwrite(const String& filename, InputArray img, const std::vector<int>& params = std::vector<int>());
bool imwrite(const std::wstring& filename, InputArray img, const std::vector<int>& params = std::vector<int>());

// Decodes an encoded image held in memory, as imread reads a file; an empty matrix when the
// buffer is too short or invalid.  The adaptor form reads the bytes of an 8-bit matrix in row
// order (any other depth gives an empty matrix).  When dst is given the result is also stored in
// it.
Mat imdecode(InputArray buf, ImreadModes flags);
Mat imdecode(InputArray buf, ImreadModes flags, Mat* dst);
Mat imdecode(const std::vector<unsigned char>& buf, ImreadModes flags);
Mat imdecode(const std::vector<unsigned char>& buf, ImreadModes flags, Mat* dst);
Mat imdecode(const unsigned char* data, size_t size, ImreadModes flags);

// Encodes an image as imwrite writes it; ext names the format (".png", "jpg", ...).  buf is
// resized to the encoded bytes; it is left empty on failure.
bool imencode(const String& ext, InputArray img, std::vector<unsigned char>& buf,
              const std::vector<int>& params = std::vector<int>());

// True when the named file exists and holds an image this library can decode.
bool have_image_reader(const String& filename);
bool have_image_reader(const std::wstring& filename);
// True when the name's extension is that of a format this library can encode.
bool have_image_writer(const String& filename);
bool have_image_writer(const std::wstring& filename);

namespace extend {

// Several images of one type and size kept and stored together.  A copy holds its own matrix
// headers, which share the pixel data with the source's.
//
// The stored form (file and string alike) is plain ASCII, so that it passes unchanged through
// any text channel:
//   "OVIMG 1 <count>\n", then per image "<rows> <cols> <depth> <channels> <bytes>\n" followed by
//   the base64 form of its <bytes> pixel bytes (rows in order, elements little-endian) and "\n".
// Numbers are decimal without sign or leading zeros; <bytes> must equal rows * cols * element
// size, every image must match the first one's type and size, and an image holds fewer than 2^30
// pixels.  Parsing accepts exactly the forms serialize_to_string writes; a refused input leaves
// the container as it was.
class OvImage {
 public:
  OvImage() = default;
  OvImage(const OvImage&) = default;
  OvImage(OvImage&&) = default;
  OvImage& operator=(const OvImage&) = default;
  OvImage& operator=(OvImage&&) = default;
  virtual ~OvImage() = default;

  // Loads the stored form from a file; false when the file cannot be read or is not a valid form.
  bool parse_from_file(const std::string& file_path);
  // Writes the stored form to a file (through a temporary, so a failed write leaves no file).
  bool save_to_file(const std::string& file_path) const;
  bool parse_from_string(const std::string& buffer);
  std::string serialize_to_string() const;
  // Headers sharing the stored images' pixels.
  std::vector<Mat> get_images() const;
  // Keeps headers of the given images (sharing their pixels).  False, leaving the container as
  // it was, unless every image is a non-empty 2-D matrix of the first one's type and size; an
  // empty list empties the container.
  bool set_images(const std::vector<Mat>& images);
  // A container holding its own copies of the pixels.
  OvImage clone() const;

 protected:
  std::vector<Mat> images;
};

}  // namespace extend
}  // namespace ovix
