/*
 * Checks what the geometry exceptions carry and how the last recorded one is reported when the
 * process terminates. The expected order is to enable the terminate handler, record an exception,
 * then throw or terminate; the handler prints the record. Because the record and the handler are
 * global to the process, tests that depend on a pristine or replaced one run in death-test child
 * processes.
 */
#include <gtest/gtest.h>

#include <exception>
#include <thread>
#include <vector>

#include "meridex/geometry.h"

using namespace meridex::geometry;

TEST(GeometryException, DefaultsAndCodes) {
  const Exception plain;
  EXPECT_EQ(plain.err_code(), -20000);
  EXPECT_EQ(plain.get_info().line, 0);
  EXPECT_STREQ(plain.what(), "");
  const Exception coded(7, "m", "f", "file", 3);
  EXPECT_EQ(coded.err_code(), 7);
  EXPECT_EQ(coded.get_info().err_code, 7);
  EXPECT_EQ(coded.get_info().func, "f");
  // This constructor takes no code, so the default -20000 applies, the same as for a plain
  // Exception.
  const WktReadError wkt("bad", "g", "h", 9);
  EXPECT_EQ(wkt.err_code(), -20000);
  EXPECT_STREQ(wkt.what(), "bad");
}

// The name follows the dynamic type, so catching by reference to the base still reports the
// derived class.
TEST(GeometryException, NameIsTheMostDerivedClass) {
  try {
    throw WktReadError("bad", "g", "h", 9);
  } catch (const Exception& e) {
    EXPECT_EQ(e.name(), "class meridex::geometry::WktReadError");
  }
  EXPECT_EQ(Exception().name(), "class meridex::geometry::Exception");
}

using GeometryExceptionDeathTest = ::testing::Test;

TEST_F(GeometryExceptionDeathTest, DumpWithoutRecordSaysSo) {
  EXPECT_EXIT(
      {
        dump_exception();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "Geometry Exception:\\(no exception recorded\\)");
}

TEST_F(GeometryExceptionDeathTest, UncaughtRecordedExceptionReportsOnceAndAborts) {
  EXPECT_DEATH(
      {
        // Thrown on a thread of its own so that nothing catches it.
        std::thread([] {
          // Order matters: the handler must be installed and the error recorded before the throw,
          // since the report is built from the record.
          geo_enable_exception();
          WktReadError error("Error: Not support geometry type.", "meridex::geometry::wkt_geometry_type", "F", 37);
          geo_handle_error(error);
          throw error;
        }).join();
      },
      "Geometry Exception:class meridex::geometry::WktReadError\\(info: Error: Not support geometry type\\., "
      "code:-20000\\) in meridex::geometry::wkt_geometry_type, file: F, line: 37\n");
}

TEST_F(GeometryExceptionDeathTest, LaterRecordReplacesEarlierOne) {
  EXPECT_DEATH(
      {
        geo_enable_exception();
        WktReadError first("first", "f1", "F", 1);
        geo_handle_error(first);
        try {
          throw first;
        } catch (const Exception&) {
        }
        Exception second(5, "second", "f2", "G", 2);
        geo_handle_error(second);
        std::terminate();
      },
      "Geometry Exception:class meridex::geometry::Exception\\(info: second, code:5\\) in f2, file: G, line: 2\n");
}

// Exit code 3 comes only from the lambda, so it proves that the second enable call left the
// caller's handler in place.
TEST_F(GeometryExceptionDeathTest, HandlerIsInstalledOnlyOnce) {
  EXPECT_EXIT(
      {
        geo_enable_exception();
        std::set_terminate([] { std::_Exit(3); });
        geo_enable_exception();  // must not put the library's handler back
        std::terminate();
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(GeometryException, ConcurrentRecordingIsSafe) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) {
        Exception e(t, "message", "func", "file", i);
        geo_handle_error(e);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  testing::internal::CaptureStderr();
  dump_exception();
  const std::string report = testing::internal::GetCapturedStderr();
  // Any of the four threads may record last, so the check stops before the code's value. Searching
  // with rfind at position 0 tests for a prefix.
  EXPECT_EQ(report.rfind("Geometry Exception:class meridex::geometry::Exception(info: message, code:", 0), 0u);
}
