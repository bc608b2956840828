// The dynamic vertex buffer a brush streams its instances through, one `Instance` a vertex step.
// Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu/device.hpp"

namespace tessarine::draw {

template <class Instance>
inline constexpr std::uint32_t k_instance_stride = sizeof(Instance);

// Room for `count` instances.
template <class Instance>
gpu::BufferHandle create_instance_buffer(gpu::Device& device, std::size_t count) {
  constexpr std::uint32_t stride = k_instance_stride<Instance>;
  return gpu::or_fatal(device.create_buffer({gpu::BufferRole::Vertex, gpu::BufferUsage::Dynamic,
                                             static_cast<std::uint32_t>(count * stride), stride},
                                            {}));
}

}  // namespace tessarine::draw
