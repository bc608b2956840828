// The typical player program the language benchmarks read.
#include "typical_program.hpp"

#include <fmt/format.h>

#include <string_view>

namespace bench {
namespace {

// One section of a program; {0} varies the names so sections do not repeat verbatim.
constexpr std::string_view k_section =
    R"(# section {0}: walk the corridor and sort what the scanner sees
fun walk_{0}(steps)
    var taken = 0
    while taken < steps
        if robo_scan() is 0
            robo_forward()
        else if taken % 2 is 1 and not blocked_{0}
            robo_left()
        else
            break
        taken += 1
    return taken

fun tally_{0}(values[], limit)
    var total = 0
    for i, v in values[]
        if v >= limit or v <= -limit
            continue
        total = total + v * {0} - (v / 3)
    return total

seq readings_{0}[] = 1, 2, 3, {0}, 42, 1000
var blocked_{0} = 0
loop
    var got = walk_{0}(readings_{0}[].size())
    readings_{0}[got % 6] = tally_{0}(readings_{0}[], 100)
    transmit(got, readings_{0}[0])   # tell the probe
    if got > {0}
        break
)";

}  // namespace

std::string typical_program() {
  std::string text;
  for (int i = 0; i < k_typical_program_sections; ++i) {
    text += fmt::format(fmt::runtime(k_section), i);
    text += '\n';
  }
  return text;
}

}  // namespace bench
