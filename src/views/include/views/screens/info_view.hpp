// The information panel's drawing: the modal unlock notice (its scan, the character-by-character
// reveal with coded text, the frame coloured by the notice's kind and the acknowledge mark) and
// the open page of the Code Reference or the Message Archive (backdrop, scroll thumb, text,
// rules, pictures, framed code blocks with the running program of a live demo, and demo
// scenes). Layout numbers are free functions; the view draws them from the published state.
// Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "draw/text_brush.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/reference/demo_view.hpp"
#include "tessarine_compute/reference/unlock_panel.hpp"
#include "tessarine_compute/style/style_color.hpp"
#include "views/component.hpp"
#include "views/hud/buttons_view.hpp"
#include "views/hud/code_lines.hpp"
#include "views/screens/demo_block.hpp"
#include "views/screens/notice_layout.hpp"
#include "views/screens/panel_loops.hpp"

namespace tessarine::views::screens {

namespace font = compute::font;

// The scroll thumb of a reference page in device units, for a window of w × h pixels at UI
// scale `ui_scale` whose button bar begins at device y `bar_top`; none when the page neither
// scrolls nor can (both 0), so an unscrollable page never divides by zero.
[[nodiscard]] std::optional<compute::common::GlRect> scroll_thumb(std::int32_t scroll,
                                                                  std::int32_t max_scroll, float w,
                                                                  float h, float ui_scale,
                                                                  float bar_top);

// The device y where the reference's bottom button bar begins, for buttons of `button_size`
// (a fraction of the shorter side) with a vertical pad `vpad`.
[[nodiscard]] float button_bar_top(float button_size, float vpad, float w, float h);

// The layout numbers of a live demo's program drawn over its code block: the block's first
// line gives the origin and the glyph size, the code font's metrics (`units` its ascent minus
// descent, `line_gap` its gap, `x_advance` the scaled advance of "x") the line pitch and the
// column width; lines scroll up with the page.
[[nodiscard]] hud::CodeMetrics live_code_metrics(const compute::markup::OwnedTextSection& first,
                                                 float units, float line_gap, float x_advance,
                                                 float scroll, float window_height);

// Whether a picture of a page at `rect` (pixels, before scrolling) shows in a window
// `window_height` tall when the page is scrolled by `scroll`.
[[nodiscard]] bool page_image_visible(const compute::markup::WholePixelRect& rect,
                                      std::int32_t scroll, float window_height);

// The open reference's close button: its icon in the buttons' style, centred on the button, as
// queued on the panel's `brush` (whose icon font it takes) with the icon scales of `cache`.
[[nodiscard]] compute::font::TextSection reference_close_icon(draw::TextBrush& brush,
                                                              hud::IconScales& cache,
                                                              const compute::State& state,
                                                              float width, float height);

// The information panel in the renderer's info slot.
class InfoView final : public InfoComponent {
 public:
  // Builds the panel's text brush over its seven fonts.
  explicit InfoView(draw::GfxContext& graphics);
  InfoView(const InfoView&) = delete;
  InfoView& operator=(const InfoView&) = delete;
  ~InfoView() override;

  void update_targets(draw::GfxContext& graphics) override;
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;
  // Draws the panel with the renderer's world components, through which demo scenes are drawn.
  void draw_info(draw::GfxContext& graphics, const FrameContext& frame,
                 const WorldComponents& world) override;

  // The panel's looping sounds.
  [[nodiscard]] const PanelLoops& loops() const { return loops_; }
  // What the notice panel showed in the last frame it was drawn; none when it was closed.
  [[nodiscard]] const std::optional<compute::reference::UnlockPanelOutcome>& last_outcome() const {
    return last_outcome_;
  }

 private:
  compute::reference::UnlockPanelOutcome draw_unlock_panel(draw::GfxContext& graphics,
                                                           const FrameContext& frame);
  // Queues and draws the notice as laid out; demos and pictures draw as they come.
  void queue_notice(draw::GfxContext& graphics, const FrameContext& frame,
                    const NoticeLayout& layout);
  void draw_reference_page(draw::GfxContext& graphics, const FrameContext& frame);
  // The brush of a markup picture, made on its first use; unknown names take "not-found".
  draw::ImageBrush& image_brush(draw::GfxContext& graphics, std::string_view name);
  // Queues a live demo's program over `block` and its run marks.
  void queue_live_code(draw::GfxContext& graphics, const compute::style::Style& style,
                       const compute::markup::MarkupElement::Parts::CodeBlock& block,
                       const compute::reference::DemoView& demo, float scroll, float h);

  std::unique_ptr<draw::TextBrush> text_;
  std::map<std::string, std::unique_ptr<draw::ImageBrush>, std::less<>> images_;
  std::unique_ptr<draw::ImageBrush> code_cover_;
  std::unique_ptr<DemoScenes> demos_;
  // Draws the copy target, where a demo that is still fading in is drawn alone; made with the
  // first such demo and again after the targets change.
  std::optional<draw::ImageBrush> offscreen_demo_;
  PanelLoops loops_;
  std::optional<compute::reference::UnlockPanelOutcome> last_outcome_;
  hud::IconScales icon_scales_;  // of the close button's icon
};

}  // namespace tessarine::views::screens
