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

}  // namespace detail
#endif

class MD5 {
 public:
  MD5();
  virtual ~MD5();

  // brief compute MD5 of a memory block
  std::string operator()(const char* data, size_t size);
  // brief compute MD5 of a string, excluding final zero
  std::string operator()(const std::string& text);
  // brief add arbitrary number of bytes (process immediately, none copy)
  void add(const char* data, size_t size);
  // brief return latest hash as 32 hex characters
  std::string get_hash();
  // brief restart
  void reset();

 private:
  detail::DigestState state_;
};

class SHA1 {
 public:
  SHA1();
  virtual ~SHA1();

  // compute SHA1 of a memory block
  std::string operator()(const char* data, size_t size);
  // brief compute SHA1 of a string, excluding final zero
  std::string operator()(const std::string& text);
  // add arbitrary number of bytes
  void add(const char* data, size_t size);
  // latest hash as 40 hex characters
  std::string get_hash();
  // restart
  void reset();

 private:
  detail::DigestState state_;
};

class SHA256 {
 public:
  SHA256();
  virtual ~SHA256();

  // compute SHA256 of a memory block
  std::string operator()(const char* data, size_t size);
  // compute SHA256 of a string, excluding final zero
  std::string operator()(const std::string& text);
  // add arbitrary number of bytes
  void add(const char* data, size_t size);
  // latest hash as 64 hex characters
  std::string get_hash();
  // restart
  void reset();

 private:
  detail::DigestState state_;
};

class SHA3 {
 public:
  enum Bits { kBits224 = 224, kBits256 = 256, kBits384 = 384, kBits512 = 512 };

  // Any other size throws ArgumentsError.
  explicit SHA3(Bits bits = kBits256);
  virtual ~SHA3();

  // compute hash of a memory block
  std::string operator()(const char* data, size_t size);
  // compute hash of a string, excluding final zero
  std::string operator()(const std::string& text);
  // add arbitrary number of bytes
  void add(const char* data, size_t size);
  // latest hash as hex characters (two per byte of the digest size)
  std::string get_hash();
  // restart
  void reset();

 private:
  Bits bits_;
  detail::DigestState state_;
};

}  // namespace hash
}  // namespace ovix
