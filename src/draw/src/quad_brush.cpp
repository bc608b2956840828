// Queueing, sorting and drawing quads. Main thread.
#include "draw/quad_brush.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "embedded/quad_frag.hpp"
#include "embedded/quad_vert.hpp"
#include "gpu/pso_builder.hpp"
#include "instance_buffer.hpp"

namespace tessarine::draw {
namespace {

// A key whose unsigned order is the order of z: negative numbers below positive ones, both
// zeros equal, NaN after everything.
std::uint32_t depth_order(float z) {
  // NaN is caught first because its bits would otherwise be ordered by sign and payload like a
  // number's.
  if (std::isnan(z)) return 0xFFFFFFFFU;
  // Negative zero also compares equal to 0.0F, so this rewrites it as positive zero. Without it,
  // -0.0 would give 0x7FFFFFFF and 0.0 would give 0x80000000, and quads at the same depth would
  // lose their queue order.
  if (z == 0.0F) z = 0.0F;
  const auto bits = std::bit_cast<std::uint32_t>(z);
  // A negative number has all its bits inverted, so a larger magnitude gives a smaller key; a
  // positive one only gains the top bit. Thus -2.0 gives 0x3FFFFFFF, -1.0 gives 0x407FFFFF and 1.0
  // gives 0xBF800000.
  return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

// Sorts `keys` by their upper 32 bits, keeping equal ones in their order (a least significant
// digit first radix sort, which is stable); `scratch` is the room it needs, kept between calls.
void sort_by_upper_half(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch) {
  // Eleven bits cover the upper half in three passes, at shifts 32, 43 and 54; the last digit has
  // only ten bits left.
  constexpr int k_digit_bits = 11;
  constexpr std::uint64_t k_digit_mask = (1U << k_digit_bits) - 1;
  scratch.resize(keys.size());
  for (int shift = 32; shift < 64; shift += k_digit_bits) {
    std::array<std::uint32_t, std::size_t{1} << k_digit_bits> counts{};
    for (const std::uint64_t key : keys) ++counts[(key >> shift) & k_digit_mask];
    // A digit that all keys share orders nothing.
    if (std::ranges::find(counts, keys.size()) != counts.end()) continue;
    std::uint32_t offset = 0;
    // Turns each count into the first output slot of its digit: counts of 2, 0, 3 become 0, 2, 2.
    // The scatter below then advances a slot with every key it writes.
    for (std::uint32_t& count : counts) offset += std::exchange(count, offset);
    for (const std::uint64_t key : keys) scratch[counts[(key >> shift) & k_digit_mask]++] = key;
    // The result of a pass is back in `keys` before the next one starts, so a skipped pass needs
    // no copy and the caller finds the sorted keys there after any number of passes.
    keys.swap(scratch);
  }
}

}  // namespace

QuadVariant quad_variant(const QuadInstance& instance) {
  // NaN widths and amplitudes are not above 0: those quads are drawn plain, as the shader's
  // own test would.
  if (!(instance.noise_factor > 0.0F)) return QuadVariant::Plain;
  // The mode matters only once the noise factor is above 0; a glow mode without noise has already
  // been returned as plain.
  const bool glow =
      instance.shader_mode == GLOW_MODE || instance.shader_mode == GLOW_NO_BOTTOM_MODE;
  return glow ? QuadVariant::Glow : QuadVariant::Noise;
}

gpu::PipelineInit quad_pipeline_init() {
  using gpu::ScalarType;
  gpu::PipelineInit init;
  init.vertex_buffers.push_back(
      {k_instance_stride<QuadInstance>,
       gpu::StepRate::Instance,
       {{"left_top", {ScalarType::F32, 3}, offsetof(QuadInstance, left_top)},
        {"right_bottom", {ScalarType::F32, 2}, offsetof(QuadInstance, right_bottom)},
        {"top_color", {ScalarType::F32, 4}, offsetof(QuadInstance, top_color)},
        {"bottom_color", {ScalarType::F32, 4}, offsetof(QuadInstance, bottom_color)},
        {"noise_factor", {ScalarType::F32, 1}, offsetof(QuadInstance, noise_factor)},
        {"shader_mode", {ScalarType::U32, 1}, offsetof(QuadInstance, shader_mode)}}});
  init.constant_blocks.push_back(
      {"props", sizeof(QuadProps), {{"resolution", gpu::GlslType::Vec2, 0}}});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  // LessEqual lets a quad pass over another of the same depth, so the one queued later is blended
  // on top. This is why flush must keep equal depths in queue order.
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true}, std::nullopt};
  return init;
}

QuadBrush::QuadBrush(gpu::Device& device, gpu::RenderTargetHandle color_target,
                     gpu::DepthTargetHandle depth_target)
    : color_target_(std::move(color_target)), depth_target_(std::move(depth_target)) {
  instances_ = create_instance_buffer<QuadInstance>(device, 1);
  props_ = gpu::or_fatal(device.create_buffer(
      {gpu::BufferRole::Constant, gpu::BufferUsage::Dynamic, sizeof(QuadProps), sizeof(QuadProps)},
      {}));
  // The loop index is both the QUAD_VARIANT the shader is compiled with and the slot in psos_.
  // flush picks the slot by casting a QuadVariant, so the enum's values and the shader's numbers
  // must agree.
  for (std::size_t variant = 0; variant < k_quad_variants; ++variant) {
    gpu::PsoBuilder builder;
    builder.vertex_shader = std::string(assets::quad_vert_text());
    builder.fragment_shader = gpu::with_defines(
        assets::quad_frag_text(), "#define QUAD_VARIANT " + std::to_string(variant) + "\n");
    builder.primitive = gpu::Primitive::TriangleStrip;
    builder.init = quad_pipeline_init();
    psos_[variant] = gpu::or_fatal(std::move(builder).build(device));
  }
}

// Quad::queue converts pixel rectangles with target_size() at the moment of queueing. Quads queued
// before this call therefore keep coordinates worked out for the old size, even though flush draws
// them to the new targets.
void QuadBrush::update_targets(gpu::RenderTargetHandle color_target,
                               gpu::DepthTargetHandle depth_target) {
  color_target_ = std::move(color_target);
  depth_target_ = std::move(depth_target);
  dirty_ = true;
}

std::array<float, 2> QuadBrush::target_size() const {
  return {static_cast<float>(color_target_->width()), static_cast<float>(color_target_->height())};
}

std::size_t QuadBrush::capacity() const {
  return instances_->desc().size / k_instance_stride<QuadInstance>;
}

void QuadBrush::flush(gpu::Device& device) {
  if (queue_.empty()) return;

  // Each key holds the depth order above the queue position.
  keys_.clear();
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    // The position in the low half leads back to the instance after sorting and makes every key
    // distinct. It must stay below 2^32, or it would spill into the depth.
    keys_.push_back(std::uint64_t{depth_order(queue_[i].left_top[2])} << 32 | i);
  }
  // Quads queued in ascending z, or all at one z, already give ascending keys and skip the sort.
  if (!std::ranges::is_sorted(keys_)) sort_by_upper_half(keys_, scratch_);
  sorted_.clear();
  for (const std::uint64_t key : keys_) sorted_.push_back(queue_[key & 0xFFFFFFFFU]);

  // Grows to exactly the number needed and does not shrink afterwards, so later flushes of the
  // same size or smaller reuse the buffer.
  if (capacity() < sorted_.size())
    instances_ = create_instance_buffer<QuadInstance>(device, sorted_.size());
  if (dirty_) {
    dirty_ = false;
    const QuadProps props{target_size()};
    gpu::or_fatal(device.update_buffer(*props_, 0, std::as_bytes(std::span(&props, 1))));
  }
  gpu::or_fatal(device.update_buffer(*instances_, 0, std::as_bytes(std::span(sorted_))));

  const gpu::Buffer* vertex_buffers[] = {instances_.get()};
  const gpu::Buffer* constant_buffers[] = {props_.get()};
  gpu::DrawBindings bindings;
  bindings.vertex_buffers = vertex_buffers;
  bindings.constant_buffers = constant_buffers;
  bindings.color_target = color_target_.get();
  bindings.depth_target = depth_target_.get();
  gpu::DrawSlice slice;
  slice.start = 0;
  slice.count = 4;
  // Only neighbours of the same variant share a draw, since gathering all of one variant would
  // break the depth order. Plain, Plain, Noise, Plain gives three draws, starting at instances 0,
  // 2 and 3.
  for (std::size_t start = 0; start < sorted_.size();) {
    const QuadVariant variant = quad_variant(sorted_[start]);
    std::size_t end = start + 1;
    while (end < sorted_.size() && quad_variant(sorted_[end]) == variant) ++end;
    slice.instance_start = static_cast<std::uint32_t>(start);
    slice.instances = static_cast<std::uint32_t>(end - start);
    device.draw(*psos_[static_cast<std::size_t>(variant)], bindings, slice);
    start = end;
  }

  queue_.clear();
}

}  // namespace tessarine::draw
