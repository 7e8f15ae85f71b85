/*
 * Fixes the codes, names and stored values of the exception classes, and checks when errors are
 * thrown. A global switch decides whether reported errors throw, while failed checks and
 * unimplemented calls throw in either state. Tests that touch the switch use the ExceptionSwitch
 * fixture, which saves and restores it around each of them. Tests that look at the check's output
 * swap the buffer of std::cerr for a local stream and must put the old one back before that stream
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>

#include "ovix/ovix.h"

using namespace ovix::exceptions;

namespace {

// Restores the process-wide switch so that test order does not matter.
class ExceptionSwitch : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = exception_enabled(); }
  // Runs even when an assertion ended the test body early, so a failing test does not leave the
  // switch changed.
  void TearDown() override { enable_exception(saved_); }

 private:
  bool saved_ = false;
};

// Builds E from message, function, file and line and then reads it only through a reference to the
// base, so what() and name() must give the right answer for code that catches Exception.
template <class E>
void expect_class(int code, const char* name) {
  E e("m", "f", "x.cpp", 3);
  const Exception& base = e;
  EXPECT_EQ(base.err_code(), code) << name;
  EXPECT_EQ(base.get_info().err_code, code) << name;
  EXPECT_EQ(base.get_info().msg, "m");
  EXPECT_EQ(base.get_info().func, "f");
  EXPECT_EQ(base.get_info().file, "x.cpp");
  EXPECT_EQ(base.get_info().line, 3);
  EXPECT_STREQ(base.what(), "m");
  EXPECT_STREQ(base.name(), name);
}

}  // namespace

// The codes run from -20000 down to -20009, one per class. They are written out as numbers so that
// inserting or reordering a class fails here.
TEST(VisionException, EachClassStoresItsCodeAndTheFourValues) {
  expect_class<UnknownError>(-20000, "ovix::exceptions::UnknownError");
  expect_class<MemoryError>(-20001, "ovix::exceptions::MemoryError");
  expect_class<IOError>(-20002, "ovix::exceptions::IOError");
  expect_class<ArgumentsError>(-20003, "ovix::exceptions::ArgumentsError");
  expect_class<LogicError>(-20004, "ovix::exceptions::LogicError");
  expect_class<MathError>(-20005, "ovix::exceptions::MathError");
  expect_class<UnimplementedERROR>(-20006, "ovix::exceptions::UnimplementedERROR");
  expect_class<GeneralOvixAssertException>(-20007, "ovix::exceptions::GeneralOvixAssertException");
  expect_class<GeneralOvixErrorException>(-20008, "ovix::exceptions::GeneralOvixErrorException");
  expect_class<PlatformEnvironmentError>(-20009, "ovix::exceptions::PlatformEnvironmentError");
}

TEST(VisionException, DefaultAndValueConstructedBase) {
  Exception d;
  // A default-constructed base carries the same code as UnknownError.
  EXPECT_EQ(d.err_code(), -20000);
  EXPECT_EQ(d.get_info().line, 0);
  EXPECT_TRUE(d.get_info().msg.empty() && d.get_info().func.empty() && d.get_info().file.empty());

  Exception v(-42, "msg", "fn", "file.cpp", 7);
  EXPECT_EQ(v.err_code(), -42);
  EXPECT_STREQ(v.name(), "ovix::exceptions::Exception");
  EXPECT_EQ(v.get_info().line, 7);
}

TEST(VisionException, CopyAndMoveKeepFieldsAndSource) {
  MathError source("m", "f", "x.cpp", 3);
  MathError copy(source);
  MathError moved(std::move(source));
  for (const MathError* e : {&copy, &moved}) {
    EXPECT_EQ(e->get_info().msg, "m");
    EXPECT_EQ(e->get_info().file, "x.cpp");
    EXPECT_EQ(e->err_code(), -20005);
    // typeid on a dereferenced pointer to a polymorphic class gives the dynamic type, so this
    // confirms that neither copy was cut down to its base.
    EXPECT_EQ(typeid(*e), typeid(MathError));
  }
  // A move copies: the source stays intact.
  EXPECT_EQ(source.get_info().msg, "m");
  EXPECT_EQ(source.get_info().func, "f");
}

TEST(VisionException, AssignmentThroughBaseKeepsTargetClass) {
  IOError target("a", "b", "c", 1);
  MathError source("m", "f", "x.cpp", 3);
  Exception& t = target;
  // The cast selects the assignment of the base class. It replaces the stored values, the code
  // included, but cannot change the type of the object: target stays an IOError that now reports
  // the code of MathError. Handlers that choose by class and by code can thus disagree.
  t = static_cast<const Exception&>(source);
  EXPECT_EQ(target.err_code(), -20005);
  EXPECT_EQ(target.get_info().msg, "m");
  EXPECT_EQ(target.get_info().line, 3);
  try {
    throw target;
  } catch (const IOError& e) {
    EXPECT_EQ(e.err_code(), -20005);
  } catch (...) {
    ADD_FAILURE() << "an IOError must stay an IOError after assignment";
  }

  // Assigning an object to itself through another reference must leave its strings intact.
  IOError& self = target;
  target = self;
  EXPECT_EQ(target.get_info().msg, "m");
}

TEST_F(ExceptionSwitch, OffUntilEnabledAndSwitchable) {
  enable_exception(false);
  EXPECT_FALSE(exception_enabled());
  // Called without an argument, the function switches exceptions on.
  enable_exception();
  EXPECT_TRUE(exception_enabled());
  enable_exception(false);
  EXPECT_FALSE(exception_enabled());
}

TEST_F(ExceptionSwitch, HookReturnsAndLeavesTheExceptionAlone) {
  ArgumentsError e("m", "f", "x.cpp", 3);
  EXPECT_NO_THROW(handle_error(e));
  EXPECT_EQ(e.get_info().msg, "m");
  EXPECT_EQ(e.err_code(), -20003);
}

TEST_F(ExceptionSwitch, ReportedErrorsThrowOnlyWhenSwitchedOn) {
  enable_exception(false);
  // With the switch off the call returns, so code that reports an error has to cope with running
  // on after it.
  EXPECT_NO_THROW(ovix::detail::report_error<IOError>("m", "f", "x.cpp", 3));
  enable_exception(true);
  try {
    ovix::detail::report_error<IOError>("m", "f", "x.cpp", 3);
    // Reached only if nothing was thrown.
    ADD_FAILURE() << "expected an IOError";
  } catch (const IOError& e) {
    EXPECT_EQ(e.err_code(), -20002);
    EXPECT_EQ(e.get_info().func, "f");
  }
}

TEST_F(ExceptionSwitch, UnimplementedThrowsWhateverTheSwitch) {
  for (bool on : {false, true}) {
    enable_exception(on);
    EXPECT_THROW(ovix::detail::throw_unimplemented("ovix::f", "x.cpp", 1), UnimplementedERROR);
  }
}

TEST_F(ExceptionSwitch, FailedCheckWritesItsLineThenThrowsTheAssertion) {
  for (bool on : {true, false}) {
    enable_exception(on);
    std::stringstream captured;
    // From here on everything written to std::cerr lands in captured; old keeps the real buffer.
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    try {
      // Condition text, function, file and line are passed as literals, so the expected output
      // does not depend on where this test stands.
      OVIX_CHECK(1 + 1 == 3, "i0 < 4", "ovix::Mat::at", "core/mat.inl", 744);
      std::cerr.rdbuf(old);
      ADD_FAILURE() << "a failed check must not continue";
    } catch (const GeneralOvixAssertException& e) {
      // Put back on both paths, because std::cerr must not keep pointing at the buffer of captured
      // when the loop body ends.
      std::cerr.rdbuf(old);
      // The printed line adds the location and a full stop; the message stored in the exception
      // has neither.
      EXPECT_EQ(captured.str(), "fatal[core/mat.inl(744)]: CHECK i0 < 4 FAIL.\n");
      EXPECT_EQ(e.get_info().msg, "CHECK i0 < 4 FAIL");
      EXPECT_EQ(e.get_info().func, "ovix::Mat::at");
      EXPECT_EQ(e.get_info().file, "core/mat.inl");
      EXPECT_EQ(e.get_info().line, 744);
      EXPECT_EQ(e.err_code(), -20007);
    }
  }
}

TEST(VisionCheck, PassingCheckWritesNothing) {
  std::stringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  OVIX_CHECK(2 > 1, "2 > 1", "f", "core/mat.inl", 1);
  std::cerr.rdbuf(old);
  EXPECT_TRUE(captured.str().empty());
}

TEST(VisionCheck, AssertionIsCaughtAsStdException) {
  std::stringstream sink;
  std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
  // Stays false if nothing is thrown or the text differs, so one check after the buffer is
  // restored covers both.
  bool caught = false;
  try {
    OVIX_CHECK(false, "false", "f", "core/mat.inl", 1);
  } catch (const std::exception& e) {
    caught = std::string(e.what()) == "CHECK false FAIL";
  }
  std::cerr.rdbuf(old);
  EXPECT_TRUE(caught);
}
