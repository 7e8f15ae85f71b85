#pragma once
// The machinery behind the binary archives: the in-memory streams, the cereal archives over them
// and the field helpers every layout is written with.  Private to the serialize domain.

#include <cereal/archives/binary.hpp>
#include <cereal/cereal.hpp>

#include <cstdint>
#include <cstring>
#include <optional>
#include <streambuf>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "ovix/serialize/archive.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "archives store the machine's bytes as little-endian");

namespace ovix {
namespace serialize {
namespace detail {

// Output bytes, grown at the end.
class GrowingBuf : public std::streambuf {
 public:
  std::vector<char> bytes;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    bytes.insert(bytes.end(), s, s + n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) bytes.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
};

// Input bytes owned by the stream; reads past the end take what is left and stop there.
class MemoryBuf : public std::streambuf {
 public:
  void reset(std::vector<char>&& data) {
    bytes = std::move(data);
    char* p = bytes.data();
    setg(p, p, p + bytes.size());
  }
  size_t remaining() const { return static_cast<size_t>(egptr() - gptr()); }
  size_t size() const { return bytes.size(); }
  // Leaves the stream at its end, as a short read does.
  void skip_to_end() { setg(eback(), egptr(), egptr()); }
  const char* current() const { return gptr(); }
  void advance(size_t n) { setg(eback(), gptr() + n, egptr()); }

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    const size_t k = std::min(static_cast<size_t>(n), remaining());
    if (k != 0) std::memcpy(s, gptr(), k);
    advance(k);
    return static_cast<std::streamsize>(k);
  }

 private:
  std::vector<char> bytes;
};

// The input archive handed to every loading function; it knows the bytes that remain.  Every
// cereal::BinaryInputArchive the library creates is one of these.
class Reader : public cereal::BinaryInputArchive {
 public:
  Reader(std::istream& stream, MemoryBuf& source) : cereal::BinaryInputArchive(stream), source(source) {}
  MemoryBuf& source;
};

inline Reader& reader_of(cereal::BinaryInputArchive& ar) { return static_cast<Reader&>(ar); }

using Writer = cereal::BinaryOutputArchive;

// The output archive handed to every saving function; it knows the bytes written so far, so
// that large payloads can be made in place.  Every cereal::BinaryOutputArchive the library
// creates is one of these.
class WriterArchive : public cereal::BinaryOutputArchive {
 public:
  WriterArchive(std::ostream& stream, GrowingBuf& sink) : cereal::BinaryOutputArchive(stream), sink(sink) {}
  GrowingBuf& sink;
};

inline WriterArchive& writer_of(Writer& ar) { return static_cast<WriterArchive&>(ar); }

template <class T>
inline void put(Writer& ar, const T& v) {
  static_assert(std::is_arithmetic<T>::value, "fields are fixed-width numbers");
  ar.saveBinary(&v, sizeof(T));
}
template <class T>
inline void get(cereal::BinaryInputArchive& ar, T& v) {
  static_assert(std::is_arithmetic<T>::value && !std::is_same<T, bool>::value, "fields are fixed-width numbers");
  ar.loadBinary(&v, sizeof(T));
}
// One field list serves both directions: field() writes a field to a Writer and reads it from an
// input archive.
template <class T>
inline void field(Writer& ar, const T& v) {
  put(ar, v);
}
template <class T>
inline void field(cereal::BinaryInputArchive& ar, T& v) {
  get(ar, v);
}
// A one-byte flag: any non-zero byte is true (never loaded raw into a bool).
inline void get_flag(cereal::BinaryInputArchive& ar, bool& flag) {
  uint8_t byte = 0;
  ar.loadBinary(&byte, 1);
  flag = byte != 0;
}
inline void put_flag(Writer& ar, bool flag) { put(ar, static_cast<uint8_t>(flag ? 1 : 0)); }

// The read error of a short input, after which the stream stands at its end.
[[noreturn]] void throw_short_read(Reader& ar, uint64_t requested);

// Above this many bytes of memory, a sequence whose stored count cannot be backed by the bytes
// that remain is refused before it is allocated.  The fuzz programs lower it so that their runs
// stay fast; nothing else changes it.
extern uint64_t unbacked_allocation_limit;

// Reads a u64 element count.  Each element takes at least min_bytes of input and memory_bytes of
// memory; a count whose elements cannot be in the remaining input fails now when its allocation
// would pass the limit (small ones are allocated and fail at their first missing element).
uint64_t read_count(cereal::BinaryInputArchive& ar, uint64_t min_bytes, uint64_t memory_bytes);
// Reads a u64 byte count of a payload that follows whole; it must fit in the remaining input.
uint64_t read_payload_size(cereal::BinaryInputArchive& ar);

}  // namespace detail

// The cereal archive inside an archive object, for the layout sources.
detail::Writer& state_writer(BinaryOutputArchive::State& s);
detail::Reader& state_reader(BinaryInputArchive::State& s);

// Defines write(const T&) and read(T&) of both archives through save_layout and load_layout.
#define OVIX_SERIALIZE_DEFINE_MEMBERS(T)                                                  \
  BinaryOutputArchive& BinaryOutputArchive::write(const T& value) {                      \
    save_layout(state_writer(*state), value);                                             \
    return *this;                                                                         \
  }                                                                                       \
  BinaryInputArchive& BinaryInputArchive::read(T& value) {                               \
    load_layout(state_reader(*state), value);                                             \
    return *this;                                                                         \
  }

}  // namespace serialize
}  // namespace ovix

// The per-type layouts with a class version word, reached through cereal so that the first value
// of each type on an archive carries its version.
namespace cereal {
void save(BinaryOutputArchive& ar, const ovix::Mat& m, std::uint32_t version);
void load(BinaryInputArchive& ar, ovix::Mat& m, std::uint32_t version);
}  // namespace cereal
