// What a running program and the game hand each other besides the reports themselves: how a
// reported node counts, a call of a game function and the game's answer to it. Plain values,
// sent between the run's thread and the thread that owns its controller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kestrel_lang/token.hpp"

namespace kestrel {

// How the game counts a reported node: calls, declarations, everything else.
enum class PhaseKind : std::uint8_t { Call = 0, Assignment = 1, Other = 2 };

// The stages of a run that may take a while without reporting a node: building the
// interpreter's form of the program, and ordering the names a not-found error lists. A cancel
// reaches both, as it reaches every reported node and every loop pass of the evaluation.
enum class RunStage : std::uint8_t { Compiling, Suggesting };

// A program's call of a game function: the callee's signature and its arguments in order.
struct ExternalCall {
  Token id;
  std::vector<std::pair<std::int32_t, std::uint8_t>> args;

  friend bool operator==(const ExternalCall&, const ExternalCall&) = default;
};

// The game's answer to an ExternalCall: the call's value, or a text that ends the run.
struct ExternalCallAnswer {
  // The value of the call, with the flag of the game function's result.
  struct Number {
    std::int32_t number = 0;
    std::uint8_t flag = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  // A failure of the call; the run ends with this message at the call's span.
  struct Error {
    std::string text;
    friend bool operator==(const Error&, const Error&) = default;
  };

  std::variant<Number, Error> data;

  friend bool operator==(const ExternalCallAnswer&, const ExternalCallAnswer&) = default;
};

}  // namespace kestrel
