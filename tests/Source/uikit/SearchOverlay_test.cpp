/*
 * Shows and hides a search overlay in a host view and checks what stays behind. One method does
 * both: a flag picks the direction of the fade, and an optional message picks between a white page
 * with a label and a dark veil without one. Hiding leaves the overlay in its host with alpha 0, so
 * the next show reuses it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Source/uikit/KVSearchOverlayView.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Label.h"
#include "tests/Source/uikit/UIKitTestSupport.h"

namespace {

using namespace uikit_testing;

class SearchOverlayTest : public UIKitTest {};

TEST_P(SearchOverlayTest, FadesInAndOutStayingInItsHost) {
  auto host = root->view();
  auto overlay = KVSearchOverlayView::create(host->bounds());
  overlay->setAlpha(0);
  ASSERT_TRUE(overlay->messageLabel());
  EXPECT_EQ(overlay->messageLabel()->textColor(), UIColorMerchant::MTLightGrayColor());
  EXPECT_EQ(overlay->contentView()->frame(), overlay->frame());

  overlay->showOverlaySearch(true, std::string("Searching for 7351"), host);
  // Called before the first fade has moved, as happens when another digit is typed. It must
  // replace the message without adding the overlay again.
  overlay->showOverlaySearch(true, std::string("Searching for 73510"), host);
  EXPECT_EQ(std::count(host->subviews().begin(), host->subviews().end(), overlay), 1) << "added once";
  EXPECT_EQ(host->subviews().back(), overlay);
  advance(KVSearchOverlayView::kFadeDuration + 0.01);
  EXPECT_DOUBLE_EQ(overlay->alpha(), 1);
  EXPECT_EQ(overlay->backgroundColor(), ui::Color::white());
  EXPECT_FALSE(overlay->messageLabel()->isHidden());
  EXPECT_EQ(overlay->messageLabel()->text(), "Searching for 73510");

  // Off: invisible, still there, texts as they were.
  overlay->showOverlaySearch(false, std::nullopt, host);
  // The small extra step puts the clock safely past the end of the fade.
  advance(KVSearchOverlayView::kFadeDuration + 0.01);
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0);
  EXPECT_EQ(overlay->superview(), host);
  EXPECT_EQ(overlay->messageLabel()->text(), "Searching for 73510");
  EXPECT_EQ(overlay->backgroundColor(), ui::Color::white());

  // Without a message: the dark veil, no label.
  overlay->showOverlaySearch(true, std::nullopt, host);
  advance(KVSearchOverlayView::kFadeDuration + 0.01);
  EXPECT_TRUE(overlay->messageLabel()->isHidden());
  // A white level of 0.0 is black, here at 20 percent. The dimming comes from the colour alone, as
  // the view's alpha is 1.
  EXPECT_EQ(overlay->backgroundColor(), ui::Color::white(0.0, 0.2));
  EXPECT_DOUBLE_EQ(overlay->alpha(), 1);
}

INSTANTIATE_TEST_SUITE_P(Idioms, SearchOverlayTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomName);

}  // namespace
