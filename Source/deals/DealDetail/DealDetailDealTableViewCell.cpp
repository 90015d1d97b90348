/*
 * Builds, fills and lays out the row that sums up a deal. The constructor creates the views inside
 * body_, awakeFromNib hangs body_ into the cell and sets fonts and fixed captions, and setup fills
 * in one deal. A tap goes from a button's recognizer to one of three handlers, which pass it to
 * the weakly held delegate. sizeThatFits and layoutSubviews work out the same vertical steps
 * separately, so a height or gap changed in one must be changed in the other.
 */
#include "Source/deals/DealDetail/DealDetailDealTableViewCell.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"

namespace {
constexpr double kDealCellMargin = 20;
constexpr double kDealCellDot = 10;
constexpr double kButtonWidth = 96;
constexpr double kButtonHeight = 52;
constexpr double kCaptionHeight = 16;

// Icons take the button's tint.
std::shared_ptr<ui::Image> templateImage(const std::string& name) {
  auto image = ui::Image::named(name);
  return image ? image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
}

std::shared_ptr<ui::Label> makeLabel(ui::View& parent, int lines = 1) {
  auto label = std::make_shared<ui::Label>();
  label->setNumberOfLines(lines);
  parent.addSubview(label);
  return label;
}
}  // namespace

DealDetailDealTableViewCell::DealDetailDealTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  auto& content = *body_;
  statusView_ = std::make_shared<ui::View>(ui::Rect(kDealCellMargin, kDealCellMargin + 4, kDealCellDot, kDealCellDot));
  content.addSubview(statusView_);
  statusLabel_ = makeLabel(content);
  titlelLabel_ = makeLabel(content, 0);
  marketTitleLabel_ = makeLabel(content);
  marketValueLabel_ = makeLabel(content);
  launchedTitleLabel_ = makeLabel(content);
  launchedValueLabel_ = makeLabel(content);
  vouchersButtonView_ = std::make_shared<DealDetailButtonView>();
  vouchersButtonView_->imageView()->setImage(templateImage("ic_voucher"));
  vouchersButtonView_->setAccessibilityIdentifier("deal_detail_vouchers");
  salesCapButtonView_ = std::make_shared<DealDetailButtonView>();
  // Set without templateImage, so this icon is not told to take the tint as the other two are.
  salesCapButtonView_->imageView()->setImage(ui::Image::named("ic_sales_cap"));
  salesCapButtonView_->setAccessibilityIdentifier("deal_detail_sales_cap");
  impactReportButtonView_ = std::make_shared<DealDetailButtonView>();
  impactReportButtonView_->imageView()->setImage(templateImage("ic_performance"));
  impactReportButtonView_->setAccessibilityIdentifier("deal_detail_impact_report");
  content.addSubview(vouchersButtonView_);
  content.addSubview(salesCapButtonView_);
  content.addSubview(impactReportButtonView_);
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// Values 1 and 4 share one gray, and a value outside 1 to 4 falls to green, so a status added
// later shows green until it gets its own case.
ui::Color DealDetailDealTableViewCell::statusColor(DealDisplayStatus status) {
  switch (status) {
    case 1: return UIColorMerchant::MTMediumGrayColor();
    case 2: return UIColorMerchant::MTOrangeColor();
    case 3: return UIColorMerchant::MTPinkPurpleColor();
    case 4: return UIColorMerchant::MTMediumGrayColor();
    default: return UIColorMerchant::MTKolvaneGreenColor();
  }
}

void DealDetailDealTableViewCell::awakeFromNib() {
  ui::TableViewCell::awakeFromNib();
  // The cell is owned only once it is built: its views join it here.
  if (contentView()->superview().get() != this) addSubview(contentView());
  if (body_->superview() != contentView()) contentView()->addSubview(body_);
  // The constructor gave the dot a height of 10, so the radius is 5 and the square shows as a
  // circle.
  statusView_->layer()->setCornerRadius(statusView_->bounds().height() / 2);
  statusLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(14));
  titlelLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  titlelLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  for (const auto& caption : {marketTitleLabel_, launchedTitleLabel_}) {
    caption->setFont(UIFontRedemption1::MTSemiBoldFontWithSize(12));
    caption->setTextColor(UIColorMerchant::MTDarkGrayColor());
  }
  for (const auto& value : {marketValueLabel_, launchedValueLabel_}) {
    value->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
    value->setTextColor(UIColorMerchant::MTDarkGrayColor());
  }
  marketTitleLabel_->setText(KVLocalizedString("redemption_history_location"));
  launchedTitleLabel_->setText(KVLocalizedString("redemption_history_launched"));
}

// Ties a tap on the button to a member function of this cell, which must already be held by a
// shared pointer for sharedAs to find it. The loop walks a copy of the recognizer list, since
// removing from a list while walking it can upset the iteration.
void DealDetailDealTableViewCell::attachTap(const std::shared_ptr<DealDetailButtonView>& button,
                                            void (DealDetailDealTableViewCell::*action)()) {
  // One recognizer per button, however often the row is set up.
  for (const auto& old : std::vector(button->gestureRecognizers())) button->removeGestureRecognizer(old);
  // The cell holds the button and the button its recognizer, so a strong pointer in the closure
  // would close a cycle and keep the cell alive for good.
  std::weak_ptr<DealDetailDealTableViewCell> weak = sharedAs<DealDetailDealTableViewCell>();
  button->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, action](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) ((*self).*action)();
  }));
}

void DealDetailDealTableViewCell::setup(const DealDetailDO& deal,
                                        const std::shared_ptr<DealDetailDealTableViewCellDelegate>& delegate) {
  titlelLabel_->setText(deal.title());
  marketValueLabel_->setText(deal.market());
  launchedValueLabel_->setText(deal.formattedLaunchDate());
  statusLabel_->setText(deal.formattedStatus());
  // Visibility is settled before the layout pass, since layoutSubviews places the sales cap and
  // impact report only when they are not hidden.
  salesCapButtonView_->setHidden(!deal.canIncreaseCap());
  impactReportButtonView_->setHidden(!deal.canShowImpactReport());
  if (impactReportButtonView_->isHidden()) {
    constraintSalesCapVouchers_.constant = 15;
    setNeedsLayout();
  }
  const auto color = statusColor(deal.status());
  statusView_->setBackgroundColor(color);
  statusLabel_->setTextColor(color);
  impactReportButtonView_->setup(KVLocalizedString("impactreport_button_short"));
  attachTap(impactReportButtonView_, &DealDetailDealTableViewCell::onImpactReport);
  vouchersButtonView_->setup(KVLocalizedString("voucher_search_voucher_search"));
  attachTap(vouchersButtonView_, &DealDetailDealTableViewCell::onVouchers);
  salesCapButtonView_->setup(KVLocalizedString("redemption_history_deal_cap"));
  attachTap(salesCapButtonView_, &DealDetailDealTableViewCell::onSalesCap);
  // Held weakly, so the caller has to keep the delegate alive. The handlers look it up at tap
  // time, which is why it may be set after the taps are attached.
  delegate_ = delegate;
  setNeedsLayout();
}

// Does nothing once the delegate is gone; the next two handlers follow the same rule.
void DealDetailDealTableViewCell::onVouchers() {
  if (auto target = delegate_.lock()) target->voucherButtonTouchUpInside();
}

void DealDetailDealTableViewCell::onSalesCap() {
  if (auto target = delegate_.lock()) target->salescapButtonTouchUpInside();
}

void DealDetailDealTableViewCell::onImpactReport() {
  if (auto target = delegate_.lock()) target->impactReportButtonTouchUpInside();
}

// The lower limit of 20 keeps room for a line when the title is empty, and rounding up keeps a
// fraction from being cut off: 38.2 becomes 39. The label needs its text and font before this is
// called.
double DealDetailDealTableViewCell::titleHeight(double width) const {
  ui::TextLayout::Options options;
  options.within = {std::max(1.0, width), 0};
  return std::max(20.0, std::ceil(ui::TextLayout::measure(titlelLabel_->text(), titlelLabel_->font(), options).height));
}

ui::Size DealDetailDealTableViewCell::sizeThatFits(ui::Size size) const {
  const double inner = std::max(1.0, size.width - 2 * kDealCellMargin);
  // Everything but the title adds up to 184, so a title of the least height, 20, gives a row of
  // 204.
  const double height = kDealCellMargin + 20 + 8 + titleHeight(inner) + 12 + 2 * kCaptionHeight + 20 + kButtonHeight + kDealCellMargin;
  return {size.width, std::ceil(height)};
}

void DealDetailDealTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  ui::View::performWithoutAnimation([this] {
    contentView()->setFrame(bounds());
    // The content view is sized first because body_ takes over its bounds.
    body_->setFrame(contentView()->bounds());
  });
  const auto b = contentView()->bounds();
  const double inner = std::max(1.0, b.width() - 2 * kDealCellMargin);
  statusView_->setFrame(ui::Rect(kDealCellMargin, kDealCellMargin + 4, kDealCellDot, kDealCellDot));
  statusView_->layer()->setCornerRadius(kDealCellDot / 2);
  // The text starts at 38, after the margin of 20, the dot of 10 and a gap of 8, and gives up the
  // last 18 in width: a row 320 wide leaves it 262.
  statusLabel_->setFrame(ui::Rect(kDealCellMargin + kDealCellDot + 8, kDealCellMargin, std::max(0.0, inner - kDealCellDot - 8), 20));
  double y = kDealCellMargin + 28;
  const double title = titleHeight(inner);
  titlelLabel_->setFrame(ui::Rect(kDealCellMargin, y, inner, title));
  y += title + 12;
  // In a row 375 wide, inner is 335 and half is 167: the market column runs from 20 to 177 and the
  // launch column starts at 187, which leaves a gap of 10.
  const double half = std::floor(inner / 2);
  marketTitleLabel_->setFrame(ui::Rect(kDealCellMargin, y, half - 10, kCaptionHeight));
  marketValueLabel_->setFrame(ui::Rect(kDealCellMargin, y + kCaptionHeight, half - 10, kCaptionHeight));
  launchedTitleLabel_->setFrame(ui::Rect(kDealCellMargin + half, y, half, kCaptionHeight));
  launchedValueLabel_->setFrame(ui::Rect(kDealCellMargin + half, y + kCaptionHeight, half, kCaptionHeight));
  y += 2 * kCaptionHeight + 20;
  // Vouchers first, then the sales cap, then the impact report; hidden ones take no room.
  double x = kDealCellMargin;
  // From here x moves on only past buttons that are shown. With the sales cap hidden, the impact
  // report stands at 20 + 96 + 30 = 146.
  vouchersButtonView_->setFrame(ui::Rect(x, y, kButtonWidth, kButtonHeight));
  x += kButtonWidth;
  if (!salesCapButtonView_->isHidden()) {
    x += constraintSalesCapVouchers_.constant;
    salesCapButtonView_->setFrame(ui::Rect(x, y, kButtonWidth, kButtonHeight));
    x += kButtonWidth;
  }
  if (!impactReportButtonView_->isHidden()) {
    x += 30;
    impactReportButtonView_->setFrame(ui::Rect(x, y, kButtonWidth, kButtonHeight));
  }
}
