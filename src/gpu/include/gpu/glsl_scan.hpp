// Finds the output variables a GLSL fragment stage declares, which OpenGL 3.3 cannot list after
// linking, so that they can be bound to locations and matched against a pipeline's colour
// target. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessarine::gpu {

// The names of the global `out` variables of `source`, in the order they are declared; comments
// and preprocessor lines are skipped, and declarations inside functions or blocks are not global.
[[nodiscard]] std::vector<std::string> declared_outputs(std::string_view source);

}  // namespace tessarine::gpu
