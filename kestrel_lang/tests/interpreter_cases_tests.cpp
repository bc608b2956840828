// The interpreter's behaviour as data: every file in interpreter_cases/ holds programs with the
// number they end with, or the error they end with as the code editor shows it.
//
// Case files as case_files.hpp reads them; "=== name [bare]" runs the case without the fake game
// functions. The expected result is the number, or "{span} {Stage}: {message}".
// The fake game functions (echo, flagged, flag_of, count, refuse, vanish, take) are described in
// interpreter_test_support.hpp.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "case_files.hpp"
#include "interpreter_test_support.hpp"

namespace kestrel {
namespace {

using testing::LanguageCase;

std::vector<LanguageCase> read_cases() {
  return testing::read_case_files(KESTREL_INTERPRETER_CASES_DIR, "bare");
}

std::string test_name(const ::testing::TestParamInfo<LanguageCase>& info) {
  std::string name = info.param.file + "_";
  for (const char c : info.param.name) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

class InterpreterCases : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(InterpreterCases, RunsToTheExpectedResult) {
  const LanguageCase& c = GetParam();
  testing::FakeGame game(!c.tagged);
  EXPECT_EQ(testing::run_text(c.program, game), c.expected) << "program:\n" << c.program;
}

INSTANTIATE_TEST_SUITE_P(Files, InterpreterCases, ::testing::ValuesIn(read_cases()), test_name);

TEST(InterpreterCaseFiles, AreFound) {
  EXPECT_GT(read_cases().size(), 50U);
}

}  // namespace
}  // namespace kestrel
