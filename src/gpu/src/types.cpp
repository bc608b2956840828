// Format facts, error construction and type names of the GPU layer. Any thread.
#include "gpu/types.hpp"

#include <algorithm>
#include <utility>

namespace tessarine::gpu {

// The switch has no default label, so a compiler that checks enum coverage can point out a format
// added without a name; the return after it serves values outside the enumerators.
const char* format_name(Format format) {
  switch (format) {
    case Format::Rgba8Srgb:
      return "RGBA8 sRGB";
    case Format::Rgba8Unorm:
      return "RGBA8";
    case Format::R8Unorm:
      return "R8";
    case Format::Bc1RgbaSrgb:
      return "DXT1 sRGB";
    case Format::Bc3RgbaSrgb:
      return "DXT5 sRGB";
    case Format::Depth24Stencil8:
      return "D24S8";
  }
  return "unknown format";
}

bool is_compressed(Format format) {
  return format == Format::Bc1RgbaSrgb || format == Format::Bc3RgbaSrgb;
}

// Halves the side once per mip level, rounding down and stopping at 1: a side of 5 gives 5, 2, 1,
// 1. Shifting a 32-bit value by 32 or more is undefined, so such levels skip the shift.
std::uint32_t level_side(std::uint32_t side, std::uint32_t level) {
  return std::max<std::uint32_t>(1, level >= 32 ? 0 : side >> level);
}

std::size_t level_bytes(Format format, std::uint32_t width, std::uint32_t height) {
  // Widened before multiplying, so a 64-bit size_t holds products that would wrap in 32 bits.
  const std::size_t w = width;
  const std::size_t h = height;
  switch (format) {
    case Format::Rgba8Srgb:
    case Format::Rgba8Unorm:
    case Format::Depth24Stencil8:
      return w * h * 4;
    case Format::R8Unorm:
      return w * h;
    case Format::Bc1RgbaSrgb:
      // Stored as whole 4x4 blocks, rounded up: 5x5 texels take 2x2 blocks, 32 bytes here, and a
      // 1x1 level still takes a full block.
      return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case Format::Bc3RgbaSrgb:
      return ((w + 3) / 4) * ((h + 3) / 4) * 16;
  }
  return 0;
}

// The result converts to any std::expected with this Error type, whatever its value type.
std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{kind, std::move(message)});
}

const char* glsl_type_name(GlslType type) {
  switch (type) {
    case GlslType::Float:
      return "float";
    case GlslType::Vec2:
      return "vec2";
    case GlslType::Vec3:
      return "vec3";
    case GlslType::Vec4:
      return "vec4";
    case GlslType::Int:
      return "int";
    case GlslType::IVec2:
      return "ivec2";
    case GlslType::IVec3:
      return "ivec3";
    case GlslType::IVec4:
      return "ivec4";
    case GlslType::UInt:
      return "uint";
    case GlslType::UVec2:
      return "uvec2";
    case GlslType::UVec3:
      return "uvec3";
    case GlslType::UVec4:
      return "uvec4";
    case GlslType::Mat4:
      return "mat4";
    case GlslType::Sampler2D:
      return "sampler2D";
    case GlslType::Other:
      return "another type";
  }
  return "another type";
}

}  // namespace tessarine::gpu
