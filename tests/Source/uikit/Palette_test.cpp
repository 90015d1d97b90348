/*
 * Compares the palette, the hex colour parser, the font lookups and the icon views with literal
 * values. The plain tests call static functions and need no window, while the image view tests run
 * on the UIKit fixture for both idioms. Those render a view and read back which texts were drawn,
 * or inspect single pixels of a generated image.
 */
#include <gmock/gmock.h>

#include "Source/uikit/KVFontImageView.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIImageColor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "UIKitTestSupport.h"

namespace uikit_testing {
namespace {

// The divisor is 255.0 to force floating-point division; with integers, a channel below 255 would
// become 0.
ui::Color rgb(int r, int g, int b) { return ui::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

TEST(Palette, SeventeenColoursHaveTheirValues) {
  using C = UIColorMerchant;
  const std::pair<ui::Color, ui::Color> table[] = {
      {C::MTGreenColor(), rgb(0x81, 0xB7, 0x40)},          {C::MTDarkGreenColor(), rgb(0x33, 0x88, 0x33)},
      {C::MTKolvaneGreenColor(), rgb(0x53, 0xA3, 0x18)},   {C::MTDarkGrayColor(), rgb(0x33, 0x33, 0x33)},
      {C::MTMediumGrayColor(), rgb(0x75, 0x78, 0x7B)},     {C::MTLightGrayColor(), rgb(0xBB, 0xBB, 0xBB)},
      {C::MTBackgroundGrayColor(), rgb(0xF0, 0xF0, 0xF0)}, {C::MTButtonBorderGrayColor(), rgb(0xDC, 0xDB, 0xDB)},
      {C::MTBoxSelectionGrayColor(), rgb(0xFC, 0xFC, 0xFC)}, {C::MTVioletColor(), rgb(0x48, 0x49, 0x9A)},
      {C::MTLightVioletColor(), rgb(0xA2, 0xA3, 0xCC)},    {C::MTOrangeColor(), rgb(0xE3, 0x52, 0x05)},
      {C::MTStarOrangeColor(), rgb(0xF5, 0xA6, 0x23)},     {C::MTRedColor(), rgb(0xF0, 0x4D, 0x39)},
      {C::MTYellowColor(), rgb(0xF2, 0xA9, 0x00)},         {C::MTPetrolBlueColor(), rgb(0x00, 0x7D, 0xB5)},
      {C::MTPinkPurpleColor(), rgb(0xC4, 0x44, 0x99)},
  };
  for (std::size_t i = 0; i < std::size(table); ++i) {
    // The row index is the only hint at which colour failed, since the table holds no names.
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].first, table[i].second);
  }
}

TEST(Palette, HexParserRules) {
  struct Case {
    const char* text;
    ui::Color expected;
  };
  // The digits form one number whose low 24 bits are split into red, green and blue. Reading
  // "#12z456" stops at z with 0x12, which as 0x000012 is a very dark blue and not a red of 0x12.
  // "#1FFFFFF" loses its leading 1 and becomes white.
  const Case cases[] = {
      {"#53A318", rgb(0x53, 0xA3, 0x18)},
      {"#bbbbbb", rgb(0xBB, 0xBB, 0xBB)},
      {"x53A318", rgb(0x53, 0xA3, 0x18)},   // the first character is skipped whatever it is
      {"#G3A318", rgb(0, 0, 0)},            // no digits: black
      {"#", rgb(0, 0, 0)},
      {"#12z456", rgb(0, 0, 0x12)},         // read up to the first non-digit
      {"#1FFFFFF", rgb(0xFF, 0xFF, 0xFF)},  // bits above 23 are ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UIColorHex::colorWithHexString(c.text), c.expected);
  }
  // The numeric entry point drops the bits above 23 as well, so a stray high bit cannot spill into
  // a channel.
  EXPECT_EQ(UIColorHex::colorWithHex(0x1FFFFFF), ui::Color::white());
  EXPECT_EQ(UIColorHex::colorWithHex(0x338833), UIColorMerchant::MTDarkGreenColor());
}

TEST(Fonts, SixFacesByNameAndNoneForUnknown) {
  using F = UIFontRedemption1;
  // The fonts are optionals because a lookup by name can fail. Note that the light italic face
  // puts its hyphen in a different place, so its name cannot be composed from the others.
  const std::pair<std::optional<ui::Font>, const char*> faces[] = {
      {F::MTRegularFontWithSize(12), "OpenSans"},        {F::MTLightFontWithSize(12), "OpenSans-Light"},
      {F::MTSemiBoldFontWithSize(12), "OpenSans-Semibold"}, {F::MTBoldFontWithSize(12), "OpenSans-Bold"},
      {F::MTItalicFontWithSize(12), "OpenSans-Italic"},  {F::MTLightItalicFontWithSize(12), "OpenSansLight-Italic"},
  };
  for (const auto& [font, name] : faces) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fontName(), name);
    EXPECT_EQ(font->pointSize(), 12);
    // Name to enum and back must give the same string, which ties the enum's raw values to the
    // names the fonts are loaded by.
    auto parsed = fontNameFromRawValue(name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(rawValue(*parsed), name);
  }
  EXPECT_EQ(fontNameFromRawValue("OpenSans-Light"), FontName::OpenSansLightFont);
  // The match is case-sensitive, and an unknown name gives an empty optional instead of a fallback
  // face.
  EXPECT_FALSE(fontNameFromRawValue("opensans-light"));
  EXPECT_FALSE(fontNameFromRawValue("Helvetica"));
  // The font lookup itself also reports a missing face, where a silent substitute would hide a
  // misspelt name.
  EXPECT_FALSE(ui::Font::named("OpenSans-Black", 12));
}

TEST(Fonts, IconFontAndCarets) {
  EXPECT_EQ(MXIconFontConstants::iconFontName(), "merchant-icons");
  EXPECT_EQ(UIFontRedemption::MXIconFontWithSize(20).fontName(), "merchant-icons");
  EXPECT_EQ(UIFontRedemption::MXDownCarotCharater(), "\xEE\x98\x8A");
  EXPECT_EQ(UIFontRedemption::MXLeftCarotCharater(), "\xEE\x98\x8B");
  EXPECT_EQ(UIFontRedemption::MXRightCarotCharater(), "\xEE\x98\x8C");
  EXPECT_EQ(UIFontRedemption::MXUpCarotCharater(), "\xEE\x98\x8D");
  EXPECT_EQ(iconNameFromRawValue("\xEE\x98\x8A"), IconName::MXDownCaret);
  // A string that belongs to no icon gives an empty optional, not a default icon.
  EXPECT_FALSE(iconNameFromRawValue("\xEE\x98\x80"));
}

class FontImageViewTest : public UIKitTest {};

TEST_P(FontImageViewTest, ShowsTheGlyphUntilAnImageIsSet) {
  // The fractional height shows the rounding: 24.5 comes out as a 24 point font but as a glyph
  // label 25 high.
  auto view = std::make_shared<KVFontImageView>(ui::Rect(0, 0, 30, 24.5));
  view->setBackgroundColor(ui::Color::white());
  view->setIconIdentifier(UIFontRedemption::MXRightCarotCharater());
  // The pointer is fetched once and checked after each later change, so recolouring and setting an
  // image must act on this same label and not replace it.
  auto glyph = view->defaultView();
  EXPECT_EQ(glyph->font().pointSize(), 24);
  EXPECT_EQ(glyph->font().fontName(), "merchant-icons");
  EXPECT_EQ(glyph->textColor(), ui::Color::black());
  EXPECT_EQ(glyph->frame(), (ui::Rect{0, 0, 30, 25}));
  ui::Renderer::Report report;
  ui::Renderer::render(*view, 2, &report);
  ASSERT_EQ(report.texts.size(), 1u);
  EXPECT_EQ(report.texts[0].fontName, "merchant-icons");

  view->setIconColor(UIColorMerchant::MTGreenColor());
  EXPECT_EQ(glyph->textColor(), UIColorMerchant::MTGreenColor());
  auto image = UIImageColor::imageWithColor(ui::Color::rgba(1, 0, 0));
  view->setImage(image);
  EXPECT_TRUE(glyph->isHidden());
  // The report from the first rendering is passed in again, so it must be refilled and not
  // appended to, or the old glyph text would still be listed.
  ui::Renderer::render(*view, 2, &report);
  EXPECT_TRUE(report.texts.empty());
  // A null image is the way back to the glyph.
  view->setImage(nullptr);
  EXPECT_FALSE(glyph->isHidden());
}

TEST_P(FontImageViewTest, ColourImagesAndTinting) {
  auto dot = UIImageColor::imageWithColor(UIColorMerchant::MTRedColor());
  EXPECT_EQ(dot->size(), (ui::Size{1, 1}));
  EXPECT_EQ(dot->scale(), 1);
  EXPECT_EQ(dot->pixelAt(0, 0), rgb(0xF0, 0x4D, 0x39));
  // At scale 2 the 4 by 4 points become 8 by 8 pixels. The fill covers the left two points, which
  // are pixel columns 0 to 3.
  auto shape = ui::Image::draw({4, 4}, false, 2, [](cairo_t* cr) {
    ui::GraphicsContext(cr).fillRect({0, 0, 2, 4}, ui::Color::black());
  });
  // Tinting keeps the shape's size, scale and transparency and replaces its colour. Pixel (1, 1)
  // lies in the filled half and turns blue, while (6, 1) lies outside it and stays fully
  // transparent.
  auto tinted = UIImageColor::imageWithColor(*shape, ui::Color::rgba(0, 0, 1));
  EXPECT_EQ(tinted->size(), shape->size());
  EXPECT_EQ(tinted->scale(), 2);
  EXPECT_EQ(tinted->pixelAt(1, 1), ui::Color::rgba(0, 0, 1));
  EXPECT_EQ(tinted->pixelAt(6, 1).alpha, 0);
}

UIKIT_BOTH_IDIOMS(FontImageViewTest);

}  // namespace
}  // namespace uikit_testing
