// The recording GPU device. Test thread.
#include "recording_device.hpp"

#include <cstring>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::gpu::test_support {
namespace {

// Stands in for a GPU device in tests: it makes no graphics calls and instead appends an entry to
// `calls` for the work it is asked to do. Objects it creates carry their owning device and a
// serial; later calls check the owner first, then record the serial, so a test can follow one
// object through the list. Buffers hold real bytes, which contents() reads back, while textures
// and targets hold only their descriptions. Bad sizes and pipeline mismatches come back as error
// results, whereas foreign objects and wrong binding counts go to platform::fatal.
class FakeBuffer final : public Buffer {
 public:
  // The vector starts with desc.size zero bytes, so a 16-byte buffer created from 4 bytes of data
  // reads as those 4 followed by 12 zeros.
  FakeBuffer(const Device* owner, BufferDesc desc) : Buffer(owner, desc), contents(desc.size) {}
  // Written through const handles, as the GPU's copy of a buffer is.
  mutable std::vector<std::byte> contents;
};

// An object of the recording device: the base type with its constructor opened up.
template <typename Base>
class Fake final : public Base {
 public:
  template <typename... Args>
  explicit Fake(Args&&... args) : Base(std::forward<Args>(args)...) {}
};

using FakeTexture = Fake<Texture>;
using FakeView = Fake<ShaderView>;
using FakeRenderTarget = Fake<RenderTarget>;
using FakeDepthTarget = Fake<DepthTarget>;
using FakeSampler = Fake<Sampler>;
using FakeProgram = Fake<Program>;
using FakePipeline = Fake<Pipeline>;

// Compares device addresses, so two recording devices do not accept each other's objects. The
// casts to FakeBuffer rely on this check coming first: a buffer owned by this device was made by
// create_buffer and is therefore a FakeBuffer.
void check_owner(const Device* device, const Resource& resource) {
  if (resource.owner() != device) platform::fatal("GPU object used with another device");
}

}  // namespace

// Fixed values, so code that adapts to the capabilities behaves the same on every machine.
RecordingDevice::RecordingDevice() {
  capabilities_.vendor = "Recording";
  capabilities_.renderer = "recording device";
  capabilities_.version = "3.3";
  capabilities_.max_texture_size = 16384;
}

// Fields other than kind and serial keep their defaults until the caller fills them in through the
// returned reference, which points at the entry inside `calls`.
RecordedCall& RecordingDevice::record(RecordedCall::Kind kind, std::uint64_t serial) {
  RecordedCall& call = calls.emplace_back();
  call.kind = kind;
  call.serial = serial;
  return call;
}

// The pointers lead into `calls` itself, in call order, and dangle once that list is cleared.
std::vector<const RecordedCall*> RecordingDevice::of_kind(RecordedCall::Kind kind) const {
  std::vector<const RecordedCall*> found;
  for (const RecordedCall& call : calls) {
    if (call.kind == kind) found.push_back(&call);
  }
  return found;
}

// The span views the live bytes, not a copy: a later update_buffer shows through it, and it must
// not outlive the buffer.
std::span<const std::byte> RecordingDevice::contents(const Buffer& buffer) const {
  check_owner(this, buffer);
  return static_cast<const FakeBuffer&>(buffer).contents;
}

Result<BufferHandle> RecordingDevice::create_buffer(const BufferDesc& desc,
                                                    std::span<const std::byte> data) {
  // Data may be shorter than the buffer but not longer. A refused creation leaves no entry in
  // `calls`.
  if (desc.size == 0 || data.size() > desc.size) {
    return fail(ErrorKind::Resource, "bad buffer size");
  }
  auto buffer = std::make_shared<FakeBuffer>(this, desc);
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!data.empty()) std::memcpy(buffer->contents.data(), data.data(), data.size());
  record(RecordedCall::Kind::CreateBuffer, buffer->serial()).size = desc.size;
  return buffer;
}

Result<TextureHandle> RecordingDevice::create_texture(
    const TextureDesc& desc, std::span<const std::span<const std::byte>> /*levels*/) {
  if (desc.width == 0 || desc.height == 0 || desc.levels == 0) {
    return fail(ErrorKind::Resource, "bad texture size");
  }
  auto texture = std::make_shared<FakeTexture>(this, desc);
  record(RecordedCall::Kind::CreateTexture, texture->serial());
  return texture;
}

// Shader views, render targets and depth targets are all recorded as CreateView, so only the
// serial tells them apart. The texture handle must not be null.
Result<ShaderViewHandle> RecordingDevice::create_shader_view(const TextureHandle& texture,
                                                             LevelRange levels) {
  check_owner(this, *texture);
  auto view = std::make_shared<FakeView>(this, texture, levels);
  record(RecordedCall::Kind::CreateView, view->serial());
  return view;
}

Result<RenderTargetHandle> RecordingDevice::create_render_target(const TextureHandle& texture) {
  check_owner(this, *texture);
  const TextureDesc& desc = texture->desc();
  auto target =
      std::make_shared<FakeRenderTarget>(this, texture, desc.width, desc.height, desc.format);
  record(RecordedCall::Kind::CreateView, target->serial());
  return target;
}

Result<DepthTargetHandle> RecordingDevice::create_depth_target(const TextureHandle& texture) {
  check_owner(this, *texture);
  const TextureDesc& desc = texture->desc();
  auto target = std::make_shared<FakeDepthTarget>(this, texture, desc.width, desc.height);
  record(RecordedCall::Kind::CreateView, target->serial());
  return target;
}

// These targets have no texture behind them and their creation is not recorded. They still belong
// to this device, so clears accept them.
WindowTargets RecordingDevice::window_targets(std::uint16_t width, std::uint16_t height) {
  return {
      std::make_shared<FakeRenderTarget>(this, TextureHandle(), width, height, Format::Rgba8Srgb),
      std::make_shared<FakeDepthTarget>(this, TextureHandle(), width, height)};
}

Result<SamplerHandle> RecordingDevice::create_sampler(const SamplerDesc& desc) {
  auto sampler = std::make_shared<FakeSampler>(this, desc);
  record(RecordedCall::Kind::CreateSampler, sampler->serial());
  return sampler;
}

Result<ProgramHandle> RecordingDevice::link_program(std::string_view /*vertex_source*/,
                                                    std::string_view /*fragment_source*/) {
  // Recorded before the outcome is known, so a failed link counts too; the serial is 0 because no
  // program exists yet.
  record(RecordedCall::Kind::LinkProgram, 0);
  if (link_failure) {
    // A set failure is used once: moving the error out leaves the optional engaged, so the reset
    // is what lets the next link succeed.
    Error error = std::move(*link_failure);
    link_failure.reset();
    return std::unexpected(std::move(error));
  }
  return std::make_shared<FakeProgram>(static_cast<const Device*>(this));
}

Result<PipelineHandle> RecordingDevice::create_pipeline(const ProgramHandle& program,
                                                        Primitive primitive,
                                                        const Rasterizer& rasterizer,
                                                        const PipelineInit& init) {
  check_owner(this, *program);
  // Without an interface set, the fake program uses nothing: a pipeline asking that every
  // binding be used is checked only against an interface a test gives.
  const ProgramInterface& reported = program_interface;
  const bool no_interface = reported.attributes.empty() && reported.blocks.empty() &&
                            reported.uniforms.empty() && reported.outputs.empty();
  // The check works on a copy, so the pipeline below still keeps the caller's own init, with
  // require_all_used as it was given.
  PipelineInit checked = init;
  if (no_interface) checked.require_all_used = false;
  if (auto matched = match_pipeline(program_interface, checked); !matched) {
    return std::unexpected(matched.error());
  }
  auto pipeline = std::make_shared<FakePipeline>(this, primitive, rasterizer, init);
  record(RecordedCall::Kind::CreatePipeline, pipeline->serial());
  return pipeline;
}

void RecordingDevice::clear_color(const RenderTarget& target, const std::array<float, 4>&) {
  check_owner(this, target);
  record(RecordedCall::Kind::ClearColor, target.serial());
}

void RecordingDevice::clear_depth(const DepthTarget& target, float) {
  check_owner(this, target);
  record(RecordedCall::Kind::ClearDepth, target.serial());
}

void RecordingDevice::clear_stencil(const DepthTarget& target, std::uint8_t) {
  check_owner(this, target);
  record(RecordedCall::Kind::ClearStencil, target.serial());
}

Result<void> RecordingDevice::update_buffer(const Buffer& buffer, std::size_t offset,
                                            std::span<const std::byte> data) {
  check_owner(this, buffer);
  const auto& fake = static_cast<const FakeBuffer&>(buffer);
  // The offset is tested first so that the subtraction cannot wrap. For a 16-byte buffer, offset
  // 12 leaves 4 bytes: writing 8 fails, writing 4 passes, and offset 16 passes only with empty
  // data.
  if (buffer.desc().usage != BufferUsage::Dynamic || offset > fake.contents.size() ||
      data.size() > fake.contents.size() - offset) {
    return fail(ErrorKind::Resource, "bad buffer write");
  }
  if (!data.empty()) std::memcpy(fake.contents.data() + offset, data.data(), data.size());
  RecordedCall& call = record(RecordedCall::Kind::UpdateBuffer, buffer.serial());
  call.offset = offset;
  call.size = data.size();
  // The size is recorded either way; the bytes are copied only on request, which keeps long
  // recordings small.
  if (keep_bytes) call.bytes.assign(data.begin(), data.end());
  return {};
}

Result<void> RecordingDevice::update_texture(const Texture& texture, std::uint8_t level,
                                             Rect region, std::span<const std::byte> data) {
  check_owner(this, texture);
  RecordedCall& call = record(RecordedCall::Kind::UpdateTexture, texture.serial());
  call.level = level;
  call.region = region;
  call.size = data.size();
  return {};
}

Result<void> RecordingDevice::copy_to_texture(const RenderTarget& source,
                                              const Texture& destination) {
  check_owner(this, source);
  check_owner(this, destination);
  // Only the destination's serial is recorded; the source is just checked for its owner.
  record(RecordedCall::Kind::Copy, destination.serial());
  return {};
}

Result<void> RecordingDevice::copy_target(const RenderTarget& source,
                                          const RenderTarget& destination) {
  check_owner(this, source);
  check_owner(this, destination);
  record(RecordedCall::Kind::Copy, destination.serial());
  return {};
}

void RecordingDevice::draw(const Pipeline& pipeline, const DrawBindings& bindings,
                           const DrawSlice& slice) {
  check_owner(this, pipeline);
  // Only the numbers of bindings are compared, for instance two declared textures against two
  // bound ones.
  if (bindings.vertex_buffers.size() != pipeline.init().vertex_buffers.size() ||
      bindings.constant_buffers.size() != pipeline.init().constant_blocks.size() ||
      bindings.textures.size() != pipeline.init().textures.size()) {
    platform::fatal("draw bindings do not match the pipeline's declarations");
  }
  RecordedCall& call = record(RecordedCall::Kind::Draw, pipeline.serial());
  call.slice = slice;
  // The entry may outlive the index buffer, so it keeps no reference to it; vertex buffers are
  // likewise noted by serial, in binding order.
  call.slice.index_buffer = nullptr;
  for (const Buffer* buffer : bindings.vertex_buffers) {
    check_owner(this, *buffer);
    call.vertex_buffers.push_back(buffer->serial());
  }
}

// Always an error, and not recorded.
Result<std::vector<std::uint8_t>> RecordingDevice::read_pixels(const RenderTarget&, Rect) {
  return fail(ErrorKind::Unsupported, "the recording device keeps no pixels");
}

void RecordingDevice::submit() {
  // Serial 0, as no object is involved; the entry's place in `calls` shows which work came before
  // the submit.
  record(RecordedCall::Kind::Submit, 0);
}

void RecordingDevice::finish() {
  record(RecordedCall::Kind::Finish, 0);
}

}  // namespace tessarine::gpu::test_support
