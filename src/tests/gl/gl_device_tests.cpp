// The GL device on Mesa's software rasterizer: clears, instanced strips with integer attributes,
// indexed draws of compressed sRGB textures and their mip levels, one-level pictures kept as
// blocks and written in bands of them, programs shared by their sources, stencil state, copies
// of a target into a texture, and what the device refuses. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "gl_harness.hpp"
#include "gl_pixels.hpp"
#include "gl_session.hpp"
#include "gpu/gl_objects.hpp"
#include "gpu/pso_builder.hpp"
#include "gpu/s3tc.hpp"

namespace tessarine::gpu::test_support {
namespace {

// Views the object's own storage as bytes and copies nothing, so the argument has to outlive the
// span. Both callers pass a named parameter that lasts through the update_buffer call it feeds.
template <typename T>
std::span<const std::byte> bytes_of(const T& value) {
  return std::as_bytes(std::span(&value, 1));
}

// Created dynamic and with no initial data, because the draw helpers rewrite it before each draw.
// The element size equals the whole size, since a constant buffer is read here as one block rather
// than as an array of records.
BufferHandle constant_buffer(std::size_t size) {
  return or_fatal(gl_device().create_buffer(
      {BufferRole::Constant, BufferUsage::Dynamic, static_cast<std::uint32_t>(size),
       static_cast<std::uint32_t>(size)},
      {}));
}

// Many tests below compare pixels byte for byte, and rounding differs between GL implementations.
// When this test fails, look at the renderer name before looking into the pixel failures.
TEST(GlDevice, ReportsTheSoftwareRasterizer) {
  const Capabilities& capabilities = gl_device().capabilities();
  EXPECT_TRUE(capabilities.renderer.starts_with("llvmpipe")) << capabilities.renderer;
  EXPECT_GE(capabilities.max_texture_size, 2048U);
}

TEST(GlDevice, ClearStoresTheSrgbEncodingOfTheLinearColour) {
  const OffscreenTargets targets = make_offscreen_targets(gl_device(), 8, 8);
  gl_device().clear_color(*targets.color, {0.03F, 0.03F, 0.03F, 0.0F});
  gl_device().clear_depth(*targets.depth, 1.0F);
  gl_device().clear_stencil(*targets.depth, 0);
  const Pixels pixels(*targets.color);
  // Linear 0.03 encodes to 1.055 x 0.03^(1/2.4) - 0.055, about 0.190, and 0.190 x 255 rounds to
  // 48. A store without the sRGB conversion would give 8 instead. Alpha is never encoded, so its 0
  // stays 0. Later tests reuse these four bytes as their grey.
  EXPECT_EQ(srgb_byte(0.03F), 48);
  EXPECT_EQ(pixels.at(0, 0), (std::array<std::uint8_t, 4>{48, 48, 48, 0}));
  EXPECT_EQ(pixels.at(7, 7), (std::array<std::uint8_t, 4>{48, 48, 48, 0}));
}

// Takes the window's buffers through the same clear, read and copy calls as offscreen ones. The
// cleared colour is compared with a tolerance, while the copy must match exactly what was read
// from the window.
TEST(GlDevice, WindowBuffersAreClearedReadAndCopiedLikeTextureTargets) {
  const WindowTargets window = gl_device().window_targets(64, 64);
  gl_device().clear_color(*window.color, {0.03F, 0.03F, 0.03F, 0.0F});
  gl_device().clear_depth(*window.depth, 1.0F);
  const Pixels pixels(*window.color);
  EXPECT_TRUE(near_bytes(pixels.at(5, 60), {48, 48, 48, 0}));

  const OffscreenTargets copy = make_offscreen_targets(gl_device(), 64, 64);
  or_fatal(gl_device().copy_to_texture(*window.color, *copy.color_texture));
  EXPECT_EQ(Pixels(*copy.color).bytes(), pixels.bytes());
}

TEST(GlDevice, ATargetCopiesOntoAnotherByteForByteAndReplacesItsWaitingClear) {
  const OffscreenTargets source = make_offscreen_targets(gl_device(), 32, 16);
  const OffscreenTargets copy = make_offscreen_targets(gl_device(), 32, 16);
  // Values that sRGB conversions would change on a round trip through linear ones.
  std::vector<std::byte> texels(std::size_t{32} * 16 * 4);
  // Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once, in colour
  // and alpha alike. A row is 128 bytes, so neighbouring rows start at 0 and 128 in turn; turning
  // the 16 rows upside down swaps the two kinds, and the comparison would notice.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::byte(i * 7 % 256);
  or_fatal(gl_device().update_texture(*source.color_texture, 0, {0, 0, 32, 16}, texels));
  // This clear is still waiting when the copy arrives. The copy covers the whole target, so
  // carrying the clear out afterwards would leave red in place of the copied bytes.
  gl_device().clear_color(*copy.color, {1.0F, 0.0F, 0.0F, 1.0F});
  or_fatal(gl_device().copy_target(*source.color, *copy.color));
  EXPECT_EQ(Pixels(*copy.color).bytes(), Pixels(*source.color).bytes());

  const WindowTargets window = gl_device().window_targets(32, 16);
  or_fatal(gl_device().copy_target(*source.color, *window.color));
  EXPECT_EQ(Pixels(*window.color).bytes(), Pixels(*source.color).bytes());
  // Only the width differs, 16 against 32, so matching heights are not enough for the copy to be
  // accepted.
  const OffscreenTargets wrong = make_offscreen_targets(gl_device(), 16, 16);
  EXPECT_FALSE(gl_device().copy_target(*source.color, *wrong.color)) << "sizes differ";
}

// ---- Instanced triangle strips with an integer attribute --------------------------------------

constexpr std::string_view k_cell_vertex = R"(#version 330 core
layout(std140) uniform;
in uint cell;
in float shade;
flat out uint f_cell;
out float f_shade;
void main() {
  float left = -1.0 + 0.5 * float(cell);
  vec2 p = vec2(gl_VertexID % 2 == 0 ? left : left + 0.5, gl_VertexID < 2 ? 1.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
  f_cell = cell;
  f_shade = shade;
}
)";

// GLSL requires integer fragment inputs to be flat, so the cell number arrives exactly as the
// vertex stage wrote it. It picks the colour here and the column there: cell 3 has its left edge
// at -1 + 0.5 x 3 = 0.5 and reaches to 1. The shade scales the colour, so a record with a shade
// below 1 can be told apart from one with 1.
constexpr std::string_view k_cell_fragment = R"(#version 330 core
flat in uint f_cell;
in float f_shade;
out vec4 out_color;
void main() {
  vec3 c = f_cell == 0u ? vec3(1, 0, 0) : f_cell == 1u ? vec3(0, 1, 0)
         : f_cell == 2u ? vec3(0, 0, 1) : vec3(1, 1, 1);
  out_color = vec4(c * f_shade, 1.0);
}
)";

// One record of the instance buffer, laid out as the pipeline reads it: the float at byte 0, the
// integer at byte 4. The named padding lets the initialisers set all eight bytes before the array
// is uploaded as raw bytes.
struct CellInstance {
  float shade;
  std::uint8_t cell;
  std::array<std::uint8_t, 3> padding;
};
// The pipeline takes sizeof as its stride but writes the offsets 0 and 4 by hand. This catches a
// change of size; reordering the fields still means changing the offsets too.
static_assert(sizeof(CellInstance) == 8);

TEST(GlDevice, InstancedStripReadsAnIntegerAttributePerInstance) {
  PsoBuilder builder;
  builder.vertex_shader = std::string(k_cell_vertex);
  builder.fragment_shader = std::string(k_cell_fragment);
  builder.primitive = Primitive::TriangleStrip;
  // The records advance once per instance, so all four strip vertices see the same shade and cell.
  // The U8 attribute feeds a uint input and must arrive as a whole number: a cell of 3 has to be
  // 3u, not 3/255.
  builder.init.vertex_buffers = {
      {sizeof(CellInstance),
       StepRate::Instance,
       {{"shade", {ScalarType::F32, 1}, 0}, {"cell", {ScalarType::U8, 1}, 4}}}};
  builder.init.color_target = ColorTarget{"out_color", Format::Rgba8Srgb, {}, std::nullopt};
  const PipelineHandle pipeline = or_fatal(std::move(builder).build(gl_device()));

  // Instance 0 is left out by starting at instance 1; the others fill the four columns.
  const std::array<CellInstance, 5> instances{
      {{0.5F, 0, {}}, {1.0F, 2, {}}, {1.0F, 0, {}}, {1.0F, 3, {}}, {1.0F, 1, {}}}};
  const BufferHandle buffer = or_fatal(gl_device().create_buffer(
      {BufferRole::Vertex, BufferUsage::Immutable, sizeof instances, sizeof(CellInstance)},
      std::as_bytes(std::span(instances))));
  const OffscreenTargets targets = make_offscreen_targets(gl_device(), 16, 4);
  gl_device().clear_color(*targets.color, {0, 0, 0, 0});
  const Buffer* vertex_buffers[] = {buffer.get()};
  DrawBindings bindings;
  bindings.vertex_buffers = vertex_buffers;
  bindings.color_target = targets.color.get();
  // Reads records 1 to 4, whose cells are 2, 0, 3 and 1. Were the first instance ignored, records
  // 0 to 3 would give cells 0, 2, 0 and 3, and column 1 would keep the black of the clear. The
  // mixed order also shows that the attribute places a column, not the instance's position in the
  // draw.
  gl_device().draw(*pipeline, bindings,
                   {.start = 0, .count = 4, .instance_start = 1, .instances = 4});

  const Pixels pixels(*targets.color);
  const std::array<std::array<std::uint8_t, 4>, 4> columns{
      {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};
  // Each column is 16 / 4 = 4 pixels wide, so the samples fall at x = 1, 5, 9 and 13, inside the
  // columns and away from their shared edges. Every row is checked because the strip spans the
  // full height.
  for (std::uint32_t column = 0; column < 4; ++column) {
    for (std::uint32_t y = 0; y < 4; ++y) {
      EXPECT_EQ(pixels.at(column * 4 + 1, y), columns[column]) << "column " << column;
    }
  }
}

// ---- Compressed sRGB textures with mip levels, drawn indexed ---------------------------------

constexpr std::string_view k_texture_vertex = R"(#version 330 core
layout(std140) uniform;
in vec3 position;
in vec2 tex_coords;
out vec2 uv;
void main() {
  uv = tex_coords;
  gl_Position = vec4(position, 1.0);
}
)";

// textureLod takes the level from the constant block instead of from screen derivatives, so the
// level shown does not depend on the target's size. The block holds a single float, which std140
// rounds up to 16 bytes.
constexpr std::string_view k_texture_fragment = R"(#version 330 core
layout(std140) uniform;
uniform sampling {
  float lod;
};
uniform sampler2D image;
in vec2 uv;
out vec4 out_color;
void main() {
  out_color = textureLod(image, uv, lod);
}
)";

// Twenty bytes without gaps: the texture coordinates start at byte 12, the offset given to the
// pipeline in TexturedSquare.
struct TexturedVertex {
  std::array<float, 3> position;
  std::array<float, 2> tex_coords;
};

// Level bytes of one colour in every texel: DXT1 blocks, or DXT5 blocks with a constant alpha.
std::vector<std::byte> solid_level(Format format, std::uint32_t side, std::uint16_t rgb565,
                                   std::uint8_t alpha) {
  // Rounds each side up to whole blocks, so sides of 8, 4, 2 and 1 give 4, 1, 1 and 1 blocks. The
  // smallest levels still take a full block.
  const std::size_t blocks = std::size_t{(side + 3) / 4} * ((side + 3) / 4);
  std::vector<std::byte> bytes;
  for (std::size_t i = 0; i < blocks; ++i) {
    if (format == Format::Bc3RgbaSrgb) {
      // Both alpha ends are the same and every index is zero, so each texel takes the first end
      // unchanged.
      const std::array<std::uint8_t, 8> alpha_block{alpha, alpha, 0, 0, 0, 0, 0, 0};
      for (const std::uint8_t b : alpha_block) bytes.push_back(std::byte{b});
    }
    // Both colour ends are stored low byte first, so 0xF800 becomes 00 F8 00 F8, and the zero
    // indices pick the first end in every texel. In DXT1, equal ends select the mode whose index 3
    // is transparent black; index 0 stays opaque. The alpha argument therefore has no effect on
    // DXT1.
    const std::array<std::uint8_t, 8> color_block{static_cast<std::uint8_t>(rgb565 & 0xFF),
                                                  static_cast<std::uint8_t>(rgb565 >> 8),
                                                  static_cast<std::uint8_t>(rgb565 & 0xFF),
                                                  static_cast<std::uint8_t>(rgb565 >> 8),
                                                  0,
                                                  0,
                                                  0,
                                                  0};
    for (const std::uint8_t b : color_block) bytes.push_back(std::byte{b});
  }
  return bytes;
}

// A square over the whole target, drawn with an indexed draw that samples one texture view at
// a given level of detail.
class TexturedSquare {
 public:
  // Builds everything a draw needs once, so that draw() only changes the level, the view and the
  // target. The two triangles share the corners 0 and 2. Texture coordinate v is 0 at the top of
  // the square and 1 at the bottom, so the first uploaded row appears at the top.
  TexturedSquare() {
    PsoBuilder builder;
    builder.vertex_shader = std::string(k_texture_vertex);
    builder.fragment_shader = std::string(k_texture_fragment);
    builder.init.vertex_buffers = {
        {sizeof(TexturedVertex),
         StepRate::Vertex,
         {{"position", {ScalarType::F32, 3}, 0}, {"tex_coords", {ScalarType::F32, 2}, 12}}}};
    // The block is declared at its full 16 bytes, though draw() only writes the four bytes of lod
    // at offset 0.
    builder.init.constant_blocks = {{"sampling", 16, {{"lod", GlslType::Float, 0}}}};
    builder.init.textures = {{"image"}};
    builder.init.color_target = ColorTarget{"out_color", Format::Rgba8Srgb, {}, std::nullopt};
    pipeline_ = or_fatal(std::move(builder).build(gl_device()));
    const std::array<TexturedVertex, 4> vertices{
        {{{-1, -1, 0}, {0, 1}}, {{-1, 1, 0}, {0, 0}}, {{1, 1, 0}, {1, 0}}, {{1, -1, 0}, {1, 1}}}};
    const std::array<std::uint16_t, 6> indices{0, 1, 2, 0, 2, 3};
    vertices_ = or_fatal(gl_device().create_buffer(
        {BufferRole::Vertex, BufferUsage::Immutable, sizeof vertices, sizeof(TexturedVertex)},
        std::as_bytes(std::span(vertices))));
    indices_ = or_fatal(
        gl_device().create_buffer({BufferRole::Index, BufferUsage::Immutable, sizeof indices, 2},
                                  std::as_bytes(std::span(indices))));
    sampling_ = constant_buffer(16);
    // With trilinear filtering a whole-number lod gives all the weight to one level, so the tests
    // can expect that level's plain colour.
    sampler_ = or_fatal(gl_device().create_sampler({.filter = Filter::Trilinear}));
  }

  // Writes the level first, because the draw reads it from the constant buffer. The bindings refer
  // to the local arrays, which must last until the device's draw returns. The target needs no
  // clear beforehand: the square covers it all and is not blended, so nothing of an earlier draw
  // remains.
  void draw(const ShaderView& view, const RenderTarget& target, float lod) {
    or_fatal(gl_device().update_buffer(*sampling_, 0, bytes_of(lod)));
    const Buffer* vertex_buffers[] = {vertices_.get()};
    const Buffer* constant_buffers[] = {sampling_.get()};
    const TextureBinding textures[] = {{&view, sampler_.get()}};
    DrawBindings bindings;
    bindings.vertex_buffers = vertex_buffers;
    bindings.constant_buffers = constant_buffers;
    bindings.textures = textures;
    bindings.color_target = &target;
    gl_device().draw(*pipeline_, bindings,
                     {.start = 0, .count = 6, .index_buffer = indices_.get()});
  }

 private:
  PipelineHandle pipeline_;
  BufferHandle vertices_;
  BufferHandle indices_;
  BufferHandle sampling_;
  SamplerHandle sampler_;
};

TEST(GlDevice, IndexedDrawSamplesEachMipLevelOfCompressedSrgbTextures) {
  TexturedSquare square;
  const OffscreenTargets targets = make_offscreen_targets(gl_device(), 8, 8);

  // Levels of 8, 4, 2 and 1 texels: red, green, blue, white; DXT5 alpha 128 on every level.
  const std::array<std::uint16_t, 4> level_colors{0xF800, 0x07E0, 0x001F, 0xFFFF};
  const std::array<std::array<std::uint8_t, 3>, 4> level_rgb{
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
  for (const Format format : {Format::Bc1RgbaSrgb, Format::Bc3RgbaSrgb}) {
    SCOPED_TRACE(format_name(format));
    std::vector<std::vector<std::byte>> levels;
    for (std::uint32_t level = 0; level < 4; ++level) {
      // The sides are 8, 4, 2 and 1 for levels 0 to 3, and each level has a colour of its own, so
      // a wrong level shows up as a wrong colour.
      levels.push_back(solid_level(format, 8U >> level, level_colors[level], 128));
    }
    // The spans point into the vectors in levels, which must stay unchanged until the texture has
    // been created.
    const std::vector<std::span<const std::byte>> level_spans(levels.begin(), levels.end());
    const TextureHandle texture =
        or_fatal(gl_device().create_texture({8, 8, 4, format, {}}, level_spans));
    // DXT1 blocks carry no alpha of their own here, so that format reads back opaque although 128
    // was passed for both.
    const std::uint8_t alpha = format == Format::Bc3RgbaSrgb ? 128 : 255;

    struct ViewCase {
      LevelRange levels;
      float lod;
      std::size_t shown;  // level of the texture the draw shows
    };
    // The lod counts from the first level of the view, not of the texture: the view {1, 3} at lod
    // 0 shows level 1, while {0, 3} at lod 2 shows level 2. The last case is a view of the
    // one-texel level alone.
    for (const ViewCase& c : {ViewCase{{0, 3}, 0.0F, 0}, ViewCase{{0, 3}, 2.0F, 2},
                              ViewCase{{1, 3}, 0.0F, 1}, ViewCase{{3, 3}, 0.0F, 3}}) {
      SCOPED_TRACE(c.shown);
      const ShaderViewHandle view = or_fatal(gl_device().create_shader_view(texture, c.levels));
      square.draw(*view, *targets.color, c.lod);
      const Pixels pixels(*targets.color);
      const auto& rgb = level_rgb[c.shown];
      EXPECT_TRUE(near_bytes(pixels.at(3, 4), {rgb[0], rgb[1], rgb[2], alpha}));
    }
  }
}

// ---- How compressed pictures are kept ----------------------------------------------------------

// Blocks of every kind, the same for every run: DXT1 blocks with four colours and with three
// and transparent black, DXT5 blocks with six and with four alphas between their ends.
std::vector<std::byte> varied_blocks(Format format, std::uint32_t width, std::uint32_t height) {
  // The size comes from level_bytes, so partial blocks at the edges are filled in full. 20 x 10
  // texels make 5 x 3 blocks: 120 bytes of DXT1 or 240 of DXT5.
  std::vector<std::byte> blocks(level_bytes(format, width, height));
  // State of a 32-bit xorshift generator. It must not start at zero, because shifts and exclusive
  // ors of zero stay zero and every block would come out the same.
  std::uint32_t state = 0x2545F491;
  for (std::byte& byte : blocks) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::byte>(state >> 24);
  }
  return blocks;
}

// The largest difference between two same-sized frames' bytes.
int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Frames of different sizes start at 256, more than two bytes can differ by, so they fail any
  // limit a caller sets. The loop still stops at the shorter frame and never reads past its end.
  int largest = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    largest = std::max(largest, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
  }
  return largest;
}

// The bytes the driver itself says level 0 of `texture` takes, and whether it keeps it
// compressed.
std::pair<GLint, bool> stored_level(const Texture& texture) {
  // Asks GL directly, so that the answer does not rest on the device's own bookkeeping. The cast
  // is unchecked and holds for textures created by the GL device.
  glBindTexture(GL_TEXTURE_2D, static_cast<const GlTexture&>(texture).name);
  GLint compressed = GL_FALSE;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
  GLint size = 0;
  // GL raises an error when asked for the compressed size of an uncompressed image, so the size is
  // only queried for compressed ones and is 0 otherwise.
  if (compressed == GL_TRUE) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
  }
  return {size, compressed == GL_TRUE};
}

TEST(GlDevice, OneLevelPicturesKeepTheirBlocksWhileMipChainsAreKeptDecoded) {
  GlDevice& device = gl_device();
  // The expected sizes of the two chains below only hold for a device that decodes chains, so the
  // test stops here on one that does not.
  ASSERT_TRUE(device.capabilities().keeps_chains_decoded);
  // DXT1 takes 8 bytes for a 4 x 4 block, half a byte per texel, and DXT5 takes 16, one byte per
  // texel: 16384 and 32768 bytes for 256 x 128. Decoded chains count four bytes per texel over all
  // their levels, so the DXT5 chain takes (32768 + 8192 + 2048) x 4 = 172032.
  const struct {
    const char* name;
    TextureDesc desc;
    bool compressed;
    std::uint64_t bytes;  // what the device counts for it
  } cases[] = {
      {"a one-level DXT1 picture", {256, 128, 1, Format::Bc1RgbaSrgb, {}}, true, 256 * 128 / 2},
      {"a one-level DXT5 picture", {256, 128, 1, Format::Bc3RgbaSrgb, {}}, true, 256 * 128},
      {"a DXT5 chain of three levels",
       {256, 128, 3, Format::Bc3RgbaSrgb, {}},
       false,
       (256 * 128 + 128 * 64 + 64 * 32) * 4},
      {"a DXT1 chain of two levels",
       {256, 128, 2, Format::Bc1RgbaSrgb, {}},
       false,
       (256 * 128 + 128 * 64) * 4},
      {"an RGBA picture", {256, 128, 1, Format::Rgba8Srgb, {}}, false, 256 * 128 * 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An RGBA picture is not compressed in the driver either, but there is nothing to decode, so
    // keeps_decoded must be false for it.
    EXPECT_EQ(device.capabilities().keeps_decoded(c.desc),
              is_compressed(c.desc.format) && !c.compressed);
    // The device is shared between tests and may already count other textures, so only differences
    // are compared. The inner scope destroys the handle before the last check, which expects the
    // count to fall back.
    const std::uint64_t before = device.texture_bytes();
    {
      const TextureHandle texture = or_fatal(device.create_texture(c.desc, {}));
      EXPECT_EQ(device.texture_bytes() - before, c.bytes);
      const auto [size, compressed] = stored_level(*texture);
      EXPECT_EQ(compressed, c.compressed);
      if (c.compressed) {
        // For pictures kept as blocks, the driver's size must equal the device's count, which ties
        // the accounting to what GL really stores.
        EXPECT_EQ(size, static_cast<GLint>(c.bytes));
      }
    }
    EXPECT_EQ(device.texture_bytes(), before) << "released with its texture";
  }
}

TEST(GlDevice, BlocksSampleAsTheirDecodedTexelsAndLandWhereBandsWriteThem) {
  TexturedSquare square;
  // 20 x 10 texels: the last row and column of blocks is cut short by the picture's edge.
  constexpr std::uint16_t k_width = 20;
  constexpr std::uint16_t k_height = 10;
  for (const Format format : {Format::Bc1RgbaSrgb, Format::Bc3RgbaSrgb}) {
    SCOPED_TRACE(format_name(format));
    const std::vector<std::byte> blocks = varied_blocks(format, k_width, k_height);
    const std::span<const std::byte> whole[] = {blocks};
    const TextureHandle as_blocks =
        or_fatal(gl_device().create_texture({k_width, k_height, 1, format, {}}, whole));
    // Decoding the same blocks in software gives a reference. It is uploaded as sRGB too, so both
    // textures go through the same conversion and filtering and can only differ in how the blocks
    // were decoded.
    const std::vector<std::byte> texels = decode_s3tc(format, k_width, k_height, blocks);
    const std::span<const std::byte> decoded[] = {texels};
    const TextureHandle as_texels = or_fatal(
        gl_device().create_texture({k_width, k_height, 1, Format::Rgba8Srgb, {}}, decoded));
    // Written in two bands of block rows, the second cut short by the picture's edge.
    const TextureHandle in_bands = or_fatal(
        gl_device().create_texture({k_width, k_height, 1, format, {.transfer_dst = true}}, {}));
    // The first band is two rows of five blocks, 80 bytes of DXT1 or 160 of DXT5. The second band
    // starts right after it in the data and at texel row 8, and its two remaining rows still take
    // a full row of blocks.
    const std::size_t first_band = level_bytes(format, k_width, 8);
    or_fatal(gl_device().update_texture(*in_bands, 0, {0, 0, k_width, 8},
                                        std::span(blocks).first(first_band)));
    or_fatal(gl_device().update_texture(*in_bands, 0, {0, 8, k_width, 2},
                                        std::span(blocks).subspan(first_band)));

    // Magnified and minified with bilinear filtering, as the game draws one-level pictures.
    for (const auto& [width, height] : {std::pair{60, 30}, std::pair{13, 7}}) {
      SCOPED_TRACE(width);
      std::vector<std::vector<std::uint8_t>> shown;
      for (const TextureHandle& texture : {as_blocks, as_texels, in_bands}) {
        const OffscreenTargets targets = make_offscreen_targets(
            gl_device(), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
        // The view's handle is a temporary that lives until the end of this statement, long enough
        // for the draw.
        square.draw(*or_fatal(gl_device().create_shader_view(texture, {0, 0})), *targets.color,
                    0.0F);
        shown.push_back(Pixels(*targets.color).bytes());
      }
      // The driver rounds the colours between a block's ends its own way: by one at most.
      EXPECT_LE(largest_difference(shown[0], shown[1]), 1) << "the driver decodes as the game does";
      // No tolerance here: the same blocks in the same format must give identical pixels, however
      // they were uploaded.
      EXPECT_EQ(shown[2], shown[0]) << "bands land where a whole upload puts the blocks";
    }
  }
}

// An offset must lie on a multiple of four, and a side must be a multiple of four or end at the
// picture's edge. Height 2 at row 8 is taken because 8 + 2 = 10 is the edge; height 3 at row 4
// ends at 7 and is refused.
TEST(GlDevice, BlockWritesMustCoverWholeBlocks) {
  const TextureHandle texture = or_fatal(
      gl_device().create_texture({20, 10, 1, Format::Bc1RgbaSrgb, {.transfer_dst = true}}, {}));
  const std::vector<std::byte> blocks = varied_blocks(Format::Bc1RgbaSrgb, 20, 10);
  const struct {
    const char* name;
    Rect region;
    bool taken;
  } cases[] = {
      {"whole blocks", {4, 4, 8, 4}, true},
      {"to the picture's edge", {16, 8, 4, 2}, true},
      {"an offset inside a block", {2, 0, 4, 4}, false},
      {"a side inside a block", {0, 0, 6, 4}, false},
      {"rows short of the edge", {0, 4, 4, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each region as many bytes as its rounded-up blocks need, 16 for 6 x 4 texels, so a
    // refusal comes from the region's position or shape and not from the amount of data.
    const std::size_t bytes = level_bytes(Format::Bc1RgbaSrgb, c.region.width, c.region.height);
    EXPECT_EQ(gl_device()
                  .update_texture(*texture, 0, c.region, std::span(blocks).first(bytes))
                  .has_value(),
              c.taken);
  }
}

// Comparing the handles shows whether the second link returned the same program object while the
// first was still held. The drawing part then checks that sharing does not mix up what each
// pipeline binds.
TEST(GlDevice, LinkingTheSameSourcesAgainSharesTheProgram) {
  const ProgramHandle first =
      or_fatal(gl_device().link_program(k_texture_vertex, k_texture_fragment));
  const ProgramHandle again =
      or_fatal(gl_device().link_program(k_texture_vertex, k_texture_fragment));
  EXPECT_EQ(first, again);
  const ProgramHandle other = or_fatal(gl_device().link_program(k_cell_vertex, k_cell_fragment));
  EXPECT_NE(other, first);
  // Two pipelines over the one program, bound alternately, each draw with their own textures.
  TexturedSquare red_square;
  TexturedSquare green_square;
  const OffscreenTargets targets = make_offscreen_targets(gl_device(), 4, 4);
  // Returns only the view. The texture's handle ends with the lambda, so the later draws depend on
  // the view keeping its texture alive.
  const auto solid = [](std::uint16_t rgb565) {
    const std::vector<std::byte> level = solid_level(Format::Bc1RgbaSrgb, 4, rgb565, 255);
    const std::span<const std::byte> levels[] = {level};
    return or_fatal(gl_device().create_shader_view(
        or_fatal(gl_device().create_texture({4, 4, 1, Format::Bc1RgbaSrgb, {}}, levels)), {0, 0}));
  };
  const ShaderViewHandle red = solid(0xF800);
  const ShaderViewHandle green = solid(0x07E0);
  // The second round returns to the first square after the other has drawn with the same program,
  // so bindings left over from the green draw would show as a wrong colour.
  for (int round = 0; round < 2; ++round) {
    red_square.draw(*red, *targets.color, 0.0F);
    EXPECT_EQ(Pixels(*targets.color).at(1, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    green_square.draw(*green, *targets.color, 0.0F);
    EXPECT_EQ(Pixels(*targets.color).at(1, 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  }
}

// ---- Stencil, blending and copies with a solid-colour pipeline -------------------------------

constexpr std::string_view k_solid_vertex = R"(#version 330 core
layout(std140) uniform;
uniform solid {
  vec4 rect;  // left, top, right, bottom
  vec4 color;
};
void main() {
  vec2 p = vec2(gl_VertexID % 2 == 0 ? rect.x : rect.z, gl_VertexID < 2 ? rect.y : rect.w);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Both stages declare the block with the same members, as GLSL requires of a uniform block shared
// within one program, even though this stage only reads color.
constexpr std::string_view k_solid_fragment = R"(#version 330 core
layout(std140) uniform;
uniform solid {
  vec4 rect;
  vec4 color;
};
out vec4 out_color;
void main() {
  out_color = color;
}
)";

// Matches the shader's std140 block: two vec4 at bytes 0 and 16, 32 bytes in all, so it can be
// uploaded as it is. The rectangle is in clip space, where the top has the larger y: {-1, 1, 1,
// -1} covers the whole target.
struct SolidProps {
  std::array<float, 4> rect;
  std::array<float, 4> color;
};

// The depth-stencil format is declared even without a stencil test, because draw_solid binds a
// depth target for every draw. Without a value for stencil, the draw ignores the stencil contents.
PipelineHandle solid_pipeline(std::optional<StencilTest> stencil) {
  PsoBuilder builder;
  builder.vertex_shader = std::string(k_solid_vertex);
  builder.fragment_shader = std::string(k_solid_fragment);
  builder.primitive = Primitive::TriangleStrip;
  builder.init.constant_blocks = {
      {"solid", 32, {{"rect", GlslType::Vec4, 0}, {"color", GlslType::Vec4, 16}}}};
  builder.init.color_target = ColorTarget{"out_color", Format::Rgba8Srgb, {}, k_alpha_blend};
  builder.init.depth_stencil = DepthStencilTarget{Format::Depth24Stencil8, std::nullopt, stencil};
  return or_fatal(std::move(builder).build(gl_device()));
}

// Successive draws share one props buffer, so each update must come before its own draw and leave
// the draws already issued with their earlier values. The one reference value is used for front
// and back faces alike.
void draw_solid(const Pipeline& pipeline, const Buffer& props_buffer,
                const OffscreenTargets& targets, const SolidProps& props,
                std::uint8_t stencil_ref) {
  or_fatal(gl_device().update_buffer(props_buffer, 0, bytes_of(props)));
  const Buffer* constant_buffers[] = {&props_buffer};
  DrawBindings bindings;
  bindings.constant_buffers = constant_buffers;
  bindings.color_target = targets.color.get();
  bindings.depth_target = targets.depth.get();
  bindings.stencil_ref = {stencil_ref, stencil_ref};
  gl_device().draw(pipeline, bindings, {.start = 0, .count = 4});
}

TEST(GlDevice, StencilKeepsDrawingWhereAnEarlierDrawMarkedIt) {
  // Reference 1 is at least the cleared 0, so the test passes and Replace stores 1. The second
  // state compares for equality and keeps the stencil in every outcome, so it reads the mark
  // without changing it.
  const StencilFace mark{Compare::GreaterEqual, 0xFF, 0xFF, StencilOp::Keep, StencilOp::Keep,
                         StencilOp::Replace};
  const StencilFace on_mark{Compare::Equal,  0xFF,           0xFF, StencilOp::Keep,
                            StencilOp::Keep, StencilOp::Keep};
  // Both faces get the same state, so the result does not depend on the winding of the strip's
  // triangles.
  const PipelineHandle marking = solid_pipeline(StencilTest{mark, mark});
  const PipelineHandle marked_only = solid_pipeline(StencilTest{on_mark, on_mark});
  const BufferHandle props = constant_buffer(sizeof(SolidProps));
  const OffscreenTargets targets = make_offscreen_targets(gl_device(), 8, 8);
  gl_device().clear_color(*targets.color, {0, 0, 0, 0});
  gl_device().clear_stencil(*targets.depth, 0);

  // Mark the left half with a transparent draw, then draw green over everything where marked.
  draw_solid(*marking, *props, targets, {{-1, 1, 0, -1}, {0, 0, 0, 0}}, 1);
  draw_solid(*marked_only, *props, targets, {{-1, 1, 1, -1}, {0, 1, 0, 1}}, 1);
  const Pixels pixels(*targets.color);
  EXPECT_EQ(pixels.at(1, 4), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  // The mark covers x = 0 to 3, so the green draw fails its stencil test at x = 6. The marking
  // draw has zero alpha and leaves no colour of its own behind.
  EXPECT_EQ(pixels.at(6, 4), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

// Blending the encoded values instead would end near 159 in each colour channel, where the linear
// result 0.625 is stored as about 207. The alphas are added without the usual weighting, which
// would have given 0.25 + 0.5 x 0.75 = 0.625.
TEST(GlDevice, BlendingWorksOnLinearValuesAndAddsAlphas) {
  const PipelineHandle pipeline = solid_pipeline(std::nullopt);
  const BufferHandle props = constant_buffer(sizeof(SolidProps));
  const OffscreenTargets targets = make_offscreen_targets(gl_device(), 4, 4);
  gl_device().clear_color(*targets.color, {0, 0, 0, 0});
  draw_solid(*pipeline, *props, targets, {{-1, 1, 1, -1}, {1, 1, 1, 0.5F}}, 0);
  draw_solid(*pipeline, *props, targets, {{-1, 1, 1, -1}, {1, 1, 1, 0.25F}}, 0);
  // Colour 1 x 0.25 + 0.5 x 0.75 = 0.625 linear; alpha 0.25 + 0.5.
  EXPECT_TRUE(near_bytes(Pixels(*targets.color).at(2, 2), stored(0.625F, 0.625F, 0.625F, 0.75F)));
}

// One rectangle fills the top left quarter, the other x = 9 to 11 in the lower three rows. The
// picture has no symmetry, so a copy that is mirrored or shifted cannot match.
TEST(GlDevice, CopyIntoATextureKeepsEveryPixelInPlace) {
  const PipelineHandle pipeline = solid_pipeline(std::nullopt);
  const BufferHandle props = constant_buffer(sizeof(SolidProps));
  const OffscreenTargets source = make_offscreen_targets(gl_device(), 12, 6);
  gl_device().clear_color(*source.color, {0.03F, 0.03F, 0.03F, 0.0F});
  draw_solid(*pipeline, *props, source, {{-1, 1, 0, 0}, {0.8F, 0.2F, 0.1F, 1}}, 0);
  draw_solid(*pipeline, *props, source, {{0.5F, 0, 1, -1}, {0.1F, 0.3F, 0.9F, 0.5F}}, 0);

  const OffscreenTargets copy = make_offscreen_targets(gl_device(), 12, 6);
  or_fatal(gl_device().copy_to_texture(*source.color, *copy.color_texture));
  EXPECT_EQ(Pixels(*copy.color).bytes(), Pixels(*source.color).bytes());

  // Eight columns cannot hold the source's twelve. A larger texture is accepted, as the test of
  // waiting clears below shows.
  const OffscreenTargets smaller = make_offscreen_targets(gl_device(), 8, 6);
  const auto refused = gl_device().copy_to_texture(*source.color, *smaller.color_texture);
  // Ends the test if the copy was accepted, because a result that holds a value has no error to
  // read.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ErrorKind::Resource);
}

TEST(GlDevice, PartialTextureWritesLandWhereAsked) {
  const TextureHandle texture =
      or_fatal(gl_device().create_texture({4, 4, 1, Format::Rgba8Srgb, {true, true, true}}, {}));
  const RenderTargetHandle target = or_fatal(gl_device().create_render_target(texture));
  // The clear is still waiting when the partial write arrives and has to be carried out first;
  // done later, it would wipe out the two written texels.
  gl_device().clear_color(*target, {0.03F, 0.03F, 0.03F, 0.0F});
  const std::array<std::uint8_t, 8> two_texels{10, 20, 30, 40, 50, 60, 70, 80};
  or_fatal(
      gl_device().update_texture(*texture, 0, {1, 2, 2, 1}, std::as_bytes(std::span(two_texels))));
  // Texture rows count from the bottom of a target.
  const Pixels pixels(*target);
  // Texture row 2 from the bottom of four is row 4 - 1 - 2 = 1 from the top, where Pixels counts
  // from. The last check looks at row 2 from the top, which a write without this flip would have
  // hit. The bytes come back as written, without sRGB conversion.
  EXPECT_EQ(pixels.at(1, 1), (std::array<std::uint8_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(pixels.at(2, 1), (std::array<std::uint8_t, 4>{50, 60, 70, 80}));
  EXPECT_EQ(pixels.at(1, 2), (std::array<std::uint8_t, 4>{48, 48, 48, 0}));
}

// Clears are carried out when their target is next used; every use must see them, and only the
// last of several clears before a use.
TEST(GlDevice, ClearsTakeEffectBeforeEveryKindOfUse) {
  const std::array<float, 4> grey{0.03F, 0.03F, 0.03F, 0.0F};
  const std::array<std::uint8_t, 4> grey_bytes{48, 48, 48, 0};
  const std::array<std::uint8_t, 4> white_bytes{255, 255, 255, 255};

  // A later clear replaces an earlier one.
  const OffscreenTargets twice = make_offscreen_targets(gl_device(), 4, 4);
  // Nothing uses the target between the two clears, so the read below is the first use and must
  // find grey.
  gl_device().clear_color(*twice.color, {1, 1, 1, 1});
  gl_device().clear_color(*twice.color, grey);
  EXPECT_EQ(Pixels(*twice.color).at(2, 2), grey_bytes);

  // Sampling a cleared texture shows its clear.
  TexturedSquare square;
  const OffscreenTargets sampled = make_offscreen_targets(gl_device(), 4, 4);
  gl_device().clear_color(*sampled.color, {1, 1, 1, 1});
  const ShaderViewHandle view =
      or_fatal(gl_device().create_shader_view(sampled.color_texture, {0, 0}));
  const OffscreenTargets shown = make_offscreen_targets(gl_device(), 4, 4);
  // Here the cleared texture is read through a view instead of being drawn to, so the draw has to
  // carry out waiting clears of the textures it samples as well as those of its target.
  square.draw(*view, *shown.color, 0.0F);
  EXPECT_EQ(Pixels(*shown.color).at(1, 1), white_bytes);

  // A copy into a larger texture keeps the texture's own clear outside the copied rows and
  // columns (the copy lands at the bottom left, where GL starts its rows).
  const OffscreenTargets small = make_offscreen_targets(gl_device(), 4, 2);
  gl_device().clear_color(*small.color, {1, 1, 1, 1});
  const OffscreenTargets large = make_offscreen_targets(gl_device(), 8, 8);
  gl_device().clear_color(*large.color, grey);
  // Both clears are waiting at this point. The source's must run before it is read, and the
  // destination's before the copy, which only covers part of it and leaves the rest to show grey.
  or_fatal(gl_device().copy_to_texture(*small.color, *large.color_texture));
  const Pixels copied(*large.color);
  // The copied 4 x 2 texels fill columns 0 to 3 of rows 6 and 7. The first two checks lie inside,
  // one of them at the inner corner; the other two lie just to the right and well above.
  EXPECT_EQ(copied.at(1, 7), white_bytes);
  EXPECT_EQ(copied.at(3, 6), white_bytes);
  EXPECT_EQ(copied.at(5, 7), grey_bytes);
  EXPECT_EQ(copied.at(1, 2), grey_bytes);

  // A texture dropped with its clear still waiting takes the clear with it.
  {
    const OffscreenTargets dropped = make_offscreen_targets(gl_device(), 4, 4);
    gl_device().clear_color(*dropped.color, grey);
    gl_device().clear_depth(*dropped.depth, 1.0F);
  }
  // Gives any clear left behind a chance to run after its texture is gone. GL may hand a freed
  // name to a new texture, so a leftover clear could land in the wrong one.
  gl_device().finish();
  EXPECT_EQ(Pixels(*twice.color).at(0, 0), grey_bytes);
}

TEST(GlDevice, RefusesMalformedResources) {
  GlDevice& device = gl_device();
  const std::array<std::byte, 7> seven{};
  const std::span<const std::byte> short_level[] = {seven};
  // Drops the created object and keeps only the error, so that results holding textures and
  // buffers fit in one table.
  auto discard = [](auto result) -> Result<void> {
    if (!result) return std::unexpected(result.error());
    return {};
  };
  // Both seven-byte buffers are valid, so the writes below can only be refused for their own
  // reason: one buffer is immutable, and in the other a write of 7 bytes at offset 1 would end at
  // 8.
  const BufferHandle immutable =
      or_fatal(device.create_buffer({BufferRole::Vertex, BufferUsage::Immutable, 7, 7}, seven));
  const BufferHandle dynamic =
      or_fatal(device.create_buffer({BufferRole::Vertex, BufferUsage::Dynamic, 7, 7}, {}));
  struct Case {
    std::string_view name;
    Result<void> result;
  };
  // Each case breaks one rule. A 4 x 4 DXT1 level needs 8 bytes and gets 7; a 4 x 4 texture has
  // three levels, of 4, 2 and 1 texels, and four are asked for; the immutable buffer of 8 bytes
  // gets 7. All calls run while the table is built, before the first check.
  const Case cases[] = {
      {"level of the wrong size",
       discard(device.create_texture({4, 4, 1, Format::Bc1RgbaSrgb, {}}, short_level))},
      {"more levels than the size has",
       discard(device.create_texture({4, 4, 4, Format::Rgba8Srgb, {}}, {}))},
      {"zero size", discard(device.create_texture({0, 4, 1, Format::Rgba8Srgb, {}}, {}))},
      {"empty buffer",
       discard(device.create_buffer({BufferRole::Vertex, BufferUsage::Dynamic, 0, 4}, {}))},
      {"immutable buffer without its data",
       discard(device.create_buffer({BufferRole::Vertex, BufferUsage::Immutable, 8, 8}, seven))},
      {"write into an immutable buffer", device.update_buffer(*immutable, 0, seven)},
      {"write past the end", device.update_buffer(*dynamic, 1, seven)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result.has_value());
    EXPECT_EQ(c.result.error().kind, ErrorKind::Resource);
  }
}

}  // namespace
}  // namespace tessarine::gpu::test_support
