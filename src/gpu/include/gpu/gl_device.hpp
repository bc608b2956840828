// The GPU device over OpenGL 3.3 core, loaded through libepoxy. Main thread only: every call
// needs the GL context that was current when the device was made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "gpu/device.hpp"
#include "platform/page_buffer.hpp"

namespace tessarine::gpu {

// The log target of texture storage: at debug level, every texture made or released with the
// bytes the driver holds for all of them.
inline constexpr std::string_view k_texture_log_target = "tessarine::gpu::textures";

struct GlShared;
class GlPipeline;

// The device of the GL context current on the calling thread. Objects it made may outlive it;
// once it is gone they no longer touch GL.
class GlDevice final : public Device {
 public:
  // A device over the current context; fails when there is none or it is older than 3.3 core.
  static Result<std::shared_ptr<GlDevice>> create();

  ~GlDevice() override;

  [[nodiscard]] const Capabilities& capabilities() const override { return capabilities_; }
  // The bytes the driver holds for the textures alive, in the form it keeps them.
  [[nodiscard]] std::uint64_t texture_bytes() const;
  Result<BufferHandle> create_buffer(const BufferDesc& desc,
                                     std::span<const std::byte> data) override;
  Result<TextureHandle> create_texture(const TextureDesc& desc,
                                       std::span<const std::span<const std::byte>> levels) override;
  Result<ShaderViewHandle> create_shader_view(const TextureHandle& texture,
                                              LevelRange levels) override;
  Result<RenderTargetHandle> create_render_target(const TextureHandle& texture) override;
  Result<DepthTargetHandle> create_depth_target(const TextureHandle& texture) override;
  WindowTargets window_targets(std::uint16_t width, std::uint16_t height) override;
  Result<SamplerHandle> create_sampler(const SamplerDesc& desc) override;
  Result<ProgramHandle> link_program(std::string_view vertex_source,
                                     std::string_view fragment_source) override;
  Result<PipelineHandle> create_pipeline(const ProgramHandle& program, Primitive primitive,
                                         const Rasterizer& rasterizer,
                                         const PipelineInit& init) override;
  void clear_color(const RenderTarget& target, const std::array<float, 4>& color) override;
  void clear_depth(const DepthTarget& target, float depth) override;
  void clear_stencil(const DepthTarget& target, std::uint8_t value) override;
  Result<void> update_buffer(const Buffer& buffer, std::size_t offset,
                             std::span<const std::byte> data) override;
  Result<void> update_texture(const Texture& texture, std::uint8_t level, Rect region,
                              std::span<const std::byte> data) override;
  Result<void> copy_to_texture(const RenderTarget& source, const Texture& destination) override;
  Result<void> copy_target(const RenderTarget& source, const RenderTarget& destination) override;
  void draw(const Pipeline& pipeline, const DrawBindings& bindings,
            const DrawSlice& slice) override;
  Result<std::vector<std::uint8_t>> read_pixels(const RenderTarget& target, Rect rect) override;
  void submit() override;
  void finish() override;

 private:
  GlDevice(std::shared_ptr<GlShared> shared, Capabilities capabilities, bool has_s3tc,
           bool has_storage);

  // Gives the bound texture room for `desc`'s levels.
  void allocate_bound_texture(const TextureDesc& desc);
  // Writes `data` (level_bytes of `desc`'s format) as level `level` of the bound texture.
  void write_bound_level(const TextureDesc& desc, std::uint32_t level,
                         std::span<const std::byte> data);

  // The framebuffer drawing into `color` and `depth` (either may be null), bound for drawing.
  void bind_draw_targets(const RenderTarget* color, const DepthTarget* depth);
  // The framebuffer reading `color`, bound for reading.
  void bind_read_target(const RenderTarget& color);
  // Carries out the waiting clears of `color` and `depth` (either may be null) in the bound draw
  // framebuffer, which draws into them.
  void clear_bound_targets(const RenderTarget* color, const DepthTarget* depth);
  // Carries out the waiting clears of `texture` in a framebuffer of its own, which stays bound.
  void clear_texture_now(const Texture& texture);
  // Carries out the waiting clears of the window's buffers; the window's framebuffer stays bound.
  void clear_window_now();
  template <typename T>
  const T& own(const Resource& resource, const char* what) const;

  // The stages of a draw that check resources, in the order it runs them; a binding that does
  // not fit the pipeline is fatal.
  void check_draw_bindings(const PipelineInit& init, const DrawBindings& bindings) const;
  void bind_constant_buffers(const GlPipeline& gl_pipeline,
                             std::span<const Buffer* const> buffers) const;
  void bind_textures(const GlPipeline& gl_pipeline, std::span<const TextureBinding> textures) const;
  void bind_vertex_buffers(const GlPipeline& gl_pipeline, std::span<const Buffer* const> buffers,
                           const DrawSlice& slice) const;
  void issue_draw(const GlPipeline& gl_pipeline, const DrawSlice& slice) const;

  std::shared_ptr<GlShared> shared_;
  Capabilities capabilities_;
  bool has_s3tc_;
  // Textures get storage of exactly their levels in one step (immutable storage).
  bool has_storage_;
  // Where compressed levels are decoded on their way to the GPU, kept for the next upload.
  platform::PageBuffer decoded_;
  // The programs linked so far, by their vertex and fragment sources, while anyone holds them:
  // a driver keeps a linked program's code and compiled forms, several hundred KiB each, and
  // many brushes link the same sources.
  std::map<std::pair<std::string, std::string>, std::weak_ptr<Program>, std::less<>> programs_;
};

}  // namespace tessarine::gpu
