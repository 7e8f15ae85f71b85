// The 2-D code decoders on both archives: whether training has set the parameters (u8), the
// parameters without same_class_count (version i32, polarity i32, mirrory u8, the module width
// range's start and end i32 without a version word, control_bit i32, amplification f32,
// reduction f32, increment i32) and the time limit (i32).  The standalone decoder stores the
// DataMatrix decoder it holds, as a nested value with its own version word.

#include "ovix/code/code.h"
#include "serialize/detail/value_layouts.h"

namespace ovix {
namespace serialize {
namespace detail {
namespace {

inline void flag(Writer& ar, const bool& b) { put_flag(ar, b); }
inline void flag(cereal::BinaryInputArchive& ar, bool& b) { get_flag(ar, b); }

template <class E>
void enum_field(Writer& ar, const E& e) {
  put(ar, static_cast<int32_t>(e));
}
template <class E>
void enum_field(cereal::BinaryInputArchive& ar, E& e) {
  int32_t v = 0;
  get(ar, v);
  e = static_cast<E>(v);
}

}  // namespace

template <class Archive>
void decoder_block(Archive& ar, Code2DDecoderBase& d) {
  flag(ar, d.trained);
  Code2DDecoderParameter& p = d.params;
  field(ar, p.version);
  enum_field(ar, p.polarity);
  flag(ar, p.mirrory);
  field(ar, p.module_width_range.start);
  field(ar, p.module_width_range.end);
  enum_field(ar, p.control_bit);
  field(ar, p.amplification);
  field(ar, p.reduction);
  field(ar, p.increment);
  field(ar, d.time_limit);
}

}  // namespace detail
}  // namespace serialize
}  // namespace ovix

namespace cereal {

// One layout per class (not one for the base), so each class has its own version entry.
template <class Archive, class D,
          std::enable_if_t<std::is_same_v<D, ovix::Code2DDecoderBase> || std::is_same_v<D, ovix::DMCodeDecoder> ||
                               std::is_same_v<D, ovix::QRCodeDecoder>,
                           int> = 0>
void serialize(Archive& ar, D& d, std::uint32_t) {
  ovix::serialize::detail::decoder_block(ar, d);
}

template <class Archive>
void serialize(Archive& ar, ovix::OvvCode2DDecoder& d, std::uint32_t) {
  ar(d.decoder);
}

}  // namespace cereal

namespace ovix {
namespace serialize {

using detail::load_layout;
using detail::save_layout;

OVIX_SERIALIZE_TOOL_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
