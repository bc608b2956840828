// The line-spread pipeline and its one draw per batch. Main thread.
#include "draw/line_spread_brush.hpp"

#include <span>
#include <string>
#include <utility>

#include "embedded/line_spread_frag.hpp"
#include "embedded/line_spread_vert.hpp"
#include "gpu/pso_builder.hpp"
#include "instance_buffer.hpp"

namespace tessarine::draw {

// The only vertex buffer advances per instance, so all four vertices of a strip read the same
// corners and colour.
gpu::PipelineInit line_spread_pipeline_init() {
  using gpu::ScalarType;
  gpu::PipelineInit init;
  init.vertex_buffers.push_back(
      {k_instance_stride<LineSpreadInstance>,
       gpu::StepRate::Instance,
       {{"left_top", {ScalarType::F32, 3}, offsetof(LineSpreadInstance, left_top)},
        {"right_bottom", {ScalarType::F32, 2}, offsetof(LineSpreadInstance, right_bottom)},
        {"color", {ScalarType::F32, 4}, offsetof(LineSpreadInstance, color)}}});
  init.color_target = gpu::ColorTarget{"out_color", gpu::Format::Rgba8Srgb, {}, gpu::k_alpha_blend};
  // LessEqual lets an instance at the same depth as an earlier one pass, so later queue entries
  // blend over earlier ones at equal depth.
  init.depth_stencil = gpu::DepthStencilTarget{
      gpu::Format::Depth24Stencil8, gpu::DepthTest{gpu::Compare::LessEqual, true}, std::nullopt};
  return init;
}

LineSpreadBrush::LineSpreadBrush(gpu::Device& device, gpu::RenderTargetHandle color_target,
                                 gpu::DepthTargetHandle depth_target)
    : color_target_(std::move(color_target)), depth_target_(std::move(depth_target)) {
  // Starting with room for one instance means there is always a buffer for `capacity` to measure;
  // `draw` enlarges it on demand.
  instances_ = create_instance_buffer<LineSpreadInstance>(device, 1);
  gpu::PsoBuilder builder;
  builder.vertex_shader = std::string(assets::line_spread_vert_text());
  builder.fragment_shader = std::string(assets::line_spread_frag_text());
  builder.primitive = gpu::Primitive::TriangleStrip;
  builder.init = line_spread_pipeline_init();
  pso_ = gpu::or_fatal(std::move(builder).build(device), "LineSpreadBrush pso");
}

// Takes effect at the next `draw`, which binds whatever targets are held then; the pipeline and
// the instance buffer are kept.
void LineSpreadBrush::update_targets(gpu::RenderTargetHandle color_target,
                                     gpu::DepthTargetHandle depth_target) {
  color_target_ = std::move(color_target);
  depth_target_ = std::move(depth_target);
}

// Counted in instances, not bytes.
std::size_t LineSpreadBrush::capacity() const {
  return instances_->desc().size / k_instance_stride<LineSpreadInstance>;
}

void LineSpreadBrush::draw(gpu::Device& device) {
  if (queue.empty()) return;
  // The old contents need no copying, since the whole queue is written below. The buffer never
  // shrinks: after a batch of 5, a batch of 3 reuses it and leaves two stale instances at the end.
  if (capacity() < queue.size())
    instances_ = create_instance_buffer<LineSpreadInstance>(device, queue.size());
  gpu::or_fatal(device.update_buffer(*instances_, 0, std::as_bytes(std::span(queue))));
  const gpu::Buffer* vertex_buffers[] = {instances_.get()};
  gpu::DrawBindings bindings;
  bindings.vertex_buffers = vertex_buffers;
  bindings.color_target = color_target_.get();
  bindings.depth_target = depth_target_.get();
  gpu::DrawSlice slice;
  slice.start = 0;
  // Four strip vertices make two triangles, one quad per instance.
  slice.count = 4;
  slice.base_vertex = 0;
  slice.instance_start = 0;
  // Counts the queue rather than the capacity, so stale instances past the batch are not drawn.
  slice.instances = static_cast<std::uint32_t>(queue.size());
  device.draw(*pso_, bindings, slice);
  // Without this the next call would draw the same instances again.
  queue.clear();
}

}  // namespace tessarine::draw
