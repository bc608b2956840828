// The GPU device: creates buffers, textures, views, samplers, programs and pipelines, and runs
// clears, uploads, copies and draws. One interface with an OpenGL backend and test fakes, so
// drawing code can be tested without a GPU. Main thread only (the thread whose GL context is
// current).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "gpu/types.hpp"

namespace tessarine::gpu {

class Device;

// The base of every object a device makes. Objects are shared: whoever holds a handle keeps the
// object alive, and the last handle releases it. Each has a serial number unique in the process.
class Resource {
 public:
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource() = default;

  // The device that made the object; objects of one device are never given to another.
  [[nodiscard]] const Device* owner() const { return owner_; }
  // A number no other object of this process has.
  [[nodiscard]] std::uint64_t serial() const { return serial_; }

 protected:
  explicit Resource(const Device* owner);

 private:
  const Device* owner_;
  std::uint64_t serial_;
};

// Vertex, index or constant data on the GPU.
class Buffer : public Resource {
 public:
  [[nodiscard]] const BufferDesc& desc() const { return desc_; }

 protected:
  Buffer(const Device* owner, BufferDesc desc) : Resource(owner), desc_(desc) {}

 private:
  BufferDesc desc_;
};

// A 2-D texture with its mip levels.
class Texture : public Resource {
 public:
  [[nodiscard]] const TextureDesc& desc() const { return desc_; }

 protected:
  Texture(const Device* owner, TextureDesc desc) : Resource(owner), desc_(desc) {}

 private:
  TextureDesc desc_;
};

using BufferHandle = std::shared_ptr<Buffer>;
using TextureHandle = std::shared_ptr<Texture>;

// A texture as pipelines sample it: a range of its levels.
class ShaderView : public Resource {
 public:
  [[nodiscard]] const TextureHandle& texture() const { return texture_; }
  [[nodiscard]] LevelRange levels() const { return levels_; }

 protected:
  ShaderView(const Device* owner, TextureHandle texture, LevelRange levels)
      : Resource(owner), texture_(std::move(texture)), levels_(levels) {}

 private:
  TextureHandle texture_;
  LevelRange levels_;
};

// Something pipelines draw colour into: level 0 of a texture, or the window's colour buffer.
class RenderTarget : public Resource {
 public:
  [[nodiscard]] std::uint16_t width() const { return width_; }
  [[nodiscard]] std::uint16_t height() const { return height_; }
  [[nodiscard]] Format format() const { return format_; }
  // The texture drawn into; empty for the window's colour buffer.
  [[nodiscard]] const TextureHandle& texture() const { return texture_; }
  [[nodiscard]] bool is_window() const { return texture_ == nullptr; }

 protected:
  RenderTarget(const Device* owner, TextureHandle texture, std::uint16_t width,
               std::uint16_t height, Format format)
      : Resource(owner),
        texture_(std::move(texture)),
        width_(width),
        height_(height),
        format_(format) {}

 private:
  TextureHandle texture_;
  std::uint16_t width_;
  std::uint16_t height_;
  Format format_;
};

// A depth-stencil buffer pipelines test against: level 0 of a texture, or the window's.
class DepthTarget : public Resource {
 public:
  [[nodiscard]] std::uint16_t width() const { return width_; }
  [[nodiscard]] std::uint16_t height() const { return height_; }
  // The texture; empty for the window's depth-stencil buffer.
  [[nodiscard]] const TextureHandle& texture() const { return texture_; }
  [[nodiscard]] bool is_window() const { return texture_ == nullptr; }

 protected:
  DepthTarget(const Device* owner, TextureHandle texture, std::uint16_t width, std::uint16_t height)
      : Resource(owner), texture_(std::move(texture)), width_(width), height_(height) {}

 private:
  TextureHandle texture_;
  std::uint16_t width_;
  std::uint16_t height_;
};

// Filtering and wrapping for sampled textures.
class Sampler : public Resource {
 public:
  [[nodiscard]] const SamplerDesc& desc() const { return desc_; }

 protected:
  Sampler(const Device* owner, SamplerDesc desc) : Resource(owner), desc_(desc) {}

 private:
  SamplerDesc desc_;
};

// A linked pair of GLSL stages.
class Program : public Resource {
 protected:
  using Resource::Resource;
};

// A program with its fixed state and the declared inputs it was matched against.
class Pipeline : public Resource {
 public:
  [[nodiscard]] Primitive primitive() const { return primitive_; }
  [[nodiscard]] const Rasterizer& rasterizer() const { return rasterizer_; }
  [[nodiscard]] const PipelineInit& init() const { return init_; }

 protected:
  Pipeline(const Device* owner, Primitive primitive, Rasterizer rasterizer, PipelineInit init)
      : Resource(owner), primitive_(primitive), rasterizer_(rasterizer), init_(std::move(init)) {}

 private:
  Primitive primitive_;
  Rasterizer rasterizer_;
  PipelineInit init_;
};

using ShaderViewHandle = std::shared_ptr<ShaderView>;
using RenderTargetHandle = std::shared_ptr<RenderTarget>;
using DepthTargetHandle = std::shared_ptr<DepthTarget>;
using SamplerHandle = std::shared_ptr<Sampler>;
using ProgramHandle = std::shared_ptr<Program>;
using PipelineHandle = std::shared_ptr<Pipeline>;

// The window's colour and depth-stencil buffers as targets.
struct WindowTargets {
  RenderTargetHandle color;
  DepthTargetHandle depth;
};

// A texture bound to a pipeline's texture slot.
struct TextureBinding {
  const ShaderView* view = nullptr;
  const Sampler* sampler = nullptr;
};

// What one draw binds, in the declaration order of the pipeline's PipelineInit.
struct DrawBindings {
  std::span<const Buffer* const> vertex_buffers;
  std::span<const Buffer* const> constant_buffers;
  std::span<const TextureBinding> textures;
  const RenderTarget* color_target = nullptr;     // required when the pipeline declares one
  const DepthTarget* depth_target = nullptr;      // required when the pipeline declares one
  std::array<std::uint8_t, 2> stencil_ref{0, 0};  // front, back
};

// Which vertices (or indices) and instances one draw covers.
struct DrawSlice {
  std::uint32_t start = 0;  // first vertex, or first index with an index buffer
  std::uint32_t count = 0;  // vertices, or indices
  std::int32_t base_vertex = 0;
  std::uint32_t instance_start = 0;
  std::uint32_t instances = 0;           // 0: not instanced
  const Buffer* index_buffer = nullptr;  // 16- or 32-bit indices by its stride; null: none
};

// Names and limits of the GPU.
struct Capabilities {
  std::string vendor;
  std::string renderer;
  std::string version;
  std::uint32_t max_texture_size = 0;
  // Block-compressed textures of more than one level are kept decoded as 8-bit sRGB RGBA. A
  // software rasteriser samples a mip chain between two of its levels about twice as fast
  // decoded, while a one-level picture, drawn near its own size or larger, samples as fast from
  // its blocks and keeps them in an eighth (DXT1) or a quarter (DXT5) of the memory.
  bool keeps_chains_decoded = false;

  // Whether a texture of `desc` is kept decoded: a loader may as well decode its levels itself,
  // off the GL thread, and make an Rgba8Srgb texture of them.
  [[nodiscard]] bool keeps_decoded(const TextureDesc& desc) const {
    return keeps_chains_decoded && is_compressed(desc.format) && desc.levels > 1;
  }
};

// The GPU device. Misuse that only a programming fault can cause (an object of another device,
// bindings that do not fit the pipeline, targets of different sizes) stops the program through
// `fatal`; what a driver can refuse is returned as an Error.
class Device {
 public:
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  virtual ~Device() = default;

  // The GPU's names and limits.
  [[nodiscard]] virtual const Capabilities& capabilities() const = 0;

  // A buffer; `data` fills it (required for immutable buffers, optional for dynamic ones).
  virtual Result<BufferHandle> create_buffer(const BufferDesc& desc,
                                             std::span<const std::byte> data) = 0;

  // A texture; `levels` holds the data of every mip level from level 0, each exactly
  // level_bytes in size, or is empty for a texture that is drawn or copied into.
  virtual Result<TextureHandle> create_texture(
      const TextureDesc& desc, std::span<const std::span<const std::byte>> levels) = 0;

  // A view of `levels` of a texture made for shader use.
  virtual Result<ShaderViewHandle> create_shader_view(const TextureHandle& texture,
                                                      LevelRange levels) = 0;

  // Level 0 of a colour texture made for render-target use, as a colour target.
  virtual Result<RenderTargetHandle> create_render_target(const TextureHandle& texture) = 0;

  // Level 0 of a depth-stencil texture made for render-target use, as a depth target.
  virtual Result<DepthTargetHandle> create_depth_target(const TextureHandle& texture) = 0;

  // The window's buffers at the window's current size.
  virtual WindowTargets window_targets(std::uint16_t width, std::uint16_t height) = 0;

  // A sampler.
  virtual Result<SamplerHandle> create_sampler(const SamplerDesc& desc) = 0;

  // Compiles both GLSL sources and links them. Programs are never changed once linked, so a
  // device may hand out one program for every link of the same two sources.
  virtual Result<ProgramHandle> link_program(std::string_view vertex_source,
                                             std::string_view fragment_source) = 0;

  // A pipeline over `program`: every input the program uses is matched by name against `init`;
  // an input `init` does not declare, or one whose type differs, fails with ErrorKind::Pipeline.
  // The pipeline keeps what it needs of the program.
  virtual Result<PipelineHandle> create_pipeline(const ProgramHandle& program, Primitive primitive,
                                                 const Rasterizer& rasterizer,
                                                 const PipelineInit& init) = 0;

  // Clears a colour target to a linear colour (stored sRGB-encoded in sRGB targets).
  virtual void clear_color(const RenderTarget& target, const std::array<float, 4>& color) = 0;

  // Clears the depth of a depth target.
  virtual void clear_depth(const DepthTarget& target, float depth) = 0;

  // Clears the stencil of a depth target.
  virtual void clear_stencil(const DepthTarget& target, std::uint8_t value) = 0;

  // Writes `data` into a dynamic buffer at `offset`. A write at offset 0 starts the buffer
  // afresh: what lies beyond the data is undefined afterwards, and the GPU need not wait for
  // draws still reading the old contents (every game upload rewrites a buffer from its start).
  virtual Result<void> update_buffer(const Buffer& buffer, std::size_t offset,
                                     std::span<const std::byte> data) = 0;

  // Writes tightly packed texels into `region` of `level` of a texture made for transfer use;
  // rows run from region.y upwards in the texture's own row order. For a block-compressed
  // texture kept as blocks the region is whole 4 x 4 blocks (its offsets multiples of 4, its
  // sides too unless they reach the level's edge) and `data` holds them row of blocks by row.
  virtual Result<void> update_texture(const Texture& texture, std::uint8_t level, Rect region,
                                      std::span<const std::byte> data) = 0;

  // Copies the whole of a colour target into level 0 of a texture made for transfer use, at
  // (0, 0), rows in the target's order (the bottom row first, as OpenGL stores them).
  virtual Result<void> copy_to_texture(const RenderTarget& source, const Texture& destination) = 0;

  // Copies the whole of a colour target onto another of the same size and format (the window's
  // colour buffer included), byte for byte: no sRGB conversion, no blending.
  virtual Result<void> copy_target(const RenderTarget& source, const RenderTarget& destination) = 0;

  // Draws `slice` with `pipeline` and `bindings`.
  virtual void draw(const Pipeline& pipeline, const DrawBindings& bindings,
                    const DrawSlice& slice) = 0;

  // The stored RGBA bytes of `rect` of a colour target (sRGB-encoded for sRGB targets), rows
  // from the top, with `rect` measured from the target's top-left corner.
  virtual Result<std::vector<std::uint8_t>> read_pixels(const RenderTarget& target, Rect rect) = 0;

  // Hands the recorded work to the GPU.
  virtual void submit() = 0;

  // Waits until the GPU has finished all work.
  virtual void finish() = 0;
};

// The value of `result`, or stops the program with `what` (when given), ": " and the error's
// message.
template <typename T>
T or_fatal(Result<T> result, std::string_view what = {});

// Stops the program with `what` (when given), ": " and the error's message.
[[noreturn]] void fatal_error(const Error& error, std::string_view what = {});

template <typename T>
T or_fatal(Result<T> result, std::string_view what) {
  if (!result) fatal_error(result.error(), what);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace tessarine::gpu
