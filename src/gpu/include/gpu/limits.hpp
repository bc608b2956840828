// The limits of the game's drawing side, each with the reason it has that value. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessarine::gpu {

// Every pipeline of the game draws into one colour target; OpenGL 3.3 has no per-target blend.
inline constexpr std::size_t k_max_color_targets = 1;

// OpenGL 3.3 guarantees 16 texture image units to the fragment stage.
inline constexpr std::size_t k_max_texture_slots = 16;

// OpenGL 3.3 guarantees 12 uniform blocks per stage, and 36 binding points in all.
inline constexpr std::size_t k_max_constant_blocks = 12;

// OpenGL 3.3 guarantees 16 vertex attributes.
inline constexpr std::size_t k_max_vertex_attributes = 16;

// Texture sizes are stored as 16-bit values; the GPU's own maximum is usually far lower.
inline constexpr std::uint32_t k_max_texture_side = 65535;

// A full mip chain of the largest texture side has 16 levels.
inline constexpr std::size_t k_max_mip_levels = 16;

// Compile and link logs beyond this are cut: the first lines name the fault.
inline constexpr std::size_t k_max_shader_log_bytes = 16384;

}  // namespace tessarine::gpu
