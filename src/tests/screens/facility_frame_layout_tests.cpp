// The facility frame's layout over a real facility: when it shows at all, the lid, fog, mask
// and snow by the revealed count and the snowfall, each node's pictures by its state, the
// hovered node's label and shadow, the exclamation mark, and nodes without a level, on a
// fixed-pitch measurer. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/screens/facility_frame_layout.hpp"
#include "views/screens/facility_view.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;

// Lays out facility frames and inspects the lists of sprites and texts that come back, without
// drawing them. The fixture opens the facility in a real state with one node unveiled and the snow
// off. A test changes that state and then asks for a frame, which is laid out from a fresh
// snapshot, so changes must come before the call. Sprites are checked in the same coordinates as
// the node's button, texts in window pixels. Hovers are mostly dated 5 s back, so that their fades
// are over.
constexpr double k_frame_now = 500.0;
constexpr float k_frame_w = 1920.0F;
constexpr float k_frame_h = 1080.0F;
constexpr float k_frame_eps = 1e-5F;

// The layout is given sizes only, so no image has to be loaded.
FacilityPictures frame_pictures() {
  FacilityPictures p;
  p.map = {2336.0F, 4288.0F};
  p.cover = {2336.0F, 1072.0F};
  p.mask = {2336.0F, 520.0F};
  p.nodes = {PictureSize{128.0F, 96.0F}, PictureSize{128.0F, 100.0F}, PictureSize{32.0F, 48.0F},
             PictureSize{120.0F, 90.0F}, PictureSize{160.0F, 64.0F}};
  return p;
}

float centre_of(const GlRect& rect) {
  return (rect.left + rect.right) * 0.5F;
}

// The cases' changes reach the state through the public helpers.
class FacilityFrameLayoutTest : public ::testing::Test {
 public:
  FacilityFrameLayoutTest() : state_(compute::State::create(1920, 1080, compute::Fullscreen::no)) {
    state_.apply_style();
    // Under the title the layout shows nothing, so every other case needs it gone.
    state_.title->showing = false;
    state_.menus.settings.snowfall = compute::progress::Snowfall::Off;
    cf::Facility& f = *state_.facility;
    f.viewing = true;
    // With one node unveiled, the sprites and texts of a frame belong to that node alone, which
    // lets the tests compare whole lists.
    f.unveiled = 1;
    // A fixed tween has the same value at any time, so the node is fully in whatever time a frame
    // asks for.
    f.unveil = cf::Tween::fixed(1.0F);
    // A hidden button is drawn as locked and ignores the pointer, so every node starts open and
    // the cases lock the first one themselves.
    for (compute::common::Button& node : f.nodes) node.hidden = false;
  }

  // Lays the frame of a snapshot out into `out`, as the view does.
  void lay_out(FacilityFrame& out, double time = k_frame_now) {
    // The scene is made from this copy and from the facility inside it, so the copy is kept in a
    // local that lives through the layout.
    const compute::State snapshot = state_.snapshot();
    FacilityFrameInputs in;
    in.window = {k_frame_w, k_frame_h};
    in.time = time;
    in.pictures = frame_pictures();
    // The frame is the caller's and may already hold an earlier layout, which the last test relies
    // on.
    lay_out_facility_frame(facility_scene(snapshot, *snapshot.facility), in, measurer_, out);
  }

  // The frame of a snapshot.
  FacilityFrame frame(double time = k_frame_now) {
    FacilityFrame out;
    lay_out(out, time);
    return out;
  }

  // The button of the node that `first_level` and `change_first_node` reach through the graph:
  // button 0 goes with the first node of the first row. Tests that change the button and the level
  // together depend on this pairing.
  compute::common::Button& first() { return state_.facility->nodes[0]; }
  // The lookup's result is used without a check, so the first node's id must name a level of the
  // world. Don't call this after giving the node an unknown id.
  compute::world::Level& first_level() {
    return *state_.world->find_level(state_.facility->rows->front().front().id.view());
  }
  // Replaces the first node of the graph through `change`.
  void change_first_node(const std::function<void(cf::FacilityNode&)>& change) {
    // The graph is held by pointer and may be shared with copies of the state, such as the one the
    // picture test restores. The change is therefore made in a new copy, which then replaces the
    // old graph; an edit in place could reach those copies too.
    auto rows = std::make_shared<std::vector<cf::FacilityRow>>(*state_.facility->rows);
    change(rows->front().front());
    state_.facility->rows = rows;
  }

  compute::State state_;
  compute::font::FixedPitchMeasurer measurer_{5};
};

TEST_F(FacilityFrameLayoutTest, NothingShowsUnlessTheFacilityIsViewedWithoutTheTitle) {
  const struct {
    const char* name;
    bool viewing;
    bool title;
    bool shown;
  } cases[] = {{"viewed", true, false, true},
               {"not viewed", false, false, false},
               {"under the title", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_.facility->viewing = c.viewing;
    state_.title->showing = c.title;
    const FacilityFrame out = frame();
    EXPECT_EQ(out.shown, c.shown);
    // A frame that is not shown must also have empty lists, so a caller that skips the flag finds
    // no node or text in it.
    if (!c.shown) {
      EXPECT_TRUE(out.sprites.empty());
      EXPECT_TRUE(out.texts.empty());
    }
  }
}

TEST_F(FacilityFrameLayoutTest, TheLidGivesWayToFogAndMaskAndSnowFollowsTheSetting) {
  // Eleven more buttons down the shaft, so that the twelfth revealed node has a place.
  std::vector<compute::common::Button>& nodes = state_.facility->nodes;
  ASSERT_FALSE(nodes.empty());
  // Only the buttons grow; the graph's rows stay as they are. Both edges move by the same 0.01, so
  // every copy keeps the height of the one above it.
  while (nodes.size() < 12) {
    compute::common::Button next = nodes.back();
    next.rect.top -= 0.01F;
    next.rect.bottom -= 0.01F;
    nodes.push_back(next);
  }
  // The cover and the fog replace each other, and counts of 3 and 12 lie on either side of that
  // change. Snow follows the setting alone, while the mask needs both the snow and the larger
  // count.
  const struct {
    const char* name;
    std::uint64_t revealed;
    compute::progress::Snowfall snowfall;
    bool cover;
    bool fog;
    bool mask;
    bool snow;
  } cases[] = {
      {"few revealed, snow off", 3, compute::progress::Snowfall::Off, true, false, false, false},
      {"few revealed, snowing", 3, compute::progress::Snowfall::On, true, false, false, true},
      {"underground, snow off", 12, compute::progress::Snowfall::Off, false, true, false, false},
      {"underground, snowing", 12, compute::progress::Snowfall::On, false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The unveil tween stays at 1.0 in all four cases, so the change from cover to fog comes from
    // this count.
    state_.facility->unveiled = c.revealed;
    state_.menus.settings.snowfall = c.snowfall;
    const FacilityFrame out = frame();
    ASSERT_TRUE(out.shown);
    EXPECT_EQ(out.cover.has_value(), c.cover);
    EXPECT_EQ(out.fog.has_value(), c.fog);
    EXPECT_EQ(out.snow_mask.has_value(), c.mask);
    EXPECT_EQ(out.snow.has_value(), c.snow);
    // The noise is passed on in every case, even while the cover is up and there is no fog.
    EXPECT_EQ(out.fog_noise, state_.style.facility_fog_noise);
  }
}

TEST_F(FacilityFrameLayoutTest, EachNodeStateDrawsItsPictures) {
  const struct {
    const char* name;
    void (*change)(FacilityFrameLayoutTest&);  // no std::function: GCC 12 sees it uninitialised
    // Compared in order: the highlight comes before the node so that it lies behind it, and the
    // marker comes last.
    std::vector<NodePicture> pictures;
    std::size_t texts;
  } cases[] = {
      {"open, not done: the node and its marker",
       [](auto&) {},
       {NodePicture::Plain, NodePicture::Marker},
       0},
      {"done, every scan read",
       [](auto& t) {
         // With both totals at zero there is nothing left to read, whatever the level came with,
         // so a done node loses its marker and gets no exclamation mark.
         t.first().done = true;
         t.first_level().total_scans = 0;
         t.first_level().total_pre_scans = 0;
       },
       {NodePicture::Plain},
       0},
      {"done with scans unread: the exclamation mark",
       [](auto& t) {
         // Two scans and none of them read: the node has its plain picture only, and the one text
         // is the mark.
         t.first().done = true;
         t.first_level().total_scans = 2;
       },
       {NodePicture::Plain},
       1},
      {"locked", [](auto& t) { t.first().hidden = true; }, {NodePicture::Locked}, 0},
      {"optional",
       [](auto& t) { t.change_first_node([](cf::FacilityNode& n) { n.optional = true; }); },
       {NodePicture::Optional, NodePicture::Marker},
       0},
      {"optional and locked: left out",
       [](auto& t) {
         // An optional node is not drawn as locked; it disappears until it is open.
         t.first().hidden = true;
         t.change_first_node([](cf::FacilityNode& n) { n.optional = true; });
       },
       {},
       0},
      {"hovered: highlight, node, marker; label and shadow",
       [](auto& t) {
         // The hover began 5 s ago, so the label is in and gives two texts, its shadow and its
         // face.
         t.first().hover = compute::common::PointerRest{k_frame_now - 5.0, 0.0F, 0.0F, 0};
       },
       {NodePicture::Highlight, NodePicture::Plain, NodePicture::Marker},
       2},
      {"hovered but locked: no light",
       [](auto& t) {
         t.first().hidden = true;
         t.first().hover = compute::common::PointerRest{k_frame_now - 5.0, 0.0F, 0.0F, 0};
       },
       {NodePicture::Locked},
       0},
      {"just hovered: the light and the label not in yet",
       [](auto& t) {
         // The hover starts at the frame's own time, so its age is 0. The highlight is listed
         // already, but the texts are held back until they have begun to show.
         t.first().hover = compute::common::PointerRest{k_frame_now, 0.0F, 0.0F, 0};
       },
       {NodePicture::Highlight, NodePicture::Plain, NodePicture::Marker},
       0},
  };
  const compute::State before = state_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases change the button, the level and the graph, so each one starts from the saved
    // state; otherwise a node marked done would stay done in the next case.
    state_ = before;
    c.change(*this);
    const FacilityFrame out = frame();
    std::vector<NodePicture> drawn;
    for (const NodeSprite& sprite : out.sprites) drawn.push_back(sprite.picture);
    EXPECT_EQ(drawn, c.pictures);
    EXPECT_EQ(out.texts.size(), c.texts);
    const float x = (first().rect.left + first().rect.right) * 0.5F;
    for (const NodeSprite& sprite : out.sprites) {
      // Only the marker is set off to the side; the other pictures are centred on the button,
      // whatever their width.
      if (sprite.picture == NodePicture::Marker) {
        EXPECT_GT(centre_of(sprite.rect), x) << "the marker sits right of the node";
      } else {
        EXPECT_NEAR(centre_of(sprite.rect), x, k_frame_eps);
      }
    }
  }
}

TEST_F(FacilityFrameLayoutTest, TheNodeFadesInAndBrightensWhenHovered) {
  // The offset becomes the node's alpha, so 0.5 gives a node that is half in. Hovering changes
  // only the three colour factors, from 0.666 to 1.2.
  const struct {
    const char* name;
    float unveil;  // the unveil offset: the first node is as far in as this
    bool hovered;
    float brightness;
    float alpha;
  } cases[] = {{"half unveiled", 0.5F, false, 0.666F, 0.5F},
               {"unveiled", 1.0F, false, 0.666F, 1.0F},
               {"hovered", 1.0F, true, 1.2F, 1.0F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_.facility->unveil = cf::Tween::fixed(c.unveil);
    // The state is not restored between these cases, so the hover has to be cleared by hand.
    first().hover.reset();
    if (c.hovered) first().hover = compute::common::PointerRest{k_frame_now - 5.0, 0.0F, 0.0F, 0};
    const FacilityFrame out = frame();
    // Searched for by picture because a hovered node has its highlight ahead of it in the list.
    const auto node = std::ranges::find(out.sprites, NodePicture::Plain, &NodeSprite::picture);
    ASSERT_NE(node, out.sprites.end());
    EXPECT_EQ(node->multiply,
              (std::array<float, 4>{c.brightness, c.brightness, c.brightness, c.alpha}));
    // The node stands on its button's bottom edge.
    EXPECT_NEAR(node->rect.bottom, first().rect.bottom, k_frame_eps);
  }
}

TEST_F(FacilityFrameLayoutTest, TheHoveredLabelNamesPlayedLevelsAboveItsShadow) {
  const struct {
    const char* name;
    bool played;
    std::string_view label;
  } cases[] = {{"never played", false, "?"}, {"played", true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    first_level().succeeded = c.played;
    first().hover = compute::common::PointerRest{k_frame_now - 5.0, 0.0F, 0.0F, 0};
    const FacilityFrame out = frame();
    // The shadow and the label are read by index below, so any other number of texts ends the test
    // here.
    ASSERT_EQ(out.texts.size(), 2U);
    const FacilityText& shadow = out.texts[0];
    const FacilityText& label = out.texts[1];
    EXPECT_EQ(shadow.layer, FacilityText::Layer::Shadow);
    EXPECT_EQ(label.layer, FacilityText::Layer::Face);
    // A played level is compared with its own name from the world, so the empty label in its case
    // is not used.
    EXPECT_EQ(label.text, c.played ? first_level().name.view() : c.label);
    EXPECT_EQ(shadow.text, label.text);
    EXPECT_EQ(label.colour, (font::Rgba{1.0F, 1.0F, 1.0F, 1.0F}));
    EXPECT_FLOAT_EQ(label.size, k_frame_h * state_.style.facility_title_size);
    // The text is placed in pixels: its x comes from the middle of the button and its y from the
    // bottom edge, on which the node also stands.
    EXPECT_FLOAT_EQ(
        label.position.x,
        compute::common::pixel_x((first().rect.left + first().rect.right) * 0.5F, k_frame_w));
    EXPECT_FLOAT_EQ(label.position.y, compute::common::pixel_y(first().rect.bottom, k_frame_h));
    // The gap grows with the text but is at least one pixel, and it is the same on both axes. A
    // 20-pixel label with a gap of 0.02, for instance, would get 1 rather than 0.4.
    const float gap = std::max(label.size * state_.style.facility_title_shadow_gap, 1.0F);
    EXPECT_NEAR(shadow.position.x - label.position.x, gap, 1e-3F);
    EXPECT_NEAR(shadow.position.y - label.position.y, gap, 1e-3F);
  }
}

TEST_F(FacilityFrameLayoutTest, TheExclamationMarkGivesWayToTheLabel) {
  first().done = true;
  first_level().total_scans = 2;
  const struct {
    const char* name;
    std::optional<double> hovered_since;
    float alpha;
  } cases[] = {{"not hovered", std::nullopt, 1.0F}, {"hovered long ago", k_frame_now - 5.0, 0.0F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    first().hover.reset();
    if (c.hovered_since) {
      first().hover = compute::common::PointerRest{*c.hovered_since, 0.0F, 0.0F, 0};
    }
    const FacilityFrame out = frame();
    ASSERT_FALSE(out.texts.empty());
    // The mark is the last text even when the shadow and the label come before it. Under a long
    // hover it is still in the list, with an alpha of 0, so the test can read it in both cases.
    const FacilityText& mark = out.texts.back();
    EXPECT_EQ(mark.text, "\xEF\x84\xAA");
    EXPECT_FLOAT_EQ(mark.colour[3], state_.style.facility_exclaim_color.alpha * c.alpha);
    EXPECT_FLOAT_EQ(mark.size, k_frame_h * state_.style.facility_exclaim_size);
  }
}

TEST_F(FacilityFrameLayoutTest, ANodeWithoutALevelIsLeftOutAndNamed) {
  // From here on the first node's id finds no level, so `first_level` must not be used in this
  // test.
  change_first_node(
      [](cf::FacilityNode& n) { n.id = compute::world::SharedText("no-such-level"); });
  const FacilityFrame out = frame();
  EXPECT_TRUE(out.sprites.empty());
  // The only unveiled node is skipped without stopping the layout, and its id is reported once.
  ASSERT_EQ(out.unknown_levels.size(), 1U);
  EXPECT_EQ(out.unknown_levels[0], "no-such-level");
}

TEST_F(FacilityFrameLayoutTest, ScrollingMovesTheNodesButNotTheText) {
  first().hover = compute::common::PointerRest{k_frame_now - 5.0, 0.0F, 0.0F, 0};
  const FacilityFrame still = frame();
  // A fixed tween again, so the scroll is exactly 0.25 at the frame's time.
  state_.facility->scroll = cf::Tween::fixed(0.25F);
  const FacilityFrame scrolled = frame();
  EXPECT_FLOAT_EQ(scrolled.scroll, 0.25F);
  // Equal sizes let the sprites be paired by index; each bottom edge must then have moved by the
  // full 0.25.
  ASSERT_EQ(scrolled.sprites.size(), still.sprites.size());
  for (std::size_t i = 0; i < still.sprites.size(); ++i) {
    EXPECT_NEAR(scrolled.sprites[i].rect.bottom - still.sprites[i].rect.bottom, 0.25F, k_frame_eps)
        << i;
  }
  EXPECT_EQ(scrolled.texts, still.texts) << "the text moves with the scroll when it is drawn";
}

TEST_F(FacilityFrameLayoutTest, TheListsAreRefilledEachFrame) {
  first().hover = compute::common::PointerRest{k_frame_now - 5.0, 0.0F, 0.0F, 0};
  FacilityFrame out;
  lay_out(out);
  // A copy, because the second layout writes into the same frame. Hovered, the node gives three
  // sprites and two texts; a layout that added to the lists instead of refilling them would end
  // with six and four.
  const FacilityFrame first_frame = out;
  lay_out(out);
  EXPECT_EQ(out.sprites, first_frame.sprites);
  EXPECT_EQ(out.texts, first_frame.texts);
}

}  // namespace
}  // namespace tessarine::views::screens
