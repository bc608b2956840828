// The build step that compiles the text files: run on a copy of the game's texts, changed the
// way a translator might get a file wrong, it must fail the build and name the faulty file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace tessarine::translation {
namespace {

namespace fs = std::filesystem;

// An unopenable file gives an empty string, not an error. A failed build step relies on this: the
// tool writes its output only after all texts have passed, so there may be no file to read.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Missing parent folders are created, so a case can add a language or kind folder just by writing
// a file in it. An existing file is replaced.
void write_all(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// What the build step made of a texts folder.
struct ToolRun {
  // The raw result of std::system, not the exit code: on Linux, exit status 1 arrives here as 256.
  // Compare it with zero only.
  int status = 0;
  std::string output;  // the generated source
  std::string errors;  // its standard error
};

// A copy of the game's texts, changed by `change`, run through the build step.
ToolRun run_on_changed_texts(const std::string& name,
                             const std::function<void(const fs::path&)>& change) {
  // The process id separates test processes running at once, and the name separates cases within
  // one process, so names must be unique and usable in a path.
  const fs::path root =
      fs::path(::testing::TempDir()) / ("texts_" + std::to_string(::getpid()) + "_" + name);
  // Leftovers under a reused process id would make the copy fail on existing files, or pass off an
  // old text_data.cpp as this run's output.
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(TESSARINE_TEXTS_DIR, root / "texts", fs::copy_options::recursive);
  change(root / "texts");
  const fs::path output = root / "text_data.cpp";
  const fs::path errors = root / "errors.txt";
  // Appended, not prepended to a temporary: GCC 12 reports a copy past the string's end that
  // cannot happen.
  std::string command = "\"";
  command += TESSARINE_TEXT_TABLES_TOOL;
  // Each part closes the quote opened before it, giving "tool" "texts" "output" 2>"errors", so
  // paths with spaces stay whole.
  for (const std::string& part :
       {std::string("\" \""), (root / "texts").string(), std::string("\" \""), output.string(),
        std::string("\" 2>\""), errors.string(), std::string("\"")}) {
    command += part;
  }
  const int status = std::system(command.c_str());
  return {status, read_all(output), read_all(errors)};
}

TEST(TextTablesTool, CompilesTheGameTextsAndATranslation) {
  const ToolRun run = run_on_changed_texts("translation", [](const fs::path& texts) {
    // Both keys must be source texts of en/interface.tsv. Two keys may share a translation; only a
    // repeated key is refused.
    write_all(texts / "de" / "interface.tsv", "# Deutsch\nBegin\tStart\nRun\tStart\n");
    write_all(texts / "de" / "colony" / "vault.md", "An die Nächsten,\n");
  });
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("\"Start\"sv"), std::string::npos);
  // The closing quote directly after the comma is the check: a kept line feed would be written as
  // \n before it and the search would fail.
  EXPECT_NE(run.output.find("\"An die Nächsten,\"sv"), std::string::npos)
      << "the file's last line feed is not part of the text";
}

// A fault and the file (with line, where there is one) the failure must name.
struct FaultCase {
  std::string name;
  std::function<void(const fs::path&)> change;
  // Searched for as part of the error output, so the temporary folder's path may precede it. The
  // colon after a line number keeps 2 from matching 21.
  std::string place;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FaultCase's namespace.
void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

class TextTablesToolFaults : public ::testing::TestWithParam<FaultCase> {};

// A non-zero status alone could also mean that the tool never started, so the place is checked
// too.
TEST_P(TextTablesToolFaults, FailTheBuildAndNameTheFile) {
  const FaultCase& c = GetParam();
  const ToolRun run = run_on_changed_texts(c.name, c.change);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.errors.find(c.place), std::string::npos) << run.errors;
}

void write_german(const fs::path& texts, std::string_view lines) {
  write_all(texts / "de" / "interface.tsv", lines);
}

// Line numbers count skipped lines as well: "no_tab" has two blank lines before its fault and
// expects 3. "copy_with_own_folder" needs english_copies.tsv to list fr for colony.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTablesToolFaults,
    ::testing::Values(
        FaultCase{
            "unknown_key",
            [](const fs::path& texts) { write_german(texts, "Begin\tStart\nBegni\tStart\n"); },
            "de/interface.tsv:2:"},
        FaultCase{"unknown_escape",
                  [](const fs::path& texts) { write_german(texts, "Begin\tSt\\qart\n"); },
                  "de/interface.tsv:1:"},
        FaultCase{"no_tab", [](const fs::path& texts) { write_german(texts, "\n\nBegin Start\n"); },
                  "de/interface.tsv:3:"},
        FaultCase{"two_tabs",
                  [](const fs::path& texts) { write_german(texts, "Begin\tStart\tx\n"); },
                  "de/interface.tsv:1:"},
        FaultCase{"translated_twice",
                  [](const fs::path& texts) { write_german(texts, "Run\tStart\nRun\tLos\n"); },
                  "de/interface.tsv:2:"},
        FaultCase{"empty_translation",
                  [](const fs::path& texts) { write_german(texts, "Run\t\n"); },
                  "de/interface.tsv:1:"},
        FaultCase{"carriage_return",
                  [](const fs::path& texts) { write_german(texts, "Run\tStart\r\n"); },
                  "de/interface.tsv:1:"},
        FaultCase{"english_with_tab",
                  [](const fs::path& texts) {
                    // Appending keeps the real keys, but the line number then depends on the
                    // file's length, so the expected place stops at the colon.
                    std::ofstream(texts / "en" / "interface.tsv", std::ios::app) << "Extra\tx\n";
                  },
                  "en/interface.tsv:"},
        FaultCase{
            "unknown_document_id",
            [](const fs::path& texts) { write_all(texts / "de" / "colony" / "valt.md", "x"); },
            "de/colony/valt.md"},
        FaultCase{
            "not_utf8",
            [](const fs::path& texts) { write_all(texts / "de" / "colony" / "vault.md", "\xff"); },
            "de/colony/vault.md"},
        FaultCase{"missing_english_document",
                  [](const fs::path& texts) { fs::remove(texts / "en" / "primer" / "loops.md"); },
                  "en/primer"},
        FaultCase{
            "copy_with_own_folder",
            [](const fs::path& texts) { write_all(texts / "fr" / "colony" / "vault.md", "x"); },
            "english_copies.tsv"},
        FaultCase{
            "unexpected_folder",
            [](const fs::path& texts) { write_all(texts / "de" / "letters" / "vault.md", "x"); },
            "de/letters"}));

}  // namespace
}  // namespace tessarine::translation
