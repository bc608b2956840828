// The interpreter's behaviour as data: every file in interpreter_cases/ holds programs with the
// number they end with, or the error they end with as the code editor shows it.
//
// Case file format (as parser_cases/):
//   text before the first case describes the file;
//   "=== name" starts a case; "=== name [bare]" runs it without the fake game functions;
//   the program's lines follow, joined with "\n", up to a line "---";
//   the expected result follows, up to the next case: the number, or "{span} {Stage}: {message}".
// The fake game functions (echo, flagged, flag_of, count, refuse, vanish, take) are described in
// interpreter_test_support.hpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "interpreter_test_support.hpp"

namespace kestrel {
namespace {

struct InterpreterCase {
  std::string file;
  std::string name;
  std::string program;
  std::string expected;
  bool bare = false;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const InterpreterCase& c, std::ostream* out) {
  *out << c.file << ": " << c.name;
}

std::string trim_trailing_newlines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::vector<InterpreterCase> read_cases() {
  std::vector<InterpreterCase> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(KESTREL_INTERPRETER_CASES_DIR)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string line;
    InterpreterCase* current = nullptr;
    bool in_expected = false;
    std::vector<std::string> program_lines;
    auto finish = [&] {
      if (current == nullptr) return;
      std::string program;
      for (std::size_t i = 0; i < program_lines.size(); ++i) {
        if (i > 0) program += "\n";
        program += program_lines[i];
      }
      current->program = program;
      current->expected = trim_trailing_newlines(current->expected);
    };
    while (std::getline(in, line)) {
      if (line.starts_with("=== ")) {
        finish();
        InterpreterCase c;
        c.file = path.filename().string();
        c.name = line.substr(4);
        if (c.name.ends_with(" [bare]")) {
          c.bare = true;
          c.name.resize(c.name.size() - 7);
        }
        cases.push_back(std::move(c));
        current = &cases.back();
        in_expected = false;
        program_lines.clear();
      } else if (current == nullptr) {
        continue;
      } else if (!in_expected && line == "---") {
        in_expected = true;
      } else if (in_expected) {
        current->expected += line + "\n";
      } else {
        program_lines.push_back(line);
      }
    }
    finish();
  }
  return cases;
}

std::string test_name(const ::testing::TestParamInfo<InterpreterCase>& info) {
  std::string name = info.param.file.substr(0, info.param.file.find('.')) + "_";
  for (const char c : info.param.name) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

class InterpreterCases : public ::testing::TestWithParam<InterpreterCase> {};

TEST_P(InterpreterCases, RunsToTheExpectedResult) {
  const InterpreterCase& c = GetParam();
  testing::FakeGame game(!c.bare);
  EXPECT_EQ(testing::run_text(c.program, game), c.expected) << "program:\n" << c.program;
}

INSTANTIATE_TEST_SUITE_P(Files, InterpreterCases, ::testing::ValuesIn(read_cases()), test_name);

TEST(InterpreterCaseFiles, AreFound) {
  EXPECT_GT(read_cases().size(), 50U);
}

}  // namespace
}  // namespace kestrel
