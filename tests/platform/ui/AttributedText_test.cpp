#include <gmock/gmock.h>

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayout.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class AttributedTextTest : public UiTest {};

// Draws text on white at scale 1 and answers the picture.
std::shared_ptr<Image> drawOnWhite(const AttributedString& text, const Font& font, Size size,
                                   const TextLayout::Options& options = {}) {
  return Image::draw(size, true, 1, [&](cairo_t* cr) {
    GraphicsContext g(cr);
    g.fillRect(Rect({0, 0}, size), Color::white());
    g.drawText(text, font, Color::black(), Rect({0, 0}, size), options, true);
  });
}

bool isInk(const Color& c) { return c.red < 0.5 && c.green < 0.5 && c.blue < 0.5; }

// Longest run of ink pixels on a row.
int longestInkRun(const Image& image, int y) {
  int best = 0, run = 0;
  for (int x = 0; x < image.pixelWidth(); ++x) {
    run = isInk(image.pixelAt(x, y)) ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST_F(AttributedTextTest, StrikeThroughDrawsALineAcrossTheRunInItsColour) {
  const Font font = *Font::named("OpenSans", 30);
  // White text on white: only the line through it shows.
  TextAttributes white;
  white.foregroundColor = Color::white();
  AttributedString plain("moon moon", white);
  AttributedString struck = plain;
  TextAttributes line;
  line.strikethroughStyle = UnderlineStyle::Single;
  line.strikethroughColor = Color::rgba(1, 0, 0);
  struck.addAttributes(line, 0, 4);  // the first word only
  const Size size{200, 50};
  auto without = drawOnWhite(plain, font, size);
  auto with = drawOnWhite(struck, font, size);
  const double firstWordWidth = TextLayout::singleLineWidth("moon", font);
  int redRow = -1, redRun = 0;
  for (int y = 0; y < 50; ++y) {
    int run = 0;
    for (int x = 0; x < 200; ++x) {
      const Color c = with->pixelAt(x, y);
      if (c.red > 0.9 && c.green < 0.2 && c.blue < 0.2) ++run;
      EXPECT_EQ(without->pixelAt(x, y), Color::white()) << x << "," << y;
    }
    if (run > redRun) redRun = run, redRow = y;
  }
  // A red line over the first word's width, about half way up the lower-case letters.
  EXPECT_NEAR(redRun, firstWordWidth, 5);
  EXPECT_GT(redRow, 20);
  EXPECT_LT(redRow, 32);
  // Nothing red over the second word.
  const int secondWordX = static_cast<int>(TextLayout::singleLineWidth("moon ", font)) + 2;
  for (int x = secondWordX; x < 200; ++x) {
    const Color c = with->pixelAt(x, redRow);
    EXPECT_FALSE(c.red > 0.9 && c.green < 0.2) << x;
  }
}

TEST_F(AttributedTextTest, AStrikeThroughWithoutColourUsesTheTextColour) {
  const Font font = *Font::named("OpenSans", 30);
  TextAttributes attributes;
  attributes.strikethroughStyle = UnderlineStyle::Single;
  auto image = drawOnWhite(AttributedString("mmm", attributes), font, {120, 50});
  auto plain = drawOnWhite(AttributedString("mmm"), font, {120, 50});
  // The line joins the legs of the m's: one long run of ink where the plain text has gaps.
  const double width = TextLayout::singleLineWidth("mmm", font);
  int best = 0, bestPlain = 0;
  for (int y = 0; y < 50; ++y) {
    best = std::max(best, longestInkRun(*image, y));
    bestPlain = std::max(bestPlain, longestInkRun(*plain, y));
  }
  EXPECT_GT(best, width - 4);
  EXPECT_LT(bestPlain, width / 2);
}

struct TokenCase {
  const char* name;
  int lines;
  double width;
  bool cut;
};

TEST_F(AttributedTextTest, TruncationTokenEndsTheLastShownLine) {
  const Font font = *Font::named("OpenSans", 15);
  const std::string text =
      "Valid for one visit per person. Not valid with other offers. Reservation required, "
      "subject to availability. Tax and gratuity not included. Expires 120 days after purchase.";
  TextAttributes tokenStyle;
  tokenStyle.foregroundColor = Color::rgba(0, 0.5, 0.2);
  tokenStyle.font = Font::named("OpenSans-Bold", 15);
  const AttributedString token("\u2026 more", tokenStyle);
  const TokenCase cases[] = {
      {"two lines", 2, 250, true},
      {"three lines", 3, 250, true},
      {"one line", 1, 300, true},
      {"fits", 12, 250, false},
      {"narrow", 2, 90, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout::Options o;
    o.within = {c.width, 0};
    o.numberOfLines = c.lines;
    o.lineBreakMode = LineBreakMode::TruncateTail;
    o.truncationToken = token;
    const auto lines = TextLayout::lines(AttributedString(text), font, o);
    const AttributedString shown = TextLayout::displayed(AttributedString(text), font, o);
    if (!c.cut) {
      EXPECT_EQ(shown.string(), text);
      EXPECT_GT(static_cast<int>(lines.size()), 1);
      continue;
    }
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    EXPECT_THAT(lines.back(), ::testing::EndsWith("\u2026 more"));
    // The shown text is a prefix of the text (no trailing space) and then the token.
    const std::string prefix = shown.string().substr(0, shown.string().size() - token.string().size());
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << prefix;
    EXPECT_NE(prefix.back(), ' ');
    // As much as fits: one more character would push the token to another line.
    TextLayout::Options wrap;
    wrap.within = {c.width, 0};
    AttributedString longer(text.substr(0, prefix.size() + 1));
    longer.append(token);
    if (text[prefix.size()] != ' ') {
      EXPECT_GT(static_cast<int>(TextLayout::lines(longer, font, wrap).size()), c.lines);
    }
    // The token keeps its own attributes.
    const auto at = shown.attributesAt(shown.length() - 1);
    EXPECT_EQ(at.font, tokenStyle.font);
    EXPECT_EQ(at.foregroundColor, tokenStyle.foregroundColor);
    // The measured height is that of the line limit.
    EXPECT_NEAR(TextLayout::measure(AttributedString(text), font, o).height, c.lines * font.lineHeight(), 2);
  }
}

// Text of many paragraphs (past what one layout holds) measures as one layout of it does, and a
// label that shows part of it lays out again only what it shows, cut at its bottom.
TEST_F(AttributedTextTest, TextOfManyParagraphsMeasuresAsOneLayoutAndDrawsOnlyWhatShows) {
  std::string text;
  for (int i = 1; i <= 120; ++i) {
    if (i > 1) text += (i % 7 == 0) ? "\n\n" : "\n";
    text += std::to_string(i) + ". Valid for one visit per person. Not valid with other offers.";
  }
  ASSERT_GT(text.size(), 6000u);
  const Font font = Font::named("OpenSans", 14).value_or(Font::systemFont(14));
  TextLayout::Options inBlocks;
  inBlocks.within = {220, 0};
  TextLayout::Options whole = inBlocks;
  whole.within.height = 1e7;  // a height limit that is never reached: one layout of all of it
  const Size measured = TextLayout::measure(AttributedString(text), font, inBlocks);
  const Size one = TextLayout::measure(AttributedString(text), font, whole);
  EXPECT_NEAR(measured.height, one.height, 0.01);
  EXPECT_NEAR(measured.width, one.width, 0.01);
  EXPECT_GT(measured.height, 120 * font.lineHeight());

  auto root = std::make_shared<View>(Rect(0, 0, 240, 120));
  auto label = std::make_shared<Label>(Rect(10, 10, 220, 100));
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setText(text);
  root->addSubview(label);
  TextLayout::resetWork();
  Renderer::Report report;
  Renderer::render(*root, 1, &report);
  ASSERT_EQ(report.texts.size(), 1u);
  EXPECT_LE(report.texts[0].rect.maxY(), 110.5);
  EXPECT_GT(report.texts[0].rect.height(), 80);
  EXPECT_LT(TextLayout::work().bytes, text.size() / 2);
}

TEST_F(AttributedTextTest, LabelsDrawTheTokenInItsColour) {
  auto root = std::make_shared<View>(Rect(0, 0, 260, 80));
  root->setBackgroundColor(Color::white());
  auto label = std::make_shared<Label>(Rect(5, 5, 250, 70));
  label->setFont(Font::named("OpenSans", 15));
  label->setNumberOfLines(2);
  label->setText(
      "Valid for one visit per person. Not valid with other offers. Reservation required, subject to "
      "availability.");
  TextAttributes green;
  green.foregroundColor = Color::rgba(0, 0.6, 0);
  label->setTruncationToken(AttributedString("\u2026 more", green));
  root->addSubview(label);
  Renderer::Report report;
  auto image = Renderer::render(*root, 1, &report);
  ASSERT_EQ(report.texts.size(), 1u);
  EXPECT_THAT(report.texts[0].text, ::testing::EndsWith("\u2026 more"));
  int greenPixels = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 260; ++x) {
      const Color c = image->pixelAt(x, y);
      if (c.green > 0.4 && c.red < 0.2 && c.blue < 0.2) ++greenPixels;
    }
  }
  EXPECT_GT(greenPixels, 20);
}

TEST_F(AttributedTextTest, CharactersOpenSansLacksComeFromTheFixedFallbackFace) {
  const Font font = *Font::named("OpenSans", 20);
  EXPECT_THAT(TextLayout::families(AttributedString("Rated 4.5"), font), ::testing::ElementsAre("Open Sans"));
  EXPECT_THAT(TextLayout::families(AttributedString("\u2605\u2605\u2605\u2605\u2606 4.5"), font),
              ::testing::ElementsAre("DejaVu Sans", "Open Sans"));
}

TEST_F(AttributedTextTest, AStarDrawsAsAStarNotAMissingGlyphBox) {
  const Font font = *Font::named("OpenSans", 60);
  auto image = drawOnWhite(AttributedString("\u2605"), font, {90, 90});
  int minX = 90, minY = 90, maxX = -1, maxY = -1, ink = 0;
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 90; ++x) {
      if (!isInk(image->pixelAt(x, y))) continue;
      ++ink;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  ASSERT_GT(ink, 0);
  const int w = maxX - minX + 1, h = maxY - minY + 1;
  EXPECT_GT(w, 30);
  EXPECT_NEAR(w, h, w / 5.0);  // about as wide as high
  // A filled star: its centre is ink, the corners of its box are not (a box's would be), and it
  // covers well under the whole box but more than an outline would.
  EXPECT_TRUE(isInk(image->pixelAt(minX + w / 2, minY + h / 2)));
  EXPECT_FALSE(isInk(image->pixelAt(minX + 1, minY + 1)));
  EXPECT_FALSE(isInk(image->pixelAt(maxX - 1, minY + 1)));
  EXPECT_FALSE(isInk(image->pixelAt(minX + 1, maxY - 1)));
  EXPECT_FALSE(isInk(image->pixelAt(maxX - 1, maxY - 1)));
  const double coverage = double(ink) / (w * h);
  EXPECT_GT(coverage, 0.3);
  EXPECT_LT(coverage, 0.6);
}

TEST_F(AttributedTextTest, IconGlyphsSitInsideAttributedRunsInTheRunsColour) {
  const Font text = *Font::named("OpenSans", 20);
  auto icons = Font::named(Font::kIconFontName, 20);
  ASSERT_TRUE(icons);
  AttributedString s("Tap  to close");
  TextAttributes icon;
  icon.font = icons;
  icon.foregroundColor = Color::rgba(0, 0, 1);
  // "\uE600" (a circled cross) between the words.
  AttributedString glyph("\uE600", icon);
  AttributedString line("Tap ");
  line.append(glyph);
  line.append(AttributedString(" to close"));
  const double plainWidth = TextLayout::singleLineWidth("Tap  to close", text);
  TextLayout::Options one;
  one.numberOfLines = 1;
  one.lineBreakMode = LineBreakMode::Clip;
  const Size measured = TextLayout::measure(line, text, one);
  // The glyph takes its square, instead of a box of the text face.
  EXPECT_NEAR(measured.width, plainWidth + 20, 1.0);
  EXPECT_THAT(TextLayout::families(line, text), ::testing::Not(::testing::Contains("DejaVu Sans")));

  auto image = drawOnWhite(line, text, {220, 40}, one);
  const double iconX = TextLayout::singleLineWidth("Tap ", text);
  int blue = 0, blueOutside = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 220; ++x) {
      const Color c = image->pixelAt(x, y);
      if (!(c.blue > 0.8 && c.red < 0.3 && c.green < 0.3)) continue;
      if (x >= iconX - 1 && x <= iconX + 21) ++blue;
      else ++blueOutside;
    }
  }
  EXPECT_GT(blue, 40);  // the ring and the cross
  EXPECT_EQ(blueOutside, 0);
  // The icon sits on the text's line: its centre about the middle of the line.
  int top = 40, bottom = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = static_cast<int>(iconX); x < iconX + 20; ++x) {
      const Color c = image->pixelAt(x, y);
      if (c.blue > 0.8 && c.red < 0.3) top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_NEAR((top + bottom) / 2.0, 20, 4);
}

}  // namespace
}  // namespace ui::testing
