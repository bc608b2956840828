// The world screen's icon buttons. Main thread.
#include "views/hud/buttons_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/codeinput/branch_select.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_common/transition.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/screen_flags.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/world/sprite_frames.hpp"

namespace tessarine::views::hud {
namespace font = compute::font;
namespace common = compute::common;
using compute::robo_api::CodeableKind;
namespace {

constexpr float k_reference_icon_scale = 0.6F;
constexpr float k_archive_icon_scale = 0.52F;
constexpr double k_pulse_period = 1.0;
// The run and stop glyph colours of a level without an outcome (the reset state).
constexpr font::Rgba k_reset_active{0.6F, 0.9F, 0.6F, 1.0F};
constexpr font::Rgba k_running{0.9F, 0.3F, 0.3F, 1.0F};
// The step glyphs are drawn larger and nudged left so they look as heavy as the others.
constexpr float k_step_glyph_growth = 1.2F;
constexpr float k_step_glyph_nudge = 0.1F;

// The copy keeps the button's hover state while its icon is drawn in another rect; the button in
// the state is not touched.
common::Button with_rect(const common::Button& button, const common::GlRect& rect) {
  common::Button copy = button;
  copy.rect = rect;
  return copy;
}

// Start and period are the same for every caller, so buttons that pulse in the same frame stay in
// step. The infinite duration leaves the transition without an end.
font::Rgba pulse(const font::Rgba& color, const font::Rgba& target, double now) {
  common::Transition transition;
  transition.start = 0.0;
  transition.duration = std::numeric_limits<double>::infinity();
  transition.easing = common::ease_cubic_in_out;
  transition.color = color;
  return transition.pulse(now, k_pulse_period, target).color;
}

// A null stage counts as undecided rather than being skipped, so index i here still matches stage
// i of the level.
std::vector<std::optional<compute::world::StageOutcome>> outcomes(
    const std::vector<compute::world::SharedStage>& stages) {
  std::vector<std::optional<compute::world::StageOutcome>> out;
  out.reserve(stages.size());
  for (const auto& stage : stages) out.push_back(stage ? stage->outcome : std::nullopt);
  return out;
}

}  // namespace

// What one frame's drawing shares.
struct ButtonsView::Frame {
  // The references point into the state of the frame being drawn, so a Frame must not outlive the
  // draw call that builds it.
  const compute::State& state;
  const compute::style::Style& style;
  const compute::world::Level& level;
  double time = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  float hover_factor = 1;
  bool alt = false;

  [[nodiscard]] font::Rgba hovered(const font::Rgba& color, const common::Button& button) const {
    return button.hover ? hover_color(color, hover_factor) : color;
  }
  [[nodiscard]] font::Rgba level_color() const { return level_button_colour(style, level); }
};

// Scaffold levels have their own normal colour. The exit, the speed switch and undecided stage
// buttons start from this colour.
font::Rgba level_button_colour(const compute::style::Style& style,
                               const compute::world::Level& level) {
  return rgba(world::level_area(level.area) == world::LevelArea::Scaffold
                  ? style.button_scaffold_normal
                  : style.button_normal);
}

// The position in this list is the font id. The icons are drawn with id 0, so the icon font has to
// stay first.
font::FontList button_fonts() {
  return {font::FONT_AWESOME.get(), font::OPEN_SANS_LIGHT.get(),
          font::OPEN_SANS_LIGHT_ITALIC.get()};
}

namespace {

// The section holds exactly one text. Callers read texts[0].scale for shadow gaps and the step
// glyph's size, so that text must remain the first.
font::TextSection icon_text(std::string_view text, float scale, const font::Rgba& color, float z,
                            font::FontId font_id) {
  font::TextSection section;
  section.layout = {.wrap = true, .breaks = font::LineBreaks::Unicode};
  section.texts.push_back(
      {.text = text, .scale = {scale, scale}, .font = font_id, .colour = color, .z = z});
  return section;
}

// Averages the edges after converting them to pixels; y is the button's top edge, for sections
// aligned to the top.
font::Point top_centre(const common::GlRect& r, float w, float h) {
  return {(common::pixel_x(r.left, w) + common::pixel_x(r.right, w)) / 2,
          common::pixel_y(r.top, h)};
}

font::Point centre(const common::GlRect& r, float w, float h) {
  return {common::pixel_x((r.left + r.right) / 2, w), common::pixel_y((r.top + r.bottom) / 2, h)};
}

}  // namespace

// The stop glyph is measured in place of the icon to be drawn, so different icons on buttons of
// equal size come out at one common scale. The result is cached by button and window size. The
// font is not part of the key, so one cache should serve one font.
float icon_scale(draw::TextBrush& brush, IconScales& cache, const common::GlRect& rect,
                 std::uint16_t window_width, std::uint16_t window_height, font::FontId font_id) {
  const IconScaleKey key = icon_scale_key(rect, window_width, window_height);
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  const auto w = static_cast<float>(window_width);
  const auto h = static_cast<float>(window_height);
  font::TextSection probe = icon_text(icon::stop, k_icon_measure_size, {1, 1, 1, 1}, 0.0F, font_id);
  probe.position = top_centre(rect, w, h);
  // Unbounded, so the wrapping set by icon_text cannot break or cut the probe and distort its
  // measure.
  probe.bounds = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  probe.layout.horizontal = font::HorizontalAlign::Center;
  const auto bounds = brush.measure(probe);
  // The bounds are dereferenced just below, so this call must not return.
  if (!bounds) platform::fatal("button pixel bounds");
  const float scale = icon_scale_for(rect, *bounds, w, h);
  // The window size is in the key, so a resize adds new entries rather than overwriting old ones;
  // nothing here removes any.
  cache.emplace(key, scale);
  return scale;
}

namespace {

// Where an icon hangs on its button: from the top centre, or centred on it.
enum class IconAnchor : std::uint8_t { top, centre };

// The scale comes from button.rect, so a caller that wants a smaller icon passes a button with a
// smaller rect. The position and the vertical alignment must change together: a centre point with
// top alignment would push the icon into the lower half.
font::TextSection anchored_icon_section(draw::TextBrush& brush, IconScales& cache,
                                        std::string_view text, const common::Button& button,
                                        const font::Rgba& color, std::uint16_t window_width,
                                        std::uint16_t window_height, float z, font::FontId font_id,
                                        IconAnchor anchor) {
  const float s = icon_scale(brush, cache, button.rect, window_width, window_height, font_id);
  font::TextSection section = icon_text(text, s, color, z, font_id);
  section.layout.horizontal = font::HorizontalAlign::Center;
  if (anchor == IconAnchor::top) {
    section.position = top_centre(button.rect, window_width, window_height);
    section.layout.vertical = font::VerticalAlign::Top;
  } else {
    section.position = centre(button.rect, window_width, window_height);
    section.layout.vertical = font::VerticalAlign::Center;
  }
  return section;
}

}  // namespace

// Hangs the icon from the button's top centre. button_text_sections takes the same arguments but
// centres the icon on the button, so mixing them up shifts it vertically.
font::TextSection button_text_section(draw::TextBrush& brush, IconScales& cache,
                                      std::string_view text, const common::Button& button,
                                      const font::Rgba& color, std::uint16_t window_width,
                                      std::uint16_t window_height, float z, font::FontId font_id) {
  return anchored_icon_section(brush, cache, text, button, color, window_width, window_height, z,
                               font_id, IconAnchor::top);
}

// Used where icons must share a centre, such as a glyph inside its ring, or sit in the middle of
// their rect.
font::TextSection button_text_sections(draw::TextBrush& brush, IconScales& cache,
                                       std::string_view text, const common::Button& button,
                                       const font::Rgba& color, std::uint16_t window_width,
                                       std::uint16_t window_height, float z, font::FontId font_id) {
  return anchored_icon_section(brush, cache, text, button, color, window_width, window_height, z,
                               font_id, IconAnchor::centre);
}

// The brush draws the icons and labels; the separate measurer has the stats fonts and is used for
// placing the cog beside the stats.
ButtonsView::ButtonsView(draw::GfxContext& graphics)
    : brush_(*graphics.device, button_fonts(), draw::TextBrushSettings{.cache_side = 512}),
      stats_measurer_(stats_fonts()) {}

font::TextSection ButtonsView::icon_section(const Frame& f, std::string_view text,
                                            const common::Button& button, const font::Rgba& color) {
  return button_text_section(brush_, icon_scales_, text, button, color, f.width, f.height,
                             k_buttons_depth, 0);
}

// Copies the section, so the scale, the layout and the glyphs match the icon exactly. The gap is
// in pixels and applies both to the right and downwards.
font::TextSection ButtonsView::shadow_of(const Frame& f, const font::TextSection& section,
                                         float gap) {
  font::TextSection shadow = section;
  shadow.position.x += gap;
  shadow.position.y += gap;
  const font::Rgba color = rgba(f.style.overlay_shadow);
  for (auto& text : shadow.texts) {
    // The alphas are multiplied, so a faded icon casts a fainter shadow: 0.5 with a shadow alpha
    // of 0.4 gives 0.2.
    text.colour = {color[0], color[1], color[2], text.colour[3] * color[3]};
    text.z += k_shadow_step;
  }
  return shadow;
}

void ButtonsView::queue_with_shadow(const Frame& f, const font::TextSection& section, float gap) {
  brush_.queue(shadow_of(f, section, gap));
  brush_.queue(section);
}

// The helpers below only queue. The text is drawn by the single flush at the end, so a helper
// added after that flush would not appear in this frame.
void ButtonsView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  // Nothing has been queued by this call yet, so the flush here draws none of the buttons.
  if (state.screens_in_front().world_screen_hidden()) {
    graphics.draw_queued_text(brush_);
    return;
  }
  // The level is kept by reference, not copied: draw_exit_level compares its address with the
  // first element of the level list.
  const Frame f{.state = state,
                .style = state.style,
                .level = state.world->current(),
                .time = frame.time,
                .width = static_cast<std::uint16_t>(frame.window_size[0]),
                .height = static_cast<std::uint16_t>(frame.window_size[1]),
                .hover_factor = state.style.button_hover_factor,
                .alt = state.modifiers.has(common::Modifier::Alt)};
  draw_middle_reset(f);
  draw_exit_level(f);
  draw_panel_icon(f, state.code_input->reference_button, compute::ReferenceTab::CodeReference,
                  icon::book, k_reference_icon_scale);
  if (archive_button_shown(state)) {
    draw_panel_icon(f, state.code_input->archive_button, compute::ReferenceTab::MessageArchive,
                    icon::envelope, k_archive_icon_scale);
  }
  draw_run_and_step(f);
  draw_stage_buttons(f);
  draw_speed_switches(f);
  draw_branch_select(graphics, f);
  graphics.draw_queued_text(brush_);
}

// Draws one of two icons: the reset button itself, or in a dark stage, when that button is hidden
// or its place is taken, a slowly fading cog. The cog needs either the stats on show or a unit
// with a phase.
void ButtonsView::draw_middle_reset(const Frame& f) {
  const common::Button& button = f.state.world->stopped_reset_button;
  // The lesson showing the way to the exit puts its words where the button would be.
  const bool exit_overlay =
      f.state.overlay && compute::overlay::tutorial_hint(f.state.overlay->kind)
                             .points_at(compute::overlay::HintTarget::exit_path);
  if (button.hidden || exit_overlay) {
    if (!in_dark_stage(f.level)) return;
    const bool any_run = std::ranges::any_of(f.state.code_input->entries, [](const auto& entry) {
      return entry.second.phase.has_value();
    });
    if (!stats_shown(f.state) && !any_run) return;
    font::Rgba color = rgba(f.style.button_normal);
    // The sine moves the factor between 0 and 1, so the cog fades out completely and returns. The
    // factor is 0.5 at time 0, 1 near 1.57 and 0 near 4.71. It multiplies the alpha of the style,
    // which stays the upper limit.
    color[3] *= static_cast<float>(0.5 + 0.5 * std::sin(f.time));
    // The cog borrows the reset button but not its place: its rect is worked out from the state
    // and the measured stats texts.
    brush_.queue(icon_section(
        f, icon::cog, with_rect(button, cog_rect(f.state, f.width, f.height, stats_measurer_)),
        color));
    return;
  }
  brush_.queue(
      icon_section(f, icon::reset, button, f.hovered(rgba(f.style.button_normal), button)));
}

void ButtonsView::draw_exit_level(const Frame& f) {
  const auto& world = *f.state.world;
  const common::Button& button = world.exit_level_button;
  font::Rgba color = f.level_color();
  // The first level pulses its exit until the player has used it once.
  if (world.levels.size() > 1 && world.levels[0].succeeded && !world.levels[1].succeeded &&
      &f.level == &world.levels[0]) {
    color = pulse(color, rgba(f.style.button_highlight), f.time);
  }
  // Hover is applied after the pulse, so a hovered exit goes on pulsing with the hover factor on
  // top.
  color = f.hovered(color, button);
  const font::TextSection section = button_text_sections(
      brush_, icon_scales_, icon::exit_level, button, color, f.width, f.height, k_buttons_depth, 0);
  // The gap grows with the icon but is at least one pixel: a style gap of 0.03 at scale 20 would
  // be 0.6 and becomes 1.
  queue_with_shadow(f, section,
                    std::max(1.0F, f.style.overlay_shadow_gap * section.texts[0].scale.x));
}

// The icon of the open tab uses the normal colour and changes by the hover factor. With the tab
// closed, it is in the disabled colour and hovering lifts it to the normal one.
void ButtonsView::draw_panel_icon(const Frame& f, const common::Button& button,
                                  compute::ReferenceTab tab, std::string_view glyph,
                                  float glyph_scale) {
  font::Rgba color;
  if (f.state.screens_in_front().reference_tab == tab) {
    color = f.hovered(rgba(f.style.button_normal), button);
  } else {
    color = rgba(button.hover ? f.style.button_normal : f.style.button_disabled);
  }
  brush_.queue(button_text_sections(brush_, icon_scales_, icon::ring, button, color, f.width,
                                    f.height, k_buttons_depth, 0));
  // The rect shrinks about its own centre, so the glyph stays centred in the ring. The smaller
  // rect also has its own entry in the scale cache.
  brush_.queue(button_text_sections(
      brush_, icon_scales_, glyph, with_rect(button, scaled_about_centre(button.rect, glyph_scale)),
      color, f.width, f.height, k_buttons_depth, 0));
}

void ButtonsView::draw_run_and_step(const Frame& f) {
  const auto& inputs = *f.state.code_input;
  const common::Button& run = inputs.run_button;
  // Without an open level the run button becomes a reset button and no step buttons are drawn.
  // While active it keeps the fixed colour and ignores hover.
  if (!f.state.level_open()) {
    const float v = run.hover ? 0.9F : 0.6F;
    brush_.queue(
        icon_section(f, icon::reset, run, run.active ? k_reset_active : font::Rgba{v, v, v, 1.0F}));
    return;
  }
  // With Alt held, an active step button also counts as running, so the stop glyph appears
  // although the run button itself is not active.
  const bool running =
      run.active || (f.alt && (inputs.step_button.active || inputs.first_step_button.active));
  // A hidden run button is not skipped: it is drawn in the disabled colour, which takes precedence
  // over the running colour.
  font::Rgba color = run.hidden ? rgba(f.style.button_disabled)
                     : running  ? k_running
                                : rgba(f.style.button_normal);
  color = f.hovered(color, run);
  brush_.queue(icon_section(f, running ? icon::stop : icon::play, run, color));

  // This flag hides both step buttons, the first one included.
  if (inputs.step_button.hidden) return;
  // With a single unit, or none, step_button belongs to the robot; below it belongs to the probe.
  // The kind passed on decides whose pulse is asked for.
  if (inputs.entries.size() <= 1) {
    draw_step(f, inputs.step_button, CodeableKind::Robot);
    return;
  }
  // With two units the robot's button is the first, the probe's the other.
  const auto probe = inputs.entries.find(CodeableKind::Probe);
  // A probe without an entry counts as idle, just like one without a phase.
  const bool probe_idle = probe == inputs.entries.end() || !probe->second.phase;
  const bool any_run = std::ranges::any_of(
      inputs.entries, [](const auto& entry) { return entry.second.phase.has_value(); });
  // The probe's button disappears only while another unit runs without it. Before any run both
  // buttons are there, and the robot's is drawn in either case.
  if (!(any_run && probe_idle)) draw_step(f, inputs.step_button, CodeableKind::Probe);
  draw_step(f, inputs.first_step_button, CodeableKind::Robot);
}

// step_look picks the glyph and a colour role; this turns the role into a style colour. The two
// pulse roles swing from their base colour to the highlight and skip the hover factor.
void ButtonsView::draw_step(const Frame& f, const common::Button& button, CodeableKind kind) {
  const StepLook look = step_look(step_pulses(f.state, kind), f.alt, button.active,
                                  f.state.code_input->run_button.active);
  font::Rgba color;
  switch (look.color) {
    case StepColor::success:
      color = rgba(f.style.button_success);
      break;
    case StepColor::normal:
      color = rgba(f.style.button_normal);
      break;
    case StepColor::pulse_success:
      color = pulse(rgba(f.style.button_success), rgba(f.style.button_highlight), f.time);
      break;
    case StepColor::pulse_normal:
      color = pulse(rgba(f.style.button_normal), rgba(f.style.button_highlight), f.time);
      break;
  }
  if (look.hover_applies) color = f.hovered(color, button);
  font::TextSection section = icon_section(f, look.glyph, button, color);
  if (enlarged_step_glyph(look.glyph)) {
    // Read before the growth, so the nudge follows the shared icon scale. At scale 20 the glyph
    // grows to 24 and moves 2 pixels left. Only this section changes, not the cached scale.
    const float s = section.texts[0].scale.x;
    section.texts[0].scale = {s * k_step_glyph_growth, s * k_step_glyph_growth};
    section.position.x -= k_step_glyph_nudge * s;
  }
  brush_.queue(section);
}

void ButtonsView::draw_stage_buttons(const Frame& f) {
  const auto& buttons = f.state.world->variant_select.buttons;
  if (buttons.empty()) return;
  const auto normal = outcomes(f.level.stages);
  const auto dark = outcomes(f.level.dark_stages);
  // The camera's height picks the viewed stage, whose button is drawn at full size while the
  // others shrink.
  const std::size_t viewed = viewed_stage(f.state.camera_y, buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const common::Button& button = buttons[i];
    const StageButtonLight light = stage_button_light(i, normal, dark);
    font::Rgba color;
    if (light.light == StageLight::success) {
      color = rgba(f.style.button_success);
    } else if (light.light == StageLight::failed) {
      color = rgba(f.style.button_fail);
    } else {
      color = f.level_color();
      // Dimming applies only to dark buttons without a result; a success or a failure keeps its
      // full colour.
      if (i >= normal.size()) color = scaled_rgb(color, k_dark_button_dim);
    }
    // Only the drawn rect shrinks; the button in the state keeps its size. The icon's scale
    // follows this rect, so viewed, hovered and other buttons each get their own size.
    const common::Button shown =
        with_rect(button, stage_button_rect(button.rect, i == viewed, button.hover.has_value()));
    const font::TextSection section =
        icon_section(f, i < normal.size() ? icon::stage : icon::dark_stage, shown, color);
    queue_with_shadow(f, section,
                      std::max(1.0F, f.style.overlay_shadow_gap * section.texts[0].scale.x));
  }
}

// Collects the icons of both switches before queueing any, because the shadows are made from the
// finished sections.
void ButtonsView::draw_speed_switches(const Frame& f) {
  std::vector<font::TextSection> sections;
  const auto add_switch = [&](const common::SpeedSwitch& speed, std::uint8_t index,
                              const font::Rgba& base) {
    sections.push_back(
        icon_section(f, icon::increase, speed.faster, f.hovered(base, speed.faster)));
    sections.push_back(
        icon_section(f, icon::decrease, speed.slower, f.hovered(base, speed.slower)));
    // The indicator glyphs are no buttons, so they get a plain one with just a rect, and the base
    // colour without hover.
    for (const auto& glyph : speed_indicator(index, speed.icon)) {
      common::Button plain;
      plain.rect = glyph.rect;
      plain.click_time = -10.0;
      sections.push_back(icon_section(f, glyph.glyph, plain, base));
    }
  };
  add_switch(f.state.world->speed_switch, f.state.world->speed, f.level_color());
  if (f.state.show_rate_switch) {
    add_switch(f.state.code_input->rate_switch, f.state.code_input->rate,
               rgba(f.style.button_normal));
  }
  // All shadows go in before the first icon. The indicator glyphs overlap from level 2 on, and
  // queueing pairs would put one glyph's shadow after its neighbour.
  for (const auto& section : sections) {
    brush_.queue(shadow_of(f, section, f.style.overlay_shadow_gap * section.texts[0].scale.x));
  }
  for (const auto& section : sections) brush_.queue(section);
}

void ButtonsView::draw_branch_select(draw::GfxContext& graphics, const Frame& f) {
  const compute::codeinput::BranchSelect& select = f.state.code_input->branch_select;
  // The empty test also guards entries.back() below, which is read even while the list is closed.
  if (select.bar.hidden || select.entries.empty()) return;
  const bool open = select.open;
  const common::GlRect& bar = select.bar.rect;
  const common::GlRect& last = select.entries.back().button.rect;
  const compute::style::StyleColor& back =
      open || select.bar.hover ? f.style.branch_open_background : f.style.branch_background;
  draw::Quad quad;
  quad.top_color = rgba(back);
  quad.noise_factor = back.noise_factor;
  // While open, one quad covers the bar and the rows: it runs from the bar's top left corner to
  // the last entry's bottom right corner. This relies on the last entry being the lowest row.
  quad.rect = common::GlRect{bar.left, bar.top, open ? last.right : bar.right,
                             open ? last.bottom : bar.bottom};
  quad.z = k_buttons_depth;
  quad.cut_corners = true;
  quad.queue(graphics.quad_brush);

  // Closed and not hovered, the bar uses the disabled colour. The same colour serves the toggle
  // icon, the bar's label and the ordinary rows.
  const font::Rgba label_color =
      rgba(open || select.bar.hover ? f.style.button_normal : f.style.button_disabled);
  brush_.queue(button_text_sections(brush_, icon_scales_, icon::branches, select.toggle,
                                    label_color, f.width, f.height, k_buttons_depth, 0));
  if (open) {
    for (std::size_t i = 0; i < select.entries.size(); ++i) {
      const auto& row = select.entries[i];
      font::TextSection label = select.branch_label(i, row);
      // A built-in branch is recognised by the glyph in its label's first text, so branch_label
      // has to keep that glyph in front. This colour wins over the warning colour of a row
      // awaiting confirmation.
      const bool builtin = !label.texts.empty() && label.texts[0].text == icon::builtin_branch;
      const bool asking = select.confirming == i;
      for (auto& text : label.texts) {
        text.colour = builtin  ? rgba(f.style.branch_static_color)
                      : asking ? rgba(f.style.branch_replace_warn)
                               : label_color;
        text.z = k_buttons_depth;
      }
      brush_.queue(label);
      // The highlight has the same depth as the open box, so only the queueing order sets them
      // apart.
      if (row.button.hover) {
        draw::Quad hover;
        hover.top_color = hover_color(rgba(f.style.branch_open_background), f.hover_factor);
        hover.rect = row.button.rect;
        hover.z = k_buttons_depth;
        hover.cut_corners = true;
        hover.queue(graphics.quad_brush);
      }
    }
    if (!select.delete_button.hidden) {
      // The icon and the quad under it share k_delete_depth, which keeps the delete button on a
      // layer of its own, apart from the rows at k_buttons_depth.
      brush_.queue(
          button_text_sections(brush_, icon_scales_, icon::bin, select.delete_button,
                               f.hovered(rgba(f.style.branch_delete_branch), select.delete_button),
                               f.width, f.height, k_delete_depth, 0));
      draw::Quad under;
      under.top_color = rgba(f.style.branch_open_background);
      under.noise_factor = f.style.branch_open_background.noise_factor;
      const common::GlRect& r = select.delete_button.rect;
      under.rect = r;
      under.z = k_delete_depth;
      under.cut_corners = true;
      under.queue(graphics.quad_brush);
    }
  }

  // The bar's label is coloured and given its depth before the caret is measured from it, and it
  // is queued whether or not a caret is drawn.
  font::TextSection label = select.bar_label();
  for (auto& text : label.texts) {
    text.colour = label_color;
    text.z = k_buttons_depth;
  }
  // The empty test comes before texts.back() and texts[0] are read. The time since the last edit
  // drives the blinking, so each edit starts the caret lit.
  if (open && !label.texts.empty() && naming_caret_lit(f.time - select.name_edited_at)) {
    const auto layout = brush_.glyph_positions(label);
    // Without any laid out glyphs, the caret starts at the label's own position.
    float x = label.position.x;
    if (layout && !layout->glyphs.empty()) {
      const auto& g = layout->glyphs.back();
      // The right side of the last glyph is its position plus its advance, not its visible edge,
      // so the caret stands where the next letter would.
      x = g.position.x + brush_.h_advance(g.font, g.glyph, g.scale);
    }
    // The layout drops trailing blanks; the caret still goes after them.
    const auto& last_text = label.texts.back();
    std::size_t blanks = 0;
    // Counts only spaces, and only in the last text of the label. Two trailing spaces with an
    // advance of 5 pixels move the caret 10 to the right.
    for (auto it = last_text.text.rbegin(); it != last_text.text.rend() && *it == ' '; ++it) {
      ++blanks;
    }
    if (blanks > 0) {
      const auto space = brush_.glyph_id(last_text.font, U' ');
      x += static_cast<float>(blanks) * brush_.h_advance(last_text.font, space, last_text.scale);
    }
    // Whole pixels and at least one: a thickness of 0.04 at scale 20 is 0.8 and rounds to 1.
    const float w =
        std::max(1.0F, std::round(f.style.branch_cursor_thickness * label.texts[0].scale.x));
    const float right_gl = open ? last.right : bar.right;
    // A caret that would cross the box's right side is left out, not moved back inside.
    if (x + w <= common::pixel_x(right_gl, f.width)) {
      const float h = last_text.scale.y;
      draw::Quad caret;
      caret.top_color = rgba(f.style.cursor_color);
      caret.noise_factor = f.style.cursor_color.noise_factor;
      // The label's y is taken as the middle of the line, so the caret reaches half the text
      // height above and below it.
      caret.rect = common::PixelRect{x, label.position.y - h / 2, x + w, label.position.y + h / 2};
      caret.z = k_buttons_depth;
      caret.queue(graphics.quad_brush);
    }
  }
  brush_.queue(label);
}

}  // namespace tessarine::views::hud
