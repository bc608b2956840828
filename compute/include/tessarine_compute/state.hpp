// The game state: everything the game is at one moment, owned and changed only by the compute
// thread, published to the render side as whole copies (snapshots). A copy shares what never
// changes in place (stages, texts, style lists) and leaves the compute-only parts empty.
// Compute thread owns the live record; the main thread reads snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tessarine_compute/menus.hpp"
#include "tessarine_compute/online/friend_names.hpp"
#include "tessarine_compute/overlay/current_overlay.hpp"
#include "tessarine_compute/progress/overlay.hpp"
#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute/sound/cue_requests.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/camera_position.hpp"
#include "tessarine_compute/world/run_scores.hpp"
#include "tessarine_compute/world/tile.hpp"
#include "tessarine_compute/world/zoom_steps.hpp"
#include "tessarine_compute_common/boxed.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_compute_common/input_event.hpp"
#include "tessarine_compute_common/matrix.hpp"

namespace tessarine::compute::codeinput {
struct CodeInputs;
struct CodeInputsView;
}  // namespace tessarine::compute::codeinput

namespace tessarine::compute::progress {
struct Profiles;
struct Progress;
}  // namespace tessarine::compute::progress

namespace tessarine::compute::world {
struct World;
struct Level;
struct Zoomer;
struct CameraView;
}  // namespace tessarine::compute::world

namespace tessarine::compute::reference {
class Reference;
class InfoPanel;
}  // namespace tessarine::compute::reference
namespace tessarine::compute::facility {
struct Facility;
struct VaultScreen;
}  // namespace tessarine::compute::facility

namespace tessarine::compute::style {
class YamlValue;
}  // namespace tessarine::compute::style

namespace tessarine::compute::sound {
struct Sound;
}  // namespace tessarine::compute::sound

namespace tessarine::compute::title {
struct Title;
}  // namespace tessarine::compute::title

namespace tessarine::compute {

// The player's friends: persona names by their online ids.
using online::FriendNames;
using online::SharedFriendNames;

// The placeholder state's window size. The placeholder is known by its flag, never by its size.
inline constexpr std::uint32_t k_placeholder_width = 12;
inline constexpr std::uint32_t k_placeholder_height = 13;

// The camera zoom (half the visible world height) when no stage fits a closer one: the widest.
inline constexpr float k_widest_zoom = world::k_widest_zoom_step;

// The code editor panel's right edge, as a fraction of the window width, until the panel's
// layout sets it: the panel covers the left half.
inline constexpr float k_default_code_panel_edge = 0.5F;

// The credits' length until the style document is applied.
inline constexpr double k_default_credits_duration = 2.0;

// A new state's UI scale choice, in thousandths: it lays out unscaled until the player's saved
// settings are taken over.
inline constexpr std::uint32_t k_unscaled_ui_thousandths = 1000;

// Whether a new state's settings start with the window filling the screen.
enum class Fullscreen : bool { no, yes };

// The whole game state. Copying it makes a snapshot: see the file comment.
// The world, the editor panel as drawn and the screen records that only some views draw are held
// in `Boxed` members, the settings and the camera's animation in `ComputeOnlyBoxed` ones: their
// types are declared here and defined in their own headers, which each reader includes as it
// needs them, and the special members are defined where those types are complete.
struct State {
  State();
  State(const State& other);
  State& operator=(const State& other);
  State(State&& other) noexcept;
  State& operator=(State&& other) noexcept;
  ~State();

  Menus menus;
  // The levels, the level being played, its speed and its buttons.
  common::Boxed<world::World> world;
  // The camera's animation; always present in the compute thread's own state.
  compute::common::ComputeOnlyBoxed<world::Zoomer> zoomer;
  style::Style style;
  // The settings and the loaded profiles.
  compute::common::ComputeOnlyBoxed<progress::Profiles> profiles;
  // The code editor panel as the compute thread drives it, held by pointer so that drawing,
  // which reads `code_input`, never needs its type.
  compute::common::ComputeOnly<std::shared_ptr<codeinput::CodeInputs>> editor;
  // The panel as drawing reads it: filled by `snapshot`; the live state leaves it untouched.
  common::Boxed<codeinput::CodeInputsView> code_input;
  common::Boxed<title::Title> title;  // the title screen with the profile slots
  // The Code Reference and Message Archive panel with its live demo.
  common::Boxed<reference::Reference> reference;
  // The information panel that shows the current level's unlock notices one at a time.
  common::Boxed<reference::InfoPanel> info_panel;
  // The level map the player picks levels from, with its company mail and inbox.
  common::Boxed<facility::Facility> facility;
  common::Boxed<facility::VaultScreen> vault;  // the two ending mails after the final level
  // The level the panel was last loaded for; a different current level reloads it.
  std::optional<std::string> editor_level;
  // Seconds since the start instant of the last copy of the game into the profile.
  double last_progress_sync = 0.0;
  // The tutorial overlay on screen and the kinds already done.
  std::optional<overlay::CurrentOverlay> overlay;
  // The overlay, shown or fading out, whose arrow the top function summary leaves a lane for.
  std::optional<overlay::BarLaneHold> bar_lane;
  double last_key_time = -10.0;    // seconds since the start instant of the last key press
  double last_wheel_time = -10.0;  // seconds since the start instant of the last wheel turn
  double last_click_time = -10.0;  // seconds since the start instant of the last button press
  // The pointer as the last move left it, in window GL coordinates, and the window size then.
  world::Vec2 last_pointer{-1.0F, 1.0F};
  std::pair<std::uint32_t, std::uint32_t> last_pointer_window{400, 300};
  compute::common::ComputeOnly<std::set<progress::Overlay>> done_overlays;
  std::optional<double> splash_until;  // seconds since the start instant the splash ends at
  // The splash is to show and its time has not begun: it begins with the window's first
  // presented frame that can show it whole, which is black as the splash's first moment is.
  bool splash_due = false;
  // The audio state: only the compute thread's own state holds it.
  compute::common::ComputeOnlyBoxed<sound::Sound> sound;
  // Where the views ask for their cues: the live state and every snapshot share the queue, and
  // the audio update carries the requests out.
  sound::CueRequests cue_requests;
  SharedFriendNames friends = std::make_shared<const FriendNames>();  // the player's friends
  std::shared_ptr<const std::string> player_name;  // the online persona name, when known
  float camera_x = 0.0F;                           // camera centre in world units
  float camera_y = 0.0F;
  float zoom = k_widest_zoom;  // half the visible height in world units
  // Where the camera's glide ends, filled in by `snapshot`; none while it stands still. The views
  // place what keeps off the world for the world as it will be seen once the glide is over.
  std::optional<world::CameraPosition> camera_glide_end;
  // The code editor panel's right edge, fraction of the window width; the world is right of it.
  float code_panel_edge = k_default_code_panel_edge;
  std::uint32_t width = 0;  // window client size in pixels; 0 while minimised
  std::uint32_t height = 0;
  common::Mat4 view = common::k_mat4_identity;  // always the identity
  std::uint32_t turns_per_second = 0;           // the compute loop's measured rate
  // The world screen's menu button style; the editor's toolbar buttons share it.
  common::ButtonStyle menu_button_style{0.01F, 0.5F, 0.5F, 1.0F};
  // The world screen's menu button: opens the menu that fits the screen, or closes a menu.
  common::Button menu_button;
  compute::common::Modifiers modifiers;  // held modifier keys, as the window last reported them
  // The interface scale every layout reads. It follows the saved choice in `menus.settings`:
  // `follow_ui_scale` alone sets it, so the scale on screen is the one the settings file keeps.
  float ui_scale = 1.0F;
  // The statistics screen's live face: when the current level was entered (its title fades in
  // and out from then), the level it was, whether the scores of the level's runs are shown and
  // those scores.
  double title_time = -100.0;  // seconds since the start instant
  std::string title_level;
  bool live_stats_flag = false;  // a run was started since the level was entered or reset
  world::RunScores live_scores;
  // The credits: their length in seconds, and what is left of a roll (running while above 0).
  double credits_duration = k_default_credits_duration;
  double credits_left = 0.0;
  bool quit = false;              // the player chose to save and quit: the render loop ends
  bool enable_user_zoom = false;  // the style lets the wheel zoom freely
  bool enable_user_pan = false;   // the style lets the player drag the camera off a framed stage
  bool start_pending = false;     // a run start waits until the camera has settled
  // The level (its index) whose way out was taken while it owed notices: it is left once they
  // are read.
  std::optional<std::size_t> leaving_level;
  std::uint8_t cursor_icon = 0;  // the pointer the window shows; 0 the default arrow
  bool sound_disabled = true;    // no audio output is open
  bool show_debug = false;       // the debug text is drawn
  bool show_rate_switch = true;  // the code execution rate switch is drawn
  // The seed of the render side's slot: the render side waits until the compute thread has
  // published a state, so the first visible frame is never this one.
  bool placeholder = false;

  // A complete state laid out for a window of `width` x `height` pixels: the world's
  // placeholder level, the default style and settings, the interface unscaled.
  [[nodiscard]] static State create(std::uint32_t width, std::uint32_t height,
                                    Fullscreen fullscreen);

  // The state that seeds the render side's slot before the compute thread has published one.
  [[nodiscard]] static State make_placeholder();

  // Opens a menu or the world screen. Going to or from the world screen stamps the switch time;
  // a change between two menus changes only the screen.
  void set_screen(MenuScreen screen);

  // The screens in front of the world as their records hold them now. Every reader asks here,
  // the compute side and the views of a snapshot alike, so none is ever a step behind.
  [[nodiscard]] ScreensInFront screens_in_front() const;

  // Whether the current level is open to play: nothing but the credits covers the world screen
  // and a stage (or the level's requirement) is still undecided. The run keys, the wheel zoom, the
  // drag pan and the run button's face wait for it.
  [[nodiscard]] bool level_open() const;

  // Starts the credits roll from its beginning.
  void start_credits() { credits_left = credits_duration; }

  // Takes the loaded settings into the state: the menus' settings and the UI scale.
  void apply_settings();

  // Sets the live UI scale from the choice in `menus.settings`, first held within the range the
  // slider offers so that the saved choice is the scale shown.
  void follow_ui_scale();

  // Reads the style record from the style document anew and lays the editor panel and the
  // world's buttons out.
  void apply_style();
  // The same with another document; the camera moves across when the editor panel's edge moved.
  void apply_style(const style::YamlValue& document);

  // Lays the reference pages out again from the levels the world lists, for the window, the UI
  // scale and the language of the menus.
  void rebuild_reference();

  // Places the facility inbox's column for the window, the UI scale and the language of the
  // menus; the inbox's next layout sets its mails there.
  void place_inbox_column();

  // Chooses the music for this turn and advances the sound state's fades by `dt` seconds.
  void update_audio(double dt);

  // The copy published for drawing: compute-only parts empty, the editor panel as drawing
  // reads it.
  [[nodiscard]] State snapshot() const;

  // The editor panel; a state without one (a snapshot) is a broken invariant.
  [[nodiscard]] codeinput::CodeInputs& code_inputs();
  [[nodiscard]] const codeinput::CodeInputs& code_inputs() const;

  // Loads the current level into the editor panel: the current profile's record of it (added
  // when missing) with its saved code and branches, the level's functions and best scores.
  void load_editor_level();

  // Takes the loaded settings and the current profile over: the menus' settings and UI scale,
  // the saved records of every level and the level the player was on, the layout, the editor
  // panel and the camera, which frames the current stage, and the profile's tutorial progress.
  void switch_level(double now);

  // Follows the overlay on screen at `now`: while a message pointing at a button of the
  // editor's bar from below shows or fades out, the top function summary leaves its arrow a
  // lane under the button, and the code's rows follow the summary's new height.
  void follow_bar_lane(double now);

  // Takes the current profile's tutorial progress over: the overlays it finished and the one it
  // left on screen, shown again from `now` in the current level.
  void restore_overlays(double now);

  // The profile being played; an index outside the loaded profiles is a broken invariant.
  [[nodiscard]] progress::Progress& current_profile();
  [[nodiscard]] const progress::Progress& current_profile() const;

  // What the camera operations read of the state.
  [[nodiscard]] world::CameraView camera_view() const;

  // Takes a camera position into the camera fields.
  void set_camera(const world::CameraPosition& position);

  // Starts the camera's glide to the view that frames the current stage; `now` is seconds since
  // the start instant.
  void focus_current_stage(double now);

  // Starts the camera's glide to the view that frames the stage at index `n` (normal stages,
  // then the dark ones).
  void focus_stage(std::size_t n, double now);

  // The window changed size: the camera keeps the world in the middle of the area right of the
  // code panel and refocuses on the stage under it.
  void refocus_after_resize(double now);

  // Clears what the world keeps of the runs and starts the current level afresh; the reset
  // button that a failed run offers is hidden again.
  void reset_world_runs();

  // Resets the current level's runs in the world and moves the camera: it stays on the stage it
  // looks at while an earlier normal stage is undecided, else it frames the current stage.
  void reset_runs(double now);

  // Whether the window has an area (it has none while minimised).
  [[nodiscard]] bool has_size() const { return width != 0 && height != 0; }

  // Whether this is the placeholder that seeds the render side's slot.
  [[nodiscard]] bool is_placeholder() const { return placeholder; }

  // The level being played (the first one when the index is out of range); a world without
  // levels is a broken invariant.
  [[nodiscard]] const world::Level& level() const;
};

// The world screen's menu button in window GL coordinates, padded from the top-left corner.
[[nodiscard]] common::GlRect menu_button_rect(const common::ButtonStyle& style, std::uint32_t width,
                                              std::uint32_t height);

// Whether the editor panel's edge moved between two layouts by more than rounding.
[[nodiscard]] bool edge_moved(float before, float after);

}  // namespace tessarine::compute
