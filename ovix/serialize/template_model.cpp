// The trained shape model on both archives: a u64 byte count and the model's own stored form.
// A model that refuses the bytes is the archive's read error: the archive must not report a model
// it did not load.

#include <sstream>

#include "core/detail/errors.h"
#include "match/template_state.h"
#include "serialize/detail/value_layouts.h"

namespace cereal {

void save(BinaryOutputArchive& ar, const ovix::TemplateMatchModel& model, std::uint32_t) {
  const std::string bytes = ovix::detail::TemplateMatchAccess::serialize(model).str();
  ar(make_size_tag(static_cast<uint64_t>(bytes.size())));
  ar.saveBinary(bytes.data(), bytes.size());
}

void load(BinaryInputArchive& ar, ovix::TemplateMatchModel& model, std::uint32_t) {
  const uint64_t n = ovix::serialize::detail::read_payload_size(ar);
  ovix::serialize::detail::MemoryBuf& source = ovix::serialize::detail::reader_of(ar).source;
  std::stringstream stream(std::string(source.current(), static_cast<size_t>(n)));
  source.advance(static_cast<size_t>(n));
  if (!ovix::detail::TemplateMatchAccess::deserialize(model, stream))
    throw Exception("the archived template-match model is damaged");
}

}  // namespace cereal

namespace ovix {
namespace serialize {

using detail::load_layout;
using detail::save_layout;

OVIX_SERIALIZE_MODEL_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
