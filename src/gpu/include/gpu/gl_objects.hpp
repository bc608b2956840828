// The OpenGL objects behind the GPU layer's handles, shared by the device and the program
// linker. Main thread only.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/device.hpp"
#include "gpu/program_interface.hpp"

namespace tessarine::gpu {

// What the device's objects share with it: whether the context still exists, the framebuffers
// made for pairs of colour and depth targets, and the clears not yet carried out.
struct GlShared {
  struct Framebuffer {
    std::uint64_t color = 0;  // serial of the colour target, 0 for none
    std::uint64_t depth = 0;  // serial of the depth target, 0 for none
    GLuint name = 0;
  };

  // The clears of one texture, or of the window's buffers, waiting for the texture's next use.
  // A clear carried out in the framebuffer of the draw that follows it costs a software
  // rasteriser no pass of its own over the target, and a target cleared again before any use
  // is never cleared at all.
  struct PendingClear {
    std::uint64_t texture = 0;  // serial of the texture, 0 for the window's buffers
    std::optional<std::array<float, 4>> color;
    std::optional<float> depth;
    std::optional<std::uint8_t> stencil;

    [[nodiscard]] bool empty() const { return !color && !depth && !stencil; }
  };

  bool alive = true;
  // The bytes the driver holds for the textures alive, in the form it keeps them.
  std::uint64_t texture_bytes = 0;
  std::vector<Framebuffer> framebuffers;
  std::vector<PendingClear> pending_clears;
  // The framebuffer that carries out a waiting clear of a texture no target is drawing into;
  // 0 until first needed.
  GLuint clear_framebuffer = 0;

  // Deletes the framebuffers that draw into the target with `serial`.
  void forget_target(std::uint64_t serial);
  // The waiting clears of the texture (0: the window), made on first use.
  PendingClear& pending_clear(std::uint64_t texture);
  // The waiting clears of the texture (0: the window), or null.
  PendingClear* find_pending_clear(std::uint64_t texture);
  // Drops the waiting clears of a texture that is gone.
  void forget_clears(std::uint64_t texture);
};

// A GL buffer object.
class GlBuffer final : public Buffer {
 public:
  GlBuffer(const Device* owner, BufferDesc desc, GLuint gl_name,
           std::shared_ptr<GlShared> shared_state)
      : Buffer(owner, desc), name(gl_name), shared(std::move(shared_state)) {}
  ~GlBuffer() override;

  const GLuint name;
  const std::shared_ptr<GlShared> shared;
};

// A GL texture object.
class GlTexture final : public Texture {
 public:
  GlTexture(const Device* owner, TextureDesc desc, GLuint gl_name,
            std::shared_ptr<GlShared> shared_state, std::uint64_t storage_bytes)
      : Texture(owner, desc),
        name(gl_name),
        shared(std::move(shared_state)),
        stored_bytes(storage_bytes),
        bound_levels{0, static_cast<std::uint8_t>(desc.levels - 1)} {
    shared->texture_bytes += stored_bytes;
  }
  ~GlTexture() override;

  const GLuint name;
  const std::shared_ptr<GlShared> shared;
  // What the driver holds for the texture's levels, counted in GlShared::texture_bytes.
  const std::uint64_t stored_bytes;
  // The base and maximum level the texture is set to; views of other ranges change them.
  mutable LevelRange bound_levels;
};

// A level range of a texture; GL 3.3 has no view objects, the range is set when bound.
class GlShaderView final : public ShaderView {
 public:
  GlShaderView(const Device* owner, TextureHandle texture, LevelRange levels)
      : ShaderView(owner, std::move(texture), levels) {}
};

// A colour target; its framebuffers go when it goes.
class GlRenderTarget final : public RenderTarget {
 public:
  GlRenderTarget(const Device* owner, TextureHandle texture, std::uint16_t width,
                 std::uint16_t height, Format format, std::shared_ptr<GlShared> shared_state)
      : RenderTarget(owner, std::move(texture), width, height, format),
        shared(std::move(shared_state)) {}
  ~GlRenderTarget() override { shared->forget_target(serial()); }

  const std::shared_ptr<GlShared> shared;
};

// A depth-stencil target; its framebuffers go when it goes.
class GlDepthTarget final : public DepthTarget {
 public:
  GlDepthTarget(const Device* owner, TextureHandle texture, std::uint16_t width,
                std::uint16_t height, std::shared_ptr<GlShared> shared_state)
      : DepthTarget(owner, std::move(texture), width, height), shared(std::move(shared_state)) {}
  ~GlDepthTarget() override { shared->forget_target(serial()); }

  const std::shared_ptr<GlShared> shared;
};

// A GL sampler object.
class GlSampler final : public Sampler {
 public:
  GlSampler(const Device* owner, SamplerDesc desc, GLuint gl_name,
            std::shared_ptr<GlShared> shared_state)
      : Sampler(owner, desc), name(gl_name), shared(std::move(shared_state)) {}
  ~GlSampler() override;

  const GLuint name;
  const std::shared_ptr<GlShared> shared;
};

// A linked GL program with what it reads and writes.
class GlProgram final : public Program {
 public:
  GlProgram(const Device* owner, GLuint gl_name, ProgramInterface reflected,
            std::shared_ptr<GlShared> shared_state)
      : Program(owner),
        name(gl_name),
        interface(std::move(reflected)),
        shared(std::move(shared_state)) {}
  ~GlProgram() override;

  const GLuint name;
  const ProgramInterface interface;
  const std::shared_ptr<GlShared> shared;
  // The pipeline whose block bindings and texture units the program is set up for.
  mutable std::uint64_t configured_for = 0;
};

// A program matched to its definition, with a vertex array of its own.
class GlPipeline final : public Pipeline {
 public:
  GlPipeline(const Device* owner, Primitive primitive, Rasterizer rasterizer, PipelineInit init,
             std::shared_ptr<const GlProgram> linked, PipelineLayout matched, GLuint array,
             std::shared_ptr<GlShared> shared_state)
      : Pipeline(owner, primitive, rasterizer, std::move(init)),
        program(std::move(linked)),
        layout(std::move(matched)),
        vertex_array(array),
        shared(std::move(shared_state)),
        bound_buffers(this->init().vertex_buffers.size(), 0),
        bound_starts(this->init().vertex_buffers.size(), 0) {}
  ~GlPipeline() override;

  const std::shared_ptr<const GlProgram> program;
  const PipelineLayout layout;
  const GLuint vertex_array;
  const std::shared_ptr<GlShared> shared;
  // What the vertex array points at, so unchanged bindings are not set again.
  mutable std::vector<std::uint64_t> bound_buffers;  // serial per vertex buffer slot
  mutable std::vector<std::uint32_t> bound_starts;   // first instance per slot
  mutable std::uint64_t bound_index_buffer = 0;
};

// Compiles and links the two stages and reads the program's interface.
Result<ProgramHandle> gl_link_program(const Device* owner, const std::shared_ptr<GlShared>& shared,
                                      std::string_view vertex_source,
                                      std::string_view fragment_source);

}  // namespace tessarine::gpu
