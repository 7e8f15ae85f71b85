// Compiled alone: the archive umbrella declares the buffer and both archives.
#include "ovix/serialize.h"

using ovix::serialize::BinaryInputArchive;
using ovix::serialize::BinaryOutputArchive;
using ovix::serialize::Buffer;
