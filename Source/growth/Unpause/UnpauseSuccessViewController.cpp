/*
 * Builds the screen that follows a successful un-pause and lays it out in code. loadView() creates
 * the views, customize() and localize() give them fonts, colours and texts, and
 * viewDidLayoutSubviews() stacks them in one centred column by their measured text heights. The
 * other steps use the views without a null check, so loadView() has to run first. The button
 * leaves the end of the flow to the presenter.
 */
#include "Source/growth/Unpause/UnpauseSuccessViewController.h"

#include <algorithm>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

namespace {
using C = UIColorMerchant;
using F = UIFontRedemption1;
}  // namespace

void UnpauseSuccessViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  imageViewSuccess_ = std::make_shared<ui::ImageView>();
  imageViewSuccess_->setContentMode(ui::ContentMode::ScaleAspectFit);
  root->addSubview(imageViewSuccess_);
  congratulationsLabel_ = std::make_shared<ui::Label>();
  // Zero lifts the line limit, so a long translation wraps and the height measured in
  // viewDidLayoutSubviews() grows with it.
  congratulationsLabel_->setNumberOfLines(0);
  root->addSubview(congratulationsLabel_);
  trackLabel_ = std::make_shared<ui::Label>();
  trackLabel_->setNumberOfLines(0);
  root->addSubview(trackLabel_);
  dividerView_ = std::make_shared<ui::View>();
  root->addSubview(dividerView_);
  returnButton_ = std::make_shared<KVPrimaryButton>();
  returnButton_->setAccessibilityIdentifier("unpause_success_done");
  returnButton_->addTarget(
      this, [this](ui::Control&) { onReturnToDashboardPressed(); }, ui::ControlEvent::TouchUpInside);
  root->addSubview(returnButton_);
}

void UnpauseSuccessViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  const double width = view()->width();
  const double height = view()->height();
  // Keeps 20 points free on both sides and stops growing at 440: a view 375 wide gives a column of
  // 335 at left 20, one 1024 wide gives 440 at left 292.
  const double column = std::min(width - 40, 440.0);
  const double left = (width - column) / 2;
  // Shrinks with a low view to leave room for the texts: a height of 600 gives 168, while 800
  // would give 224 and is held at 180.
  const double imageHeight = std::min(180.0, height * 0.28);
  imageViewSuccess_->setFrame(ui::Rect(left, 40, column, imageHeight));
  // The image ends at 40 + imageHeight, so the text starts 20 below it, at 228 for an image of
  // 168.
  double y = 60 + imageHeight;
  // Measured again on each pass, because the height depends on the text, the font and the column
  // width; what follows moves down with it.
  const double congratsHeight = congratulationsLabel_->sizeThatFits({column, 200}).height;
  congratulationsLabel_->setFrame(ui::Rect(left, y, column, congratsHeight));
  y += congratsHeight + 12;
  const double trackHeight = trackLabel_->sizeThatFits({column, 300}).height;
  trackLabel_->setFrame(ui::Rect(left, y, column, trackHeight));
  y += trackHeight + 24;
  dividerView_->setFrame(ui::Rect(left, y, column, 1));
  returnButton_->setFrame(ui::Rect(left, y + 24, column, 48));
}

void UnpauseSuccessViewController::customize() {
  KVViewController::customize();
  congratulationsLabel_->setFont(F::MTLightFontWithSize(30));
  congratulationsLabel_->setTextColor(C::MTDarkGrayColor());
  congratulationsLabel_->setTextAlignment(ui::TextAlignment::Center);
  trackLabel_->setFont(F::MTRegularFontWithSize(16));
  trackLabel_->setTextColor(C::MTMediumGrayColor());
  trackLabel_->setTextAlignment(ui::TextAlignment::Center);
  imageViewSuccess_->setImage(ui::Image::named("unpause_success_stars"));
  dividerView_->setBackgroundColor(C::MTLightGrayColor());
  returnButton_->customize();
}

void UnpauseSuccessViewController::localize() {
  KVViewController::localize();
  congratulationsLabel_->setText(KVLocalizedString("unpause_success_congratulations"));
  trackLabel_->setText(KVLocalizedString("unpause_success_track"));
  returnButton_->setTitle(KVLocalizedString("unpause_success_done_button_title"));
}

void UnpauseSuccessViewController::onReturnToDashboardPressed() {
  // The presenter is held weakly; once it is gone, the tap does nothing.
  if (auto owner = presenter()) owner->eventDismissView();
}
