// The GL session every GL test draws with, opened once per test process. Test thread.
#pragma once

#include "gpu/gl_device.hpp"

namespace tessarine::gpu::test_support {

// The device of the process's GL context.
[[nodiscard]] GlDevice& gl_device();

}  // namespace tessarine::gpu::test_support
