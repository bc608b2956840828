// kestrel-run: a developer tool that runs one program file unpaced, with no game functions, and
// prints its result. The program runs on a thread like the game's runtime thread (8 MiB stack).
//
//   kestrel-run [--bare] FILE
//
// Standard output: one line, the result number or the error as the code editor shows it.
// Standard error: one line of statistics. Exit status 0 for any result, 2 when the file cannot
// be read or the arguments are wrong. --bare runs straight through the interpreter with hooks
// that only count; without it the program also runs that way for now.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "kestrel_lang/src/counting_hooks.hpp"
#include "kestrel_lang/src/interpreter.hpp"
#include "kestrel_lang/src/parser.hpp"
#include "platform/src/thread.hpp"

namespace {

constexpr std::size_t k_runtime_stack_size = 8 * 1024 * 1024;  // the game's runtime thread
constexpr int k_exit_bad_input = 2;

struct RunReport {
  std::string line;
  std::uint64_t nodes = 0;
  double seconds = 0;
};

RunReport run_text(const std::string& text) {
  RunReport report;
  const kestrel::LangResult<kestrel::AstNode> program = kestrel::parse_program(text);
  if (!program) {
    report.line = kestrel::to_string(program.error());
    return report;
  }
  kestrel::CountingHooks hooks;
  kestrel::Interpreter interpreter(kestrel::k_game_stack_limit, hooks);
  const auto start = std::chrono::steady_clock::now();
  const kestrel::LangResult<std::int32_t> result =
      kestrel::to_run_result(interpreter.eval_node(*program));
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.nodes = interpreter.evaluated_nodes();
  report.line = result ? std::to_string(*result) : kestrel::to_string(result.error());
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--bare") continue;
    if (!path.empty() || arg.starts_with("--")) {
      fmt::print(stderr, "usage: kestrel-run [--bare] FILE\n");
      return k_exit_bad_input;
    }
    path = arg;
  }
  if (path.empty()) {
    fmt::print(stderr, "usage: kestrel-run [--bare] FILE\n");
    return k_exit_bad_input;
  }
  std::ifstream file{std::string(path), std::ios::binary};
  if (!file) {
    fmt::print(stderr, "kestrel-run: cannot read {}\n", path);
    return k_exit_bad_input;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

  RunReport report;
  auto thread = tessarine::platform::spawn_named("kestrel-exe", k_runtime_stack_size,
                                                 [&] { report = run_text(text); });
  if (!thread) {
    fmt::print(stderr, "kestrel-run: cannot start the runtime thread: {}\n", thread.error());
    return k_exit_bad_input;
  }
  if (!thread->join()) return k_exit_bad_input;

  fmt::print("{}\n", report.line);
  const double rate = report.seconds > 0 ? static_cast<double>(report.nodes) / report.seconds : 0;
  fmt::print(stderr, "nodes: {} seconds: {:.6f} nodes/s: {:.0f}\n", report.nodes, report.seconds,
             rate);
  return 0;
}
