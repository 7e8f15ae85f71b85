// The barcode reader's shared state; it gains its settings and decoder with the reader itself.

#include "ovix/code/code.h"

namespace ovix {

class BarcodeReader::Settings {};
class BarcodeReader::Decoder {};

BarcodeReader::BarcodeReader()
    : settings(std::make_shared<Settings>()), decoder(std::make_shared<Decoder>()) {}
BarcodeReader::~BarcodeReader() = default;

}  // namespace ovix
