// The kept inputs of the code fuzz target (tests/fuzz/corpus/code and any regressions found for
// it) run through the same entry in every build: none may crash or throw.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/code_entries.h"

namespace {

TEST(CodeFuzzReplay, KeptInputsRunClean) {
  int count = 0;
  for (const char* folder : {"corpus/code", "regressions/code"}) {
    const std::filesystem::path dir = std::filesystem::path(MERIDEX_FUZZ_DIR) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NO_THROW(meridex_fuzz::code_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
          << entry.path();
      ++count;
    }
  }
  EXPECT_GT(count, 0);
}

}  // namespace
