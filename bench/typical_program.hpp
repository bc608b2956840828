// The typical player program the language benchmarks read: about 500 lines with functions,
// loops, conditions, sequences, calls, comments and indentation. Single-threaded.
#pragma once

#include <string>

namespace bench {

// Sections of 30 lines each (with the blank line after it).
inline constexpr int k_typical_program_sections = 17;

// The whole program text: k_typical_program_sections sections with their own names.
std::string typical_program();

}  // namespace bench
