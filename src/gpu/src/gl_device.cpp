// The GPU device over OpenGL 3.3 core: resources, clears, uploads, copies and draws. Main
// thread, with the device's GL context current.
#include "gpu/gl_device.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "gpu/gl_objects.hpp"
#include "gpu/limits.hpp"
#include "gpu/s3tc.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"

namespace tessarine::gpu {
namespace {

// Divides byte counts into MiB for the texture log messages; being a double, it keeps the
// fraction, so 1,572,864 bytes prints as 1.5 MiB.
constexpr double k_mib = 1024.0 * 1024.0;

}  // namespace

// ---- Object release --------------------------------------------------------------------------

void GlShared::forget_target(std::uint64_t serial) {
  // A framebuffer is cached per pair of target serials, so it goes as soon as either half of its
  // pair does. A missing half is stored as 0, which no real target matches because serials are
  // counted from 1. The GL name is deleted inside the predicate, just before its record is erased;
  // with the device gone only the record goes.
  std::erase_if(framebuffers, [&](const Framebuffer& framebuffer) {
    if (framebuffer.color != serial && framebuffer.depth != serial) return false;
    if (alive) glDeleteFramebuffers(1, &framebuffer.name);
    return true;
  });
}

// Finds the waiting clear of a texture or adds an empty one, so a texture has at most one entry
// and clears of colour, depth and stencil gather in it. Key 0 stands for the window's buffers. Use
// the returned reference at once: adding or erasing entries may move them.
GlShared::PendingClear& GlShared::pending_clear(std::uint64_t texture) {
  if (PendingClear* found = find_pending_clear(texture)) return *found;
  PendingClear& added = pending_clears.emplace_back();
  added.texture = texture;
  return added;
}

// Null means that nothing waits for this texture, which is the usual case on the draw path. The
// pointer aims into the list itself, so it must not be kept across a call that adds or erases
// entries.
GlShared::PendingClear* GlShared::find_pending_clear(std::uint64_t texture) {
  const auto found = std::ranges::find(pending_clears, texture, &PendingClear::texture);
  return found != pending_clears.end() ? &*found : nullptr;
}

// Drops the waiting clears without carrying them out. It serves when the contents are about to be
// replaced, when the texture dies, and as the tidying step after a clear has been carried out.
void GlShared::forget_clears(std::uint64_t texture) {
  std::erase_if(pending_clears,
                [&](const PendingClear& clear) { return clear.texture == texture; });
}

// Handles may outlive the device. The shared record tells them so: once the device's destructor
// has set `alive` to false, no GL call is made, since the context may be gone by then. The other
// destructors below follow the same rule.
GlBuffer::~GlBuffer() {
  if (shared->alive) glDeleteBuffers(1, &name);
}

// The byte count and the waiting clears are plain bookkeeping and are settled even after the
// device is gone; only the GL deletion depends on `alive`. The subtraction comes before the log
// line so that the total shown no longer includes this texture.
GlTexture::~GlTexture() {
  shared->texture_bytes -= stored_bytes;
  platform::logger(k_texture_log_target)
      ->debug("Texture released: {} x {} ({:.1f} MiB); {:.1f} MiB of textures in all", desc().width,
              desc().height, static_cast<double>(stored_bytes) / k_mib,
              static_cast<double>(shared->texture_bytes) / k_mib);
  // A clear left waiting under this serial could never be carried out, because serials are not
  // reused, and its entry would stay in the list.
  shared->forget_clears(serial());
  if (shared->alive) glDeleteTextures(1, &name);
}

GlSampler::~GlSampler() {
  if (shared->alive) glDeleteSamplers(1, &name);
}

GlProgram::~GlProgram() {
  if (shared->alive) glDeleteProgram(name);
}

// The vertex array belongs to this one pipeline, whereas the program may be shared with others and
// is released through its own handle.
GlPipeline::~GlPipeline() {
  if (shared->alive) glDeleteVertexArrays(1, &vertex_array);
}

namespace {

// ---- Translation tables ----------------------------------------------------------------------

struct TexelFormat {
  // The sized format in which the driver stores the texels; compressed uploads pass this value
  // again to say how their data is encoded.
  GLenum internal;
  GLenum format;  // for uncompressed data
  GLenum type;    // for uncompressed data
};

// Maps a format to its GL storage format and to the layout of the bytes callers hand in. The S3TC
// formats have 0 for the latter two, so they must go through the glCompressed calls. The return
// after the switch is reached only by a value outside the enumeration, as in the other tables
// below.
TexelFormat texel_format(Format format) {
  switch (format) {
    case Format::Rgba8Srgb:
      return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case Format::Rgba8Unorm:
      return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case Format::R8Unorm:
      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case Format::Bc1RgbaSrgb:
      return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0};
    case Format::Bc3RgbaSrgb:
      return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0};
    case Format::Depth24Stencil8:
      return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// The formats accepted as colour attachments. Both the render target and the pipeline checks ask
// here, so a format added to the enumeration is refused as a colour target until it is listed.
bool is_color_renderable(Format format) {
  return format == Format::Rgba8Srgb || format == Format::Rgba8Unorm || format == Format::R8Unorm;
}

// A hint to the driver about where to place the storage. The ban on rewriting immutable buffers is
// enforced by update_buffer, not by this value.
GLenum buffer_usage(BufferUsage usage) {
  return usage == BufferUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

GLenum primitive_mode(Primitive primitive) {
  switch (primitive) {
    case Primitive::PointList:
      return GL_POINTS;
    case Primitive::LineList:
      return GL_LINES;
    case Primitive::LineStrip:
      return GL_LINE_STRIP;
    case Primitive::TriangleList:
      return GL_TRIANGLES;
    case Primitive::TriangleStrip:
      return GL_TRIANGLE_STRIP;
  }
  return GL_TRIANGLES;
}

GLenum compare_function(Compare compare) {
  switch (compare) {
    case Compare::Never:
      return GL_NEVER;
    case Compare::Less:
      return GL_LESS;
    case Compare::LessEqual:
      return GL_LEQUAL;
    case Compare::Equal:
      return GL_EQUAL;
    case Compare::GreaterEqual:
      return GL_GEQUAL;
    case Compare::Greater:
      return GL_GREATER;
    case Compare::NotEqual:
      return GL_NOTEQUAL;
    case Compare::Always:
      return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

// GL's plain names are the clamping ones: GL_INCR stops at 255 and GL_DECR at 0, while the _WRAP
// forms turn 255 into 0 and 0 into 255.
GLenum stencil_operation(StencilOp op) {
  switch (op) {
    case StencilOp::Keep:
      return GL_KEEP;
    case StencilOp::Zero:
      return GL_ZERO;
    case StencilOp::Replace:
      return GL_REPLACE;
    case StencilOp::IncrementClamp:
      return GL_INCR;
    case StencilOp::IncrementWrap:
      return GL_INCR_WRAP;
    case StencilOp::DecrementClamp:
      return GL_DECR;
    case StencilOp::DecrementWrap:
      return GL_DECR_WRAP;
    case StencilOp::Invert:
      return GL_INVERT;
  }
  return GL_KEEP;
}

GLenum blend_factor(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SrcColor:
      return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor:
      return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor:
      return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
      return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

// With GL_MIN and GL_MAX the blend factors have no effect: GL compares the unweighted source and
// destination.
GLenum blend_equation(BlendOp op) {
  switch (op) {
    case BlendOp::Add:
      return GL_FUNC_ADD;
    case BlendOp::Subtract:
      return GL_FUNC_SUBTRACT;
    case BlendOp::ReverseSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
      return GL_MIN;
    case BlendOp::Max:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

GLenum wrap_mode(Wrap wrap) {
  switch (wrap) {
    case Wrap::Clamp:
      return GL_CLAMP_TO_EDGE;
    case Wrap::Repeat:
      return GL_REPEAT;
    case Wrap::Mirror:
      return GL_MIRRORED_REPEAT;
    case Wrap::Border:
      return GL_CLAMP_TO_BORDER;
  }
  return GL_CLAMP_TO_EDGE;
}

struct FilterModes {
  GLenum min;
  GLenum mag;
};

// Magnification has no mip variants in GL, so only the first value can name them.
// GL_NEAREST_MIPMAP_LINEAR takes the nearest texel from each of two levels and blends the two.
// Nearest and Bilinear read only the base level, which bind_textures sets to the first level of
// the view. Anisotropic shares the trilinear modes; create_sampler adds the sample count.
FilterModes filter_modes(Filter filter) {
  switch (filter) {
    case Filter::Nearest:
      return {GL_NEAREST, GL_NEAREST};
    case Filter::Mipmap:
      return {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST};
    case Filter::Bilinear:
      return {GL_LINEAR, GL_LINEAR};
    case Filter::Trilinear:
    case Filter::Anisotropic:
      return {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR};
  }
  return {GL_LINEAR, GL_LINEAR};
}

// How one stored element type is described to glVertexAttribPointer or glVertexAttribIPointer.
// `normalized` has a meaning only when `integer` is false.
struct VertexType {
  GLenum type;
  bool integer;     // read through glVertexAttribIPointer
  bool normalized;  // fixed-point read as [0, 1]
};

// Unorm8 and U8 store the same byte but reach the shader differently: a stored 128 is read as 128
// / 255, about 0.502, through a float input, and as the integer 128 through a uint input.
VertexType vertex_type(ScalarType type) {
  switch (type) {
    case ScalarType::F32:
      return {GL_FLOAT, false, false};
    case ScalarType::Unorm8:
      return {GL_UNSIGNED_BYTE, false, true};
    case ScalarType::U8:
      return {GL_UNSIGNED_BYTE, true, false};
    case ScalarType::U16:
      return {GL_UNSIGNED_SHORT, true, false};
    case ScalarType::U32:
      return {GL_UNSIGNED_INT, true, false};
    case ScalarType::I32:
      return {GL_INT, true, false};
  }
  return {GL_FLOAT, false, false};
}

// The GL error raised since the last check, as a Resource error about `what`; none when clean.
Result<void> check_gl(std::string_view what) {
  // GL errors stay queued until they are read, so what is found here may stem from an earlier call
  // that was not checked, such as a draw, and is then reported under the name of this one.
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) return {};
  const GLenum first = error;
  while (error != GL_NO_ERROR) error = glGetError();  // drain the queue
  // Only the first error is reported, as later ones often follow from it.
  return fail(ErrorKind::Resource, fmt::format("{} failed: GL error 0x{:04x}", what, first));
}

// glGetString returns null when it fails, for instance without a current context; that becomes an
// empty string, because building a std::string from null is undefined.
std::string gl_string(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text == nullptr ? std::string() : std::string(text);
}

// With a buffer bound, GL reads the pointer argument of attribute and index calls as a byte offset
// into that buffer, so the number is passed in the guise of a pointer and is not dereferenced
// here.
const void* byte_offset(std::size_t offset) {
  return reinterpret_cast<const void*>(offset);
}

// ---- Draw stages that need no resource checks -------------------------------------------------

// Makes the pipeline's program current with its block and sampler slots in pipeline order; the
// slots are set once per pipeline, as programs shared between pipelines may be set differently.
void use_program(const GlPipeline& gl_pipeline) {
  // link_program hands the same program to pipelines built from equal sources, and slot
  // assignments are state of the program. Two such pipelines drawn in turn therefore configure it
  // anew at each switch, while repeated draws with one of them skip the loops.
  const GlProgram& program = *gl_pipeline.program;
  if (program.configured_for != gl_pipeline.serial()) {
    // glUniform1i acts on the current program, so it must be made current before the sampler slots
    // are set; glUniformBlockBinding takes the program's name and would not need this.
    glUseProgram(program.name);
    for (std::size_t i = 0; i < gl_pipeline.layout.block_indices.size(); ++i) {
      const std::int32_t index = gl_pipeline.layout.block_indices[i];
      if (index >= 0) {
        // The binding point is the block's position in the pipeline's declaration, not its index
        // in the program. bind_constant_buffers binds buffer i to point i, so the third declared
        // block reads point 2 whatever index the linker gave it.
        glUniformBlockBinding(program.name, static_cast<GLuint>(index), static_cast<GLuint>(i));
      }
    }
    for (std::size_t i = 0; i < gl_pipeline.layout.texture_locations.size(); ++i) {
      const std::int32_t location = gl_pipeline.layout.texture_locations[i];
      // Sampler i reads texture unit i, the unit on which bind_textures puts texture i. A location
      // of -1 marks a declared texture that the program does not use.
      if (location >= 0) glUniform1i(location, static_cast<GLint>(i));
    }
    program.configured_for = gl_pipeline.serial();
  }
  glUseProgram(program.name);
  // The vertex array must be bound before bind_vertex_buffers and issue_draw run: both change its
  // state and note what they set in the pipeline's record.
  glBindVertexArray(gl_pipeline.vertex_array);
}

// Sets every piece of rasterizer state for each draw, the disabled cases included, so that nothing
// carries over from the pipeline drawn before.
void apply_rasterizer(const Rasterizer& raster) {
  glPolygonMode(GL_FRONT_AND_BACK, raster.polygon_mode == PolygonMode::Fill   ? GL_FILL
                                   : raster.polygon_mode == PolygonMode::Line ? GL_LINE
                                                                              : GL_POINT);
  glFrontFace(raster.front_face == FrontFace::CounterClockwise ? GL_CCW : GL_CW);
  if (raster.cull_face == CullFace::Nothing) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(raster.cull_face == CullFace::Front ? GL_FRONT : GL_BACK);
  }
  if (raster.depth_offset) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(raster.depth_offset->factor, raster.depth_offset->units);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (raster.multisample) {
    glEnable(GL_MULTISAMPLE);
  } else {
    glDisable(GL_MULTISAMPLE);
  }
  // Draws cover the full viewport; no scissor rectangle is offered by the pipeline state.
  glDisable(GL_SCISSOR_TEST);
}

// An absent test is switched off rather than skipped, since the previous draw may have left it on.
// `stencil_ref` comes from the draw's bindings, not from the pipeline: element 0 is the front
// reference, element 1 the back one.
void apply_depth_stencil(const std::optional<DepthStencilTarget>& depth_stencil,
                         const std::array<std::uint8_t, 2>& stencil_ref) {
  if (depth_stencil && depth_stencil->depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compare_function(depth_stencil->depth->compare));
    glDepthMask(depth_stencil->depth->write ? GL_TRUE : GL_FALSE);
  } else {
    // With the depth test disabled GL neither compares nor writes depth, which is how an absent
    // test leaves the buffer untouched.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  }
  if (depth_stencil && depth_stencil->stencil) {
    glEnable(GL_STENCIL_TEST);
    const std::pair<GLenum, const StencilFace*> faces[] = {
        {GL_FRONT, &depth_stencil->stencil->front}, {GL_BACK, &depth_stencil->stencil->back}};
    // The order of `faces` must match that of `stencil_ref`, as one index reads both. The read
    // mask applies to the reference and to the stored value alike: with mask 0x0F, reference 0x13
    // equals a stored 0x23, both being 3 under the mask.
    for (std::size_t i = 0; i < 2; ++i) {
      const auto [face, state] = faces[i];
      glStencilFuncSeparate(face, compare_function(state->compare), stencil_ref[i],
                            state->read_mask);
      glStencilMaskSeparate(face, state->write_mask);
      glStencilOpSeparate(face, stencil_operation(state->fail),
                          stencil_operation(state->depth_fail), stencil_operation(state->pass));
    }
  } else {
    glDisable(GL_STENCIL_TEST);
  }
}

// Without a colour target the mask and blending stay as they were: nothing reads them.
void apply_color_output(const std::optional<ColorTarget>& color_target) {
  if (!color_target) return;
  const ColorMask& mask = color_target->mask;
  glColorMask(mask.red, mask.green, mask.blue, mask.alpha);
  // Colour and alpha have their own factors and equations, so the separate GL calls are needed.
  // Under k_alpha_blend, a source colour of 1 with alpha 0.25 over 0 gives 0.25, while the alphas
  // simply add up.
  if (const auto& blend = color_target->blend) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(blend_factor(blend->color.src), blend_factor(blend->color.dst),
                        blend_factor(blend->alpha.src), blend_factor(blend->alpha.dst));
    glBlendEquationSeparate(blend_equation(blend->color.op), blend_equation(blend->alpha.op));
  } else {
    glDisable(GL_BLEND);
  }
}

}  // namespace

// ---- Device ----------------------------------------------------------------------------------

Result<std::shared_ptr<GlDevice>> GlDevice::create() {
  // epoxy_gl_version gives ten times the major version plus the minor, so 33 is 3.3 and the
  // message splits it again by / 10 and % 10. The context must already be current, because this
  // call and those below query it. OpenGL ES is refused whatever its version.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    return fail(ErrorKind::Unsupported,
                fmt::format("OpenGL 3.3 core is required; the context offers version {}.{}",
                            epoxy_gl_version() / 10, epoxy_gl_version() % 10));
  }
  Capabilities capabilities;
  capabilities.vendor = gl_string(GL_VENDOR);
  capabilities.renderer = gl_string(GL_RENDERER);
  capabilities.version = gl_string(GL_VERSION);
  GLint max_texture_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
  // The query leaves the variable at 0 if it fails, and a negative value is lifted to 0 before the
  // unsigned cast; create_texture would then refuse every size instead of accepting huge ones.
  capabilities.max_texture_size = static_cast<std::uint32_t>(std::max(max_texture_size, 0));
  // Both block formats of the layer are the sRGB variants, so S3TC alone is not enough: the driver
  // must offer sRGB encoding of it too, by either of the two extensions.
  const bool has_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") &&
                        (epoxy_has_gl_extension("GL_EXT_texture_sRGB") ||
                         epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc_srgb"));

  // Storage of exactly the given levels: without it a driver may guess a whole mip chain for a
  // one-level picture, and a software rasteriser then clears a third more memory than it needs.
  const bool has_storage =
      epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");

  // Every colour target of the game is sRGB; blending and clears work on linear values.
  glEnable(GL_FRAMEBUFFER_SRGB);
  // Rows are packed without padding on both ways. With GL's default alignment of 4, a 3-texel row
  // of R8Unorm would be read as 4 bytes and each following row would start one byte too late.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  platform::logger("tessarine::render")
      ->info("GPU device ready: {} / {} / {}", capabilities.vendor, capabilities.renderer,
             capabilities.version);
  return std::shared_ptr<GlDevice>(
      new GlDevice(std::make_shared<GlShared>(), std::move(capabilities), has_s3tc, has_storage));
}

GlDevice::GlDevice(std::shared_ptr<GlShared> shared, Capabilities capabilities, bool has_s3tc,
                   bool has_storage)
    : shared_(std::move(shared)),
      capabilities_(std::move(capabilities)),
      has_s3tc_(has_s3tc),
      has_storage_(has_storage) {
  // A software rasteriser decodes a compressed texel each time it samples one; a mip chain,
  // sampled from two levels at once, is worth decoding once on upload.
  capabilities_.keeps_chains_decoded = capabilities_.renderer.starts_with("llvmpipe") ||
                                       capabilities_.renderer.starts_with("softpipe");
}

// Needs the GL context still current. Framebuffers belong to the device and are deleted here;
// buffers, textures and other handles still held elsewhere are not. `alive` is cleared last, after
// which their destructors make no GL calls.
GlDevice::~GlDevice() {
  for (const auto& framebuffer : shared_->framebuffers) {
    glDeleteFramebuffers(1, &framebuffer.name);
  }
  shared_->framebuffers.clear();
  if (shared_->clear_framebuffer != 0) glDeleteFramebuffers(1, &shared_->clear_framebuffer);
  shared_->pending_clears.clear();
  shared_->alive = false;
}

std::uint64_t GlDevice::texture_bytes() const {
  return shared_->texture_bytes;
}

template <typename T>
const T& GlDevice::own(const Resource& resource, const char* what) const {
  // The owner test is what makes the cast to this backend's class valid, as this device creates
  // only its own kinds. It does not prove which kind of resource was given: T must match the base
  // type at the call.
  if (resource.owner() != this) {
    platform::fatal(fmt::format("GPU {} used with a device that did not make it", what));
  }
  return static_cast<const T&>(resource);
}

// Checks the whole request before any GL object exists. Immutable buffers must come with exactly
// their full contents, since they cannot be written later; dynamic ones may come with fewer bytes
// or none.
Result<BufferHandle> GlDevice::create_buffer(const BufferDesc& desc,
                                             std::span<const std::byte> data) {
  if (desc.size == 0) return fail(ErrorKind::Resource, "GPU buffer of zero bytes");
  if (desc.usage == BufferUsage::Immutable && data.size() != desc.size) {
    return fail(ErrorKind::Resource, fmt::format("immutable GPU buffer of {} bytes given {} bytes",
                                                 desc.size, data.size()));
  }
  if (data.size() > desc.size) {
    return fail(ErrorKind::Resource,
                fmt::format("GPU buffer of {} bytes given {} bytes", desc.size, data.size()));
  }
  if (desc.role == BufferRole::Index && desc.stride != 2 && desc.stride != 4) {
    return fail(ErrorKind::Resource, "index buffers hold 16- or 32-bit indices");
  }
  GLuint name = 0;
  glGenBuffers(1, &name);
  // The name gets its owner before the calls that can fail, so the early error return below
  // deletes the GL buffer through the handle.
  auto buffer = std::make_shared<GlBuffer>(this, desc, name, shared_);
  // The copy target leaves the vertex array's element binding alone.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  // glBufferData reads `size` bytes from the pointer, so it gets one only when the data fills the
  // buffer. A dynamic buffer of 64 bytes given 16 is first allocated with null and then has its
  // first 16 bytes written; the other 48 stay undefined until a later write.
  glBufferData(GL_COPY_WRITE_BUFFER, desc.size, data.size() == desc.size ? data.data() : nullptr,
               buffer_usage(desc.usage));
  if (!data.empty() && data.size() < desc.size) {
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(data.size()), data.data());
  }
  if (auto checked = check_gl("GPU buffer creation"); !checked) {
    return std::unexpected(checked.error());
  }
  return buffer;
}

// Checks the description and the size of every level first, then allocates storage for all levels
// and fills those given. `levels` is either empty, which leaves the contents undefined, or holds
// one entry per level.
Result<TextureHandle> GlDevice::create_texture(const TextureDesc& desc,
                                               std::span<const std::span<const std::byte>> levels) {
  if (desc.width == 0 || desc.height == 0) {
    return fail(ErrorKind::Resource, "GPU texture of zero size");
  }
  if (desc.width > capabilities_.max_texture_size || desc.height > capabilities_.max_texture_size) {
    return fail(ErrorKind::Resource,
                fmt::format("GPU texture of {} x {} exceeds the maximum size {}", desc.width,
                            desc.height, capabilities_.max_texture_size));
  }
  // The number of halvings down to 1, counting the full size. A 300 x 200 texture has
  // bit_width(300) = 9 levels, with widths 300, 150, 75, 37, 18, 9, 4, 2 and 1.
  const auto full_chain =
      static_cast<std::uint32_t>(std::bit_width(std::max<unsigned>(desc.width, desc.height)));
  if (desc.levels == 0 || desc.levels > full_chain || desc.levels > k_max_mip_levels) {
    return fail(ErrorKind::Resource, fmt::format("GPU texture of {} x {} cannot have {} levels",
                                                 desc.width, desc.height, desc.levels));
  }
  if (is_compressed(desc.format) && !has_s3tc_) {
    return fail(ErrorKind::Unsupported,
                fmt::format("the GPU has no {} textures", format_name(desc.format)));
  }
  if (desc.format == Format::Depth24Stencil8 && !levels.empty()) {
    return fail(ErrorKind::Resource, "depth textures take no data");
  }
  if (!levels.empty() && levels.size() != desc.levels) {
    return fail(ErrorKind::Resource, fmt::format("GPU texture of {} levels given data for {}",
                                                 desc.levels, levels.size()));
  }
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const auto level_u32 = static_cast<std::uint32_t>(level);
    const std::size_t expected = level_bytes(desc.format, level_side(desc.width, level_u32),
                                             level_side(desc.height, level_u32));
    // GL takes a bare pointer for uncompressed uploads and would read past a short span, so the
    // size must match exactly here.
    if (levels[level].size() != expected) {
      return fail(ErrorKind::Resource,
                  fmt::format("level {} of a {} x {} {} texture needs {} bytes, given {}", level,
                              desc.width, desc.height, format_name(desc.format), expected,
                              levels[level].size()));
    }
  }

  // Only the storage changes when chains are kept decoded: the handle still reports the caller's
  // block format, and callers still supply blocks. Code that touches the GL texture must therefore
  // ask keeps_decoded rather than trust desc.format.
  const Format stored = capabilities_.keeps_decoded(desc) ? Format::Rgba8Srgb : desc.format;
  // Counts what is stored, not what was uploaded. A 4 x 4 RGBA texture with 3 levels takes 64 + 16
  // + 4 = 84 bytes, whereas blocks kept decoded count at 4 bytes per texel.
  std::uint64_t stored_bytes = 0;
  for (std::uint32_t level = 0; level < desc.levels; ++level) {
    stored_bytes +=
        level_bytes(stored, level_side(desc.width, level), level_side(desc.height, level));
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  auto texture = std::make_shared<GlTexture>(this, desc, name, shared_, stored_bytes);
  platform::logger(k_texture_log_target)
      ->debug("Texture made: {} x {}, {} levels of {} ({:.1f} MiB); {:.1f} MiB of textures in all",
              desc.width, desc.height, desc.levels, format_name(stored),
              static_cast<double>(stored_bytes) / k_mib,
              static_cast<double>(shared_->texture_bytes) / k_mib);
  // Unit 0 is borrowed for the upload, which replaces whatever texture was bound there. Draws do
  // not depend on it, as bind_textures binds each texture the program uses anew.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  allocate_bound_texture(desc);
  for (std::uint32_t level = 0; level < levels.size(); ++level) {
    write_bound_level(desc, level, levels[level]);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // GL's default maximum level is 1000. With mutable storage, a texture that lacks part of its
  // chain would count as incomplete under a mipmap filter, so the range is narrowed to the levels
  // that exist.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, desc.levels - 1);
  if (auto checked = check_gl("GPU texture creation"); !checked) {
    return std::unexpected(checked.error());
  }
  return texture;
}

// Expects the texture bound on the active unit. It gives every level its storage without contents,
// so that write_bound_level can fill levels with sub-image calls on either path.
void GlDevice::allocate_bound_texture(const TextureDesc& desc) {
  const bool decoded = capabilities_.keeps_decoded(desc);
  const TexelFormat texel = texel_format(decoded ? Format::Rgba8Srgb : desc.format);
  if (has_storage_) {
    glTexStorage2D(GL_TEXTURE_2D, desc.levels, texel.internal, desc.width, desc.height);
    // glTexStorage2D allocates the whole chain in one call and fixes its shape for good; the loop
    // below does the same one level at a time for contexts without it.
    return;
  }
  for (std::uint32_t level = 0; level < desc.levels; ++level) {
    const auto width = static_cast<GLsizei>(level_side(desc.width, level));
    const auto height = static_cast<GLsizei>(level_side(desc.height, level));
    // A texture kept decoded has a compressed description but plain RGBA storage, so it must take
    // the uncompressed branch.
    if (is_compressed(desc.format) && !decoded) {
      const auto size = static_cast<GLsizei>(level_bytes(
          desc.format, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
      glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), texel.internal, width,
                             height, 0, size, nullptr);
    } else {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(texel.internal),
                   width, height, 0, texel.format, texel.type, nullptr);
    }
  }
}

// Expects the texture bound on the active unit, storage from allocate_bound_texture and `data` of
// the exact level size. The branches must agree with the storage chosen there, since block data
// cannot be uploaded raw into RGBA storage.
void GlDevice::write_bound_level(const TextureDesc& desc, std::uint32_t level,
                                 std::span<const std::byte> data) {
  const std::uint32_t width = level_side(desc.width, level);
  const std::uint32_t height = level_side(desc.height, level);
  const auto gl_width = static_cast<GLsizei>(width);
  const auto gl_height = static_cast<GLsizei>(height);
  const auto gl_level = static_cast<GLint>(level);
  if (capabilities_.keeps_decoded(desc)) {
    // The product is formed in std::size_t because it can outgrow 32 bits: 32768 x 32768 x 4 is
    // exactly 2^32.
    const std::size_t bytes = std::size_t{width} * height * 4;
    // The scratch memory is a member, so the levels of a chain and later textures share it. The
    // span taken from it is used only within this call, and glTexSubImage2D has read the texels by
    // the time it returns.
    decoded_.reserve(bytes);
    const std::span<std::byte> texels = decoded_.first(bytes);
    decode_s3tc_into(desc.format, width, height, data, texels);
    glTexSubImage2D(GL_TEXTURE_2D, gl_level, 0, 0, gl_width, gl_height, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
  } else if (is_compressed(desc.format)) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, gl_level, 0, 0, gl_width, gl_height,
                              texel_format(desc.format).internal, static_cast<GLsizei>(data.size()),
                              data.data());
  } else {
    const TexelFormat texel = texel_format(desc.format);
    glTexSubImage2D(GL_TEXTURE_2D, gl_level, 0, 0, gl_width, gl_height, texel.format, texel.type,
                    data.data());
  }
}

// Makes no GL object: a view is a texture handle with a level range, and the range is applied when
// bind_textures binds it. The range is inclusive, so a texture of 4 levels allows a last level of
// 3 at most.
Result<ShaderViewHandle> GlDevice::create_shader_view(const TextureHandle& texture,
                                                      LevelRange levels) {
  const auto& gl_texture = own<GlTexture>(*texture, "texture");
  const TextureDesc& desc = gl_texture.desc();
  if (!desc.usage.shader_resource || desc.format == Format::Depth24Stencil8) {
    return fail(ErrorKind::Resource, "texture was not made to be sampled");
  }
  if (levels.first > levels.last || levels.last >= desc.levels) {
    return fail(ErrorKind::Resource, fmt::format("levels {} to {} of a texture of {} levels",
                                                 levels.first, levels.last, desc.levels));
  }
  return std::make_shared<GlShaderView>(this, texture, levels);
}

// A target covers level 0 of its texture, hence the size taken from the description. No
// framebuffer is made yet; bind_draw_targets does that on the first use with a given partner.
Result<RenderTargetHandle> GlDevice::create_render_target(const TextureHandle& texture) {
  const TextureDesc& desc = own<GlTexture>(*texture, "texture").desc();
  if (!desc.usage.render_target || !is_color_renderable(desc.format)) {
    return fail(ErrorKind::Resource, "texture was not made to be drawn into as colour");
  }
  return std::make_shared<GlRenderTarget>(this, texture, desc.width, desc.height, desc.format,
                                          shared_);
}

// Sampled use is not needed here, only the render_target flag. The single accepted format is what
// lets a framebuffer attach depth and stencil together.
Result<DepthTargetHandle> GlDevice::create_depth_target(const TextureHandle& texture) {
  const TextureDesc& desc = own<GlTexture>(*texture, "texture").desc();
  if (!desc.usage.render_target || desc.format != Format::Depth24Stencil8) {
    return fail(ErrorKind::Resource, "texture was not made to be a depth-stencil target");
  }
  return std::make_shared<GlDepthTarget>(this, texture, desc.width, desc.height, shared_);
}

// The window's targets have no texture, and the null is what marks them: their clears go under key
// 0 and they are drawn through framebuffer 0. The size is taken on the caller's word and is used
// for the viewport and for size checks, so new targets are needed when the window changes size.
WindowTargets GlDevice::window_targets(std::uint16_t width, std::uint16_t height) {
  return {
      std::make_shared<GlRenderTarget>(this, nullptr, width, height, Format::Rgba8Srgb, shared_),
      std::make_shared<GlDepthTarget>(this, nullptr, width, height, shared_)};
}

// Sampler objects override the filter and wrap settings of the texture they are bound with, so one
// texture can be sampled in different ways without being changed.
Result<SamplerHandle> GlDevice::create_sampler(const SamplerDesc& desc) {
  GLuint name = 0;
  glGenSamplers(1, &name);
  auto sampler = std::make_shared<GlSampler>(this, desc, name, shared_);
  const FilterModes filter = filter_modes(desc.filter);
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter.min));
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter.mag));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap_mode(desc.wrap[0])));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap_mode(desc.wrap[1])));
  // The third direction has no effect on the 2-D textures this device makes; it is passed on to
  // keep the sampler as described.
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrap_mode(desc.wrap[2])));
  glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.lod_bias);
  glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.lod_min);
  glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.lod_max);
  glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, desc.border.data());
  glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  // Where the GPU lacks the feature, the setting is skipped and the sampler stays trilinear,
  // because filter_modes gives both the same modes. GL rejects values below 1, so a count of 0 is
  // raised to 1.
  if (desc.filter == Filter::Anisotropic &&
      (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46)) {
    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(std::max<std::uint8_t>(desc.anisotropy, 1)));
  }
  if (auto checked = check_gl("GPU sampler creation"); !checked) {
    return std::unexpected(checked.error());
  }
  return sampler;
}

// Equal source pairs share one program while some handle to it lives. The cache holds weak
// handles, so it does not keep programs alive by itself. A failed link is not stored, and asking
// again compiles again.
Result<ProgramHandle> GlDevice::link_program(std::string_view vertex_source,
                                             std::string_view fragment_source) {
  std::pair<std::string, std::string> key{vertex_source, fragment_source};
  if (const auto found = programs_.find(key); found != programs_.end()) {
    // An entry may be found whose program has already been released; lock then gives null and the
    // sources are linked afresh.
    if (ProgramHandle linked = found->second.lock()) return linked;
  }
  // Expired entries are dropped whenever a new link is needed, so the map, whose keys hold full
  // source texts, does not grow with programs long gone.
  std::erase_if(programs_, [](const auto& entry) { return entry.second.expired(); });
  auto linked = gl_link_program(this, shared_, vertex_source, fragment_source);
  if (linked) programs_.insert_or_assign(std::move(key), *linked);
  return linked;
}

// Checks the target formats and matches names before making anything, so a disagreement leaves no
// GL object behind. The vertex array made here holds only which attributes are on and how they
// step; their buffers and offsets are filled in by bind_vertex_buffers at draw time.
Result<PipelineHandle> GlDevice::create_pipeline(const ProgramHandle& program, Primitive primitive,
                                                 const Rasterizer& rasterizer,
                                                 const PipelineInit& init) {
  const auto& gl_program = own<GlProgram>(*program, "program");
  if (init.color_target && !is_color_renderable(init.color_target->format)) {
    return fail(ErrorKind::Pipeline,
                fmt::format("pipeline: colour target `{}` cannot be {}", init.color_target->name,
                            format_name(init.color_target->format)));
  }
  if (init.depth_stencil && init.depth_stencil->format != Format::Depth24Stencil8) {
    return fail(ErrorKind::Pipeline, "pipeline: depth targets are 24-bit depth, 8-bit stencil");
  }
  auto layout = match_pipeline(gl_program.interface, init);
  if (!layout) return std::unexpected(layout.error());

  GLuint vertex_array = 0;
  glGenVertexArrays(1, &vertex_array);
  glBindVertexArray(vertex_array);
  for (std::size_t b = 0; b < init.vertex_buffers.size(); ++b) {
    // A divisor of 1 moves the attribute on once per instance, 0 once per vertex.
    const GLuint divisor = init.vertex_buffers[b].rate == StepRate::Instance ? 1 : 0;
    for (const std::int32_t location : layout->attribute_locations[b]) {
      // A declared attribute that the program does not use has no location, and casting -1 to
      // unsigned would name an attribute that does not exist.
      if (location < 0) continue;
      glEnableVertexAttribArray(static_cast<GLuint>(location));
      glVertexAttribDivisor(static_cast<GLuint>(location), divisor);
    }
  }
  // Unbinding keeps later element buffer bindings from landing in this vertex array by accident.
  glBindVertexArray(0);
  auto pipeline = std::make_shared<GlPipeline>(this, primitive, rasterizer, init,
                                               std::static_pointer_cast<const GlProgram>(program),
                                               std::move(*layout), vertex_array, shared_);
  if (auto checked = check_gl("GPU pipeline creation"); !checked) {
    return std::unexpected(checked.error());
  }
  return pipeline;
}

// ---- Targets ---------------------------------------------------------------------------------

void GlDevice::bind_draw_targets(const RenderTarget* color, const DepthTarget* depth) {
  // At least one target must be given: the size is read from `depth` without a test when `color`
  // is null. Colour and depth must agree in size, and either both or neither may belong to the
  // window, as GL cannot mix the default framebuffer's buffers with texture attachments.
  const bool window_color = color != nullptr && color->is_window();
  const bool window_depth = depth != nullptr && depth->is_window();
  std::uint16_t width = color != nullptr ? color->width() : depth->width();
  std::uint16_t height = color != nullptr ? color->height() : depth->height();
  if (color != nullptr && depth != nullptr &&
      (color->width() != depth->width() || color->height() != depth->height())) {
    platform::fatal(fmt::format("colour target of {} x {} drawn with a depth target of {} x {}",
                                color->width(), color->height(), depth->width(), depth->height()));
  }
  if (window_color || window_depth) {
    if ((color != nullptr && !window_color) || (depth != nullptr && !window_depth)) {
      platform::fatal("the window's buffers cannot be drawn together with texture targets");
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The draw buffer is set each time because a depth-only pass turns window colour writes off
    // and the next pass must get them back.
    glDrawBuffer(color != nullptr ? GL_BACK : GL_NONE);
    glViewport(0, 0, width, height);
    return;
  }

  // Framebuffers are looked up by target serials rather than texture serials, so two targets made
  // from the same texture have their own entries. Serials start at 1, which leaves 0 free to mean
  // no attachment.
  const std::uint64_t color_serial = color != nullptr ? color->serial() : 0;
  const std::uint64_t depth_serial = depth != nullptr ? depth->serial() : 0;
  const auto found = std::ranges::find_if(shared_->framebuffers, [&](const auto& framebuffer) {
    return framebuffer.color == color_serial && framebuffer.depth == depth_serial;
  });
  if (found != shared_->framebuffers.end()) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, found->name);
  } else {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    // Bound for reading too while it is set up: the read buffer is the read binding's state.
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    if (color != nullptr) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             own<GlTexture>(*color->texture(), "texture").name, 0);
    }
    if (depth != nullptr) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                             own<GlTexture>(*depth->texture(), "texture").name, 0);
    }
    // In OpenGL 3.3 a draw or read buffer that names an empty attachment makes the framebuffer
    // incomplete, so a depth-only one must set both to GL_NONE.
    glDrawBuffer(color != nullptr ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    glReadBuffer(color != nullptr ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &name);
      platform::fatal(fmt::format("GPU framebuffer incomplete: 0x{:04x}", status));
    }
    // Recorded only once complete, so a cache hit needs no further check. forget_target removes
    // the entry by either serial.
    shared_->framebuffers.push_back({color_serial, depth_serial, name});
  }
  glViewport(0, 0, width, height);
}

// Binds a colour target for reading after carrying out its waiting clear, so that reads see the
// cleared contents. It also changes the draw binding, so callers that draw or blit afterwards must
// bind their destination again.
void GlDevice::bind_read_target(const RenderTarget& color) {
  own<GlRenderTarget>(color, "render target");
  if (color.is_window()) {
    // Carried out first because it changes only the draw binding; the read binding set next then
    // stands.
    clear_window_now();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return;
  }
  // The draw binding makes (or finds) the framebuffer of this target alone.
  bind_draw_targets(&color, nullptr);
  clear_bound_targets(&color, nullptr);
  GLint name = 0;
  // bind_draw_targets does not return the framebuffer it chose, so its name is asked back from GL.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &name);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(name));
}

// ---- Commands --------------------------------------------------------------------------------

// Clears wait until their target is next used (drawn into, sampled, copied, read, written in
// parts or shown): a later clear replaces an earlier one, and the one carried out is the last.

namespace {

// The texture a target's clears are kept under: 0 for the window's buffers.
std::uint64_t clear_key(const TextureHandle& texture) {
  return texture != nullptr ? texture->serial() : 0;
}

// Carries out the colour clear of `pending` in the bound draw framebuffer's colour buffer.
void clear_bound_color(GlShared::PendingClear& pending) {
  if (!pending.color) return;
  // glClearBuffer obeys the scissor test and the write masks, so both are opened first; a mask
  // left by an earlier draw would otherwise keep some channels from being cleared. The apply
  // functions set the masks again for the next draw.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearBufferfv(GL_COLOR, 0, pending.color->data());
  pending.color.reset();
}

// Carries out the depth and stencil clears of `pending` in the bound draw framebuffer, both in
// one when both wait.
void clear_bound_depth_stencil(GlShared::PendingClear& pending) {
  if (!pending.depth && !pending.stencil) return;
  glDisable(GL_SCISSOR_TEST);
  // The same holds for the depth and stencil masks: a pipeline without depth writes leaves the
  // depth mask off, and the clear would then do nothing.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  if (pending.depth && pending.stencil) {
    glClearBufferfi(GL_DEPTH_STENCIL, 0, *pending.depth, *pending.stencil);
  } else if (pending.depth) {
    glClearBufferfv(GL_DEPTH, 0, &*pending.depth);
  } else {
    const GLint stencil = *pending.stencil;
    glClearBufferiv(GL_STENCIL, 0, &stencil);
  }
  // Resetting the values marks them as done, so the entry becomes empty and a second call with it
  // has no effect.
  pending.depth.reset();
  pending.stencil.reset();
}

}  // namespace

// Only notes the colour; no GL call is made. If a target is cleared to red and then to black
// before use, just the black clear reaches the GPU. For the window, colour, depth and stencil all
// gather in the entry with key 0.
void GlDevice::clear_color(const RenderTarget& target, const std::array<float, 4>& color) {
  own<GlRenderTarget>(target, "render target");
  shared_->pending_clear(clear_key(target.texture())).color = color;
}

void GlDevice::clear_depth(const DepthTarget& target, float depth) {
  own<GlDepthTarget>(target, "depth target");
  shared_->pending_clear(clear_key(target.texture())).depth = depth;
}

void GlDevice::clear_stencil(const DepthTarget& target, std::uint8_t value) {
  own<GlDepthTarget>(target, "depth target");
  shared_->pending_clear(clear_key(target.texture())).stencil = value;
}

// Must follow bind_draw_targets with the same targets, because the clears act on whatever draw
// framebuffer is bound. The parts belonging to targets not given stay waiting: a colour-only pass
// to the window leaves its depth clear for later.
void GlDevice::clear_bound_targets(const RenderTarget* color, const DepthTarget* depth) {
  if (shared_->pending_clears.empty()) return;
  if (color != nullptr) {
    if (auto* pending = shared_->find_pending_clear(clear_key(color->texture()))) {
      clear_bound_color(*pending);
    }
  }
  if (depth != nullptr) {
    if (auto* pending = shared_->find_pending_clear(clear_key(depth->texture()))) {
      clear_bound_depth_stencil(*pending);
    }
  }
  // Erased only after both lookups, as erasing could invalidate their pointers. Entries with
  // something still waiting are kept.
  std::erase_if(shared_->pending_clears, [](const auto& pending) { return pending.empty(); });
}

// Clears a texture outside a draw into it, before it is sampled or partly written. It leaves the
// draw framebuffer bound to the helper one, so callers bind their own targets afterwards. Without
// a waiting clear it returns before any GL call.
void GlDevice::clear_texture_now(const Texture& texture) {
  GlShared::PendingClear* pending = shared_->find_pending_clear(texture.serial());
  if (pending == nullptr) return;
  // One helper framebuffer is made on first need and reused for every texture; the device's
  // destructor deletes it.
  if (shared_->clear_framebuffer == 0) glGenFramebuffers(1, &shared_->clear_framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shared_->clear_framebuffer);
  const bool depth_texture = texture.desc().format == Format::Depth24Stencil8;
  const GLenum attachment = depth_texture ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D,
                         own<GlTexture>(texture, "texture").name, 0);
  // Set on each use, since the last texture cleared through this framebuffer may have been of the
  // other kind.
  glDrawBuffer(depth_texture ? GL_NONE : GL_COLOR_ATTACHMENT0);
  clear_bound_color(*pending);
  clear_bound_depth_stencil(*pending);
  // Attached, the texture would live on in this framebuffer after its own deletion.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
  shared_->forget_clears(texture.serial());
}

// Carries out whatever waits under key 0. The back buffer is named again because a depth-only pass
// may have left the window's draw buffer at GL_NONE.
void GlDevice::clear_window_now() {
  GlShared::PendingClear* pending = shared_->find_pending_clear(0);
  if (pending == nullptr) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  clear_bound_color(*pending);
  clear_bound_depth_stencil(*pending);
  shared_->forget_clears(0);
}

// Writes part of a dynamic buffer. A write at offset 0 discards the whole contents, even when it
// is shorter than the buffer: in one of 256 bytes, writing 64 at 0 leaves bytes 64 to 255
// undefined. To fill a buffer in pieces, start at 0 and go on upwards.
Result<void> GlDevice::update_buffer(const Buffer& buffer, std::size_t offset,
                                     std::span<const std::byte> data) {
  const auto& gl_buffer = own<GlBuffer>(buffer, "buffer");
  const BufferDesc& desc = gl_buffer.desc();
  if (desc.usage != BufferUsage::Dynamic) {
    return fail(ErrorKind::Resource, "immutable GPU buffers cannot be written");
  }
  // The subtraction is safe from wrapping because the first test has shown offset to be no larger
  // than the size; adding offset and length could overflow instead.
  if (offset > desc.size || data.size() > desc.size - offset) {
    return fail(ErrorKind::Resource,
                fmt::format("write of {} bytes at {} into a GPU buffer of {} bytes", data.size(),
                            offset, desc.size));
  }
  if (data.empty()) return {};
  glBindBuffer(GL_COPY_WRITE_BUFFER, gl_buffer.name);
  if (offset == 0) {
    // A write from the start replaces the storage, so the GPU never waits for draws still
    // reading the old contents.
    glBufferData(GL_COPY_WRITE_BUFFER, desc.size, nullptr, buffer_usage(desc.usage));
  }
  // The GL name stays the same when the storage is replaced, so vertex arrays that already refer
  // to this buffer need no new setup.
  glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset),
                  static_cast<GLsizeiptr>(data.size()), data.data());
  return check_gl("GPU buffer write");
}

// Writes a rectangle of one level. Textures kept decoded are refused because their storage holds
// RGBA texels while the caller would bring blocks.
Result<void> GlDevice::update_texture(const Texture& texture, std::uint8_t level, Rect region,
                                      std::span<const std::byte> data) {
  const auto& gl_texture = own<GlTexture>(texture, "texture");
  const TextureDesc& desc = gl_texture.desc();
  if (!desc.usage.transfer_dst || capabilities_.keeps_decoded(desc) ||
      desc.format == Format::Depth24Stencil8) {
    return fail(ErrorKind::Resource, "texture was not made to be written in parts");
  }
  if (level >= desc.levels) {
    return fail(ErrorKind::Resource,
                fmt::format("level {} of a texture of {} levels", level, desc.levels));
  }
  const std::uint32_t width = level_side(desc.width, level);
  const std::uint32_t height = level_side(desc.height, level);
  // Written as subtractions so that large values cannot wrap round: x = 8 with width 4294967295
  // would add up to 7 and pass a plain sum test.
  if (region.x > width || region.width > width - region.x || region.y > height ||
      region.height > height - region.y) {
    return fail(ErrorKind::Resource, "texture write outside the level");
  }
  // Blocks can only be replaced whole, except where the level itself ends inside one. In a level
  // 10 texels wide, x = 8 with width 2 is accepted since it reaches the edge, while x = 4 with
  // width 2 is refused.
  if (is_compressed(desc.format) &&
      (region.x % 4 != 0 || region.y % 4 != 0 ||
       (region.width % 4 != 0 && region.x + region.width != width) ||
       (region.height % 4 != 0 && region.y + region.height != height))) {
    return fail(ErrorKind::Resource, "texture write of parts of 4 x 4 blocks");
  }
  if (data.size() != level_bytes(desc.format, region.width, region.height)) {
    return fail(ErrorKind::Resource, "texture write with the wrong number of bytes");
  }
  // The waiting clear must be carried out before the write; left for later, it would wipe the
  // texels written here.
  clear_texture_now(texture);
  const TexelFormat texel = texel_format(desc.format);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl_texture.name);
  if (is_compressed(desc.format)) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(region.x),
                              static_cast<GLint>(region.y), static_cast<GLsizei>(region.width),
                              static_cast<GLsizei>(region.height), texel.internal,
                              static_cast<GLsizei>(data.size()), data.data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(region.x),
                    static_cast<GLint>(region.y), static_cast<GLsizei>(region.width),
                    static_cast<GLsizei>(region.height), texel.format, texel.type, data.data());
  }
  return check_gl("GPU texture write");
}

// Copies the whole source into level 0 of the destination, starting at GL's origin, texel (0, 0).
// The formats must be equal, and the destination may be larger but not smaller.
Result<void> GlDevice::copy_to_texture(const RenderTarget& source, const Texture& destination) {
  const auto& gl_texture = own<GlTexture>(destination, "texture");
  const TextureDesc& desc = gl_texture.desc();
  if (!desc.usage.transfer_dst || desc.format != source.format()) {
    return fail(ErrorKind::Resource, "texture was not made to receive this copy");
  }
  if (desc.width < source.width() || desc.height < source.height()) {
    return fail(ErrorKind::Resource,
                fmt::format("copy of {} x {} into a texture of {} x {}", source.width(),
                            source.height(), desc.width, desc.height));
  }
  // A copy over the whole texture replaces its waiting clear; a smaller one leaves the rest as
  // it was, cleared or not.
  if (source.width() == desc.width && source.height() == desc.height) {
    shared_->forget_clears(destination.serial());
  } else {
    clear_texture_now(destination);
  }
  // Bound after the destination's clear is settled, which may change the draw framebuffer, and
  // directly before the copy, which reads from the read binding.
  bind_read_target(source);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl_texture.name);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, source.width(), source.height());
  return check_gl("GPU texture copy");
}

// Copies between two targets of equal size and format, either of which may be the window. The
// source's waiting clear is carried out by bind_read_target, so a source that was only cleared is
// copied as cleared.
Result<void> GlDevice::copy_target(const RenderTarget& source, const RenderTarget& destination) {
  own<GlRenderTarget>(destination, "render target");
  if (source.width() != destination.width() || source.height() != destination.height() ||
      source.format() != destination.format()) {
    return fail(ErrorKind::Resource,
                fmt::format("copy of a {} x {} target onto one of {} x {}", source.width(),
                            source.height(), destination.width(), destination.height()));
  }
  // The copy covers the destination whole: its waiting colour clear is void, a waiting depth
  // clear of the window stays.
  if (GlShared::PendingClear* pending =
          shared_->find_pending_clear(clear_key(destination.texture()))) {
    pending->color.reset();
  }
  // Binding the destination may make its framebuffer, which binds it for reading too: the
  // source's read binding is put back afterwards.
  bind_read_target(source);
  GLint read_framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  bind_draw_targets(&destination, nullptr);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
  // The scissor test applies to blits as well and would cut the copy short.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // A blit between sRGB buffers converts through linear values while sRGB writes are on.
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBlitFramebuffer(0, 0, source.width(), source.height(), 0, 0, destination.width(),
                    destination.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Switched on again at once: the device enables it a single time at creation, and later draws
  // and clears rely on it to encode their linear values.
  glEnable(GL_FRAMEBUFFER_SRGB);
  return check_gl("GPU target copy");
}

// Returns 4 bytes per pixel in RGBA order with the top row first, for a rectangle given from the
// target's top left corner.
Result<std::vector<std::uint8_t>> GlDevice::read_pixels(const RenderTarget& target, Rect rect) {
  if (rect.x > target.width() || rect.width > target.width() - rect.x || rect.y > target.height() ||
      rect.height > target.height() - rect.y) {
    return fail(ErrorKind::Resource, "pixel read outside the target");
  }
  bind_read_target(target);
  const std::size_t row = static_cast<std::size_t>(rect.width) * 4;
  std::vector<std::uint8_t> bottom_up(row * rect.height);
  // GL counts rows from the bottom, so the rectangle's lowest row is its origin there. In a target
  // 600 high, a rectangle at y = 10 with height 20 starts at GL row 600 - 10 - 20 = 570.
  const auto gl_y = static_cast<GLint>(target.height() - rect.y - rect.height);
  glReadPixels(static_cast<GLint>(rect.x), gl_y, static_cast<GLsizei>(rect.width),
               static_cast<GLsizei>(rect.height), GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  if (auto checked = check_gl("GPU pixel read"); !checked) {
    return std::unexpected(checked.error());
  }
  std::vector<std::uint8_t> top_down(bottom_up.size());
  for (std::size_t y = 0; y < rect.height; ++y) {
    // Rows are turned over one by one; for a height of 3, output row 0 comes from read row 2, row
    // 1 from row 1 and row 2 from row 0.
    std::memcpy(top_down.data() + y * row, bottom_up.data() + (rect.height - 1 - y) * row, row);
  }
  return top_down;
}

// Carries out one draw from start to end. All checks on counts and targets come before the first
// GL call, while buffers and textures are checked as they are bound.
void GlDevice::draw(const Pipeline& pipeline, const DrawBindings& bindings,
                    const DrawSlice& slice) {
  const auto& gl_pipeline = own<GlPipeline>(pipeline, "pipeline");
  const PipelineInit& init = gl_pipeline.init();
  check_draw_bindings(init, bindings);
  // Sampled textures are cleared first: that binds framebuffers of their own.
  for (const TextureBinding& binding : bindings.textures) {
    if (binding.view != nullptr) clear_texture_now(*binding.view->texture());
  }
  bind_draw_targets(bindings.color_target, bindings.depth_target);
  // Must come after the targets are bound and before the pipeline's state is applied: the clears
  // open the colour, depth and stencil masks, and the apply functions then set what the pipeline
  // wants.
  clear_bound_targets(bindings.color_target, bindings.depth_target);
  use_program(gl_pipeline);
  apply_rasterizer(gl_pipeline.rasterizer());
  apply_depth_stencil(init.depth_stencil, bindings.stencil_ref);
  apply_color_output(init.color_target);
  bind_constant_buffers(gl_pipeline, bindings.constant_buffers);
  bind_textures(gl_pipeline, bindings.textures);
  bind_vertex_buffers(gl_pipeline, bindings.vertex_buffers, slice);
  issue_draw(gl_pipeline, slice);
}

// The equal counts checked here are what allow the bind functions to use one index for both the
// bindings and the pipeline's declarations.
void GlDevice::check_draw_bindings(const PipelineInit& init, const DrawBindings& bindings) const {
  // Bindings that do not fit the pipeline are programming faults.
  if (bindings.vertex_buffers.size() != init.vertex_buffers.size() ||
      bindings.constant_buffers.size() != init.constant_blocks.size() ||
      bindings.textures.size() != init.textures.size()) {
    platform::fatal("draw bindings do not match the pipeline's declarations");
  }
  // A target must be given exactly when the pipeline declares one, so a surplus target is refused
  // just like a missing one.
  if (init.color_target.has_value() != (bindings.color_target != nullptr) ||
      init.depth_stencil.has_value() != (bindings.depth_target != nullptr)) {
    platform::fatal("draw targets do not match the pipeline's declarations");
  }
  if (bindings.color_target == nullptr && bindings.depth_target == nullptr) {
    platform::fatal("draw without any target");
  }
  if (bindings.color_target != nullptr) {
    own<GlRenderTarget>(*bindings.color_target, "render target");
    if (bindings.color_target->format() != init.color_target->format) {
      platform::fatal(fmt::format("pipeline drawing {} given a {} target",
                                  format_name(init.color_target->format),
                                  format_name(bindings.color_target->format())));
    }
  }
  // No format comparison is needed for depth: create_pipeline and create_depth_target accept
  // nothing but Depth24Stencil8.
  if (bindings.depth_target != nullptr) own<GlDepthTarget>(*bindings.depth_target, "depth target");
}

void GlDevice::bind_constant_buffers(const GlPipeline& gl_pipeline,
                                     std::span<const Buffer* const> buffers) const {
  const PipelineInit& init = gl_pipeline.init();
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    const auto& buffer = own<GlBuffer>(*buffers[i], "buffer");
    // A buffer larger than the block is fine, a smaller one is not, as the shader would read past
    // its end.
    if (buffer.desc().role != BufferRole::Constant ||
        buffer.desc().size < init.constant_blocks[i].size) {
      platform::fatal(fmt::format("constant block `{}` bound to an unfit buffer",
                                  init.constant_blocks[i].name));
    }
    // The buffer is checked even when the program does not use the block, so a wrong binding shows
    // up whichever shader is in place.
    if (gl_pipeline.layout.block_indices[i] >= 0) {
      glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), buffer.name);
    }
  }
}

void GlDevice::bind_textures(const GlPipeline& gl_pipeline,
                             std::span<const TextureBinding> textures) const {
  const PipelineInit& init = gl_pipeline.init();
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const TextureBinding& binding = textures[i];
    if (binding.view == nullptr || binding.sampler == nullptr) {
      platform::fatal(
          fmt::format("texture `{}` bound without view or sampler", init.textures[i].name));
    }
    if (gl_pipeline.layout.texture_locations[i] < 0) continue;
    own<GlShaderView>(*binding.view, "shader view");
    const auto& texture = own<GlTexture>(*binding.view->texture(), "texture");
    const auto& sampler = own<GlSampler>(*binding.sampler, "sampler");
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, texture.name);
    const LevelRange levels = binding.view->levels();
    // The level range is state of the texture, not of the sampler, so it is remembered on the
    // texture and set only when a view with another range is bound. Whoever changes these
    // parameters elsewhere must update bound_levels too.
    if (texture.bound_levels.first != levels.first || texture.bound_levels.last != levels.last) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, levels.first);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels.last);
      texture.bound_levels = levels;
    }
    glBindSampler(static_cast<GLuint>(i), sampler.name);
  }
}

void GlDevice::bind_vertex_buffers(const GlPipeline& gl_pipeline,
                                   std::span<const Buffer* const> buffers,
                                   const DrawSlice& slice) const {
  // The vertex array keeps what was set for the same buffers, so unchanged ones are skipped.
  const PipelineInit& init = gl_pipeline.init();
  for (std::size_t b = 0; b < buffers.size(); ++b) {
    const auto& buffer = own<GlBuffer>(*buffers[b], "buffer");
    const VertexBufferLayout& layout = init.vertex_buffers[b];
    if (buffer.desc().role != BufferRole::Vertex || buffer.desc().stride != layout.stride) {
      platform::fatal(
          fmt::format("vertex buffer {} does not have the declared stride {}", b, layout.stride));
    }
    const bool per_instance = layout.rate == StepRate::Instance;
    // The first element past those read. Starting at instance 10 with 0 instances gives 11, since
    // a draw that is not instanced still reads one element; vertices from 100 with a count of 3
    // give 103. The sum is formed in 64 bits so that it cannot wrap.
    const std::uint64_t elements = per_instance ? std::uint64_t{slice.instance_start} +
                                                      std::max<std::uint32_t>(slice.instances, 1)
                                                : std::uint64_t{slice.start} + slice.count;
    // For indexed draws the vertices reached depend on the index values, which are not known here,
    // so per-vertex buffers are checked only when there are no indices.
    if ((per_instance || slice.index_buffer == nullptr) &&
        elements * layout.stride > buffer.desc().size) {
      platform::fatal(fmt::format("draw reads {} elements of a buffer holding {}", elements,
                                  buffer.desc().size / std::max<std::uint32_t>(layout.stride, 1)));
    }
    // OpenGL 3.3 draws have no first instance, so it is moved into the attribute offsets instead.
    // The first vertex needs no such shift, because the draw calls take it themselves.
    const std::uint32_t first = per_instance ? slice.instance_start : 0;
    if (gl_pipeline.bound_buffers[b] == buffer.serial() && gl_pipeline.bound_starts[b] == first) {
      continue;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
    for (std::size_t a = 0; a < layout.attributes.size(); ++a) {
      const std::int32_t location = gl_pipeline.layout.attribute_locations[b][a];
      if (location < 0) continue;
      const VertexAttribute& attribute = layout.attributes[a];
      const VertexType type = vertex_type(attribute.format.type);
      // With a stride of 16, an attribute at offset 8 and a first instance of 10, the pointer is 8
      // + 10 x 16 = 168 bytes into the buffer.
      const void* offset = byte_offset(attribute.offset + std::size_t{first} * layout.stride);
      if (type.integer) {
        glVertexAttribIPointer(static_cast<GLuint>(location), attribute.format.components,
                               type.type, static_cast<GLsizei>(layout.stride), offset);
      } else {
        glVertexAttribPointer(static_cast<GLuint>(location), attribute.format.components, type.type,
                              type.normalized ? GL_TRUE : GL_FALSE,
                              static_cast<GLsizei>(layout.stride), offset);
      }
    }
    // Recorded together with the pointers just set; a record that ran ahead of the vertex array
    // would make a later draw skip a needed update.
    gl_pipeline.bound_buffers[b] = buffer.serial();
    gl_pipeline.bound_starts[b] = first;
  }
}

// Chooses among four GL calls by whether there are indices and whether `instances` is above 0; 0
// means a plain draw, not an empty one. base_vertex counts only for indexed draws, where GL adds
// it to each index read.
void GlDevice::issue_draw(const GlPipeline& gl_pipeline, const DrawSlice& slice) const {
  const GLenum mode = primitive_mode(gl_pipeline.primitive());
  if (slice.index_buffer == nullptr) {
    if (slice.instances > 0) {
      glDrawArraysInstanced(mode, static_cast<GLint>(slice.start),
                            static_cast<GLsizei>(slice.count),
                            static_cast<GLsizei>(slice.instances));
    } else {
      glDrawArrays(mode, static_cast<GLint>(slice.start), static_cast<GLsizei>(slice.count));
    }
    return;
  }
  const auto& indices = own<GlBuffer>(*slice.index_buffer, "buffer");
  if (indices.desc().role != BufferRole::Index ||
      (std::uint64_t{slice.start} + slice.count) * indices.desc().stride > indices.desc().size) {
    platform::fatal("draw reads past its index buffer");
  }
  // The element buffer binding is part of the vertex array, so it is remembered per pipeline; this
  // relies on use_program having bound that array.
  if (gl_pipeline.bound_index_buffer != indices.serial()) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.name);
    gl_pipeline.bound_index_buffer = indices.serial();
  }
  const GLenum type = indices.desc().stride == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  // GL wants the start in bytes: index 6 of a 16-bit buffer lies at byte 12.
  const void* offset = byte_offset(std::size_t{slice.start} * indices.desc().stride);
  const auto count = static_cast<GLsizei>(slice.count);
  if (slice.instances > 0) {
    glDrawElementsInstancedBaseVertex(mode, count, type, offset,
                                      static_cast<GLsizei>(slice.instances), slice.base_vertex);
  } else {
    glDrawElementsBaseVertex(mode, count, type, offset, slice.base_vertex);
  }
}

void GlDevice::submit() {
  // The window is shown after this: a cleared frame with nothing drawn must show the clear.
  clear_window_now();
  // Hands the queued commands to the GPU without waiting for them to complete.
  glFlush();
}

// Unlike submit, this returns only when the GPU has completed everything issued so far, the
// window's waiting clear included.
void GlDevice::finish() {
  clear_window_now();
  glFinish();
}

}  // namespace tessarine::gpu
