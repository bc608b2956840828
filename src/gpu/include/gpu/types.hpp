// The vocabulary of the GPU layer: formats, resource descriptions, fixed pipeline state and the
// one error record. Backend-neutral plain values; any thread (the objects they describe are
// main-thread only).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tessarine::gpu {

// The texel formats of textures and targets.
enum class Format : std::uint8_t {
  Rgba8Srgb,        // 8-bit RGBA, sRGB-encoded: colour targets and effect textures
  Rgba8Unorm,       // 8-bit RGBA, linear
  R8Unorm,          // one 8-bit channel (glyph caches, masks)
  Bc1RgbaSrgb,      // S3TC DXT1 with one-bit alpha, sRGB
  Bc3RgbaSrgb,      // S3TC DXT5, sRGB
  Depth24Stencil8,  // 24-bit depth with 8-bit stencil
};

// The name of a format for messages.
[[nodiscard]] const char* format_name(Format format);

// Whether the format is block-compressed (4 x 4 texel blocks).
[[nodiscard]] bool is_compressed(Format format);

// The bytes one level of `width` x `height` texels occupies in `format`.
[[nodiscard]] std::size_t level_bytes(Format format, std::uint32_t width, std::uint32_t height);

// The side of mip level `level` of a texture whose level 0 has side `side`: halved per level,
// never below 1.
[[nodiscard]] std::uint32_t level_side(std::uint32_t side, std::uint32_t level);

// What went wrong; callers branch on the kind and show the message.
enum class ErrorKind : std::uint8_t {
  MissingVertexShader,    // a pipeline was built without a vertex stage
  MissingFragmentShader,  // a pipeline was built without a fragment stage
  VertexCompile,          // the vertex stage did not compile; the message holds the driver log
  FragmentCompile,        // the fragment stage did not compile; the message holds the driver log
  Link,                   // the stages did not link; the message holds the driver log
  Pipeline,               // the program and the pipeline definition disagree
  Resource,               // a buffer, texture, view or sampler could not be made or written
  Unsupported,            // the GPU lacks a format or feature the call needs
};

// One failure of the GPU layer.
struct Error {
  ErrorKind kind = ErrorKind::Resource;
  std::string message;  // printable description, the first thing a fatal text carries
};

// A value or the GPU layer's error.
template <typename T>
using Result = std::expected<T, Error>;

// The unexpected Error of `kind` with `message`.
[[nodiscard]] std::unexpected<Error> fail(ErrorKind kind, std::string message);

// ---- Buffers ---------------------------------------------------------------------------------

// What a buffer feeds.
enum class BufferRole : std::uint8_t { Vertex, Index, Constant };

// Whether a buffer is written once at creation or rewritten while it lives.
enum class BufferUsage : std::uint8_t { Immutable, Dynamic };

// One buffer's shape; `stride` is the size of one element (2 or 4 for index buffers).
struct BufferDesc {
  BufferRole role = BufferRole::Vertex;
  BufferUsage usage = BufferUsage::Dynamic;
  std::uint32_t size = 0;    // bytes
  std::uint32_t stride = 0;  // bytes per element
};

// ---- Textures --------------------------------------------------------------------------------

// The uses a texture is made for.
struct TextureUsage {
  bool shader_resource = true;  // sampled by pipelines
  bool render_target = false;   // drawn into (colour or depth)
  bool transfer_dst = false;    // written by copies and partial updates
};

// One 2-D texture: its size (level 0), mip levels and format.
struct TextureDesc {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t levels = 1;
  Format format = Format::Rgba8Srgb;
  TextureUsage usage{};
};

// The inclusive range of mip levels a shader view shows.
struct LevelRange {
  std::uint8_t first = 0;
  std::uint8_t last = 0;
};

// A rectangle of texels or pixels.
struct Rect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// ---- Samplers --------------------------------------------------------------------------------

// How texels are filtered within and between mip levels.
enum class Filter : std::uint8_t {
  Nearest,      // nearest texel, base level only
  Mipmap,       // nearest texel, blended between mip levels
  Bilinear,     // blended texels, base level only
  Trilinear,    // blended texels, blended between mip levels
  Anisotropic,  // trilinear with anisotropic filtering of `anisotropy` samples
};

// What sampling outside [0, 1] returns.
enum class Wrap : std::uint8_t { Clamp, Repeat, Mirror, Border };

// A sampler's fixed settings.
struct SamplerDesc {
  Filter filter = Filter::Bilinear;
  std::uint8_t anisotropy = 1;
  std::array<Wrap, 3> wrap{Wrap::Clamp, Wrap::Clamp, Wrap::Clamp};
  float lod_bias = 0.0F;
  float lod_min = -1000.0F;
  float lod_max = 1000.0F;
  std::array<float, 4> border{0.0F, 0.0F, 0.0F, 0.0F};
};

// ---- Pipeline state --------------------------------------------------------------------------

// How vertices are assembled.
enum class Primitive : std::uint8_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip };

// How triangles are filled.
enum class PolygonMode : std::uint8_t { Fill, Line, Point };
// The winding of front-facing triangles.
enum class FrontFace : std::uint8_t { CounterClockwise, Clockwise };
// Which faces are not drawn.
enum class CullFace : std::uint8_t { Nothing, Front, Back };

// A constant and slope-scaled depth bias.
struct DepthOffset {
  float factor = 0.0F;
  float units = 0.0F;
};

// Rasterizer state; the default is what every pipeline of the game uses.
struct Rasterizer {
  PolygonMode polygon_mode = PolygonMode::Fill;
  FrontFace front_face = FrontFace::CounterClockwise;
  CullFace cull_face = CullFace::Nothing;
  std::optional<DepthOffset> depth_offset;
  bool multisample = false;
};

// A comparison of a new value (left) with the stored one (right).
enum class Compare : std::uint8_t {
  Never,
  Less,
  LessEqual,
  Equal,
  GreaterEqual,
  Greater,
  NotEqual,
  Always
};

// What a blended colour or alpha is multiplied by.
enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  SrcColor,
  OneMinusSrcColor,
  SrcAlpha,
  OneMinusSrcAlpha,
  DstColor,
  OneMinusDstColor,
  DstAlpha,
  OneMinusDstAlpha,
};

// How the weighted source and destination are combined.
enum class BlendOp : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

// result = source x `src` (op) destination x `dst`.
struct BlendComponent {
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::Zero;
  BlendOp op = BlendOp::Add;
};

// Blending of the colour channels and of alpha.
struct Blend {
  BlendComponent color;
  BlendComponent alpha;
};

// The blending of straight-alpha drawing: colour = source x source alpha + destination x
// (1 - source alpha), alpha = source alpha + destination alpha.
inline constexpr Blend k_alpha_blend{
    {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOp::Add},
    {BlendFactor::One, BlendFactor::One, BlendOp::Add}};

// Which channels a colour target writes.
struct ColorMask {
  bool red = true;
  bool green = true;
  bool blue = true;
  bool alpha = true;
};

// What a stencil test outcome does to the stored value.
enum class StencilOp : std::uint8_t {
  Keep,
  Zero,
  Replace,
  IncrementClamp,
  IncrementWrap,
  DecrementClamp,
  DecrementWrap,
  Invert,
};

// The stencil test of one face: (reference & read_mask) `compare` (stored & read_mask).
struct StencilFace {
  Compare compare = Compare::Always;
  std::uint8_t read_mask = 0xFF;
  std::uint8_t write_mask = 0xFF;
  StencilOp fail = StencilOp::Keep;        // the stencil test failed
  StencilOp depth_fail = StencilOp::Keep;  // the stencil test passed, the depth test failed
  StencilOp pass = StencilOp::Keep;        // both passed
};

// ---- Pipeline definitions --------------------------------------------------------------------

// The element type of a vertex attribute as stored in its buffer.
enum class ScalarType : std::uint8_t {
  F32,     // read as float
  Unorm8,  // unsigned byte read as a float in [0, 1]
  U8,      // unsigned byte read as uint
  U16,     // unsigned 16-bit read as uint
  U32,     // unsigned 32-bit read as uint
  I32,     // signed 32-bit read as int
};

// A vertex attribute's stored format: element type and 1 to 4 components.
struct AttributeFormat {
  ScalarType type = ScalarType::F32;
  std::uint8_t components = 1;
};

// Whether a vertex buffer advances per vertex or per instance.
enum class StepRate : std::uint8_t { Vertex, Instance };

// One attribute as the shader names it, at `offset` bytes into an element.
struct VertexAttribute {
  std::string name;
  AttributeFormat format;
  std::uint32_t offset = 0;
};

// One vertex or instance buffer slot of a pipeline.
struct VertexBufferLayout {
  std::uint32_t stride = 0;
  StepRate rate = StepRate::Vertex;
  std::vector<VertexAttribute> attributes;
};

// The GLSL types the layer matches declarations against; Other is anything else.
enum class GlslType : std::uint8_t {
  Float,
  Vec2,
  Vec3,
  Vec4,
  Int,
  IVec2,
  IVec3,
  IVec4,
  UInt,
  UVec2,
  UVec3,
  UVec4,
  Mat4,
  Sampler2D,
  Other,
};

// The name of a GLSL type for messages.
[[nodiscard]] const char* glsl_type_name(GlslType type);

// One member of a std140 constant block: its GLSL type and byte offset.
struct BlockMember {
  std::string name;
  GlslType type = GlslType::Float;
  std::uint32_t offset = 0;
};

// A std140 uniform block of `size` bytes; every member the shader uses must be listed.
struct ConstantBlock {
  std::string name;
  std::uint32_t size = 0;
  std::vector<BlockMember> members;
};

// A texture sampled through a `sampler2D` of this name, read as four floats.
struct TextureSlot {
  std::string name;
};

// The fragment output a pipeline draws into, with its format, mask and blending.
struct ColorTarget {
  std::string name;
  Format format = Format::Rgba8Srgb;
  ColorMask mask{};
  std::optional<Blend> blend;
};

// Depth test and writes.
struct DepthTest {
  Compare compare = Compare::LessEqual;
  bool write = true;
};

// Stencil state of both faces.
struct StencilTest {
  StencilFace front;
  StencilFace back;
};

// The depth-stencil target of a pipeline; an absent test leaves that buffer untouched.
struct DepthStencilTarget {
  Format format = Format::Depth24Stencil8;
  std::optional<DepthTest> depth;
  std::optional<StencilTest> stencil;
};

// Everything a pipeline declares: its inputs by the names the GLSL uses, in the order draws
// bind them, and the fixed state of its targets.
struct PipelineInit {
  std::vector<VertexBufferLayout> vertex_buffers;
  std::vector<ConstantBlock> constant_blocks;
  std::vector<TextureSlot> textures;
  std::optional<ColorTarget> color_target;
  std::optional<DepthStencilTarget> depth_stencil;
  // Whether a declared input that the program does not use is an error rather than ignored.
  bool require_all_used = false;
};

}  // namespace tessarine::gpu
