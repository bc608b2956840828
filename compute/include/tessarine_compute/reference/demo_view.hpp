// A live code demo as drawing reads it: the published copy of the demo's code entry and the
// block's flag. Made on the compute thread with every published state; read by the render side.
#pragma once

#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/markup/markup.hpp"

namespace tessarine::compute::reference {

// A live demo as drawing reads it: the program's entry with its run, the block's flag, and
// whether the demo waits between two runs.
struct DemoView {
  codeinput::CodeEntryView entry;
  markup::CodeBlockFlag flag;
  bool waiting = false;
};

}  // namespace tessarine::compute::reference
