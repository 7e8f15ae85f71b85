/*
 * Checks the MD5, SHA-1, SHA-256 and SHA-3 digests against known values, then checks the streaming
 * interface they share. Calling an object hashes one input from a fresh state, while add() gathers
 * bytes that get_hash() reads out as lowercase hex. The typed tests run the same body for each of
 * the four classes and use the one-shot call as reference, so they rely on the fixed vectors to
 * show that this call is right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ovix/ovix.h"

using namespace ovix::hash;

namespace {

// The rows below are filled by position, so the order of these fields must match the order of the
// digests there.
struct Vector {
  const char* input;
  const char* md5;
  const char* sha1;
  const char* sha256;
  const char* sha3_224;
  const char* sha3_256;
  const char* sha3_384;
  const char* sha3_512;
};

// Published vectors (RFC 1321, FIPS 180-4 and FIPS 202 examples).
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
     "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
     "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e"
     "301758586281dcd26"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
     "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
     "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a"
     "56592f8274eec53f0"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "8a24108b154ada21c9fd5574494479ba5c7e7ab76ef264ead0fcce33",
     "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376",
     "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e429bfdbc32b9d4ad5aa04a1f076e62fea19eef51acd0657c22",
     "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636dee691fbe0c985302ba1b0d8dc78c086346b533b49c030d9"
     "9a27daf1139d6e75e"},
};

}  // namespace

// The 56-byte input matters for the 64-byte blocks of MD5, SHA-1 and SHA-256: with the padding
// byte and the 8-byte length it needs 65 bytes, so padding spills into a second block.
TEST(Digest, KnownVectors) {
  for (const Vector& v : kVectors) {
    const std::string in = v.input;
    EXPECT_EQ(MD5()(in), v.md5) << in;
    EXPECT_EQ(SHA1()(in), v.sha1) << in;
    EXPECT_EQ(SHA256()(in), v.sha256) << in;
    EXPECT_EQ(SHA3(SHA3::kBits224)(in), v.sha3_224) << in;
    EXPECT_EQ(SHA3(SHA3::kBits256)(in), v.sha3_256) << in;
    EXPECT_EQ(SHA3(SHA3::kBits384)(in), v.sha3_384) << in;
    EXPECT_EQ(SHA3(SHA3::kBits512)(in), v.sha3_512) << in;
  }
}

TEST(Digest, MillionAsSpansManyBlocks) {
  // A million bytes are exactly 15625 blocks of 64, so the padding there fills a block of its own.
  // SHA3-256 takes 136 bytes at a time and ends with a partial block of 128.
  const std::string a(1000000, 'a');
  EXPECT_EQ(MD5()(a), "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_EQ(SHA1()(a), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(SHA256()(a), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(SHA3()(a), "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1");
}

TEST(Digest, DefaultSha3Is256Bits) {
  EXPECT_EQ(SHA3()("abc"), SHA3(SHA3::kBits256)("abc"));
  // 256 bits are 32 bytes, written as 64 hex digits.
  EXPECT_EQ(SHA3().get_hash().size(), 64u);
}

TEST(Digest, OtherSha3SizesAreRefused) {
  EXPECT_THROW(SHA3(static_cast<SHA3::Bits>(128)), ovix::exceptions::ArgumentsError);
}

template <class H>
class DigestStreaming : public ::testing::Test {};
using DigestTypes = ::testing::Types<MD5, SHA1, SHA256, SHA3>;
TYPED_TEST_SUITE(DigestStreaming, DigestTypes, ::testing::internal::DefaultNameGenerator);

TYPED_TEST(DigestStreaming, PiecesEqualOneShot) {
  const std::string text = "The quick brown fox jumps over the lazy dog, again and again and again.";
  TypeParam h;
  // The text has 71 bytes, so the piece starting at 63 straddles the 64-byte block border and the
  // last piece holds a single byte.
  for (size_t at = 0; at < text.size(); at += 7) h.add(text.data() + at, std::min<size_t>(7, text.size() - at));
  EXPECT_EQ(h.get_hash(), TypeParam()(text));
  // Reading the digest does not end the state: more bytes may follow.
  h.add("!", 1);
  // This holds only if the final padding is kept out of the running state when the digest is read.
  EXPECT_EQ(h.get_hash(), TypeParam()(text + "!"));
}

TYPED_TEST(DigestStreaming, ResetAndNewObjectGiveTheEmptyDigest) {
  TypeParam fresh;
  const std::string empty = TypeParam()(std::string());
  EXPECT_EQ(fresh.get_hash(), empty);
  fresh.add("abc", 3);
  fresh.reset();
  EXPECT_EQ(fresh.get_hash(), empty);
}

TYPED_TEST(DigestStreaming, SizeLimitsTheBytesRead) {
  const std::string e_acute = "\xc3\xa9";
  TypeParam h;
  EXPECT_EQ(h("abc", 2), TypeParam()("ab"));
  // The size counts bytes, not characters: it may cut a two-byte UTF-8 letter in half.
  EXPECT_EQ(h(e_acute.data(), 1), TypeParam()(std::string("\xc3")));
  // Embedded zeros are data.
  const std::string with_zero("a\0b", 3);
  EXPECT_NE(h(with_zero), TypeParam()("a"));
  EXPECT_EQ(h(with_zero.data(), 3), TypeParam()(with_zero));
}

TYPED_TEST(DigestStreaming, NullDataIsRefusedUnlessEmpty) {
  TypeParam h;
  h.add("ab", 2);
  const std::string before = h.get_hash();
  EXPECT_THROW(h.add(nullptr, 1), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(h(nullptr, 1), ovix::exceptions::ArgumentsError);
  // A call normally restarts the state, so the null check has to come before that restart;
  // otherwise the "ab" added earlier would be lost.
  EXPECT_EQ(h.get_hash(), before);
  EXPECT_NO_THROW(h.add(nullptr, 0));
  EXPECT_EQ(h.get_hash(), before);
}

TYPED_TEST(DigestStreaming, CopyContinuesIndependently) {
  TypeParam source;
  source.add("abc", 3);
  TypeParam copy(source);
  EXPECT_EQ(copy.get_hash(), source.get_hash());
  copy.add("def", 3);
  // Bytes added to the copy must not reach the source, so the two cannot share a buffer or a hash
  // state.
  EXPECT_EQ(source.get_hash(), TypeParam()("abc"));
  EXPECT_EQ(copy.get_hash(), TypeParam()("abcdef"));
  source = copy;
  EXPECT_EQ(source.get_hash(), TypeParam()("abcdef"));
}

TYPED_TEST(DigestStreaming, CallingRestartsTheRunningState) {
  TypeParam h;
  h.add("xyz", 3);
  EXPECT_EQ(h("abc"), TypeParam()("abc"));
  // The earlier "xyz" is dropped, and the state left by the call is that of "abc" alone, ready to
  // be read again.
  EXPECT_EQ(h.get_hash(), TypeParam()("abc"));
}
