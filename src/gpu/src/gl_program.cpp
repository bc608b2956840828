// Compiling and linking GLSL programs and reading what they take in and give out. Main
// thread, with the device's GL context current.
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "gpu/gl_objects.hpp"
#include "gpu/glsl_scan.hpp"
#include "gpu/limits.hpp"

namespace tessarine::gpu {
namespace {

// Turns a vertex and a fragment source into a linked program plus a description of its interface
// that a pipeline definition can be checked against. gl_link_program compiles both stages, gives
// the fragment outputs their locations, links, and only then calls reflect, since locations, block
// indices and offsets are fixed by the link. Each failing step deletes the GL objects made so far
// and returns an error carrying the driver's log. GL type enums are narrowed to GlslType on the
// way, and a type with no case here becomes Other.
GlslType glsl_type(GLenum type) {
  switch (type) {
    case GL_FLOAT:
      return GlslType::Float;
    case GL_FLOAT_VEC2:
      return GlslType::Vec2;
    case GL_FLOAT_VEC3:
      return GlslType::Vec3;
    case GL_FLOAT_VEC4:
      return GlslType::Vec4;
    case GL_INT:
      return GlslType::Int;
    case GL_INT_VEC2:
      return GlslType::IVec2;
    case GL_INT_VEC3:
      return GlslType::IVec3;
    case GL_INT_VEC4:
      return GlslType::IVec4;
    case GL_UNSIGNED_INT:
      return GlslType::UInt;
    case GL_UNSIGNED_INT_VEC2:
      return GlslType::UVec2;
    case GL_UNSIGNED_INT_VEC3:
      return GlslType::UVec3;
    case GL_UNSIGNED_INT_VEC4:
      return GlslType::UVec4;
    case GL_FLOAT_MAT4:
      return GlslType::Mat4;
    case GL_SAMPLER_2D:
      return GlslType::Sampler2D;
    default:
      return GlslType::Other;
  }
}

// The driver's log of a shader or program, cut to a readable length.
template <typename GetLength, typename GetLog>
std::string info_log(GLuint object, GetLength get_length, GetLog get_log) {
  // The length GL reports counts the terminating null, and stays 0 here if the query writes
  // nothing. The clamp bounds the allocation, so a longer log is truncated by the driver to fit
  // the buffer.
  GLint length = 0;
  get_length(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::clamp<GLint>(length, 0, k_max_shader_log_bytes)),
                  '\0');
  GLsizei written = 0;
  if (!log.empty()) get_log(object, static_cast<GLsizei>(log.size()), &written, log.data());
  // The written count leaves out the terminator, so this cuts the string to the real text. With an
  // empty buffer nothing was fetched and the result stays empty.
  log.resize(static_cast<std::size_t>(std::max<GLsizei>(written, 0)));
  while (!log.empty() && (log.back() == '\n' || log.back() == '\0')) log.pop_back();
  return log;
}

// On success the caller owns the returned shader name and must delete it; on failure it is already
// deleted.
Result<GLuint> compile(GLenum stage, std::string_view source) {
  const GLuint shader = glCreateShader(stage);
  const GLchar* text = source.data();
  // The explicit length is needed because a string_view need not end in a null.
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return shader;
  // The log belongs to the shader object, so it has to be copied out before the delete.
  const std::string log = info_log(shader, glGetShaderiv, glGetShaderInfoLog);
  glDeleteShader(shader);
  if (stage == GL_VERTEX_SHADER) {
    return fail(ErrorKind::VertexCompile, fmt::format("vertex shader compile error: {}", log));
  }
  return fail(ErrorKind::FragmentCompile, fmt::format("fragment shader compile error: {}", log));
}

// Runs one of GL's name queries through `read`, which gets the capacity, a place for the length
// and the buffer. The capacity is at least 1, so there is room for the terminator even when the
// reported maximum is 0.
std::string active_name(GLint max_length, auto read) {
  std::string name(static_cast<std::size_t>(std::max(max_length, 1)), '\0');
  GLsizei length = 0;
  read(static_cast<GLsizei>(name.size()), &length, name.data());
  name.resize(static_cast<std::size_t>(std::max<GLsizei>(length, 0)));
  return name;
}

// Needs a successfully linked program. Blocks are read before uniforms because each uniform that
// lives in a block is appended to that block's entry.
ProgramInterface reflect(GLuint program, const std::vector<std::string>& outputs) {
  ProgramInterface result;

  GLint count = 0;
  GLint max_length = 0;
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &max_length);
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    std::string name = active_name(max_length, [&](GLsizei capacity, GLsizei* length, char* out) {
      glGetActiveAttrib(program, static_cast<GLuint>(i), capacity, length, &size, &type, out);
    });
    // Looked up before the push_back, because the braced list is evaluated left to right and would
    // have moved the name away first. Built-in inputs such as gl_VertexID get -1.
    const GLint location = glGetAttribLocation(program, name.c_str());
    result.attributes.push_back({std::move(name), glsl_type(type), location});
  }

  glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCK_MAX_NAME_LENGTH, &max_length);
  for (GLint i = 0; i < count; ++i) {
    std::string name = active_name(max_length, [&](GLsizei capacity, GLsizei* length, char* out) {
      glGetActiveUniformBlockName(program, static_cast<GLuint>(i), capacity, length, out);
    });
    GLint size = 0;
    glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // Pushed in index order, so an entry's position in the list equals its GL block index; the
    // uniform loop relies on that. The member list starts empty.
    result.blocks.push_back(
        {std::move(name), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(size), {}});
  }

  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &max_length);
  for (GLint i = 0; i < count; ++i) {
    const auto index = static_cast<GLuint>(i);
    std::string name = active_name(max_length, [&](GLsizei capacity, GLsizei* length, char* out) {
      glGetActiveUniformName(program, index, capacity, length, out);
    });
    GLint type = 0;
    // GL gives -1 as the block index of a uniform outside any named block, which sends samplers
    // and loose uniforms to the else branch below.
    GLint block = -1;
    GLint offset = 0;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_TYPE, &type);
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
    const GlslType glsl = glsl_type(static_cast<GLenum>(type));
    if (block >= 0 && static_cast<std::size_t>(block) < result.blocks.size()) {
      // The offset is kept from going negative before the cast, where -1 would turn into
      // 4294967295.
      result.blocks[static_cast<std::size_t>(block)].members.push_back(
          {std::move(name), glsl, static_cast<std::uint32_t>(std::max(offset, 0))});
    } else {
      const GLint location = glGetUniformLocation(program, name.c_str());
      result.uniforms.push_back({std::move(name), glsl, location});
    }
  }

  for (const std::string& output : outputs) {
    // The names come from the source scan rather than from the driver, so an output that is
    // declared but not active is still listed, with location -1.
    result.outputs.push_back({output, glGetFragDataLocation(program, output.c_str())});
  }
  return result;
}

}  // namespace

Result<ProgramHandle> gl_link_program(const Device* owner, const std::shared_ptr<GlShared>& shared,
                                      std::string_view vertex_source,
                                      std::string_view fragment_source) {
  auto vertex = compile(GL_VERTEX_SHADER, vertex_source);
  if (!vertex) return std::unexpected(vertex.error());
  auto fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
  if (!fragment) {
    // The vertex shader already compiled and nothing else holds it yet, so this early return has
    // to release it.
    glDeleteShader(*vertex);
    return std::unexpected(fragment.error());
  }

  const GLuint program = glCreateProgram();
  glAttachShader(program, *vertex);
  glAttachShader(program, *fragment);
  // OpenGL 3.3 cannot list fragment outputs, so they are found in the source and given
  // locations in the order they are declared; the pipeline then checks them by name.
  const std::vector<std::string> outputs = declared_outputs(fragment_source);
  GLint max_draw_buffers = 1;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &max_draw_buffers);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // GL rejects a location at or above the draw buffer limit and any name starting with gl_, so
    // those are left out. The position in the list is the location: outputs `a` and `b` are bound
    // to 0 and 1. A layout(location) in the shader takes precedence over this binding.
    if (i < static_cast<std::size_t>(max_draw_buffers) && !outputs[i].starts_with("gl_")) {
      glBindFragDataLocation(program, static_cast<GLuint>(i), outputs[i].c_str());
    }
  }
  // The bindings above take effect only at link time, so they have to come before this call.
  glLinkProgram(program);
  // A shader that is still attached is only marked for deletion, so detaching first lets the
  // deletes below free it at once. The linked program no longer needs either shader, and doing
  // this before the status check covers both outcomes.
  glDetachShader(program, *vertex);
  glDetachShader(program, *fragment);
  glDeleteShader(*vertex);
  glDeleteShader(*fragment);
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    const std::string log = info_log(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    return fail(ErrorKind::Link, fmt::format("program link error: {}", log));
  }
  return std::make_shared<GlProgram>(owner, program, reflect(program, outputs), shared);
}

}  // namespace tessarine::gpu
