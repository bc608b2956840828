// Matching a program's inputs and outputs against a pipeline definition: every kind of
// undeclared input, type, offset and size mismatches, malformed definitions and unused
// declarations. Test thread.
#include <gtest/gtest.h>

#include <functional>

#include "gpu/program_interface.hpp"

namespace tessarine::gpu {
namespace {

// A program and a definition that agree: one instance buffer, one block, one texture, one output.
ProgramInterface good_program() {
  ProgramInterface program;
  // Locations are deliberately not 0, 1, 2, so a layout that returned positions in the list would
  // be noticed. The built-in gl_VertexID has location -1 and no declaration in good_init, and the
  // pair must still match.
  program.attributes = {{"position", GlslType::Vec3, 2},
                        {"row", GlslType::UInt, 5},
                        {"gl_VertexID", GlslType::Int, -1}};
  // The members end at byte 12, while the block takes 16 bytes. The definition has to declare the
  // full 16.
  program.blocks = {
      {"props", 0, 16, {{"resolution", GlslType::Vec2, 0}, {"time", GlslType::Float, 8}}}};
  program.uniforms = {{"image", GlslType::Sampler2D, 3}};
  program.outputs = {{"out_color", 0}};
  return program;
}

// The counterpart of good_program. It declares more than the program reads, an attribute and a
// block member, which is allowed as long as require_all_used is off.
PipelineInit good_init() {
  PipelineInit init;
  // The attributes fill the stride of 20 exactly: position takes bytes 0 to 11, row takes byte 12,
  // and unused takes bytes 16 to 19. Moving the last one by a single byte is enough to break the
  // definition.
  init.vertex_buffers = {{20,
                          StepRate::Instance,
                          {{"position", {ScalarType::F32, 3}, 0},
                           {"row", {ScalarType::U8, 1}, 12},
                           {"unused", {ScalarType::F32, 1}, 16}}}};
  // The last member has no partner in the program and covers the 4 bytes between the end of time
  // and the end of the block.
  init.constant_blocks = {{"props",
                           16,
                           {{"resolution", GlslType::Vec2, 0},
                            {"time", GlslType::Float, 8},
                            {"dummy", GlslType::Float, 12}}}};
  init.textures = {{"image"}};
  init.color_target = ColorTarget{"out_color", Format::Rgba8Srgb, {}, k_alpha_blend};
  return init;
}

TEST(ProgramInterface, MatchesInputsByNameAndKeepsUnusedDeclarations) {
  const auto layout = match_pipeline(good_program(), good_init());
  ASSERT_TRUE(layout.has_value()) << layout.error().message;
  // One inner list per vertex buffer, in the order of the declarations. The attribute the program
  // doesn't read keeps its place as -1, so positions still line up with the definition, and
  // gl_VertexID adds no entry.
  EXPECT_EQ(layout->attribute_locations, (std::vector<std::vector<std::int32_t>>{{2, 5, -1}}));
  EXPECT_EQ(layout->block_indices, std::vector<std::int32_t>{0});
  EXPECT_EQ(layout->texture_locations, std::vector<std::int32_t>{3});
}

TEST(ProgramInterface, AttributeFormatsMapToTheirGlslTypes) {
  EXPECT_EQ(attribute_glsl_type({ScalarType::F32, 4}), GlslType::Vec4);
  // Normalised bytes reach the shader as floats, so they map to the same type as four real floats,
  // while plain U8 stays an integer.
  EXPECT_EQ(attribute_glsl_type({ScalarType::Unorm8, 4}), GlslType::Vec4);
  EXPECT_EQ(attribute_glsl_type({ScalarType::U8, 1}), GlslType::UInt);
  EXPECT_EQ(attribute_glsl_type({ScalarType::U32, 2}), GlslType::UVec2);
  EXPECT_EQ(attribute_glsl_type({ScalarType::I32, 3}), GlslType::IVec3);
  // There is no vector of five components. The answer is Other, not a failure.
  EXPECT_EQ(attribute_glsl_type({ScalarType::F32, 5}), GlslType::Other);
}

// One deliberate break: change edits a pair that agrees, and message is a part of the error text
// that must follow.
struct MismatchCase {
  std::string_view name;
  std::function<void(ProgramInterface&, PipelineInit&)> change;
  std::string_view message;
};

TEST(ProgramInterface, RefusesWhatTheDefinitionDoesNotDeclareOrDeclaresDifferently) {
  // Each case breaks one rule and leaves the rest intact, so the expected message can only come
  // from that rule. In the stride case the 4-byte attribute moves to offset 17 and ends at 21, one
  // past the stride of 20.
  const MismatchCase cases[] = {
      {"undeclared attribute",
       [](auto& p, auto&) {
         p.attributes.push_back({"extra", GlslType::Float, 7});
       },
       "vertex attribute `extra` is not declared"},
      {"attribute read as float, declared as integer",
       [](auto& p, auto&) { p.attributes[1].type = GlslType::Float; },
       "vertex attribute `row` is float in the program but declared for uint"},
      {"undeclared block", [](auto& p, auto&) { p.blocks[0].name = "other"; },
       "constant block `other` is not declared"},
      {"block larger than declared", [](auto& p, auto&) { p.blocks[0].size = 32; },
       "constant block `props` reads 32 bytes but is declared with 16"},
      {"undeclared member",
       [](auto& p, auto&) {
         // Bytes 12 to 15 lie inside the 16 of the block, so the size check has nothing to report
         // and the missing name is what fails. The definition has another member at this offset,
         // which doesn't help, because members are matched by name.
         p.blocks[0].members.push_back({"speed", GlslType::Float, 12});
       },
       "member `speed` of constant block `props` is not declared"},
      {"member type", [](auto& p, auto&) { p.blocks[0].members[1].type = GlslType::Int; },
       "member `time` of constant block `props` is int in the program but declared as float"},
      {"member offset", [](auto& p, auto&) { p.blocks[0].members[1].offset = 12; },
       "member `time` of constant block `props` is at offset 12"},
      {"undeclared uniform", [](auto& p, auto&) { p.uniforms[0].name = "other"; },
       "uniform `other` is not declared"},
      {"texture of another sampler type",
       [](auto& p, auto&) { p.uniforms[0].type = GlslType::Other; },
       "texture `image` is another type in the program but declared as sampler2D"},
      {"undeclared output",
       [](auto& p, auto&) {
         p.outputs.push_back({"glow", 1});
       },
       "fragment output `glow` is not declared"},
      {"output without colour target", [](auto&, auto& i) { i.color_target.reset(); },
       "fragment output `out_color` is not declared"},
      {"output at another location", [](auto& p, auto&) { p.outputs[0].location = 2; },
       "fragment output `out_color` is at location 2, not 0"},
      {"attribute past its stride",
       [](auto&, auto& i) { i.vertex_buffers[0].attributes[2].offset = 17; },
       "vertex attribute `unused` reaches past its stride of 20 bytes"},
      {"attribute declared twice",
       [](auto&, auto& i) { i.vertex_buffers[0].attributes[2].name = "row"; },
       "vertex attribute `row` is declared twice"},
      {"unused block with all required",
       [](auto& p, auto& i) {
         // The unused attribute has to go first, since it would break the same rule. With the
         // program's blocks cleared, the declared block is left without a reader.
         i.require_all_used = true;
         i.vertex_buffers[0].attributes.pop_back();
         p.blocks.clear();
       },
       "constant block `props` is not used by the program"},
      {"unused attribute with all required", [](auto&, auto& i) { i.require_all_used = true; },
       "vertex attribute `unused` is not used by the program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are made anew for each case, so that one case's change can't leak into the next.
    ProgramInterface program = good_program();
    PipelineInit init = good_init();
    c.change(program, init);
    const auto layout = match_pipeline(program, init);
    ASSERT_FALSE(layout.has_value());
    EXPECT_EQ(layout.error().kind, ErrorKind::Pipeline);
    // Searches for the text inside the message, so words around it may change without breaking the
    // test.
    EXPECT_NE(layout.error().message.find(c.message), std::string::npos) << layout.error().message;
  }
}

TEST(ProgramInterface, NamesOfInstanceBlocksAndArraysAreMatchedByTheirMember) {
  ProgramInterface program = good_program();
  // Both names must be reduced before they are compared: the part up to the dot is dropped, giving
  // resolution, and the index is dropped, giving time.
  program.blocks[0].members = {{"Props.resolution", GlslType::Vec2, 0},
                               {"time[0]", GlslType::Float, 8}};
  EXPECT_TRUE(match_pipeline(program, good_init()).has_value());
}

}  // namespace
}  // namespace tessarine::gpu
