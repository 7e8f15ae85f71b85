// zxing-cpp's ReadBarcodes (its defaults: every linear format, try harder, try rotations) against
// BarcodeReader::detect_and_decode (the Standard model) on the same gray images: the PNG files of
// the folder named by CODE_PHOTOS (bench/codes_photos_py_bench.py writes them from the barcode
// photos of the tests).  Each benchmark's label is what it read, "format:text" per symbol.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "ovix/code/code.h"
#include "ovix/core/mat.h"
#include "ovix/imgcodecs/imgcodecs.h"

namespace {

const char* const kTypeNames[] = {"None", "Code128", "Code39", "Code93", "EAN-13", "EAN-8", "UPC-A", "UPC-E"};

std::string zxing_read(const ovix::Mat& image) {
  const ZXing::ImageView view(image.ptr(0), image.cols, image.rows, ZXing::ImageFormat::Lum,
                              static_cast<int>(image.step[0]), 1);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
  std::string label;
  for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
    label += (label.empty() ? "" : " | ") + std::string(ZXing::ToString(r.format())) + ":" + r.text();
  return label;
}

std::string ovix_read(const ovix::Mat& image) {
  ovix::BarcodeReader reader;
  std::vector<ovix::BarcodeResult> results;
  reader.detect_and_decode(image, results, false);
  std::string label;
  for (const ovix::BarcodeResult& r : results)
    label += (label.empty() ? "" : " | ") + std::string(kTypeNames[r.barcode_type]) + ":" + r.code_string;
  return label;
}

template <std::string (*Read)(const ovix::Mat&)>
void run(benchmark::State& state, const std::string& path) {
  const ovix::Mat image = ovix::imread(path, ovix::kImreadGrayscale);
  if (image.empty()) {
    state.SkipWithError("cannot read the image");
    return;
  }
  std::string label;
  for (auto _ : state) benchmark::DoNotOptimize(label = Read(image));
  state.SetLabel(label);
}

int register_photos() {
  const char* folder = std::getenv("CODE_PHOTOS");
  if (!folder) return 0;
  std::vector<std::string> names;
  if (DIR* d = opendir(folder)) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = std::string(folder) + "/" + name;
    benchmark::RegisterBenchmark(("zxing/" + name).c_str(), run<zxing_read>, path)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ovix/" + name).c_str(), run<ovix_read>, path)->Unit(benchmark::kMillisecond);
  }
  return 0;
}
[[maybe_unused]] const int registered = register_photos();

}  // namespace
