// Long lines in the code editor as it lays them out for a level in every window the placement
// tests hold: a word wider than the text area, in a comment, is broken over rows that all end
// inside the panel, and the rows together still hold every character of the line. Test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "placement_scenes.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/editor_layout.hpp"

namespace tessarine::views::hud {
namespace {

namespace ps = placement_scenes;
using compute::robo_api::CodeableKind;

TEST(EditorWrap, AWordWiderThanTheTextAreaBreaksInsideThePanel) {
  const ps::Scene scene{"long_word", TutorialOverlay::TryRunningIt, "9ea0"};
  for (const ps::WindowCase& window : ps::k_windows) {
    SCOPED_TRACE(testing::Message()
                 << window.width << "x" << window.height << " at " << window.ui_scale);
    compute::State state = ps::unplayed_scene(scene, window.width, window.height, window.ui_scale);
    compute::codeinput::TextEntry& robot = state.code_inputs().entries.at(CodeableKind::Robot).text;
    // A word two and a half text areas wide.
    const std::string word(robot.columns * 5 / 2, 'w');
    const std::vector<std::string> program{"robo_forward()", "// " + word + " end", "robo_left()"};
    robot.set_lines(compute::codetext::SharedLines(std::vector<std::string>(program)));
    const compute::State shown = state.snapshot();
    const auto& entry = shown.code_input->entries.at(CodeableKind::Robot);
    const auto& text = entry.text;
    const compute::codetext::ConstrainedLines lines =
        compute::codetext::constrain_lines(*text.lines, *text.annotations, text.columns);
    // The comment's rows give back the whole line, in order.
    std::string rebuilt;
    bool comment = false;
    for (const compute::codetext::ConstrainedRow& row : lines.rows) {
      if (!row.continued) comment = row.text.starts_with("//");
      if (comment) rebuilt += row.text;
    }
    EXPECT_EQ(rebuilt, program[1]);
    // Every row ends at the panel's right edge at the latest.
    const float edge = shown.code_input->panel_edge * static_cast<float>(window.width);
    const CodeMetrics m = entry_metrics(text, static_cast<float>(window.height), entry.bottom_y);
    for (const PixelRect& row : row_text_boxes(lines, m, 0.0F)) {
      EXPECT_LE(row.right, edge) << ps::describe(row);
    }
  }
}

}  // namespace
}  // namespace tessarine::views::hud
