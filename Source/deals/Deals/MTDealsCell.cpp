/*
 * Draws a campaign card: status, title, market and launch date, and up to four figures with
 * captions. The constructor creates the labels in a body view and awakeFromNib attaches it. After
 * that setUpWithDeal drives everything: it writes the deal's values, then has mt_localize set the
 * captions and mt_customize choose colours, fonts and which figures show. Frames are computed in
 * layoutSubviews from fixed offsets and the card's width alone, so text length does not move
 * anything.
 */
#include "Source/deals/Deals/MTDealsCell.h"

#include <algorithm>
#include <cmath>

#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSStringAddon.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UIViewExtensions.h"

namespace {
constexpr double kMargin = 15;
constexpr double kDot = 10;
// The figures start 15 below the date line, which ends at 15 + 76 + 16 = 107. A row of 86 holds an
// amount of 38, a caption of 20 and 28 of space.
constexpr double kFigureTop = 122;
constexpr double kFigureRow = 86;
constexpr double kAmountHeight = 38;
constexpr double kCaptionHeight = 20;

std::string upper(const std::string& text) { return KVLocalizedUppercase(text); }
}  // namespace

MTDealsCell::MTDealsCell() {
  setReuseIdentifier(kReuseIdentifier);
  // Creates a label and adds it to the body at once, so the order of the calls below is also the
  // stacking order.
  auto label = [this](int lines) {
    auto made = std::make_shared<ui::Label>();
    made->setNumberOfLines(lines);
    body_->addSubview(made);
    return made;
  };
  statusCircleView_ = std::make_shared<ui::View>(ui::Rect(kMargin, kMargin + 4, kDot, kDot));
  body_->addSubview(statusCircleView_);
  statusLabel_ = label(1);
  titleLabel_ = label(2);
  marketDateLabel_ = label(1);
  redeemedAmountLabel_ = label(1);
  redeemedLabel_ = label(1);
  unitsAmountLabel_ = label(1);
  unitsLabel_ = label(1);
  averageAmountLabel_ = label(1);
  averageLabel_ = label(1);
  totalAmountLabel_ = label(1);
  totalLabel_ = label(1);
  for (const auto& amount : {redeemedAmountLabel_, unitsAmountLabel_, averageAmountLabel_, totalAmountLabel_}) {
    // Large amounts shrink down to half their font size before they are cut off, since the columns
    // have a fixed width.
    amount->setAdjustsFontSizeToFitWidth(true);
    amount->setMinimumScaleFactor(0.5);
  }
}

void MTDealsCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  // The cell is owned only once it is built: its views join it here.
  if (contentView()->superview().get() != this) addSubview(contentView());
  if (body_->superview() != contentView()) contentView()->addSubview(body_);
  // Half the height as the radius turns the square view into a dot.
  statusCircleView_->layer()->setCornerRadius(statusCircleView_->frame().height() / 2);
}

ui::Color MTDealsCell::statusColor(DealDisplayStatus status) {
  switch (status) {
    case 0: return UIColorMerchant::MTKolvaneGreenColor();
    case 1: return UIColorMerchant::MTMediumGrayColor();
    case 2: return UIColorMerchant::MTOrangeColor();
    case 3: return UIColorMerchant::MTPinkPurpleColor();
    // A status outside 0 to 3 gives white, which does not stand out from the card's white
    // background.
    default: return ui::Color::white();
  }
}

void MTDealsCell::setUpWithDeal(const std::shared_ptr<MTDealsEntryDO>& deal) {
  deal_ = deal;
  // A null deal is stored, but the labels keep the text they had.
  if (!deal) return;
  // Optional values that are missing become empty text, which also clears what a reused card
  // showed before.
  titleLabel_->setText(deal->title().value_or(""));
  redeemedAmountLabel_->setText(std::to_string(deal->unitsRedeemed()));
  unitsAmountLabel_->setText(std::to_string(deal->unitsSold()));
  averageAmountLabel_->setText(deal->formattedAverageBill().value_or(""));
  totalAmountLabel_->setText(deal->formattedTotalAmountBill().value_or(""));
  statusLabel_->setText(deal->formattedStatus().value_or(""));
  // The placeholders are filled in order: division, the translated word for launched, start date.
  // The bullet and spaces stay even when a value is empty.
  marketDateLabel_->setText(KVFormat::format("%@ • %@ %@", {deal->division().value_or(""),
                                                            KVLocalizedString("redemption_history_launched"),
                                                            deal->formattedStartDate().value_or("")}));
  setAccessibilityIdentifier("deal_card_" + deal->identifier().value_or(""));
  mt_localize();
  // Needs the deal itself, because the status sets the colour and the API kind decides which
  // figures show.
  mt_customize(*deal);
  setNeedsLayout();
}

void MTDealsCell::mt_localize() {
  redeemedLabel_->setText(upper(KVLocalizedString("dashboard_dashboard_redemptions_redeemed")));
  unitsLabel_->setText(upper(KVLocalizedString("dashboard_dashboard_units_sold")));
  averageLabel_->setText(upper(KVLocalizedString("redemption_history_average_spent")));
  totalLabel_->setText(upper(KVLocalizedString("redemption_history_deal_earned_to_date_label")));
  titleLabel_->setAccessibilityLabel(KVLocalizedString("deals_title"));
}

void MTDealsCell::mt_customize(const MTDealsEntryDO& deal) {
  const bool us = deal.isUSAPI();
  // Average and total appear only for deals from the US API. The flag is set both ways on each
  // setup, so a card reused for another kind of deal shows the right figures.
  for (const auto& label : {averageLabel_, averageAmountLabel_, totalLabel_, totalAmountLabel_}) label->setHidden(!us);
  if (us) {
    // Without a background view the selected view starts from an empty frame.
    auto selected = std::make_shared<ui::View>(backgroundView() ? backgroundView()->frame() : ui::Rect(0, 0, 0, 0));
    selected->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
    setSelectedBackgroundView(selected);
  }
  setBackgroundColor(ui::Color::white());
  // The content view is clear so that the cell's own background, white or selected, shows through.
  contentView()->setBackgroundColor(ui::Color::clear());
  layer()->setBorderColor(UIColorMerchant::MTLightGrayColor());
  layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  // One colour serves both the dot and the status text, so the two agree.
  const auto color = statusColor(deal.status());
  statusLabel_->setTextColor(color);
  statusCircleView_->setBackgroundColor(color);
  statusLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  titleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  titleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  marketDateLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(12));
  marketDateLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  for (const auto& caption : {redeemedLabel_, unitsLabel_, averageLabel_, totalLabel_}) {
    caption->setFont(UIFontRedemption1::MTRegularFontWithSize(14));
    caption->setTextColor(UIColorMerchant::MTMediumGrayColor());
  }
  for (const auto& amount : {redeemedAmountLabel_, unitsAmountLabel_, averageAmountLabel_, totalAmountLabel_}) {
    amount->setFont(UIFontRedemption1::MTLightFontWithSize(28));
    amount->setTextColor(ui::Color::darkGray());
  }
}

void MTDealsCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  // The containers must have their new size before the labels are placed, as the width below is
  // read from the content view; animation is off so they do not lag behind.
  ui::View::performWithoutAnimation([this] {
    contentView()->setFrame(bounds());
    body_->setFrame(contentView()->bounds());
  });
  const auto b = contentView()->bounds();
  // Kept at zero or more, so a card narrower than its two margins gives no negative width here.
  const double inner = std::max(0.0, b.width() - 2 * kMargin);
  statusCircleView_->setFrame(ui::Rect(kMargin, kMargin + 4, kDot, kDot));
  statusCircleView_->layer()->setCornerRadius(kDot / 2);
  statusLabel_->setFrame(ui::Rect(kMargin + kDot + 8, kMargin, std::max(0.0, inner - kDot - 8), 18));
  titleLabel_->setFrame(ui::Rect(kMargin, kMargin + 28, inner, 42));
  marketDateLabel_->setFrame(ui::Rect(kMargin, kMargin + 76, inner, 16));
  // Rounded down so that the second column starts a whole number of points after the first.
  const double half = std::floor(inner / 2);
  // Pairs each amount with its caption, in reading order: redeemed and sold on top, average and
  // total below. Hidden pairs still get frames, so the top row stays put when the lower one is not
  // shown.
  const std::array<std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::Label>>, 4> figures{
      std::pair{redeemedAmountLabel_, redeemedLabel_}, std::pair{unitsAmountLabel_, unitsLabel_},
      std::pair{averageAmountLabel_, averageLabel_}, std::pair{totalAmountLabel_, totalLabel_}};
  for (std::size_t i = 0; i < figures.size(); ++i) {
    // The remainder of i picks the column and the quotient the row. On a card 330 wide, inner is
    // 300 and half is 150, so i = 3 lands at x = 15 + 150 = 165 and y = 122 + 86 = 208.
    const double x = kMargin + (i % 2) * half;
    const double y = kFigureTop + static_cast<double>(i / 2) * kFigureRow;
    // Each column gives up 8 points on its right, which keeps neighbouring amounts apart: 142 of
    // 150 in a card 330 wide.
    figures[i].first->setFrame(ui::Rect(x, y, half - 8, kAmountHeight));
    figures[i].second->setFrame(ui::Rect(x, y + kAmountHeight, half - 8, kCaptionHeight));
  }
}
