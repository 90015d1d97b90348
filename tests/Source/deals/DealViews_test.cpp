/*
 * Checks that the deal card and the deal detail button take their texts and colours from set-up,
 * and that a repeated set-up on the same view replaces the earlier values. Each test ends by
 * rendering the view and searching the report for a text, which shows that the label is really
 * drawn and not just stored.
 */
#include <gtest/gtest.h>

#include "Source/deals/Common/DealCardView.h"
#include "Source/deals/Common/DealDetailButtonView.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"

TEST(DealCardViewTest, SetUpShowsTheTextsAndASecondSetUpRecoloursTextAndDot) {
  auto card = std::make_shared<DealCardView>(ui::Rect(0, 0, 340, 220));
  EXPECT_EQ(card->statusColor(), UIColorMerchant::MTLightGrayColor());
  card->setupWithDealStatus("Paused", UIColorMerchant::MTPinkPurpleColor(), "Weekend Brunch for Two", "Chicago",
                            "Sold", "120", "Unredeemed", "", "Earned", "$1,200", "Recommended", "40");
  EXPECT_EQ(card->dealStatusText()->text(), "Paused");
  // Titles and values come in pairs counted from 0, so index 1 is "Unredeemed", whose value is
  // empty here, and index 3 is "Recommended".
  EXPECT_EQ(card->statusText(1)->text(), "");
  EXPECT_EQ(card->statusTitle(3)->text(), "Recommended");
  EXPECT_EQ(card->dealStatusText()->textColor(), UIColorMerchant::MTPinkPurpleColor());
  // The border keeps the light gray although the status colour is now pink purple.
  EXPECT_EQ(card->layer()->borderColor(), UIColorMerchant::MTLightGrayColor());
  card->setupWithDealStatus("Live", UIColorMerchant::MTKolvaneGreenColor(), "T", "L", "", "", "", "", "", "", "", "");
  EXPECT_EQ(card->dealStatusText()->textColor(), UIColorMerchant::MTKolvaneGreenColor());
  EXPECT_EQ(card->statusDotView()->backgroundColor(), UIColorMerchant::MTKolvaneGreenColor());
  // The card's views are in it and drawn.
  ui::Renderer::Report report;
  ASSERT_TRUE(ui::Renderer::render(*card, 1, &report));
  EXPECT_TRUE(report.findText("Live"));
}

TEST(DealDetailButtonViewTest, SetUpStylesAndRetitlesEachTime) {
  auto button = std::make_shared<DealDetailButtonView>(ui::Rect(0, 0, 96, 52));
  button->setup("Vouchers");
  button->setup("Sales cap");
  EXPECT_EQ(button->titleLabel()->text(), "Sales cap");
  EXPECT_EQ(button->titleLabel()->textColor(), UIColorMerchant::MTKolvaneGreenColor());
  EXPECT_EQ(button->imageView()->tintColor(), UIColorMerchant::MTKolvaneGreenColor());
  ui::Renderer::Report report;
  ASSERT_TRUE(ui::Renderer::render(*button, 1, &report));
  EXPECT_TRUE(report.findText("Sales cap"));
}
