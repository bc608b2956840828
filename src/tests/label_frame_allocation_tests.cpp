// The variable labels' work in a frame allocates nothing once a frame like it has run: the
// colour assignment, the location list, each label's runs and the layout of its text. A binary
// of its own, since it counts every allocation of the process. Test thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "draw/text_brush.hpp"
#include "recording_device.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "views/depth_layers.hpp"
#include "views/world/stack_locations.hpp"

namespace {

// Replaces the process's global new and delete with counting ones, then measures how much the
// count grows over one frame of label work. The label list, text section and brush live outside
// the frame, so the buffers they grew in earlier frames can be used again. Two frames warm them up
// and the third, with the same input, must add nothing.
std::atomic<std::size_t> g_allocations{0};

}  // namespace

// Every allocation of the process is counted. The replacements pair malloc with free, which GCC
// cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // Relaxed order is enough, as the count guards no other data. The default array and nothrow
  // forms of new call this one, so they are counted too.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, but new must give a real pointer even for size 0, so one byte is
  // asked for.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
// Deletes that know the object's size may come here; free does not need it.
void operator delete(void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}
#pragma GCC diagnostic pop

namespace tessarine::views::world::label_frame_tests {
namespace {

namespace ci = compute::codeinput;

ci::CodeEntryView entry(
    const std::vector<std::string>& names,
    const std::vector<std::pair<std::int32_t, std::vector<std::string>>>& held) {
  ci::CodeEntryView view;
  auto ordered = std::make_shared<ci::OrderedNames>();
  // Takes in names that no location holds as well, such as "y" and "target" below.
  for (const std::string& name : names) ordered->insert(name);
  view.location_names = ordered;
  auto map = std::make_shared<ci::LocationMap>();
  for (const auto& [id, holding] : held) {
    for (const std::string& name : holding) (*map)[id].insert(name);
  }
  view.locations = map;
  return view;
}

TEST(LabelFrame, AllocatesNothingOnceAFrameLikeItHasRun) {
  const std::vector<compute::style::StyleColor> palette = {{1.0F, 0.3F, 0.7F, 0.8F, 0.0F},
                                                           {0.9F, 0.8F, 0.0F, 0.8F, 0.0F},
                                                           {1.0F, 0.3F, 0.0F, 0.8F, 0.0F},
                                                           {0.1F, 0.9F, 1.0F, 0.8F, 0.0F},
                                                           {0.0F, 1.0F, 0.1F, 0.8F, 0.0F}};
  ci::CodeInputsView code;
  code.entries[compute::robo_api::CodeableKind::Robot] =
      entry({"home", "door", "a_rather_long_variable_name", "x", "y", "target"},
            {{1200, {"home", "x"}}, {4000, {"door"}}, {77, {"a_rather_long_variable_name"}}});
  // Location 1200 is held by both units and must give one label: 1200, 4000, 77 and 3000 make
  // four. "x" is shared as well.
  code.entries[compute::robo_api::CodeableKind::Probe] =
      entry({"x", "seen"}, {{3000, {"x", "seen"}}, {1200, {"x"}}});
  auto device = std::make_shared<gpu::test_support::RecordingDevice>();
  draw::TextBrush text(*device, compute::font::FontList{compute::font::DEJAVU_SANS_MONO.get()});
  LocationList labels;
  compute::font::TextSection section;
  section.layout = {.wrap = true,
                    .breaks = compute::font::LineBreaks::Unicode,
                    .horizontal = compute::font::HorizontalAlign::Center,
                    .vertical = compute::font::VerticalAlign::Center};
  std::size_t measured = 0;
  const auto frame = [&] {
    labels.collect(code, palette);
    for (const LocationLabels& location : labels.locations()) {
      // Refills the section's own runs, which is what lets their storage survive from frame to
      // frame.
      label_runs(location, 18, {9.0F, 10.5F}, k_world_overlay_depth, section.texts);
      section.position = {static_cast<float>(location.location % 1000), 300.0F};
      if (text.measure(section)) ++measured;
    }
  };
  frame();
  frame();
  // Only the frame stands between the two readings; the checks come after, since they may allocate
  // themselves.
  const std::size_t before = g_allocations.load();
  frame();
  const std::size_t allocations = g_allocations.load() - before;
  EXPECT_EQ(allocations, 0U);
  // Shows that the frames did real work: a frame that measured no text could also allocate
  // nothing.
  EXPECT_EQ(measured, 12U) << "four locations measured in each of three frames";
}

}  // namespace
}  // namespace tessarine::views::world::label_frame_tests
