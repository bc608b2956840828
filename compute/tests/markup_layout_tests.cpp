// Markup document layout: the block grammar as element sequences, element placement, the fence
// flag word, image lines and their scale, and code-block geometry over real fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessarine_compute/codetext/syntax_color.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "test_support.hpp"

namespace tessarine::compute::markup {
namespace {

using View = MarkupElementView::Parts;

// A page over the fixed-pitch measurer: a character is 5 px wide and a line 10 px high.
MarkupLayoutParams page(std::vector<DocSection> sections, float gap = 4.0F) {
  MarkupLayoutParams params;
  params.sections = std::move(sections);
  params.body = {0, {10.0F, 10.0F}, {1, 1, 1, 1}};
  params.quote = params.body;
  // Twice the body size, so a heading's height differs from that of the other styles, which share
  // the body's 10 px.
  params.heading = {0, {20.0F, 20.0F}, {1, 1, 1, 1}};
  params.code = params.body;
  params.code_block = params.body;
  params.width = 400.0F;
  params.left = 20.0F;
  // The running height check starts from this value, and the expected rects further down are
  // written for top 100, left 20 and width 400.
  params.top = 100.0F;
  params.gap = gap;
  params.rule_thickness = 2;
  return params;
}

std::string kind_of(const MarkupElementView& element) {
  // Indexed by the variant's index, so the order must match the alternatives of Parts. A new or
  // moved alternative needs the same change here, and in the bare indices of the mail test.
  static constexpr std::array names{"Image", "Text", "Space", "Rule", "CodeBlock", "Demo"};
  return names[element.value.index()];
}

// Joins the kinds with single blanks, so a whole layout compares as one string, such as "Text
// Space Rule". No elements give an empty string.
std::string shape_of(const std::vector<MarkupElementView>& elements) {
  std::string shape;
  for (const auto& element : elements) {
    if (!shape.empty()) shape += ' ';
    shape += kind_of(element);
  }
  return shape;
}

// Where an element says it begins; none for spaces and for code blocks without lines.
std::optional<float> top_of(const MarkupElementView& element) {
  // The return type is spelled out because std::visit needs the same type from each branch, and
  // some give a float while others give nullopt.
  return std::visit(
      [](const auto& e) -> std::optional<float> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, View::Text>) {
          return e.section.position.y;
        } else if constexpr (std::is_same_v<T, View::CodeBlock>) {
          if (e.lines.empty()) return std::nullopt;
          // A code block is asked for its first line's position, which lies pad_y below the
          // block's upper edge, so the padding is taken off again. Without lines there is nothing
          // to derive it from.
          return e.lines.front().position.y - e.pad_y;
        } else if constexpr (std::is_same_v<T, View::Space>) {
          return std::nullopt;
        } else {
          // Images, rules and demos come here. Their rects hold whole pixels, so this top may
          // differ from the exact one by a rounding.
          return static_cast<float>(e.rect.y0);
        }
      },
      element.value);
}

TEST(MarkupLayout, BlockGrammarGivesTheseElements) {
  const struct {
    const char* name;
    // The second value of a section is its top gap. It adds a space of its own beside the ordinary
    // one between sections: 12 gives "Text Space Space Text", while 0 adds nothing and leaves
    // "Text Space Text".
    std::vector<DocSection> sections;
    const char* shape;
    // Last and defaulted so that rows can omit it. With 0 the spaces around a rule vanish instead
    // of staying as elements of no height.
    float gap = 4.0F;
  } cases[] = {
      {"plain prose", {{"Some prose."}}, "Text"},
      {"prose, rule, prose", {{"one\n---\ntwo"}}, "Text Space Rule Space Text"},
      {"a text opening with a rule", {{"\n---\ntwo"}}, "Rule Space Text"},
      {"rule with no gap keeps no empty spaces", {{"one\n---\ntwo"}}, "Text Rule Text", 0.0F},
      {"closed fence", {{"```no_run\nrobo_left()\n```"}}, "CodeBlock"},
      {"fence, text and fence on one line drops the code",
       {{"before ```robo_left()``` after"}},
       "Text Space Text"},
      {"unclosed fence with a line break is code to the end",
       {{"intro\n```\nrobo_left()\nmore"}},
       "Text Space CodeBlock"},
      {"unclosed fence without a line break shows nothing after it",
       {{"intro\n```robo_left()"}},
       "Text"},
      {"a rule cuts a code block and restarts the fence count",
       {{"```\nrobo_left()\n---\nprose\n```\nrobo_forward()"}},
       "CodeBlock Space Rule Space Text Space CodeBlock"},
      {"demo marker inside a code block is code", {{"```\nx¬¬¬y\n```"}}, "CodeBlock"},
      {"demo block between prose",
       {{"above¬¬¬height_factor=2\nn s n¬¬¬below"}},
       "Text Space Demo Space Text"},
      {"image line between prose",
       {{"above\n![](debugging-bc3.ktx)\nbelow"}},
       "Text Space Image Space Text"},
      {"image mid-line is prose", {{"see ![](debugging-bc3.ktx)"}}, "Text"},
      {"image line last", {{"above\n![](debugging-bc3.ktx)"}}, "Text Space Image"},
      {"top gap adds a space", {{"one"}, {"two", 12}}, "Text Space Space Text"},
      {"zero top gap adds none", {{"one"}, {"two", 0}}, "Text Space Text"},
      {"prose without glyphs adds nothing", {{"\n"}}, ""},
      {"code piece that is only a flag line gives an empty block",
       {{"```no_run\n```"}},
       "CodeBlock"},
      {"empty document", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    font::FixedPitchMeasurer fonts;
    const auto params = page(c.sections, c.gap);
    const auto elements = layout_markup(fonts, params, 1920, 1080);
    EXPECT_EQ(shape_of(elements), c.shape);
    // Every element begins where the heights before it end, and no space is empty or last.
    float y = params.top;
    // Walks down the page with y at the expected top of the next element. For "one\n---\ntwo" that
    // is 100 for the text, 110 for the space, 114 for the rule, 116 for the next space and 120 for
    // the last text.
    for (const auto& element : elements) {
      if (const auto top = top_of(element)) {
        // Half a pixel of tolerance allows for elements whose rects are rounded to whole pixels
        // while y adds up fractions.
        EXPECT_NEAR(*top, y, 0.5F) << kind_of(element);
      }
      if (const auto* space = std::get_if<View::Space>(&element.value)) {
        EXPECT_GT(space->height, 0.0F);
      }
      // Added for spaces and empty code blocks too, though they report no top; otherwise the
      // elements after them would be compared with a y that is too small.
      y += element.height();
    }
    // An empty document gives no elements, and back() on an empty vector is undefined.
    if (!elements.empty()) {
      EXPECT_NE(kind_of(elements.back()), "Space");
    }
  }
}

TEST(MarkupLayout, RulesAndTextsArePlacedInTheColumn) {
  font::FixedPitchMeasurer fonts;
  const auto params = page({{"one\n---\ntwo"}});
  const auto elements = layout_markup(fonts, params, 1920, 1080);
  // Text, space, rule, space, text. The fixed indices below depend on this count, so a mismatch
  // ends the test here.
  ASSERT_EQ(elements.size(), 5U);
  const auto& first = std::get<View::Text>(elements[0].value);
  EXPECT_FLOAT_EQ(first.height, 10.0F);
  EXPECT_EQ(first.section.texts.at(0).text, "one");
  // The first text ends at 110 and the gap of 4 puts the rule at 114; its thickness of 2 ends it
  // at 116. It spans the column from 20 to 20 + 400. Another gap puts the second text at 120.
  EXPECT_EQ(std::get<View::Rule>(elements[2].value).rect, (WholePixelRect{20, 114, 420, 116}));
  EXPECT_EQ(std::get<View::Text>(elements[4].value).section.position, (font::Point{20.0F, 120.0F}));
}

TEST(MarkupLayout, FlagWordsReadAsTheseFlags) {
  using Kind = CodeBlockFlag::Kind;
  const struct {
    std::string_view word;
    // Nullopt means the word was refused, which differs from CodeBlockFlag{}, the plain flag that
    // an empty or blank word gives. The number must fit 32 unsigned bits: 4294967295 is accepted,
    // and one more is refused.
    std::optional<CodeBlockFlag> flag;
    // Unknown words are logged, but a max_run with a bad number is refused silently. "no_runs"
    // counts as unknown, so a known word followed by more letters does not match.
    bool logged;
  } cases[] = {
      {"", CodeBlockFlag{}, false},
      {"  \t", CodeBlockFlag{}, false},
      {"no_run", CodeBlockFlag{Kind::NoRun, 0}, false},
      {" no_run ", CodeBlockFlag{Kind::NoRun, 0}, false},
      {"max_run=11", CodeBlockFlag{Kind::MaxRun, 11}, false},
      {"max_run=+11", CodeBlockFlag{Kind::MaxRun, 11}, false},
      {"max_run=4294967295", CodeBlockFlag{Kind::MaxRun, 4294967295U}, false},
      {"max_run=4294967296", std::nullopt, false},
      {"max_run=-1", std::nullopt, false},
      {"max_run=ab", std::nullopt, false},
      {"max_run=", std::nullopt, false},
      {"no_runs", std::nullopt, true},
      {"python", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word));
    platform::test_support::LogCapture log("tessarine_compute::markup");
    EXPECT_EQ(CodeBlockFlag::parse(c.word), c.flag);
    if (c.logged) {
      std::string trimmed(c.word);
      // Comparing the whole list also checks that the word is logged once. The rows marked as
      // logged have no blanks around the word, so the message carries it exactly as written.
      EXPECT_EQ(log.lines(), std::vector<std::string>{"error Unknown CodeBlockFlag " + trimmed});
    } else {
      EXPECT_TRUE(log.lines().empty()) << log.text();
    }
  }
}

TEST(MarkupLayout, UnknownFlagWordGivesAPlainBlock) {
  font::FixedPitchMeasurer fonts;
  platform::test_support::LogCapture log("tessarine_compute::markup");
  const auto params = page({{"```python\nrobo_left()\n```"}});
  const auto elements = layout_markup(fonts, params, 1920, 1080);
  ASSERT_EQ(elements.size(), 1U);
  const auto& block = std::get<View::CodeBlock>(elements[0].value);
  // The refusal from parse becomes the plain flag here: the block is still shown, and the flag
  // line is not part of its code. The line feed before the closing fence is kept.
  EXPECT_EQ(block.flag, CodeBlockFlag{});
  EXPECT_EQ(block.code, "robo_left()\n");
  // Exactly one line, so a layout that read the same flag word twice would fail.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"error Unknown CodeBlockFlag python"});
}

TEST(MarkupLayout, ImageLinesSplitLikeThis) {
  const struct {
    std::string_view text;
    // Prose and image names alternate, prose first, so an image at the start is preceded by an
    // empty piece: "![](a)\n![](b)" gives "", "a", "", "b". The line feed before an image stays
    // with the prose, the one after it is dropped, and no empty piece follows a last image. An
    // image must fill its line exactly, so a blank or a carriage return beside it makes the line
    // prose.
    std::vector<std::string_view> pieces;
  } cases[] = {
      {"", {}},
      {"prose only", {"prose only"}},
      {"![](a)", {"", "a"}},
      {"![]()", {"", ""}},
      {"above\n![](a)\nbelow", {"above\n", "a", "below"}},
      {"above\n![](a)\n", {"above\n", "a"}},
      {"![](a)\n![](b)", {"", "a", "", "b"}},
      {" ![](a)", {" ![](a)"}},
      {"![](a) ", {"![](a) "}},
      {"![](a)\r\nx", {"![](a)\r\nx"}},
      {"text ![](a) more", {"text ![](a) more"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(split_markup_images(c.text), c.pieces);
  }
}

TEST(MarkupLayout, ImagesSnapToTheseScales) {
  const struct {
    double shortest;
    // The ratio of the two sizes snaps to a step: 700 / 1100 = 0.636 gives 0.6, and 990 / 1100 =
    // 0.9 already gives 1.0. Above 1 the steps are coarser: 1640 is 1.49 and falls to 1.0, while
    // 1650 reaches 1.5 and 2000, at 1.82, goes up to 2.0.
    double scale;
  } cases[] = {
      {700, 0.6},  {880, 0.8}, {990, 1.0},  {1100, 1.0}, {1650, 1.5},
      {2200, 2.0}, {110, 0.1}, {1640, 1.0}, {2000, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortest);
    // Tolerance is needed because steps such as 0.6 have no exact binary form.
    EXPECT_NEAR(markup_image_scale(c.shortest, 1100.0), c.scale, 1e-9);
  }
}

TEST(MarkupLayout, ImagesArePlacedAtTheirScale) {
  const struct {
    const char* name;
    const char* line;
    // Passed as the second screen size beside 1920; both values used here are below 1920, so this
    // one is the shorter side and sets the scale.
    std::uint32_t shortest;
    float width;
    const char* image;
    // Centring in the column from 20 to 420 puts the 200 px wide not-found image at 20 + (400 -
    // 200) / 2 = 120. At 700 the 55 by 62 image is scaled by 0.6 to 33 by 37. An image wider than
    // the column shrinks in both directions, and an infinite column has no middle, so the left
    // edge is used.
    WholePixelRect rect;
  } cases[] = {
      {"centred at natural size",
       "![](debugging-bc3.ktx)",
       1080,
       400.0F,
       "debugging-bc3.ktx",
       {193, 100, 248, 162}},
      {"snapped down at 700",
       "![](debugging-bc3.ktx)",
       700,
       400.0F,
       "debugging-bc3.ktx",
       {204, 100, 237, 137}},
      {"the launchers' landings, shrunk to the column",
       "![](launch-landings-bc3.ktx)",
       1080,
       400.0F,
       "launch-landings-bc3.ktx",
       {20, 100, 420, 204}},
      {"missing image shows not-found",
       "![](nowhere.ktx)",
       1080,
       400.0F,
       "not-found",
       {120, 100, 320, 300}},
      {"shrunk to a narrow column",
       "![](not-found)",
       1080,
       100.0F,
       "not-found",
       {20, 100, 120, 200}},
      {"unbounded column keeps the left edge",
       "![](not-found)",
       1080,
       std::numeric_limits<float>::infinity(),
       "not-found",
       {20, 100, 220, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    font::FixedPitchMeasurer fonts;
    auto params = page({{c.line}});
    params.width = c.width;
    const auto elements = layout_markup(fonts, params, 1920, c.shortest);
    // The empty prose piece that the split puts before a leading image must leave neither a text
    // nor a space behind.
    ASSERT_EQ(elements.size(), 1U);
    const auto& image = std::get<View::Image>(elements[0].value);
    // For a file that is not found the element carries the name of the substitute, and the rect is
    // that of the substitute too.
    EXPECT_EQ(image.name, c.image);
    EXPECT_EQ(image.rect, c.rect);
  }
}

// The code block's metrics over the reference fonts' code face at 20 px.
struct CodeMetrics {
  // Line height h, gap g between lines and the advance w of one character, in pixels. Both h and g
  // are rounded up to whole pixels, but w keeps its fraction.
  float h;
  float g;
  float w;
};

// Works out the expected metrics from the font itself, apart from the layout code. Font units are
// scaled by the size over the font's height, also horizontally. Descent is subtracted, so a
// negative one adds to the line height. At 20 px the gap is 20 / 3 plus the scaled line gap,
// rounded up: 7 for a font whose line gap is 0.
CodeMetrics code_metrics(font::TextMeasurer& fonts, font::Scale scale) {
  const auto m = fonts.font_metrics(0);
  const double s_y = scale.y / m.height();
  const double s_x = scale.x / m.height();
  const auto a = fonts.glyph_id(0, U'a');
  return {static_cast<float>(std::ceil(m.ascent * s_y - m.descent * s_y)),
          static_cast<float>(std::ceil(scale.y / 3.0 + m.line_gap * s_y)),
          static_cast<float>(fonts.glyph_metrics(0, a).advance * s_x)};
}

TEST(MarkupLayout, CodeBlockGeometryOverRealFonts) {
  font::GlyphCalculator fonts(font::reference_fonts());
  const font::Scale scale{20.0F, 20.0F};
  const CodeMetrics m = code_metrics(fonts, scale);
  // With a zero advance the column width and the arrow offset below would lose their meaning, so
  // the test stops here.
  ASSERT_GT(m.w, 0.0F);
  const struct {
    const char* name;
    std::string code;
    // The comment has 2 + 20 + 1 + 20 = 43 characters, over the 40 that fit, so it breaks at the
    // blank into two rows. It keeps three sections because the arrow has its own. An empty line
    // takes a row but keeps no section.
    std::size_t visual_lines;  // rows the block is tall
    std::size_t sections;      // sections kept, arrows included
    std::size_t arrows;
  } cases[] = {
      {"one short line", "robo_left()\n", 1, 1, 0},
      {"an empty line counts but shows nothing", "robo_left()\n\nrobo_forward()\n", 3, 2, 0},
      {"a wrapped comment is marked",
       "# " + std::string(20, 'x') + " " + std::string(20, 'y') + "\n", 2, 3, 1},
      {"a wrapped code line is not",
       "robo_left() " + std::string(20, 'x') + " " + std::string(20, 'y') + "\n", 2, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto params = page({});
    params.code_block = {0, scale, {1, 1, 1, 1}};
    const float pad_x = 6.0F * m.w;
    // The padding is taken off on both sides, leaving 40 characters. The extra half pixel is
    // slack, so that float rounding does not cost a column.
    params.width = 2.0F * pad_x + 40.0F * m.w + 0.5F;  // room for 40 characters
    const std::string doc = "```\n" + c.code + "```";
    params.sections = {{doc}};
    const auto elements = layout_markup(fonts, params, 1920, 1080);
    ASSERT_EQ(elements.size(), 1U);
    const auto& block = std::get<View::CodeBlock>(elements[0].value);
    EXPECT_EQ(block.columns, 40U);
    EXPECT_FLOAT_EQ(block.pad_x, pad_x);
    EXPECT_FLOAT_EQ(block.pad_y, std::round(m.h * 0.5F));
    const auto n = static_cast<float>(c.visual_lines);
    // n rows have n - 1 gaps between them, with the padding above and below: three rows take 3h +
    // 2g + 2 pad_y.
    EXPECT_FLOAT_EQ(block.height, 2.0F * block.pad_y + m.g * (n - 1.0F) + m.h * n);
    ASSERT_EQ(block.lines.size(), c.sections);
    std::size_t arrows = 0;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      const auto& line = block.lines[i];
      // An arrow is a section of its own, placed directly before the wrapped row it marks. That is
      // why the next section is looked up, after a check that there is one.
      if (line.texts.size() == 1 && line.texts[0].text == "↳") {
        ++arrows;
        ASSERT_LT(i + 1, block.lines.size());
        const auto& wrapped = block.lines[i + 1];
        // One and a half characters to the left of the text, which keeps the arrow inside the
        // padding of six characters.
        EXPECT_FLOAT_EQ(line.position.x, wrapped.position.x - 1.5F * m.w);
        EXPECT_FLOAT_EQ(line.position.y, wrapped.position.y);
        ASSERT_EQ(wrapped.texts.size(), 1U);
        EXPECT_EQ(wrapped.texts[0].colour, codetext::k_comment_color);
      } else {
        // The block has already broken its lines to fit the columns, so the font layout must not
        // wrap them a second time.
        EXPECT_FALSE(line.layout.wrap);
        EXPECT_FLOAT_EQ(line.position.x, params.left + pad_x);
      }
      // Arrows and code rows both sit a whole number of rows below the first. Row height, gap,
      // padding and top are whole pixels, so the remainder can be compared with exactly zero.
      EXPECT_FLOAT_EQ(std::fmod(line.position.y - params.top - block.pad_y, m.h + m.g), 0.0F);
    }
    EXPECT_EQ(arrows, c.arrows);
  }
}

TEST(MarkupLayout, MailsUseTheSameLayout) {
  const struct {
    const char* name;
    std::vector<DocSection> sections;
    // In the last row the ordinary gap and the top gap of 12 make two spaces, and the empty text
    // after them adds nothing. One trailing space is removed, so {1, 2} remains.
    std::vector<std::size_t> kinds;  // variant indices: 1 Text, 2 Space, 3 Rule, 4 CodeBlock
  } cases[] = {
      {"word, rule, word", {{"one\n---\ntwo"}}, {1, 2, 3, 2, 1}},
      {"a flag line alone gives nothing", {{"```no_run```"}}, {}},
      {"an empty text gives nothing", {{""}}, {}},
      {"only the one trailing space goes", {{"one"}, {"", 12}}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    font::FixedPitchMeasurer fonts;
    const auto params = page(c.sections);
    const auto mail = layout_mail_markup(fonts, params, 1280, 720);
    std::vector<std::size_t> kinds;
    for (const auto& element : mail) kinds.push_back(element.value.index());
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST(MarkupLayout, OwnedElementsKeepTheirTextsAndShareTheirDemos) {
  font::FixedPitchMeasurer fonts;
  std::string doc =
      "# Title\nprose `robo_left()`\n---\n```max_run=11\nrobo_left()\n```\n"
      "¬¬¬start=lf,call=robo_scan():0.5\nn s n¬¬¬\n![](debugging-bc3.ktx)";
  const auto params = page({{doc}});
  const auto views = layout_markup(fonts, params, 1920, 1080);
  // Has to run before the document is overwritten. After that the views are read just for heights,
  // kinds and stage pointers, never for their texts.
  auto owned = collect_markup_elements(views);
  // The length stays the same, so the old characters are overwritten in place. The document has no
  // question mark of its own, so one found in an owned run shows that it still reads this string.
  doc.assign(doc.size(), '?');  // the owned elements no longer need the document
  ASSERT_EQ(owned.size(), views.size());
  using Owned = MarkupElement::Parts;
  for (std::size_t i = 0; i < owned.size(); ++i) {
    EXPECT_EQ(owned[i].height(), views[i].height());
    EXPECT_EQ(owned[i].value.index(), views[i].value.index());
    if (const auto* text = std::get_if<Owned::Text>(&owned[i].value)) {
      // Read as the views draw it.
      for (const auto& run : section_view(text->section).texts) {
        EXPECT_EQ(run.text.find('?'), std::string::npos);
      }
    }
    if (const auto* demo = std::get_if<Owned::Demo>(&owned[i].value)) {
      EXPECT_EQ(demo->stage, std::get<View::Demo>(views[i].value).stage);  // shared, not copied
    }
  }
}

}  // namespace
}  // namespace tessarine::compute::markup
