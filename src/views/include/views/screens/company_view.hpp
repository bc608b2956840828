// The company screens on the render side: the facility's mail over a blurred, tinted backdrop
// (arrival cue, receiving indicator with its spinner, the mail revealed piece by piece, the
// acknowledge strip), the inbox of read mails with its toggle, and the awaiting-mail intro typed
// over its own backdrop. It keeps only the copy of the last mail it drew, so that a mail can fade
// out after the state let it go. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "draw/screen_gauss.hpp"
#include "draw/text_brush.hpp"
#include "tessarine_compute/facility/company_screen.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/style/style.hpp"
#include "views/component.hpp"
#include "views/depth_layers.hpp"
#include "views/frame.hpp"
#include "views/hud/buttons_view.hpp"
#include "views/screens/facility_view.hpp"

namespace tessarine::views::screens {

// The blurred and tinted backdrop a company screen asks for.
struct CompanyBackdrop {
  float strength = 0.0F;  // the blur's strength, 0 to 1
  compute::style::StyleColor tint{};
  float z = k_company_depth;
  std::uint8_t quality = 0;            // 0 to 2, by the effects setting
  std::optional<std::uint64_t> scene;  // the scene below while it holds still; none: it moves
};

// Draws a company backdrop with the blur brush.
using CompanyBackdropDraw = std::function<void(draw::GfxContext&, const CompanyBackdrop&)>;

// Blurs the window's scene with `gauss` at the backdrop's strength and quality, or puts back
// what `kept` holds of the same still scene and blur, and lays its tint over the whole window at
// its depth.
void draw_company_backdrop(draw::GfxContext& graphics, draw::ScreenGaussBrush& gauss,
                           const CompanyBackdrop& backdrop, draw::KeptBackdrop* kept = nullptr);

// The blur quality of the menu and company backdrops for an effects setting: Low 0, Medium 1,
// High, Maximum and anything past them 2.
[[nodiscard]] std::uint8_t backdrop_quality(compute::progress::FxResolution effects);

// Which face drew last.
enum class CompanyFace : std::uint8_t { None, Facility, Ending };

// The company screens in the renderer's company slot.
class CompanyRenderer final : public CompanyComponent {
 public:
  // Reads the facility through `facility_of` and the ending mails from the snapshot; `backdrop`
  // draws the blurred backdrop (without one, the renderer's own blur brush does).
  CompanyRenderer(draw::GfxContext& graphics, FacilityOf facility_of,
                  CompanyBackdropDraw backdrop = {});

  [[nodiscard]] CompanyMode mode() const override;
  void update_targets(draw::GfxContext& graphics) override;
  void set_still_scene(std::optional<std::uint64_t> scene) override { still_scene_ = scene; }
  [[nodiscard]] bool keeps_backdrop(const FrameContext& frame, CompanyView view) const override;
  void draw_cutaway(draw::GfxContext& graphics, const FrameContext& frame) override;
  void draw_screen(draw::GfxContext& graphics, const FrameContext& frame) override;
  void draw_letter(draw::GfxContext& graphics, const FrameContext& frame, std::uint8_t slot,
                   FirstLetter first) override;
  void draw_inbox(draw::GfxContext& graphics, const FrameContext& frame) override;

  // The facility face for `screen`.
  void draw_facility_face(draw::GfxContext& graphics, const FrameContext& frame,
                          const compute::facility::CompanyScreen& screen);

  // The ending face for one of the two ending mails' `screen`.
  void draw_vault(draw::GfxContext& graphics, const FrameContext& frame,
                  const compute::facility::CompanyScreen& screen, FirstLetter first);

  // Lets the ending picture go; it is loaded again on the next ending frame.
  void drop_vault_picture() { vault_picture_.reset(); }

  // Whether the ending picture is loaded.
  [[nodiscard]] bool holds_vault_picture() const { return vault_picture_.has_value(); }

  // The face drawn last.
  [[nodiscard]] CompanyFace shown() const { return shown_; }

 private:
  struct CachedMail {
    compute::facility::OpenMail mail;
    double last_seen = 0.0;
  };

  // The mail's alpha at the frame: its fade in, or its fade out once the state let it go; 0
  // when no mail shows.
  [[nodiscard]] float face_alpha(const FrameContext& frame,
                                 const compute::facility::CompanyScreen& screen) const;
  // The backdrops the mail and the inbox draw this frame, if any.
  [[nodiscard]] std::optional<CompanyBackdrop> mail_backdrop(const FrameContext& frame) const;
  [[nodiscard]] std::optional<CompanyBackdrop> inbox_backdrop(const FrameContext& frame) const;
  [[nodiscard]] CompanyBackdrop backdrop_of(const FrameContext& frame, float alpha) const;
  void draw_receiving(draw::GfxContext& graphics, const FrameContext& frame,
                      const compute::facility::CompanyScreen& screen, float alpha);
  // Which face a mail's text is drawn on, each with its own text colour.
  enum class MailFace : bool { facility, vault };
  void draw_mail(draw::GfxContext& graphics, const FrameContext& frame,
                 const compute::facility::CompanyScreen& screen,
                 const compute::facility::OpenMail& mail, float alpha, MailFace face);
  void play_arrival(const FrameContext& frame);

  draw::TextBrush text_;
  hud::IconScales icon_scales_;  // the inbox toggle's icon scale per rectangle and window
  draw::ScreenGaussBrush gauss_;
  FacilityOf facility_of_;
  CompanyBackdropDraw backdrop_;
  std::optional<CachedMail> cache_;
  std::optional<draw::ImageBrush> vault_picture_;
  CompanyFace shown_ = CompanyFace::None;
  draw::KeptBackdrop kept_;
  std::optional<std::uint64_t> still_scene_;
};

}  // namespace tessarine::views::screens
