#pragma once
// Streaming message digests (MD5, SHA-1, SHA-256, SHA-3) answered as lower-case hex text.
//
// Each object keeps one running state: add() feeds bytes, get_hash() answers the digest of
// everything added since construction or the last reset() without ending the state, so more
// bytes may follow.  Calling an object digests its argument alone: it restarts the running
// state with those bytes.  A copy continues independently of its source from the same point.

#include <cstddef>
#include <string>

#ifndef SWIG
struct evp_md_ctx_st;
struct evp_md_st;
#endif

namespace ovix {
namespace hash {

#ifndef SWIG
namespace detail {

// One running digest computation of the given algorithm.
class DigestState {
 public:
  explicit DigestState(const evp_md_st* md);
  DigestState(const DigestState& other);
  DigestState& operator=(const DigestState& other);
  ~DigestState();

  // Reads exactly size bytes at data; data may be null only when size is 0.
  void add(const char* data, size_t size);
  // Empties the state and adds the block, refusing a bad block before anything changes.
  void restart_with(const char* data, size_t size);
  std::string hex() const;
  void reset();

 private:
  const evp_md_st* md_;
  evp_md_ctx_st* ctx_;
};

// The members the digest classes share; each class picks its algorithm when it constructs this.
class Digest {
 public:
  // compute the digest of a memory block
  std::string operator()(const char* data, size_t size);
  // compute the digest of a string, excluding final zero
  std::string operator()(const std::string& text);
  // add arbitrary number of bytes (processed immediately, not copied)
  void add(const char* data, size_t size);
  // latest hash as hex characters (two per byte of the digest size)
  std::string get_hash();
  // restart
  void reset();

 protected:
  explicit Digest(const evp_md_st* md) : state_(md) {}
  // Not deleted through this type: each digest class has its own virtual destructor.
  ~Digest() = default;

 private:
  DigestState state_;
};

}  // namespace detail
#endif

// Hashes as 32 hex characters.
class MD5 : public detail::Digest {
 public:
  MD5();
  virtual ~MD5();
};

// Hashes as 40 hex characters.
class SHA1 : public detail::Digest {
 public:
  SHA1();
  virtual ~SHA1();
};

// Hashes as 64 hex characters.
class SHA256 : public detail::Digest {
 public:
  SHA256();
  virtual ~SHA256();
};

// Hashes as two hex characters per byte of the chosen digest size.
class SHA3 : public detail::Digest {
 public:
  enum Bits : int { kBits224 = 224, kBits256 = 256, kBits384 = 384, kBits512 = 512 };

  // Any other size throws ArgumentsError.
  explicit SHA3(Bits bits = kBits256);
  virtual ~SHA3();
};

}  // namespace hash
}  // namespace ovix
