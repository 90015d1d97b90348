/*
 * Checks the scanner overlay in two ways: the arithmetic of its clear square, and the pixels it
 * leaves over a picture. The first test sets the idiom on the shared Application before asking the
 * static clearSquare, so the fixture resets that singleton before and after a test to keep one
 * idiom from leaking into the next. The second renders real views and samples single pixels.
 */
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "scanner/KVScanOverlayView.h"

namespace {

class KVScanOverlayViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application::shared().reset(); }
  void TearDown() override { ui::Application::shared().reset(); }
};

TEST_F(KVScanOverlayViewTest, TheClearSquareDependsOnTheIdiom) {
  struct Case {
    ui::UserInterfaceIdiom idiom;
    ui::Size size;
    ui::Rect square;
  };
  // Phone takes the width less 10 a side, even when the height is smaller: 375 x 300 gives 355 and
  // y = (300 - 355) / 2 = -27.5. Pad takes the shorter side less 50 a side: 768 gives 668, and the
  // longer axis starts at (1024 - 668) / 2 = 178.
  const std::vector<Case> cases = {
      {ui::UserInterfaceIdiom::Phone, {320, 480}, {10, 90, 300, 300}},
      {ui::UserInterfaceIdiom::Phone, {375, 300}, {10, -27.5, 355, 355}},
      {ui::UserInterfaceIdiom::Pad, {768, 1024}, {50, 178, 668, 668}},
      {ui::UserInterfaceIdiom::Pad, {1024, 768}, {178, 50, 668, 668}},
  };
  for (const auto& c : cases) {
    ui::Application::shared().setIdiom(c.idiom);
    EXPECT_EQ(KVScanOverlayView::clearSquare(c.size), c.square) << c.size.width << "x" << c.size.height;
  }
}

// Over a green picture: dimmed outside the square, untouched inside it, a red line across the
// middle.
TEST_F(KVScanOverlayViewTest, DimsAroundTheSquareAndDrawsTheAimingLine) {
  auto picture = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 480));
  picture->setBackgroundColor(ui::Color::rgba(0, 1, 0));
  auto overlay = std::make_shared<KVScanOverlayView>(ui::Rect(0, 0, 320, 480));
  overlay->setBackgroundColor(ui::Color::clear());
  picture->addSubview(overlay);
  auto image = ui::Renderer::render(*picture, 1);
  ASSERT_TRUE(image);
  const auto outside = image->pixelAt(5, 40);
  EXPECT_NEAR(outside.green, 0.8, 0.02) << "green under 20% black";
  EXPECT_NEAR(outside.red, 0, 0.02);
  const auto inside = image->pixelAt(160, 150);
  EXPECT_NEAR(inside.green, 1, 0.02) << "the square shows the picture as it is";
  // The middle is at 240, so 241 still lies on the line and 245 is past it.
  const auto line = image->pixelAt(160, 241);
  EXPECT_GT(line.red, 0.45);
  EXPECT_LT(line.green, 0.6);
  const auto lineOutside = image->pixelAt(5, 241);
  EXPECT_GT(lineOutside.red, 0.35) << "the line runs across the full width";
  EXPECT_NEAR(image->pixelAt(160, 245).green, 1, 0.02) << "3 points high";
}

}  // namespace
