// The CPU-target macro builds a loop for every target, or for one alone when OVIX_CPU_ONLY names
// it; this program is also built once per target (tests/CMakeLists.txt), so each variant runs the
// loop compiled for its target and checks it against the plain loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/detail/cpu_targets.h"

namespace {

// Vectorisable work of the kinds the library's loops do: a float multiply-add, a saturating
// conversion to bytes and an integer sum.
OVIX_CPU_CLONES void scale_to_bytes(const float* in, uint8_t* out, int n, float a, float b) {
  for (int i = 0; i < n; ++i) {
    float v = std::nearbyint(in[i] * a + b);
    v = v < 0.f ? 0.f : v;
    v = v > 255.f ? 255.f : v;
    out[i] = static_cast<uint8_t>(v);
  }
}

OVIX_CPU_CLONES_WIDE int64_t sum_words(const uint16_t* in, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += in[i];
  return s;
}

bool cpu_has_target() {
#if defined(OVIX_CPU_ONLY) && OVIX_CPU_ONLY == OVIX_CPU_TIER_AVX2
  return __builtin_cpu_supports("avx2");
#elif defined(OVIX_CPU_ONLY) && OVIX_CPU_ONLY == OVIX_CPU_TIER_AVX512
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
#else
  return true;
#endif
}

TEST(CpuTargets, MarkedLoopsMatchThePlainLoop) {
  if (!cpu_has_target()) GTEST_SKIP() << "this CPU lacks the target";
  const int n = 1031;  // not a multiple of any vector width
  std::vector<float> in(n);
  std::vector<uint16_t> words(n);
  for (int i = 0; i < n; ++i) {
    in[i] = static_cast<float>(i % 97) * 3.25f - 40.f;
    words[i] = static_cast<uint16_t>(i * 4099u);
  }
  std::vector<uint8_t> out(n);
  scale_to_bytes(in.data(), out.data(), n, 1.5f, 0.25f);
  int64_t expected_sum = 0;
  for (int i = 0; i < n; ++i) {
    const double v = std::nearbyint(static_cast<double>(in[i] * 1.5f + 0.25f));
    ASSERT_EQ(out[i], static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v)) << i;
    expected_sum += words[i];
  }
  EXPECT_EQ(sum_words(words.data(), n), expected_sum);
}

TEST(CpuTargets, HandWrittenKernelsKeepToTheBuiltTarget) {
#if defined(OVIX_CPU_ONLY)
  EXPECT_EQ(OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_BASELINE), OVIX_CPU_ONLY == OVIX_CPU_TIER_BASELINE);
  EXPECT_EQ(OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX2), OVIX_CPU_ONLY == OVIX_CPU_TIER_AVX2);
  EXPECT_EQ(OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX512), OVIX_CPU_ONLY == OVIX_CPU_TIER_AVX512);
#else
  EXPECT_TRUE(OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX2));
  EXPECT_TRUE(OVIX_CPU_TIER_ENABLED(OVIX_CPU_TIER_AVX512));
#endif
}

}  // namespace
