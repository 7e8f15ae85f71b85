// The byte buffer and the frame of both archives: their streams, raw bytes, and the checks every
// count read from an archive goes through.

#include "serialize/detail/archive_io.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace ovix {
namespace serialize {

// ---- Buffer ----

Buffer::Buffer(const char* data, size_t count) : bytes(data, data + (data ? count : 0)) {}

Buffer::Buffer(const std::vector<char>& data) : bytes(data) {}

// An empty buffer still yields a non-null pointer here, to a shared static NUL, so callers can
// form the range data() to data() + 0 without a null check.
const char* Buffer::data() const {
  static const char empty_text[1] = {0};
  return bytes.empty() ? empty_text : bytes.data();
}

// Unlike the const overload this hands out the vector's own pointer, which may be null when the
// buffer is empty, and which an append can invalidate.
char* Buffer::data() { return bytes.data(); }

namespace {

// Appends count bytes from data to bytes, also when data lies in bytes itself.
void append_bytes(std::vector<char>& bytes, const char* data, size_t count) {
  if (!data || !count) return;
  // std::less orders unrelated pointers too, where the built-in < gives no guaranteed result.
  const std::less<const char*> before;
  const bool inside = !bytes.empty() && !before(data, bytes.data()) && before(data, bytes.data() + bytes.size());
  if (inside) {
    // Inserting a vector's own range into itself is undefined, since growth can move the source
    // away; the copy keeps it alive. Appending a buffer holding "ab" to itself takes this path and
    // gives "abab".
    const std::vector<char> copy(data, data + count);
    bytes.insert(bytes.end(), copy.begin(), copy.end());
  } else {
    bytes.insert(bytes.end(), data, data + count);
  }
}

}  // namespace

void Buffer::append(const char* data, size_t count) { append_bytes(bytes, data, count); }

void Buffer::append(const Buffer& other) { append_bytes(bytes, other.bytes.data(), other.bytes.size()); }

bool Buffer::dump_data(char* out, size_t offset, size_t count) const {
  // Comparing count with what lies past offset avoids the overflow that offset + count could have.
  // With 10 bytes, offset 8 and count 3 fail because 3 > 2, while offset 10 with count 0 succeeds
  // and copies nothing.
  if (offset > bytes.size() || count > bytes.size() - offset) return false;
  if (count) std::memcpy(out, bytes.data() + offset, count);
  return true;
}

namespace detail {

uint64_t unbacked_allocation_limit = uint64_t{64} << 20;

void throw_short_read(Reader& ar, uint64_t requested) {
  // Taken before skip_to_end(), after which remaining() is 0 and the message would lose the real
  // number.
  const size_t left = ar.source.remaining();
  ar.source.skip_to_end();
  throw cereal::Exception("Failed to read " + std::to_string(requested) + " bytes from input stream! Read " +
                          std::to_string(left));
}

uint64_t read_count(cereal::BinaryInputArchive& ar, uint64_t min_bytes, uint64_t memory_bytes) {
  uint64_t count = 0;
  ar(cereal::make_size_tag(count));
  Reader& reader = reader_of(ar);
  const uint64_t left = reader.source.remaining();
  // The zero test also guards the division. With 80 bytes left and min_bytes 8, counts up to 10
  // are backed.
  const bool backed = min_bytes == 0 || count <= left / min_bytes;
  if (backed) return count;
  // Dividing the limit avoids overflow in count * memory_bytes, and max() turns a zero element
  // size into 1. At the default limit of 67108864 bytes and 8 bytes per element, an unbacked count
  // of 8388608 passes and 8388609 is refused.
  const bool small = count <= unbacked_allocation_limit / std::max<uint64_t>(memory_bytes, 1);
  if (small) return count;
  // Reading would need count * min_bytes bytes (saturated); only `left` are there.
  const uint64_t needed =
      count > std::numeric_limits<uint64_t>::max() / min_bytes ? std::numeric_limits<uint64_t>::max() : count * min_bytes;
  throw_short_read(reader, needed);
}

uint64_t read_payload_size(cereal::BinaryInputArchive& ar) {
  uint64_t count = 0;
  ar(cereal::make_size_tag(count));
  Reader& reader = reader_of(ar);
  if (count > reader.source.remaining()) throw_short_read(reader, count);
  return count;
}

}  // namespace detail

// ---- BinaryOutputArchive ----

struct BinaryOutputArchive::State {
  // Declaration order matters: stream points at buf and ar refers to both, so they are built in
  // this order and destroyed in reverse.
  detail::GrowingBuf buf;
  std::ostream stream{&buf};
  std::optional<detail::WriterArchive> ar;

  State() { ar.emplace(stream, buf); }
  // A fresh byte sequence starts a fresh record of the types written.
  void restart() {
    // cereal remembers per archive object which types already have a version word, so clearing the
    // bytes alone would leave later values without theirs.
    ar.reset();
    buf.bytes.clear();
    ar.emplace(stream, buf);
  }
};

BinaryOutputArchive::BinaryOutputArchive() : state(new State) {}
BinaryOutputArchive::~BinaryOutputArchive() = default;

Buffer BinaryOutputArchive::pop_buffer() {
  Buffer out(std::move(state->buf.bytes));
  state->restart();
  return out;
}

void BinaryOutputArchive::clear() { state->restart(); }

BinaryOutputArchive& BinaryOutputArchive::write(const char* data, size_t count) {
  // GrowingBuf has no put area, so bytes added directly to the vector fall in order between values
  // written through the archive. No length is stored; the reader must know count.
  append_bytes(state->buf.bytes, data, count);
  return *this;
}

BinaryOutputArchive& BinaryOutputArchive::write(const Buffer& buffer) {
  append_bytes(state->buf.bytes, buffer.data(), buffer.byte_size());
  return *this;
}

detail::Writer& state_writer(BinaryOutputArchive::State& s) { return *s.ar; }

// ---- BinaryInputArchive ----

struct BinaryInputArchive::State {
  detail::MemoryBuf buf;
  std::istream stream{&buf};
  std::optional<detail::Reader> ar;

  State() { ar.emplace(stream, buf); }
  void restart(std::vector<char>&& bytes) {
    ar.reset();
    buf.reset(std::move(bytes));
    // Drops any error state left from the previous input before the new archive uses the stream.
    stream.clear();
    ar.emplace(stream, buf);
  }
};

BinaryInputArchive::BinaryInputArchive() : state(new State) {}
BinaryInputArchive::BinaryInputArchive(const Buffer& buffer) : state(new State) { reset_buffer(buffer); }
BinaryInputArchive::BinaryInputArchive(const char* data, size_t count) : state(new State) { reset_buffer(data, count); }
BinaryInputArchive::~BinaryInputArchive() = default;

void BinaryInputArchive::reset_buffer(const Buffer& buffer) {
  state->restart(std::vector<char>(buffer.data(), buffer.data() + buffer.byte_size()));
}

void BinaryInputArchive::reset_buffer(const char* data, size_t count) {
  state->restart(data ? std::vector<char>(data, data + count) : std::vector<char>());
}

size_t BinaryInputArchive::byte_size() const { return state->buf.size(); }
size_t BinaryInputArchive::remaining() const { return state->buf.remaining(); }

BinaryInputArchive& BinaryInputArchive::read(char* out, size_t count) {
  // On short input the bytes that are left are copied to out before cereal throws, so out may be
  // partly overwritten.
  if (count) state->ar->loadBinary(out, static_cast<std::streamsize>(count));
  return *this;
}

BinaryInputArchive& BinaryInputArchive::read(Buffer& buffer, size_t count) {
  detail::Reader& reader = *state->ar;
  // Checked before appending, so a short input leaves buffer unchanged, though the stream then
  // stands at its end.
  if (count > reader.source.remaining()) detail::throw_short_read(reader, count);
  buffer.append(reader.source.current(), count);
  // Must follow the append, because current() moves with it.
  reader.source.advance(count);
  return *this;
}

detail::Reader& state_reader(BinaryInputArchive::State& s) { return *s.ar; }

}  // namespace serialize
}  // namespace ovix
