// The error reporter: the entry format, which file is written, and failures of named and
// unnamed threads reaching "error.log" while the process goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/error_reporter.hpp"
#include "platform/thread.hpp"
#include "test_support.hpp"

namespace tessarine::platform {
namespace {

using test_support::read_file;
using test_support::ScopedFailureHook;
using test_support::TempDir;
using ::testing::MatchesRegex;

// Patterns are POSIX extended expressions, matched against a whole line.
const std::string k_time = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC";

// The newline that ends the text adds no empty line: "a\nb\n" gives two. For entries of one line
// each, the line count is therefore the entry count.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ErrorReporter, TimeIsUtcToTheWholeSecond) {
  using namespace std::chrono;
  const struct {
    sys_seconds::rep since_epoch;
    milliseconds fraction;
    const char* text;
  } cases[] = {
      {0, 0ms, "1970-01-01 00:00:00 UTC"},
      {1709647629, 0ms, "2024-03-05 14:07:09 UTC"},
      {1709647629, 999ms, "2024-03-05 14:07:09 UTC"},
      {946684799, 500ms, "1999-12-31 23:59:59 UTC"},
      {2147483648, 0ms, "2038-01-19 03:14:08 UTC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto time = system_clock::time_point(seconds(c.since_epoch)) + c.fraction;
    // Fractions are cut, not rounded: 999ms past :09 still prints :09. The 2038 row is one second
    // beyond what a signed 32-bit count can hold.
    EXPECT_EQ(format_utc_time(time), c.text);
  }
}

TEST(ErrorReporter, FailureMessages) {
  const struct {
    const char* label;
    Failure failure;
    const char* message;
  } cases[] = {
      {"text",
       {"Max 3 profiles", true, "a.cpp:7 (f)", "   0: f()\n   1: main"},
       "Max 3 profiles - a.cpp:7 (f)\n   0: f()\n   1: main"},
      {"text, place unknown",
       {"Sink creation failed", true, "", "   0: f()"},
       "Sink creation failed\n   0: f()"},
      {"not a text", {"", false, "", "   0: f()\n   1: main"}, "   0: f()\n   1: main"},
      {"not a text, place known",
       {"", false, "a.cpp:7 (f)", "   0: f()"},
       "a.cpp:7 (f)\n   0: f()"},
      {"no backtrace", {"lost", true, "a.cpp:7 (f)", ""}, "lost - a.cpp:7 (f)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The " - " appears only between a message and a place, and the backtrace starts on a new line
    // only if something stands before it, so a missing part leaves no stray separator.
    EXPECT_EQ(failure_message(c.failure), c.message);
  }
}

// The body is a plain function pointer, so the lambdas in the table can capture nothing. An empty
// thread name means the thread is left unnamed.
struct ThreadFailureCase {
  const char* label;
  const char* thread_name;
  void (*body)();
  std::string first_line;  // pattern of the entry's first line
};

// A failure caught by a thread's guard is appended with the thread's name. (On a thread of our
// own the guard then ends the process: thread_tests.cpp.)
TEST(ErrorReporter, AThreadFailureIsAppendedWithTheThreadsName) {
  // The leading .* admits whatever folders the compiler recorded before the file name; the
  // function name follows in parentheses.
  const std::string place = R"(.*error_reporter_tests\.cpp:[0-9]+ \(.*\))";
  const ThreadFailureCase cases[] = {
      {"named", "worker-name", [] { fatal("msg"); }, k_time + R"( \(worker-name\) msg - )" + place},
      {"unnamed", "", [] { fatal("msg"); }, k_time + " msg - " + place},
      {"not a text", "worker-name", [] { throw 42; }, k_time + R"( \(worker-name\)  +0: [^ ].*)"},
      {"standard exception", "save-writer", [] { throw std::runtime_error("write failed"); },
       k_time + R"( \(save-writer\) write failed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir temp;
    const auto file = temp.path() / k_error_log_name;
    // Sends the entry to this case's own file. No thread name is passed along, so the one in the
    // entry comes from the thread the hook runs on.
    ScopedFailureHook hook([&file](const Failure& failure) {
      report_error_to(failure_message(failure), std::span(&file, 1));
    });
    std::thread thread([&c] {
      if (*c.thread_name != '\0') name_current_thread(c.thread_name);
      // The guard returns false for a body that threw. The exception must stop there, since one
      // leaving a std::thread's function ends the process.
      EXPECT_FALSE(run_guarded(c.body));
    });
    // Joined before the file is read, so the entry is complete and the captured locals outlive
    // their use.
    thread.join();

    const auto text = read_file(file);
    ASSERT_TRUE(text.ends_with("\n")) << text;
    EXPECT_FALSE(text.ends_with("\n\n")) << text;
    const auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 2u) << text;  // the first line and at least one more frame
    // The thrown 42 has neither message nor place, so its frame 0 already stands on the first
    // line, after the two spaces its pattern expects. In the other cases the frames start on the
    // second line.
    EXPECT_THAT(lines.front(), MatchesRegex(c.first_line));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_THAT(lines[i], MatchesRegex(" *[0-9]+: .+"));
    }
  }
}

TEST(ErrorReporter, FallsBackToTheNextFileThatOpens) {
  TempDir temp;
  const auto folder_in_the_way = temp.path() / "a" / k_error_log_name;
  // A folder with the log's own name makes opening it for writing fail although its parent exists;
  // the missing folder below fails for want of a parent.
  std::filesystem::create_directories(folder_in_the_way);
  const auto missing_folder = temp.path() / "missing" / k_error_log_name;
  const auto first = temp.path() / "first.log";
  const auto second = temp.path() / "second.log";

  const struct {
    const char* label;
    std::vector<std::filesystem::path> files;
    const std::filesystem::path* written;  // null: nothing written anywhere
  } cases[] = {
      {"first opens", {first, second}, &first},
      {"first is a folder", {folder_in_the_way, second}, &second},
      {"first's folder is missing", {missing_folder, folder_in_the_way, second}, &second},
      {"none opens", {folder_in_the_way, missing_folder}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared for each case, so a file that exists afterwards was written by this case. Removing
    // an absent file is not an error.
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    report_error_to("Sound disabled: Sink creation failed", c.files);
    for (const auto* file : {&first, &second}) {
      // Compares addresses: the file the case points at must exist and the other must not. A null
      // pointer matches neither, so then both must be absent.
      EXPECT_EQ(std::filesystem::exists(*file), file == c.written) << file->string();
    }
    // The reporter passes over a file whose folder is missing rather than creating the folder.
    EXPECT_FALSE(std::filesystem::exists(missing_folder.parent_path()));
    EXPECT_TRUE(std::filesystem::is_directory(folder_in_the_way));
  }
}

TEST(ErrorReporter, ReportsAreAppendedInOrderAfterWhatIsThere) {
  TempDir temp;
  const auto file = temp.path() / k_error_log_name;
  // The temporary stream is closed at the end of this statement, so its text is in the file before
  // the reporter appends.
  std::ofstream(file) << "earlier entry\n";
  const std::filesystem::path files[] = {file};
  report_error_to("first", files);
  report_error_to("second\nspans two lines", files);

  const auto lines = lines_of(read_file(file));
  // One earlier line, one for "first" and two for the second report. Only an entry's first line
  // gets the time; the rest of its text follows unchanged.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "earlier entry");
  EXPECT_THAT(lines[1], MatchesRegex(k_time + " first"));
  EXPECT_THAT(lines[2], MatchesRegex(k_time + " second"));
  EXPECT_EQ(lines[3], "spans two lines");
}

TEST(ErrorReporter, ConcurrentReportsKeepEveryEntryWhole) {
  // Must stay below ten, because the pattern for the entries takes a single digit as the writer's
  // number.
  constexpr int k_threads = 8;
  constexpr int k_reports_each = 50;
  TempDir temp;
  const auto file = temp.path() / k_error_log_name;
  std::vector<JoinHandle> threads;
  for (int t = 0; t < k_threads; ++t) {
    auto thread = spawn_named(fmt::format("writer-{}", t), k_system_stack_size, [&file, t] {
      for (int i = 0; i < k_reports_each; ++i) {
        report_error_to(fmt::format("report {} of writer {}", i, t), std::span(&file, 1));
      }
    });
    ASSERT_TRUE(thread);
    threads.push_back(std::move(*thread));
  }
  for (auto& thread : threads) EXPECT_TRUE(thread.join());

  // Holds, for each writer, the number its next report should have.
  std::vector<int> next(k_threads, 0);
  const auto lines = lines_of(read_file(file));
  // 8 writers with 50 reports each make 400 lines. A lost entry changes the count, and one split
  // by another fails the pattern below.
  ASSERT_EQ(lines.size(), std::size_t{k_threads * k_reports_each});
  for (const auto& line : lines) {
    ASSERT_THAT(line, MatchesRegex(k_time + R"( \(writer-[0-9]\) report [0-9]+ of writer [0-9])"));
    int name = -1, report = -1, writer = -1;
    // Scanning starts at the parenthesis, past the digits of the time; 3 means that all three
    // numbers were read.
    ASSERT_EQ(std::sscanf(line.c_str() + line.find('('), "(writer-%d) report %d of writer %d",
                          &name, &report, &writer),
              3);
    // The first number comes from the thread's name and the second from the message, so a match
    // shows that the entry names the thread that reported it.
    ASSERT_EQ(name, writer);
    // Entries of one thread keep that thread's order.
    EXPECT_EQ(report, next[static_cast<std::size_t>(writer)]++);
  }
}

TEST(ErrorReporter, TriesTheCurrentDirectoryThenBesideTheProgram) {
  const auto files = error_log_candidates();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], std::filesystem::current_path() / "error.log");
  // The link /proc/self/exe leads to the running program on Linux, so this candidate does not
  // depend on the working directory.
  EXPECT_EQ(files[1], std::filesystem::read_symlink("/proc/self/exe").parent_path() / "error.log");
}

// Changes the working directory, so it starts no thread and restores the directory at once.
TEST(ErrorReporter, ReportErrorWritesInTheCurrentDirectory) {
  TempDir temp;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  report_error("Sound disabled: Sink creation failed");
  // Put back before the checks, so that an ASSERT that returns early cannot leave later tests in
  // the temporary folder.
  std::filesystem::current_path(previous);

  const auto lines = lines_of(read_file(temp.path() / k_error_log_name));
  ASSERT_EQ(lines.size(), 1u);
  // The thread name is optional here because the test thread may or may not have one.
  EXPECT_THAT(lines[0],
              MatchesRegex(k_time + R"(( \(.*\))? Sound disabled: Sink creation failed)"));
}

// Works inside `folder` until the end of the scope; a test that uses it starts no thread.
class InsideFolder {
 public:
  explicit InsideFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    // The member initializer has already stored the old directory, so it must stay ahead of this
    // change.
    std::filesystem::current_path(folder);
  }
  // A copy would restore the directory a second time, perhaps after another test had moved on.
  InsideFolder(const InsideFolder&) = delete;
  InsideFolder& operator=(const InsideFolder&) = delete;
  ~InsideFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(ErrorReporter, NamesTheFileTheNextEntryGoesToBeforeAnyIsWrittenAndTheEntryGoesThere) {
  const auto beside_the_program = error_log_candidates().at(1);
  const struct {
    const char* label;
    // Prepares what stands at the log's path before the reporter is asked: nothing, a file or a
    // folder.
    void (*make)(const std::filesystem::path& log);
    bool here;  // the entry goes to the current directory's file, else beside the program
  } cases[] = {
      {"no log yet", [](const std::filesystem::path&) {}, true},
      {"a log with entries", [](const std::filesystem::path& log) { std::ofstream(log) << "x\n"; },
       true},
      {"a folder in the way",
       [](const std::filesystem::path& log) { std::filesystem::create_directories(log); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir temp;
    const auto here = temp.path() / k_error_log_name;
    c.make(here);
    // Taken after the preparation, since the path already exists in two of the three cases; asking
    // must leave that as it was.
    const bool existed = std::filesystem::exists(here);
    // Declared after the temporary folder, so it is destroyed first and the process leaves the
    // folder before that object goes.
    const InsideFolder inside(temp.path());
    const auto expected = c.here ? here : beside_the_program;
    EXPECT_EQ(next_error_log(), expected);
    EXPECT_EQ(error_log_place(), expected.string());
    EXPECT_EQ(std::filesystem::exists(here), existed) << "asking made nothing";
    // The entry goes where the message said; writing beside the program is left alone here.
    if (c.here) {
      EXPECT_EQ(report_error_where("Sound disabled: Sink creation failed"), expected);
    }
  }
}

TEST(ErrorReporter, AMessageAlreadyInTheLogIsWrittenOnceUntilTheLogLosesIt) {
  TempDir temp;
  const auto log = temp.path() / k_error_log_name;
  const InsideFolder inside(temp.path());
  const std::string message = "Error reading profile-1: \"1.save\" could not be read";
  report_error_once(message);
  report_error_once(message);
  // The second call found the entry of the first and added nothing.
  EXPECT_EQ(lines_of(read_file(log)).size(), 1u);
  // A message that only begins or ends like it is another one.
  report_error_once(message + "; profile 1 starts anew");
  report_error_once("Error reading profile-1: \"1.save\"");
  report_error_once("could not be read");
  report_error_once(message);
  // The original, the longer text, its beginning and its end make four. The last call repeats the
  // original and adds none, though other entries now follow it.
  EXPECT_EQ(lines_of(read_file(log)).size(), 4u);
  // An entry the player has cleared away is written again.
  std::ofstream(log, std::ios::trunc) << "2024-03-05 14:07:09 UTC some other entry\n";
  report_error_once(message);
  const auto lines = lines_of(read_file(log));
  // The other entry plus the message written anew: what counts is what the file holds now, not
  // what was reported earlier.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[1], MatchesRegex(k_time + R"(( \(.*\))? Error reading profile-1: .*)"));
  report_error_once(message);
  EXPECT_EQ(lines_of(read_file(log)).size(), 2u);
}

TEST(ErrorReporter, AMessageFartherBackThanTheSearchIsWrittenAgain) {
  TempDir temp;
  const auto log = temp.path() / k_error_log_name;
  const InsideFolder inside(temp.path());
  const std::string message = "Error reading settings: it could not be read";
  // The filler is as long as the searched stretch, and its newline comes on top, so the old entry
  // lies wholly before that stretch.
  std::ofstream(log) << "2024-03-05 14:07:09 UTC " << message << "\n"
                     << std::string(k_searched_log_bytes, '.') << "\n";
  report_error_once(message);
  // The old entry, the filler and the new entry. The repeat below finds the new one near the end,
  // so the count stays at three.
  EXPECT_EQ(lines_of(read_file(log)).size(), 3u);
  report_error_once(message);
  EXPECT_EQ(lines_of(read_file(log)).size(), 3u);
}

}  // namespace
}  // namespace tessarine::platform
