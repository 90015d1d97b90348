/*
 * Builds a deal card in three stages. The constructor creates the labels and the dot inside a
 * content view, setupWithDealStatus fills and styles them, and layoutSubviews attaches the content
 * view and places everything by fixed offsets from the top. Only the widths follow the card's
 * size, so a card that is too low does not squeeze its rows.
 */
#include "Source/deals/Common/DealCardView.h"

#include <algorithm>

#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"

namespace {
constexpr double kCardMargin = 15;
constexpr double kCardDot = 10;
}  // namespace

// The status colour is light grey until the first setup.
DealCardView::DealCardView(const ui::Rect& frame) : ui::View(frame), statusColor_(UIColorMerchant::MTLightGrayColor()) {
  contentView_ = std::make_shared<ui::View>();
  // The dot gets its size here because setup reads its height for the corner radius, possibly
  // before any layout.
  statusDotView_ = std::make_shared<ui::View>(ui::Rect(0, 0, kCardDot, kCardDot));
  dealStatusText_ = std::make_shared<ui::Label>();
  dealTitleText_ = std::make_shared<ui::Label>();
  dealTitleText_->setNumberOfLines(2);
  dealLocationText_ = std::make_shared<ui::Label>();
  contentView_->addSubview(statusDotView_);
  contentView_->addSubview(dealStatusText_);
  contentView_->addSubview(dealTitleText_);
  contentView_->addSubview(dealLocationText_);
  for (std::size_t i = 0; i < 4; ++i) {
    statusTitles_[i] = std::make_shared<ui::Label>();
    statusTexts_[i] = std::make_shared<ui::Label>();
    statusTitles_[i]->setNumberOfLines(2);
    // A long value shrinks to fit its column, down to half its size (from 30 to 15), where its
    // title may wrap to two lines instead.
    statusTexts_[i]->setAdjustsFontSizeToFitWidth(true);
    statusTexts_[i]->setMinimumScaleFactor(0.5);
    contentView_->addSubview(statusTitles_[i]);
    contentView_->addSubview(statusTexts_[i]);
  }
}

// May be called again to show another deal: every text and colour is overwritten and no view is
// added.
void DealCardView::setupWithDealStatus(const std::string& dealStatus, const ui::Color& statusColor,
                                       const std::string& title, const std::string& location,
                                       const std::string& status1Title, const std::string& status1Text,
                                       const std::string& status2Title, const std::string& status2Text,
                                       const std::string& status3Title, const std::string& status3Text,
                                       const std::string& status4Title, const std::string& status4Text) {
  dealStatusText_->setText(dealStatus);
  statusColor_ = statusColor;
  dealTitleText_->setText(title);
  dealLocationText_->setText(location);
  // Pointers to the parameters let one loop fill the four pairs without copying the strings. They
  // are used only within this call, while the parameters are alive.
  const std::array<const std::string*, 4> titles{&status1Title, &status2Title, &status3Title, &status4Title};
  const std::array<const std::string*, 4> texts{&status1Text, &status2Text, &status3Text, &status4Text};
  for (std::size_t i = 0; i < 4; ++i) {
    statusTitles_[i]->setText(*titles[i]);
    statusTexts_[i]->setText(*texts[i]);
  }
  contentView_->setBackgroundColor(ui::Color::clear());
  setBackgroundColor(ui::Color::clear());
  layer()->setBorderWidth(1.0);
  layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  dealStatusText_->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  dealStatusText_->setTextColor(statusColor_);
  statusDotView_->setBackgroundColor(statusColor_);
  // Half the dot's height of 10 gives a radius of 5, which makes it a circle.
  statusDotView_->layer()->setCornerRadius(statusDotView_->frame().height() / 2);
  dealTitleText_->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  dealTitleText_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  dealLocationText_->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  dealLocationText_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  for (std::size_t i = 0; i < 4; ++i) {
    statusTitles_[i]->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
    statusTitles_[i]->setTextColor(UIColorMerchant::MTMediumGrayColor());
    statusTitles_[i]->setTextAlignment(ui::TextAlignment::Center);
    statusTexts_[i]->setFont(UIFontRedemption1::MTLightFontWithSize(30));
    statusTexts_[i]->setTextColor(UIColorMerchant::MTDarkGrayColor());
    statusTexts_[i]->setTextAlignment(ui::TextAlignment::Center);
  }
  setNeedsLayout();
}

// Can run any number of times: the superview check adds the content view just once, and the frames
// are computed afresh from the bounds.
void DealCardView::layoutSubviews() {
  ui::View::layoutSubviews();
  // The content joins once the card is owned (not while it is being built).
  if (contentView_->superview().get() != this) addSubview(contentView_);
  const auto b = bounds();
  contentView_->setFrame(b);
  // Held at zero for a card narrower than its two margins, so that no width below turns negative.
  const double inner = std::max(0.0, b.width() - 2 * kCardMargin);
  // Four points lower than the text, which centres the dot on it: the dot spans 19 to 29 and the
  // text 15 to 33, both around 24.
  statusDotView_->setFrame(ui::Rect(kCardMargin, kCardMargin + 4, kCardDot, kCardDot));
  dealStatusText_->setFrame(ui::Rect(kCardMargin + kCardDot + 6, kCardMargin, std::max(0.0, inner - kCardDot - 6), 18));
  dealTitleText_->setFrame(ui::Rect(kCardMargin, kCardMargin + 24, inner, 40));
  dealLocationText_->setFrame(ui::Rect(kCardMargin, kCardMargin + 66, inner, 16));
  // The pairs start at 107, below the location, which ends at 97. Titles take 30 points and values
  // run from 139 to 179, so a card needs 194 for an equal margin at the bottom.
  const double top = kCardMargin + 92;
  // A card 330 wide has an inner width of 300 and columns of 75, starting at 15, 90, 165 and 240.
  const double column = inner / 4;
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = kCardMargin + column * static_cast<double>(i);
    statusTitles_[i]->setFrame(ui::Rect(x, top, column, 30));
    statusTexts_[i]->setFrame(ui::Rect(x, top + 32, column, 40));
  }
}
