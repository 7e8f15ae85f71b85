/*
 * Computes MD5, SHA-1, SHA-2 and SHA-3 digests as lowercase hex text through OpenSSL's EVP
 * interface. Each public hash class only picks an algorithm; the shared digest base forwards to a
 * state object that owns one EVP context. Bytes can be added in pieces and the digest read at any
 * point, since reading finishes a copy. Engine failures, failed allocations and bad arguments all
 * surface as exceptions, after the optional error hook.
 */
#include "ovix/core/hash.h"

#include <openssl/evp.h>

#include <string>

#include "ovix/core/exceptions.h"

namespace ovix {
namespace hash {
namespace detail {

namespace {

[[noreturn]] void throw_digest_failure(const char* func) {
  exceptions::PlatformEnvironmentError e("the digest engine failed", func, "core/hash.cpp", 0);
  if (exceptions::exception_enabled()) exceptions::handle_error(e);
  throw e;
}

EVP_MD_CTX* new_context(const char* func) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) {
    exceptions::MemoryError e("cannot allocate a digest state", func, "core/hash.cpp", 0);
    if (exceptions::exception_enabled()) exceptions::handle_error(e);
    throw e;
  }
  return ctx;
}

}  // namespace

// The destructor does not run for an object whose constructor throws, so the context must be freed
// here before the failure is reported.
DigestState::DigestState(const evp_md_st* md) : md_(md), ctx_(new_context("ovix::hash::DigestState")) {
  if (EVP_DigestInit_ex(ctx_, md_, nullptr) != 1) {
    EVP_MD_CTX_free(ctx_);
    throw_digest_failure("ovix::hash::DigestState");
  }
}

DigestState::DigestState(const DigestState& other) : md_(other.md_), ctx_(new_context("ovix::hash::DigestState")) {
  if (EVP_MD_CTX_copy_ex(ctx_, other.ctx_) != 1) {
    EVP_MD_CTX_free(ctx_);
    throw_digest_failure("ovix::hash::DigestState");
  }
}

// Copy and swap: if duplicating the context throws, this object keeps its old state. On success
// the temporary leaves with the old context and frees it.
DigestState& DigestState::operator=(const DigestState& other) {
  if (this != &other) {
    DigestState copy(other);
    std::swap(md_, copy.md_);
    std::swap(ctx_, copy.ctx_);
  }
  return *this;
}

DigestState::~DigestState() { EVP_MD_CTX_free(ctx_); }

namespace {

// A null pointer is accepted with size 0, so empty input can be passed without a buffer.
void check_block(const char* data, size_t size) {
  if (size != 0 && data == nullptr) {
    exceptions::ArgumentsError e("null data with a non-zero size", "ovix::hash::add", "core/hash.cpp", 0);
    if (exceptions::exception_enabled()) exceptions::handle_error(e);
    throw e;
  }
}

}  // namespace

void DigestState::add(const char* data, size_t size) {
  check_block(data, size);
  if (size != 0 && EVP_DigestUpdate(ctx_, data, size) != 1) throw_digest_failure("ovix::hash::add");
}

// The block is checked before the reset, so a rejected null block leaves the bytes gathered so far
// untouched.
void DigestState::restart_with(const char* data, size_t size) {
  check_block(data, size);
  reset();
  add(data, size);
}

std::string DigestState::hex() const {
  // Finish a copy so that the running state can take more bytes afterwards.
  DigestState finished(*this);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(finished.ctx_, digest, &length) != 1) throw_digest_failure("ovix::hash::get_hash");
  static const char kHexDigits[] = "0123456789abcdef";
  // Two characters per digest byte, high nibble first: 0xA3 becomes "a3".
  std::string text(2 * static_cast<size_t>(length), '0');
  for (unsigned int i = 0; i < length; ++i) {
    text[2 * i] = kHexDigits[digest[i] >> 4];
    text[2 * i + 1] = kHexDigits[digest[i] & 0xF];
  }
  return text;
}

// Starts again with the same algorithm in the existing context, dropping the bytes added so far.
void DigestState::reset() {
  if (EVP_DigestInit_ex(ctx_, md_, nullptr) != 1) throw_digest_failure("ovix::hash::reset");
}

}  // namespace detail

namespace {

const EVP_MD* sha3_engine(SHA3::Bits bits) {
  switch (bits) {
    case SHA3::kBits224: return EVP_sha3_224();
    case SHA3::kBits256: return EVP_sha3_256();
    case SHA3::kBits384: return EVP_sha3_384();
    case SHA3::kBits512: return EVP_sha3_512();
  }
  // Reached when an integer outside the four sizes was cast to the enum; it throws before any
  // digest state is built.
  exceptions::ArgumentsError e("SHA3 digest size must be 224, 256, 384 or 512 bits, got " +
                                   std::to_string(static_cast<int>(bits)),
                               "ovix::hash::SHA3::SHA3", "core/hash.cpp", 0);
  if (exceptions::exception_enabled()) exceptions::handle_error(e);
  throw e;
}

}  // namespace

namespace detail {

// One-shot use discards earlier added bytes. The state then holds this block, so a later add
// continues after it unless reset is called first.
std::string Digest::operator()(const char* data, size_t size) {
  state_.restart_with(data, size);
  return state_.hex();
}

std::string Digest::operator()(const std::string& text) { return (*this)(text.data(), text.size()); }

void Digest::add(const char* data, size_t size) { state_.add(data, size); }

std::string Digest::get_hash() { return state_.hex(); }

void Digest::reset() { state_.reset(); }

}  // namespace detail

MD5::MD5() : Digest(EVP_md5()) {}
MD5::~MD5() = default;

SHA1::SHA1() : Digest(EVP_sha1()) {}
SHA1::~SHA1() = default;

SHA256::SHA256() : Digest(EVP_sha256()) {}
SHA256::~SHA256() = default;

SHA3::SHA3(Bits bits) : Digest(sha3_engine(bits)) {}
SHA3::~SHA3() = default;

}  // namespace hash
}  // namespace ovix
