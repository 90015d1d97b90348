/*
 * Turns small HTML fragments into attributed strings and checks the fonts, colours, line breaks
 * and bullets that come out, then how a label measures and draws them. The conversion has two
 * stages: the HTML is first parsed into styled text with a base font, and that is then mapped to
 * the application's font faces with a default and a link colour. The tests look at the result
 * through its attribute runs, through rendered pixels, through the time taken, and through the
 * face mapping called on its own.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <string>

#include "Source/shell/NSStringRedemption.h"
#include "Source/uikit/KVAttributedText.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"

namespace {

// The grey has equal channels and the green does not, which lets the pixel test tell link ink from
// body ink.
const ui::Color kText = ui::Color::rgba(0.2, 0.2, 0.2);
const ui::Color kLink = ui::Color::rgba(0, 0.5, 0);

// A failed parse is recorded as a test failure and replaced by empty styled text, so the caller
// carries on without reading an empty optional.
ui::AttributedString fromHtml(const std::string& html, double size = 12) {
  auto styled = NSStringRedemption::htmlWithFont(html, "OpenSans", size);
  EXPECT_TRUE(styled.has_value());
  return KVAttributedText::fromStyledText(styled.value_or(KVStyledText()), kText, kLink);
}

// The attributes of the first character of `word` in the text.
ui::TextAttributes at(const ui::AttributedString& text, const std::string& word) {
  // The search returns a byte offset, while attributes are indexed in UTF-16 units, so the length
  // of the prefix is converted before the lookup. The first occurrence wins, so a word in a test
  // must not appear earlier inside another one.
  const auto byte = text.string().find(word);
  EXPECT_NE(byte, std::string::npos) << word;
  const auto u16 = ui::text::utf16Length(text.string().substr(0, byte));
  return text.attributesAt(u16);
}

// One document holds the styles side by side, so a style that leaked past its closing tag would
// show up in a later word. Where bold and italic meet, bold wins; an unknown family such as Arial
// falls back to the base face; and a colour set on a link replaces the link colour.
TEST(AttributedHtml, RunsBecomeFacesColoursAndLines) {
  const auto text = fromHtml(
      "<p>Plain <b>bold</b> <i>slanted</i> <b><i>both</i></b></p>"
      "<p><span style=\"font-family: 'Open Sans'; font-weight: 300\">light</span> "
      "<font face=\"OpenSans-Light\"><i>lightslant</i></font> <span style=\"font-family: Arial\">arial</span> "
      "<span style=\"font-size: 20px; color: #CC0000\">big</span> <u>under</u> <del>gone</del> "
      "<a href=\"https://example.com/terms\">terms</a> <a href=\"#\" style=\"color: #0000FF\">blue</a></p>");
  struct Case {
    const char* word;
    const char* face;
    double size;
    ui::Color color;
    int underline;
    int strike;
  };
  // CC in hexadecimal is 204, and 204 / 255 = 0.8, the red of the inline style.
  const ui::Color red = ui::Color::rgba(0.8, 0, 0);
  const Case cases[] = {
      {"Plain", "OpenSans", 12, kText, 0, 0},
      {"bold", "OpenSans-Bold", 12, kText, 0, 0},
      {"slanted", "OpenSans-Italic", 12, kText, 0, 0},
      {"both", "OpenSans-Bold", 12, kText, 0, 0},
      {"light ", "OpenSans", 12, kText, 0, 0},  // a CSS weight under 600 is not bold
      {"lightslant", "OpenSansLight-Italic", 12, kText, 0, 0},
      {"arial", "OpenSans", 12, kText, 0, 0},
      {"big", "OpenSans", 20, red, 0, 0},
      {"under", "OpenSans", 12, kText, ui::UnderlineStyle::Single, 0},
      {"gone", "OpenSans", 12, kText, 0, ui::UnderlineStyle::Single},
      {"terms", "OpenSans", 12, kLink, 0, 0},
      {"blue", "OpenSans", 12, ui::Color::rgba(0, 0, 1), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const auto a = at(text, c.word);
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font->fontName(), c.face);
    EXPECT_EQ(a.font->pointSize(), c.size);
    ASSERT_TRUE(a.foregroundColor);
    EXPECT_EQ(a.foregroundColor->description(), c.color.description());
    EXPECT_EQ(a.underlineStyle, c.underline);
    EXPECT_EQ(a.strikethroughStyle, c.strike);
  }
  // Paragraphs are lines; every character has a run.
  EXPECT_EQ(text.string().find("Plain bold slanted both\nlight"), 0u);
  // Each run must start where the one before it ended, and the lengths must add up to the whole
  // text, which rules out gaps and overlaps.
  std::size_t covered = 0;
  for (const auto& run : text.runs()) {
    EXPECT_EQ(run.location, covered);
    covered += run.length;
  }
  EXPECT_EQ(covered, text.length());
}

TEST(AttributedHtml, FinePrintShowsInALabelWithListsAndParagraphs) {
  const auto text = fromHtml(
      "<p>Valid <b>Monday to Friday</b>.</p><ul><li>One per visit</li><li>Not with <em>other</em> offers</li></ul>"
      "<p>See <a href=\"https://example.com\">terms</a>.</p>",
      15);
  EXPECT_EQ(text.string(), "Valid Monday to Friday.\n\u2022 One per visit\n\u2022 Not with other offers\nSee terms.");
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 320, 10));
  label->setNumberOfLines(0);
  label->setAttributedText(text);
  label->setPreferredMaxLayoutWidth(320);
  // The height offered is far more than the text needs, so only the width of 320 limits the
  // layout.
  const ui::Size fit = label->sizeThatFits({320, 1e7});
  EXPECT_NEAR(fit.height, 4 * ui::Font::named("OpenSans", 15)->lineHeight(), 3);
  // The label was created 10 points high, so it takes the measured height before it is drawn;
  // otherwise the last line would lie outside its frame.
  label->setFrame(ui::Rect({0, 0}, {320, fit.height}));
  label->setBackgroundColor(ui::Color::white());
  auto image = ui::Renderer::render(*label, 1);
  ASSERT_TRUE(image);
  // The link's colour is on the last line; the bold run is darker ink than nothing.
  int green = 0;
  // At scale 1 a point is a pixel, and the text has four lines, so the last quarter of the height
  // is the line with the link.
  for (int y = static_cast<int>(fit.height * 3 / 4); y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      const auto c = image->pixelAt(x, y);
      // White fails on its red and blue, and grey ink blended with white keeps its channels equal,
      // so it cannot pass the green and red limits together. Only pixels mostly covered by link
      // ink count.
      if (c.green > 0.35 && c.red < 0.2 && c.blue < 0.2) ++green;
    }
  }
  EXPECT_GT(green, 10);
}

// Fine print of 200,000 alternating styled runs (3.2 MB, within the text bound once read) is read
// and laid out in a label in a fraction of a second, not seconds. Generous: the aim is 0.3 s,
// and a loaded machine takes a few times that.
TEST(AttributedHtml, FinePrintOfManyShortStyledRunsIsLaidOutQuickly) {
  std::string html;
  // Each pass adds 16 bytes of markup and two visible characters in different faces, so the text
  // ends up with 400,000 characters and a style change at each one.
  for (int i = 0; i < 200000; ++i) html += "<b>x</b><i>y</i>";
  // The clock starts after the markup is built, so the time covers parsing, conversion and layout
  // only.
  const auto started = std::chrono::steady_clock::now();
  const auto text = fromHtml(html);
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 320, 10));
  label->setNumberOfLines(0);
  label->setAttributedText(text);
  label->setPreferredMaxLayoutWidth(320);
  const ui::Size fit = label->sizeThatFits({320, 1e7});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GT(fit.height, 0);
  EXPECT_EQ(text.string().size(), 400000u);
  EXPECT_LT(seconds, 2.5);
}

// The two flags ask for bold and italic, in that order. Semibold survives without them but becomes
// Bold when bold is asked for, and an unknown family keeps only its slant.
TEST(AttributedHtml, FaceNamesStayWithinTheApplicationsFaces) {
  EXPECT_EQ(KVAttributedText::faceName("OpenSans-Semibold", false, false), "OpenSans-Semibold");
  EXPECT_EQ(KVAttributedText::faceName("OpenSans-Semibold", true, false), "OpenSans-Bold");
  EXPECT_EQ(KVAttributedText::faceName("OpenSans-Light", false, true), "OpenSansLight-Italic");
  EXPECT_EQ(KVAttributedText::faceName("Times New Roman", false, true), "OpenSans-Italic");
  EXPECT_EQ(KVAttributedText::faceName("", false, false), "OpenSans");
}

}  // namespace
