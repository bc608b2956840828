// Silences the game's logging in every fuzz target. Readers log what they skip or refuse (an
// unknown code-block flag with its raw bytes, a name they cannot use), and at fuzzing speed
// those lines would take most of the time and fill the disk. libFuzzer calls this once before
// the first input; the corpus replay calls it too. Main thread.
#include "platform/log.hpp"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The first logger reads SPDLOG_LEVEL; made before the filter, it cannot undo it afterwards.
  (void)tessarine::platform::logger("fuzz");
  tessarine::platform::apply_log_filter("off");
  return 0;
}
