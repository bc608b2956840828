// The interface every drawing component of the renderer has: it is made from the graphics
// context, takes fresh views of the targets after they were made anew, and draws itself for a
// frame from the snapshot. The renderer holds each screen element behind it, so a scene may put
// a component of its own, or one that draws nothing, in any slot. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "draw/gfx_context.hpp"
#include "views/frame.hpp"

namespace tessarine::views {

// A drawing component.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Replaces the component's clones of the window's and the effect targets' views.
  virtual void update_targets(draw::GfxContext& graphics) = 0;
  // Draws the component for the frame; it decides from the snapshot whether there is anything.
  virtual void draw(draw::GfxContext& graphics, const FrameContext& frame) = 0;
};

// Makes a component over the graphics context (its pipelines, buffers, textures, text brushes).
template <typename T>
using Make = std::function<std::unique_ptr<T>(draw::GfxContext& graphics)>;

// A component that draws nothing: the filling of a slot a scene leaves out, and the base of the
// slots the renderer asks more of (their defaults do nothing either).
class EmptyComponent : public Component {
 public:
  void update_targets(draw::GfxContext& /*graphics*/) override {}
  void draw(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) override {}
};

// The start-up splash as the renderer reads it.
class SplashComponent : public EmptyComponent {
 public:
  // Whether a splash it began still shows at `now`: it may run on after the snapshot stopped
  // asking for it.
  [[nodiscard]] virtual bool showing(double /*now*/) const { return false; }
  // Draws the splash while the start's pictures still load: its picture stays up meanwhile.
  virtual void draw_held(draw::GfxContext& graphics, const FrameContext& frame) {
    draw(graphics, frame);
  }
};

// The back layer of the scenery, which also draws the front snow layer in its own way.
class BackgroundComponent : public EmptyComponent {
 public:
  // Draws the front layer `foreground` over the world.
  virtual void draw_foreground(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/,
                               Component& /*foreground*/) {}
};

// The world components the information panel draws again into its own pictures.
struct WorldComponents {
  Component& tiles;
  Component& robots;
  Component& probes;
};

// The information panel, which draws the world's components into its level pictures.
class InfoComponent : public EmptyComponent {
 public:
  // Draws the panel for the frame.
  virtual void draw_info(draw::GfxContext& graphics, const FrameContext& frame,
                         const WorldComponents& /*world*/) {
    draw(graphics, frame);
  }
};

// The menu as the renderer's cover test reads it.
class MenuComponent : public EmptyComponent {
 public:
  // The menu's first open amount (0 closed, rising while it opens).
  [[nodiscard]] virtual float first_open_amount() const { return 0.0F; }
  // The menu's blur amount for the frame about to be drawn; by default the last one known.
  [[nodiscard]] virtual float open_blur(const FrameContext& /*frame*/) const {
    return first_open_amount();
  }
  // Whether the menu holds a captured backdrop of the scene (cleared by update_targets).
  [[nodiscard]] virtual bool holds_backdrop() const { return false; }
};

// Which company view was drawn last: the mail screen, a letter, or none.
enum class CompanyMode : std::uint8_t { MailScreen = 0, Letter = 1, None = 2 };

// The company views that draw over a blurred backdrop of the scene.
enum class CompanyView : std::uint8_t { MailScreen, Inbox };

// Whether a letter is the first of the ending's two, which fades its picture in with its text.
enum class FirstLetter : bool { no, yes };

// The company screens: the mail screen, the letters, the inbox pass and the intro cutaway text,
// with the record of which view it drew last.
class CompanyComponent : public EmptyComponent {
 public:
  [[nodiscard]] virtual CompanyMode mode() const { return CompanyMode::None; }
  // Names the scene below this frame's company view while it holds still (the same number for a
  // scene that draws the same picture), or none while it moves.
  virtual void set_still_scene(std::optional<std::uint64_t> /*scene*/) {}
  // Whether `view` draws this frame over a blurred backdrop kept from an earlier frame of the
  // same still scene, so the scene itself need not be drawn.
  [[nodiscard]] virtual bool keeps_backdrop(const FrameContext& /*frame*/,
                                            CompanyView /*view*/) const {
    return false;
  }
  // The intro cutaway's text over its backdrop.
  virtual void draw_cutaway(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) {}
  // The company mail screen.
  virtual void draw_screen(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) {}
  // A company letter from the letter view's slot `slot` (0 or 1).
  virtual void draw_letter(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/,
                           std::uint8_t /*slot*/, FirstLetter /*first*/) {}
  // The inbox: backdrop, texts and the inbox button.
  virtual void draw_inbox(draw::GfxContext& /*graphics*/, const FrameContext& /*frame*/) {}
};

// The credits, which keep drawing until their own end once started.
class CreditsComponent : public EmptyComponent {
 public:
  // Whether the credits still run by themselves.
  [[nodiscard]] virtual bool running() const { return false; }
};

}  // namespace tessarine::views
