// Replays the kept inputs of the archive, reader and round-trip fuzz programs (tests/fuzz/corpus and the inputs
// that once made them fail, tests/fuzz/regressions) through the same entry functions, in the
// normal build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../fuzz/fuzz_entries.h"
#include "../fuzz/reader_entries.h"
#include "../fuzz/roundtrip_entries.h"

namespace {

namespace fs = std::filesystem;

// The folder of the fuzz programs, named by the build (the source path the compiler sees may be
// relative to the build folder).
const fs::path kFuzzDir = MERIDEX_FUZZ_DIR;

// Runs every file of the folders through entry; answers how many there were.
template <class Entry>
int replay(Entry entry, std::initializer_list<const char*> folders) {
  int n = 0;
  for (const char* folder : folders) {
    const fs::path dir = kFuzzDir / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& file : fs::directory_iterator(dir)) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(file.path().string());
      entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++n;
    }
  }
  return n;
}

}  // namespace

TEST(ArchiveFuzzInputs, ReadCleanly) {
  EXPECT_GT(replay(meridex_fuzz::archive_input, {"corpus/archive", "regressions/archive"}), 0);
}

TEST(TiffFuzzInputs, DecodeCleanly) {
  EXPECT_GT(replay(meridex_fuzz::tiff_input, {"corpus/tiff", "regressions/mattiff"}), 0);
}

TEST(WktFuzzInputs, ReadCleanly) {
  EXPECT_GT(replay(meridex_fuzz::wkt_input, {"corpus/wkt", "regressions/wkt"}), 0);
}

TEST(RegionRunsFuzzInputs, ReadCleanly) {
  EXPECT_GT(replay(meridex_fuzz::region_runs_input, {"corpus/runs", "regressions/runs"}), 0);
}

TEST(TemplateModelFuzzInputs, ReadCleanly) {
  EXPECT_GT(replay(meridex_fuzz::template_model_input, {"corpus/model", "regressions/model"}), 0);
}

// The round-trip programs: each input builds a value of the form that must survive write, read
// and write, and goes to the form's reader check as stored form.
TEST(RoundTripFuzzInputs, SurviveWriteAndRead) {
  struct Form {
    int (*reader)(const uint8_t*, size_t);
    int (*value)(const uint8_t*, size_t);
    const char* corpus;
    const char* regressions;
  };
  const Form forms[] = {
      {meridex_fuzz::label_input, meridex_fuzz::label_value_input, "corpus/label", "regressions/rt-label"},
      {meridex_fuzz::wkt_input, meridex_fuzz::wkt_value_input, "corpus/wkt", "regressions/rt-wkt"},
      {meridex_fuzz::region_runs_input, meridex_fuzz::region_value_input, "corpus/runs", "regressions/rt-runs"},
      {meridex_fuzz::ovimage_input, meridex_fuzz::ovimage_value_input, "corpus/ovimg", "regressions/rt-ovimg"},
      {meridex_fuzz::archive_input, meridex_fuzz::archive_value_input, "corpus/archive", "regressions/rt-archive"},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.corpus);
    EXPECT_GT(replay(form.value, {form.corpus, form.regressions}), 0);
    replay(form.reader, {form.regressions});
  }
}
