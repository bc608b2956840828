// What a linked program reads and writes, as the backend reports it, and the matching of that
// interface against a pipeline's declared inputs by name. Backend-neutral; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/types.hpp"

namespace tessarine::gpu {

// An active vertex attribute.
struct ProgramAttribute {
  std::string name;
  GlslType type = GlslType::Float;
  std::int32_t location = -1;
};

// A member of an active uniform block; the name without the block's instance prefix.
struct ProgramBlockMember {
  std::string name;
  GlslType type = GlslType::Float;
  std::uint32_t offset = 0;
};

// An active uniform block.
struct ProgramBlock {
  std::string name;
  std::uint32_t index = 0;
  std::uint32_t size = 0;  // bytes the program reads
  std::vector<ProgramBlockMember> members;
};

// An active uniform outside any block (textures are read through these).
struct ProgramUniform {
  std::string name;
  GlslType type = GlslType::Other;
  std::int32_t location = -1;
};

// A declared fragment output; location -1 when the program does not write it.
struct ProgramOutput {
  std::string name;
  std::int32_t location = -1;
};

// Everything a linked program takes in and gives out.
struct ProgramInterface {
  std::vector<ProgramAttribute> attributes;
  std::vector<ProgramBlock> blocks;
  std::vector<ProgramUniform> uniforms;
  std::vector<ProgramOutput> outputs;
};

// Where each declared input of a PipelineInit is found in the program, in declaration order;
// -1 for a declared input the program does not use.
struct PipelineLayout {
  std::vector<std::vector<std::int32_t>> attribute_locations;  // per buffer, per attribute
  std::vector<std::int32_t> block_indices;
  std::vector<std::int32_t> texture_locations;
};

// The GLSL type a vertex attribute of `format` must be read as.
[[nodiscard]] GlslType attribute_glsl_type(AttributeFormat format);

// Matches every active input and output of `program` by name against `init`. Fails with
// ErrorKind::Pipeline when the program uses something `init` does not declare, when a type,
// offset or size differs, when `init` itself is malformed, or (with `require_all_used`) when a
// declared input is not used.
[[nodiscard]] Result<PipelineLayout> match_pipeline(const ProgramInterface& program,
                                                    const PipelineInit& init);

}  // namespace tessarine::gpu
