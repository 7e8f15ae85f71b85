// Value model of the blob tools; the implementation objects gain their state with the tools.

#include "ovix/blob/blob.h"

namespace ovix {

class BlobHierarchies::Impl {};
BlobHierarchies::BlobHierarchies() : impl(std::make_shared<Impl>()) {}
BlobHierarchies::~BlobHierarchies() = default;

class ExtractBlobs::Impl {};
class ExtractBlobs::Labels {};
ExtractBlobs::ExtractBlobs() : impl(std::make_shared<Impl>()), labels(std::make_shared<Labels>()) {}
ExtractBlobs::~ExtractBlobs() = default;

class ExtractBlobsExc::Impl {};
ExtractBlobsExc::ExtractBlobsExc() : impl(std::make_shared<Impl>()) {}
ExtractBlobsExc::~ExtractBlobsExc() = default;

class BlobExc::Impl {};
BlobExc::BlobExc() : impl(std::make_shared<Impl>()) {}
BlobExc::~BlobExc() = default;

}  // namespace ovix
