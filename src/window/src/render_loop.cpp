// The render loop: event forwarding, one frame per pass, pacing. Main thread.
#include "window/render_loop.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "draw/picture_loader.hpp"
#include "platform/clock.hpp"

namespace tessarine::window {

double fx_budget(compute::progress::FxResolution resolution) {
  // The enum's numeric value is the index, so FxResolution and draw::k_fx_budgets must keep the
  // same order; a value past the table's end throws from at().
  return draw::k_fx_budgets.at(static_cast<std::size_t>(resolution));
}

draw::GraphicsSettings graphics_settings(const compute::progress::Profiles& settings) {
  return {fx_budget(settings.settings.effects),
          compute::progress::from_thousandths(settings.settings.ui_scale)};
}

const compute::State& LatestState::latest() {
  // With nothing newly published, the last state stays in place. The returned reference is to
  // latest_, so a later call may change what it shows; don't rely on it across calls.
  if (auto newer = reader_.take()) latest_ = std::move(*newer);
  return latest_;
}

platform::PacingInstant upload_deadline(platform::PacingInstant now,
                                        platform::PacingInstant period_end) {
  // With the period ending 1 ms from now the deadline is 4 ms away, with 10 ms left it is 10 ms,
  // and with 50 ms left it is held to 30 ms. A period end already past also gives 4 ms.
  return std::clamp(period_end, now + k_min_upload_time, now + k_max_upload_time);
}

std::chrono::nanoseconds frame_period(bool hardware_accelerated, bool vsync) {
  return hardware_accelerated || vsync ? k_frame_period : k_software_frame_period;
}

// parts_ is declared first and so initialised first; the members after it must read from parts_,
// because the parameter has been moved from by then.
RenderLoop::RenderLoop(RenderLoopParts parts)
    : parts_(std::move(parts)),
      system_clipboard_(parts_.window.id(), *parts_.clipboard_clock),
      limiter_(parts_.frame_period, k_frame_report_interval, *parts_.clock) {}

void RenderLoop::run() {
  while (true) {
    bool events = false;
    SDL_Event event;
    // The queue is emptied before anything is drawn, so a burst of events costs one frame instead
    // of one each.
    while (SDL_PollEvent(&event) == 1) {
      if (!handle_event(event)) return;
      events = true;
    }
    // Serving comes before continuing, so a read that begins waiting in this pass is already tried
    // once in the same pass.
    parts_.clipboard.serve(system_clipboard_);
    system_clipboard_.continue_reads();
    if (!next_frame(events)) return;
  }
}

bool RenderLoop::next_frame(bool events) {
  return events || frame_due() ? draw_frame() : rest_frame();
}

bool RenderLoop::frame_due() {
  // A gone publisher must lead to draw_frame, which then returns false; rest_frame always returns
  // true, so resting here would keep the loop running for good.
  if (parts_.drawer == nullptr || !parts_.slot.publisher_alive()) return true;
  const compute::State& state = parts_.slot.latest();
  const draw::GfxContext& graphics = parts_.graphics;
  const PixelSize size = parts_.window.client_size();
  // A quitting state, a new size, a state not laid out for it and the settings the loop applies
  // itself all go through a drawn frame.
  if (state.quit || size != parts_.last_size || size.width != state.width ||
      size.height != state.height || !state.has_size() ||
      graphics.color_target->width() != size.width ||
      graphics.color_target->height() != size.height ||
      !draw::same_budget(fx_budget(state.menus.settings.effects), parts_.fx_budget) ||
      state.ui_scale != graphics.ui_scale || state.cursor_icon != last_cursor_ ||
      state.menus.settings.fullscreen != parts_.fullscreen) {
    return true;
  }
  switch (parts_.drawer->change_since_drawn(graphics, frame_context(state, size))) {
    case views::FrameChange::Changed:
      return true;
    case views::FrameChange::SlowClock:
      // last_drawn_ moves only when a frame is drawn, so rested passes add up: 60 ms after the
      // last frame the pulse still waits, at 100 ms it is drawn.
      return parts_.clock->now() - last_drawn_ >= k_slow_clock_period;
    case views::FrameChange::None:
      break;
  }
  return false;
}

bool RenderLoop::rest_frame() {
  // Rested passes collect the report as well, so the rate components see keeps up while the
  // picture stands still.
  if (const auto rate = limiter_.report()) fps_ = platform::whole_rate(*rate);
  draw::GfxContext& graphics = parts_.graphics;
  if (graphics.pictures) {
    graphics.pictures->upload_until(upload_deadline(parts_.clock->now(), limiter_.period_end()));
  }
  limiter_.sleep();
  limiter_.start_period_secs();
  return true;
}

views::FrameContext RenderLoop::frame_context(const compute::State& state, PixelSize size) {
  const gpu::Device& device = *parts_.graphics.device;
  const auto width = static_cast<float>(size.width);
  const auto height = static_cast<float>(size.height);
  return views::FrameContext{
      state,
      platform::seconds_since_start(),
      device.capabilities().vendor,
      device.capabilities().renderer,
      state.view,
      views::world_projection(state.camera_x, state.camera_y, state.zoom, width, height),
      {width, height},
      fps_};
}

bool RenderLoop::handle_event(const SDL_Event& event) {
  if (is_close_request(event)) return false;
  // One system event may become several window events, sent in the order the converter gives. A
  // failed send ends the loop without sending the rest.
  for (compute::common::WindowEvent& converted :
       converter_.convert(event, parts_.window.client_size())) {
    if (!parts_.sender.send(std::move(converted))) return false;
  }
  return true;
}

namespace {

// Sides above 65535 are held there, since a plain cast would wrap: 70000 would become 4464.
std::uint16_t view_side(std::uint32_t side) {
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(side, 65535));
}

}  // namespace

bool RenderLoop::draw_frame() {
  draw::GfxContext& graphics = parts_.graphics;
  gpu::Device& device = *graphics.device;
  // Whether the publisher lives is asked before the state is taken. If it publishes a last state
  // and goes in between, this pass still draws that state and the next one ends the loop.
  const bool publisher = parts_.slot.publisher_alive();
  const compute::State& state = parts_.slot.latest();
  const bool keep_going = publisher && !state.quit;

  const double budget = fx_budget(state.menus.settings.effects);
  // The drawer is told after the effect targets are resized, so it sees the new ones. Storing the
  // budget afterwards is what stops frame_due from asking for another frame on its account.
  if (!draw::same_budget(budget, parts_.fx_budget)) {
    graphics.resize_fx_targets(budget);
    if (parts_.drawer != nullptr) parts_.drawer->update_targets(graphics);
    parts_.fx_budget = budget;
  }
  graphics.ui_scale = state.ui_scale;
  if (state.cursor_icon != last_cursor_) {
    parts_.window.set_cursor(state.cursor_icon);
    last_cursor_ = state.cursor_icon;
  }

  const PixelSize size = parts_.window.client_size();
  // Remembering the size makes each change go out once, even if the compute thread needs several
  // passes to lay out a state for it.
  if (size != parts_.last_size) {
    parts_.last_size = size;
    (void)parts_.sender.send(compute::loop::Resize{size.width, size.height});
  }
  // The client size was read above, before this switch, so a size that changes with it is noticed
  // in a later pass.
  if (state.menus.settings.fullscreen != parts_.fullscreen) {
    parts_.fullscreen = state.menus.settings.fullscreen;
    parts_.window.set_fullscreen(parts_.fullscreen);
  }

  graphics.clear();
  // Only a state laid out for exactly this size is drawn; until the compute thread has caught
  // up with a new size (or while the window has no area) the frame stays cleared.
  const bool laid_out =
      size.width == state.width && size.height == state.height && state.has_size();
  // After a resize from 800 x 600 to 1024 x 768, frames are only cleared while the state still
  // says 800 x 600; frame_due sees the same mismatch and keeps asking for frames until the two
  // agree.
  if (laid_out) {
    // The targets are replaced only once a state fits the new size, and before drawing. The order
    // matters: the context takes both targets, rebuilds its main views, and only then does the
    // drawer update from them.
    if (graphics.color_target->width() != size.width ||
        graphics.color_target->height() != size.height) {
      gpu::WindowTargets views =
          device.window_targets(view_side(size.width), view_side(size.height));
      graphics.color_target = std::move(views.color);
      graphics.depth_target = std::move(views.depth);
      graphics.set_main_views(parts_.fx_budget);
      if (parts_.drawer != nullptr) parts_.drawer->update_targets(graphics);
    }
    // The report is taken before the frame context is built, because the context carries fps_ and
    // this frame should show the new rate.
    if (const auto rate = limiter_.report()) fps_ = platform::whole_rate(*rate);
    const views::FrameContext frame = frame_context(state, size);
    if (parts_.drawer != nullptr) parts_.drawer->draw(graphics, frame);
    graphics.quad_brush.flush(device);
  }

  device.submit();
  parts_.window.swap();
  last_drawn_ = parts_.clock->now();
  // The first frame, and the start's pictures after it, may take seconds on a loaded machine; a
  // splash timed from before the first frame that can show it whole would be cut short by as
  // much.
  if (laid_out && !presented_ && (parts_.drawer == nullptr || !parts_.drawer->loading())) {
    presented_ = true;
    (void)parts_.sender.send(compute::loop::GraphicsInfo{parts_.hardware_accelerated});
  }
  // This comes before the clock is read for the upload deadline, so time spent waiting here counts
  // against the frame's period.
  if (parts_.vsync) device.finish();
  // What is left of the frame goes to the pictures still loading.
  if (graphics.pictures) {
    graphics.pictures->upload_until(upload_deadline(parts_.clock->now(), limiter_.period_end()));
  }
  limiter_.sleep();
  limiter_.start_period_secs();
  // Decided at the top but returned only here, so the last state is presented before the loop
  // ends.
  return keep_going;
}

}  // namespace tessarine::window
