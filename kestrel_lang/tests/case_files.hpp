// The reader of the language's case files: folders of small program files with what each must
// give, read by the parser's and the interpreter's data-driven tests. Test thread only.
//
// Case file format (files ending in ".txt", read in name order):
//   text before the first case describes the file;
//   "=== name" starts a case; "=== name [tag]" also marks it with the one tag its test knows;
//   the program's lines follow, joined with "\n" as the code editor joins its lines (an empty
//   last line gives a trailing line feed), up to a line "---";
//   the expected output follows, up to the next case; trailing empty lines are not part of it.
// What the expected output holds is each test's own business.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::testing {

// One case of a case file.
struct LanguageCase {
  std::string file;  // the file's name without ".txt"
  std::string name;
  std::string program;
  std::string expected;
  bool tagged = false;  // the name ended in " [tag]"
};

// Failure messages name the case instead of dumping its bytes.
inline void PrintTo(const LanguageCase& c, std::ostream* out) {
  *out << c.file << ": " << c.name;
}

namespace detail {

inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

}  // namespace detail

// The cases of one file; `tag` is the tag its test knows, written "[tag]" after a name.
inline std::vector<LanguageCase> read_case_file(const std::filesystem::path& path,
                                                std::string_view tag) {
  const std::string marker = " [" + std::string(tag) + "]";
  std::vector<LanguageCase> cases;
  std::ifstream in(path);
  std::string row;
  std::vector<std::string> program;
  std::vector<std::string> expected;
  bool in_program = false;
  auto finish = [&] {
    if (cases.empty()) return;
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    cases.back().program = detail::joined_lines(program);
    cases.back().expected = detail::joined_lines(expected);
    program.clear();
    expected.clear();
  };
  while (std::getline(in, row)) {
    if (row.starts_with("=== ")) {
      finish();
      LanguageCase c;
      c.file = path.stem().string();
      c.name = row.substr(4);
      c.tagged = !tag.empty() && c.name.ends_with(marker);
      if (c.tagged) c.name.resize(c.name.size() - marker.size());
      cases.push_back(std::move(c));
      in_program = true;
    } else if (cases.empty()) {
      continue;
    } else if (in_program && row == "---") {
      in_program = false;
    } else {
      (in_program ? program : expected).push_back(row);
    }
  }
  finish();
  return cases;
}

// The cases of every ".txt" file in `folder`, the files in name order.
inline std::vector<LanguageCase> read_case_files(const std::filesystem::path& folder,
                                                 std::string_view tag) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::ranges::sort(files);
  std::vector<LanguageCase> cases;
  for (const auto& file : files) {
    std::ranges::move(read_case_file(file, tag), std::back_inserter(cases));
  }
  return cases;
}

}  // namespace kestrel::testing
