/*
 * Checks text and drawing from the bottom up: faces looked up by exact name, TextLayout's
 * measurements with those faces, then whole view trees rendered to an image. The render cases
 * build a tree under a white root, pass it to Renderer::render with a scale and read the outcome
 * from pixels, and for text also from the report. Frames and report rectangles are in points while
 * pixelAt takes pixels, so positions must be multiplied by the scale.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayout.h"
#include "UiTestSupport.h"

namespace ui::testing {
namespace {

class RenderingTest : public UiTest {};

TEST_F(RenderingTest, FacesAreFoundByNameAndUnknownOnesAreNone) {
  for (const char* face : {"OpenSans", "OpenSans-Light", "OpenSans-Semibold", "OpenSans-Bold", "OpenSans-Italic",
                           "OpenSansLight-Italic"}) {
    SCOPED_TRACE(face);
    auto font = Font::named(face, 18);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fontName(), face);
    EXPECT_GT(font->lineHeight(), 18);
    EXPECT_LT(font->lineHeight(), 30);
  }
  EXPECT_FALSE(Font::named("Helvetica", 18));
  // Lookup is case-sensitive, and a miss yields nothing instead of a substitute face.
  EXPECT_FALSE(Font::named("opensans", 18));
}

TEST_F(RenderingTest, TextIsMeasuredWithTheFacesOwnMetrics) {
  const Font regular = *Font::named("OpenSans", 20);
  const Font bold = *Font::named("OpenSans-Bold", 20);
  const double w1 = TextLayout::singleLineWidth("Redeem voucher", regular);
  const double w2 = TextLayout::singleLineWidth("Redeem voucher", bold);
  EXPECT_GT(w1, 100);
  EXPECT_GT(w2, w1);
  // Going from size 20 to 40 must double the width, so rounding glyph advances at each size would
  // break this.
  EXPECT_DOUBLE_EQ(TextLayout::singleLineWidth("Redeem voucher", regular.withSize(40)), 2 * w1);
  EXPECT_GT(TextLayout::lineCount("one two three four five six seven eight", regular, 100), 2);
  TextLayout::Options two;
  // The zero height sets no limit, as the result is still two lines tall. The text needs more than
  // two lines at width 100, so numberOfLines is what cuts it.
  two.within = {100, 0};
  two.numberOfLines = 2;
  const Size s = TextLayout::measure("one two three four five six seven eight", regular, two);
  EXPECT_NEAR(s.height, 2 * regular.lineHeight(), 1.0);
}

TEST_F(RenderingTest, LabelsDrawTheirTextInTheirFaceAndColour) {
  auto root = std::make_shared<View>(Rect(0, 0, 200, 60));
  root->setBackgroundColor(Color::white());
  auto label = std::make_shared<Label>(Rect(10, 10, 180, 40));
  label->setText("Hello");
  label->setFont(Font::named("OpenSans-Bold", 30));
  label->setTextColor(Color::rgba(1, 0, 0));
  root->addSubview(label);
  Renderer::Report report;
  auto image = Renderer::render(*root, 2, &report);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 400);
  const auto* run = report.findText("Hello");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->fontName, "OpenSans-Bold");
  EXPECT_EQ(run->color, Color::rgba(1, 0, 0));
  // The label spans x 10 to 190, so a right edge below 120 shows that the run's rectangle fits the
  // text, not the label's frame.
  EXPECT_GT(run->rect.minX(), 9);
  EXPECT_LT(run->rect.maxX(), 120);
  // Some pixel inside the text is pure red.
  bool red = false;
  for (int y = int(run->rect.minY() * 2); y < int(run->rect.maxY() * 2) && !red; ++y) {
    for (int x = int(run->rect.minX() * 2); x < int(run->rect.maxX() * 2) && !red; ++x) {
      const Color c = image->pixelAt(x, y);
      red = c.red > 0.95 && c.green < 0.05 && c.blue < 0.05;
    }
  }
  EXPECT_TRUE(red);
  EXPECT_EQ(image->pixelAt(2, 2), Color::white());
}

TEST_F(RenderingTest, CornersBordersAndTemplateImagesAreDrawn) {
  auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
  root->setBackgroundColor(Color::white());
  auto box = std::make_shared<View>(Rect(0, 0, 100, 100));
  box->setBackgroundColor(Color::rgba(0, 0, 1));
  // Half the side as radius turns the box into a circle around (50, 50). Pixel (1, 1) is about 69
  // from the centre and so outside, (50, 20) is 30 away and inside the border's inner edge at 46,
  // and (50, 1) falls within the 4-point border.
  box->layer()->setCornerRadius(50);
  box->layer()->setBorderWidth(4);
  box->layer()->setBorderColor(Color::rgba(0, 1, 0));
  root->addSubview(box);
  // A template image takes the tint of its view.
  auto square = Image::draw({20, 20}, false, 1, [](cairo_t* cr) {
    // Drawn in black, so red in the rendered result has to come from the tint.
    GraphicsContext(cr).fillRect({0, 0, 20, 20}, Color::black());
  })->withRenderingMode(ImageRenderingMode::AlwaysTemplate);
  auto icon = std::make_shared<ImageView>(square);
  icon->setFrame({40, 40, 20, 20});
  icon->setTintColor(Color::rgba(1, 0, 0));
  box->addSubview(icon);
  auto image = Renderer::render(*root, 1);
  EXPECT_EQ(image->pixelAt(1, 1), Color::white());           // outside the rounded corner
  EXPECT_EQ(image->pixelAt(50, 20), Color::rgba(0, 0, 1));   // inside
  EXPECT_EQ(image->pixelAt(50, 1), Color::rgba(0, 1, 0));    // the border, on top
  EXPECT_EQ(image->pixelAt(45, 45), Color::rgba(1, 0, 0));   // the tinted template image
  EXPECT_FALSE(Image::named("no-such-image"));
}

}  // namespace
}  // namespace ui::testing
