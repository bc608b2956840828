// The tutorial overlays a profile remembers as shown, named as the saves write them.
// Any thread: constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessarine::compute::progress {

// One kind of tutorial overlay. ORDER: k_overlay_names lists the names in this order.
enum class Overlay : std::uint8_t {
  TypeHere,
  AddSomeLines,
  PressPlay,
  GetToTheExit,
  ExitLevel,
  UsePips,
  OneCodeManyPips,
  SolveFirstStage,
  SolveAllStages,
  CodeReference,
  CloseCodeReference,
  TryRunningIt,
  MessageArchive,
  ChangeSpeed,
  PauseButton,
  StepThroughCode,
  StepThroughCodeAlt,
  ReadComparison,
  GetToTheHiddenExit,
  BranchSelect,
  BranchSelect2,
  DarkStage,
  DarkStage2,
  FailDarkStage,
  FailDarkStage2,
};

// The saved name of each overlay, in enumeration order.
inline constexpr std::array<std::string_view, 25> k_overlay_names = {
    "TypeHere",           "AddSomeLines",   "PressPlay",          "GetToTheExit",
    "ExitLevel",          "UsePips",        "OneCodeManyPips",    "SolveFirstStage",
    "SolveAllStages",     "CodeReference",  "CloseCodeReference", "TryRunningIt",
    "MessageArchive",     "ChangeSpeed",    "PauseButton",        "StepThroughCode",
    "StepThroughCodeAlt", "ReadComparison", "GetToTheHiddenExit", "BranchSelect",
    "BranchSelect2",      "DarkStage",      "DarkStage2",         "FailDarkStage",
    "FailDarkStage2"};

// The saved name of an overlay.
[[nodiscard]] constexpr std::string_view overlay_name(Overlay overlay) {
  return k_overlay_names[static_cast<std::size_t>(overlay)];
}

}  // namespace tessarine::compute::progress
