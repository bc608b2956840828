// Matching a program's interface against a pipeline definition. Any thread.
#include "gpu/program_interface.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string_view>

#include "gpu/limits.hpp"

namespace tessarine::gpu {
namespace {

// Decides whether a linked program and a pipeline definition agree, and yields the table that ties
// each declared item to its GL location or index. match_pipeline first has check_init vet the
// definition by itself, then walks the program's attributes, blocks, uniforms and outputs, looking
// each up by name in the definition. The first mismatch ends the work with a Pipeline error.
// Whatever the program uses must be declared, while the reverse is demanded only when
// require_all_used is set.
std::size_t scalar_bytes(ScalarType type) {
  switch (type) {
    case ScalarType::Unorm8:
    case ScalarType::U8:
      return 1;
    case ScalarType::U16:
      return 2;
    case ScalarType::F32:
    case ScalarType::U32:
    case ScalarType::I32:
      return 4;
  }
  // Reached only by a value outside the enumerators, as the switch names no default.
  return 4;
}

// Gives every error made in this file the same kind and prefix; the result converts to any Result
// type the callers return.
std::unexpected<Error> pipeline_error(std::string message) {
  return fail(ErrorKind::Pipeline, "pipeline: " + std::move(message));
}

// The checks on the definition alone: limits, formats that fit their stride, unique names.
Result<void> check_init(const PipelineInit& init) {
  std::size_t attribute_count = 0;
  // One set spans all vertex buffers, so a name may not repeat even across two of them;
  // match_pipeline looks attributes up by name alone and would bind only the first. The views
  // point into `init`, which outlives the set.
  std::set<std::string_view> attribute_names;
  for (const VertexBufferLayout& buffer : init.vertex_buffers) {
    for (const VertexAttribute& attribute : buffer.attributes) {
      ++attribute_count;
      if (!attribute_names.insert(attribute.name).second) {
        return pipeline_error(
            fmt::format("vertex attribute `{}` is declared twice", attribute.name));
      }
      const std::uint8_t n = attribute.format.components;
      // Checked ahead of the stride test, which multiplies by this count.
      if (n < 1 || n > 4) {
        return pipeline_error(
            fmt::format("vertex attribute `{}` has {} components", attribute.name, n));
      }
      // The attribute's last byte must lie within one vertex. Three F32 components at offset 8 end
      // at 8 + 4 * 3 = 20, which fits a stride of 20 but not one of 16.
      if (attribute.offset + scalar_bytes(attribute.format.type) * n > buffer.stride) {
        return pipeline_error(
            fmt::format("vertex attribute `{}` reaches past its stride of {} bytes", attribute.name,
                        buffer.stride));
      }
    }
  }
  // The limit applies to the total over all buffers, hence the check after both loops.
  if (attribute_count > k_max_vertex_attributes) {
    return pipeline_error(fmt::format("{} vertex attributes declared, at most {} allowed",
                                      attribute_count, k_max_vertex_attributes));
  }
  if (init.constant_blocks.size() > k_max_constant_blocks) {
    return pipeline_error(fmt::format("{} constant blocks declared, at most {} allowed",
                                      init.constant_blocks.size(), k_max_constant_blocks));
  }
  if (init.textures.size() > k_max_texture_slots) {
    return pipeline_error(fmt::format("{} textures declared, at most {} allowed",
                                      init.textures.size(), k_max_texture_slots));
  }
  return {};
}

// Reduces GL's name for a block member to the bare name used in the definition. The result is a
// view into the argument, so it must not outlive that string.
std::string_view member_name(std::string_view name) {
  // Members of a block with an instance name come as "Block.member", arrays as "member[0]".
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  // Done after the prefix is gone, since the block itself may be an array: "Block[0].color[0]"
  // first becomes "color[0]" and then "color", whereas cutting at the first bracket straight away
  // would leave "Block".
  if (const auto bracket = name.find('['); bracket != std::string_view::npos) {
    name = name.substr(0, bracket);
  }
  return name;
}

// Compares only what the program reports. Declared members it does not report are accepted, but
// every reported one must agree in name, type and byte offset, because a differing offset would
// make the shader read another member's bytes.
Result<void> match_block(const ProgramBlock& used, const ConstantBlock& declared) {
  // A declaration larger than the program's block is fine; a smaller one would leave the shader
  // reading past the declared data.
  if (used.size > declared.size) {
    return pipeline_error(fmt::format("constant block `{}` reads {} bytes but is declared with {}",
                                      declared.name, used.size, declared.size));
  }
  for (const ProgramBlockMember& member : used.members) {
    const std::string_view name = member_name(member.name);
    const auto found = std::ranges::find(declared.members, name, &BlockMember::name);
    if (found == declared.members.end()) {
      return pipeline_error(
          fmt::format("member `{}` of constant block `{}` is not declared", name, declared.name));
    }
    if (found->type != member.type) {
      return pipeline_error(fmt::format(
          "member `{}` of constant block `{}` is {} in the program "
          "but declared as {}",
          name, declared.name, glsl_type_name(member.type), glsl_type_name(found->type)));
    }
    if (found->offset != member.offset) {
      return pipeline_error(
          fmt::format("member `{}` of constant block `{}` is at offset {} in "
                      "the program but declared at {}",
                      name, declared.name, member.offset, found->offset));
    }
  }
  return {};
}

}  // namespace

// Gives the shader input type a vertex format must feed. Unorm8 counts as floating point because
// normalized bytes reach the shader as floats, while U8 and U16 widen to unsigned integers.
GlslType attribute_glsl_type(AttributeFormat format) {
  const int n = format.components;
  if (n < 1 || n > 4) return GlslType::Other;
  switch (format.type) {
    case ScalarType::F32:
    case ScalarType::Unorm8:
      // Relies on the one- to four-component types being consecutive enumerators in GlslType: F32
      // with 3 components gives Float + 2, which has to be Vec3. The unsigned and signed cases
      // below need the same order.
      return static_cast<GlslType>(static_cast<int>(GlslType::Float) + n - 1);
    case ScalarType::U8:
    case ScalarType::U16:
    case ScalarType::U32:
      return static_cast<GlslType>(static_cast<int>(GlslType::UInt) + n - 1);
    case ScalarType::I32:
      return static_cast<GlslType>(static_cast<int>(GlslType::Int) + n - 1);
  }
  return GlslType::Other;
}

// The layout's lists run parallel to those in `init`, so an entry is found by the position of its
// declaration. An entry left at -1 was declared but not used by the program.
Result<PipelineLayout> match_pipeline(const ProgramInterface& program, const PipelineInit& init) {
  if (auto checked = check_init(init); !checked) return std::unexpected(checked.error());

  PipelineLayout layout;
  for (const VertexBufferLayout& buffer : init.vertex_buffers) {
    // Adds one inner list per vertex buffer, even for a buffer without attributes, so that the
    // outer index stays the buffer's index.
    layout.attribute_locations.emplace_back(buffer.attributes.size(), -1);
  }
  layout.block_indices.assign(init.constant_blocks.size(), -1);
  layout.texture_locations.assign(init.textures.size(), -1);

  for (const ProgramAttribute& attribute : program.attributes) {
    if (attribute.name.starts_with("gl_")) continue;  // built-in inputs need no buffer
    bool found = false;
    for (std::size_t b = 0; b < init.vertex_buffers.size() && !found; ++b) {
      const auto& declared = init.vertex_buffers[b].attributes;
      for (std::size_t a = 0; a < declared.size(); ++a) {
        if (declared[a].name != attribute.name) continue;
        const GlslType expected = attribute_glsl_type(declared[a].format);
        // The types must be equal, with no conversion between them: four Unorm8 components suit a
        // vec4 input, but four U8 components need a uvec4.
        if (expected != attribute.type) {
          return pipeline_error(fmt::format(
              "vertex attribute `{}` is {} in the program but declared for {}", attribute.name,
              glsl_type_name(attribute.type), glsl_type_name(expected)));
        }
        layout.attribute_locations[b][a] = attribute.location;
        found = true;
        break;
      }
    }
    if (!found) {
      return pipeline_error(fmt::format("vertex attribute `{}` is not declared", attribute.name));
    }
  }

  for (const ProgramBlock& block : program.blocks) {
    const auto declared = std::ranges::find(init.constant_blocks, block.name, &ConstantBlock::name);
    if (declared == init.constant_blocks.end()) {
      return pipeline_error(fmt::format("constant block `{}` is not declared", block.name));
    }
    if (auto matched = match_block(block, *declared); !matched) {
      return std::unexpected(matched.error());
    }
    // The slot comes from the declaration's position in `init`, while the stored value is the
    // program's own block index. If the second declared block is the program's block 0, entry 1
    // receives 0.
    layout.block_indices[static_cast<std::size_t>(declared - init.constant_blocks.begin())] =
        static_cast<std::int32_t>(block.index);
  }

  for (const ProgramUniform& uniform : program.uniforms) {
    // Uniforms outside blocks can only be declared as textures, so a loose `uniform float` ends
    // here as undeclared.
    const auto declared = std::ranges::find(init.textures, uniform.name, &TextureSlot::name);
    if (declared == init.textures.end()) {
      return pipeline_error(fmt::format("uniform `{}` is not declared", uniform.name));
    }
    if (uniform.type != GlslType::Sampler2D) {
      return pipeline_error(fmt::format("texture `{}` is {} in the program but declared as {}",
                                        uniform.name, glsl_type_name(uniform.type),
                                        glsl_type_name(GlslType::Sampler2D)));
    }
    layout.texture_locations[static_cast<std::size_t>(declared - init.textures.begin())] =
        uniform.location;
  }

  bool color_used = false;
  for (const ProgramOutput& output : program.outputs) {
    // Without a colour target, any declared fragment output is an error, even one that is not
    // active.
    if (!init.color_target || init.color_target->name != output.name) {
      return pipeline_error(fmt::format("fragment output `{}` is not declared", output.name));
    }
    // Only location 0 can feed the single colour target. A location of -1 passes, since it marks
    // an output that is not active, but it does not count as use below.
    if (output.location > 0) {
      return pipeline_error(fmt::format("fragment output `{}` is at location {}, not 0",
                                        output.name, output.location));
    }
    color_used = output.location == 0;
  }

  // Runs last because it looks for entries that none of the matching loops filled in. Without the
  // flag those entries stay at -1 in the returned layout.
  if (init.require_all_used) {
    for (std::size_t b = 0; b < init.vertex_buffers.size(); ++b) {
      for (std::size_t a = 0; a < init.vertex_buffers[b].attributes.size(); ++a) {
        if (layout.attribute_locations[b][a] < 0) {
          return pipeline_error(fmt::format("vertex attribute `{}` is not used by the program",
                                            init.vertex_buffers[b].attributes[a].name));
        }
      }
    }
    for (std::size_t i = 0; i < init.constant_blocks.size(); ++i) {
      if (layout.block_indices[i] < 0) {
        return pipeline_error(fmt::format("constant block `{}` is not used by the program",
                                          init.constant_blocks[i].name));
      }
    }
    for (std::size_t i = 0; i < init.textures.size(); ++i) {
      if (layout.texture_locations[i] < 0) {
        return pipeline_error(
            fmt::format("texture `{}` is not used by the program", init.textures[i].name));
      }
    }
    // An output that is declared in the source but has location -1 is reported here too, as is a
    // program with no outputs at all.
    if (init.color_target && !color_used) {
      return pipeline_error(fmt::format("fragment output `{}` is not written by the program",
                                        init.color_target->name));
    }
  }
  return layout;
}

}  // namespace tessarine::gpu
