// The tutorial overlays a profile remembers as shown, named as the saves write them.
// Any thread: constant tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessarine::compute::progress {

// The overlays by member name, which is also the saved name.
// ORDER: the value is the position in this table.
#define TESSARINE_OVERLAYS(X) \
  X(TypeHere)                 \
  X(AddSomeLines)             \
  X(PressPlay)                \
  X(GetToTheExit)             \
  X(ExitLevel)                \
  X(UsePips)                  \
  X(OneCodeManyPips)          \
  X(SolveFirstStage)          \
  X(SolveAllStages)           \
  X(CodeReference)            \
  X(CloseCodeReference)       \
  X(TryRunningIt)             \
  X(MessageArchive)           \
  X(ChangeSpeed)              \
  X(PauseButton)              \
  X(StepThroughCode)          \
  X(StepThroughCodeAlt)       \
  X(ReadComparison)           \
  X(GetToTheHiddenExit)       \
  X(BranchSelect)             \
  X(BranchSelect2)            \
  X(DarkStage)                \
  X(DarkStage2)               \
  X(FailDarkStage)            \
  X(FailDarkStage2)

#define TESSARINE_OVERLAY_ENUMERATOR(member) member,
// One kind of tutorial overlay.
enum class Overlay : std::uint8_t { TESSARINE_OVERLAYS(TESSARINE_OVERLAY_ENUMERATOR) };
#undef TESSARINE_OVERLAY_ENUMERATOR

#define TESSARINE_OVERLAY_NAME(member) std::string_view(#member),
// The saved name of each overlay, in table order.
inline constexpr auto k_overlay_names = std::to_array({TESSARINE_OVERLAYS(TESSARINE_OVERLAY_NAME)});
#undef TESSARINE_OVERLAY_NAME

// The saved name of an overlay.
[[nodiscard]] constexpr std::string_view overlay_name(Overlay overlay) {
  return k_overlay_names[static_cast<std::size_t>(overlay)];
}

}  // namespace tessarine::compute::progress
