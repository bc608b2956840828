// kestrel-run: a developer tool that runs one program file unpaced, with no game functions, and
// prints its result. The main thread plays the game: a run controller starts the run on its own
// "kestrel-exe" thread, and the main thread polls it without pause, draining every report, as
// the compute loop does for a dark stage.
//
//   kestrel-run [--bare [--tree | --compiled]] FILE
//   kestrel-run --help
//
// Standard output: one line, the result number or the error as the code editor shows it;
// --help prints the usage there.
// Standard error: one line of statistics, "nodes: N seconds: S nodes/s: R", where N counts the
// reports the polls received.
// Exit status 0 for a result (and for --help), 1 for a parse or run-time error of the program (a
// file longer than the language reads fails to parse; a program over its memory budget fails
// its run), 2 when the file cannot be read or the arguments are wrong, 101 when the run cannot
// start at all (reported as a fatal failure).
// --bare runs straight through the interpreter on a thread like the runtime thread (8 MiB
// stack), with hooks that only count, and N counts the nodes the hooks saw; --tree and
// --compiled choose how that run is evaluated (the compiled form by default), to compare the two.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "counting_hooks.hpp"
#include "interpreter.hpp"
#include "kestrel_lang/kestrel.hpp"
#include "kestrel_lang/limits.hpp"
#include "platform/fatal.hpp"
#include "platform/thread.hpp"

namespace {

constexpr int k_exit_result = 0;
constexpr int k_exit_language_error = 1;
constexpr int k_exit_bad_input = 2;

// Bytes read past the language's limit on program text: the longest character, so that the first
// character past the limit is read whole.
constexpr std::size_t k_bytes_past_limit = 4;

constexpr std::string_view k_usage =
    "usage: kestrel-run [--bare [--tree | --compiled]] FILE\n"
    "       kestrel-run --help\n";

struct RunReport {
  std::string line;
  bool failed = false;  // the program did not parse or its run ended in an error
  std::uint64_t nodes = 0;
  double seconds = 0;
};

// The result as the code editor shows it.
std::string show(const kestrel::LangResult<std::int32_t>& result) {
  return result ? std::to_string(*result) : kestrel::to_string(result.error());
}

// Runs the program with hooks that only count, on the calling thread.
RunReport run_bare(const std::string& text, kestrel::Evaluation evaluation) {
  RunReport report;
  const kestrel::LangResult<kestrel::SyntaxTree> program = kestrel::parse_program(text);
  if (!program) {
    report.line = kestrel::to_string(program.error());
    report.failed = true;
    return report;
  }
  const auto start = std::chrono::steady_clock::now();
  kestrel::LangResult<std::int32_t> result;
  try {
    kestrel::CountingHooks hooks;
    kestrel::Interpreter interpreter(kestrel::k_game_stack_limit, hooks, evaluation);
    result = kestrel::to_run_result(interpreter.eval_node(*program));
    report.nodes = interpreter.evaluated_nodes();
  } catch (const std::bad_alloc&) {
    // As a game run ends when the system refuses an allocation within the budget.
    result = kestrel::out_of_memory(program->root().span());
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.line = show(result);
  report.failed = !result;
  return report;
}

// Runs the program through a run controller, polling it until the result is in; counts the
// reports the polls received.
RunReport run_controlled(const std::string& text) {
  RunReport report;
  kestrel::LangResult<kestrel::SyntaxTree> program = kestrel::parse_program(text);
  if (!program) {
    report.line = kestrel::to_string(program.error());
    report.failed = true;
    return report;
  }
  kestrel::RunController controller(kestrel::PauseDuration{});
  const auto start = std::chrono::steady_clock::now();
  controller.start_run(std::move(*program));
  // Each poll drains every report in order, so the newest id tells how many came in.
  std::uint64_t received = 0;
  while (!controller.result()) {
    controller.poll_run();
    if (const auto& phase = controller.current_phase()) received = phase->id + 1;
  }
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.nodes = received;
  report.line = show(*controller.result());
  report.failed = !*controller.result();
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view path;
  bool bare = false;
  kestrel::Evaluation evaluation = kestrel::k_game_evaluation;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      fmt::print("{}", k_usage);
      return k_exit_result;
    }
    if (arg == "--bare") {
      bare = true;
      continue;
    }
    if (arg == "--tree" || arg == "--compiled") {
      evaluation = arg == "--tree" ? kestrel::Evaluation::Tree : kestrel::Evaluation::Compiled;
      continue;
    }
    if (!path.empty() || arg.starts_with("--")) {
      fmt::print(stderr, "{}", k_usage);
      return k_exit_bad_input;
    }
    path = arg;
  }
  if (path.empty()) {
    fmt::print(stderr, "{}", k_usage);
    return k_exit_bad_input;
  }
  std::ifstream file{std::string(path), std::ios::binary};
  if (!file) {
    fmt::print(stderr, "kestrel-run: cannot read {}\n", path);
    return k_exit_bad_input;
  }
  // What lies beyond the language's limit is never read: a few bytes past it are enough for
  // the parse to say where the text stops fitting.
  std::string text(kestrel::k_max_source_bytes + k_bytes_past_limit, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) {
    fmt::print(stderr, "kestrel-run: cannot read {}\n", path);
    return k_exit_bad_input;
  }
  text.resize(static_cast<std::size_t>(file.gcount()));

  RunReport report;
  if (bare) {
    auto thread = tessarine::platform::spawn_named("kestrel-exe", kestrel::k_runtime_stack_size,
                                                   [&] { report = run_bare(text, evaluation); });
    if (!thread) {
      fmt::print(stderr, "kestrel-run: cannot start the runtime thread: {}\n", thread.error());
      return k_exit_bad_input;
    }
    if (!thread->join()) return k_exit_bad_input;
  } else if (!tessarine::platform::run_guarded([&] { report = run_controlled(text); })) {
    // The controller could not start the run (a system short of threads or memory); the hook
    // has reported it, and the tool ends as the game does after a failure.
    return tessarine::platform::k_failure_exit_status;
  }

  fmt::print("{}\n", report.line);
  const double rate = report.seconds > 0 ? static_cast<double>(report.nodes) / report.seconds : 0;
  fmt::print(stderr, "nodes: {} seconds: {:.6f} nodes/s: {:.0f}\n", report.nodes, report.seconds,
             rate);
  return report.failed ? k_exit_language_error : k_exit_result;
}
