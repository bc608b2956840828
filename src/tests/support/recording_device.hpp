// A GPU device that records what it is asked to do instead of drawing, for tests and CPU-only
// benchmarks of drawing code. Test thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gpu/device.hpp"
#include "gpu/program_interface.hpp"

namespace tessarine::gpu::test_support {

// One call the device received.
struct RecordedCall {
  enum class Kind : std::uint8_t {
    CreateBuffer,
    CreateTexture,
    CreateView,
    CreateSampler,
    LinkProgram,
    CreatePipeline,
    ClearColor,
    ClearDepth,
    ClearStencil,
    UpdateBuffer,
    UpdateTexture,
    Copy,
    Draw,
    Submit,
    Finish,
  };

  Kind kind = Kind::Draw;
  std::uint64_t serial = 0;                   // the object made, written, cleared or drawn with
  std::size_t offset = 0;                     // UpdateBuffer: where the bytes went
  std::size_t size = 0;                       // CreateBuffer, UpdateBuffer, UpdateTexture: bytes
  std::uint8_t level = 0;                     // UpdateTexture: the level written
  Rect region{};                              // UpdateTexture: the texels written
  std::vector<std::byte> bytes;               // UpdateBuffer, when the device keeps bytes
  DrawSlice slice{};                          // Draw (its index buffer pointer is cleared)
  std::vector<std::uint64_t> vertex_buffers;  // Draw: serials in binding order
};

// The recording device. Objects it makes are checked as lightly as the real device checks them.
class RecordingDevice final : public Device {
 public:
  RecordingDevice();

  // Every call so far, in order.
  std::vector<RecordedCall> calls;
  // Whether UpdateBuffer records keep a copy of the bytes written.
  bool keep_bytes = true;
  // The interface every linked program reports; empty unless a test sets it. While it is empty,
  // pipelines that require every binding used are accepted.
  ProgramInterface program_interface;
  // When set, the next link_program fails with this error.
  std::optional<Error> link_failure;

  // Sets the largest texture side the device reports (16384 unless set).
  void set_max_texture_size(std::uint32_t size) { capabilities_.max_texture_size = size; }
  // Makes the device keep block-compressed mip chains decoded, as a software rasteriser does.
  void set_keeps_chains_decoded(bool decoded) { capabilities_.keeps_chains_decoded = decoded; }

  // The calls of one kind.
  [[nodiscard]] std::vector<const RecordedCall*> of_kind(RecordedCall::Kind kind) const;
  // The current contents of a buffer this device made.
  [[nodiscard]] std::span<const std::byte> contents(const Buffer& buffer) const;

  [[nodiscard]] const Capabilities& capabilities() const override { return capabilities_; }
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
  RecordedCall& record(RecordedCall::Kind kind, std::uint64_t serial);

  Capabilities capabilities_;
};

}  // namespace tessarine::gpu::test_support
