// Lexing speed on typical program text: a player program of about 500 lines with functions,
// loops, conditions, sequences, comments and indentation, read token by token as the parser
// pulls it. Single-threaded.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kestrel_lang/parse.hpp"
#include "lexer.hpp"
#include "typical_program.hpp"

namespace {

void lex_program(benchmark::State& state) {
  const std::string text = bench::typical_program();
  std::size_t tokens = 0;
  for (auto _ : state) {
    kestrel::LexerState lexer(text);
    for (;;) {
      auto next = kestrel::next_token(lexer);
      if (!next) {
        state.SkipWithError(kestrel::to_string(next.error()).c_str());
        return;
      }
      benchmark::DoNotOptimize(next);
      ++tokens;
      if (next->token.is(kestrel::TokenKind::Eof)) break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["tokens_per_text"] =
      static_cast<double>(tokens) / static_cast<double>(state.iterations());
  state.counters["bytes_per_text"] = static_cast<double>(text.size());
}
BENCHMARK(lex_program);

void lex_all_program(benchmark::State& state) {
  const std::string text = bench::typical_program();
  for (auto _ : state) {
    auto names = kestrel::lex_all(text);
    benchmark::DoNotOptimize(names);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(lex_all_program);

}  // namespace
