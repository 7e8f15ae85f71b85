// ZXing-cpp behind the code domain's own vocabulary.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <exception>

#include "code/detail/symbol_reader.h"

namespace ovix {
namespace code {
namespace detail {
namespace {

struct FormatPair {
  Symbology ours;
  ZXing::BarcodeFormat theirs;
};
// The table is walked in both directions: request bits become decoder formats before the read, and
// a result's format becomes our bit after it. A new symbology needs its row here, or it is neither
// asked for nor reported.
constexpr FormatPair kFormats[] = {
    {kSymbolCode128, ZXing::BarcodeFormat::Code128}, {kSymbolCode39, ZXing::BarcodeFormat::Code39},
    {kSymbolCode93, ZXing::BarcodeFormat::Code93},   {kSymbolEAN13, ZXing::BarcodeFormat::EAN13},
    {kSymbolEAN8, ZXing::BarcodeFormat::EAN8},       {kSymbolUPCA, ZXing::BarcodeFormat::UPCA},
    {kSymbolUPCE, ZXing::BarcodeFormat::UPCE},       {kSymbolDataMatrix, ZXing::BarcodeFormat::DataMatrix},
    {kSymbolQR, ZXing::BarcodeFormat::QRCode},       {kSymbolMicroQR, ZXing::BarcodeFormat::MicroQRCode},
};

}  // namespace

std::vector<SymbolRead> read_symbols(const Mat& image, const ReadOptions& options) {
  std::vector<SymbolRead> out;
  // An unfit image gives an empty list, the same answer as an image without a symbol. A zero mask
  // must stop here because ZXing takes an empty format set to mean every format.
  if (image.empty() || image.type() != OV_8UC1 || image.dims != 2 || options.symbologies == 0) return out;
  ZXing::BarcodeFormats formats;
  for (const FormatPair& f : kFormats)
    if (options.symbologies & f.ours) formats |= f.theirs;

  ZXing::DecodeHints hints;
  hints.setFormats(formats);
  hints.setTryHarder(options.try_harder);
  hints.setTryRotate(false);
  hints.setTryDownscale(false);
  hints.setBinarizer(options.threshold == ReadOptions::Threshold::kLocal   ? ZXing::Binarizer::LocalAverage
                     : options.threshold == ReadOptions::Threshold::kFixed ? ZXing::Binarizer::FixedThreshold
                                                                           : ZXing::Binarizer::GlobalHistogram);
  hints.setTryCode39ExtendedMode(options.code39_full_ascii);
  hints.setValidateCode39CheckSum(options.code39_check_digit);
  // Clamped before narrowing to eight bits: 256 would wrap to 0 and 300 to 44, where now both give
  // 255. Zero and negative values give 1.
  hints.setMinLineCount(static_cast<uint8_t>(std::max(1, std::min(options.min_line_count, 255))));
  hints.setMaxNumberOfSymbols(static_cast<uint8_t>(std::max(1, std::min(options.max_symbols, 255))));
  hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore);

  // The view borrows the pixels, so the image must stay alive through the read. Passing the row
  // step lets a submatrix or padded image be read without a copy.
  const ZXing::ImageView view(image.ptr(0), image.cols, image.rows, ZXing::ImageFormat::Lum,
                              static_cast<int>(image.step[0]), 1);
  // The reader library throws on some damaged symbols (a standard-library range check in its
  // micro QR sampler): such an image holds no symbol it can read.
  ZXing::Results results;
  try {
    results = ZXing::ReadBarcodes(view, hints);
  } catch (const std::exception&) {
    return out;
  }
  for (const ZXing::Result& r : results) {
    if (!r.isValid()) continue;
    SymbolRead read;
    bool known = false;
    for (const FormatPair& f : kFormats)
      if (f.theirs == r.format()) {
        read.symbology = f.ours;
        known = true;
      }
    if (!known) continue;
    read.text = r.text();
    // Checked again per result, so a caller sees just the symbologies it asked for, whatever
    // format the decoder reports.
    if (!(options.symbologies & read.symbology)) continue;
    const ZXing::ByteArray& bytes = r.bytes();
    read.bytes.assign(bytes.begin(), bytes.end());
    const ZXing::Position& p = r.position();
    // ZXing's Position has the same corner order as SymbolRead, so index i maps straight across.
    for (int i = 0; i < 4; ++i) read.corners[i] = meridex::geometry::Point2f(float(p[i].x), float(p[i].y));
    read.line_count = r.lineCount();
    out.push_back(std::move(read));
  }
  return out;
}

}  // namespace detail
}  // namespace code
}  // namespace ovix
